// The shipped start menu played headless by input scripts, as the whole-game run
// plays it. On a fresh save no level button or sign shows; a touch tap on the
// meadow walks the frog there; the book button opens the diary, its settings page
// takes a larger text size and the book closes; Continue loads level 01. With level
// 1 completed the buttons and signs of levels 1 and 2 show, and the gamepad leads
// the frog to level 2's sign and takes it. With both levels completed, 31 s without
// input switch to the 30 s idle profile and the next input back to active play;
// the gamepad takes the credits sign, the end card runs and asks for the next
// scene, which wraps to the menu, and Escape there ends the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "support/executable.h"
#include "support/log_order.h"
#include "support/png_image.h"
#include "support/temp_folder.h"

namespace {

// Screen regions in pixels from the top-left of the 1280 x 720 frame.
using Region = PixelRegion;
constexpr Region kLevelButtons{24, 488, 240, 208};  // the level and credits buttons, bottom left
constexpr Region kLevel01Button{24, 632, 240, 64};
constexpr Region kLevel02Button{24, 560, 240, 64};
constexpr Region kCreditsButton{24, 488, 240, 64};
constexpr Region kFrogAtStart{625, 530, 115, 110};  // the frog on its lily pad
constexpr Region kTapTarget{945, 500, 120, 120};    // where the tap sends it
constexpr Region kMarkerOverSettings{400, 565, 40, 40};
constexpr Region kMarkerOverClose{940, 565, 40, 40};

// Pixels of `region` whose colour passes `like`.
long PixelsLike(const std::string& picture, Region r, bool (*like)(int red, int green, int blue)) {
  PngImage image(picture);
  if (!image.s) return -1;
  long n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      uint32_t p = image.At(x, y);
      n += like((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    }
  return n;
}
// The cream of the menu's button plates.
bool Cream(int red, int green, int blue) { return red > 220 && green > 210 && blue > 180; }
// The amber of the diary's selection marker.
bool Amber(int red, int green, int blue) { return red > 200 && green > 120 && green < 215 && blue < 110; }

// One script event at a frame: a touch phase, a gamepad stick or button, a key.
// (Built by appending: a literal put before a temporary string trips GCC 12's
// false -Wrestrict alarm in the Release build.)
std::string Event(int frame, const std::string& rest) {
  std::string out = "{ \"frame\": ";
  return out.append(std::to_string(frame)).append(", ").append(rest).append(" }");
}
std::string Touch(int frame, const char* phase, int x, int y) {
  std::string rest = R"("device": "Touch", "finger": 0, "phase": ")";
  rest.append(phase).append("\", \"position\": [").append(std::to_string(x)).append(", ").append(std::to_string(y)).append("]");
  return Event(frame, rest);
}
std::string Stick(int frame, float x, float y) {
  std::string rest = R"("device": "Gamepad", "control": "leftStick", "position": [)";
  rest.append(std::to_string(x)).append(", ").append(std::to_string(y)).append("]");
  return Event(frame, rest);
}
std::string Press(int frame, const char* device, const char* control, int value) {
  std::string rest = R"("device": ")";
  rest.append(device).append(R"(", "control": ")").append(control).append("\", \"value\": ").append(std::to_string(value));
  return Event(frame, rest);
}
// The --screenshot option for `frame` into `path`.
std::string Shot(int frame, const std::string& path) {
  std::string out = " --screenshot ";
  return out.append(std::to_string(frame)).append(":").append(path);
}

// A tap: the finger down at `frame`, up two frames later.
void Tap(std::vector<std::string>& events, int frame, int x, int y) {
  events.push_back(Touch(frame, "began", x, y));
  events.push_back(Touch(frame + 2, "ended", x, y));
}
void Button(std::vector<std::string>& events, int frame, const char* device, const char* control) {
  events.push_back(Press(frame, device, control, 1));
  events.push_back(Press(frame + 2, device, control, 0));
}

std::string ScriptOf(const std::vector<std::string>& events) {
  std::string out = "{ \"events\": [\n";
  for (size_t i = 0; i < events.size(); ++i) out.append(events[i]).append(i + 1 < events.size() ? ",\n" : "\n");
  return out.append("] }\n");
}

// Writes the encrypted save the game reads from `dataDir`, with these levels completed.
void WriteSave(const std::string& dataDir, const std::vector<std::string>& completed) {
  std::string plain = R"({"SchemaVersion":1,"Revision":1,"LastModifiedUtcTicks":0,"LevelDatas":[)";
  for (size_t i = 0; i < completed.size(); ++i)
    plain.append(i ? "," : "").append(R"({"Identifier":")").append(completed[i]).append(
        R"(","Completed":true,"CompletedUtcTicks":0})");
  plain.append(R"(],"WorldFacts":[]})");
  std::string settings = Slurp("content/settings/storage.json"), key, iv, cipher;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(settings, m, std::regex("\"aesKey\"\\s*:\\s*\"([^\"]+)\"")));
  ASSERT_TRUE(Base64Decode(m[1].str(), key));
  ASSERT_TRUE(std::regex_search(settings, m, std::regex("\"aesIv\"\\s*:\\s*\"([^\"]+)\"")));
  ASSERT_TRUE(Base64Decode(m[1].str(), iv));
  ASSERT_TRUE(AesCbcEncrypt(key, iv, plain, cipher));
  ASSERT_EQ(std::system(("mkdir -p " + dataDir).c_str()), 0);
  std::ofstream(dataDir + "/pondwander.json", std::ios::binary) << cipher;
}

