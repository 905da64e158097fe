// Loading a compiled story: a reader of the JSON text made for the format, and the
// builder of the content tree in the story's arena.
//
// The whole story is built at load, in one pass over the text and with no document
// tree in between, so that playing it later builds nothing.

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <cstring>

#include "platform/ink/detail/runtime.h"
#include "platform/ink/ink.h"

namespace inkrt {

// Turns the JSON text of a story into a tree of nodes owned by a StoryData, and takes that tree
// down again. LoadStoryJson checks the UTF-8, then runs a JsonReader over the text; at the root
// array a Builder working from the same reader position makes containers and nodes straight from
// the tokens. The nodes lie in the arena of the StoryData, so their destructors are run by walking
// the tree, while the memory goes with the arena's blocks. Reader and builder each keep their own
// first error, syntax and content, and LoadStoryJson decides which is told. The version and the
// list definitions are noted by offset during the pass and read again after it.
StoryData::StoryData() = default;

namespace {

// Declared ahead because DestroyTree and DestroyNode call each other, one level of recursion for
// each level of container nesting.
void DestroyNode(Node* n);

// Destroys `c` and everything it owns (content and named sub-containers built under it).
void DestroyTree(Container* c) {
  // Shared nodes (newline, glue, void, commands, natives) can stand in many containers at once, so
  // a container must not destroy them.
  for (Node* n : c->content)
    if (!n->shared) DestroyNode(n);  // content is in one container only
  // A named container that is also content stands in both lists. Index -1 marks one held by
  // `named` alone, so the test picks just those that the content loop did not reach and none is
  // destroyed twice.
  for (Container* s : c->named)
    if (s->parent == c && s->indexInParent == -1) DestroyTree(s);
  // Only the destructor runs. The bytes belong to the arena and are not given back here, so `c`
  // must not be passed to delete.
  c->~Container();
}

// For nodes that one container owns: callers test `shared` first. Strings and values inside a node
// live outside the arena, so the kinds that hold them need their destructor run by hand; a new
// kind with such a member needs a case here.
void DestroyNode(Node* n) {
  switch (n->kind) {
    case NodeKind::Container: DestroyTree(static_cast<Container*>(n)); break;
    case NodeKind::Value:
      // `other` is set for divert targets, variable pointers and lists. Bools, ints and floats sit
      // in the node itself and leave it null.
      if (Value* v = static_cast<ValueNode*>(n)->other) v->~Value();
      break;
    case NodeKind::Divert: static_cast<DivertNode*>(n)->~DivertNode(); break;
    case NodeKind::Choice: static_cast<ChoiceNode*>(n)->~ChoiceNode(); break;
    case NodeKind::VarAssign: static_cast<VarAssignNode*>(n)->~VarAssignNode(); break;
    case NodeKind::VarRef: static_cast<VarRefNode*>(n)->~VarRefNode(); break;
    default: break;  // commands, natives, glue and void hold nothing to free
  }
}

}  // namespace

// The walk runs in the destructor's body, before the members are destroyed, so the arena that
// holds the nodes still exists. The root is null when no story was built.
StoryData::~StoryData() {
  if (root) DestroyTree(root);
}

// Hands out the next aligned piece of the newest block. Nothing is freed singly and older blocks
// stay in `blocks_`, so pointers given out earlier keep their place when a new block is added.
void* NodeArena::Allocate(size_t size, size_t align) {
  // Rounds up to a multiple of `align`, which must be a power of two: with 13 bytes used and an
  // alignment of 8, (13 + 7) & ~7 gives 16.
  size_t offset = (used_ + align - 1) & ~(align - 1);
  if (blocks_.empty() || offset + size > capacity_) {
    // A request larger than 256 KiB gets a block of its own size plus the alignment. Whatever was
    // left at the end of the previous block stays unused.
    size_t blockSize = std::max<size_t>(size + align, 256 * 1024);
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[blockSize]));  // not zeroed
    capacity_ = blockSize;
    offset = 0;
  }
  used_ = offset + size;
  return blocks_.back().get() + offset;
}

// Copies text into the arena and returns a handle to it. Texts up to kShortText bytes go through a
// hash table, so equal ones share a single copy; longer ones are copied on each call.
ArenaText NodeArena::Text(std::string_view text) {
  // The table marks a free slot by a length of zero, so an empty text must never reach it.
  if (text.empty()) return {};
  auto copy = [&] {
    return ArenaText(static_cast<const char*>(WithLength(text.data(), text.size(), text.size(), arena::kTextHeader, 1)));
  };
  // Names of containers, relative paths and short pieces of text repeat all through a
  // story: held once, they take a pointer each.
  if (text.size() > kShortText) return copy();
  // The characters themselves become the key. This needs kShortText to be no more than 8, the size
  // of `bytes`; the unused bytes stay zero, so equal texts give equal keys, and the length tells
  // apart texts that differ only in trailing zero bytes.
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, text.data(), text.size());
  const auto length = static_cast<std::uint32_t>(text.size());
  // Keeps the table at most half full, so a probe always ends at a free slot. At 1024 slots the
  // 512th entry still fits (2 * 512 is not above 1024); with 512 stored, the next call doubles the
  // table. The first call finds size 0 and makes the 1024.
  if (2 * (shortTextCount_ + 1) > shortTexts_.size()) {
    std::vector<ShortText> old = std::move(shortTexts_);
    // Starting at 1024 and doubling keeps the size a power of two, which the mask in FindShortText
    // depends on.
    shortTexts_.assign(std::max<size_t>(1024, old.size() * 2), ShortText{});
    shortTextCount_ = 0;
    // The mask has changed, so each entry is placed anew by its hash. Only the entries move: the
    // copies they point to stay where they are in the arena.
    for (const ShortText& e : old)
      if (e.length) {
        ShortText* slot = FindShortText(e.bytes, e.length);
        *slot = e;
        ++shortTextCount_;
      }
  }
  ShortText* slot = FindShortText(bytes, length);
  // A free slot means this text is new, and only then is it copied. The table cannot grow between
  // the lookup and this write, so the slot pointer still holds.
  if (!slot->length) {
    *slot = ShortText{bytes, length, copy()};
    ++shortTextCount_;
  }
  return slot->text;
}

