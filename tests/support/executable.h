#pragma once
// The game executable of the build under test, for whole-game tests that run it
// headless (PW_BUILD_DIR is set by the tests' main; "build" otherwise).
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

inline std::string Exe() {
  const char* b = std::getenv("PW_BUILD_DIR");
  return std::string(b ? b : "build") + "/pondwander";
}

// The whole content of a file; empty when it cannot be read.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One finished run of a command: its exit status (-1 when it did not exit by
// itself) and what it wrote to the console.
struct CommandRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `command` through the shell from the current folder, capturing both streams.
inline CommandRun RunCommand(const std::string& command) {
  TempFolder streams;
  std::string out = streams / "out", err = streams / "err";
  int raw = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
  CommandRun run;
  if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

// Runs the game executable with `args` (a shell-quoted argument list).
inline CommandRun RunExe(const std::string& args) { return RunCommand(Exe() + " " + args); }

// The lines of a text file (a run's log), none when it cannot be read.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}
