// Fonts, rich-text size tags, the visible-character limit, pages, wrapping and
// per-character vertices.

#include <algorithm>
#include <set>

#include "platform/text/text.h"
#include "support/game_test.h"

namespace {

// Records what a text block draws.
class RecordingContext final : public RenderContext {
 public:
  int Width() const override { return 1000; }
  int Height() const override { return 1000; }
  void DrawQuad(const QuadDraw&) override {}
  // Keeps the vertices of successive calls in drawing order and ignores indices, texture and blend
  // mode. Tests can therefore find a glyph's corners by position: four per drawn character.
  void DrawGeometry(Texture*, const RenderVertex* v, int n, const int*, int, BlendMode) override {
    vertices.insert(vertices.end(), v, v + n);
  }
  void FillRect(const Rect&, Color, BlendMode) override {}
  void SetClip(const Rect&) override {}
  std::vector<RenderVertex> vertices;
};

class TextTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterTextTypes(Registry());
    GameTest::SetUp();
    // The expected sizes below build on this base: 200% gives 40 and 50% gives 10.
    block_.SetFontSize(20);
  }
  // Returns the indices of characters that would be drawn now, counted in the parsed text, so
  // recognised tags take up no index.
  std::vector<int> VisibleIndices() {
    std::vector<int> out;
    auto& chars = block_.Characters();
    for (size_t i = 0; i < chars.size(); ++i)
      if (chars[i].isVisible) out.push_back(static_cast<int>(i));
    return out;
  }
  // Layout coordinates grow upwards, so top minus bottom is positive.
  static float Height(const TextCharacterInfo& c) { return c.topRight.y - c.bottomLeft.y; }
  TextBlock block_;
};

TEST_F(TextTest, FontsAreFoundByFamily) {
  EXPECT_TRUE(Fonts::IsInstalled(Fonts::DefaultFamily));
  EXPECT_TRUE(Fonts::IsInstalled(Fonts::DyslexiaFamily));
  EXPECT_NE(Fonts::FindFile("DejaVu Sans").find("DejaVuSans"), std::string::npos);
  EXPECT_NE(Fonts::FindFile("OpenDyslexic").find("OpenDyslexic"), std::string::npos);
  // An unknown family falls back to fontconfig's pick, with one warning.
  EXPECT_FALSE(Fonts::FindFile("No Such Family Pw").empty());
  // The repeated lookup is what tests the single warning: the count below would be 2 if each call
  // logged.
  Fonts::FindFile("No Such Family Pw");
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "\"No Such Family Pw\" is not installed"), 1);
}

TEST_F(TextTest, TheDyslexiaFontLaysOutDifferently) {
  block_.SetText("Hello");
  float regular = block_.PreferredSize().x;
  block_.SetFontFamily(Fonts::DyslexiaFamily);
  float dyslexic = block_.PreferredSize().x;
  EXPECT_GT(regular, 0);
  EXPECT_NE(regular, dyslexic);
}