// Runs the shipped game headless on the script; the exit status, the log's lines.
int RunMenu(const TempFolder& dir, const std::vector<std::string>& events, int frames, const std::string& extra,
            std::vector<std::string>& log) {
  std::ofstream(dir / "script.json") << ScriptOf(events);
  const std::string logFile = dir / "run.log";
  const std::string cmd = Exe() + " --headless --frames " + std::to_string(frames) +
                          " --fixed-dt 0.0166667 --seed 1 --trace --input " + (dir / "script.json") + " --data-dir " +
                          (dir / "data") + " --cloud-dir " + (dir / "cloud") + " --log " + logFile + " " + extra +
                          " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  log = ReadLines(logFile);
  return status;
}

int CountStarting(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : log) n += l.rfind(prefix, 0) == 0;
  return n;
}

void ExpectNoErrors(const std::vector<std::string>& log) {
  for (const std::string& l : log) EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
}

TEST(MenuRun, OnAFreshSaveATapWalksTheFrogAndTheDiaryTakesALargerTextSize) {
  TempFolder dir;
  std::vector<std::string> events;
  Tap(events, 40, 1000, 150);   // the meadow right of the pond
  Tap(events, 240, 1224, 668);  // the book button, top right
  Tap(events, 300, 420, 98);    // the settings button, the book's bottom left
  Tap(events, 360, 1120, 578);  // the text-size slider's right end
  Tap(events, 420, 960, 98);    // the close button, the book's bottom right
  Tap(events, 480, 640, 60);    // Continue
  std::vector<std::string> log;
  ASSERT_EQ(RunMenu(dir, events, 700, Shot(30, dir / "fresh.png").append(Shot(230, dir / "walked.png")),
                    log),
            0);
  ExpectNoErrors(log);
  ExpectInOrder(log, {
      "T: Scene loaded: scenes/menu.json (build index 0)",
      "T: Game event raised: assets/events/menu_move_player.json",
      "T: Game event raised: assets/events/open_diary.json",
      "T: Diary opened: menu",
      "T: Diary page shown: settings",
      "T: Game event raised: assets/events/diary_closed.json",
      "T: Game event raised: assets/events/continue.json",
      "I: SceneHandler: loaded 'level01' (build index 1)",
  });
  EXPECT_EQ(CountStarting(log, "T: Game event raised: assets/events/menu_move_player.json"), 1)
      << "the taps on the interface walk nowhere";

  EXPECT_LT(PixelsLike(dir / "fresh.png", kLevelButtons, Cream), 200) << "no level button on a fresh save";
  EXPECT_GT(DifferingPixels(dir / "fresh.png", dir / "walked.png", kFrogAtStart), 2000) << "the frog left";
  EXPECT_GT(DifferingPixels(dir / "fresh.png", dir / "walked.png", kTapTarget), 2000) << "the frog arrived";

  const std::string settings = Slurp(dir / "data/pondwanderaccessibility.json");
  const std::string key = "\"_textSizeMultiplier\":";
  size_t at = settings.find(key);
  ASSERT_NE(at, std::string::npos) << settings;
  EXPECT_GT(std::stof(settings.substr(at + key.size())), 1.4f) << settings;
}

// While the book is open the player binding runs the interface map: the gamepad
// moves the selection, which the marker shows, and presses the selected control;
// once the book closes the stick leads the frog again.
TEST(MenuRun, TheGamepadOpensTheDiaryMovesItsMarkerPressesAndClosesIt) {
  TempFolder dir;
  std::vector<std::string> events;
  Button(events, 30, "Gamepad", "start");        // opens the book, "Settings" selected
  Button(events, 90, "Gamepad", "buttonSouth");  // the settings page, "Back" selected
  Button(events, 150, "Gamepad", "dpadRight");   // "Close"
  Button(events, 180, "Gamepad", "buttonSouth");
  events.push_back(Stick(240, 1, 0));
  events.push_back(Stick(260, 0, 0));
  std::vector<std::string> log;
  ASSERT_EQ(RunMenu(dir, events, 300, Shot(80, dir / "open.png").append(Shot(170, dir / "close.png")).append(" --log-input"),
                    log),
            0);
  ExpectNoErrors(log);
  ExpectInOrder(log, {
      "I: Input performed: InGame/OpenDiary (Gamepad)",
      "T: Game event raised: assets/events/interface_input.json",
      "T: Diary opened: menu",
      "I: Input performed: UI/Submit (Gamepad)",
      "T: Diary page shown: settings",
      "I: Input performed: UI/Navigate (Gamepad)",
      "I: Input performed: UI/Submit (Gamepad)",
      "T: Game event raised: assets/events/diary_closed.json",
      "I: Input performed: InGame/PondWandering (Gamepad)",
  });
  EXPECT_EQ(CountStarting(log, "I: Input performed: InGame/PondWandering"), 1) << "the book held the stick";
  // The marker over "Settings" on the open book, then over "Close".
  EXPECT_GT(PixelsLike(dir / "open.png", kMarkerOverSettings, Amber), 200);
  EXPECT_EQ(PixelsLike(dir / "open.png", kMarkerOverClose, Amber), 0);
  EXPECT_GT(PixelsLike(dir / "close.png", kMarkerOverClose, Amber), 200);
  EXPECT_EQ(PixelsLike(dir / "close.png", kMarkerOverSettings, Amber), 0);
}

