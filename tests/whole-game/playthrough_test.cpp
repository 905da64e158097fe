// The demo played as a player plays it, from the title to the credits and back, by one
// input script (tests/whole-game/playthrough.json) on the shipped content/: headless, on
// the fixed 1/60 s clock with seed 1, from an empty data folder and an empty cloud slot.
//
// The script, by the frame each part starts at (a scene's part counts from the frame of
// its "SceneHandler: loaded" line, so that a change to one scene moves only what follows):
//   0     the title on a fresh save, by touch: a tap on the meadow walks the frog; the book
//         button opens the diary, its settings page takes a larger text size, the book
//         closes; Continue.
//   498   level 01 by mouse and keyboard, as tests/app/level_end_run_test.cpp plays it: the
//         frog led into Molly's talk zone, her knot continued to its end; a tap on a
//         walkable note, a lead back into the zone for the second-time knot; both sections
//         solved by holding, carrying, dropping and one swap; a tap walks the frog onto the
//         level-end note, the diary opens on level 1's page; its menu button, yes.
//   3085  the title with two level buttons, by gamepad: the frog led to level 2's sign,
//         Interact.
//   3307  level 02 by gamepad, as tests/app/level02_run_test.cpp plays it: the intro, the
//         snail's one-liner, the flower collected through the selector, the beetle lord's
//         knot (its hint showed, the gate's trigger opens), the sluice lever used, the board
//         solved in puzzle mode, the level end, the diary, back to the menu.
//   5693  the title left idle for 31 s (the idle profile applies); the stick (active play
//         again) leads the frog to the credits sign, Interact (Continue would replay level 2).
//   7781  the end card runs and asks for the next scene, which wraps to the menu;
//   8337  the quit key.
//
// Each run works in a folder of its own with relative paths, so two runs write the same
// log byte for byte. The pictures taken along the way are compared with the references in
// tests/whole-game/references/ as the screenshot test compares its own (support/screenshot.h;
// PW_UPDATE_SCREENSHOT=1 rewrites them). One more run, under a German system language,
// plays as far as the first bubble.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/storage.h"
#include "support/executable.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* kScript = "tests/whole-game/playthrough.json";
// The frame of the script's last event and 10 s more: its quit key ends the run before.
int FrameBound() {
  static const int bound = [] {
    const std::string script = Slurp(kScript);
    const std::regex frame(R"("frame": (\d+))");
    int last = 0;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), frame); it != std::sregex_iterator(); ++it)
      last = std::max(last, std::stoi((*it)[1].str()));
    return last + 600;
  }();
  return bound;
}

// A picture the playthrough takes after a frame, compared with its reference
// tests/whole-game/references/<name>.png.
struct Picture {
  int frame;
  const char* name;
};
const std::vector<Picture> kPictures = {
    {30, "menu_fresh"},         // the title on a fresh save: no level button
    {738, "bubble"},            // Molly's first line half revealed
    {1808, "note_lifted"},      // a note of section 1 lifted and carried
    {2898, "diary_level01"},    // the book open on level 1's page
    {3115, "menu_two_levels"},  // the title with the buttons of levels 1 and 2
    {4952, "puzzle_cursor"},    // level 2's puzzle-mode cursor resting on a note
    {8201, "end_card"},         // the end card
};
// The German run plays as far as the bubble.
const std::vector<Picture> kGermanPictures = {{30, "menu_fresh_de"}, {738, "bubble_de"}};

// One run of the playthrough in a fresh folder.
struct Playthrough {
  TempFolder dir;
  int status = -1;

  std::string Log() const { return Slurp(dir / "run.log"); }
  std::vector<std::string> Lines() const { return ReadLines(dir / "run.log"); }

  // The command line, run from the folder under the system language `language`, for
  // `frames` frames at most, taking `pictures` into the folder.
  std::string Command(const std::string& language, int frames, const std::vector<Picture>& pictures) const {
    std::string cmd = "cd '" + dir.Path() + "' && LANGUAGE=" + language + " '" + fs::absolute(Exe()).string() +
                      "' --headless --content '" + fs::absolute("content").string() +
                      "' --fixed-dt 0.0166667 --seed 1 --data-dir data --cloud-dir cloud --trace --log run.log" +
                      " --frames " + std::to_string(frames) + " --input '" + fs::absolute(kScript).string() + "'";
    for (const Picture& p : pictures) cmd += " --screenshot " + std::to_string(p.frame) + ':' + p.name + ".png";
    return cmd + " >/dev/null 2>&1";
  }

