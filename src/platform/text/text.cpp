// Fonts through fontconfig, glyph atlases over SDL2_ttf, and the text layout.

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/text/text.h"

// ---------------------------------------------------------------------------
// Font lookup.

namespace {

// Goes through unsigned char because std::tolower has undefined behaviour for negative char
// values, which the bytes of non-ASCII UTF-8 text can be.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file fontconfig picked, and whether that font really carries the requested family name. A
// substitute has `file` set and `exact` false; with no match at all, `file` stays empty.
struct FontMatch {
  std::string file;
  bool exact = false;
};

// Asks fontconfig for the closest font and remembers the answer per family, weight and slant.
// Failed lookups are cached too, so a font installed while the program runs is not noticed.
FontMatch MatchFamily(const std::string& family, bool bold, bool italic) {
  static std::map<std::string, FontMatch> cache;
  std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  FontMatch result;
  // Loaded once, on the first uncached lookup, because scanning the installed fonts is slow. When
  // it fails it stays null and every lookup gives an empty result.
  static FcConfig* config = FcInitLoadConfigAndFonts();
  if (config) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitution steps must run before FcFontMatch: they apply the configured aliases and
    // fill in the properties the pattern leaves open.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pat, &res);
    if (match) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        result.file = reinterpret_cast<const char*>(file);
      FcChar8* fam = nullptr;
      // fontconfig answers with the nearest font even when the family is absent, so the name has
      // to be compared. A font may list several family names, for instance in different languages,
      // and a match on one of them is enough, ignoring ASCII case.
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
        if (fam && Lower(reinterpret_cast<const char*>(fam)) == Lower(family)) result.exact = true;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  cache[key] = result;
  return result;
}

}  // namespace

// Returns the matched file even when it belongs to a substitute family, and an empty string only
// when no file was found. The message is logged once per family, whatever styles are asked for
// later.
std::string Fonts::FindFile(const std::string& family, bool bold, bool italic) {
  FontMatch m = MatchFamily(family, bold, italic);
  if (!m.exact) {
    static std::set<std::string> warned;
    if (warned.insert(family).second) {
      if (m.file.empty()) Log::Error("Fonts: no font file found for family \"" + family + "\"");
      else Log::Warning("Fonts: family \"" + family + "\" is not installed; using " + m.file);
    }
  }
  return m.file;
}

// Judges by the regular style only; a family that matches just by substitution counts as not
// installed.
bool Fonts::IsInstalled(const std::string& family) { return MatchFamily(family, false, false).exact; }

// ---------------------------------------------------------------------------
// Glyph atlases.

namespace {

constexpr int kAtlasSize = 1024;
constexpr int kStyleBold = 1, kStyleItalic = 2;

// One square texture filled by shelf packing: cells go left to right along a row, and the next row
// starts below the tallest cell of the current one. Cells are never freed. Example: a 30 × 40 cell
// lands at (1, 1), the next at (32, 1), and if 40 stays the tallest, the following row starts at y
// = 42.
struct Atlas {
  std::unique_ptr<Texture> texture;
  int x = 1, y = 1, shelf = 0;
  // Reserves a w × h cell with a 1-pixel gap; false when full.
  bool Place(int w, int h, int& ox, int& oy) {
    if (x + w + 1 > kAtlasSize) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    // The width is tested as well because starting a new row does not help a cell wider than the
    // atlas. The largest cell that fits an empty atlas is 1022 × 1022.
    if (y + h + 1 > kAtlasSize || w + 2 > kAtlasSize) return false;
    ox = x;
    oy = y;
    x += w + 1;
    shelf = std::max(shelf, h);
    return true;
  }
};

// A cached character at one pixel size and style. `advance` is valid even without ink, so spaces
// and characters that could not be drawn still move the pen; the atlas fields count only when
// `hasInk` is true.
struct Glyph {
  bool hasInk = false;
  int atlas = -1;
  int ax = 0, ay = 0, w = 0, h = 0;  // ink cell in the atlas
  float inkX = 0, inkY = 0;           // ink top-left relative to (pen, ascent line), pixels, y down
  float advance = 0;                  // pixels
};

// A font at one pixel size and style with its glyphs. `font` may be null, in which case the
// metrics are estimates and its glyphs have no ink, but layout still works.
struct Face {
  TTF_Font* font = nullptr;
  int px = 0;
  float ascent = 0, descent = 0, lineSkip = 0;  // pixels; descent positive below the baseline
  std::unordered_map<char32_t, Glyph> glyphs;
};

// Process-wide store of faces and atlases shared by all text blocks. Nothing is evicted, so the
// Face, Glyph and texture pointers it hands out stay valid while blocks keep using them.
class GlyphCache {
 public:
  static GlyphCache& Get() {
    static GlyphCache c;
    return c;
  }
  ~GlyphCache() {
    for (auto& [k, f] : faces_)
      if (f->font) TTF_CloseFont(f->font);
  }

