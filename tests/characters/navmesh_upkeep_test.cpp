/*
 * Checks how the installed navigation mesh is kept in step with the level: stage meshes swapped as
 * sections are solved, surfaces rebuilt when their pieces are switched, and links validated
 * afterwards. Sections and board are doubles driven by the tests: solving a section raises
 * OnUpdateNavMesh, the NavMeshUpdater picks a stage mesh from the sections' solved and shown
 * flags, and the swap plays out over the next two frames. The tests step frame by frame and
 * compare mesh names, polygon counts and log lines. Stage meshes differ in polygon count, which
 * tells which one is installed, or whether two are at once.
 */
#include "character_fixture.h"

namespace {

// Stand-ins for the puzzle's sections and playing field.
class FakeSection : public Component, public IStageSection {
 public:
  // Public so that a test can mark a section solved without raising OnUpdateNavMesh; only Solve
  // starts a swap.
  bool solved = false;
  bool GetIsSolved() const override { return solved; }
  bool IsShown() const override { return Owner().ActiveSelf(); }
  // The flag is set before the event, because handlers run inside Raise and one that asks
  // GetIsSolved must already see this section as solved.
  void Solve(const std::vector<Ref<NavMeshLink>>& links = {}) {
    solved = true;
    OnUpdateNavMesh.Raise(links);
  }
};

class FakeBoard : public Component, public IStageBoard {
 public:
  std::vector<Ref<FakeSection>> _sections;
  std::vector<IStageSection*> GetStageSections() const override {
    std::vector<IStageSection*> out;
    for (auto& s : _sections) out.push_back(s.Get());
    return out;
  }
  template <class B>
  static void Describe(B& t) {
    t.Field("_sections", &FakeBoard::_sections);
  }
};

class NavMeshUpkeepTest : public CharacterTest {
 protected:
  void SetUp() override {
    Registry().Add<FakeSection>("FakeSection");
    Registry().Add<FakeBoard>("FakeBoard");
    CharacterTest::SetUp();
  }
  // Sections s0..s(n-1) on a board (s0 shown, the others hidden) and an updater
  // with the initial mesh (1 quad) and stage meshes upkeep_m0.. (k + 2 quads each).
  void LoadStages(int sections, int meshes) {
    std::string objs, refs, stages;
    for (int i = 0; i < sections; ++i) {
      std::string id = "s" + std::to_string(i);
      // Every section object ends in a comma because the board object always follows it. refs
      // becomes "@s0/FakeSection", "@s1/FakeSection" and so on, with the comma in front from the
      // second entry on.
      objs += R"({"id": ")" + id + R"(", "active": )" + (i == 0 ? "true" : "false") +
              R"(, "components": [{"type": "FakeSection"}]},)";
      refs += (i ? ", " : "") + std::string("\"@") + id + "/FakeSection\"";
    }
    for (int k = 0; k < meshes; ++k)
      stages += (k ? ", " : "") + std::string("\"asset:assets/navigation/upkeep_m") + std::to_string(k) + ".json\"";
    LoadScene(R"({"objects": [)" + objs + R"({"id": "board", "components": [{"type": "FakeBoard", "fields": {"_sections": [)" +
              refs + R"(]}}]}, {"id": "updater", "components": [{"type": "NavMeshUpdater", "fields": {"_playingField": "@board/FakeBoard",
                 "_initialNavMesh": "asset:assets/navigation/upkeep_initial.json", "_navMeshes": [)" + stages + R"(]}}]},
              {"id": "link", "transform": {"position": [0.5, 0.5, 0]}, "components": [{"type": "NavMeshLink", "fields": {"_endPoint": [0, 0.2, 0]}}]}]})");
    ASSERT_EQ(LoadErrors(), meshes < sections ? 1 : 0) << Logs().Text();  // a short list is content error
    updater_ = FindComponent<NavMeshUpdater>("updater");
    swapped_ = updater_->OnSwappedNavMesh.Subscribe([this] { ++swaps_; });
  }
  FakeSection* S(int i) { return FindComponent<FakeSection>("s" + std::to_string(i)); }
  std::string Current() {
    NavMeshData* d = updater_->CurrentData();
    return d ? d->Name() : "";
  }
  int Polygons() {
    // The rebuild brings the count up to date with meshes added or removed since the last frame,
    // so a removal can be checked without stepping first.
    nav_.Rebuild();
    return nav_.PolygonCount();
  }

  NavMeshUpdater* updater_ = nullptr;
  Subscription swapped_;
  int swaps_ = 0;
};

