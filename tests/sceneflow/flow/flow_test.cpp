// Level changes through the scene-flow service with the real scene loader.
#include <fstream>
#include <sstream>

#include "flow_fixture.h"
#include "story/dialogue_events.h"

namespace {

// A journal entry and the frame it came in, counted from the request (0: inside it).
struct Entry {
  std::string entry;
  int frame;
};

class SceneFlowTest : public FlowTest {
 protected:
  // Runs `request` and then frames until the flow is idle again; every journal
  // entry with the frame it came in.
  std::vector<Entry> Follow(const std::function<void()>& request,
                            const std::function<void(int)>& afterFrame = nullptr) {
    FlowJournal().clear();
    std::vector<Entry> out;
    size_t seen = 0;
    auto collect = [&](int frame) {
      for (; seen < FlowJournal().size(); ++seen) out.push_back({FlowJournal()[seen], frame});
    };
    request();
    collect(0);
    for (int frame = 1; frame < 300; ++frame) {
      Step();
      if (afterFrame) afterFrame(frame);
      collect(frame);
      if (flow->GetLoadState() == SceneHandler::LoadState::Idle) break;
    }
    return out;
  }
  std::vector<std::string> Entries(const std::vector<Entry>& t) {
    std::vector<std::string> out;
    for (const Entry& e : t) out.push_back(e.entry);
    return out;
  }
  int FrameOf(const std::vector<Entry>& t, const std::string& entry) {
    for (const Entry& e : t)
      if (e.entry == entry) return e.frame;
    ADD_FAILURE() << "no entry \"" << entry << "\"";
    return -1;
  }
  void LoadAndSettle(int index) {
    flow->LoadScene(index);
    StepUntilIdle();
  }
};

TEST_F(SceneFlowTest, ALoadToTheMenuRunsItsStepsInOrderAndOnlyPersistedFactsComeAlong) {
  StartGame();
  LoadAndSettle(1);
  ASSERT_EQ(ActivePath(), "scenes/level01.json");
  // After a load the camera starts on the frog itself (its sprite is half a unit above).
  EXPECT_EQ(Find("Camera Rig")->GetTransform().LocalPosition(), Vector3(4, 1.2f, -2));
  WorldFacts::Add("PERSIST_FliesAreFood");
  WorldFacts::Add("BridgeOpen");
  auto* marker = Find("Note Selection");
  marker->GetTransform().SetPosition({3, 2, 0});
  Transform& rig = Find("Camera Rig")->GetTransform();
  rig.SetLocalPosition({5, 5, -2});

  std::vector<Entry> t = Follow([&] { flow->LoadScene(0); });
  const std::vector<std::string> expected = {
      "settings written",
      "save written",
      "overlay on",
      "input off",
      "scene loaded scenes/menu.json",
      "input on",
      "save read (facts: none)",
      "camera restart (menu)",
      "OnSceneLoaded 0 (overlay fading at 1.00, music hum, ambience tick)",
      "overlay off",
  };
  EXPECT_EQ(Entries(t), expected) << Logs().Text();
  // The fade to black takes 0.25 s, the fade from black 0.5 s (a frame either way
  // for the float sum of frame times).
  EXPECT_EQ(FrameOf(t, "overlay on"), 0);
  EXPECT_NEAR(FrameOf(t, "input off"), 15, 1);
  EXPECT_EQ(FrameOf(t, "scene loaded scenes/menu.json"), FrameOf(t, "input off") + 1);
  EXPECT_NEAR(FrameOf(t, "overlay off") - FrameOf(t, "scene loaded scenes/menu.json"), 30, 1);

  EXPECT_TRUE(WorldFacts::Has("PERSIST_FliesAreFood"));
  EXPECT_FALSE(WorldFacts::Has("BridgeOpen"));
  EXPECT_EQ(marker->GetTransform().Position(), Vector3(0, 0, 0));
  EXPECT_EQ(DialogueEvent_PlaceNoteSelection::SearchRoot(), &flow->Owner()) << "dialogue events find the marker there";
  EXPECT_EQ(Referencer::Instance()->Resolve<INoteSelectionRoot>()->NoteSelectionRoot(), &flow->Owner())
      << "and so does the tutorial";
  EXPECT_EQ(rig.LocalPosition(), Vector3(0, -3, -2));
  // The rig the menu scene brings along again removed itself with all it carries.
  EXPECT_EQ(FindObjectsOfType<SceneHandler>(true).size(), 1u);
  EXPECT_EQ(FindObjectsOfType<InputHandler>(true).size(), 1u);
  EXPECT_EQ(FindObjectsOfType<CameraStateHandler>(true).size(), 1u);
  EXPECT_EQ(flow->GetCurrentLevelDataBundle()->Identifier, "menu");
}

TEST_F(SceneFlowTest, WhatARequestDoesInEachLoadState) {
  struct Case {
    const char* name;
    SceneHandler::LoadState state;  // the state the second request meets
    bool next;                      // the second request is LoadNextScene, else LoadScene(2)
    int writes;                     // settings files (and saves) written over both requests
    const char* loaded;             // the scene loaded
  };
  const Case cases[] = {
      {"fading to black: the last request wins", SceneHandler::LoadState::FadingToBlack, false, 2,
       "scenes/level02.json"},
      {"fading to black: next after the level requested", SceneHandler::LoadState::FadingToBlack, true, 2,
       "scenes/level02.json"},
      {"loading: written, then dropped", SceneHandler::LoadState::Loading, false, 2, "scenes/level01.json"},
      {"loading: next is ignored entirely", SceneHandler::LoadState::Loading, true, 1, "scenes/level01.json"},
      {"fading from black: written, then dropped", SceneHandler::LoadState::FadingFromBlack, false, 2,
       "scenes/level01.json"},
      {"fading from black: next is ignored entirely", SceneHandler::LoadState::FadingFromBlack, true, 1,
       "scenes/level01.json"},
  };
  StartGame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadAndSettle(0);
    auto second = [&] {
      ASSERT_EQ(flow->GetLoadState(), c.state);
      if (c.next) flow->LoadNextScene();
      else flow->LoadScene(2);
      if (c.state != SceneHandler::LoadState::FadingToBlack) {
        EXPECT_EQ(flow->GetCurrentLevelDataBundle()->Identifier, "level01") << "the current level stays";
      }
    };
    // Loading lasts from the fade's end into the frame the scene comes in: the
    // request goes in while the loader announces the scene. The fade from black
    // begins just before OnSceneLoaded.
    Subscription hook;
    if (c.state == SceneHandler::LoadState::Loading)
      hook = GetContent().OnSceneLoaded.Subscribe([&](Scene&) { second(); });
    if (c.state == SceneHandler::LoadState::FadingFromBlack)
      hook = flow->OnSceneLoaded.Subscribe([&](int) { second(); });
    std::vector<Entry> t = Follow([&] { flow->LoadScene(1); }, [&](int frame) {
      if (frame == 5 && c.state == SceneHandler::LoadState::FadingToBlack) second();
    });
    EXPECT_EQ(Count("settings written"), c.writes);
    EXPECT_EQ(Count("save written"), c.writes);
    EXPECT_EQ(Count("scene loaded scenes/level01.json") + Count("scene loaded scenes/level02.json"), 1);
    EXPECT_EQ(ActivePath(), c.loaded);
    EXPECT_EQ(flow->GetCurrentLevelDataBundle()->Scene.path, c.loaded);
    // A replacing request does not lengthen the fade to black.
    EXPECT_NEAR(FrameOf(t, "input off"), 15, 1);
  }
}