  // Finds or creates the face for a family, pixel size and style. It never returns null, and a
  // face whose font failed to open is cached as well, so the failure is logged once per key and
  // not at every layout.
  Face* FaceFor(const std::string& family, int px, int style) {
    // A size that rounds to zero or below still gives a usable one-pixel face, and the upper limit
    // bounds the glyph bitmaps.
    px = std::clamp(px, 1, 512);
    std::string key = family + "|" + std::to_string(px) + "|" + std::to_string(style);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
    auto face = std::make_unique<Face>();
    face->px = px;
    if (!TTF_WasInit() && TTF_Init() != 0) Log::Error(std::string("Text: cannot start SDL_ttf: ") + TTF_GetError());
    // Looks up the regular file for every style; bold and italic are then produced by SDL_ttf
    // through the style bits below. This is why `style` is part of the key although the file is
    // the same.
    std::string file = Fonts::FindFile(family);
    if (file.empty() && family != Fonts::DefaultFamily) file = Fonts::FindFile(Fonts::DefaultFamily);
    if (!file.empty()) face->font = TTF_OpenFont(file.c_str(), px);
    if (!face->font) {
      Log::Error("Text: cannot open font \"" + family + "\" (" + file + "): " + TTF_GetError());
    } else {
      int s = TTF_STYLE_NORMAL;
      if (style & kStyleBold) s |= TTF_STYLE_BOLD;
      if (style & kStyleItalic) s |= TTF_STYLE_ITALIC;
      TTF_SetFontStyle(face->font, s);
      face->ascent = float(TTF_FontAscent(face->font));
      // SDL_ttf reports the descent as a negative number; the layout adds it to the ascent, so it
      // is kept positive.
      face->descent = float(-TTF_FontDescent(face->font));
      face->lineSkip = float(TTF_FontLineSkip(face->font));
    }
    // Estimated metrics keep lines apart without a font: at 20 pixels the ascent is 16, the
    // descent 4 and the line step 24.
    if (!face->font) {
      face->ascent = px * 0.8f;
      face->descent = px * 0.2f;
      face->lineSkip = px * 1.2f;
    }
    Face* raw = face.get();
    faces_.emplace(key, std::move(face));
    return raw;
  }

  // Rasterises a character on first use, copies its ink into an atlas and caches the outcome,
  // including a glyph without ink. References into an unordered_map survive later insertions, so
  // the layout can hold the returned address while it requests more glyphs.
  const Glyph& GlyphFor(Face& face, char32_t ch) {
    if (auto it = face.glyphs.find(ch); it != face.glyphs.end()) return it->second;
    Glyph g;
    if (!face.font) {
      g.advance = face.px * 0.5f;
      return face.glyphs[ch] = g;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(face.font, ch, &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = float(adv);
    // Blank characters skip rendering and take no atlas space; only their advance matters.
    bool blank = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == 0xA0;
    // Rendered in white so that the vertex colour alone decides the final colour, and one cached
    // glyph serves every text colour.
    SDL_Surface* s = blank ? nullptr : TTF_RenderGlyph32_Blended(face.font, ch, SDL_Color{255, 255, 255, 255});
    if (s) {
      // The fixed 32-bit format puts alpha in the top byte, which the ink test and the copy below
      // depend on.
      SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      if (c) {
        // Trim to the inked pixels so that a character's quad is its letter.
        int x0 = c->w, y0 = c->h, x1 = -1, y1 = -1;
        for (int y = 0; y < c->h; ++y) {
          auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + y * c->pitch);
          for (int x = 0; x < c->w; ++x)
            if ((row[x] >> 24) != 0) {
              x0 = std::min(x0, x);
              x1 = std::max(x1, x);
              y0 = std::min(y0, y);
              y1 = std::max(y1, y);
            }
        }
        // Holds only if at least one pixel had alpha; otherwise the bounds keep their starting
        // values with x1 = -1.
        if (x1 >= x0 && y1 >= y0) {
          int w = x1 - x0 + 1, h = y1 - y0 + 1;
          int ax = 0, ay = 0, atlas = Place(w, h, ax, ay);
          if (atlas >= 0) {
            // The ink rows are repacked without gaps, since the surface's pitch and the trimmed
            // columns make the source rows longer than `w` pixels.
            std::vector<uint32_t> px(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y) {
              auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + (y0 + y) * c->pitch);
              for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = row[x0 + x];
            }
            atlases_[static_cast<size_t>(atlas)].texture->UpdatePixels(ax, ay, w, h, px.data());
            g.hasInk = true;
            g.atlas = atlas;
            g.ax = ax;
            g.ay = ay;
            g.w = w;
            g.h = h;
            // The rendered cell starts at the pen, shifted left by a negative left bearing.
            g.inkX = float(x0 + std::min(0, minx));
            g.inkY = float(y0);
          }
        }
        SDL_FreeSurface(c);
      }
    }
    return face.glyphs[ch] = g;
  }

