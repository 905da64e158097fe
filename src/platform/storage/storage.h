#pragma once
// Storage: the persistent data folder, whole-file reads and atomic writes, the
// preferences store of integers by key, AES-256-CBC with PKCS#7 and base64, and
// compact JSON records whose members keep their declared order.
//
// Everything here runs synchronously on the calling thread (the main thread).

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Folders and settings.

struct StorageConfig {
  // The persistent data folder. Empty: $XDG_DATA_HOME/pondwander, else
  // ~/.local/share/pondwander (the executable's --data-dir overrides it).
  std::string dataDir;
  // Folder of the stand-in cloud (services module). Empty: "pondwander-cloud"
  // beside the data folder, so data folders that share a parent share a cloud.
  std::string cloudDir;
  // AES-256 key (32 bytes) and CBC vector (16 bytes) of the encrypted file form,
  // as base64 text (44 and 24 characters). They come from the authored storage
  // settings (content/settings/storage.json); files written under one pair can
  // be read only with the same pair.
  std::string aesKeyBase64;
  std::string aesIvBase64;
};

class Storage {
 public:
  // Replaces the configuration. Folders are created on first write, not here.
  static void Configure(StorageConfig config);
  static const StorageConfig& Config();
  // The data folder without a trailing separator.
  static std::string DataFolder();
  static std::string CloudFolder();
  static std::string DefaultDataFolder();
  // Reads "aesKey" and "aesIv" from a JSON settings file into the configuration.
  // False (with `error` set, the configuration kept) when the file is missing, lacks
  // either member, or they are not the base64 text of 32 and 16 bytes.
  static bool LoadCryptoSettings(const std::string& path, std::string* error = nullptr);
};

// ---------------------------------------------------------------------------
// Files. Paths are plain file-system paths; errors come back as text.

bool FileExists(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);
// Creates the folder and its parents when missing.
bool EnsureDirectory(const std::string& path, std::string* error = nullptr);
// Writes `bytes` as the whole content of `path` without ever leaving a partial
// file there: a temporary file beside it is written and flushed to disk, then
// renamed over the old one. On failure the old file, if any, is untouched.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Deletes the file when it exists; true when no file is left.
bool DeleteFileIfExists(const std::string& path, std::string* error = nullptr);
// Renames the file `from` to `to` on the same file system, replacing a file at
// `to` in one step (`to` is always either the old file or the moved one).
// False, with `error` set, when it could not be moved (also when `from` is missing).
bool RenameFile(const std::string& from, const std::string& to, std::string* error = nullptr);
// The temporary file WriteFileAtomic uses for `path`.
std::string AtomicTempPath(const std::string& path);

// Test hook: called after the temporary file is flushed and before the rename;
// returning false fails the write there (a full disk, a crash). Empty: none.
void SetBeforeRenameHookForTests(std::function<bool(const std::string& path)> hook);

// ---------------------------------------------------------------------------
// The preferences store: integers by key, kept in "<data folder>/preferences.json"
// and written at every change.
class Preferences {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  // Forgets what was read, so the next access reads the file again (tests, folder changes).
  static void Reload();
};

// ---------------------------------------------------------------------------
// Crypto (OpenSSL libcrypto).

// Standard base64 with padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Strict decoding: surrounding whitespace is ignored, anything else that is not
// whole 4-character groups of the base64 alphabet with padding only at the end fails.
bool Base64Decode(std::string_view text, std::string& out);
// AES-256-CBC with PKCS#7 padding. Key 32 bytes, vector 16 bytes.
bool AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain, std::string& out,
                   std::string* error = nullptr);
// Fails on a wrong length or bad padding. A wrong key passes the padding check
// about once in 256 tries: callers must check what they decrypted.
bool AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher, std::string& out,
                   std::string* error = nullptr);

// ---------------------------------------------------------------------------
// JSON values and records.

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An owned JSON value whose object members keep their insertion order.
class JsonValue {
 public:
  enum class Kind { Null, Bool, Integer, Float, String, Array, Object };

  JsonValue();  // null
  JsonValue(const JsonValue& o);
  JsonValue(JsonValue&& o) noexcept;
  JsonValue& operator=(const JsonValue& o);
  JsonValue& operator=(JsonValue&& o) noexcept;
  ~JsonValue();

  static JsonValue Object();
  static JsonValue Array();
  static JsonValue Bool(bool b);
  static JsonValue Integer(int64_t i);
  static JsonValue Double(double d);
  // A float written in its shortest form (1.2f is written 1.2, not 1.2000000476837158).
  static JsonValue Single(float f);
  static JsonValue String(std::string s);

  // Parses JSON text; throws JsonError with the reason and position.
  static JsonValue Parse(std::string_view text);
  // Compact text: no indentation, no line breaks.
  std::string Dump() const;

