#pragma once
// The menu control that shows the signed-in account's name or offers the sign-in.

#include "persistence/account.h"
#include "platform/device/device.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

class SignInButton : public Component {
 public:
  Ref<Button> _button;              // the button; its click calls Click
  Ref<SceneObject> _signedIn;       // shown while signed in
  Ref<UiText> _accountName;         // shows the account's name (an interface text, placed on the canvas)
  Ref<SceneObject> _notSignedIn;    // shown while not signed in

  // Target of the button's click: signs in, unless there is no network.
  void Click();

  void OnEnable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_button", &SignInButton::_button);
    t.Field("_signedIn", &SignInButton::_signedIn);
    t.Field("_accountName", &SignInButton::_accountName);
    t.Field("_notSignedIn", &SignInButton::_notSignedIn);
    t.Operation("Click", &SignInButton::Click);
  }

 private:
  Task<void> ShowWhenInitialized();
  Task<void> SignIn();
  void ShowState(bool signedIn);
  Task<void> ShowName(std::shared_ptr<PlatformAccount> account);
  void SetInteractable(bool interactable);
};
