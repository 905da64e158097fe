// Draw order across sorting layers, orders, distances and sorting groups.

#include <string>
#include <vector>

#include "render_fixture.h"

namespace {

// Loads small JSON scenes into a headless engine and compares the names of the objects whose
// renderers the main camera draws, first drawn first, with an expected list. A table of cases
// feeds one parameterised test, which puts a fixed camera in front of the case's objects; the
// tests after it handle what the table has no room for, such as another camera setup, a group
// changed at run time, warnings and visibility. Sorting is read through the fixture's
// DrawOrderNames, so no pixels are involved. The camera comes from the loaded scene, so LoadScene
// has to run before Camera::Main() is dereferenced.
struct SortCase {
  const char* name;
  // Comma-separated JSON objects without a leading or trailing comma. The text is spliced in right
  // after the camera's own comma, so an empty string would leave invalid JSON.
  const char* objects;  // scene objects (a camera is added)
  // Object ids from the bottom of the picture to the top. Groups and the camera carry no renderer,
  // so their ids do not appear here.
  std::vector<std::string> expected;
};

// Renderers without a sprite have point bounds at their position: enough to sort.
const SortCase kCases[] = {
    {"layers in their order win over orders",
     R"({"id":"objects","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Objects","_sortingOrder":-50}}]},
        {"id":"pickedUp","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"PickedUpNote"}}]},
        {"id":"default","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Default","_sortingOrder":99}}]},
        {"id":"sprites","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Sprites"}}]},
        {"id":"pickedUpSprites","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"PickedUpSprites"}}]},
        {"id":"pickedUpObjects","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"PickedUpObjects"}}]})",
     {"default", "objects", "sprites", "pickedUp", "pickedUpObjects", "pickedUpSprites"}},
    {"orders within a layer, then the farther first, then creation",
     R"({"id":"o5","components":[{"type":"SpriteRenderer","fields":{"_sortingOrder":5}}]},
        {"id":"near","transform":{"position":[0,0,-1]},"components":[{"type":"SpriteRenderer"}]},
        {"id":"far","transform":{"position":[0,0,2]},"components":[{"type":"SpriteRenderer"}]},
        {"id":"first","components":[{"type":"SpriteRenderer"}]},
        {"id":"second","components":[{"type":"SpriteRenderer"}]},
        {"id":"oMinus","components":[{"type":"SpriteRenderer","fields":{"_sortingOrder":-1}}]})",
     {"oMinus", "far", "first", "second", "near", "o5"}},
    {"a sorting group sorts as one item; its members by their own keys",
     R"({"id":"group","components":[{"type":"SortingGroup","fields":{"_sortingLayer":"Objects","_sortingOrder":0}}]},
        {"id":"inHigh","parent":"group","components":[{"type":"SpriteRenderer","fields":{"_sortingOrder":100}}]},
        {"id":"inLow","parent":"group","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"PickedUpSprites","_sortingOrder":-5}}]},
        {"id":"inMid","parent":"group","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"PickedUpSprites","_sortingOrder":0}}]},
        {"id":"after","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Objects","_sortingOrder":1}}]},
        {"id":"before","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Objects","_sortingOrder":-1}}]})",
     {"before", "inHigh", "inLow", "inMid", "after"}},
    {"nested groups and a disabled group",
     R"({"id":"outer","components":[{"type":"SortingGroup","fields":{"_sortingLayer":"Sprites"}}]},
        {"id":"inner","parent":"outer","components":[{"type":"SortingGroup","fields":{"_sortingOrder":2}}]},
        {"id":"innerA","parent":"inner","components":[{"type":"SpriteRenderer","fields":{"_sortingOrder":9}}]},
        {"id":"innerB","parent":"inner","components":[{"type":"SpriteRenderer","fields":{"_sortingOrder":3}}]},
        {"id":"outerC","parent":"outer","components":[{"type":"SpriteRenderer","fields":{"_sortingOrder":1}}]},
        {"id":"off","components":[{"type":"SortingGroup","enabled":false,"fields":{"_sortingLayer":"PickedUpSprites"}}]},
        {"id":"offChild","parent":"off","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Objects"}}]})",
     {"offChild", "outerC", "innerB", "innerA"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SortCase's namespace. It
// puts the readable case name in the output, since the generated test names hold just an index.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

// RenderTest is not parameterised itself; the second base supplies GetParam(). SetUp runs anew for
// each case, so no scene carries over to the next.
class SortingTest : public RenderTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortingTest, DrawOrder) {
  const SortCase& c = GetParam();
  // The camera looks from z = -10, so a larger z is farther away: in the second case z = 2, 0 and
  // -1 lie 12, 10 and 9 units off and are drawn in that order.
  std::string scene = std::string(R"({"objects":[{"id":"cam","tag":"MainCamera","transform":{"position":[0,0,-10]},
      "components":[{"type":"Camera"}]},)") + c.objects + "]}";
  LoadScene(scene);
  // Stops here on a bad scene, because an object that failed to load would otherwise show up as a
  // confusing sorting difference.
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  ASSERT_NE(Camera::Main(), nullptr);
  // In the group case, "inHigh" has order 100 yet stays below "after", because outside the group
  // just the group's key (Objects, 0) counts against (Objects, 1). Inside, its Default layer puts
  // it below both PickedUpSprites members, whose orders -5 and 0 then decide between them.
  EXPECT_EQ(DrawOrderNames(*Camera::Main()), c.expected);
}