  void Play(const std::string& language, int frames, const std::vector<Picture>& pictures) {
    status = std::system(Command(language, frames, pictures).c_str());
  }

  void ExpectPicturesMatch(const std::vector<Picture>& pictures) const {
    for (const Picture& p : pictures) {
      SCOPED_TRACE(p.name);
      ExpectMatchesReference(dir / (std::string(p.name) + ".png"),
                             std::string("tests/whole-game/references/") + p.name + ".png");
    }
  }
};

// What a reader of the run looks for: each scene loaded, each walking tap, knot, hint,
// one-liner, pick-up, story trigger, use of an object, puzzle mode, section and level
// end, each diary opening, each scene asked for, and each energy profile applied (by its asset alone: the
// line's frame and idle time are the log's business).
std::vector<std::string> Milestones(const std::vector<std::string>& lines) {
  static const std::regex energy(R"(^I: EnergySaver: .*: profile '([^']+)'.*$)");
  std::vector<std::string> kept;
  std::smatch m;
  for (const std::string& l : lines) {
    if (std::regex_match(l, m, energy)) {
      kept.push_back("energy: " + m[1].str());
      continue;
    }
    for (const char* prefix :
         {"T: Scene loaded: ", "T: Knot started: ", "T: Knots finished: ", "T: Section revealed: ",
          "T: Section solved: ", "T: Level end armed: ", "T: Diary opened: ", "T: Interacted: ", "T: Speaker hint ",
          "T: Ambient line shown: ", "T: Collected: ", "T: Story trigger met: ", "T: Puzzle mode ",
          "T: Game event raised: assets/events/level_end.json",
          "T: Game event raised: assets/events/menu_move_player.json",
          "T: Game event raised: assets/events/player_move.json",
          "T: Game event raised: assets/events/load_level.json (",
          "T: Game event raised: assets/events/load_next_level.json"})
      if (l.rfind(prefix, 0) == 0) kept.push_back(l.substr(3));
  }
  return kept;
}

// The first line where two logs part, with its number; "" when they are the same.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(end)", y = i < b.size() ? b[i] : "(end)";
    if (x != y) return "line " + std::to_string(i + 1) + ": \"" + x + "\" against \"" + y + "\"";
  }
  return "";
}

// The save file decrypted with the key and vector the content configures.
std::string DecryptedSave(const std::string& file) {
  std::string settings = Slurp("content/settings/storage.json"), key, iv, plain;
  std::smatch m;
  if (!std::regex_search(settings, m, std::regex("\"aesKey\"\\s*:\\s*\"([^\"]+)\"")) ||
      !Base64Decode(m[1].str(), key))
    return "(no key)";
  if (!std::regex_search(settings, m, std::regex("\"aesIv\"\\s*:\\s*\"([^\"]+)\"")) ||
      !Base64Decode(m[1].str(), iv))
    return "(no vector)";
  if (!AesCbcDecrypt(key, iv, Slurp(file), plain)) return "(not decrypted)";
  return plain;
}

