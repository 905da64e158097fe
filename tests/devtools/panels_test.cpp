// The two diagnostic panels: the input panel's lamps and texts, and the account
// panel's states on the platform services stand-in.
#include <clocale>

#include "../persistence/persistence_fixture.h"
#include "devtools/devtools.h"
#include "input/input.h"
#include "platform/input/input.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace {

// A lamp: a button whose interactive state is the light.
std::string Lamp(const std::string& id) {
  // The button starts non-interactable, so a lamp reads as dark until the panel lights it. The id
  // is pasted in unescaped and must therefore be plain text without quotes or backslashes. No
  // comma follows the object; the caller puts in the separators.
  return std::string(R"({"id": ")").append(id).append(
      R"(", "components": [{"type": "RectTransform"}, {"type": "Button", "fields": {"_interactable": false}}]})");
}
std::string Text(const std::string& id) {
  return std::string(R"({"id": ")").append(id).append(R"(", "components": [{"type": "RectTransform"}, {"type": "UiText"}]})");
}

class InputPanelTest : public GameTest {
 protected:
  // The component types are registered before the base set-up runs, and the input system comes
  // after it because it is built on the engine. Touch tracking is switched on last, through the
  // current input system.
  void SetUp() override {
    contentRoot_ = "content";
    RegisterFoundationTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterPlatformInputTypes(Registry());
    RegisterInputTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterTextTypes(Registry());
    RegisterDevtoolsTypes(Registry());
    GameTest::SetUp();
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
    InputSystem::Current()->EnableTouchTracking();
  }
  // The input system was built on the engine, so it is released before the base class tears down.
  void TearDown() override {
    input_.reset();
    GameTest::TearDown();
  }
  // Loads a camera, the input objects, the panel and its widgets as one scene. The panel names
  // widgets that stand later in the same JSON, so a failed reference would show up in the load
  // errors. The assertions here only leave this helper, not the test that called it. The last step
  // gives the panel a first frame before a test sends any input.
  void LoadPanel() {
    std::string json = R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -2]}, "components": [{"type": "Camera"}]},
      {"id": "input", "components": [
        {"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}},
        {"type": "InputHandler", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json"}}]},
      {"id": "panel", "components": [{"type": "DebugPanel_Input", "fields": {
        "_downHandler": "@downHandler/Button", "_upHandler": "@upHandler/Button",
        "_cameraPositionHandler": "@camLamp/Button", "_cameraPosition": "@camText/UiText",
        "_downInput": "@downInput/Button", "_upInput": "@upInput/Button",
        "_pointerPositionInput": "@posLamp/Button", "_pointerPosition": "@posText/UiText",
        "_downTouch": "@downTouch/Button", "_upTouch": "@upTouch/Button", "_count": "@count/UiText",
        "_mouseMessage": "@mouse/UiText"}}]})";
    // These ids must match the "@id/Button" references in the panel's fields above, as the text
    // ids in the next loop must match the "@id/UiText" ones. Each object brings its own leading
    // comma, which keeps the list valid when a name is added at the end.
    for (const char* lamp : {"downHandler", "upHandler", "camLamp", "downInput", "upInput", "posLamp", "downTouch", "upTouch"})
      json.append(",\n").append(Lamp(lamp));
    for (const char* text : {"camText", "posText", "count", "mouse"}) json.append(",\n").append(Text(text));
    json += "]}";
    ASSERT_NE(LoadScene(json), nullptr);
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Step();
  }
  // The result of the lookup is used unchecked, so the id must be one of the lamps made in
  // LoadPanel. The same holds for Shown and the text ids.
  bool Lit(const char* id) const { return FindComponent<Button>(id)->Interactable(); }
  std::string Shown(const char* id) const { return FindComponent<UiText>(id)->GetText(); }
  SyntheticInput& Device() { return input_->Synthetic(); }
  std::unique_ptr<InputEngineSystem> input_;
};

TEST_F(InputPanelTest, ATapLightsTheTouchLampsForOneSecondEachWhileTheCountGoesFromOneToZero) {
  LoadPanel();
  // Device events are sent first and looked at after a step, since the panel shows them with the
  // frame that follows.
  Device().Touch(0, TouchPhase::Began, {100, 100});
  Step();
  EXPECT_EQ(Shown("count"), "1");
  EXPECT_TRUE(Lit("downTouch"));
  EXPECT_FALSE(Lit("upTouch"));
  Device().Touch(0, TouchPhase::Ended, {100, 100});
  Step();
  EXPECT_EQ(Shown("count"), "0");
  // The press lamp is only one frame into its second here, so both lamps are lit together although
  // no finger is down.
  EXPECT_TRUE(Lit("downTouch"));
  EXPECT_TRUE(Lit("upTouch"));
  // Each lamp goes out about 60 frames (one second) after its own event, the
  // release's one frame after the press's.
  int downOff = -1, upOff = -1;
  // Frames are counted from the press: its step is frame 0 and the release's step frame 1, so the
  // first step in this loop is frame 2. A lamp that never goes out leaves its counter at -1 after
  // frame 70, and the checks below then fail.
  for (int frame = 2; frame <= 70 && upOff < 0; ++frame) {
    Step();
    if (downOff < 0 && !Lit("downTouch")) downOff = frame;
    if (upOff < 0 && !Lit("upTouch")) upOff = frame;
  }
  // The length of the second may be off by one frame, but the gap between the two lamps must be
  // exactly one: if the press lamp goes out at 60, the release lamp must at 61.
  EXPECT_NEAR(downOff, 60, 1);
  EXPECT_EQ(upOff, downOff + 1);
}

TEST_F(InputPanelTest, APositionStreamKeepsItsLampLitUntilATenthOfASecondAfterTheLast) {
  LoadPanel();
  // Twenty frames last about 0.33 s, well over the tenth of a second a lamp stays lit, so the lamp
  // survives the loop only if each move starts its time anew. The x value runs from 10 to 10 + 19
  // = 29, which is the position expected afterwards.
  for (int i = 0; i < 20; ++i) {
    Device().MouseMove({10.0f + static_cast<float>(i), 20.5f});
    Step();
    EXPECT_TRUE(Lit("posLamp"));
  }
  EXPECT_EQ(Shown("posText"), "(29.00, 20.50)");
  Step(5);  // 0.083 s after the last
  EXPECT_TRUE(Lit("posLamp"));
  // Six frames would fall right on the tenth of a second, where rounding could decide either way,
  // so the lamp is checked after five and after seven.
  Step(2);  // 0.117 s
  EXPECT_FALSE(Lit("posLamp"));
  EXPECT_EQ(Shown("posText"), "-");
}

TEST_F(InputPanelTest, PressesLightTheHubAndRawLampsInPairsAndTheMouseMarkers) {
  LoadPanel();
  Device().MouseButton("left", true, Vector2{50, 50});
  Step();
  EXPECT_TRUE(Lit("downHandler"));
  EXPECT_FALSE(Lit("upHandler"));
  EXPECT_TRUE(Lit("downInput"));
  EXPECT_FALSE(Lit("upInput"));
  EXPECT_EQ(Shown("mouse"), DebugPanel_Input::kMousePressed);
  // Unlike the touch lamps, which run out on a timer, these swap with the button: the release must
  // put out the down lamps in the same frame that lights the up lamps.
  Device().MouseButton("left", false, Vector2{50, 50});
  Step();
  EXPECT_FALSE(Lit("downHandler"));
  EXPECT_TRUE(Lit("upHandler"));
  EXPECT_FALSE(Lit("downInput"));
  EXPECT_TRUE(Lit("upInput"));
  EXPECT_EQ(Shown("mouse"), DebugPanel_Input::kMouseReleased);
}

TEST_F(InputPanelTest, APointIsWrittenWithTwoDecimalsAndAPointWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Passing null only asks for the current locale. The string it returns may be overwritten by the
  // next setlocale call, so it is copied before the locale changes.
  std::string saved = old ? old : "C";
  // A locale with a decimal comma, when the machine has one.
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(DebugPanel_Input::FormatPoint({0, 0}), "(0.00, 0.00)");
  // The third decimal is rounded, -1.256 to -1.26, a short fraction is padded, 1234.5 to 1234.50,
  // and thousands get no separator.
  EXPECT_EQ(DebugPanel_Input::FormatPoint({-1.256f, 1234.5f}), "(-1.26, 1234.50)");
  // The numeric locale belongs to the whole process, so it must be put back for later tests. The
  // checks above are EXPECTs, which do not return early, so a mismatch still reaches this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_LOG_(INFO) << "no de_DE locale here; the point was checked in the C locale only";
}

class AccountPanelTest : public PersistenceTest {
 protected:
  void SetUp() override {
    RegisterUiTypes(Registry());
    RegisterTextTypes(Registry());
    RegisterDevtoolsTypes(Registry());
    PersistenceTest::SetUp();
  }
  // Builds the panel in code on an inactive root, so that its texts, buttons and achievement id
  // are all set before activation lets it run. The fixture's widget pointers are overwritten by
  // each call and refer to the latest panel only.
  PlatformServicesDebugPanel* MakePanel(const std::string& achievementId = "ach_click") {
    SceneObject* root = SceneObject::Create("Panel");
    root->SetActive(false);
    auto* panel = root->AddComponent<PlatformServicesDebugPanel>();
    auto text = [&](const char* name) { return SceneObject::Create(name, &root->GetTransform())->AddComponent<UiText>(); };
    auto button = [&](const char* name) { return SceneObject::Create(name, &root->GetTransform())->AddComponent<Button>(); };
    panel->_statusText = status_ = text("Status");
    panel->_accountText = account_ = text("Account");
    panel->_achievementText = achievements_ = text("Achievements");
    panel->_signInButton = signIn_ = button("SignIn");
    panel->_testAchievementButton = test_ = button("Test");
    panel->_testAchievementId = achievementId;
    root->SetActive(true);
    return panel;
  }
  // Borrowed pointers: the widgets belong to the child objects of the panel's root and must not be
  // used after that root is destroyed.
  UiText *status_ = nullptr, *account_ = nullptr, *achievements_ = nullptr;
  Button *signIn_ = nullptr, *test_ = nullptr;
};

TEST_F(AccountPanelTest, ThePanelWaitsForInitialisationThenShowsTheSignedInAccount) {
  // With ten frames of latency, the check after five steps falls while the account is still being
  // established.
  Services().Behaviour(ServiceOperation::EstablishAccount).latencyFrames = 10;
  MakePanel();
  EXPECT_EQ(status_->GetText(), PlatformServicesDebugPanel::kWaiting);
  Step(5);
  EXPECT_EQ(status_->GetText(), PlatformServicesDebugPanel::kWaiting);
  ASSERT_TRUE(StepUntil([&] { return status_->GetText() == "Authenticated."; }));
  EXPECT_EQ(account_->GetText(), "Account name: Player\nAuthenticated: True");
  EXPECT_EQ(achievements_->GetText(), "Achievement system: AVAILABLE");
  EXPECT_FALSE(signIn_->Interactable());
  EXPECT_TRUE(test_->Interactable());
  // A count of exactly one also shows that the result is reported once and not on each frame spent
  // waiting.
  EXPECT_EQ(Logs().Count(LogLevel::Info, "[Play Games] Authenticated."), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Info, "[Play Games] Achievement system available: True"), 1);
}