TEST_F(SceneFlowTest, AnIndexAtTheSceneCountLoadsTheMenuAfterWritingTwice) {
  StartGame();
  LoadAndSettle(1);
  Follow([&] { flow->LoadScene(GetContent().SceneCount()); });
  EXPECT_EQ(Count("settings written"), 2);
  EXPECT_EQ(Count("save written"), 2);
  EXPECT_EQ(ActivePath(), "scenes/menu.json");
}

TEST_F(SceneFlowTest, ContinueLoadsTheLevelAfterTheLastCompletedOne) {
  struct Case {
    const char* name;
    std::vector<std::string> completed;  // in completion order
    bool creditsSecond;                  // the list as menu, credits, level01, level02
    const char* loaded;
    int warnings;
  };
  const Case cases[] = {
      {"none completed: the level after the menu", {}, false, "scenes/level01.json", 0},
      {"the last completed level's next", {"level01"}, false, "scenes/level02.json", 0},
      {"completion time, not list order", {"level02", "level01"}, false, "scenes/level02.json", 0},
      {"before the credits: the last one again", {"level01", "level02"}, false, "scenes/level02.json", 0},
      {"the list's last record: the menu would be next", {"level01", "level02"}, true, "scenes/level02.json", 0},
      {"an identifier the list lacks: as if none were completed", {"level77"}, false, "scenes/level01.json", 1},
  };
  StartGame();
  SceneDataBundle* list = flow->_sceneDataBundle.Get();
  const std::vector<Ref<LevelDataBundle>> order = list->bundles;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->bundles = order;
    LoadAndSettle(0);
    if (c.creditsSecond) list->bundles = {order[0], order[3], order[1], order[2]};
    SaveData record;
    for (size_t i = 0; i < c.completed.size(); ++i) {
      record.LevelDatas.push_back({c.completed[i], true, static_cast<int64_t>(1000 + i)});
    }
    Save()->SetData(record);
    Logs().Clear();
    flow->LoadPlayerScene();
    StepUntilIdle();
    EXPECT_EQ(ActivePath(), c.loaded);
    EXPECT_EQ(Logs().Count(LogLevel::Warning, "the save's last completed level \"level77\" is not in the level list"),
              c.warnings)
        << Logs().Text();
  }
  list->bundles = order;
}

