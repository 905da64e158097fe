#pragma once
// Text over SDL2_ttf: fonts found by family name through fontconfig, a glyph
// atlas per font and pixel size, and a layout engine with rich-text size and
// colour tags, word wrap, a visible-character limit, pages, and per-character
// quads whose vertex positions can be moved and pushed back to be drawn.
//
// Layout space: the text's own units with y up (world units for TextRenderer,
// canvas units for UI text). The layout box has its top-left corner at
// (box.x, box.y + box.height); lines run downwards from there.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/render.h"

// A font family by name, resolved through fontconfig; as a data asset:
//   { "type": "FontAsset", "fields": { "_family": "OpenDyslexic" } }
class FontAsset : public DataAsset {
 public:
  std::string _family = "DejaVu Sans";
  template <class B>
  static void Describe(B& t) { t.Field("_family", &FontAsset::_family); }
};

class Fonts {
 public:
  static constexpr const char* DefaultFamily = "DejaVu Sans";
  static constexpr const char* DyslexiaFamily = "OpenDyslexic";
  // The font file fontconfig picks for a family ("" when none is installed).
  // A family that fontconfig only approximates logs a warning once and uses its pick.
  static std::string FindFile(const std::string& family, bool bold = false, bool italic = false);
  // True when a file for the family is installed under that family name.
  static bool IsInstalled(const std::string& family);
};

enum class TextAlignment { Left, Center, Right };
template <>
struct EnumNames<TextAlignment> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Left", 0}, {"Center", 1}, {"Right", 2}};
};
enum class TextVerticalAlignment { Top, Middle, Bottom };
template <>
struct EnumNames<TextVerticalAlignment> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Top", 0}, {"Middle", 1}, {"Bottom", 2}};
};
// What happens to lines beyond the box's height.
enum class TextOverflow { Overflow, Truncate, Page };
template <>
struct EnumNames<TextOverflow> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Overflow", 0}, {"Truncate", 1}, {"Page", 2}};
};

// Vertex order of a character quad in its mesh.
enum TextQuadVertex { QuadBottomLeft = 0, QuadTopLeft = 1, QuadTopRight = 2, QuadBottomRight = 3 };

// One character of the parsed text (tags removed).
struct TextCharacterInfo {
  char32_t character = 0;
  bool isVisible = false;     // drawn: has a glyph, within the visible limit, on the shown page
  int vertexIndex = 0;        // first of its 4 vertices in its mesh (valid when it has a quad)
  int meshIndex = 0;          // which mesh (one per glyph atlas) holds its quad
  bool hasQuad = false;       // a glyph with pixels (not whitespace), whether drawn or not
  int lineNumber = 0;
  int pageNumber = 0;         // 0-based page this character falls on
  float pointSize = 0;        // size after <size> tags, in layout units
  Color color;
  Vector3 bottomLeft, topRight;  // the quad's corners as laid out (layout space)
  float xAdvance = 0;         // pen position after it
};

// The geometry of one glyph atlas: 4 vertices per quad.
struct TextMeshInfo {
  Texture* atlas = nullptr;
  std::vector<Vector3> vertices;  // editable; UpdateVertexData pushes them to drawing
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
};

struct TextLineInfo {
  int firstCharacter = 0, lastCharacter = -1;  // inclusive
  float ascender = 0, baseline = 0, width = 0;
  int page = 0;
};

// Laid-out text: set the inputs, read the layout, move vertices, draw.
class TextBlock {
 public:
  TextBlock();
  ~TextBlock();
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  void SetText(std::string_view utf8);
  const std::string& Text() const { return text_; }
  void SetFontFamily(std::string family);
  const std::string& FontFamily() const { return family_; }
  // Em size in layout units (before <size> tags).
  void SetFontSize(float size);
  float FontSize() const { return fontSize_; }
  void SetColor(Color c);
  Color GetColor() const { return color_; }
  void SetRichText(bool on);
  void SetAlignment(TextAlignment h, TextVerticalAlignment v = TextVerticalAlignment::Top);
  void SetWordWrap(bool on);
  void SetOverflow(TextOverflow mode);
  // The layout box; width 0 means no wrapping, height 0 means unbounded.
  void SetBox(Rect box);
  Rect Box() const { return box_; }
  // Line spacing factor (1 = the font's own line height).
  void SetLineSpacing(float factor);
  // Layout units to atlas pixels: glyphs are rasterised at size × this (default 1).
  void SetPixelsPerUnit(float ppu);
  // `ppu` rounded to a step of a quarter octave (2^(k/4)). Text seen at sizes that
  // change continuously (a perspective camera zooming) rasterises at these steps
  // only, so the glyph atlases and the re-layouts stay bounded while it zooms; its
  // quads keep their size in layout units, drawn at most 9 % off the screen's pixels.
  static float SteppedPixelsPerUnit(float ppu);