// Test names may not contain the spaces and commas of the case names, so the index is used.
// Inserting a case in the middle of the table renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Cases, SortingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SortCase>& i) { return "case" + std::to_string(i.index); });

class SortingRulesTest : public RenderTest {};

// Along the axis (0, 1, 0) the positions project to 2, 0 and -2, and the largest is drawn first.
// "mid" is nearest the camera at z = -5, so sorting by distance would put it last instead of
// between the others.
TEST_F(SortingRulesTest, CustomAxisDrawsHigherObjectsFirst) {
  LoadScene(R"({"objects":[
    {"id":"cam","tag":"MainCamera","transform":{"position":[0,0,-10]},
     "components":[{"type":"Camera","fields":{"_transparencySortMode":"CustomAxis","_transparencySortAxis":[0,1,0]}}]},
    {"id":"low","transform":{"position":[0,-2,0]},"components":[{"type":"SpriteRenderer"}]},
    {"id":"high","transform":{"position":[0,2,0]},"components":[{"type":"SpriteRenderer"}]},
    {"id":"mid","transform":{"position":[1,0,-5]},"components":[{"type":"SpriteRenderer"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  EXPECT_EQ(DrawOrderNames(*Camera::Main()), (std::vector<std::string>{"high", "mid", "low"}));
}

// An id and a rank are separate things: Value(id) gives the layer's place in the draw order, and
// the loop goes through NameToId without assuming that the two numbers match. A new layer needs
// its name in this table and a higher count.
TEST_F(SortingRulesTest, LayerIdsFollowTheNamedOrder) {
  EXPECT_EQ(SortingLayers::Count(), 6);
  const char* names[] = {"Default", "Objects", "Sprites", "PickedUpNote", "PickedUpObjects", "PickedUpSprites"};
  for (int i = 0; i < 6; ++i) {
    int id = SortingLayers::NameToId(names[i]);
    EXPECT_EQ(SortingLayers::Value(id), i) << names[i];
    EXPECT_EQ(SortingLayers::Name(id), names[i]);
  }
  // An unknown name yields -1, not the id of some fallback layer, so a caller can tell a
  // misspelling from "Default".
  EXPECT_EQ(SortingLayers::NameToId("Nope"), -1);
}

TEST_F(SortingRulesTest, LiftingANoteMovesItsGroupAboveTheBoard) {
  // The note lift: a sorting group switched from "Objects" to "PickedUpObjects" at run time.
  LoadScene(R"({"objects":[
    {"id":"cam","tag":"MainCamera","transform":{"position":[0,0,-10]},"components":[{"type":"Camera"}]},
    {"id":"note","components":[{"type":"SortingGroup","fields":{"_sortingLayer":"Objects"}}]},
    {"id":"noteBody","parent":"note","components":[{"type":"SpriteRenderer"}]},
    {"id":"boardSprite","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Sprites"}}]}]})");
  Camera& cam = *Camera::Main();
  // The body's own layer is Default, but its group's rank is what counts: Objects (1) is below
  // Sprites (2).
  EXPECT_EQ(DrawOrderNames(cam), (std::vector<std::string>{"noteBody", "boardSprite"}));
  auto* group = FindComponent<SortingGroup>("note");
  // PickedUpObjects has rank 4, above the board's 2. The new order is expected from the next
  // query, with no Step in between.
  group->SetSortingLayerId(SortingLayers::NameToId("PickedUpObjects"));
  EXPECT_EQ(group->SortingLayerName(), "PickedUpObjects");
  EXPECT_EQ(DrawOrderNames(cam), (std::vector<std::string>{"boardSprite", "noteBody"}));
  // Switching the group off puts the note back on its own layer ("Default").
  group->SetEnabled(false);
  // Default has rank 0, below the board's 2. If the disabled group still applied, its rank of 4
  // would keep the note on top.
  EXPECT_EQ(DrawOrderNames(cam), (std::vector<std::string>{"noteBody", "boardSprite"}));
}

