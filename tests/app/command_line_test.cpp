// The executable's command line and its exit status: bad values are refused before
// anything runs (status 2, the option, the value and why); a run whose input script
// or screenshot failed ends with status 1; a stop signal ends a run as closing the
// window does; content/ is found from the executable's folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/executable.h"
#include "support/temp_folder.h"

namespace {

TEST(CommandLine, EachArgumentGivesItsStatusAndMessage) {
  // All cases share this one folder, and a refused case expects no data folder in it. New status 2
  // cases therefore belong above the cases built on `run`, which hand the program that folder.
  TempFolder dir;
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before any run reads it.
  std::ofstream(dir / "malformed.json") << "{";
  std::ofstream(dir / "misspelt.json") << R"([{"frame": 1, "device": "Keyboard", "control": "e", "valeu": 0}])";
  // Cases that get past the option checks start with this: three frames so that they end by
  // themselves, and a data folder inside the temporary one.
  const std::string run = "--headless --frames 3 --data-dir " + (dir / "data") + " ";
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string message;  // in the console output
  } cases[] = {
      {"negative frames", "--frames -5", 2, "pondwander: --frames \"-5\": must be from 0 to 2147483647"},
      {"frames past the range", "--frames 99999999999999", 2, "--frames \"99999999999999\": must be from 0 to"},
      {"frames that are no number", "--frames abc", 2, "--frames \"abc\": not a whole number"},
      {"frames with letters after", "--frames 10x", 2, "--frames \"10x\": not a whole number"},
      {"seed that is no number", "--seed abc", 2, "--seed \"abc\": not a whole number"},
      {"negative seed", "--seed -1", 2, "--seed \"-1\": must be from 0 to 18446744073709551615"},
      {"zero frame time", "--fixed-dt 0", 2, "--fixed-dt \"0\": must be more than 0 seconds"},
      {"frame time that is no number", "--fixed-dt nan", 2, "--fixed-dt \"nan\": not a number of seconds"},
      {"a value missing at the end", "--frames", 2, "pondwander: --frames needs a value (N)"},
      {"an option where the value belongs", "--log --headless", 2, "--log needs a value (FILE)"},
      {"a start scene that is no number", "--start-scene first", 2, "--start-scene \"first\": not a whole number"},
      {"an unknown option", "--no-such-option", 2, "pondwander: unknown option --no-such-option"},
      {"a stray argument", "play", 2, "unexpected argument \"play\""},
      {"an option given twice", "--frames 1 --frames 2", 2, "--frames is given twice"},
      {"a screenshot without its frame", "--screenshot shot.png", 2, "--screenshot \"shot.png\": expected FRAME:FILE.png"},
      {"a screenshot before the first frame", "--screenshot 0:a.png", 2, "the frame must be from 1 to"},
      {"a screenshot without a file", "--screenshot 5:", 2, "--screenshot \"5:\": no file after the frame"},
      {"a screenshot after the last frame", "--frames 3 --screenshot 5:a.png", 2, "the frame comes after the last"},
      {"a content folder that is none", "--content " + dir.Path(), 2, "no build.json there"},
      {"a missing input script", run + "--input " + (dir / "none.json"), 1, "none.json: cannot be read"},
      {"a malformed input script", run + "--input " + (dir / "malformed.json"), 1, "malformed.json: not valid JSON"},
      {"a misspelt member in the script", run + "--input " + (dir / "misspelt.json"), 1, "unknown member \"valeu\""},
      {"an unwritable screenshot", run + "--screenshot 2:" + (dir / "no/such/folder/a.png"), 1,
       "cannot write screenshot"},
      {"a short run", run + "--seed 7 --fixed-dt 0.02", 0, "pondwander: ran 3 frames"},
      {"the help", "--help", 0, "--screenshot FRAME:FILE.png"},
  };
  for (const Case& c : cases) {
    // One test holds the whole table and EXPECT does not stop the loop, so the trace is what names
    // the failing case.
    SCOPED_TRACE(c.name);
    CommandRun r = RunExe(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // The message is a fragment looked for in both streams joined, so a case need not say which
    // stream carries it: the help and the errors are checked alike.
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    // A refused command line runs nothing: no frame, no data folder.
    if (c.status == 2) {
      // "ran " is part of the closing line that the short run case expects, "pondwander: ran 3
      // frames".
      EXPECT_EQ(r.err.find("ran "), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir / "data"));
    }
  }
}

