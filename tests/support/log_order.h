#pragma once
// Checks on the lines of a run's log (support/executable.h reads them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each expected line, in this order (other lines may come between).
inline void ExpectInOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < log.size() && log[at] != want) ++at;
    ASSERT_LT(at, log.size()) << "missing or out of order: " << want;
    ++at;
  }
}
