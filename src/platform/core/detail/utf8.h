#pragma once
// UTF-8 encoding and decoding of code points.

#include <string>
#include <string_view>
#include <vector>

struct Utf8 {
  // Appends the UTF-8 form of one code point.
  static void Append(std::string& out, char32_t codePoint);
  // The code points of a UTF-8 text; malformed or truncated sequences read as U+FFFD.
  static std::vector<char32_t> Decode(std::string_view text);
};