// A button shows once the level before its own (level 1's: itself) is completed.
TEST(MenuRun, EachButtonShowsOnceTheSaveReachesItsLevel) {
  struct Row {
    std::vector<std::string> completed;
    bool level01, level02, credits;
  };
  const Row rows[] = {{{}, false, false, false},
                      {{"level01"}, true, true, false},
                      {{"level02"}, false, false, true},
                      {{"level01", "level02"}, true, true, true}};
  for (const Row& row : rows) {
    TempFolder dir;
    if (!row.completed.empty()) WriteSave(dir / "data", row.completed);
    std::vector<std::string> log;
    ASSERT_EQ(RunMenu(dir, {}, 40, Shot(35, dir / "menu.png"), log), 0);
    ExpectNoErrors(log);
    const std::string shot = dir / "menu.png";
    std::string saved = row.completed.empty() ? "none" : row.completed[0] + (row.completed.size() > 1 ? ", level02" : "");
    EXPECT_EQ(PixelsLike(shot, kLevel01Button, Cream) > 2000, row.level01) << "completed: " << saved;
    EXPECT_EQ(PixelsLike(shot, kLevel02Button, Cream) > 2000, row.level02) << "completed: " << saved;
    EXPECT_EQ(PixelsLike(shot, kCreditsButton, Cream) > 2000, row.credits) << "completed: " << saved;
  }
}

TEST(MenuRun, WithLevel1CompletedTheGamepadTakesLevel2sSign) {
  TempFolder dir;
  WriteSave(dir / "data", {"level01"});
  std::vector<std::string> events = {Stick(60, 1, 0), Stick(150, 0, 0)};  // right, to the mill wheel sign
  Button(events, 170, "Gamepad", "buttonSouth");                         // Interact
  std::vector<std::string> log;
  ASSERT_EQ(RunMenu(dir, events, 330, Shot(30, dir / "menu.png"), log), 0);
  ExpectNoErrors(log);
  ExpectInOrder(log, {
      "T: Scene loaded: scenes/menu.json (build index 0)",
      "T: Game event raised: assets/events/load_level.json (2)",
      "I: SceneHandler: loaded 'level02' (build index 2)",
  });
  EXPECT_GT(PixelsLike(dir / "menu.png", kLevelButtons, Cream), 4000) << "the level 1 and 2 buttons show";
}

TEST(MenuRun, IdleThenTheCreditsSignTheEndCardAndBackToTheMenuWhereEscapeQuits) {
  TempFolder dir;
  WriteSave(dir / "data", {"level01", "level02"});
  // 31 s without input, then up left to the credits sign, Interact; the card takes 9 s.
  std::vector<std::string> events = {Stick(1920, -1, 0.4f), Stick(2030, 0, 0)};
  Button(events, 2050, "Gamepad", "buttonSouth");
  Button(events, 2800, "Keyboard", "escape");
  std::vector<std::string> log;
  ASSERT_EQ(RunMenu(dir, events, 3400, "", log), 0);
  ExpectNoErrors(log);
  ExpectInOrder(log, {
      "T: Scene loaded: scenes/menu.json (build index 0)",
      "I: EnergySaver: frame 1801 (30.02 s), 30.02 s idle: profile 'assets/energy/idle_30s.json' (15 fps, render interval 3, "
      "physics Update/Update)",
      "I: EnergySaver: frame 1921 (32.02 s), 0.02 s idle: profile 'assets/energy/active.json' (60 fps, render interval 1, "
      "physics FixedUpdate/FixedUpdate)",
      "T: Game event raised: assets/events/load_level.json (3)",
      "I: SceneHandler: loaded 'credits' (build index 3)",
      "T: Game event raised: assets/events/load_next_level.json",
      "I: SceneHandler: loaded 'menu' (build index 0)",
  });
  EXPECT_EQ(CountStarting(log, "I: EnergySaver: "), 3) << "active at the start, idle, active again";
  EXPECT_EQ(CountStarting(log, "I: pondwander: ran 3400 frames"), 0) << "Escape ended the run before its frames";
}

}  // namespace
