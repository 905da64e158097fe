// The command line: one table of options, each with its value, description and
// default, read strictly (whole-string numbers in range, no value given twice).
#include <charconv>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>

#include "app/app.h"

namespace {

// Why `text` is refused as a whole number from `low` to `high`; "" when it is one.
template <class T>
std::string ReadWhole(const std::string& text, T low, T high, T& out) {
  // from_chars skips no spaces and takes no "+", and it stops at the first character it can't use.
  // "12x" therefore leaves ptr short of end. An empty text does leave ptr at end, which is why ec
  // has to be tested too.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The parsed number is already in `out` when the range test fails, so a refusal can leave the
  // refused value behind. Callers must go by the returned text.
  if (ptr == end && ec == std::errc() && out >= low && out <= high) return "";
  // A number that is whole but outside the range is told apart from text that is none.
  bool whole = !text.empty() && text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string::npos &&
               text != "-";
  // With T = int, "99999999999" overflows from_chars but is all digits, so it gets the range
  // message, while "12x" and "-" end here. "-1" for an unsigned T also counts as whole and is told
  // the range.
  if (!whole) return "not a whole number";
  return "must be from " + std::to_string(low) + " to " + std::to_string(high);
}

// from_chars reads "inf" and "nan" as floats, hence the isfinite test. Zero and negative numbers
// do parse and get the second message.
std::string ReadSeconds(const std::string& text, float& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ptr != end || ec != std::errc() || !std::isfinite(out)) return "not a number of seconds";
  if (out <= 0) return "must be more than 0 seconds";
  return "";
}

constexpr int kMaxFrames = std::numeric_limits<int>::max();

// "FRAME:FILE.png": the frame after which the picture is taken (the first is 1) and its file.
std::string ReadScreenshot(const std::string& text, AppOptions::Screenshot& out) {
  // The first colon splits the text, so the file name may hold more of them: "30:a:b.png" is frame
  // 30 and file "a:b.png".
  size_t colon = text.find(':');
  if (colon == std::string::npos) return "expected FRAME:FILE.png";
  std::string why = ReadWhole(text.substr(0, colon), 1, kMaxFrames, out.frame);
  if (!why.empty()) return "the frame " + why;
  out.path = text.substr(colon + 1);
  if (out.path.empty()) return "no file after the frame";
  return "";
}

// One row of the table. ParseOptions matches and applies it, PrintHelp prints it, so a new option
// needs only a new row.
struct Option {
  const char* name;       // without "--"
  // For a switch, `take` is called with an empty string.
  const char* value;      // what its value is ("N", "FILE"); nullptr for a switch
  const char* help;       // what it does
  // Must point to a string, as PrintHelp reads its first character; "" leaves out the default
  // line.
  const char* byDefault;  // what holds without it
  bool repeatable;        // may be given several times, each adding one
  // Takes the value into the options; "" or why the value is refused.
  std::function<std::string(AppOptions&, const std::string&)> take;
};

// A path or name that must not be empty.
std::string Text(std::string& out, const std::string& value) {
  out = value;
  return value.empty() ? "must not be empty" : "";
}

// An option a module reads through AppOptions::Has/Get.
std::function<std::string(AppOptions&, const std::string&)> Module(const char* name) {
  // The lambda keeps the pointer, not a copy of the name, so the name must live as long as the
  // table, as a string literal does. A switch stores an empty value, so the presence of its key is
  // what tells that it was given.
  return [name](AppOptions& o, const std::string& value) {
    o.extra[name] = value;
    return std::string();
  };
}