TEST_F(SceneFlowTest, TheMenuCameraIsRestartedAfterALoadButNotAtStartUp) {
  StartGame();
  // The camera's own restart at its creation; the scene flow leaves the menu's view alone.
  EXPECT_EQ(Count("camera restart (menu)"), 1);
  FlowJournal().clear();
  LoadAndSettle(1);
  EXPECT_EQ(Count("camera restart (level01)"), 1);
  LoadAndSettle(0);
  EXPECT_EQ(Count("camera restart (menu)"), 1);
}

// The rig opened as a scene no level record names: the record of its build index
// runs, with a warning, and outside the menu the start-up restarts the camera.
TEST_F(SceneFlowTest, AnOpeningSceneWithoutARecordRunsAsItsBuildIndexsRecord) {
  std::ifstream in("tests/fixtures/sceneflow/scenes/menu.json");
  std::stringstream text;
  text << in.rdbuf();
  // With level01's frog in it, its sprite half a unit above it.
  std::string scene = text.str();
  scene.replace(scene.rfind(']'), 1, R"(,
    { "id": "holder", "components": [ { "type": "ActivePlayer" } ] },
    { "id": "player", "transform": { "position": [4, 1, 0] }, "components": [ { "type": "NavAgent" },
        { "type": "CharacterMovement" }, { "type": "PlayerEventHandler", "fields": {
          "_characterMovement": "@player/CharacterMovement", "_spriteRenderer": "@sprite/SpriteRenderer" } },
        { "type": "RegisterPlayerEventHandler" } ] },
    { "id": "sprite", "parent": "player", "transform": { "position": [0, 0.5, 0] },
      "components": [ { "type": "SpriteRenderer" } ] } ])");
  // Made active before its objects wake, as the loader does.
  Scene* s = GetContent().LoadSceneText(scene, "scenes/elsewhere.json", 1, nullptr, false);
  ASSERT_NE(s, nullptr);
  GetEngine().SetActiveScene(s);
  std::vector<SceneObject*> objects;
  for (auto& o : GetEngine().Objects())
    if (o->GetScene() == s) objects.push_back(o.get());
  GetEngine().ActivateLoaded(objects);
  flow = Referencer::Instance()->Get<SceneHandler>();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "no level record names the opening scene 'scenes/elsewhere.json'; it runs "
                                            "as 'level01' (build index 1)"),
            1)
      << Logs().Text();
  auto* level = flow->Owner().AddComponent<CurrentLevelJournal>();
  level->flow = flow;
  Referencer::Instance()->Register<ICurrentLevel>(level);
  Step();
  EXPECT_EQ(flow->GetCurrentLevelDataBundle()->Identifier, "level01");
  // The camera's creation restart on the frog, then the scene flow's start-up one on its sprite.
  EXPECT_EQ(Count("camera restart (level01)"), 2);
  EXPECT_EQ(Find("Camera Rig")->GetTransform().LocalPosition(), Vector3(4, 1.7f, -2));
}