  // Characters beyond the limit are laid out but not drawn; negative: no limit.
  void SetMaxVisibleCharacters(int n);
  int MaxVisibleCharacters() const { return maxVisible_; }
  // Page overflow: the page shown, counted from 1; a page beyond the last shows nothing.
  void SetPageToDisplay(int page);
  int PageToDisplay() const { return pageToDisplay_; }
  // Pages of the laid-out text (1 without page overflow); 0 for an empty text.
  int PageCount();

  // Layout results (laid out on demand).
  int CharacterCount();
  const std::vector<TextCharacterInfo>& Characters();
  const std::vector<TextLineInfo>& Lines();
  std::vector<TextMeshInfo>& Meshes();
  // The text with tags removed (what the characters are).
  std::string ParsedText();
  // Size of the laid-out text (all pages) in layout units.
  Vector2 PreferredSize();

  // Rebuilds layout and meshes from the inputs now, discarding moved vertices.
  void ForceMeshUpdate();
  // Publishes the current (edited) vertex positions of every mesh to drawing.
  void UpdateVertexData();

  // Draws the visible quads; `toScreen` maps a layout point to screen pixels.
  void Draw(RenderContext& context, const std::function<Vector2(Vector3)>& toScreen, float alpha = 1.0f);

 private:
  struct Impl;
  void Dirty();
  void EnsureLayout();
  std::unique_ptr<Impl> impl_;
  std::string text_;
  std::string family_ = Fonts::DefaultFamily;
  float fontSize_ = 36;
  Color color_;
  bool rich_ = true, wrap_ = true;
  TextAlignment align_ = TextAlignment::Left;
  TextVerticalAlignment valign_ = TextVerticalAlignment::Top;
  TextOverflow overflow_ = TextOverflow::Overflow;
  Rect box_;
  float lineSpacing_ = 1, ppu_ = 1;
  int maxVisible_ = -1, pageToDisplay_ = 1;
  bool dirty_ = true;
};

// World-space text drawn by cameras like any renderer. Its box is centred on the
// object by `_pivot`, in world units; font size in world units.
class TextRenderer : public Renderer {
 public:
  std::string _text;
  Ref<FontAsset> _font;               // none: DejaVu Sans
  float _fontSize = 0.5f;             // world units
  Color _color;
  bool _richText = true, _wordWrap = true;
  TextAlignment _alignment = TextAlignment::Left;
  TextVerticalAlignment _verticalAlignment = TextVerticalAlignment::Top;
  TextOverflow _overflow = TextOverflow::Overflow;
  Vector2 _size = {4, 2};             // box size in world units
  Vector2 _pivot = {0.5f, 0.5f};      // box point at the object's position
  int _maxVisibleCharacters = -1;
  int _pageToDisplay = 1;

  template <class B>
  static void Describe(B& t) {
    Renderer::Describe(t);
    t.Field("_text", &TextRenderer::_text);
    t.Field("_font", &TextRenderer::_font);
    t.Field("_fontSize", &TextRenderer::_fontSize);
    t.Field("_color", &TextRenderer::_color);
    t.Field("_richText", &TextRenderer::_richText);
    t.Field("_wordWrap", &TextRenderer::_wordWrap);
    t.Field("_alignment", &TextRenderer::_alignment);
    t.Field("_verticalAlignment", &TextRenderer::_verticalAlignment);
    t.Field("_overflow", &TextRenderer::_overflow);
    t.Field("_size", &TextRenderer::_size);
    t.Field("_pivot", &TextRenderer::_pivot);
    t.Field("_maxVisibleCharacters", &TextRenderer::_maxVisibleCharacters);
    t.Field("_pageToDisplay", &TextRenderer::_pageToDisplay);
    t.Operation("SetText", &TextRenderer::SetText);
  }

  void SetText(std::string text) { _text = std::move(text); }
  const std::string& GetText() const { return _text; }
  void SetFont(FontAsset* font) { _font = font; }
  void SetFontSize(float s) { _fontSize = s; }
  void SetMaxVisibleCharacters(int n) { _maxVisibleCharacters = n; }
  void SetPageToDisplay(int p) { _pageToDisplay = p; }

  // The block with the component's fields applied (layout reads go through it).
  TextBlock& Block();
  int PageCount() { return Block().PageCount(); }
  const std::vector<TextCharacterInfo>& Characters() { return Block().Characters(); }
  void ForceMeshUpdate() { Block().ForceMeshUpdate(); }
  void UpdateVertexData() { Block().UpdateVertexData(); }

  Bounds WorldBounds() const override;
  void Draw(RenderContext& context, const Camera& camera) override;

 private:
  void Sync();
  TextBlock block_;
};

void RegisterTextTypes(TypeRegistry& registry);