// Frame 2 is asked for twice and the second request comes after the one for frame 4. Neither a
// repeated frame nor requests out of frame order may lose a picture.
TEST(CommandLine, EveryScreenshotIsTakenAfterItsOwnFrame) {
  TempFolder dir;
  CommandRun r = RunExe("--headless --frames 4 --data-dir " + (dir / "data") + " --log " + (dir / "run.log") +
                        " --screenshot 2:" + (dir / "a.png") + " --screenshot 4:" + (dir / "b.png") +
                        " --screenshot 2:" + (dir / "c.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = Slurp(dir / "run.log");
  // The full path is part of each expected line, which tells the two pictures of frame 2 apart.
  for (const std::string& line : {"screenshot of frame 2 written to " + (dir / "a.png"),
                                  "screenshot of frame 4 written to " + (dir / "b.png"),
                                  "screenshot of frame 2 written to " + (dir / "c.png")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  for (const char* file : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
}

TEST(CommandLine, AStopSignalEndsAHeadlessRunAsClosingTheWindowDoes) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
    // Each signal gets a fresh folder. A settings file left by the SIGINT run would keep the
    // SIGTERM run from logging that the file does not exist, which the wait below relies on.
    TempFolder dir;
    std::string log = dir / "run.log";
    // The game is started by fork and execl, without a shell between, so that `child` is the
    // game's own process and the signal reaches it directly.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The dialogue fixture's settings handler writes the settings file when the game quits.
      std::string exe = Exe(), data = dir / "data";
      // The console output is dropped to keep it out of the test's own; everything checked below
      // is read from the log file.
      int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      // No --frames is passed, so the run is left for the signal to end. The content path is
      // relative, so the test must be started from the folder that holds tests/.
      execl(exe.c_str(), exe.c_str(), "--headless", "--content", "tests/fixtures/dialogue", "--data-dir",
            data.c_str(), "--log", log.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves without running the exit handlers copied from
      // the test process, and 127 then fails the check for status 0 in the parent.
      _exit(127);
    }
    // The settings handler reads its file on its first frame (and finds none): the run is under way.
    const std::string settings = dir / "data/pondwanderaccessibility.json";
    // The limit only ends the wait. After 60 s the signal is sent all the same, and the checks
    // below report what is missing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Slurp(log).find("pondwanderaccessibility.json. File does not exist") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The file must be absent before the signal; otherwise finding it afterwards would not show
    // that quitting wrote it.
    EXPECT_FALSE(std::filesystem::exists(settings));
    kill(child, sig);
    int status = 0;
    // Waits without a time limit until the child has ended, and collects it so that no zombie
    // stays behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Without a handler, SIGINT and SIGTERM kill the process and WIFEXITED is false. This has to
    // be an ASSERT because WEXITSTATUS means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string text = Slurp(log);
    EXPECT_NE(text.find("; quitting"), std::string::npos) << text;
    EXPECT_NE(text.find("pondwander: ran "), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(settings)) << "the quit hooks did not write the settings\n" << text;
  }
}

// The steps build on each other: first no content near the link, then some in the current folder,
// then some above the executable as well. Their order matters.
TEST(CommandLine, ContentIsFoundFromTheExecutablesFolderUpwardsThenTheCurrentFolder) {
  namespace fs = std::filesystem;
  TempFolder dir;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "elsewhere");
  // The executable's folder is where it was started from: a link of its own in bin/.
  std::string exe = dir / "bin/pondwander";
  std::error_code ec;
  // A hard link has no target to be resolved back to, unlike a symbolic one. It cannot cross file
  // systems, so the error code overload is used and a copy takes its place on failure.
  fs::create_hard_link(Exe(), exe, ec);
  if (ec) fs::copy_file(Exe(), exe);
  // The folder changes only inside the command's shell. The test keeps its own, which the relative
  // fixture paths in the copies below need.
  const std::string fromElsewhere = "cd " + (dir / "elsewhere") + " && ";
  // Made absolute because a relative path would no longer lead to the executable after the cd.
  const std::string original = fs::absolute(Exe()).string();

  // The build's own executable finds the repository's content/ above it, from any folder.
  CommandRun r = RunCommand(fromElsewhere + original + " --check-content");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The leading space keeps a count such as "10 errors" from matching.
  EXPECT_NE(r.out.find(" 0 errors"), std::string::npos) << r.out << r.err;

  // Nowhere: the error says where it looked.
  r = RunCommand(fromElsewhere + exe + " --check-content");
  EXPECT_EQ(r.status, 1);
  for (const std::string& looked : {dir / "bin/content", dir / "content", dir / "elsewhere/content"})
    EXPECT_NE(r.err.find(" " + looked), std::string::npos) << looked << "\n" << r.err;

  // In the current folder, then above the executable (which wins).
  fs::copy("tests/fixtures/dialogue", dir / "elsewhere/content", fs::copy_options::recursive);
  r = RunCommand(fromElsewhere + exe + " --check-content");
  EXPECT_EQ(r.status, 0) << r.err;
  // Both places now hold content, from different fixtures, so the scene file named in the output
  // tells which one was used.
  fs::copy("tests/fixtures/puzzle_level", dir / "content", fs::copy_options::recursive);
  r = RunCommand(fromElsewhere + exe + " --headless --frames 1 --trace --data-dir " + (dir / "data"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE((r.out + r.err).find("scenes/level.json"), std::string::npos) << r.out << r.err;
}

TEST(CommandLine, AWindowedRunWithoutADisplayFailsInsteadOfRunningUnseen) {
  // Being set is enough to skip, even with an empty value, since only the pointer is tested.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "this machine has a display";
  TempFolder dir;
  // SDL_VIDEODRIVER is removed from the environment because a test machine may set it to a driver
  // that needs no display, and the run would then succeed unseen.
  CommandRun r = RunCommand("env -u SDL_VIDEODRIVER " + Exe() + " --frames 1 --data-dir " + (dir / "data"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no display to open a window on"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("start with --headless"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ran "), std::string::npos) << r.err;
}

}  // namespace
