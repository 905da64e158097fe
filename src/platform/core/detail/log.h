#pragma once
// The engine log: trace, information, warning and error lines, to stderr and an
// optional file, with captures that tests install to read what was logged.
//
// Trace lines are the proof lines of a run (`pondwander --trace`): one per
// game-event raise, scene load, knot started and finished, section solved and
// stage swap. They are written only while tracing is on; build their text behind
// `if (Log::Tracing())` so a run without --trace pays nothing for them.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Trace = -1, Info = 0, Warning = 1, Error = 2 };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  // Dropped unless Tracing().
  static void Trace(std::string_view text) {
    if (Tracing()) Write(LogLevel::Trace, text);
  }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  // Lines below this level are dropped from stderr (files and captures get all).
  static void SetConsoleLevel(LogLevel level);
  // Also write every line to this file (truncated on open); empty path closes it.
  static bool SetFile(const std::string& path);
  // Trace lines are written (to every output whose level admits them) only while on.
  static void SetTracing(bool on);
  static bool Tracing();
  // Prefix of each line, "T: ", "I: ", "W: " or "E: ".
  static const char* Prefix(LogLevel level);
  static int ErrorCount();
};

// Records every line logged while it lives (captures nest; each sees all lines).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return _lines; }
  // Number of lines at `level` containing `fragment` (any level when level is unset).
  int Count(std::string_view fragment) const;
  int Count(LogLevel level, std::string_view fragment) const;
  bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }
  int Errors() const;
  int Warnings() const;
  void Clear() { _lines.clear(); }
  // All lines joined, with their prefixes, for failure messages.
  std::string Text() const;

 private:
  friend class Log;
  std::vector<LogLine> _lines;
};
