// The level list of the fixture game: its lookups, and the rules a level list
// must keep, reported at load and by the content check; the flow's other bad content.
#include "sceneflow/sceneflow.h"
#include "support/game_test.h"

namespace {

// Works on the content alone, without opening a scene. The build list is loaded ahead of the level
// list because the records refer to scenes by their path and build index in it.
class CatalogueTest : public GameTest {
 protected:
  void SetUp() override {
    contentRoot_ = "tests/fixtures/sceneflow";
    RegisterSceneflowTypes(Registry());
    GameTest::SetUp();
    ASSERT_TRUE(GetContent().LoadBuildList());
    list = GetContent().LoadAsset<SceneDataBundle>("assets/levels/list.json");
    ASSERT_NE(list, nullptr);
  }
  LevelDataBundle* Level(const char* id) { return GetContent().LoadAsset<LevelDataBundle>(std::string("assets/levels/") + id + ".json"); }
  // Turns a failed lookup into a word, so the case table can hold misses and hits side by side.
  static std::string Id(const LevelDataBundle* b) { return b ? b->Identifier : "nothing"; }
  // Runs the list's check on `records` and returns the errors it logged.
  int CheckOf(const std::vector<LevelDataBundle*>& records) {
    // A new list for each call leaves the fixture's own list untouched.
    auto* l = GetContent().CreateAsset<SceneDataBundle>("list");
    for (LevelDataBundle* r : records) l->bundles.push_back(r);
    // Cleared just before the check, so messages counted by the caller come from this run and not
    // from an earlier case.
    Logs().Clear();
    LoadContext ctx(GetContent(), "list.json");
    ContentCheck check(ctx, nullptr);
    l->CheckContent(check);
    return ctx.Errors();
  }
  SceneDataBundle* list = nullptr;
};

// Misses are not treated alike: an unknown build index falls back to the first record, while an
// unknown identifier, an unknown path or a record outside the list gives null.
TEST_F(CatalogueTest, LookupsScanFromTheFirstRecordAndWrapAround) {
  EXPECT_EQ(list->BundleLength(), 4);
  EXPECT_EQ(Level("level02")->Scene.buildIndex, 2);
  EXPECT_EQ(Level("level02")->Scene.path, "scenes/level02.json");
  struct Case {
    const char* name;
    const LevelDataBundle* found;
    const char* expected;
  };
  LevelDataBundle* stranger = GetContent().CreateAsset<LevelDataBundle>("stranger");
  const Case cases[] = {
      {"by build index", list->GetLevelDataBundle(2), "level02"},
      {"a build index no record holds: the first", list->GetLevelDataBundle(9), "menu"},
      {"by identifier", list->GetLevelDataBundle("credits"), "credits"},
      {"identifiers are case-sensitive", list->GetLevelDataBundle("Credits"), "nothing"},
      {"by scene path", list->GetLevelDataBundleByPath("scenes/level01.json"), "level01"},
      {"a path no record holds", list->GetLevelDataBundleByPath("scenes/other.json"), "nothing"},
      {"next", list->GetNextLevelDataBundle(Level("level01")), "level02"},
      {"next after the last: the first", list->GetNextLevelDataBundle(Level("credits")), "menu"},
      {"previous before the first: the last", list->GetPreviousLevelDataBundle(Level("menu")), "credits"},
      {"next of a record not in the list", list->GetNextLevelDataBundle(stranger), "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Id(c.found), c.expected);
  }
  EXPECT_EQ(list->GetMusic("level01"), Level("level01")->Music.Get());
  EXPECT_EQ(list->GetAmbient("menu"), Level("menu")->Ambient.Get());
  // Null has two causes here: level02 is listed but has no music, while "nowhere" below matches no
  // record at all.
  EXPECT_EQ(list->GetMusic("level02"), nullptr);
  EXPECT_EQ(list->GetStory("nowhere"), nullptr);
  EXPECT_FALSE(list->GetDiaryEntry("level01").IsSet());
  // With no records there is no first one to fall back to, so even the build index lookup gives
  // null.
  EXPECT_EQ(GetContent().CreateAsset<SceneDataBundle>("empty")->GetLevelDataBundle(0), nullptr);
}

// Each faulty list breaks one rule only, and the exact error count shows that the check does not
// pile further complaints on top. An empty list, for instance, is reported once, without also
// asking for its menu and credits.
TEST_F(CatalogueTest, ALevelListKeepsItsRules) {
  // Gets an identifier of its own but no scene, so the scene rule is the only one it breaks.
  auto* strayScene = GetContent().CreateAsset<LevelDataBundle>("stray");
  strayScene->Identifier = "level03";
  auto* twin = GetContent().CreateAsset<LevelDataBundle>("twin");
  twin->Identifier = "level01";
  // Borrows a scene that is in build.json, which leaves the identifier shared with level01 as the
  // twin's single fault.
  twin->Scene = Level("level02")->Scene;
  LevelDataBundle* menu = Level("menu");
  LevelDataBundle* one = Level("level01");
  LevelDataBundle* credits = Level("credits");
  struct Case {
    const char* name;
    std::vector<LevelDataBundle*> records;
    int errors;
    const char* message;
  };
  const Case cases[] = {
      {"the fixture's own list", {menu, one, Level("level02"), credits}, 0, ""},
      {"empty", {}, 1, "list.json: field 'bundles': is empty"},
      {"no menu at build index 0", {one, credits}, 1, "has no record \"menu\" at build index 0"},
      {"no credits", {menu, one}, 1, "has no record \"credits\""},
      {"a duplicate identifier", {menu, one, twin, credits}, 1,
       "bundles[2] ('twin'): identifier \"level01\" is used by bundles[1] too"},
      {"a record whose scene is not in build.json", {menu, strayScene, credits}, 1,
       "bundles[1] ('stray'): its scene is not in build.json"},
      {"an unset entry", {menu, nullptr, credits}, 1, "bundles[1] is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckOf(c.records), c.errors) << Logs().Text();
    // The list that keeps the rules has no message to look for; its error count of 0 is the whole
    // test.
    if (*c.message) {
      EXPECT_EQ(Logs().Count(LogLevel::Error, c.message), 1) << Logs().Text();
    }
  }
}

// The totals include the complaints about the other fields left unset. A bare SceneHandler gives 8
// warnings and no error, and a negative fade time adds one error to the same 8 warnings.
TEST_F(CatalogueTest, NegativeTimesAndMissingCounterpartsAreReportedAtLoad) {
  struct Case {
    const char* name;
    const char* component;
    int errors, warnings;
    const char* message;
  };
  const Case cases[] = {
      {"a negative fade to black", R"({"type": "SceneHandler", "fields": {"_blackScreenFadeInTimer": -1}})", 1, 8,
       "SceneHandler: field '_blackScreenFadeInTimer': is negative"},
      {"a negative fade from black", R"({"type": "SceneHandler", "fields": {"_blackScreenFadeOutTimer": -0.5}})", 1, 8,
       "SceneHandler: field '_blackScreenFadeOutTimer': is negative"},
      {"a service without its counterparts", R"({"type": "SceneHandler"})", 0, 8,
       "SceneHandler: field '_saveHandler': is not set; the game is neither saved nor read around a load"},
      {"an end card's negative wait", R"({"type": "GameOverCanvas", "fields": {"_waitingDuration": -2}})", 4, 0,
       "GameOverCanvas: field '_waitingDuration': is negative"},
      {"a level button without its level", R"({"type": "StartMenuButton"})", 4, 0,
       "StartMenuButton: field '_bundle': is not set; the button has no level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs().Clear();
    int errors = 0;
    // Wraps the component in a scene with the single object 'x', which is where the prefix of the
    // expected messages comes from. The last argument leaves the objects asleep, so what is logged
    // comes from loading and not from components starting up.
    Scene* s = GetContent().LoadSceneText(std::string(R"({"objects": [{"id": "x", "components": [)") + c.component +
                                              "]}]}",
                                          "bad.json", -1, &errors, false);
    // Bad fields are reported but do not stop the load: a scene comes back even when errors were
    // counted.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(errors, c.errors) << Logs().Text();
    EXPECT_EQ(Logs().Warnings(), c.warnings) << Logs().Text();
    // Counted without naming a log level, because the table mixes errors and warnings.
    EXPECT_EQ(Logs().Count(std::string("bad.json: object 'x': ") + c.message), 1) << Logs().Text();
    // Unloaded so that the next case starts without this object 'x' in the engine.
    GetEngine().UnloadScene(*s);
  }
}

}  // namespace