TEST(Playthrough, TheDemoPlaysFromTheTitleToTheEndAlikeTwice) {
  Playthrough first, second;
  std::thread other([&] { second.Play("en", FrameBound(), kPictures); });
  first.Play("en", FrameBound(), kPictures);
  other.join();
  ASSERT_EQ(first.status, 0) << first.Command("en", FrameBound(), kPictures);
  ASSERT_EQ(second.status, 0);

  const std::vector<std::string> lines = first.Lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
  // The quit key ended the run in the frame it was pressed (frames count from 0 in the
  // script, from 1 in the log).
  std::smatch m;
  const std::string script = Slurp(kScript);
  const std::regex quitKey(R"("frame": (\d+), "device": "Keyboard", "control": "escape", "value": 1)");
  ASSERT_TRUE(std::regex_search(script, m, quitKey));
  const int quitFrame = std::stoi(m[1].str());
  ASSERT_TRUE(std::regex_match(lines.back(), m, std::regex(R"(I: pondwander: ran (\d+) frames)"))) << lines.back();
  EXPECT_EQ(std::stoi(m[1].str()), quitFrame + 1);

  const std::vector<std::string> expected = {
      "Scene loaded: scenes/menu.json (build index 0)",
      "energy: assets/energy/active.json",
      "Game event raised: assets/events/menu_move_player.json",  // the tap on the meadow
      "Diary opened: menu",
      // Level 01.
      "Speaker hint shown: Molly",
      "Scene loaded: scenes/level01.json (build index 1)",
      "Knot started: meetmolly02",
      "Section revealed: Section 1",
      "Knots finished: [meetmolly02]",
      "Game event raised: assets/events/player_move.json",
      "Speaker hint shown: Molly",  // out of the zone, her hint again
      "Knot started: meetmolly02.2ndtime",  // the zone turned to its second-time knot
      "Knot started: meetmolly02",          // (the runner names the bare knot)
      "Knots finished: [meetmolly02.2ndtime, meetmolly02]",
      "Section solved: Section 1",
      "Knot started: first_bar",
      "Section revealed: Section 2",
      "Knots finished: [first_bar]",
      "Section solved: Section 2",
      "Level end armed: Level End",
      "Game event raised: assets/events/player_move.json",
      "Speaker hint shown: Molly",
      "Game event raised: assets/events/level_end.json",
      "Diary opened: level01",
      "Game event raised: assets/events/load_level.json (0)",  // the diary's menu button
      // The title with two level buttons; level 2's sign.
      "Scene loaded: scenes/menu.json (build index 0)",
      "Interacted: Level 2 Sign",
      "Game event raised: assets/events/load_level.json (2)",
      // Level 02.
      "Speaker hint shown: Kaeferlord",
      "Scene loaded: scenes/level02.json (build index 2)",
      "Speaker hint pointer shown: Kaeferlord",
      "Knot started: intro",
      "Knots finished: [intro]",
      "Speaker hint pointer hidden: Kaeferlord",
      "Ambient line shown: Snail level02_snail_01",
      "Collected: Flower",
      "Knot started: pick_flower",
      "Knots finished: [pick_flower]",
      "Knot started: meetbeetle01",
      "Section revealed: Section 1",
      "Knots finished: [meetbeetle01]",
      "Story trigger met: Gate (gate_open)",
      "Speaker hint shown: Kaeferlord",
      "Interacted: Sluice Lever",
      "Knot started: pull_lever",
      "Knots finished: [pull_lever]",
      "Story trigger met: Mill Wheel Starter (wheel_turning)",
      "Puzzle mode entered",
      "Section solved: Section 1",
      "Level end armed: Level End",
      "Puzzle mode left",
      "Game event raised: assets/events/level_end.json",
      "Diary opened: level02",
      "Game event raised: assets/events/load_level.json (0)",
      // The idle title, the credits and the title again.
      "Scene loaded: scenes/menu.json (build index 0)",
      "energy: assets/energy/idle_30s.json",
      "energy: assets/energy/active.json",
      "Interacted: Credits Sign",
      "Game event raised: assets/events/load_level.json (3)",
      "Scene loaded: scenes/credits.json (build index 3)",
      "Game event raised: assets/events/load_next_level.json",
      "Scene loaded: scenes/menu.json (build index 0)",
  };
  EXPECT_EQ(Milestones(lines), expected);

  // The second run wrote the same log, byte for byte.
  EXPECT_EQ(FirstDifference(lines, second.Lines()), "") << "the two runs' logs differ";
  EXPECT_TRUE(first.Log() == second.Log());

  // The save holds levels 01 and 02 completed; the cloud slot holds the same record.
  const std::string save = DecryptedSave(first.dir / "data/pondwander.json");
  EXPECT_NE(save.find(R"({"Identifier":"level01","Completed":true)"), std::string::npos) << save;
  EXPECT_NE(save.find(R"({"Identifier":"level02","Completed":true)"), std::string::npos) << save;
  EXPECT_EQ(Slurp(first.dir / "cloud/Player/pondwander/save-data"), save);

  // The settings file keeps the text size raised on the diary's settings page.
  const std::string settings = Slurp(first.dir / "data/pondwanderaccessibility.json");
  ASSERT_TRUE(std::regex_search(settings, m, std::regex(R"("_textSizeMultiplier":([0-9.]+))"))) << settings;
  EXPECT_GT(std::stod(m[1].str()), 1.4);

  first.ExpectPicturesMatch(kPictures);
}

TEST(Playthrough, UnderAGermanSystemLanguageTheTitleAndTheBubblesAreGerman) {
  Playthrough run;
  run.Play("de", kGermanPictures.back().frame, kGermanPictures);
  ASSERT_EQ(run.status, 0) << run.Command("de", kGermanPictures.back().frame, kGermanPictures);
  const std::vector<std::string> lines = run.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), R"(I: [Localization] Initialized with 2 locales, selected "de")");
  for (const std::string& l : lines) EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
  run.ExpectPicturesMatch(kGermanPictures);
}

}  // namespace
