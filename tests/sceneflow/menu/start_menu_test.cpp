// The start menu's level buttons and their gamepad twins, the menu camera, the
// end card and the small level-flow helpers, on the fixture game's rig.
#include "../flow/flow_fixture.h"

namespace {

// Records the frame of every raise of its channel (kept beyond its scene).
class RaiseRecorder : public GameEventListener {
 public:
  static inline std::vector<int64_t> s_frames;
  void OnEventRaised() override { s_frames.push_back(Time::FrameCount()); }
};

class StartMenuTest : public FlowTest {
 protected:
  void SetUp() override {
    Registry().Add<RaiseRecorder>("RaiseRecorder");
    FlowTest::SetUp();
  }
  // Adds objects to the active scene.
  void Add(const std::string& objects) {
    int errors = 0;
    GetContent().LoadObjectsText(R"({"objects": [)" + objects + "]}", "added.json", nullptr, &errors);
    ASSERT_EQ(errors, 0) << Logs().Text();
  }
  // One level button per build index 1 to 3, each with a wrapper and a gamepad twin.
  void AddButtons() {
    std::string objects;
    const char* levels[] = {"level01", "level02", "credits"};
    for (int i = 0; i < 3; ++i) {
      std::string n = std::to_string(i + 1);
      objects += std::string(i ? "," : "") + R"({"id": "wrapper)" + n + R"(", "name": "Wrapper )" + n + R"("},
        {"id": "button)" + n + R"(", "name": "Button )" + n + R"(", "components": [{"type": "StartMenuButton", "fields": {
          "_bundle": "asset:assets/levels/)" + levels[i] + R"(.json", "_sceneBundle": "asset:assets/levels/list.json",
          "_saveData": "asset:assets/save_data.json", "_wrapper": "@wrapper)" + n + R"(",
          "_event": "asset:assets/events/load_level.json"}}]},
        {"id": "twin)" + n + R"(", "name": "Twin )" + n + R"(", "components": [
          {"type": "StartMenuButtonSelection", "fields": {"_startMenuButton": "@button)" + n + R"(/StartMenuButton"}}]})";
    }
    Add(objects);
  }
  static SaveData Completed(std::vector<std::string> levels) {
    SaveData record;
    for (size_t i = 0; i < levels.size(); ++i) record.LevelDatas.push_back({levels[i], true, static_cast<int64_t>(i + 1)});
    return record;
  }
  // An end card over the rig's music: screen and music reach black and silence
  // together after `black` seconds, the next level is asked for once, `asks`
  // seconds after the card's first frame, and the scene flow then loads it.
  void RunEndCard(const std::string& durations, float black, float asks) {
    StartGame();
    Add(R"({"id": "black", "name": "Black", "components": [{"type": "CanvasGroup"}]},
      {"id": "text", "name": "Text", "components": [{"type": "CanvasGroup"}]},
      {"id": "asked", "name": "Asked", "components": [{"type": "RaiseRecorder", "fields": {"Event": "asset:assets/events/load_next_level.json"}}]},
      {"id": "card", "name": "Card", "components": [{"type": "GameOverCanvas", "fields": {
        "_blackScreen": "@black/CanvasGroup", "_text": "@text/CanvasGroup",
        "_loadNextLevel": "asset:assets/events/load_next_level.json")" +
        durations + "}}]}");
    auto* blackLayer = FindComponent<CanvasGroup>("Black");
    auto* music = FindComponent<GainFader>("Music");
    auto* ambience = FindComponent<GainFader>("Ambience");
    RaiseRecorder::s_frames.clear();
    const int64_t start = Time::FrameCount() + 1;  // the card's first frame
    Step();
    EXPECT_EQ(blackLayer->Alpha(), 0);
    StepSeconds(black - 2 * kFrame);
    EXPECT_LT(blackLayer->Alpha(), 1);
    EXPECT_GT(music->Gain(), 0);
    StepSeconds(2 * kFrame + 0.001f);
    EXPECT_EQ(blackLayer->Alpha(), 1);
    EXPECT_EQ(music->Gain(), 0);
    EXPECT_EQ(ambience->Gain(), 0);
    StepSeconds(asks - black + 0.5f);
    const auto& frames = RaiseRecorder::s_frames;
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR((frames[0] - start) * kFrame, asks, 2.5 * kFrame);
    StepUntilIdle();
    EXPECT_EQ(ActivePath(), "scenes/level01.json") << "the scene flow's next level after the menu";
  }
  std::string Shown(const char* prefix) {
    std::string s;
    for (int i = 1; i <= 3; ++i) s += Find(prefix + std::to_string(i))->ActiveSelf() ? "1" : "-";
    return s;
  }
};

TEST_F(StartMenuTest, LevelButtonsShowOnceTheLevelBeforeThemIsCompleted) {
  StartGame();
  AddButtons();
  Step();
  struct Case {
    const char* name;
    std::vector<std::string> completed;
    const char* shown;  // buttons of build indices 1, 2, 3
  };
  const Case cases[] = {
      {"a fresh save", {}, "---"},
      {"level 1 done: its own button and the next", {"level01"}, "11-"},
      {"a gap: level 2 done, level 1 not", {"level02"}, "--1"},
      {"both done", {"level01", "level02"}, "111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A replaced record (a read or a cloud merge) updates the buttons at once, in the same frame.
    Save()->SetData(Completed(c.completed));
    EXPECT_EQ(Shown("Wrapper "), c.shown);
    EXPECT_EQ(Shown("Twin "), c.shown);
  }
}

TEST_F(StartMenuTest, ButtonsReadTheSaveAtTheirFirstFrameAndRequestTheirLevel) {
  StartGame();
  Save()->SetData(Completed({"level01"}));
  AddButtons();
  EXPECT_EQ(Shown("Wrapper "), "111") << "not before their first frame";
  Step();
  EXPECT_EQ(Shown("Wrapper "), "11-");
  FindComponent<StartMenuButtonSelection>("Twin 2")->ActivateStartMenuButton();
  StepUntilIdle();
  EXPECT_EQ(ActivePath(), "scenes/level02.json") << "through the level-load channel";
}

// The twin follows its button for its whole life: hidden with it, it shows again
// when the button does (the cloud brings a completed level).
TEST_F(StartMenuTest, ATwinThatHidItselfShowsAgainWithItsButton) {
  StartGame();
  AddButtons();
  Step();
  ASSERT_FALSE(Find("Twin 1")->ActiveSelf());
  Save()->SetData(Completed({"level01"}));
  EXPECT_TRUE(Find("Twin 1")->ActiveSelf());
  EXPECT_TRUE(Find("Wrapper 1")->ActiveSelf());
}

TEST_F(StartMenuTest, TheMenuCameraHoldsStillUntilTheFrogIsLedThenBlendsBackInOneSecond) {
  StartGame();
  auto* deadzone = FindComponent<CameraState_AddOn_DeadzoneFollow>("Camera Rig");
  const Rect configured = {0.35f, 0.35f, 0.3f, 0.3f};
  ASSERT_EQ(deadzone->GetDeadZone(), configured);
  Add(R"({"id": "m", "name": "Menu Camera", "components": [{"type": "HandleMainMenuDeadzone"}]})");
  Step();
  EXPECT_EQ(deadzone->GetDeadZone(), Rect(0, 0, 1, 1)) << "the whole view: the camera never has to follow";
  Step(30);
  EXPECT_EQ(deadzone->GetDeadZone(), Rect(0, 0, 1, 1)) << "taps do not count, only leading the frog";

  FindComponent<InputHandler>("Input")->OnPondWandering.Raise({1, 0});
  Step(30);
  Rect half = deadzone->GetDeadZone();
  EXPECT_NEAR(half.x, 0.175f, 1e-3);
  EXPECT_NEAR(half.width, 0.65f, 1e-3);
  EXPECT_TRUE(Find("Menu Camera")->ActiveSelf());
  Step(30);
  EXPECT_EQ(deadzone->GetDeadZone(), configured);
  EXPECT_FALSE(Find("Menu Camera")->ActiveSelf()) << "done after 1 s";

  // Destroyed in the middle of a blend (the menu left), the configured zone comes back.
  Add(R"({"id": "m2", "name": "Menu Camera 2", "components": [{"type": "HandleMainMenuDeadzone"}]})");
  Step();
  FindComponent<InputHandler>("Input")->OnPondWandering.Raise({0, 1});
  Step(10);
  Object::Destroy(Find("Menu Camera 2"));
  Step();
  EXPECT_EQ(deadzone->GetDeadZone(), configured);
}

// An end card over the rig's music: screen and music reach black and silence
// together after `black` seconds, and the next level is asked for once, `asks`
// seconds after the card's first frame; the scene flow then loads it.
TEST_F(StartMenuTest, TheEndCardAsksForTheNextLevelOnceAtNineSeconds) { RunEndCard("", 5, 9); }

TEST_F(StartMenuTest, AShorterFadeToBlackSilencesTheMusicAsTheScreenTurnsBlack) {
  RunEndCard(R"(, "_blackscreenFadeDuration": 3)", 3, 7);
}

TEST_F(StartMenuTest, TheMusicSwitchTheFollowSwitchAndTheQuitKeyReachTheirServices) {
  StartGame();
  Add(R"({"id": "target", "name": "Target", "transform": {"position": [2, 3, 0]}},
    {"id": "switches", "name": "Switches", "components": [
      {"type": "SwitchLevelMusic", "fields": {"_clip": "sounds/tick.wav"}},
      {"type": "SwitchCameraFollowTarget", "fields": {"_target": "@target"}},
      {"type": "QuitGameOnKeypress"}]})");
  FindComponent<SwitchLevelMusic>("Switches")->SwitchMusic();
  EXPECT_EQ(Clip("Music"), "tick");
  FindComponent<SwitchCameraFollowTarget>("Switches")->UpdateTarget();
  auto* follow = FindComponent<CameraState_FollowTransform>("Camera Follow");
  EXPECT_EQ(follow->GetFollow(), &Find("Target")->GetTransform());
  EXPECT_FALSE(Find("Camera Follow")->ActiveSelf()) << "retargeted, not switched to";
  Step();
  EXPECT_FALSE(GetEngine().QuitRequested());
  Device().Key("escape", true);
  Step();
  EXPECT_TRUE(GetEngine().QuitRequested());
}

}  // namespace