  // `i` must be the atlas index of a glyph with ink; -1 is not accepted. The texture is owned
  // through a pointer, so its address does not change when the atlas list grows.
  Texture* AtlasTexture(int i) { return atlases_[static_cast<size_t>(i)].texture.get(); }

 private:
  // Tries every existing atlas in order before adding a new one, so small glyphs can still fill
  // room left in older ones. Returns the atlas index, or -1 when the cell does not fit even an
  // empty atlas.
  int Place(int w, int h, int& x, int& y) {
    for (size_t i = 0; i < atlases_.size(); ++i)
      if (atlases_[i].Place(w, h, x, y)) return static_cast<int>(i);
    Atlas a;
    a.texture = Texture::FromPixels(kAtlasSize, kAtlasSize, nullptr, "glyphs " + std::to_string(atlases_.size()));
    atlases_.push_back(std::move(a));
    return atlases_.back().Place(w, h, x, y) ? static_cast<int>(atlases_.size() - 1) : -1;
  }
  std::map<std::string, std::unique_ptr<Face>> faces_;
  std::vector<Atlas> atlases_;
};

// ---------------------------------------------------------------------------
// Rich text.

struct StyledChar {
  char32_t ch;
  float size;
  Color color;
  int style;
};


// Accepts a colour name, #RRGGBB or #RRGGBBAA, in upper or lower case and optionally quoted. `out`
// is written only on success. Example: "#ff8000" gives 255, 128 and 0, so about (1, 0.502, 0),
// with alpha 1 because the fourth value starts at 255.
bool ParseColor(std::string v, Color& out) {
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v = v.substr(1);
  if (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.pop_back();
  v = Lower(v);
  static const std::map<std::string, Color> named = {
      {"black", {0, 0, 0, 1}},          {"white", {1, 1, 1, 1}},        {"red", {1, 0, 0, 1}},
      {"green", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},         {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.5f, 0, 1}},      {"purple", {0.63f, 0.13f, 0.94f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}};
  if (auto it = named.find(v); it != named.end()) {
    out = it->second;
    return true;
  }
  if (v.size() != 7 && v.size() != 9) return false;
  if (v[0] != '#') return false;
  unsigned vals[4] = {0, 0, 0, 255};
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t k = 0; k < (v.size() - 1) / 2; ++k) {
    int hi = hex(v[1 + 2 * k]), lo = hex(v[2 + 2 * k]);
    if (hi < 0 || lo < 0) return false;
    vals[k] = static_cast<unsigned>(hi * 16 + lo);
  }
  out = {vals[0] / 255.0f, vals[1] / 255.0f, vals[2] / 255.0f, vals[3] / 255.0f};
  return true;
}

// Tags understood: <size=N%>, <size=N>, </size>, <color=#RRGGBB[AA]|name>, </color>,
// <b>, </b>, <i>, </i>, <br>; <u> and <s> are accepted and ignored. Anything else
// between angle brackets is shown as written.
std::vector<StyledChar> ParseRich(const std::vector<char32_t>& text, bool rich, float baseSize, Color baseColor) {
  std::vector<StyledChar> out;
  out.reserve(text.size());
  // The first entry of each stack is the block's own setting and is never popped, so `back()` is
  // always valid and surplus closing tags do nothing.
  std::vector<float> sizes{baseSize};
  std::vector<Color> colors{baseColor};
  // Bold and italic are counted, not switched: in "<b><b>x</b>y</b>" the y is still bold.
  int bold = 0, italic = 0;
  auto style = [&] { return (bold > 0 ? kStyleBold : 0) | (italic > 0 ? kStyleItalic : 0); };
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (rich && ch == '<') {
      // The search for the closing bracket gives up at another '<' or 64 characters on. In "a < b
      // <i>c" the first '<' is therefore shown and the later tag still works.
      size_t close = i + 1;
      while (close < text.size() && text[close] != '>' && text[close] != '<' && close - i < 64) ++close;
      if (close < text.size() && text[close] == '>') {
        std::string tag;
        // Non-ASCII characters become '?', so they cannot be mistaken for part of a known tag.
        for (size_t k = i + 1; k < close; ++k) tag += text[k] < 0x80 ? static_cast<char>(text[k]) : '?';
        std::string lower = Lower(tag);
        bool handled = true;
        // Percentages and em refer to the block's base size, not to the enclosing tag: with a base
        // of 40, <size=50%> gives 20 even inside another size tag. A plain number or one ending in
        // px is taken as it is.
        if (lower.rfind("size=", 0) == 0) {
          std::string v = lower.substr(5);
          char* end = nullptr;
          float n = std::strtof(v.c_str(), &end);
          if (end == v.c_str()) handled = false;
          else if (*end == '%') sizes.push_back(baseSize * n / 100.0f);
          else if (std::string(end) == "em") sizes.push_back(baseSize * n);
          else if (*end == 0 || std::string(end) == "px") sizes.push_back(n);
          else handled = false;
        } else if (lower == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else if (lower.rfind("color=", 0) == 0) {
          Color c;
          if (ParseColor(tag.substr(6), c)) colors.push_back(c);
          else handled = false;
        } else if (lower.size() == 7 && lower[0] == '#') {
          Color c;
          if (ParseColor(tag, c)) colors.push_back(c);
          else handled = false;
        } else if (lower == "/color") {
          if (colors.size() > 1) colors.pop_back();
        } else if (lower == "b") ++bold;
        else if (lower == "/b") bold = std::max(0, bold - 1);
        else if (lower == "i") ++italic;
        else if (lower == "/i") italic = std::max(0, italic - 1);
        else if (lower == "u" || lower == "/u" || lower == "s" || lower == "/s") {
        } else if (lower == "br") {
          // Becomes a real newline character, so it counts in the character indices and in the
          // parsed text.
          out.push_back({U'\n', sizes.back(), colors.back(), style()});
        } else {
          handled = false;
        }
        // A handled tag is skipped whole. Otherwise only the '<' is emitted below and scanning
        // goes on with the next character, which shows the unknown tag as written.
        if (handled) {
          i = close;
          continue;
        }
      }
    }
    out.push_back({ch, sizes.back(), colors.back(), style()});
  }
  return out;
}

// The places where a line may break. The no-break space (0xA0) is left out on purpose of its
// meaning, and newline is handled separately by the layout.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

}  // namespace

