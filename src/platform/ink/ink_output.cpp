// The output stream: pushing text, glue and tags as the reference player does, trimming
// at glue and function ends, and the text and tags of a line built from it.

#include "platform/ink/detail/story.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace inkrt {

namespace {

// The reference player's whitespace cleaning, one character at a time: a run of blanks
// and tabs becomes one space, or nothing at the start of a line, before a newline and at
// the end. Positions are those in the text being cleaned.
struct WhitespaceRules {
  long runStart = -1;  // where the pending run of blanks began, or -1
  long lineStart = 0;
  void Blank(long at) {
    if (runStart == -1) runStart = at;
  }
  // Writes what is kept of the character at `at` (and of the run before it) to d[w...].
  void Feed(char c, long at, char* d, size_t& w) {
    if (c == ' ' || c == '\t') {
      Blank(at);
      return;
    }
    if (c != '\n' && runStart > 0 && runStart != lineStart) d[w++] = ' ';
    runStart = -1;
    if (c == '\n') lineStart = at + 1;
    d[w++] = c;
  }
};

}  // namespace

void CleanOutputWhitespaceInPlace(std::string& str) {
  // Compacted in place: the write position never passes the read position, since a
  // blank is only written for a run of whitespace that was read and dropped.
  char* d = str.data();
  size_t w = 0, i = 0;
  const size_t n = str.size();
  WhitespaceRules rules;
  while (i < n) {
    if (rules.runStart == -1) {
      // Most characters are visible ones with no whitespace pending: kept as they are,
      // eight at a time while no byte of the eight is a blank or a control character.
      if constexpr (std::endian::native == std::endian::little) {
        while (i + 8 <= n) {
          std::uint64_t x;
          std::memcpy(&x, d + i, 8);
          // The lowest byte below '!' sets its top bit (higher ones may be off).
          std::uint64_t low = (x - 0x2121212121212121ULL) & ~x & 0x8080808080808080ULL;
          if (low) {
            size_t k = static_cast<size_t>(std::countr_zero(low)) >> 3;
            if (w != i)
              for (size_t j = 0; j < k; ++j) d[w + j] = d[i + j];
            w += k;
            i += k;
            break;
          }
          if (w != i) std::memcpy(d + w, &x, 8);  // x is read: the bytes may overlap
          w += 8;
          i += 8;
        }
      }
      while (i < n && static_cast<unsigned char>(d[i]) > ' ') d[w++] = d[i++];
      if (i == n) break;
    }
    rules.Feed(d[i], static_cast<long>(i), d, w);
    ++i;
  }
  str.resize(w);
}

std::string CleanOutputWhitespace(std::string str) {
  CleanOutputWhitespaceInPlace(str);
  return str;
}
}  // namespace inkrt

