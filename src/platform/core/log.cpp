/*
 * Sends each message to up to three places: stderr, an optional file and the live LogCapture
 * objects. They share one LogState; a capture registers in it on construction, collects lines and
 * leaves on destruction. Its counting methods then work on its own copy of the lines.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "platform/core/core.h"

namespace {
struct LogState {
  LogLevel consoleLevel = LogLevel::Info;
  std::ofstream file;
  std::vector<LogCapture*> captures;
  int errors = 0;
};
bool s_tracing = false;
LogState& State() {
  // Built on the first call, so logging also works while other globals are still being
  // initialised.
  static LogState s;
  return s;
}
}  // namespace

const char* Log::Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Trace: return "T: ";
    case LogLevel::Info: return "I: ";
    case LogLevel::Warning: return "W: ";
    default: return "E: ";
  }
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  if (level == LogLevel::Error) ++s.errors;
  // The level filters the console only; the file and the captures receive every level.
  if (level >= s.consoleLevel) {
    std::string line = std::string(Prefix(level)).append(text).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  if (s.file.is_open()) {
    s.file << Prefix(level) << text << '\n';
    // Flushed per line so that the last messages are in the file if the process dies.
    s.file.flush();
  }
  for (LogCapture* c : s.captures) c->_lines.push_back(LogLine{level, std::string(text)});
}

void Log::SetConsoleLevel(LogLevel level) { State().consoleLevel = level; }

// Closes the current file first. An empty path just stops file logging and counts as success; an
// existing file is overwritten.
bool Log::SetFile(const std::string& path) {
  LogState& s = State();
  if (s.file.is_open()) s.file.close();
  if (path.empty()) return true;
  s.file.open(path, std::ios::out | std::ios::trunc);
  return s.file.is_open();
}

void Log::SetTracing(bool on) { s_tracing = on; }
bool Log::Tracing() { return s_tracing; }

int Log::ErrorCount() { return State().errors; }

LogCapture::LogCapture() { State().captures.push_back(this); }
LogCapture::~LogCapture() {
  auto& c = State().captures;
  // Must happen before the object goes, as Write appends through these raw pointers.
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

// Counts matching lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::Count(std::string_view fragment) const {
  return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}
int LogCapture::Count(LogLevel level, std::string_view fragment) const {
  return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  }));
}
int LogCapture::Errors() const {
  return static_cast<int>(
      std::count_if(_lines.begin(), _lines.end(), [](const LogLine& l) { return l.level == LogLevel::Error; }));
}
int LogCapture::Warnings() const {
  return static_cast<int>(
      std::count_if(_lines.begin(), _lines.end(), [](const LogLine& l) { return l.level == LogLevel::Warning; }));
}
std::string LogCapture::Text() const {
  std::string out;
  for (auto& l : _lines) out.append(Log::Prefix(l.level)).append(l.text).append("\n");
  return out;
}