TEST_F(SceneFlowTest, TheServiceTellsTheTalkZonesTheCurrentLevelsStory) {
  StartGame();
  ICurrentLevelStory* level = Referencer::Instance()->Resolve<ICurrentLevelStory>();
  ASSERT_EQ(level, static_cast<ICurrentLevelStory*>(flow));
  auto* story = GetContent().CreateAsset<StoryWrapper>("level02 story");
  GetContent().LoadAsset<LevelDataBundle>("assets/levels/level02.json")->Story = story;
  EXPECT_EQ(level->CurrentLevelStory(), nullptr) << "the menu's record has none";
  LoadAndSettle(2);
  EXPECT_EQ(level->CurrentLevelStory(), story);
  EXPECT_EQ(level->CurrentLevelIdentifier(), "level02");
}

TEST_F(SceneFlowTest, ASceneWithoutAPlayerLoadsAndFadesBack) {
  StartGame();
  Transform& rig = Find("Camera Rig")->GetTransform();
  // The menu camera waits where it is told; the rig goes there at the next frame.
  flow->_cameraStateHandler->WaitingState()->SetTargetPosition({1.5f, -0.5f, 0});
  rig.SetLocalPosition({0, 0, -4});
  Step();
  Logs().Clear();
  std::vector<Entry> t = Follow([&] { flow->LoadScene(3); });
  EXPECT_EQ(ActivePath(), "scenes/credits.json");
  EXPECT_EQ(Count("OnSceneLoaded 3 (overlay fading at 1.00, music hum, ambience tick)"), 1)
      << "no clips of its own: the menu's play on";
  EXPECT_EQ(Count("overlay off"), 1);
  EXPECT_FALSE(flow->_blackScreen->Owner().ActiveSelf());
  EXPECT_EQ(Logs().Count(LogLevel::Error, "[Referencer] Missing reference for type PlayerEventHandler"), 0)
      << "the end card has no frog: no error " << Logs().Text();
  // Nothing to follow: x and y stay, at depth -2.
  EXPECT_EQ(rig.LocalPosition(), Vector3(1.5f, -0.5f, -2));
  // The next request is taken: the dead routine of the crash this guards against refused them.
  LoadAndSettle(1);
  EXPECT_EQ(ActivePath(), "scenes/level01.json");
}

TEST_F(SceneFlowTest, AMusiclessLevelKeepsWhatPlaysAndTheNextLevelsClipsTakeOver) {
  StartGame();
  EXPECT_EQ(Clip("Music"), "hum");
  EXPECT_EQ(Clip("Ambience"), "tick");
  LoadAndSettle(1);
  EXPECT_EQ(Clip("Music"), "tick");
  EXPECT_EQ(Clip("Ambience"), "hum");
  auto* fader = FindComponent<GainFader>("Music");
  fader->SetGain(0.4f);
  LoadAndSettle(2);
  EXPECT_EQ(Clip("Music"), "tick");
  EXPECT_FLOAT_EQ(fader->Gain(), 0.4f) << "the gain as it was";
  LoadAndSettle(0);
  EXPECT_EQ(Clip("Music"), "hum");
  EXPECT_FLOAT_EQ(fader->Gain(), 1);
}

TEST_F(SceneFlowTest, TheReloadKeyAsksThreeTimesAndTheLevelLoadsOnce) {
  StartGame();
  LoadAndSettle(1);
  Follow([&] {
    Device().Key("f5", true);
    Step();
    Device().Key("f5", false);
  });
  EXPECT_EQ(Count("scene loaded scenes/level01.json"), 1);
  EXPECT_EQ(Count("settings written"), 3);
  EXPECT_EQ(ActivePath(), "scenes/level01.json");
}

TEST_F(SceneFlowTest, TheLevelLoadChannelAndTheCompletionHelperReachTheService) {
  StartGame();
  GetContent().LoadAsset<IntGameEvent>("assets/events/load_level.json")->Raise(2);
  StepUntilIdle();
  EXPECT_EQ(ActivePath(), "scenes/level02.json");
  auto* helper = flow->Owner().AddComponent<CompleteLevelHelper>();
  helper->CompleteCurrentLevel(Save());
  EXPECT_TRUE(Save()->Data.IsCompleted("level02"));
  GetContent().LoadAsset<GameEvent>("assets/events/load_next_level.json")->Raise();
  StepUntilIdle();
  EXPECT_EQ(ActivePath(), "scenes/credits.json");
  flow->LoadNextScene();
  StepUntilIdle();
  EXPECT_EQ(ActivePath(), "scenes/menu.json") << "after the last record, the first";
}

}  // namespace