InkStory::Impl::NewlineEdges InkStory::Impl::FindNewlineEdges(std::string_view str) {
  NewlineEdges e;
  int n = static_cast<int>(str.size());
  for (int i = 0; i < n; ++i) {
    char c = str[i];
    if (c == '\n') {
      if (e.headFirst == -1) e.headFirst = i;
      e.headLast = i;
    } else if (c != ' ' && c != '\t') {
      break;
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    char c = str[i];
    if (c == '\n') {
      if (e.tailLast == -1) e.tailLast = i;
      e.tailFirst = i;
    } else if (c != ' ' && c != '\t') {
      break;
    }
  }
  return e;
}

void InkStory::Impl::MeasureCleanInside(std::string_view t, TextNode::TextShape& shape) {
  auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
  auto visible = [](unsigned char c) { return c > ' '; };
  size_t n = t.size(), lead = 0, trail = 0;
  while (lead < n && blank(t[lead])) ++lead;
  while (trail < n - lead && blank(t[n - 1 - trail])) ++trail;
  shape.cleanInside = false;
  if (lead > 0xFFFF || trail > 0xFFFF) return;
  for (size_t i = lead; i < n - trail; ++i) {
    unsigned char c = t[i];
    if (visible(c)) continue;
    // A single space between two visible characters stays as it is.
    if (c != ' ' || !visible(t[i - 1]) || !visible(t[i + 1])) return;
  }
  shape.cleanInside = true;
  shape.lead = static_cast<std::uint16_t>(lead);
  shape.trail = static_cast<std::uint16_t>(trail);
}

void InkStory::Impl::PushToOutput(OutputItem&& item) {
  if (item.kind == OutKind::Text) {
    const std::string_view str = item.Text();
    // A lone newline (every line's end) splits into itself.
    if (item.IsNewline()) {
      PushToOutputIndividual(std::move(item));
      state->Dirty();
      return;
    }
    const NewlineEdges edges = FindNewlineEdges(str);
    const int n = static_cast<int>(str.size());
    const int headFirst = edges.headFirst, headLast = edges.headLast;
    const int tailFirst = edges.tailFirst, tailLast = edges.tailLast;
    if (edges.Any()) {
      std::vector<std::string> parts;
      int innerStart = 0, innerEnd = n;
      if (headFirst != -1) {
        if (headFirst > 0) parts.emplace_back(str.substr(0, headFirst));
        parts.emplace_back("\n");
        innerStart = headLast + 1;
      }
      if (tailLast != -1) innerEnd = tailFirst;
      if (innerEnd > innerStart) parts.emplace_back(str.substr(innerStart, innerEnd - innerStart));
      if (tailLast != -1 && tailFirst > headLast) {
        parts.emplace_back("\n");
        if (tailLast < n - 1) parts.emplace_back(str.substr(tailLast + 1, n - tailLast - 1));
      }
      for (auto& p : parts) PushToOutputIndividual(OutputItem::TextOwned(std::move(p)));
      state->Dirty();
      return;
    }
  }
  PushToOutputIndividual(std::move(item));
  state->Dirty();
}

void InkStory::Impl::PushToOutputIndividual(OutputItem&& item) {
  auto& out = state->output;
  bool include = true;
  if (item.kind == OutKind::Glue) {
    TrimNewlinesFromOutput();
  } else if (item.kind == OutKind::Text) {
    int functionTrimIndex = -1;
    Element& cur = state->callStack.Current();
    if (cur.type == PushPop::Function) functionTrimIndex = cur.functionStartInOutput;
    int glueTrimIndex = -1;
    int last = LastGlueOrBeginString();
    if (last >= 0) {
      if (out[last].kind == OutKind::Glue) glueTrimIndex = last;
      else if (last >= functionTrimIndex) functionTrimIndex = -1;
    }
    int trimIndex = -1;
    if (glueTrimIndex != -1 && functionTrimIndex != -1) trimIndex = std::min(functionTrimIndex, glueTrimIndex);
    else if (glueTrimIndex != -1) trimIndex = glueTrimIndex;
    else trimIndex = functionTrimIndex;
    if (trimIndex != -1) {
      if (item.IsNewline()) {
        include = false;
      } else if (item.IsNonWhitespace()) {
        if (glueTrimIndex > -1) RemoveExistingGlue();
        if (functionTrimIndex > -1) {
          auto& els = state->callStack.Elements();
          for (int i = static_cast<int>(els.size()) - 1; i >= 0; --i) {
            if (els[i].type == PushPop::Function) els[i].functionStartInOutput = -1;
            else break;
          }
        }
      }
    } else if (item.IsNewline()) {
      bool drop = OutputEndsInNewline() || !OutputContainsContent();
      if (snapshot && lookaheadReusable_) {
        const size_t from = snapshotOutputSize_;
        if (drop != (OutputEndsInNewline(from) || !OutputContainsContent(from))) lookaheadReusable_ = false;
      }
      if (drop) include = false;
    }
  }
  if (include) {
    out.push_back(std::move(item));
    state->Dirty();
  }
}

int InkStory::Impl::LastGlueOrBeginString() {
  auto& out = state->output;
  const size_t size = out.size();
  if (state->glueScanRemovals != state->outputRemovals || state->glueScanSize > size) {
    state->glueScanIndex = -1;
    state->glueScanSize = 0;
  }
  for (size_t i = size; i > state->glueScanSize; --i)
    if (out[i - 1].kind == OutKind::Glue || out[i - 1].kind == OutKind::BeginString) {
      state->glueScanIndex = static_cast<int>(i - 1);
      break;
    }
  state->glueScanSize = size;
  state->glueScanRemovals = state->outputRemovals;
  return state->glueScanIndex;
}

void InkStory::Impl::TrimNewlinesFromOutput() {
  auto& out = state->output;
  int removeFrom = -1;
  for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i) {
    const auto& o = out[i];
    if (o.IsCommand() || o.IsNonWhitespace()) break;
    if (o.IsNewline()) removeFrom = i;
  }
  if (removeFrom >= 0) {
    std::vector<OutputItem> kept(std::make_move_iterator(out.begin()),
                                 std::make_move_iterator(out.begin() + removeFrom));
    for (size_t i = removeFrom; i < out.size(); ++i)
      if (!out[i].IsText()) kept.push_back(std::move(out[i]));
    out = std::move(kept);
    state->NoteRemoval(removeFrom);
  }
  state->Dirty();
}

void InkStory::Impl::RemoveExistingGlue() {
  auto& out = state->output;
  for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i) {
    if (out[i].kind == OutKind::Glue) {
      out.erase(out.begin() + i);
      state->NoteRemoval(i);
    } else if (out[i].IsCommand()) {
      break;
    }
  }
  state->Dirty();
}

bool InkStory::Impl::OutputEndsInNewline(size_t from) const {
  const auto& out = state->output;
  for (int i = static_cast<int>(out.size()) - 1; i >= static_cast<int>(from); --i) {
    if (out[i].IsCommand()) break;
    if (out[i].IsText()) {
      if (out[i].IsNewline()) return true;
      if (out[i].IsNonWhitespace()) break;
    }
  }
  return false;
}

bool InkStory::Impl::OutputContainsContent(size_t from) const {
  for (size_t i = from; i < state->output.size(); ++i)
    if (state->output[i].IsText()) return true;
  return false;
}

