// Lines of a compiled story as written: a walk over the JSON containers that collects
// each line's tags, without running the story.

#include <simdjson.h>

#include "platform/ink/ink.h"

namespace {

std::string Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

class LineScanner {
 public:
  explicit LineScanner(std::vector<InkWrittenLine>& out) : out_(out) {}

  // A container: its items, then (in its last element) its named sub-containers.
  void Container(simdjson::dom::array items, const std::string& knot) {
    InkWrittenLine line;
    line.knot = knot;
    bool inTag = false, tagDynamic = false;
    std::string tag;
    size_t count = items.size(), index = 0;
    for (simdjson::dom::element item : items) {
      bool last = ++index == count;
      std::string_view text;
      simdjson::dom::array nested;
      simdjson::dom::object object;
      if (item.get_string().get(text) == simdjson::SUCCESS) {
        if (inTag) {
          if (text == "/#") {
            line.tags.push_back(tagDynamic ? std::string() : Trimmed(tag));
            line.dynamicTags = line.dynamicTags || tagDynamic;
            inTag = false;
          } else if (!text.empty() && text[0] == '^') {
            tag += text.substr(1);
          } else {
            tagDynamic = true;
          }
        } else if (text == "#") {
          inTag = true;
          tagDynamic = false;
          tag.clear();
        } else if (text == "\n") {
          Flush(line);
        }
      } else if (item.get_array().get(nested) == simdjson::SUCCESS) {
        if (inTag) tagDynamic = true;
        Container(nested, knot);
      } else if (item.get_object().get(object) == simdjson::SUCCESS) {
        std::string_view legacy;
        if (object["#"].get_string().get(legacy) == simdjson::SUCCESS) {
          line.tags.push_back(Trimmed(legacy));  // tags before format 21: {"#": "text"}
        } else if (last) {
          Named(object, knot);
        } else if (inTag) {
          tagDynamic = true;
        }
      }
    }
    Flush(line);
  }

  // The named sub-containers of a container; at the top level each one is a knot.
  void Named(simdjson::dom::object named, const std::string& knot, bool topLevel = false) {
    for (auto field : named) {
      simdjson::dom::array sub;
      if (field.value.get_array().get(sub) != simdjson::SUCCESS) continue;
      std::string name(field.key);
      Container(sub, topLevel ? name : knot);
    }
  }

 private:
  void Flush(InkWrittenLine& line) {
    if (!line.tags.empty()) out_.push_back(line);
    line.tags.clear();
    line.dynamicTags = false;
  }
  std::vector<InkWrittenLine>& out_;
};

}  // namespace

bool InkScanWrittenLines(std::string_view json, std::vector<InkWrittenLine>& out, std::string* error) {
  if (json.size() >= 3 && json.substr(0, 3) == "\xEF\xBB\xBF") json.remove_prefix(3);
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  simdjson::dom::array top;
  if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS ||
      root["root"].get_array().get(top) != simdjson::SUCCESS) {
    if (error) *error = "not a compiled ink story (no \"root\" container)";
    return false;
  }
  out.clear();
  LineScanner scanner(out);
  // The root's own content runs before any knot; its last element names the knots.
  size_t count = top.size(), index = 0;
  for (simdjson::dom::element item : top) {
    simdjson::dom::array nested;
    simdjson::dom::object named;
    if (++index == count && item.get_object().get(named) == simdjson::SUCCESS) scanner.Named(named, "", true);
    else if (item.get_array().get(nested) == simdjson::SUCCESS) scanner.Container(nested, "");
  }
  return true;
}