TEST_F(AccountPanelTest, SignedOutTheTestButtonIsOffAndTheSignInButtonOn) {
  Services().Behaviour(ServiceOperation::EstablishAccount).failure = ServiceFailure::UserRefused;
  PlatformServicesDebugPanel* panel = MakePanel();
  ASSERT_TRUE(StepUntil([&] { return status_->GetText() == "Not authenticated."; }));
  EXPECT_EQ(account_->GetText(), "Account: NOT AUTHENTICATED");
  EXPECT_EQ(achievements_->GetText(), "Achievement system: unavailable");
  EXPECT_TRUE(signIn_->Interactable());
  EXPECT_FALSE(test_->Interactable());
  // The method is called directly, past the disabled button, to show that it checks the sign-in
  // itself.
  panel->TestAchievement();
  EXPECT_EQ(status_->GetText(), "Cannot test achievement: not authenticated.");
}

TEST_F(AccountPanelTest, ABlankTestIdentifierNeverReachesThePlatform) {
  for (const char* id : {"", "  \t"}) {
    SCOPED_TRACE(std::string("'") + id + "'");
    PlatformServicesDebugPanel* panel = MakePanel(id);
    ASSERT_TRUE(StepUntil([&] { return status_->GetText() == "Authenticated."; }));
    // The sign-in messages are dropped, so that the count below covers this attempt alone. The
    // three frames after the call give a late unlock time to show up in the log.
    Logs().Clear();
    panel->TestAchievement();
    Step(3);
    EXPECT_EQ(status_->GetText(), "No achievement ID configured.");
    EXPECT_EQ(Logs().Count("[Play Games] Unlocking achievement"), 0);
    // The panel goes before the next one is made, and the extra step gives the destruction a frame
    // to finish.
    SceneObject::Destroy(&panel->Owner());
    Step();
  }
  // A configured one is unlocked on the platform.
  PlatformServicesDebugPanel* panel = MakePanel("ach_click");
  ASSERT_TRUE(StepUntil([&] { return status_->GetText() == "Authenticated."; }));
  panel->TestAchievement();
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix. The full text is compared afterwards.
  ASSERT_TRUE(StepUntil([&] { return status_->GetText().rfind("Unlock requested:", 0) == 0; }));
  EXPECT_EQ(status_->GetText(), "Unlock requested:\nach_click\n\nWait a few seconds before checking Play Games.");
}

TEST_F(AccountPanelTest, APanelDestroyedMidRefreshIsNeverWrittenTo) {
  Services().Behaviour(ServiceOperation::AccountName).latencyFrames = 10;
  PlatformServicesDebugPanel* panel = MakePanel();
  // The refresh is waiting for the account's name when a scene load destroys the panel.
  ASSERT_TRUE(StepUntil([&] { return Logs().Count("[Play Games] IsAuthenticated: True") == 1; }));
  // Proves that the name is still outstanding at this point; had it already arrived, destroying
  // the panel would test nothing.
  EXPECT_EQ(Logs().Count("[Play Games] Account name:"), 0);
  SceneObject::Destroy(&panel->Owner());
  // Twenty frames are twice the latency of the name request, so its answer falls due while the
  // panel is gone. Neither the name nor the final message may be logged.
  Step(20);
  EXPECT_EQ(Logs().Count("[Play Games] Account name:"), 0);
  EXPECT_EQ(Logs().Count("[Play Games] Authenticated."), 0);
}

}  // namespace