bool InkStory::Impl::InStringEvaluation() {
  if (state->stringEvalDirty) {
    // When the output was only appended to since the last answer, an open string
    // evaluation is still open and otherwise only the new items need a look.
    const size_t size = state->output.size();
    size_t from = 0;
    if (state->stringEvalRemovals == state->outputRemovals && state->stringEvalSize <= size) {
      if (state->inStringEval) from = size;
      else from = state->stringEvalSize;
    } else {
      state->inStringEval = false;
    }
    for (size_t i = size; i > from; --i)
      if (state->output[i - 1].kind == OutKind::BeginString) {
        state->inStringEval = true;
        break;
      }
    state->stringEvalSize = size;
    state->stringEvalRemovals = state->outputRemovals;
    state->stringEvalDirty = false;
  }
  return state->inStringEval;
}

void InkStory::Impl::PopFromOutput(int count) {
  state->output.resize(state->output.size() - std::min<size_t>(count, state->output.size()));
  state->NoteRemoval(state->output.size());
  state->Dirty();
}

const std::string& InkStory::Impl::TextOf(StoryState& st) {
  if (st.textDirty) {
    BuildText(st.output, st.text);
    st.textDirty = false;
  }
  return st.text;
}

void InkStory::Impl::BuildText(const std::vector<OutputItem>& output, std::string& sb) {
  size_t total = 0;
  for (auto& o : output) total += o.Text().size();
  sb.resize(total);
  char* d = sb.data();
  size_t w = 0;
  long in = 0;  // position in the joined text
  WhitespaceRules rules;
  bool inTag = false;
  for (auto& o : output) {
    if (o.kind == OutKind::BeginTag) inTag = true;
    else if (o.kind == OutKind::EndTag) inTag = false;
    if (inTag || o.kind != OutKind::Text) continue;
    const std::string_view t = o.Text();
    if (o.cleanInside) {
      const size_t middle = t.size() - o.lead - o.trail;
      if (o.lead) rules.Blank(in);
      in += o.lead;
      if (middle) {
        // Its first character is a visible one; the rest stays as it is.
        rules.Feed(t[o.lead], in, d, w);
        std::memcpy(d + w, t.data() + o.lead + 1, middle - 1);
        w += middle - 1;
        in += static_cast<long>(middle);
      }
      if (o.trail) rules.Blank(in);
      in += o.trail;
      continue;
    }
    for (char c : t) rules.Feed(c, in++, d, w);
  }
  sb.resize(w);
}

size_t InkStory::Impl::TagCount(const StoryState& st) {
  if (!st.tagsDirty) return st.tags.size();
  size_t count = 0;
  bool inTag = false, segment = false;
  for (auto& o : st.output) {
    if (o.kind == OutKind::BeginTag) {
      if (inTag && segment) ++count;
      segment = false;
      inTag = true;
    } else if (o.kind == OutKind::EndTag) {
      if (segment) ++count;
      segment = false;
      inTag = false;
    } else if (o.kind == OutKind::BeginString) {
    } else if (inTag) {
      if (o.kind == OutKind::Text && !o.Text().empty()) segment = true;
    } else if (o.kind == OutKind::Tag && !o.Text().empty()) {
      ++count;
    }
  }
  if (segment) ++count;
  return count;
}

const std::vector<std::string>& InkStory::Impl::TagsOf(StoryState& st) {
  if (st.tagsDirty) {
    BuildTags(st.output, st.tags);
    st.tagsDirty = false;
  }
  return st.tags;
}

void InkStory::Impl::BuildTags(const std::vector<OutputItem>& output, std::vector<std::string>& tags) {
  size_t count = 0;
  std::string* gathering = nullptr;  // the tag whose text is being gathered
  bool needsCleaning = false;        // not one piece that is clean with no edge blanks
  auto next = [&]() -> std::string& {
    if (count == tags.size()) tags.emplace_back();
    std::string& t = tags[count++];
    t.clear();
    return t;
  };
  // A tag gathered from text counts when that text is not empty (before cleaning).
  auto finish = [&]() {
    if (!gathering) return;
    if (gathering->empty()) --count;
    else if (needsCleaning) CleanOutputWhitespaceInPlace(*gathering);
    gathering = nullptr;
  };
  bool inTag = false;
  for (auto& o : output) {
    if (o.kind == OutKind::BeginTag) {
      finish();
      inTag = true;
    } else if (o.kind == OutKind::EndTag) {
      finish();
      inTag = false;
    } else if (o.kind == OutKind::BeginString) {
      // a command: neither text nor tag
    } else if (inTag) {
      if (o.kind == OutKind::Text) {
        const bool cleanAlone = o.cleanInside && o.lead == 0 && o.trail == 0;
        if (!gathering) {
          gathering = &next();
          needsCleaning = !cleanAlone;
        } else {
          needsCleaning = true;
        }
        *gathering += o.Text();
      }
    } else if (o.kind == OutKind::Tag && !o.Text().empty()) {
      next() = o.Text();
    }
  }
  finish();
  tags.resize(count);
}
