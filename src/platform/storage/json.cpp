/*
 * Wraps the nlohmann JSON library behind JsonValue, keeping the library's type inside Impl and
 * turning its parse and dump exceptions into JsonError. A value owns its whole tree: reading an
 * element or a member gives a copy, so a change to that copy has to be put back with Set on the
 * parent. The typed getters check the kind first and throw on a mismatch instead of converting
 * text or booleans. The ordered object type keeps members in insertion order, which Keys and Dump
 * follow.
 */
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>

#include "platform/storage/storage.h"

using Json = nlohmann::ordered_json;

// A default Json is null, so a new JsonValue is null until a factory, Set or Push gives it
// content.
struct JsonValue::Impl {
  Json j;
};

namespace {
JsonValue::Kind KindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean: return JsonValue::Kind::Bool;
    // The parser stores 5 as unsigned and -5 as signed; callers see both as Integer.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return JsonValue::Kind::Integer;
    case Json::value_t::number_float: return JsonValue::Kind::Float;
    case Json::value_t::string: return JsonValue::Kind::String;
    case Json::value_t::array: return JsonValue::Kind::Array;
    case Json::value_t::object: return JsonValue::Kind::Object;
    default: return JsonValue::Kind::Null;
  }
}
const char* KindName(JsonValue::Kind k) {
  switch (k) {
    case JsonValue::Kind::Bool: return "a boolean";
    case JsonValue::Kind::Integer: return "an integer";
    case JsonValue::Kind::Float: return "a number";
    case JsonValue::Kind::String: return "a string";
    case JsonValue::Kind::Array: return "an array";
    case JsonValue::Kind::Object: return "an object";
    default: return "null";
  }
}
}  // namespace

JsonValue::JsonValue() : impl_(std::make_unique<Impl>()) {}
JsonValue::JsonValue(const JsonValue& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
// Leaves `o` without an Impl: after the move it may only be assigned to or destroyed, since the
// other members dereference `impl_`.
JsonValue::JsonValue(JsonValue&& o) noexcept : impl_(std::move(o.impl_)) {}
JsonValue& JsonValue::operator=(const JsonValue& o) {
  if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
  return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& o) noexcept {
  impl_ = std::move(o.impl_);
  return *this;
}
JsonValue::~JsonValue() = default;

JsonValue JsonValue::Object() {
  JsonValue v;
  v.impl_->j = Json::object();
  return v;
}
JsonValue JsonValue::Array() {
  JsonValue v;
  v.impl_->j = Json::array();
  return v;
}
JsonValue JsonValue::Bool(bool b) {
  JsonValue v;
  v.impl_->j = b;
  return v;
}
JsonValue JsonValue::Integer(int64_t i) {
  JsonValue v;
  v.impl_->j = i;
  return v;
}
JsonValue JsonValue::Double(double d) {
  JsonValue v;
  v.impl_->j = d;
  return v;
}
JsonValue JsonValue::Single(float f) {
  // The shortest decimal text that reads back as this float, taken as a double,
  // prints as that same short text.
  char buf[32];
  // Widening 0.1f directly would dump as 0.10000000149011612; going through the text "0.1" dumps
  // as 0.1. to_chars writes no terminator, so one is added for strtod.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  *r.ptr = '\0';
  return Double(std::strtod(buf, nullptr));
}
JsonValue JsonValue::String(std::string s) {
  JsonValue v;
  v.impl_->j = std::move(s);
  return v;
}

JsonValue JsonValue::Parse(std::string_view text) {
  JsonValue v;
  try {
    // The whole text has to be one JSON value; anything but whitespace after it is a parse error.
    v.impl_->j = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    throw JsonError(e.what());
  }
  return v;
}

std::string JsonValue::Dump() const {
  try {
    return impl_->j.dump();
  } catch (const Json::exception& e) {
    // Only text that is not valid UTF-8 fails here.
    throw JsonError(e.what());
  }
}

JsonValue::Kind JsonValue::GetKind() const { return KindOf(impl_->j); }

namespace json_detail {
// Throws in every case. The message shows the offending value as JSON, for example: 'value':
// expected an integer, got "x".
void Mismatch(std::string_view where, std::string_view wanted, const JsonValue& got) {
  throw JsonError("'" + std::string(where) + "': expected " + std::string(wanted) + ", got " +
                  (got.GetKind() == JsonValue::Kind::Null ? std::string("null") : got.Dump()));
}
}  // namespace json_detail

bool JsonValue::AsBool() const {
  if (GetKind() != Kind::Bool) json_detail::Mismatch("value", "a boolean", *this);
  return impl_->j.get<bool>();
}
int64_t JsonValue::AsInteger() const {
  if (GetKind() != Kind::Integer) json_detail::Mismatch("value", "an integer", *this);
  // 9223372036854775808 parses as unsigned and counts as Integer, but is one above INT64_MAX;
  // without this check it would come out negative.
  if (impl_->j.is_number_unsigned() && impl_->j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    json_detail::Mismatch("value", "a 64-bit signed integer", *this);
  return impl_->j.get<int64_t>();
}
double JsonValue::AsDouble() const {
  if (!IsNumber()) json_detail::Mismatch("value", "a number", *this);
  return impl_->j.get<double>();
}
std::string JsonValue::AsString() const {
  if (GetKind() != Kind::String) json_detail::Mismatch("value", "a string", *this);
  return impl_->j.get<std::string>();
}
size_t JsonValue::Size() const {
  auto k = GetKind();
  // The library reports size 1 for scalars, so they are answered with 0 here.
  if (k != Kind::Array && k != Kind::Object) return 0;
  return impl_->j.size();
}
JsonValue JsonValue::At(size_t i) const {
  if (GetKind() != Kind::Array || i >= impl_->j.size()) throw JsonError("array index out of range");
  JsonValue v;
  v.impl_->j = impl_->j[i];
  return v;
}
// A missing key and a value that is not an object both give nullopt, while a member holding null
// gives a JsonValue of kind Null.
std::optional<JsonValue> JsonValue::Find(std::string_view key) const {
  if (GetKind() != Kind::Object) return std::nullopt;
  auto it = impl_->j.find(key);
  if (it == impl_->j.end()) return std::nullopt;
  JsonValue v;
  v.impl_->j = *it;
  return v;
}
std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  if (GetKind() != Kind::Object) return keys;
  for (auto it = impl_->j.begin(); it != impl_->j.end(); ++it) keys.push_back(it.key());
  return keys;
}
void JsonValue::Set(std::string_view key, JsonValue value) {
  if (GetKind() == Kind::Null) impl_->j = Json::object();
  if (GetKind() != Kind::Object) throw JsonError(std::string("cannot set a member on ") + KindName(GetKind()));
  // An existing key keeps its position and gets the new value; a new key goes to the end.
  impl_->j[std::string(key)] = std::move(value.impl_->j);
}
void JsonValue::Push(JsonValue value) {
  // A null value becomes an array on its first Push, just as Set turns one into an object.
  if (GetKind() == Kind::Null) impl_->j = Json::array();
  if (GetKind() != Kind::Array) throw JsonError(std::string("cannot append to ") + KindName(GetKind()));
  impl_->j.push_back(std::move(value.impl_->j));
}