// ---------------------------------------------------------------------------
// The text block.

struct TextBlock::Impl {
  std::vector<TextCharacterInfo> chars;
  std::vector<TextLineInfo> lines;
  std::vector<TextMeshInfo> meshes;
  std::vector<std::vector<Vector3>> drawn;  // published vertex positions per mesh
  std::vector<int> meshOfAtlas;             // atlas index -> mesh index (-1 unused)
  std::string parsed;
  int pages = 0;
  Vector2 preferred;
  std::vector<RenderVertex> verts;
  std::vector<int> indices;
};

TextBlock::TextBlock() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
TextBlock::~TextBlock() = default;

// The setters only mark the layout as stale, and only on a real change. The work happens once, at
// the next access or draw, however many settings changed in between.
void TextBlock::Dirty() { dirty_ = true; }
void TextBlock::SetText(std::string_view utf8) {
  if (text_ != utf8) { text_ = std::string(utf8); Dirty(); }
}
void TextBlock::SetFontFamily(std::string family) {
  if (family.empty()) family = Fonts::DefaultFamily;
  if (family_ != family) { family_ = std::move(family); Dirty(); }
}
void TextBlock::SetFontSize(float size) {
  if (fontSize_ != size) { fontSize_ = size; Dirty(); }
}
void TextBlock::SetColor(Color c) {
  if (!(color_ == c)) { color_ = c; Dirty(); }
}
void TextBlock::SetRichText(bool on) {
  if (rich_ != on) { rich_ = on; Dirty(); }
}
void TextBlock::SetAlignment(TextAlignment h, TextVerticalAlignment v) {
  if (align_ != h || valign_ != v) { align_ = h; valign_ = v; Dirty(); }
}
void TextBlock::SetWordWrap(bool on) {
  if (wrap_ != on) { wrap_ = on; Dirty(); }
}
void TextBlock::SetOverflow(TextOverflow mode) {
  if (overflow_ != mode) { overflow_ = mode; Dirty(); }
}
void TextBlock::SetBox(Rect box) {
  if (!(box_ == box)) { box_ = box; Dirty(); }
}
void TextBlock::SetLineSpacing(float f) {
  if (lineSpacing_ != f) { lineSpacing_ = f; Dirty(); }
}
// Rounds to the nearest quarter power of two, so a smoothly changing scale asks for only a few
// font sizes, four per doubling. Example: for 3, log2 is 1.585, times 4 is 6.34, rounded 6, and 2
// to the power 1.5 gives about 2.83. Values that are not positive and finite are returned
// unchanged.
float TextBlock::SteppedPixelsPerUnit(float ppu) {
  if (!(ppu > 0) || !std::isfinite(ppu)) return ppu;
  return std::exp2(std::round(std::log2(ppu) * 4) / 4);
}