TEST_F(TextTest, SizeTagsScaleTheirCharactersAndAreNotCharacters) {
  // The first and last characters lie outside the tag, so each case also shows that the size
  // applies to the middle alone and ends with the tag.
  struct Case {
    const char* text;
    const char* parsed;
    float middleSize;  // pointSize of the character at index 1
  };
  const Case cases[] = {
      {"x<size=200%>x</size>x", "xxx", 40},
      {"x<size=50%>x</size>x", "xxx", 10},
      {"x<SIZE=150%>x</size>x", "xxx", 30},
      {"x<size=12>x</size>x", "xxx", 12},
      {"x<size=200%><size=50%>x</size></size>x", "xxx", 10},  // percentages of the base size
      {"x<color=#ff0000>x</color>x", "xxx", 20},
      {"x<wave>x", "x<wave>x", 20},  // unknown tags stay text
      {"x<size=abc>x", "x<size=abc>x", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    block_.SetText(c.text);
    EXPECT_EQ(block_.ParsedText(), c.parsed);
    // Stops the test before index 1 is read if parsing produced too few characters.
    ASSERT_GE(block_.CharacterCount(), 3);
    EXPECT_FLOAT_EQ(block_.Characters()[1].pointSize, c.middleSize);
    EXPECT_FLOAT_EQ(block_.Characters().back().pointSize, 20);  // the tag closed
  }
  block_.SetText("x<size=200%>x</size>x");
  auto& ch = block_.Characters();
  // The tolerance allows for glyph boxes that do not scale exactly with the point size.
  EXPECT_NEAR(Height(ch[1]) / Height(ch[0]), 2.0f, 0.15f);
  // The bigger character sits on the same baseline.
  EXPECT_NEAR(ch[1].bottomLeft.y, ch[0].bottomLeft.y, 1.0f);
  // With rich text off the tags are characters.
  block_.SetRichText(false);
  EXPECT_EQ(block_.ParsedText(), "x<size=200%>x</size>x");
}

TEST_F(TextTest, ColourTagsColourTheirCharacters) {
  block_.SetColor({1, 1, 1, 1});
  block_.SetText("a<color=#00FF0080>b</color><color=red>c</color>");
  auto& ch = block_.Characters();
  ASSERT_EQ(ch.size(), 3u);
  EXPECT_EQ(ch[0].color, (Color{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(ch[1].color.g, 1);
  // The last two hex digits are the alpha: 80 is 128, and 128 / 255 is about 0.502. A named colour
  // without alpha, like red, comes out opaque.
  EXPECT_NEAR(ch[1].color.a, 128 / 255.0f, 1e-4f);
  EXPECT_EQ(ch[2].color, (Color{1, 0, 0, 1}));
}

TEST_F(TextTest, VisibleCharacterLimitCountsCharactersWithoutTags) {
  block_.SetText("<size=150%>Hi</size>, you.");
  struct Case {
    int limit;
    std::vector<int> visible;
  };
  // Indices: H0 i1 ,2 ' '3 y4 o5 u6 .7 (the space is never drawn).
  const Case cases[] = {{-1, {0, 1, 2, 4, 5, 6, 7}}, {0, {}}, {3, {0, 1, 2}}, {4, {0, 1, 2}}, {5, {0, 1, 2, 4}},
                        {100, {0, 1, 2, 4, 5, 6, 7}}};
  for (const Case& c : cases) {
    block_.SetMaxVisibleCharacters(c.limit);
    EXPECT_EQ(VisibleIndices(), c.visible) << "limit " << c.limit;
  }
  // The count is that of the whole text; the limit changes only what is visible.
  EXPECT_EQ(block_.CharacterCount(), 8);
  EXPECT_FALSE(block_.Characters()[3].hasQuad);
  // Hidden characters keep their layout (they just are not drawn).
  block_.SetMaxVisibleCharacters(0);
  // Having a quad means the glyph has a shape and a place in the layout; being visible also takes
  // the limit into account.
  EXPECT_TRUE(block_.Characters()[7].hasQuad);
  EXPECT_GT(block_.Characters()[7].bottomLeft.x, block_.Characters()[0].bottomLeft.x);
}

TEST_F(TextTest, WordWrapKeepsLinesInsideTheBox) {
  // Only the width matters here: the zero height does not cut lines off in the default overflow
  // mode.
  block_.SetBox(Rect(0, 0, 150, 0));
  block_.SetText("the quick brown frog jumps over the lazy note again and again");
  auto& lines = block_.Lines();
  // Without several lines the checks below would pass without testing a break.
  ASSERT_GE(lines.size(), 3u);
  for (auto& l : lines) EXPECT_LE(l.width, 150.0f + 1e-3f);
  // Breaks fall at spaces: every line after the first starts with a letter.
  auto& ch = block_.Characters();
  // The space at a break therefore stays with the line before it instead of indenting the next
  // one.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(ch[static_cast<size_t>(lines[i].firstCharacter)].character, U' ');
  // A word longer than the line is broken inside.
  block_.SetText("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
  // These 52 letters contain no space, so the only way to respect the width is to break inside the
  // word.
  EXPECT_GE(block_.Lines().size(), 2u);
  for (auto& l : block_.Lines()) EXPECT_LE(l.width, 150.0f + 1e-3f);
}

TEST_F(TextTest, PagesSplitLinesByTheBoxHeight) {
  block_.SetOverflow(TextOverflow::Page);
  block_.SetText("one\ntwo\nthree\nfour\nfive");
  // Room for two lines of a 20-unit font.
  float lineHeight = 0;
  {
    TextBlock probe;
    probe.SetFontSize(20);
    probe.SetText("x\nx");
    // Measured from a separate block with the same font size, so the test does not depend on the
    // font's metrics. Upward coordinates make the first baseline the larger one.
    lineHeight = probe.Lines()[0].baseline - probe.Lines()[1].baseline;
  }
  // A height of 2.2 lines holds two lines but not three, so five lines split 2 + 2 + 1 into three
  // pages. The factor keeps the test away from rounding at exactly two.
  block_.SetBox(Rect(0, 0, 400, lineHeight * 2.2f));
  EXPECT_EQ(block_.PageCount(), 3);
  auto& lines = block_.Lines();
  ASSERT_EQ(lines.size(), 5u);
  // Page numbers on lines start at 0, while SetPageToDisplay counts from 1.
  EXPECT_EQ(lines[0].page, 0);
  EXPECT_EQ(lines[2].page, 1);
  EXPECT_EQ(lines[4].page, 2);
  // Every page starts at the top of the box.
  EXPECT_FLOAT_EQ(lines[2].baseline, lines[0].baseline);

  auto visibleText = [&] {
    std::u32string s;
    // Reads the characters again on each call, so it reflects the page chosen last. Line breaks
    // are not visible characters, which is why the words run together.
    for (auto& c : block_.Characters())
      if (c.isVisible) s += c.character;
    return s;
  };
  block_.SetPageToDisplay(1);
  EXPECT_EQ(visibleText(), U"onetwo");
  block_.SetPageToDisplay(2);
  EXPECT_EQ(visibleText(), U"threefour");
  block_.SetPageToDisplay(3);
  EXPECT_EQ(visibleText(), U"five");
  block_.SetPageToDisplay(4);  // beyond the last page: nothing
  EXPECT_EQ(visibleText(), U"");

  block_.SetText("");
  // Empty text has no page at all, while any single line makes one.
  EXPECT_EQ(block_.PageCount(), 0);
  block_.SetText("short");
  EXPECT_EQ(block_.PageCount(), 1);
  block_.SetOverflow(TextOverflow::Overflow);
  block_.SetText("one\ntwo\nthree\nfour\nfive");
  // The same five lines in the same box count as one page once overflow no longer splits them.
  EXPECT_EQ(block_.PageCount(), 1);
}

TEST_F(TextTest, MovedVerticesAreDrawnOnlyOncePushed) {
  block_.SetText("ab");
  block_.ForceMeshUpdate();
  // Taken as a copy so that it still holds the original corners after the mesh has been changed
  // and regenerated.
  const TextCharacterInfo a = block_.Characters()[0];
  ASSERT_TRUE(a.isVisible);
  auto& mesh = block_.Meshes()[static_cast<size_t>(a.meshIndex)];
  // A quad is four consecutive vertices starting at vertexIndex, and the named corner constants
  // are offsets into them.
  Vector3& bl = mesh.vertices[static_cast<size_t>(a.vertexIndex + QuadBottomLeft)];
  EXPECT_FLOAT_EQ(bl.x, a.bottomLeft.x);
  EXPECT_FLOAT_EQ(mesh.vertices[static_cast<size_t>(a.vertexIndex + QuadTopRight)].y, a.topRight.y);
  // Draws in layout units by dropping z, so recorded positions can be compared directly with the
  // character corners.
  auto identity = [](Vector3 p) { return Vector2{p.x, p.y}; };

  // Raise the first letter's quad by 4 units.
  for (int k = 0; k < 4; ++k) mesh.vertices[static_cast<size_t>(a.vertexIndex + k)].y += 4;
  RecordingContext before;
  block_.Draw(before, identity);
  // Two letters with four vertices each; index 0 is the lower left corner of 'a' and index 4
  // belongs to 'b'.
  ASSERT_EQ(before.vertices.size(), 8u);
  EXPECT_FLOAT_EQ(before.vertices[0].position.y, a.bottomLeft.y);  // not pushed yet

  // Drawing uses a separate pushed copy of the vertices. Edits to Meshes() have no effect on
  // screen until this call copies them over.
  block_.UpdateVertexData();
  RecordingContext after;
  block_.Draw(after, identity);
  EXPECT_FLOAT_EQ(after.vertices[0].position.y, a.bottomLeft.y + 4);
  EXPECT_FLOAT_EQ(after.vertices[4].position.y, before.vertices[4].position.y);  // 'b' untouched

  // Regenerating undoes the displacement.
  block_.ForceMeshUpdate();
  RecordingContext regenerated;
  block_.Draw(regenerated, identity);
  EXPECT_FLOAT_EQ(regenerated.vertices[0].position.y, a.bottomLeft.y);
}

TEST_F(TextTest, AlignmentPlacesLinesInTheBox) {
  block_.SetBox(Rect(0, 0, 300, 100));
  block_.SetText("mid");
  float w = block_.Lines()[0].width;
  block_.SetAlignment(TextAlignment::Center, TextVerticalAlignment::Top);
  // The tolerance covers the gap between the pen position, which alignment works with, and the
  // left edge of the glyph itself.
  EXPECT_NEAR(block_.Characters()[0].bottomLeft.x, (300 - w) / 2, 2.0f);
  block_.SetAlignment(TextAlignment::Right, TextVerticalAlignment::Bottom);
  // The advance is the pen position after the last letter, so it meets the right edge much more
  // closely than the glyph's quad would.
  EXPECT_NEAR(block_.Characters().back().xAdvance, 300, 0.01f);
  // Half of the box's height of 100 separates the two cases: bottom alignment puts the baseline
  // below it, top alignment above.
  EXPECT_LT(block_.Lines()[0].baseline, 50);
  block_.SetAlignment(TextAlignment::Left, TextVerticalAlignment::Top);
  EXPECT_GT(block_.Lines()[0].baseline, 50);
}

TEST_F(TextTest, TextRendererAppliesItsFields) {
  contentRoot_ = "content";
  SceneObject* o = SceneObject::Create("label");
  auto* t = o->AddComponent<TextRenderer>();
  t->SetText("<size=200%>Big</size> small");
  // The field is written directly, after the text was set, yet the characters below must use it:
  // 200% of 0.5 is 1.0.
  t->_fontSize = 0.5f;
  t->SetMaxVisibleCharacters(3);
  auto& ch = t->Characters();
  // "Big small" has nine characters. Index 4 is the s, hidden by the limit of 3 and not for lack
  // of a glyph.
  ASSERT_EQ(ch.size(), 9u);
  EXPECT_FLOAT_EQ(ch[0].pointSize, 1.0f);
  EXPECT_TRUE(ch[2].isVisible);
  EXPECT_FALSE(ch[4].isVisible);
  EXPECT_EQ(t->PageCount(), 1);
}

TEST_F(TextTest, WorldTextThroughAPerspectiveCameraShrinksWithDistanceAtBoundedRasterSizes) {
  SceneObject* camObject = SceneObject::Create("cam");
  auto* cam = camObject->AddComponent<Camera>();
  cam->_orthographic = false;
  cam->_fieldOfView = 60;
  SceneObject* o = SceneObject::Create("label");
  auto* text = o->AddComponent<TextRenderer>();
  text->SetText("HH");
  auto drawnHeight = [&](float distance) {
    // The label stays at the origin and the camera backs away along negative z, so the distance
    // between them is exactly the argument.
    camObject->GetTransform().SetPosition({0, 0, -distance});
    RecordingContext ctx;
    text->Draw(ctx, *cam);
    // The start values are swapped extremes that the first vertex replaces. If nothing is drawn
    // they remain, and the result is -1e9 - 1e9 = -2e9, which the near-plane check relies on.
    float y0 = 1e9f, y1 = -1e9f;
    for (const RenderVertex& v : ctx.vertices) {
      y0 = std::min(y0, v.position.y);
      y1 = std::max(y1, v.position.y);
    }
    return y1 - y0;
  };
  float at2 = drawnHeight(2), at4 = drawnHeight(4);
  // Guards the division below and keeps the glyph large enough for the ratio to mean something.
  ASSERT_GT(at2, 10);
  // Under perspective, size on screen falls in proportion to distance, so twice the distance gives
  // half the height.
  EXPECT_NEAR(at4 / at2, 0.5f, 0.03f);
  EXPECT_EQ(drawnHeight(0.1f), -2e9f) << "nearer than the near plane: nothing is drawn";

  // A zoom from distance 1 to 5 in small steps rasterises the glyphs at a handful
  // of sizes, each within 9 % of the size on screen.
  std::set<float> sizes;
  for (float d = 1; d <= 5; d += 0.01f) {
    float ppu = cam->PixelsPerUnitAt(d), stepped = TextBlock::SteppedPixelsPerUnit(ppu);
    EXPECT_NEAR(stepped / ppu, 1, 0.091f);
    // The set compares floats exactly, so nearby distances must step to the identical value to
    // count as one size.
    sizes.insert(stepped);
  }
  // A size that may be off by 9.1 % either way covers a ratio of about 1.091 / 0.909 = 1.2. The
  // fivefold zoom then needs at least nine sizes, so a limit of 11 leaves little slack.
  EXPECT_LE(sizes.size(), 11u);
}

}  // namespace