  Kind GetKind() const;
  bool IsNumber() const { return GetKind() == Kind::Integer || GetKind() == Kind::Float; }
  // Accessors throw JsonError when the value is of another kind.
  bool AsBool() const;
  int64_t AsInteger() const;  // integers only
  double AsDouble() const;    // any number
  std::string AsString() const;
  size_t Size() const;        // arrays and objects
  JsonValue At(size_t i) const;
  // Objects: the member, or nothing.
  std::optional<JsonValue> Find(std::string_view key) const;
  std::vector<std::string> Keys() const;  // objects, in member order
  void Set(std::string_view key, JsonValue value);  // objects
  void Push(JsonValue value);                       // arrays

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Records are plain structs that list their public fields in a Describe, the same
// description the content loader reads:
//   struct Rec { int A = 1; std::vector<Item> B;
//     template <class D> static void Describe(D& d) { d.Field("A", &Rec::A); d.Field("B", &Rec::B); } };
// ToJson writes one object with the fields in that order under their names;
// FromJson starts from a default-made record and sets the members found in the
// text (missing members keep their defaults, unknown ones are ignored).

namespace json_detail {
template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
JsonValue Encode(const T& v);
template <class T>
void Decode(const JsonValue& j, T& out, std::string_view where);

template <class R>
struct Writer {
  const R& rec;
  JsonValue& obj;
  template <class C, class F>
  Writer& Field(const char* name, F C::*member) {
    obj.Set(name, Encode(rec.*member));
    return *this;
  }
  template <class... X>
  Writer& Operation(X&&...) { return *this; }
};
template <class R>
struct Reader {
  R& rec;
  const JsonValue& obj;
  template <class C, class F>
  Reader& Field(const char* name, F C::*member) {
    if (auto v = obj.Find(name)) Decode(*v, rec.*member, name);
    return *this;
  }
  template <class... X>
  Reader& Operation(X&&...) { return *this; }
};
template <class T>
struct IsRecord<T, std::void_t<decltype(T::template Describe<Writer<T>>)>> : std::true_type {};

[[noreturn]] void Mismatch(std::string_view where, std::string_view wanted, const JsonValue& got);

template <class T>
JsonValue Encode(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return JsonValue::Bool(v);
  else if constexpr (std::is_enum_v<T>) return JsonValue::Integer(static_cast<int64_t>(v));
  else if constexpr (std::is_integral_v<T>) return JsonValue::Integer(static_cast<int64_t>(v));
  else if constexpr (std::is_same_v<T, float>) return JsonValue::Single(v);
  else if constexpr (std::is_floating_point_v<T>) return JsonValue::Double(static_cast<double>(v));
  else if constexpr (std::is_same_v<T, std::string>) return JsonValue::String(v);
  else if constexpr (IsVector<T>::value) {
    JsonValue a = JsonValue::Array();
    for (const auto& item : v) a.Push(Encode(item));
    return a;
  } else if constexpr (IsRecord<T>::value) {
    JsonValue o = JsonValue::Object();
    Writer<T> w{v, o};
    T::Describe(w);
    return o;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this field type");
  }
}

template <class T>
void Decode(const JsonValue& j, T& out, std::string_view where) {
  using K = JsonValue::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    if (j.GetKind() != K::Bool) Mismatch(where, "a boolean", j);
    out = j.AsBool();
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    if (j.GetKind() != K::Integer) Mismatch(where, "an integer", j);
    using I = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
    int64_t i = j.AsInteger();
    using U = typename I::type;
    if (i < static_cast<int64_t>(std::numeric_limits<U>::min()) ||
        (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<U>::max())))
      Mismatch(where, "an integer in range", j);
    out = static_cast<T>(i);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.IsNumber()) Mismatch(where, "a number", j);
    out = static_cast<T>(j.AsDouble());
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (j.GetKind() == K::Null) out.clear();
    else if (j.GetKind() != K::String) Mismatch(where, "a string", j);
    else out = j.AsString();
  } else if constexpr (IsVector<T>::value) {
    if (j.GetKind() == K::Null) {
      out.clear();
      return;
    }
    if (j.GetKind() != K::Array) Mismatch(where, "an array", j);
    T items;
    items.reserve(j.Size());
    for (size_t i = 0; i < j.Size(); ++i) {
      typename T::value_type item{};
      Decode(j.At(i), item, where);
      items.push_back(std::move(item));
    }
    out = std::move(items);
  } else if constexpr (IsRecord<T>::value) {
    if (j.GetKind() != K::Object) Mismatch(where, "an object", j);
    Reader<T> r{out, j};
    T::Describe(r);
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this field type");
  }
}
}  // namespace json_detail

template <class T>
JsonValue ToJsonValue(const T& record) { return json_detail::Encode(record); }
template <class T>
std::string ToJson(const T& record) { return json_detail::Encode(record).Dump(); }
// Throws JsonError when the text is no JSON or a member has the wrong kind.
template <class T>
T FromJson(std::string_view text) {
  JsonValue j = JsonValue::Parse(text);
  if (j.GetKind() != JsonValue::Kind::Object) json_detail::Mismatch("record", "an object", j);
  T out{};
  json_detail::Decode(j, out, "record");
  return out;
}
