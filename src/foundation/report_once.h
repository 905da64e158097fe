#pragma once
// Logging a component's run-time problem once, however often the code meets it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

// The problems one component has reported so far, by key (usually the field).
class ReportOnce {
 public:
  // Logs "Type on 'object': message" as an error the first time `key` comes.
  void Error(const Component& c, std::string_view key, std::string_view message) {
    if (First(key)) Log::Error(c.TypeName() + " on '" + c.Owner().Name() + "': " + std::string(message));
  }
  void Warning(const Component& c, std::string_view key, std::string_view message) {
    if (First(key)) Log::Warning(c.TypeName() + " on '" + c.Owner().Name() + "': " + std::string(message));
  }

 private:
  bool First(std::string_view key) {
    for (const std::string& k : keys_)
      if (k == key) return false;
    keys_.emplace_back(key);
    return true;
  }
  std::vector<std::string> keys_;
};