TEST_F(SortingRulesTest, UnknownLayerDrawsOnDefaultWithOneWarning) {
  LoadScene(R"({"objects":[
    {"id":"cam","tag":"MainCamera","transform":{"position":[0,0,-10]},"components":[{"type":"Camera"}]},
    {"id":"typo","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Objcts","_sortingOrder":1}}]},
    {"id":"obj","components":[{"type":"SpriteRenderer","fields":{"_sortingLayer":"Objects"}}]}]})");
  // "typo" has the higher order, 1 against 0, and still comes first, which shows that it landed on
  // a layer below Objects.
  EXPECT_EQ(DrawOrderNames(*Camera::Main()), (std::vector<std::string>{"typo", "obj"}));
  // The result is dropped on purpose: sorting the same bad layer a second time gives a repeated
  // warning the chance to appear before the count.
  DrawOrderNames(*Camera::Main());
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "unknown sorting layer \"Objcts\""), 1);
}

TEST_F(SortingRulesTest, OffScreenAndInactiveRenderersAreNotDrawnOrVisible) {
  LoadScene(R"({"objects":[
    {"id":"cam","tag":"MainCamera","transform":{"position":[0,0,-10]},"components":[{"type":"Camera"}]},
    {"id":"seen","components":[{"type":"SpriteRenderer"}]},
    {"id":"far","transform":{"position":[100,0,0]},"components":[{"type":"SpriteRenderer"}]},
    {"id":"hidden","active":false,"components":[{"type":"SpriteRenderer"}]}]})");
  Step();
  // "hidden" sits at the same position as "seen", so its inactive state alone keeps it out, while
  // "far" is active and drops out because x = 100 is outside the view.
  EXPECT_EQ(DrawOrderNames(*Camera::Main()), (std::vector<std::string>{"seen"}));
  EXPECT_TRUE(FindComponent<SpriteRenderer>("seen")->IsVisible());
  EXPECT_FALSE(FindComponent<SpriteRenderer>("far")->IsVisible());
  EXPECT_FALSE(FindComponent<SpriteRenderer>("hidden")->IsVisible());
  // Nothing but the position changes, so the visibility read after the next Step must follow from
  // the new place, x = 2, inside the view.
  Find("far")->GetTransform().SetPosition({2, 0, 0});
  Step();
  EXPECT_TRUE(FindComponent<SpriteRenderer>("far")->IsVisible());
}

}  // namespace