void TextBlock::SetPixelsPerUnit(float ppu) {
  if (ppu <= 0) ppu = 1;
  // The tolerance is relative: at 100 a change of up to 0.01 is ignored, which spares a new layout
  // for rounding noise.
  if (std::fabs(ppu_ - ppu) > 1e-4f * ppu) { ppu_ = ppu; Dirty(); }
}
void TextBlock::SetMaxVisibleCharacters(int n) {
  if (maxVisible_ != n) { maxVisible_ = n; Dirty(); }
}
void TextBlock::SetPageToDisplay(int page) {
  if (pageToDisplay_ != page) { pageToDisplay_ = page; Dirty(); }
}

int TextBlock::PageCount() { EnsureLayout(); return impl_->pages; }
int TextBlock::CharacterCount() { EnsureLayout(); return static_cast<int>(impl_->chars.size()); }
const std::vector<TextCharacterInfo>& TextBlock::Characters() { EnsureLayout(); return impl_->chars; }
const std::vector<TextLineInfo>& TextBlock::Lines() { EnsureLayout(); return impl_->lines; }
// The vertices may be edited through this reference, but Draw uses them only after
// UpdateVertexData. The next layout rebuilds the meshes and discards such edits.
std::vector<TextMeshInfo>& TextBlock::Meshes() { EnsureLayout(); return impl_->meshes; }
std::string TextBlock::ParsedText() { EnsureLayout(); return impl_->parsed; }
Vector2 TextBlock::PreferredSize() { EnsureLayout(); return impl_->preferred; }

void TextBlock::EnsureLayout() {
  if (dirty_) ForceMeshUpdate();
}

// Publishes edited vertex positions to the copy Draw reads. If a setting changed since the last
// layout, that layout runs first and replaces the edits.
void TextBlock::UpdateVertexData() {
  EnsureLayout();
  for (size_t m = 0; m < impl_->meshes.size(); ++m) impl_->drawn[m] = impl_->meshes[m].vertices;
}

