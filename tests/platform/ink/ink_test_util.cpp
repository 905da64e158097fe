/*
 * Files are read and written as raw bytes, and external programs run through Run as one shell
 * command whose paths are quoted by ShellQuote. The players drop standard error and the exit
 * status, so a crash or a timeout shows up as a short or empty transcript, which
 * CompareTranscripts then reports as a difference. Directories come from the environment, with
 * relative defaults that suit a run from the repository root.
 */
#include "ink_test_util.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace inktest {

// A file that cannot be opened reads as "", the same as an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the file. The directory must exist already, and a failed write is not reported.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Inside single quotes the shell leaves everything alone but the quote itself, so that one closes,
// adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Returns -1 when the pipe cannot be opened, leaving *out untouched, or when the shell did not
// exit normally.
int Run(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  // The output is read to its end first; closing earlier could cut off a child that is still
  // writing.
  int status = ::pclose(pipe);
  if (out) *out = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SourceDir() {
  const char* s = std::getenv("PW_SOURCE_DIR");
  return s ? s : ".";
}

std::string BuildDir() {
  const char* b = std::getenv("PW_BUILD_DIR");
  return b ? b : "build";
}

std::string OracleDir() { return SourceDir() + "/tools/ink-oracle"; }

std::string InkjsUnavailableReason() {
  if (Run("command -v node >/dev/null 2>&1") != 0) return "node is not installed";
  if (!FileExists(OracleDir() + "/node_modules/inkjs/package.json"))
    return "inkjs is not installed in tools/ink-oracle (run scripts/install-deps)";
  return "";
}

bool CompileInk(const std::vector<std::pair<std::string, std::string>>& files, std::string* errors) {
  std::string cmd = "node " + ShellQuote(OracleDir() + "/compile.js");
  // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
  // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  for (auto& f : files) cmd += " " + ShellQuote(f.first) + " " + ShellQuote(f.second);
#pragma GCC diagnostic pop
  // Merges standard error into the captured text, so *errors gets the messages; it is filled on
  // success too.
  cmd += " 2>&1";
  std::string out;
  int status = Run(cmd, &out);
  if (errors) *errors = out;
  return status == 0;
}

// A negative seed leaves out --seed. The time limit ends a story that hangs, and what it printed
// until then is returned.
std::string PlayWithInkPlay(const std::string& json, const std::string& inputFile, int seed) {
  std::string cmd = "timeout 20 " + ShellQuote(PW_INK_PLAY) + " " + ShellQuote(json);
  if (seed >= 0) cmd += " --seed " + std::to_string(seed);
  cmd += " < " + ShellQuote(inputFile) + " 2>/dev/null";
  std::string out;
  Run(cmd, &out);
  return out;
}

std::string PlayWithInkjs(const std::string& json, const std::string& inputFile, int seed) {
  std::string cmd = "timeout 60 node " + ShellQuote(OracleDir() + "/play.js") + " " + ShellQuote(json);
  if (seed >= 0) cmd += " --seed " + std::to_string(seed);
  cmd += " < " + ShellQuote(inputFile) + " 2>/dev/null";
  std::string out;
  Run(cmd, &out);
  return out;
}

// Drops every trailing newline, not just one, and the \r of each line: "a\r\n\n" gives the single
// line "a". Empty text gives no lines.
static std::vector<std::string> Lines(std::string text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string CompareTranscripts(const std::string& expected, const std::string& actual) {
  auto e = Lines(expected);
  auto a = Lines(actual);
  size_t n = std::max(e.size(), a.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string* el = i < e.size() ? &e[i] : nullptr;
    const std::string* al = i < a.size() ? &a[i] : nullptr;
    if (el && al && *el == *al) continue;
    return "line " + std::to_string(i + 1) + ": expected " + (el ? "\"" + *el + "\"" : "<end>") + ", got " +
           (al ? "\"" + *al + "\"" : "<end>");
  }
  return "";
}

}  // namespace inktest
