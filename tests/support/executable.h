#pragma once
// The game executable of the build under test, for whole-game tests that run it
// headless (PW_BUILD_DIR is set by the tests' main; "build" otherwise).
#include <cstdlib>
#include <string>

inline std::string Exe() {
  const char* b = std::getenv("PW_BUILD_DIR");
  return std::string(b ? b : "build") + "/pondwander";
}