// Rebuilds everything from the text and settings: tags to styled characters, glyphs and advances,
// line spans, vertical placement and pages, then character records and quads. Layout units have y
// pointing up, while glyph and atlas pixels have y pointing down. Empty text leaves all results
// empty, with zero pages.
void TextBlock::ForceMeshUpdate() {
  dirty_ = false;
  Impl& I = *impl_;
  I.chars.clear();
  I.lines.clear();
  I.meshes.clear();
  I.drawn.clear();
  I.meshOfAtlas.clear();
  I.parsed.clear();
  I.pages = 0;
  I.preferred = {};

  GlyphCache& cache = GlyphCache::Get();
  std::vector<StyledChar> styled = ParseRich(Utf8::Decode(text_), rich_, fontSize_, color_);
  size_t n = styled.size();
  if (n == 0) return;

  // Glyphs and advances, in layout units.
  std::vector<Face*> faces(n);
  std::vector<const Glyph*> glyphs(n);
  std::vector<float> adv(n);
  for (size_t i = 0; i < n; ++i) {
    // Glyphs are rasterised at the size they take up in pixels: size 18 at 1.5 pixels per unit
    // uses a 27-pixel face.
    int px = static_cast<int>(std::lround(styled[i].size * ppu_));
    faces[i] = cache.FaceFor(family_, px, styled[i].style);
    // Scale from the rasterised pixel size back to the exact requested size.
    glyphs[i] = &cache.GlyphFor(*faces[i], styled[i].ch == '\n' ? U' ' : styled[i].ch);
    adv[i] = styled[i].ch == '\n' ? 0 : glyphs[i]->advance / ppu_;
    Utf8::Append(I.parsed, styled[i].ch);
  }

  // Lines by word wrap.
  struct LineSpan { size_t start, end; };
  std::vector<LineSpan> spans;
  // Pen positions are relative to the start of the line; alignment is added later, once the line
  // widths are known.
  std::vector<float> pen(n, 0);
  float width = box_.width;
  bool wrapping = wrap_ && width > 0;
  size_t lineStart = 0;
  long lastSpace = -1;
  float x = 0;
  for (size_t i = 0; i < n; ++i) {
    char32_t ch = styled[i].ch;
    if (ch == '\n') {
      pen[i] = x;
      spans.push_back({lineStart, i + 1});
      lineStart = i + 1;
      lastSpace = -1;
      x = 0;
      continue;
    }
    // Spaces may hang past the edge without causing a break. The test against `lineStart` keeps at
    // least one character on each line, so a glyph wider than the box cannot produce empty lines
    // endlessly.
    if (wrapping && !IsSpace(ch) && x + adv[i] > width + 1e-4f && i > lineStart) {
      // Breaks after the last space of the line or, in a word with none before it, right at this
      // character.
      size_t breakAt = (lastSpace >= static_cast<long>(lineStart)) ? static_cast<size_t>(lastSpace) + 1 : i;
      spans.push_back({lineStart, breakAt});
      lineStart = breakAt;
      lastSpace = -1;
      x = 0;
      // The part of the word already placed moves to the new line and its pens are recomputed.
      // With a width of 14 and advances of 4, "a bcd" overflows at c: the line breaks before b, b
      // moves from pen 8 to 0, and c gets 4.
      for (size_t j = breakAt; j < i; ++j) {
        pen[j] = x;
        x += adv[j];
      }
    }
    pen[i] = x;
    x += adv[i];
    if (IsSpace(ch)) lastSpace = static_cast<long>(i);
  }
  // Always added, so text ending in a newline gets a final empty line whose start equals its end.
  spans.push_back({lineStart, n});

  // Vertical placement and pages.
  float height = box_.height;
  bool paging = overflow_ == TextOverflow::Page && height > 0;
  bool truncating = overflow_ == TextOverflow::Truncate && height > 0;
  struct LinePlace { float ascent, descent, skip, top; int page; bool cut; float width; };
  std::vector<LinePlace> place;
  float cursor = 0;
  int page = 0;
  bool linesOnPage = false;
  for (auto& s : spans) {
    LinePlace p{0, 0, 0, 0, 0, false, 0};
    Face* ref = cache.FaceFor(family_, static_cast<int>(std::lround(fontSize_ * ppu_)), 0);
    // An empty line has no characters to measure, so it takes its height from the block's own font
    // at the base size.
    if (s.start == s.end) {
      p.ascent = ref->ascent / ppu_;
      p.descent = ref->descent / ppu_;
      p.skip = ref->lineSkip / ppu_;
    }
    for (size_t i = s.start; i < s.end; ++i) {
      p.ascent = std::max(p.ascent, faces[i]->ascent / ppu_);
      p.descent = std::max(p.descent, faces[i]->descent / ppu_);
      p.skip = std::max(p.skip, faces[i]->lineSkip / ppu_);
      // Ends at the last character that is not a space, so trailing spaces do not shift centred or
      // right-aligned lines.
      if (!IsSpace(styled[i].ch) && styled[i].ch != '\n') p.width = pen[i] + adv[i];
    }
    p.skip *= lineSpacing_;
    // The first line is accepted even if it is taller than the box. The test uses ascent plus
    // descent, not the line step, so spacing below the last line costs no room. With height 50,
    // ascent 16, descent 4 and step 24, lines start at 0 and 24; the third would end at 68 and
    // opens a new page or is cut.
    if ((paging || truncating) && linesOnPage && cursor + p.ascent + p.descent > height + 1e-4f) {
      if (paging) {
        ++page;
        cursor = 0;
      } else {
        p.cut = true;
      }
    }
    p.top = cursor;
    p.page = page;
    cursor += p.skip;
    linesOnPage = true;
    place.push_back(p);
  }
  I.pages = page + 1;

  // Vertical alignment per page: the height of the lines on that page.
  std::vector<float> pageHeight(static_cast<size_t>(I.pages), 0);
  // Cut lines are left out so that the visible lines alone are aligned in the box.
  for (auto& p : place)
    if (!p.cut) pageHeight[static_cast<size_t>(p.page)] = std::max(pageHeight[static_cast<size_t>(p.page)], p.top + p.ascent + p.descent);
  float boxTop = box_.y + box_.height;
  float maxWidth = 0, totalHeight = 0;
  // Pages are numbered from 0 inside and from 1 in the setting; a negative value here turns the
  // page filter off.
  int shownPage = overflow_ == TextOverflow::Page ? pageToDisplay_ - 1 : -1;

  I.chars.resize(n);
  I.meshOfAtlas.clear();
  for (size_t li = 0; li < spans.size(); ++li) {
    const LineSpan& s = spans[li];
    const LinePlace& p = place[li];
    float vOffset = 0;
    if (height > 0) {
      // Negative when the text is taller than the box: middle alignment then overflows at both
      // ends, and bottom alignment at the top.
      float free = height - pageHeight[static_cast<size_t>(p.page)];
      if (valign_ == TextVerticalAlignment::Middle) vOffset = free * 0.5f;
      else if (valign_ == TextVerticalAlignment::Bottom) vOffset = free;
    }
    float baseline = boxTop - vOffset - p.top - p.ascent;
    float k = align_ == TextAlignment::Center ? 0.5f : (align_ == TextAlignment::Right ? 1.0f : 0.0f);
    // Without a box width the line is placed around the box's x: starting there, centred on it or
    // ending at it. With width 100 and a centred line of 40, the left edge is 30 from the box.
    float left = width > 0 ? box_.x + (width - p.width) * k : box_.x - p.width * k;
    maxWidth = std::max(maxWidth, p.width);
    totalHeight = std::max(totalHeight, p.top + p.ascent + p.descent);
    TextLineInfo line;
    line.firstCharacter = static_cast<int>(s.start);
    line.lastCharacter = static_cast<int>(s.end) - 1;
    line.ascender = baseline + p.ascent;
    line.baseline = baseline;
    line.width = p.width;
    line.page = p.page;
    I.lines.push_back(line);
    for (size_t i = s.start; i < s.end; ++i) {
      TextCharacterInfo& c = I.chars[i];
      const Glyph& g = *glyphs[i];
      const Face& f = *faces[i];
      c.character = styled[i].ch;
      c.lineNumber = static_cast<int>(li);
      c.pageNumber = p.page;
      c.pointSize = styled[i].size;
      c.color = styled[i].color;
      c.xAdvance = left + pen[i] + adv[i];
      float gx = left + pen[i] + g.inkX / ppu_;
      float cellTop = baseline + f.ascent / ppu_;
      c.bottomLeft = {gx, cellTop - (g.inkY + g.h) / ppu_, 0};
      c.topRight = {gx + g.w / ppu_, cellTop - g.inkY / ppu_, 0};
      c.hasQuad = g.hasInk && styled[i].ch != '\n';
      // The limit counts every character, spaces and newlines included, and has no influence on
      // where lines break.
      bool withinLimit = maxVisible_ < 0 || static_cast<int>(i) < maxVisible_;
      bool onPage = shownPage < 0 || p.page == shownPage;
      // Hidden characters still get their quad in the mesh. Only this flag keeps them from being
      // drawn, so vertex indices do not depend on visibility.
      c.isVisible = c.hasQuad && withinLimit && onPage && !p.cut;
      if (!c.hasQuad) continue;
      if (static_cast<size_t>(g.atlas) >= I.meshOfAtlas.size()) I.meshOfAtlas.resize(static_cast<size_t>(g.atlas) + 1, -1);
      int& mi = I.meshOfAtlas[static_cast<size_t>(g.atlas)];
      // One mesh per atlas in use, created when its first glyph appears, so each mesh can be drawn
      // with a single texture.
      if (mi < 0) {
        mi = static_cast<int>(I.meshes.size());
        I.meshes.push_back({});
        I.meshes.back().atlas = cache.AtlasTexture(g.atlas);
      }
      TextMeshInfo& m = I.meshes[static_cast<size_t>(mi)];
      c.meshIndex = mi;
      c.vertexIndex = static_cast<int>(m.vertices.size());
      // Corner order is bottom left, top left, top right, bottom right; the texture coordinates
      // and Draw's indices rely on it. The bottom corners take v1 because atlas rows run
      // downwards.
      m.vertices.push_back({c.bottomLeft.x, c.bottomLeft.y, 0});
      m.vertices.push_back({c.bottomLeft.x, c.topRight.y, 0});
      m.vertices.push_back({c.topRight.x, c.topRight.y, 0});
      m.vertices.push_back({c.topRight.x, c.bottomLeft.y, 0});
      float u0 = float(g.ax) / kAtlasSize, u1 = float(g.ax + g.w) / kAtlasSize;
      float v0 = float(g.ay) / kAtlasSize, v1 = float(g.ay + g.h) / kAtlasSize;
      m.uvs.push_back({u0, v1});
      m.uvs.push_back({u0, v0});
      m.uvs.push_back({u1, v0});
      m.uvs.push_back({u1, v1});
      for (int k4 = 0; k4 < 4; ++k4) m.colors.push_back(c.color);
    }
  }
  // The widest line and the tallest page, cut lines included, so the size tells how much room the
  // text would need.
  I.preferred = {maxWidth, totalHeight};
  I.drawn.resize(I.meshes.size());
  for (size_t m = 0; m < I.meshes.size(); ++m) I.drawn[m] = I.meshes[m].vertices;
}