// Open addressing with linear probing: returns the slot that holds this key, or else the free slot
// where it belongs, and leaves the filling and counting to the caller. It needs at least one free
// slot, or the loop would not end.
NodeArena::ShortText* NodeArena::FindShortText(std::uint64_t bytes, std::uint32_t length) {
  const size_t mask = shortTexts_.size() - 1;  // a power of two
  // The multiplication spreads the key over the high bits and the shift brings some of them down
  // to where the mask picks the index.
  size_t i = static_cast<size_t>(((bytes ^ length) * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
  while (shortTexts_[i].length && (shortTexts_[i].bytes != bytes || shortTexts_[i].length != length)) i = (i + 1) & mask;
  return &shortTexts_[i];
}

namespace {

// --- the JSON reader -------------------------------------------------------------------

// Unescaped strings, kept until the load ends (the nodes copy what they keep).
class ScratchText {
 public:
  // Gives `n` bytes that stay in place until the object is destroyed: a full block is kept and a
  // new one is started, so string views into earlier pieces remain valid.
  char* Allocate(size_t n) {
    if (used_ + n > capacity_) {
      // A string longer than 64 KiB gets a block of exactly its size.
      capacity_ = std::max<size_t>(n, 64 * 1024);
      blocks_.push_back(std::unique_ptr<char[]>(new char[capacity_]));
      used_ = 0;
    }
    char* p = blocks_.back().get() + used_;
    used_ += n;
    return p;
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0, capacity_ = 0;
};

// Uint stands for whole numbers above the int64 range. It comes only from ReadNumber; Next calls
// every whole number Int.
enum class JsonType : std::uint8_t { String, Int, Uint, Double, Bool, Null, Array, Object };

// A cursor over JSON text that checks the syntax as it reads (RFC 8259; the nesting is
// limited). The first syntax error stops it and is kept in `error`.
class JsonReader {
 public:
  // Limits the recursion of Skip. It lies above the builder's 900 levels, so a story nested 950
  // deep passes the syntax check and is reported as a content error.
  static constexpr int kMaxDepth = 1024;

  // Takes no copy: strings without escapes are views into this text, which must therefore outlive
  // the reader and the fields read from it.
  JsonReader(std::string_view text, ScratchText* scratch)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), scratch_(scratch) {}

  std::string error;
  bool ok() const { return error.empty(); }
  size_t Offset() const { return static_cast<size_t>(p_ - begin_); }
  // Goes back to a place that Offset gave. An earlier error is not cleared, so seeking is of use
  // only while ok() holds.
  void Seek(size_t offset) { p_ = begin_ + offset; }
  bool AtEnd() {
    SkipBlanks();
    return p_ == end_;
  }

  // The type of the next value (blanks skipped); false at the end of the text or at a
  // character no value starts with.
  bool Next(JsonType* type) {
    // Next only looks: the value's first character is left unread, so a caller may note Offset()
    // here and must then call the read method for the type.
    SkipBlanks();
    if (p_ == end_) return Fail("unexpected end of the text");
    switch (*p_) {
      case '"': *type = JsonType::String; return true;
      case '[': *type = JsonType::Array; return true;
      case '{': *type = JsonType::Object; return true;
      // One letter decides the type. Whether the whole word is there is checked when it is read,
      // by ReadBool or ReadNull.
      case 't':
      case 'f': *type = JsonType::Bool; return true;
      case 'n': *type = JsonType::Null; return true;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
          *type = NumberType();
          return true;
        }
        return Fail("unexpected character");
    }
  }

  // True (and past it) when the next character is `c`.
  bool Take(char c) {
    SkipBlanks();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // For punctuation the grammar demands, where Take is for what may or may not follow. A miss ends
  // the reading with an error.
  bool Expect(char c) { return Take(c) || FailExpected(c); }

  // A string's text, unescaped; valid until the load ends.
  bool String(std::string_view* out) {
    if (!Expect('"')) return false;
    const char* start = p_;
    // Most strings end at this first stop, and the result is then a view into the source text with
    // nothing copied.
    p_ = PlainRunEnd(p_, end_);
    if (p_ == end_) return Fail("unterminated string");
    if (*p_ == '"') {
      *out = std::string_view(start, static_cast<size_t>(p_ - start));
      ++p_;
      return true;
    }
    if (*p_ != '\\') return Fail("control character in a string");
    // Escapes: the text is rebuilt, never longer than it is written.
    const char* close = p_;
    while (close != end_ && *close != '"') close += *close == '\\' && close + 1 != end_ ? 2 : 1;
    char* d = scratch_->Allocate(static_cast<size_t>(close - start) + 1);
    size_t w = static_cast<size_t>(p_ - start);
    // The plain characters read before the first escape have to be brought over too, since the
    // result must be one unbroken run.
    std::memcpy(d, start, w);
    while (p_ != end_ && *p_ != '"') {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        d[w++] = *p_++;
        continue;
      }
      if (++p_ == end_) break;
      char e = *p_++;
      switch (e) {
        case '"': d[w++] = '"'; break;
        case '\\': d[w++] = '\\'; break;
        case '/': d[w++] = '/'; break;
        case 'b': d[w++] = '\b'; break;
        case 'f': d[w++] = '\f'; break;
        case 'n': d[w++] = '\n'; break;
        case 'r': d[w++] = '\r'; break;
        case 't': d[w++] = '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Fail("lone surrogate in a string");
            p_ += 2;
            if (!Hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate in a string");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return Fail("lone surrogate in a string");
          }
          w += EncodeUtf8(cp, d + w);
          break;
        }
        default: return Fail("bad escape in a string");
      }
    }
    if (p_ == end_) return Fail("unterminated string");
    ++p_;
    *out = std::string_view(d, w);
    return true;
  }

  // `type` tells which of the three number members was filled; the other two keep no meaning.
  struct Number {
    JsonType type = JsonType::Int;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
  };
  // Walks the JSON number grammar first and converts afterwards, because from_chars accepts some
  // forms that JSON does not. `integral` remembers whether a fraction or an exponent was seen.
  bool ReadNumber(Number* n) {
    SkipBlanks();
    const char* start = p_;
    bool integral = true;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return Fail("bad number");
    // A leading zero stands alone. In 012 the number ends after the 0, and the 1 then fails
    // wherever the caller wants a comma or a closing bracket.
    if (*p_ == '0') ++p_;
    else
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return Fail("bad number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return Fail("bad number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (integral) {
      // Signed 64 bits are tried first, then unsigned for numbers without a minus. So
      // 9223372036854775808 becomes Uint, while -9223372036854775809 fits neither and is an error.
      if (std::from_chars(start, p_, n->i).ec == std::errc()) {
        n->type = JsonType::Int;
        return true;
      }
      if (*start != '-' && std::from_chars(start, p_, n->u).ec == std::errc()) {
        n->type = JsonType::Uint;
        return true;
      }
      return Fail("integer out of range");
    }
    auto r = std::from_chars(start, p_, n->d);
    // A number such as 1e999 is an error here and does not turn into infinity.
    if (r.ec != std::errc() || !std::isfinite(n->d)) return Fail("number out of range");
    n->type = JsonType::Double;
    return true;
  }

  bool ReadBool(bool* b) {
    SkipBlanks();
    if (Word("true")) return *b = true, true;
    if (Word("false")) return *b = false, true;
    return Fail("unexpected character");
  }
  bool ReadNull() {
    SkipBlanks();
    return Word("null") || Fail("unexpected character");
  }

  // Reads past one value of any kind, checking it.
  bool Skip(int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    JsonType type;
    if (!Next(&type)) return false;
    switch (type) {
      case JsonType::String: {
        std::string_view s;
        return String(&s);
      }
      case JsonType::Bool: {
        bool b;
        return ReadBool(&b);
      }
      case JsonType::Null: return ReadNull();
      case JsonType::Array:
        // Next left the opening bracket unread, so it is stepped over here. A comma must be
        // followed by another value: in [1,] the next Skip meets the bracket and fails.
        ++p_;
        if (Take(']')) return true;
        do {
          if (!Skip(depth + 1)) return false;
        } while (Take(','));
        return Expect(']');
      case JsonType::Object:
        ++p_;
        if (Take('}')) return true;
        do {
          std::string_view key;
          if (!String(&key) || !Expect(':') || !Skip(depth + 1)) return false;
        } while (Take(','));
        return Expect('}');
      default: {
        Number n;
        return ReadNumber(&n);
      }
    }
  }

 private:
  [[gnu::noinline]] bool FailExpected(char c) {
    std::string what = "expected '";
    what += c;
    what += '\'';
    return Fail(what.c_str());
  }
  // Keeps the first error only, with its byte offset, which must be taken before the cursor moves.
  // Jumping to the end makes later reads fail at once and each Take return false, so the callers'
  // loops stop. It returns false so that callers can return the call itself.
  [[gnu::noinline]] bool Fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at byte " + std::to_string(Offset());
    p_ = end_;
    return false;
  }
  void SkipBlanks() {
    // Compiled stories have no blanks between tokens: one look is the usual cost.
    while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }
  // Where the characters a string holds as they are (no quote, backslash or control
  // character) end, eight at a time.
  static const char* PlainRunEnd(const char* p, const char* end) {
    // The word test needs the first character in the lowest byte, as on little-endian machines.
    // Elsewhere the loop at the end does all the work, one byte at a time.
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
      // Runs only while 8 whole bytes remain, so the load never reads past the text. The last few
      // bytes go through the plain loop.
      while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        // XOR with a word of eight equal characters turns each matching byte to zero, which the
        // subtraction below can detect.
        const std::uint64_t quote = x ^ (kOnes * '"'), backslash = x ^ (kOnes * '\\');
        // A zero byte in `quote` or `backslash`, or a byte below 0x20 in `x`, sets its top bit
        // (bytes above the first such one may be set wrongly; only the first counts).
        std::uint64_t found = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((x - kOnes * 0x20) & ~x);
        found &= kHigh;
        // The top bit of byte k is bit 8k + 7, so the count of zeros below it, divided by 8, gives
        // k: a quote in byte 2 gives 23 >> 3 = 2.
        if (found) return p + (std::countr_zero(found) >> 3);
        p += 8;
      }
    }
    while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
    return p;
  }
  // Moves on only when the whole word matches. What follows is not looked at, so truex reads as
  // true and the x fails at the caller's next token.
  bool Word(const char* w) {
    size_t n = std::strlen(w);
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, w, n) != 0) return false;
    p_ += n;
    return true;
  }
  // Looks ahead past the digits without moving the cursor. A point or an exponent makes a Double;
  // the grammar and the range are left to ReadNumber.
  JsonType NumberType() const {
    const char* q = p_;
    if (q != end_ && *q == '-') ++q;
    while (q != end_ && *q >= '0' && *q <= '9') ++q;
    return q != end_ && (*q == '.' || *q == 'e' || *q == 'E') ? JsonType::Double : JsonType::Int;
  }
  // Four hex digits in either case, first digit highest: 00e9 gives 0xE9. The cursor must stand
  // just after the u.
  bool Hex4(std::uint32_t* out) {
    if (end_ - p_ < 4) return Fail("bad escape in a string");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *p_++;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return Fail("bad escape in a string");
    }
    *out = v;
    return true;
  }
  // Writes 1 to 4 bytes and returns how many. U+00E9 takes two: 0xC0 | 3 = 0xC3, then 0x80 | 0x29
  // = 0xA9. Surrogates must be dealt with before, as String does.
  static size_t EncodeUtf8(std::uint32_t cp, char* d) {
    if (cp < 0x80) {
      d[0] = static_cast<char>(cp);
      return 1;
    }
    if (cp < 0x800) {
      d[0] = static_cast<char>(0xC0 | (cp >> 6));
      d[1] = static_cast<char>(0x80 | (cp & 0x3F));
      return 2;
    }
    if (cp < 0x10000) {
      d[0] = static_cast<char>(0xE0 | (cp >> 12));
      d[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      d[2] = static_cast<char>(0x80 | (cp & 0x3F));
      return 3;
    }
    d[0] = static_cast<char>(0xF0 | (cp >> 18));
    d[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    d[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    d[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  ScratchText* scratch_;
};

// --- the content builder ---------------------------------------------------------------

struct CommandName {
  const char* name;
  Cmd cmd;
};
// An entry's position here is also the index of its shared node in StoryData::commands, so the
// table may not outgrow that array.
const CommandName kCommands[] = {
    {"ev", Cmd::EvalStart},       {"out", Cmd::EvalOutput},         {"/ev", Cmd::EvalEnd},
    {"du", Cmd::Duplicate},       {"pop", Cmd::PopEvaluatedValue},  {"~ret", Cmd::PopFunction},
    {"->->", Cmd::PopTunnel},     {"str", Cmd::BeginString},        {"/str", Cmd::EndString},
    {"nop", Cmd::NoOp},           {"choiceCnt", Cmd::ChoiceCount},  {"turn", Cmd::Turns},
    {"turns", Cmd::TurnsSince},   {"readc", Cmd::ReadCount},        {"rnd", Cmd::Random},
    {"srnd", Cmd::SeedRandom},    {"visit", Cmd::VisitIndex},       {"seq", Cmd::SequenceShuffleIndex},
    {"thread", Cmd::StartThread}, {"done", Cmd::Done},              {"end", Cmd::End},
    {"listInt", Cmd::ListFromInt}, {"range", Cmd::ListRange},       {"lrnd", Cmd::ListRandom},
    {"#", Cmd::BeginTag},         {"/#", Cmd::EndTag},
};

struct NativeName {
  const char* name;
  Op op;
  int args;
};
// `args` is the number of operands, copied into the node. Minus is two tokens: - subtracts and _
// negates. The position of an entry is its index in StoryData::natives.
const NativeName kNatives[] = {
    {"+", Op::Add, 2},          {"-", Op::Subtract, 2},     {"/", Op::Divide, 2},
    {"*", Op::Multiply, 2},     {"%", Op::Mod, 2},          {"_", Op::Negate, 1},
    {"==", Op::Equal, 2},       {">", Op::Greater, 2},      {"<", Op::Less, 2},
    {">=", Op::GreaterEq, 2},   {"<=", Op::LessEq, 2},      {"!=", Op::NotEqual, 2},
    {"!", Op::Not, 1},          {"&&", Op::And, 2},         {"||", Op::Or, 2},
    {"MIN", Op::Min, 2},        {"MAX", Op::Max, 2},        {"POW", Op::Pow, 2},
    {"FLOOR", Op::Floor, 1},    {"CEILING", Op::Ceiling, 1}, {"INT", Op::Int, 1},
    {"FLOAT", Op::Float, 1},    {"?", Op::Has, 2},          {"!?", Op::Hasnt, 2},
    {"L^", Op::Intersect, 2},   {"LIST_MIN", Op::ListMin, 1}, {"LIST_MAX", Op::ListMax, 1},
    {"LIST_ALL", Op::All, 1},   {"LIST_COUNT", Op::Count, 1}, {"LIST_VALUE", Op::ValueOfList, 1},
    {"LIST_INVERT", Op::Invert, 1},
};
static_assert(std::size(kCommands) <= std::extent_v<decltype(StoryData::commands)>);
static_assert(std::size(kNatives) <= std::extent_v<decltype(StoryData::natives)>);

// One field of an object of content or of a container's terminator, as read.
struct Field {
  std::string_view key;
  JsonType type = JsonType::Null;
  std::string_view text;           // String
  JsonReader::Number number;       // Int, Uint, Double
  bool flag = false;               // Bool
  Container* container = nullptr;  // Array (but "origins"): built as a named sub-container
};

// What an object's "list" and "origins" fields held.
struct ObjectExtras {
  // A list item with a bad value is only flagged while reading, because it counts as an error just
  // when the object turns out to be a list value.
  bool hasList = false, listItemMalformed = false;
  InkList list;
  bool hasOrigins = false;
  std::vector<std::string> origins;
};

// Builds containers by recursion, drawing tokens from the reader as it goes. Each depth has its
// own scratch vectors, reused by all containers at that depth; finished lists are copied into the
// arena. A container that fails destroys what it had built and returns null, so a caller never
// holds half a tree.
class Builder {
 public:
  static constexpr int kMaxContainerDepth = 900;
  // Depths run from 0 to 900, which is 901 entries, so this reserve is enough and the vectors of
  // scratch never reallocate.
  static constexpr int kDepths = kMaxContainerDepth + 2;
  Builder(StoryData* data, JsonReader* reader) : data_(data), r_(*reader) {
    // One scratch per depth, never moved: a container's scratch stays where it is while
    // its sub-containers are built.
    content_.reserve(kDepths);
    named_.reserve(kDepths);
    fields_.reserve(kDepths);
    extras_.reserve(kDepths);
  }

  std::string error;  // the first content error (syntax errors are the reader's)
  // Both errors count: a content error leaves the reader's state as it is, so loops must test this
  // and not the reader alone.
  bool ok() const { return error.empty() && r_.ok(); }

  // The container whose array starts at the reader's position.
  Container* ContainerAt(int depth) {
    if (depth > kMaxContainerDepth) return Fail("Story content is nested too deeply"), nullptr;
    if (!r_.Expect('[')) return nullptr;
    auto* c = data_->nodes.New<Container>();
    // The first container at a new depth adds its scratch. The growth stays within the reserve, so
    // the references `fields` and `extras` held by the outer calls remain valid.
    if (static_cast<int>(content_.size()) <= depth) {
      content_.resize(depth + 1);
      named_.resize(depth + 1);
      fields_.resize(depth + 1);
      extras_.resize(depth + 1);
    }
    content_[depth].clear();
    named_[depth].clear();
    // An empty array is a container with no content and no terminator.
    bool done = r_.Take(']');
    while (!done && ok()) {
      JsonType type;
      if (!r_.Next(&type)) break;
      Node* n = nullptr;
      bool isNull = false;
      std::vector<Field>& fields = fields_[depth];
      ObjectExtras& extras = extras_[depth];
      if (type == JsonType::Object) {
        // A failed read can leave sub-containers from the fields that were complete. They have no
        // parent yet, so nothing else would destroy them.
        if (!ReadObject(depth, fields, extras)) {
          DiscardContainers(fields);
          break;
        }
      } else {
        n = Element(type, depth, &isNull);
        if (!ok()) break;
      }
      // Whether an element is the terminator shows only in what follows it. That is why an object
      // is kept as plain fields until now: in [{"->":"a"},null] a comma follows it, so it is
      // content, while in ["^Hi",{"#f":1}] the bracket makes it the terminator.
      done = r_.Take(']');
      if (done) {
        // The final element holds named content, flags and the container's own name.
        if (type == JsonType::Object) {
          ApplyTerminator(c, fields, depth);
        } else if (!isNull) {
          Fail("Container terminator must be null or an object");
          if (n && !n->shared) DestroyNode(n);  // read, but never content
        }
        break;
      }
      if (type == JsonType::Object) {
        // Only a terminator takes over containers. In an object of content they are destroyed
        // first, and FromObject then works from the remaining fields.
        DiscardContainers(fields);
        n = FromObject(fields, extras);
      }
      if (!ok()) break;
      if (n) AddContent(c, n, depth);  // null inside content: nothing
      if (!r_.Expect(',')) break;
    }
    // The lists are filled in even after an error, because DestroyTree finds the children through
    // them.
    c->content = data_->nodes.Span<Node>(content_[depth].data(), content_[depth].size());
    // Must come before the copy into the arena, as it removes duplicates from the scratch list.
    SortNamed(named_[depth]);
    c->named = data_->nodes.Span<Container>(named_[depth].data(), named_[depth].size());
    // The flags come from the terminator, so the number can be given only now. Inner containers
    // finish first and get lower numbers than the ones around them.
    if (c->countVisits || c->countTurns) c->countId = data_->countedContainers++;
    if (!ok()) {
      DestroyTree(c);
      return nullptr;
    }
    return c;
  }

  // Keeps the first content error and returns false. The reader is not stopped, so the loader can
  // still check the rest of the syntax.
  bool Fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

 private:
  bool Bad(const char* what) { return Fail(std::string("Failed to convert token to runtime object: malformed ") + what); }

  template <class T>
  T* Make() {
    return data_->nodes.New<T>();
  }
  // Makes the node on first use and returns the same one afterwards. The `shared` mark keeps
  // DestroyNode away from it, so only kinds with nothing to free belong here.
  Node* Shared(Node*& slot, NodeKind kind) {
    if (!slot) {
      slot = data_->nodes.New<Node>(kind);
      slot->shared = true;
    }
    return slot;
  }

  // A scalar or an array of content.
  Node* Element(JsonType type, int depth, bool* isNull) {
    switch (type) {
      case JsonType::String: {
        std::string_view s;
        if (!r_.String(&s)) return nullptr;
        return FromString(s);
      }
      case JsonType::Null:
        *isNull = true;
        r_.ReadNull();
        return nullptr;
      case JsonType::Bool: {
        bool b = false;
        if (!r_.ReadBool(&b)) return nullptr;
        auto* n = Make<ValueNode>();
        n->type = VT::Bool;
        n->i = b ? 1 : 0;
        return n;
      }
      case JsonType::Array: return ContainerAt(depth + 1);
      case JsonType::Object: return nullptr;  // read by ReadObject
      default: {
        JsonReader::Number num;
        if (!r_.ReadNumber(&num)) return nullptr;
        auto* n = Make<ValueNode>();
        SetNumber(n, num);
        return n;
      }
    }
  }

  // Whole numbers outside 32 bits become floats: 2147483647 stays an Int, 2147483648 becomes a
  // Float, with the rounding of a 32-bit float. Doubles are narrowed the same way.
  static void SetNumber(ValueNode* n, const JsonReader::Number& num) {
    if (num.type == JsonType::Int && num.i >= INT32_MIN && num.i <= INT32_MAX) {
      n->type = VT::Int;
      n->i = static_cast<int>(num.i);
      return;
    }
    n->type = VT::Float;
    if (num.type == JsonType::Int) n->f = static_cast<float>(num.i);
    else if (num.type == JsonType::Uint) n->f = static_cast<float>(num.u);
    else n->f = static_cast<float>(num.d);
  }
  // A value node holding `v` beside it.
  ValueNode* MakeValue(Value v) {
    auto* n = Make<ValueNode>();
    n->other = data_->nodes.New<Value>(std::move(v));
    return n;
  }

  // The caret is tested first, so text is never taken for a token: "^done" is the text done, while
  // "done" is a command. A string that is neither text nor a known token is a content error.
  Node* FromString(std::string_view s) {
    if (!s.empty() && s[0] == '^') {
      auto* t = Make<TextNode>();
      t->text = data_->nodes.Text(s.substr(1));
      return t;
    }
    if (s == "\n") {
      if (!data_->newline) {
        data_->newline = Make<TextNode>();
        data_->newline->text = data_->nodes.Text("\n");
        data_->newline->shared = true;
      }
      return data_->newline;
    }
    if (s == "<>") return Shared(data_->glue, NodeKind::Glue);
    if (s == "void") return Shared(data_->voidNode, NodeKind::Void);
    // Tokens bucketed by first character and length: mostly one comparison per token.
    struct Token {
      std::string_view name;
      int table, index;
    };
    constexpr size_t kLengths = 16;
    // A bucket is the first character times 16 plus the length: "ev" goes to 101 * 16 + 2 = 1618.
    // Table names must be shorter than 16 characters, or they would land in a bucket of the next
    // character.
    auto bucketOf = [](std::string_view t) { return static_cast<unsigned char>(t[0]) * kLengths + t.size(); };
    // Built on the first call and kept for the rest of the program, for all stories. The nodes are
    // not in it: they belong to each StoryData.
    static const auto* buckets = [&] {
      auto* b = new std::vector<std::vector<Token>>(256 * kLengths);
      for (int i = 0; i < static_cast<int>(std::size(kCommands)); ++i)
        (*b)[bucketOf(kCommands[i].name)].push_back({kCommands[i].name, 0, i});
      for (int i = 0; i < static_cast<int>(std::size(kNatives)); ++i)
        (*b)[bucketOf(kNatives[i].name)].push_back({kNatives[i].name, 1, i});
      return b;
    }();
    if (!s.empty() && s.size() < kLengths) {
      for (const Token& t : (*buckets)[bucketOf(s)]) {
        if (t.name != s) continue;
        if (t.table == 0) {
          // One node per command and story, made when the token is first met. The slot is a
          // reference, so filling it stores the node for the next use.
          CommandNode*& slot = data_->commands[t.index];
          if (!slot) {
            slot = Make<CommandNode>();
            slot->cmd = kCommands[t.index].cmd;
            slot->shared = true;
          }
          return slot;
        }
        NativeNode*& slot = data_->natives[t.index];
        if (!slot) {
          const NativeName& f = kNatives[t.index];
          slot = Make<NativeNode>();
          slot->op = f.op;
          slot->args = f.args;
          // The token is L^ because a leading caret would mark text; the node itself carries the
          // name ^.
          slot->name = f.op == Op::Intersect ? "^" : f.name;
          slot->shared = true;
        }
        return slot;
      }
    }
    Fail("Failed to convert token to runtime object: \"" + std::string(s) + "\"");
    return nullptr;
  }

  // Reads an object's fields. Array values are built as containers at once (they are a
  // terminator's named content; an object of content that has one drops it).
  bool ReadObject(int depth, std::vector<Field>& fields, ObjectExtras& extras) {
    fields.clear();
    extras.hasList = extras.listItemMalformed = extras.hasOrigins = false;
    if (!r_.Expect('{')) return false;
    if (r_.Take('}')) return true;
    do {
      Field f;
      if (!r_.String(&f.key) || !r_.Expect(':')) return false;
      if (!r_.Next(&f.type)) return false;
      switch (f.type) {
        case JsonType::String:
          if (!r_.String(&f.text)) return false;
          break;
        case JsonType::Bool:
          if (!r_.ReadBool(&f.flag)) return false;
          break;
        case JsonType::Null:
          if (!r_.ReadNull()) return false;
          break;
        case JsonType::Array:
          if (f.key == "origins") {
            if (!ReadOrigins(extras)) return false;
          } else {
            // The sub-container uses the scratch of the next depth, so the fields collected here
            // are left alone while it is built.
            f.container = ContainerAt(depth + 1);
            if (!f.container) return false;
          }
          break;
        case JsonType::Object:
          if (f.key == "list") {
            if (!ReadListItems(extras)) return false;
          } else if (!r_.Skip(depth + 2)) {
            return false;
          }
          break;
        default:
          if (!r_.ReadNumber(&f.number)) return false;
          break;
      }
      // A field is added only once its value is complete, so a container in `fields` is always a
      // finished one.
      fields.push_back(f);
    } while (r_.Take(','));
    return r_.Expect('}');
  }

  bool ReadOrigins(ObjectExtras& extras) {
    extras.hasOrigins = true;
    extras.origins.clear();
    if (!r_.Expect('[')) return false;
    if (r_.Take(']')) return true;
    do {
      JsonType type;
      if (!r_.Next(&type)) return false;
      if (type == JsonType::String) {
        std::string_view s;
        if (!r_.String(&s)) return false;
        extras.origins.emplace_back(s);
      } else if (!r_.Skip(0)) {
        return false;
      }
    } while (r_.Take(','));
    return r_.Expect(']');
  }

  bool ReadListItems(ObjectExtras& extras) {
    extras.hasList = true;
    extras.list = InkList{};
    if (!r_.Expect('{')) return false;
    if (r_.Take('}')) return true;
    do {
      std::string_view key;
      JsonType type;
      if (!r_.String(&key) || !r_.Expect(':') || !r_.Next(&type)) return false;
      if (type != JsonType::Int) {
        extras.listItemMalformed = true;
        if (!r_.Skip(0)) return false;
        // In a do-while loop this goes to the condition, so the comma is still taken and the next
        // item is read.
        continue;
      }
      JsonReader::Number num;
      if (!r_.ReadNumber(&num)) return false;
      // Splits at the first dot: "Colours.red" gives the origin Colours and the name red. Without
      // a dot the origin stays empty.
      size_t dot = key.find('.');
      ListItem it;
      if (dot == std::string_view::npos) {
        it.name = std::string(key);
      } else {
        it.origin = std::string(key.substr(0, dot));
        it.name = std::string(key.substr(dot + 1));
      }
      it.value = static_cast<int>(num.i);
      extras.list.Add(it);
    } while (r_.Take(','));
    return r_.Expect('}');
  }

  // Clearing each pointer makes a second call harmless, and leaves alone the containers
  // ApplyTerminator has already handed over.
  void DiscardContainers(std::vector<Field>& fields) {
    for (Field& f : fields)
      if (f.container) {
        DestroyTree(f.container);
        f.container = nullptr;
      }
  }

  // True for the bool true or an int that is not zero; strings and fractions count as false.
  static bool Truthy(const Field& f) {
    if (f.type == JsonType::Bool) return f.flag;
    if (f.type == JsonType::Int) return f.number.i != 0;
    return false;
  }
  static bool AsInt(const Field& f, std::int64_t* out) {
    if (f.type != JsonType::Int) return false;
    *out = f.number.i;
    return true;
  }

  // The keys an object of content can carry; a later field of a key wins.
  struct ObjectKeys {
    const Field *divertTarget = nullptr, *varPointer = nullptr, *ci = nullptr, *divert = nullptr, *var = nullptr,
                *cond = nullptr, *exArgs = nullptr, *choice = nullptr, *flg = nullptr, *varRef = nullptr,
                *count = nullptr, *globalAssign = nullptr, *tempAssign = nullptr, *re = nullptr, *tag = nullptr,
                *list = nullptr;
    // Which key gave `divert`: 0 for ->, 1 for f(), 2 for ->t->, 3 for x(). The four share one
    // slot, so the last one written decides both target and kind.
    int divertKind = -1;
  };

  static void ScanKeys(const std::vector<Field>& fields, ObjectKeys& k) {
    for (const Field& field : fields) {
      std::string_view key = field.key;
      const Field* f = &field;
      if (key.empty()) continue;
      // Dispatch on the first character: most objects have one or two short keys.
      switch (key[0]) {
        case '-':
          if (key == "->") { k.divert = f; k.divertKind = 0; }
          else if (key == "->t->") { k.divert = f; k.divertKind = 2; }
          break;
        case 'V':
          if (key == "VAR?") k.varRef = f;
          else if (key == "VAR=") k.globalAssign = f;
          break;
        case 't': if (key == "temp=") k.tempAssign = f; break;
        case 'r': if (key == "re") k.re = f; break;
        case '^':
          if (key == "^->") k.divertTarget = f;
          else if (key == "^var") k.varPointer = f;
          break;
        case 'f':
          if (key == "f()") { k.divert = f; k.divertKind = 1; }
          else if (key == "flg") k.flg = f;
          break;
        case 'x': if (key == "x()") { k.divert = f; k.divertKind = 3; } break;
        case 'v': if (key == "var") k.var = f; break;
        case 'c':
          if (key == "c") k.cond = f;
          else if (key == "ci") k.ci = f;
          break;
        case 'e': if (key == "exArgs") k.exArgs = f; break;
        case '*': if (key == "*") k.choice = f; break;
        case 'C': if (key == "CNT?") k.count = f; break;
        case '#': if (key == "#") k.tag = f; break;
        case 'l': if (key == "list") k.list = f; break;
        default: break;
      }
    }
  }

  static bool GetString(const Field* f, std::string_view* out) {
    if (!f || f->type != JsonType::String) return false;
    *out = f->text;
    return true;
  }

  // Picks the node kind by the first key present in a fixed order, not the written order: an
  // object with both -> and VAR? is a divert. Keys that only qualify another, such as c, var or
  // re, make no node by themselves.
  Node* FromObject(const std::vector<Field>& fields, ObjectExtras& extras) {
    ObjectKeys k;
    ScanKeys(fields, k);
    std::string_view sv;
    if (k.divertTarget) {
      if (!GetString(k.divertTarget, &sv)) return Bad("divert target"), nullptr;
      Value v;
      v.type = VT::DivertTarget;
      v.s = std::string(sv);
      return MakeValue(std::move(v));
    }
    if (k.varPointer) {
      if (!GetString(k.varPointer, &sv)) return Bad("variable pointer"), nullptr;
      Value v;
      v.type = VT::VarPointer;
      v.s = std::string(sv);
      // -1 is the value when there is no whole-number "ci".
      v.i = -1;
      std::int64_t ci = 0;
      if (k.ci && AsInt(*k.ci, &ci)) v.i = static_cast<int>(ci);
      return MakeValue(std::move(v));
    }
    if (k.divert) {
      if (!GetString(k.divert, &sv)) return Bad("divert"), nullptr;
      auto* d = Make<DivertNode>();
      d->target = data_->nodes.Text(sv);
      if (k.divertKind == 1) {
        d->pushes = true;
        d->pushType = PushPop::Function;
      } else if (k.divertKind == 2) {
        d->pushes = true;
        d->pushType = PushPop::Tunnel;
      } else if (k.divertKind == 3) {
        d->isExternal = true;
        d->pushes = false;
        d->pushType = PushPop::Function;
      }
      if (k.var && Truthy(*k.var)) d->isVariable = true;
      if (k.cond && Truthy(*k.cond)) d->isConditional = true;
      std::int64_t n = 0;
      // Only external calls read "exArgs". The count is held between 0 and 1048576, so a negative
      // or huge number in the file cannot go further.
      if (d->isExternal && k.exArgs && AsInt(*k.exArgs, &n))
        d->externalArgs = static_cast<int>(std::clamp<std::int64_t>(n, 0, 1 << 20));
      return d;
    }
    if (k.choice) {
      if (!GetString(k.choice, &sv)) return Bad("choice point"), nullptr;
      auto* c = Make<ChoiceNode>();
      c->path = data_->nodes.Text(sv);
      std::int64_t flags = 0;
      if (k.flg && AsInt(*k.flg, &flags)) c->flags = static_cast<int>(flags);
      return c;
    }
    if (k.varRef) {
      if (!GetString(k.varRef, &sv)) return Bad("variable reference"), nullptr;
      auto* r = Make<VarRefNode>();
      r->name = std::string(sv);
      return r;
    }
    if (k.count) {
      if (!GetString(k.count, &sv)) return Bad("read count"), nullptr;
      auto* r = Make<VarRefNode>();
      r->name = std::string(sv);
      r->isCount = !sv.empty();  // an empty path reads the variable of no name
      return r;
    }
    if (k.globalAssign || k.tempAssign) {
      bool global = k.globalAssign != nullptr;
      if (!GetString(global ? k.globalAssign : k.tempAssign, &sv)) return Bad("variable assignment"), nullptr;
      auto* a = Make<VarAssignNode>();
      a->name = std::string(sv);
      a->isGlobal = global;
      // An assignment declares its variable unless "re" is set: {"VAR=":"x"} declares x,
      // {"VAR=":"x","re":true} assigns to it.
      a->isNewDeclaration = !(k.re && Truthy(*k.re));
      return a;
    }
    if (k.tag) {
      if (!GetString(k.tag, &sv)) return Bad("tag"), nullptr;
      auto* t = Make<TagNode>();
      t->text = data_->nodes.Text(sv);
      return t;
    }
    if (k.list) {
      if (k.list->type != JsonType::Object || !extras.hasList) return Bad("list"), nullptr;
      if (extras.listItemMalformed) return Bad("list item"), nullptr;
      // The list is moved out, not copied. The next ReadListItems at this depth starts from a new
      // one.
      InkList list = std::move(extras.list);
      if (extras.hasOrigins) list.initialOrigins = std::move(extras.origins);
      return MakeValue(Value::ListV(std::move(list)));
    }
    // Saved choices ("originalChoicePath") never appear in story content.
    return Bad("object"), nullptr;
  }

  // Gives the container its flags, name and named-only children. Unknown keys are taken as names
  // of sub-containers, so a value there that is not a container is an error.
  void ApplyTerminator(Container* c, std::vector<Field>& fields, int depth) {
    for (Field& f : fields) {
      if (f.key == "#f") {
        std::int64_t flags = 0;
        if (AsInt(f, &flags)) {
          // Three separate bits: a value of 5 counts visits and only at the start, without
          // counting turns.
          c->countVisits = flags & 1;
          c->countTurns = flags & 2;
          c->countStartOnly = flags & 4;
        }
      } else if (f.key == "#n") {
        if (f.type == JsonType::String) {
          c->name = data_->nodes.Text(f.text);
          c->hasName = true;
        }
      } else if (!f.container) {
        Fail("Named content of a container must be a container: " + std::string(f.key));
        // Containers handled before this one are already in `named_` and go with the parent; this
        // destroys those still in the fields.
        DiscardContainers(fields);
        return;
      } else {
        Container* sub = f.container;
        // From here the parent's list owns the container, so the field must let go of it or it
        // could be destroyed twice.
        f.container = nullptr;
        // The key replaces any name the sub-container gave itself through its own "#n".
        sub->name = data_->nodes.Text(f.key);
        sub->hasName = true;
        sub->parent = c;
        sub->indexInParent = -1;
        named_[depth].push_back(sub);
      }
    }
  }

  void AddContent(Container* c, Node* n, int depth) {
    if (n->kind == NodeKind::Container) {
      auto* sub = static_cast<Container*>(n);
      sub->parent = c;
      // The position it is about to get, counted before the push below. It is never -1, which
      // tells it from a named-only container.
      sub->indexInParent = static_cast<int>(content_[depth].size());
      if (sub->hasName) named_[depth].push_back(sub);
    }
    content_[depth].push_back(n);
  }

  // Sorted by name; of several of one name the last added stays (a terminator's named
  // content wins over content of the same name). A named-only container left out is
  // destroyed: nothing else holds it.
  static void SortNamed(std::vector<Container*>& v) {
    // A stable sort is needed: it keeps equal names in the order they were added, and the loop
    // below relies on the last one being the one to keep.
    std::stable_sort(v.begin(), v.end(),
                     [](const Container* a, const Container* b) { return a->name.view() < b->name.view(); });
    auto out = v.begin();
    for (auto it = v.begin(); it != v.end(); ++it) {
      auto next = it + 1;
      if (next != v.end() && (*next)->name.view() == (*it)->name.view()) {
        // A container that is also content is only dropped from the list of names and lives on in
        // `content`. With x as content and x in the terminator, the name then leads to the second.
        if ((*it)->indexInParent == -1) DestroyTree(*it);
        continue;
      }
      *out++ = *it;
    }
    v.erase(out, v.end());
  }

  StoryData* data_;
  JsonReader& r_;
  // Scratch of the containers being built, one per nesting depth.
  std::vector<std::vector<Node*>> content_;
  std::vector<std::vector<Container*>> named_;
  std::vector<std::vector<Field>> fields_;
  std::vector<ObjectExtras> extras_;
};

}  // namespace

// Fills `data` and returns true, or sets `error` and returns false. After a failure `data` may be
// partly filled, with a root already built; its destructor takes that down.
bool LoadStoryJson(std::string_view json, StoryData* data, std::string* error,
                   std::vector<std::string>* warnings) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (json.size() >= 3 && static_cast<unsigned char>(json[0]) == 0xEF &&
      static_cast<unsigned char>(json[1]) == 0xBB && static_cast<unsigned char>(json[2]) == 0xBF)
    json.remove_prefix(3);

  const std::string kUnparsable = "Story JSON could not be parsed: ";
  // Checked once for the whole text, so the reader can pass bytes of 0x80 and above through
  // without looking at them.
  if (!simdjson::validate_utf8(json.data(), json.size())) return fail(kUnparsable + "the text is not valid UTF-8");

  // One pass over the text: the root is built as it is read, the other top-level values
  // are checked and their places noted (the first of each name counts). The errors are
  // then told in the order of their kinds, whatever the order of the keys: the syntax,
  // the version, the root's presence, the list definitions, the content.
  ScratchText scratch;
  // The scratch text is declared before the reader and the builder, which hold pointers to it or
  // to each other, so it is destroyed after them.
  JsonReader reader(json, &scratch);
  Builder builder(data, &reader);
  JsonType type;
  if (!reader.Next(&type)) return fail(kUnparsable + reader.error);
  if (type != JsonType::Object) {
    // A text that is broken JSON is reported as such first; only a well-formed value of another
    // type gets the message below.
    if (!reader.Skip(0) || !reader.AtEnd()) return fail(kUnparsable + (reader.error.empty() ? "text after the value" : reader.error));
    return fail("Story JSON is not an object");
  }
  struct Located {
    bool found = false;
    size_t offset = 0;
    JsonType type = JsonType::Null;
  };
  Located version, root, listDefs;
  reader.Expect('{');
  if (!reader.Take('}')) {
    do {
      std::string_view key;
      if (!reader.String(&key) || !reader.Expect(':')) break;
      JsonType valueType;
      if (!reader.Next(&valueType)) break;
      // Keys other than these three give no slot; their values are only checked for syntax.
      Located* slot = key == "inkVersion" ? &version : key == "root" ? &root : key == "listDefs" ? &listDefs : nullptr;
      const bool first = slot && !slot->found;
      // Next has already passed the blanks, so the offset is that of the value's first character
      // and a later Seek lands right on it.
      if (first) *slot = Located{true, reader.Offset(), valueType};
      if (first && slot == &root && valueType == JsonType::Array) {
        // The root is built on the spot, before the version may have been seen, since the keys can
        // come in either order. The version is judged afterwards.
        data->root = builder.ContainerAt(0);
        if (!reader.ok()) break;
        // Goes on to the loop's condition, which takes the comma; the reader already stands behind
        // the root.
        if (data->root) continue;
        // A content error: the rest of the root is still read for its syntax.
        reader.Seek(root.offset);
      }
      if (!reader.Skip(1)) break;
    } while (reader.Take(','));
    reader.Expect('}');
  }
  // The arena's part in the load ends here: nothing further down in this function makes a node or
  // stores text in it.
  data->nodes.EndLoad();
  if (reader.ok() && !reader.AtEnd()) return fail(kUnparsable + "text after the value");
  if (!reader.ok()) return fail(kUnparsable + reader.error);

  std::int64_t inkVersion = 0;
  JsonReader::Number number;
  if (version.found && version.type == JsonType::Int) {
    // The pass has already checked this value, so reading it again cannot meet a syntax error and
    // the result is not tested.
    reader.Seek(version.offset);
    reader.ReadNumber(&number);
    inkVersion = number.i;
  }
  if (!version.found || version.type != JsonType::Int)
    return fail("ink version number not found. Are you sure it's a valid .ink.json file?");
  if (inkVersion > InkStory::kInkVersionCurrent)
    return fail("Version of ink used to build story was newer than the current version of the engine");
  if (inkVersion < InkStory::kInkVersionMinimum)
    return fail("Version of ink used to build story is too old to be loaded by this version of the engine");
  // An older version that is still accepted loads with a warning, and only if the caller gave a
  // place for it.
  if (inkVersion != InkStory::kInkVersionCurrent && warnings)
    warnings->push_back(
        "WARNING: Version of ink used to build story doesn't match current version of engine. "
        "Non-critical, but recommend synchronising.");
  data->version = static_cast<int>(inkVersion);

  if (!root.found || root.type != JsonType::Array)
    return fail("Root node for ink not found. Are you sure it's a valid .ink.json file?");

  // A story without list definitions is accepted and simply has no lists.
  if (listDefs.found && listDefs.type == JsonType::Object) {
    reader.Seek(listDefs.offset);
    reader.Expect('{');
    if (!reader.Take('}')) {
      do {
        ListDefinition ld;
        std::string_view name;
        reader.String(&name);
        reader.Expect(':');
        ld.name = std::string(name);
        JsonType itemsType;
        reader.Next(&itemsType);
        if (itemsType != JsonType::Object) return fail("Malformed list definition: " + ld.name);
        reader.Expect('{');
        if (!reader.Take('}')) {
          do {
            std::string_view item;
            JsonType valueType;
            reader.String(&item);
            reader.Expect(':');
            reader.Next(&valueType);
            if (valueType != JsonType::Int) return fail("Malformed list definition: " + ld.name);
            reader.ReadNumber(&number);
            ld.items.emplace_back(std::string(item), static_cast<int>(number.i));
          } while (reader.Take(','));
          reader.Expect('}');
        }
        // Counts how often an item name occurs over all lists: if two lists both hold red, its
        // count is 2.
        for (auto& it : ld.items) data->itemNameCount[it.first]++;
        // The index must be taken before the push, while the size is still the position the list
        // will get. Of two lists with one name, the later index stays.
        data->listIndex[ld.name] = static_cast<int>(data->lists.size());
        data->lists.push_back(std::move(ld));
      } while (reader.Take(','));
    }
  }

  // The content error has waited since the pass, so that a bad version or a malformed list
  // definition is told ahead of it.
  if (!builder.error.empty()) return fail(builder.error);
  if (!reader.ok()) return fail(kUnparsable + reader.error);
  if (!data->root) return fail("Root node for ink not found. Are you sure it's a valid .ink.json file?");
  return true;
}

}  // namespace inkrt
