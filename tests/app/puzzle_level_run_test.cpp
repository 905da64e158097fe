// The headless executable on the fixture level (tests/fixtures/puzzle_level):
// section 1's notes start on their solved cells and a configured event one second
// in checks the section. The log proves the solve, the stage swap and the link
// check; two screenshots, before and after, prove the hints faded and section 2
// scaled in. A broken copy of the level fails --check-content naming each fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/executable.h"
#include "support/png_image.h"
#include "support/temp_folder.h"

namespace {

const char* kLevel = "tests/fixtures/puzzle_level";

int RunGame(const std::string& args) { return std::system((Exe() + " " + args + " >/dev/null 2>&1").c_str()); }

// A screenshot of the fixture level.
struct Shot : PngImage {
  using PngImage::PngImage;
  // The level's camera sees x -6.1..8.1, y -3..5 on 1280 x 720: 90 pixels a unit.
  uint32_t AtWorld(float x, float y) const {
    return At(static_cast<int>(640 + (x - 1) * 90), static_cast<int>(360 - (y - 1) * 90));
  }
  // Pixels of the unit cell around (x, y) that differ from `other`.
  int DifferingInCell(const Shot& other, float x, float y) const {
    int n = 0;
    for (int dy = -40; dy <= 40; ++dy)
      for (int dx = -40; dx <= 40; ++dx) {
        int px = static_cast<int>(640 + (x - 1) * 90) + dx, py = static_cast<int>(360 - (y - 1) * 90) + dy;
        n += At(px, py) != other.At(px, py);
      }
    return n;
  }
};

TEST(PuzzleLevelRun, AScriptedSolveSwapsTheStageMeshFadesTheHintsAndRevealsSectionTwo) {
  TempFolder dir;
  const std::string common = std::string("--headless --content ") + kLevel +
                             " --fixed-dt 0.0166667 --seed 7 --trace --data-dir " + (dir / "data");
  ASSERT_EQ(RunGame(common + " --frames 31 --log " + (dir / "before.log") + " --screenshot 30:" + (dir / "before.png")), 0);
  ASSERT_EQ(RunGame(common + " --frames 181 --log " + (dir / "after.log") + " --screenshot 180:" + (dir / "after.png")), 0);

  std::string log = Slurp(dir / "after.log");
  EXPECT_EQ(log.find("E: "), std::string::npos) << log;
  // In this order: the load, the solve one second in, the swap two frames later, the link check.
  std::vector<std::string> proof = {
      "T: Scene loaded: scenes/level.json (build index 0)",
      "T: Section solved: Section 1",
      "I: NavMeshUpdater on 'upkeep': stage mesh assets/navigation/fixture_stage1.json swapped in",
      "T: Stage swap: assets/navigation/fixture_stage1.json",
      "I: Checking for hop",
  };
  size_t at = 0;
  for (const std::string& line : proof) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found;
  }
  EXPECT_EQ(log.find("Failed to validate"), std::string::npos) << log;
  EXPECT_EQ(Slurp(dir / "before.log").find("Section solved"), std::string::npos);

  Shot before(dir / "before.png"), after(dir / "after.png");
  ASSERT_TRUE(before.s && after.s);
  const uint32_t background = after.At(2, 2);
  // Section 2's notes (start cells -3..-1 at y 3) were hidden and have scaled in.
  for (float x : {-3.0f, -2.0f, -1.0f}) {
    EXPECT_EQ(before.AtWorld(x + 0.3f, 3.3f), background) << x;
    EXPECT_NE(after.AtWorld(x + 0.3f, 3.3f), background) << x;
  }
  // Section 1's notes did not move; what changed on their cells is the hint markers fading away.
  for (float x : {0.0f, 1.0f, 2.0f}) EXPECT_GT(after.DifferingInCell(before, x, 0), 100) << x;
  // A cell of neither section stays the same.
  EXPECT_EQ(after.DifferingInCell(before, -2, -1.5f), 0);
}

TEST(PuzzleLevelRun, TheFixtureLevelChecksCleanAndABrokenCopyFailsNamingEachFault) {
  EXPECT_EQ(RunGame(std::string("--check-content --content ") + kLevel), 0);

  TempFolder dir;
  std::filesystem::copy(kLevel, dir.Path(), std::filesystem::copy_options::recursive);
  std::string scene = Slurp(dir / "scenes/level.json");
  auto replace = [&](const std::string& from, const std::string& to) {
    size_t at = scene.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    scene.replace(at, from.size(), to);
  };
  // Section 2 off the origin, a stage mesh missing, a null link, a note without its
  // tile, a hint without its alpha writer, a note cell that is not whole.
  replace(R"("id": "section2",)", R"("id": "section2", "transform": {"position": [0.5, 0, 0]},)");
  replace(R"(, "asset:assets/navigation/fixture_stage2.json")", "");
  replace(R"("_NavMeshLinks": ["@hop/NavMeshLink"])", R"("_NavMeshLinks": [null])");
  replace(R"("_meshTransform": "@m1_tile", )", "");
  replace(R"("_materialPropertyBlock": "@k1/SetFloatMaterialPropertyBlock")", "");
  replace(R"("_startPosition": [-2, 3, 0])", R"("_startPosition": [-2.5, 3, 0])");
  std::ofstream(dir / "scenes/level.json", std::ios::trunc) << scene;

  EXPECT_NE(RunGame("--check-content --content " + dir.Path() + " --log " + (dir / "check.log")), 0);
  std::string log = Slurp(dir / "check.log");
  for (const char* m : {
           "E: scenes/level.json: object 'section2': NoteSection: field 'transform': is not the identity",
           "E: scenes/level.json: object 'upkeep': NavMeshUpdater: field '_navMeshes': has 1 entries for 2 sections",
           "E: scenes/level.json: object 'section1': NoteSection: field '_NavMeshLinks': entry 0 is not set",
           "E: scenes/level.json: object 'm1': VevazuNote: field '_meshTransform': is not set",
           "E: scenes/level.json: object 'k1': Hint: field '_materialPropertyBlock': is not set",
           "W: scenes/level.json: object 'm2': VevazuNote: field '_startPosition': (-2.5, 3, 0) is not a whole-number cell",
       })
    EXPECT_NE(log.find(m), std::string::npos) << m << "\n" << log;
  // Those faults and no others (information lines, such as the string tables loaded, aside).
  std::istringstream lines(log);
  int faults = 0;
  for (std::string l; std::getline(lines, l);) faults += l.rfind("E: ", 0) == 0 || l.rfind("W: ", 0) == 0;
  EXPECT_EQ(faults, 6) << log;
}

}  // namespace