// Draws one batch per mesh from the published positions, while colours are read directly from the
// mesh. `toScreen` is applied to each vertex here, so moving the block needs no new layout.
void TextBlock::Draw(RenderContext& context, const std::function<Vector2(Vector3)>& toScreen, float alpha) {
  EnsureLayout();
  Impl& I = *impl_;
  for (size_t m = 0; m < I.meshes.size(); ++m) {
    const TextMeshInfo& mesh = I.meshes[m];
    const std::vector<Vector3>& pos = I.drawn[m];
    I.verts.clear();
    I.indices.clear();
    for (const TextCharacterInfo& c : I.chars) {
      if (!c.isVisible || c.meshIndex != static_cast<int>(m)) continue;
      int base = static_cast<int>(I.verts.size());
      for (int k = 0; k < 4; ++k) {
        size_t vi = static_cast<size_t>(c.vertexIndex + k);
        if (vi >= pos.size()) break;
        Color col = mesh.colors[vi];
        col.a *= alpha;
        I.verts.push_back({toScreen(pos[vi]), col, mesh.uvs[vi]});
      }
      // Edited vertices may be fewer than the layout made; an incomplete quad is removed so that
      // the indices always refer to four vertices.
      if (static_cast<int>(I.verts.size()) != base + 4) {
        I.verts.resize(static_cast<size_t>(base));
        continue;
      }
      I.indices.insert(I.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (!I.verts.empty())
      context.DrawGeometry(mesh.atlas, I.verts.data(), static_cast<int>(I.verts.size()), I.indices.data(),
                           static_cast<int>(I.indices.size()));
  }
}