// After section i is solved, the search runs over the sections behind it for the first that is
// neither solved nor shown, and the mesh just before that one is used. With section 1 solving and
// section 2 shown, section 3 is the first match and m2 is installed; if there is no match, the
// last mesh is used.
TEST_F(NavMeshUpkeepTest, TheStageMeshIsTheOneBeforeTheFirstLaterSectionNeitherSolvedNorShown) {
  struct Case {
    const char* name;
    std::vector<int> solved, shown;  // sections solved before (besides the one solving now) and shown
    int solving;
    const char* mesh;
  };
  const std::vector<Case> cases = {
      {"next hidden and unsolved", {}, {}, 0, "m0"},
      {"a revealed next section is skipped", {}, {1}, 0, "m1"},
      {"solved and shown ones are skipped", {0}, {1, 2}, 1, "m2"},
      {"the last section", {0, 1, 2}, {1, 2, 3}, 3, "m3"},
      {"every later one shown", {}, {1, 2, 3}, 0, "m3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadStages(4, 4);
    EXPECT_EQ(Current(), "upkeep_initial");
    for (int i : c.solved) S(i)->solved = true;
    // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
    // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i : c.shown) Find("s" + std::to_string(i))->SetActive(true);
#pragma GCC diagnostic pop
    S(c.solving)->Solve();
    Step(2);
    EXPECT_EQ(Current(), std::string("upkeep_") + c.mesh);
    // Each case loads the same ids afresh, so the scene has to go before the next round.
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
    EXPECT_EQ(Polygons(), 0);  // deactivation removes the stage mesh
  }
}

TEST_F(NavMeshUpkeepTest, ASwapLeavesNoMeshForAFrameTheLinksOffForTwoAndThenTellsTheHandlers) {
  LoadStages(3, 3);
  Log::SetTracing(true);
  NavMeshLink* link = FindComponent<NavMeshLink>("link");
  EXPECT_EQ(Polygons(), 1);
  // The old mesh is removed and the link switched off inside this call. The new mesh comes one
  // frame later, the link and the OnSwappedNavMesh report one frame after that.
  S(0)->Solve({link});
  EXPECT_FALSE(updater_->CurrentInstance().Valid());
  EXPECT_EQ(Polygons(), 0);
  EXPECT_FALSE(Find("link")->ActiveSelf());
  EXPECT_EQ(updater_->GetLinks().size(), 1u);
  Step();
  EXPECT_EQ(Polygons(), 2);  // m0
  EXPECT_FALSE(Find("link")->ActiveSelf());
  EXPECT_EQ(swaps_, 0);
  Step();
  EXPECT_TRUE(Find("link")->ActiveSelf());
  EXPECT_TRUE(link->Enabled());
  EXPECT_EQ(swaps_, 1);
  EXPECT_FALSE(updater_->IsSwapping());
  EXPECT_EQ(Logs().Count(LogLevel::Info,
                         "NavMeshUpdater on 'updater': stage mesh assets/navigation/upkeep_m0.json swapped in"),
            1)
      << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Stage swap: assets/navigation/upkeep_m0.json"), 1);
  // Links destroyed meanwhile are skipped by the next swap.
  Object::Destroy(Find("link"));
  Step();
  // Section 2 is still hidden and unsolved, so this swap brings m1; it also has to cope with the
  // destroyed link from the first swap.
  S(1)->Solve();
  Step(2);
  EXPECT_EQ(swaps_, 2);
  EXPECT_EQ(Current(), "upkeep_m1");
}

TEST_F(NavMeshUpkeepTest, TwoSwapsInFlightLeaveExactlyOneStageMeshInstalled) {
  LoadStages(3, 3);
  // The developer shortcut solves two sections in one frame.
  S(0)->Solve();
  S(1)->Solve();
  Step(2);
  EXPECT_EQ(Current(), "upkeep_m1");
  // m1 has 1 + 2 = 3 quads; with m0 left beside it the count would be 5. Both swaps still report,
  // so handlers run twice for the one mesh that remains.
  EXPECT_EQ(Polygons(), 3);  // m1 alone, not m0 beside it
  EXPECT_EQ(swaps_, 2);
  Find("updater")->SetActive(false);
  EXPECT_EQ(Polygons(), 0);  // nothing left behind after the level
}

TEST_F(NavMeshUpkeepTest, AStageMeshMissingFromTheListIsLoggedAndTheCurrentMeshStays) {
  LoadStages(3, 1);
  NavMeshLink* link = FindComponent<NavMeshLink>("link");
  // With section 1 solved and shown, section 2 is the next candidate, so the updater wants entry 1
  // of a list that only has entry 0.
  S(1)->solved = true;
  Find("s1")->SetActive(true);
  S(0)->Solve({link});  // wants _navMeshes[1]
  EXPECT_EQ(Logs().Count(LogLevel::Error, "NavMeshUpdater on 'updater': no stage mesh at _navMeshes[1] (1 entries)"),
            1)
      << Logs().Text();
  Step(2);
  EXPECT_EQ(Current(), "upkeep_initial");
  EXPECT_EQ(Polygons(), 1);
  EXPECT_TRUE(Find("link")->ActiveSelf());  // the links still come back on
  // The report comes even though no mesh was exchanged, so a handler can't take it as proof of a
  // new mesh.
  EXPECT_EQ(swaps_, 1);
}

TEST_F(NavMeshUpkeepTest, NotesSwitchedInOneFrameCauseOneRebuildAndNoneWhileQuitting) {
  LoadScene(R"({"objects": [
    {"id": "ground", "layer": 3, "components": [{"type": "NavMeshSurface", "fields": {"_mergeOverlaps": false}}]},
    {"id": "meadow", "parent": "ground", "components": [{"type": "NavMeshWalkable", "fields": {"_points": [[0, 0], [0, 1], [2, 1], [2, 0]]}}]},
    {"id": "piece1", "parent": "ground", "layer": 3, "active": false, "components": [{"type": "NavMeshNote"},
      {"type": "NavMeshWalkable", "fields": {"_points": [[2, 0], [2, 1], [3, 1], [3, 0]]}}]},
    {"id": "piece2", "parent": "ground", "layer": 3, "active": false, "components": [{"type": "NavMeshNote"},
      {"type": "NavMeshWalkable", "fields": {"_points": [[3, 0], [3, 1], [4, 1], [4, 0]]}}]},
    {"id": "baker", "components": [{"type": "NavMeshBaker", "fields": {"_navMeshSurfaces": ["@ground/NavMeshSurface"]}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* baker = FindComponent<NavMeshBaker>("baker");
  int rebuilds = 0;
  auto sub = baker->OnRebuildNavmesh.Subscribe([&] { ++rebuilds; });
  // The subscription is already in place, so the later count of 1 also shows that this first frame
  // raises no rebuild event.
  Step();
  EXPECT_EQ(Polygons(), 1);
  Find("piece1")->SetActive(true);
  Find("piece2")->SetActive(true);
  EXPECT_TRUE(baker->_updateQueued());
  Step(4);
  EXPECT_FALSE(baker->_updateQueued());
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(Polygons(), 3);
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({3.5f, 0.5f, 0}, hit, 0.01f, NavMesh::AllAreas));

  // Told that the application quits, the note stays silent when its object is then switched off;
  // otherwise the baker would queue a rebuild.
  FindComponent<NavMeshNote>("piece2")->OnApplicationQuit();
  Find("piece2")->SetActive(false);
  EXPECT_FALSE(baker->_updateQueued());
  Step(4);
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(NavMeshUpkeepTest, LinkValidationRetriesAtMostThirtyPassesAndLogsEachStep) {
  // The meadow ends at x = 2. The near link ends 0.05 beyond it and the far one 0.15, which puts
  // them on either side of the allowed distance. No _links are given, so the checker has to find
  // them itself.
  LoadScene(R"({"objects": [
    {"id": "ground", "components": [{"type": "NavMeshSurface", "fields": {"_mergeOverlaps": false}}]},
    {"id": "meadow", "parent": "ground", "components": [{"type": "NavMeshWalkable", "fields": {"_points": [[0, 0], [0, 1], [2, 1], [2, 0]]}}]},
    {"id": "near", "components": [{"type": "NavMeshLink", "fields": {"_startPoint": [0.5, 0.5, 0], "_endPoint": [2.05, 0.5, 0]}}]},
    {"id": "far", "components": [{"type": "NavMeshLink", "fields": {"_startPoint": [0.5, 0.5, 0], "_endPoint": [2.15, 0.5, 0]}}]},
    {"id": "off", "active": false, "components": [{"type": "NavMeshLink"}]},
    {"id": "baker", "components": [{"type": "NavMeshBaker"}]},
    {"id": "checker", "components": [{"type": "NavMeshLinkUpdater", "fields": {"_navMeshBaker": "@baker/NavMeshBaker"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "Links was empty, looking for links"), 1);
  EXPECT_TRUE(NavMeshLinkUpdater::IsLinkValid(*FindComponent<NavMeshLink>("near")));   // 0.05 off the mesh
  EXPECT_FALSE(NavMeshLinkUpdater::IsLinkValid(*FindComponent<NavMeshLink>("far")));   // 0.15 off
  auto* checker = FindComponent<NavMeshLinkUpdater>("checker");
  FindComponent<NavMeshBaker>("baker")->RebakeMeshes(0);
  Step(2);
  EXPECT_TRUE(checker->IsValidating());
  Step(400);
  EXPECT_FALSE(checker->IsValidating());
  EXPECT_EQ(checker->Attempts(), 30);
  EXPECT_EQ(Logs().Count(LogLevel::Info, "Checking for near"), 30);
  EXPECT_EQ(Logs().Count(LogLevel::Info, "Checking for far"), 30);
  EXPECT_EQ(Logs().Count("Checking for off"), 0);  // inactive links are skipped
  EXPECT_EQ(Logs().Count(LogLevel::Info, "Failed to validate far"), 30);
  EXPECT_EQ(Logs().Count(LogLevel::Info, "Tried linking navmeshes, now at attempt 30"), 1);
  EXPECT_EQ(Logs().Count("now at attempt 31"), 0);

  // Once the far end is on the mesh one pass suffices.
  Logs().Clear();
  FindComponent<NavMeshLink>("far")->SetEndPoint({1.5f, 0.5f, 0});
  checker->UpdateLinks();
  Step(10);
  EXPECT_FALSE(checker->IsValidating());
  // The attempts left at 30 by the failed run are back at 0 once a pass succeeds.
  EXPECT_EQ(checker->Attempts(), 0);
  EXPECT_EQ(Logs().Count("Failed to validate"), 0);
}

TEST_F(NavMeshUpkeepTest, BadUpkeepContentIsReportedNamingTheField) {
  int errors = 0;
  // Both components are inactive, yet their fields are checked while loading. The updater names no
  // _playingField, and the count check still finds the board with its two sections.
  Scene* s = GetContent().LoadSceneText(R"({"objects": [
    {"id": "s0", "components": [{"type": "FakeSection"}]}, {"id": "s1", "components": [{"type": "FakeSection"}]},
    {"id": "board", "components": [{"type": "FakeBoard", "fields": {"_sections": ["@s0/FakeSection", "@s1/FakeSection"]}}]},
    {"id": "updater", "active": false, "components": [{"type": "NavMeshUpdater", "fields": {"_navMeshes": [null]}}]},
    {"id": "checker", "active": false, "components": [{"type": "NavMeshLinkUpdater", "fields": {"_links": [null]}}]}]})",
                                                      "upkeep.json", -1, &errors);
  ASSERT_NE(s, nullptr);
  // One error for _initialNavMesh, two for _navMeshes (a null entry and a wrong length) and one
  // for _links.
  EXPECT_EQ(errors, 4) << Logs().Text();
  for (const char* m : {"upkeep.json: object 'updater': NavMeshUpdater: field '_initialNavMesh': is not set",
                        "upkeep.json: object 'updater': NavMeshUpdater: field '_navMeshes': entry 0 is not set",
                        "upkeep.json: object 'updater': NavMeshUpdater: field '_navMeshes': has 1 entries for 2 sections",
                        "upkeep.json: object 'checker': NavMeshLinkUpdater: field '_links': entry 0 is not set"})
    EXPECT_EQ(Logs().Count(LogLevel::Error, m), 1) << m << "\n" << Logs().Text();
}

}  // namespace
