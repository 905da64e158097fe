#pragma once
// The content loader's JSON documents (simdjson), internal to the content module.

#include <simdjson.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/content/content.h"

struct ParsedJson {
  simdjson::padded_string text;
  simdjson::dom::document doc;
  simdjson::dom::element root;
};

// Parses JSON text; on failure logs "label: malformed JSON: ..." (with the line and
// column where the text stops making sense), counts it and returns null.
std::shared_ptr<ParsedJson> ParseContentJson(const std::string& text, const std::string& label, int* errors);

struct ContentValueAccess {
  static_assert(sizeof(simdjson::dom::element) <= sizeof(ContentValue::element_));
  static ContentValue Wrap(simdjson::dom::element e) {
    ContentValue v;
    std::memcpy(v.element_, &e, sizeof e);
    return v;
  }
  static simdjson::dom::element Unwrap(const ContentValue& v) {
    simdjson::dom::element e;
    std::memcpy(&e, v.element_, sizeof e);
    return e;
  }
};
