// Level 01's book played by gamepad, headless, from `--start-scene 1` on a fresh
// save: the stick walks the frog a little (the gamepad is the device), Start opens
// the book with "Settings" selected and the marker above it, the stick moves the
// selection up onto a bookmark tab and back down, A opens the settings page ("Back"
// selected), the d-pad goes right to the menu button and on to "Close", A closes
// the book and gives the controls back to the frog: the stick walks it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/log_order.h"
#include "support/png_image.h"
#include "support/temp_folder.h"

namespace {

// Where the amber marker floats above a control (pixels from the top-left).
constexpr PixelRegion kMarkerOverSettings{400, 565, 40, 40};
constexpr PixelRegion kMarkerOverTab{85, 130, 40, 40};  // the "Back" bookmark, left of the book
constexpr PixelRegion kMarkerOverMenu{685, 565, 40, 40};
constexpr PixelRegion kMarkerOverClose{940, 565, 40, 40};

long AmberPixels(const std::string& picture, PixelRegion r) {
  PngImage image(picture);
  if (!image.s) return -1;
  long n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      const uint32_t p = image.At(x, y);
      const int red = (p >> 16) & 0xff, green = (p >> 8) & 0xff, blue = p & 0xff;
      n += red > 200 && green > 120 && green < 215 && blue < 110;
    }
  return n;
}

// Gamepad events by frame of the run.
class PadScript {
 public:
  void Stick(int frame, float x, float y) {
    Add(frame, std::string(R"("control": "leftStick", "position": [)")
                   .append(std::to_string(x)).append(", ").append(std::to_string(y)).append("]"));
  }
  // Down at `frame`, up two frames later.
  void Press(int frame, const char* control) {
    for (int value : {1, 0})
      Add(frame + 2 * (1 - value), std::string(R"("control": ")").append(control).append(R"(", "value": )")
                                       .append(std::to_string(value)));
  }
  std::string Json() const {
    std::string out = "{ \"events\": [\n";
    for (size_t i = 0; i < events_.size(); ++i) out.append(events_[i]).append(i + 1 < events_.size() ? ",\n" : "\n");
    return out.append("] }\n");
  }

 private:
  void Add(int frame, const std::string& rest) {
    events_.push_back(std::string(R"({ "frame": )").append(std::to_string(frame)).append(R"(, "device": "Gamepad", )")
                          .append(rest).append(" }"));
  }
  std::vector<std::string> events_;
};

std::string ShotAt(int frame, const std::string& path) {
  std::string out = " --screenshot ";
  return out.append(std::to_string(frame)).append(":").append(path);
}

TEST(LevelDiaryRun, Level01sBookIsPlayedByGamepadAndTheStickWalksTheFrogOnceItCloses) {
  TempFolder dir;
  PadScript s;
  s.Stick(60, 1, 0);  // the frog walks right: the gamepad is the device
  s.Stick(80, 0, 0);
  s.Press(120, "start");       // the book, "Settings" selected
  s.Press(180, "dpadUp");      // past the greyed "Next" onto the "Back" bookmark
  s.Press(240, "dpadDown");    // back to "Settings"
  s.Press(300, "buttonSouth");  // the settings page, "Back" selected
  s.Press(360, "dpadRight");   // the menu button
  s.Press(420, "dpadRight");   // "Close"
  s.Press(480, "buttonSouth");  // closed
  s.Stick(540, 1, 0);
  s.Stick(560, 0, 0);
  std::ofstream(dir / "script.json") << s.Json();
  const std::string log = dir / "run.log";
  std::string cmd = Exe() + " --headless --start-scene 1 --frames 620 --fixed-dt 0.0166667 --seed 1 --trace --log-input";
  cmd.append(" --input ").append(dir / "script.json").append(" --data-dir ").append(dir / "data");
  cmd.append(" --cloud-dir ").append(dir / "cloud").append(" --log ").append(log);
  cmd.append(ShotAt(160, dir / "open.png")).append(ShotAt(220, dir / "tab.png")).append(ShotAt(400, dir / "menu.png")).append(ShotAt(460, dir / "close.png"));
  cmd.append(" >/dev/null 2>&1");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  const std::vector<std::string> lines = ReadLines(log);
  int walks = 0;
  for (const std::string& l : lines) {
    EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
    walks += l.rfind("I: Input performed: InGame/PondWandering", 0) == 0;
  }
  ExpectInOrder(lines, {
      "I: SceneHandler: loaded 'level01' (build index 1)",
      "I: Input performed: InGame/PondWandering (Gamepad)",
      "I: Input performed: InGame/OpenDiary (Gamepad)",
      "T: Game event raised: assets/events/interface_input.json",
      "T: Diary opened: level01",
      "I: Input performed: UI/Navigate (Gamepad)",
      "I: Input performed: UI/Navigate (Gamepad)",
      "I: Input performed: UI/Submit (Gamepad)",
      "T: Diary page shown: settings",
      "I: Input performed: UI/Navigate (Gamepad)",
      "I: Input performed: UI/Navigate (Gamepad)",
      "I: Input performed: UI/Submit (Gamepad)",
      "T: Game event raised: assets/events/diary_closed.json",
      "I: Input performed: InGame/PondWandering (Gamepad)",
  });
  EXPECT_EQ(walks, 2) << "the book held the stick";
  EXPECT_GT(AmberPixels(dir / "open.png", kMarkerOverSettings), 200);
  EXPECT_EQ(AmberPixels(dir / "open.png", kMarkerOverClose), 0);
  EXPECT_GT(AmberPixels(dir / "tab.png", kMarkerOverTab), 200);
  EXPECT_EQ(AmberPixels(dir / "tab.png", kMarkerOverSettings), 0);
  EXPECT_GT(AmberPixels(dir / "menu.png", kMarkerOverMenu), 200);
  EXPECT_GT(AmberPixels(dir / "close.png", kMarkerOverClose), 200);
  EXPECT_EQ(AmberPixels(dir / "close.png", kMarkerOverSettings), 0);
}

}  // namespace