// Built on the first call and kept for the rest of the run. The order of the rows is the order of
// the help.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"headless", nullptr, "run without a window or sound device, on a fixed frame clock", "in a window", false,
       [](AppOptions& o, const std::string&) { o.headless = true; return std::string(); }},
      {"frames", "N", "run N frames, then quit as when the window is closed", "until quit", false,
       [](AppOptions& o, const std::string& v) { return ReadWhole(v, 0, kMaxFrames, o.frames); }},
      {"fixed-dt", "S", "advance every frame by S seconds instead of the wall clock",
       "1/60 s with --headless, else the wall clock", false,
       [](AppOptions& o, const std::string& v) { return ReadSeconds(v, o.fixedDt); }},
      {"input", "FILE", "replay the timed input events of a script (content/README.md, \"Input scripts\")", "none",
       false, [](AppOptions& o, const std::string& v) { return Text(o.inputScript, v); }},
      {"log-input", nullptr, "log every performed input action", "off", false, Module("log-input")},
      {"screenshot", "FRAME:FILE.png", "write the picture after frame FRAME (the first is 1) to FILE.png; repeatable",
       "none", true,
       [](AppOptions& o, const std::string& v) {
         // Read into a local first, so a refused text adds nothing to the list.
         AppOptions::Screenshot shot;
         std::string why = ReadScreenshot(v, shot);
         if (why.empty()) o.screenshots.push_back(shot);
         return why;
       }},
      {"data-dir", "DIR", "keep the save, the settings and the preferences in DIR",
       "$XDG_DATA_HOME/pondwander, else ~/.local/share/pondwander", false,
       [](AppOptions& o, const std::string& v) { return Text(o.dataDir, v); }},
      {"cloud-dir", "DIR", "folder of the cloud save stand-in", "pondwander-cloud beside the data folder", false,
       Module("cloud-dir")},
      {"content", "DIR", "play the content in DIR", "content/ beside the executable or above it, else ./content",
       false, [](AppOptions& o, const std::string& v) { return Text(o.contentRoot, v); }},
      {"check-content", nullptr, "load every scene, asset, template and settings file, report the errors and exit",
       "off", false, [](AppOptions& o, const std::string&) { o.checkContent = true; return std::string(); }},
      {"log", "FILE", "also write the log to FILE", "the console only", false,
       [](AppOptions& o, const std::string& v) { return Text(o.logFile, v); }},
      {"trace", nullptr, "also log the trace lines (events, loads, knots, solves, swaps)", "off", false,
       [](AppOptions& o, const std::string&) { o.trace = true; return std::string(); }},
      {"start-scene", "N", "load the scene of build index N first (content/build.json)", "0, the title", false,
       [](AppOptions& o, const std::string& v) { return ReadWhole(v, 0, std::numeric_limits<int>::max(), o.startScene); }},
      {"seed", "N", "start the random numbers from N (0 to 18446744073709551615)", "1", false,
       [](AppOptions& o, const std::string& v) {
         // T is spelled out because the literal 0 is an int and the limit is a uint64_t, from
         // which the compiler could not deduce one type.
         return ReadWhole<uint64_t>(v, 0, std::numeric_limits<uint64_t>::max(), o.seed);
       }},
      {"audio-device", nullptr, "with --headless: play through the sound device and let scheduled sounds end", "off",
       false, Module("audio-device")},
      {"help", nullptr, "print this help and exit", "", false, nullptr},
  };
  return options;
}

}  // namespace

void PrintHelp(std::ostream& out) {
  out << "usage: pondwander [OPTION]...\n"
         "Plays Pondwander in a window; with --headless, runs it without one (for tests and scripts).\n"
         "Closing the window, Ctrl+C or SIGTERM quits as the game does: the settings and the save are written.\n\n";
  for (const Option& o : Options()) {
    // The help text starts at column 26: two spaces and a head padded to 24. "--headless" has 10
    // characters and gets 14 spaces; "--screenshot FRAME:FILE.png" has 27, so its help moves to a
    // new line indented by 26.
    std::string head = std::string("--") + o.name + (o.value ? std::string(" ") + o.value : "");
    out << "  " << std::left << std::setw(24) << head << (head.size() >= 24 ? "\n" + std::string(26, ' ') : "")
        << o.help << "\n";
    if (*o.byDefault) out << std::string(26, ' ') << "default: " << o.byDefault << "\n";
  }
}

// Arguments are read from left to right up to the first fault or --help, so "--help --bogus" gives
// Help and "--bogus --help" gives Error. After an Error, `options` may already hold the values
// read before it.
ParseResult ParseOptions(int argc, char** argv, AppOptions& options, std::string& error) {
  std::map<std::string, bool> given;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h") arg = "--help";
    const Option* option = nullptr;
    // Names must match in full: neither "--frame" nor "--frames=10" finds a row.
    for (const Option& o : Options())
      if (arg == std::string("--") + o.name) option = &o;
    if (!option) {
      error = arg.rfind("-", 0) == 0 ? "unknown option " + arg : "unexpected argument \"" + arg + "\"";
      return ParseResult::Error;
    }
    // The help row is the one without a `take`. It has to leave here, since calling an empty
    // std::function throws.
    if (!option->take) return ParseResult::Help;
    // Looking up a name for the first time inserts it as false, so only the second use is refused.
    if (given[option->name] && !option->repeatable) {
      error = arg + " is given twice";
      return ParseResult::Error;
    }
    given[option->name] = true;
    std::string value;
    if (option->value) {
      // A value that looks like an option means the value itself was left out.
      if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
        error = arg + " needs a value (" + option->value + ")";
        return ParseResult::Error;
      }
      // Moves past the value so that the loop does not read it as an option. A single dash gets
      // through: "--frames -5" reaches ReadWhole, which answers with the range.
      value = argv[++i];
    }
    std::string why = option->take(options, value);
    if (!why.empty()) {
      error = arg + " \"" + value + "\": " + why;
      return ParseResult::Error;
    }
  }
  // Checks between options, once all are read.
  for (const AppOptions::Screenshot& shot : options.screenshots) {
    // Waiting until here makes the order of the two options irrelevant. With --frames 60, a
    // picture at frame 60 passes and one at 61 is refused. ReadWhole accepts no negative count, so
    // a negative one was there before parsing and sets no limit.
    if (options.frames >= 0 && shot.frame > options.frames) {
      error = "--screenshot \"" + std::to_string(shot.frame) + ":" + shot.path + "\": the frame comes after the last of --frames " +
              std::to_string(options.frames);
      return ParseResult::Error;
    }
  }
  return ParseResult::Run;
}
