/*
 * Checks how the sign-in control follows the account service: which state object shows, whether
 * the button can be clicked and which name appears. A test first sets the delay or failure of the
 * platform services, then builds the control with MakeButton and steps frames until the answer is
 * in. In these tests the button is off while an attempt runs, after success and after a platform
 * failure, and on after a declined sign-in.
 */
#include <gtest/gtest.h>

#include "persistence/sign_in_button.h"
#include "persistence_fixture.h"

namespace {

class SignInButtonTest : public PersistenceTest {
 protected:
  // The menu control with its button, the two state objects and the name text.
  SignInButton* MakeButton() {
    SceneObject* root = SceneObject::Create("SignIn");
    // Kept inactive until the four references are set, so activation finds them.
    root->SetActive(false);
    button_ = root->AddComponent<Button>();
    signedIn_ = SceneObject::Create("SignedIn", &root->GetTransform());
    name_ = signedIn_->AddComponent<UiText>();
    notSignedIn_ = SceneObject::Create("NotSignedIn", &root->GetTransform());
    SignInButton* b = root->AddComponent<SignInButton>();
    b->_button = button_;
    b->_signedIn = signedIn_;
    b->_accountName = name_;
    b->_notSignedIn = notSignedIn_;
    root->SetActive(true);
    return b;
  }
  Button* button_ = nullptr;
  SceneObject* signedIn_ = nullptr;
  SceneObject* notSignedIn_ = nullptr;
  UiText* name_ = nullptr;
};

TEST_F(SignInButtonTest, ShowsTheAccountOnceInitialised) {
  Services().Behaviour(ServiceOperation::EstablishAccount).latencyFrames = 10;
  MakeButton();
  EXPECT_FALSE(button_->Interactable());  // waiting for the account service
  // Half of the ten frames the account needs: still waiting.
  Step(5);
  EXPECT_FALSE(button_->Interactable());
  Step(10);
  EXPECT_TRUE(signedIn_->ActiveSelf());
  EXPECT_FALSE(notSignedIn_->ActiveSelf());
  EXPECT_FALSE(button_->Interactable());
  EXPECT_EQ(name_->GetText(), "Player");
}

TEST_F(SignInButtonTest, DeclinedSignInOffersTheButtonAndAClickSignsIn) {
  Services().Behaviour(ServiceOperation::EstablishAccount).failure = ServiceFailure::UserRefused;
  SignInButton* b = MakeButton();
  Step(5);
  EXPECT_TRUE(notSignedIn_->ActiveSelf());
  EXPECT_FALSE(signedIn_->ActiveSelf());
  EXPECT_TRUE(button_->Interactable());

  Device::OverrideReachability(NetworkReachability::NotReachable);
  b->Click();
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "<b>Sign In</b>: No network connection."), 1);
  EXPECT_TRUE(button_->Interactable());

  Device::OverrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  b->Click();  // declined again: interactive again afterwards
  EXPECT_FALSE(button_->Interactable());
  Step(3);
  EXPECT_TRUE(button_->Interactable());
  // One line from start-up and one from the second click. The click without a network adds none,
  // as it stops before asking the service.
  EXPECT_EQ(Logs().Count("<b>Account</b>: user declined sign-in. Running offline."), 2);

  Services().Behaviour(ServiceOperation::EstablishAccount) = OperationBehaviour{};
  b->Click();
  Step(4);
  EXPECT_TRUE(signedIn_->ActiveSelf());
  EXPECT_FALSE(button_->Interactable());
  EXPECT_EQ(name_->GetText(), "Player");
}

TEST_F(SignInButtonTest, FailedPlatformLeavesTheButtonOff) {
  Services().Behaviour(ServiceOperation::Initialize).failure = ServiceFailure::Other;
  MakeButton();
  Step(5);
  // Unlike a declined sign-in, this failure offers no retry by click.
  EXPECT_FALSE(button_->Interactable());
}

}  // namespace
