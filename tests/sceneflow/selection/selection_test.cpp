// Gamepad selection: a group's first usable member, the marker above the selected
// control across canvases and device changes, and the slider's edit mode.
#include <gtest/gtest.h>

#include "selection_fixture.h"

namespace {

// Five switches per case decide which member qualifies: whether "a", its parent row and "c" are
// active, whether "b" takes input, and whether the group has a fallback. Members are tried in the
// order of _members, so a later one may be named only when those before it are ruled out.
TEST_F(SelectionTest, AGroupGivesItsFirstActiveInteractableMemberElseItsFallback) {
  // Control and Overlay build JSON by plain concatenation: each piece starts with its own comma,
  // so pieces can be added or dropped freely, but the order of ids here doesn't set the group's
  // order. "fallback" is left out of _members, so it can be returned only through _fallback.
  LoadRig("level01", Overlay(R"(, {"id": "row", "parent": "ui", "components": [{"type": "RectTransform"}]})" +
                             Control("a", "Button", {0, 100}) + Control("b", "Button", {0, 0}) +
                             Control("c", "Button", {0, -100}) + Control("fallback", "Button", {300, 0}) +
                             R"(, {"id": "group", "components": [{"type": "SelectableGroup", "fields": {
                                  "_members": ["@a/Button", "@b/Button", "@c/Button"], "_fallback": "@fallback/Button"}}]})"));
  // "a" sits under "row" so that it can be inactive in the hierarchy while active itself.
  Find("a")->GetTransform().SetParent(&Find("row")->GetTransform(), false);
  auto* group = FindComponent<SelectableGroup>("group");
  struct Case {
    const char* name;
    bool aActive, rowActive, bInteractable, cActive, fallback;
    const char* expected;
  };
  // In the third case "a" is active itself but its row is not, so a check of the object's own flag
  // alone would wrongly give "a" instead of "b". In the fourth, "a" is inactive and "b" refuses
  // input, which leaves "c".
  const Case cases[] = {
      {"the first", true, true, true, true, true, "a"},
      {"an inactive member is skipped", false, true, true, true, true, "b"},
      {"a member inactive in the hierarchy is skipped", true, false, true, true, true, "b"},
      {"a non-interactable member is skipped", false, true, false, true, true, "c"},
      {"all skipped: the fallback", false, true, false, false, true, "fallback"},
      {"all skipped, no fallback: none", false, true, false, false, false, ""},
  };
  // Every case writes all five switches before asking, so nothing carries over from the case
  // before and the rows can be reordered or extended.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Find("a")->SetActive(c.aActive);
    Find("row")->SetActive(c.rowActive);
    FindComponent<Button>("b")->SetInteractable(c.bInteractable);
    Find("c")->SetActive(c.cActive);
    group->_fallback = c.fallback ? FindComponent<Button>("fallback") : nullptr;
    Selectable* s = group->GetFirstAvailable();
    // No result is compared as an empty name, which lets the last case share the table with the
    // named ones.
    EXPECT_EQ(s ? s->Owner().Name() : "", c.expected);
  }
}

// The marker lives on a world-space canvas seen by the camera; the controls on a
// screen-overlay canvas. The marker's screen point is the control's top centre plus the padding.
class MarkerTest : public SelectionTest {
 protected:
  // Each marker test calls this first, as highlighter is null until the scene is loaded. The
  // marker starts inactive and hangs under the highlighter, so switching the highlighter off hides
  // both. Its canvas measures 12 x 8 world units while the controls are laid out in pixels, so a
  // right position needs a conversion through the camera.
  void LoadMarker() {
    // The leading comma matters: Control pastes this text straight after the button component,
    // inside the same component list.
    const std::string broadcaster = R"(, {"type": "UiSelectionBroadcaster"})";
    LoadRig("level01", Overlay(Control("play", "Button", {100, -100}, "{}", broadcaster) +
                               Control("quit", "Button", {-300, 200}, "{}", broadcaster) + R"(,
      {"id": "world", "components": [{"type": "RectTransform", "fields": {"_sizeDelta": [12, 8]}},
        {"type": "Canvas", "fields": {"_renderMode": "WorldSpace", "_worldCamera": "@rig/Camera"}}]},
      {"id": "highlighter", "parent": "world", "components": [{"type": "RectTransform"},
        {"type": "UiSelectionHighlighter", "fields": {"_highlight": "@marker/RectTransform",
          "_highlightEasing": "@marker/EasingOnEnable", "_highlightCanvas": "@world/Canvas", "_extraYPadding": 10}}]},
      {"id": "marker", "parent": "highlighter", "active": false, "components": [
        {"type": "RectTransform", "fields": {"_sizeDelta": [0.4, 0.4]}}, {"type": "Image"},
        {"type": "EasingOnEnable", "fields": {"_startsDisabled": false, "_randomOffset": 0, "_lerpTime": 0.2}}]})"));
    highlighter = FindComponent<UiSelectionHighlighter>("highlighter");
    Step(2);  // the canvases laid out
  }
  // Projects the marker's world position through the rig's camera, so that it can be compared in
  // pixels with a control on the overlay canvas.
  Vector2 MarkerOnScreen() {
    return RectTransform::WorldToScreenPoint(Cam(), Find("marker")->GetTransform().Position());
  }
  UiSelectionHighlighter* highlighter = nullptr;
};

TEST_F(MarkerTest, AnOverlayControlsMarkerOnAWorldCanvasSitsAboveItsTopEdgeAndFollowsIt) {
  LoadMarker();
  FindComponent<UiSelectionBroadcaster>("play")->Select();
  Step();
  EXPECT_EQ(Selected(), Find("play"));
  ASSERT_TRUE(Find("marker")->ActiveSelf());
  // play: centre (740, 260) on the 1280 x 720 screen, top edge 285, padding 10.
  Vector2 p = MarkerOnScreen();
  EXPECT_NEAR(p.x, 740, 0.5f);
  EXPECT_NEAR(p.y, 295, 0.5f);

  // The control moves: the marker follows after the frame's update pass.
  FindComponent<RectTransform>("play")->SetAnchoredPosition({0, 0});
  Step();
  // Now centred at (640, 360): half the height of 50 puts the top edge at 385, and the padding of
  // 10 gives 395.
  EXPECT_NEAR(MarkerOnScreen().x, 640, 0.5f);
  EXPECT_NEAR(MarkerOnScreen().y, 395, 0.5f);
}

TEST_F(MarkerTest, TouchDropsMarkerAndSelectionAndReselectingTheSameControlBringsItBack) {
  LoadMarker();
  auto* play = FindComponent<UiSelectionBroadcaster>("play");
  play->Select();
  Step();
  ASSERT_TRUE(highlighter->HasSelection());

  // The device change is raised synchronously, so the checks below run without a step in between.
  SetDevice(InputDeviceCategory::Touch);
  EXPECT_FALSE(Find("highlighter")->ActiveSelf()) << "hidden at once, with the marker under it";
  EXPECT_FALSE(highlighter->HasSelection());

  // Back on the gamepad: nothing shows until a selection is announced.
  SetDevice(InputDeviceCategory::GamepadGeneric);
  EXPECT_TRUE(Find("highlighter")->ActiveSelf());
  // Half a second is well beyond the marker's _lerpTime of 0.2, leaving the easing time to finish
  // before the marker is expected to be inactive.
  StepSeconds(0.5f);
  EXPECT_FALSE(highlighter->HasSelection());
  EXPECT_FALSE(Find("marker")->ActiveSelf()) << "without a selection the marker shrinks away";
  // A precondition for the next step: only while "play" is still selected does selecting it again
  // test the case where the selection itself doesn't change.
  ASSERT_EQ(Selected(), Find("play")) << "the interface kept its selection";

  // Selecting the selected control changes no selection but announces it again.
  play->Select();
  Step();
  EXPECT_TRUE(Find("marker")->ActiveSelf());
  EXPECT_NEAR(MarkerOnScreen().y, 295, 0.5f);

  // A deselection clears the marker's target; the next selection moves it.
  FindComponent<UiSelectionBroadcaster>("quit")->Select();
  Step();
  // "quit" is anchored at (-300, 200) from the centre, so its centre is (340, 560) on screen; 25
  // to the top edge and 10 of padding make 595.
  EXPECT_NEAR(MarkerOnScreen().x, 340, 0.5f);
  EXPECT_NEAR(MarkerOnScreen().y, 595, 0.5f);
}

TEST_F(SelectionTest, GroupButtonsEnterTheirGroupAndThePairGoesToTheShownButton) {
  // No control lies below "from" or "pair", so a downward answer can't come from the layout:
  // "member", "settings" and "back" all sit higher and are reached through the configured
  // references. "above" is straight over "from", where the plain upward search finds it once the
  // empty group has nothing to give.
  LoadRig("level01", Overlay(Control("from", "GroupNavigableButton", {0, 0},
                                     R"({"_groupDown": "@group/SelectableGroup", "_groupUp": "@empty/SelectableGroup"})") +
                             Control("member", "Button", {400, 300}) + Control("above", "Button", {0, 150}) +
                             Control("pair", "ExclusivePairNeighbor", {-400, 0},
                                     R"({"settingsButton": "@settings/Button", "backButton": "@back/Button"})") +
                             Control("settings", "Button", {-400, 150}) + Control("back", "Button", {-400, 300}) + R"(,
      {"id": "group", "components": [{"type": "SelectableGroup", "fields": {"_members": ["@member/Button"]}}]},
      {"id": "empty", "components": [{"type": "SelectableGroup"}]})"));
  Step();
  auto* from = FindComponent<GroupNavigableButton>("from");
  EXPECT_EQ(from->FindSelectableOnDown(), FindComponent<Button>("member")) << "into the group, wherever it is";
  EXPECT_EQ(from->FindSelectableOnUp(), FindComponent<Button>("above")) << "an empty group: the plain neighbour";
  auto* pair = FindComponent<ExclusivePairNeighbor>("pair");
  EXPECT_EQ(pair->FindSelectableOnDown(), FindComponent<Button>("settings"));
  // Hiding "settings" changes the answer for the very next call, with no frame in between.
  Find("settings")->SetActive(false);
  EXPECT_EQ(pair->FindSelectableOnDown(), FindComponent<Button>("back"));
}

// A book's first control selected only for the gamepad: opened by mouse it is not
// drawn as selected, the gamepad arriving later selects it unless the player has
// chosen another control, and the call from a configured event obeys the same rule.
TEST_F(SelectionTest, AGamepadOnlySelectionWaitsForTheGamepadAndKeepsThePlayersChoice) {
  // SetUp leaves the gamepad as the current device, so the mouse must be set before loading:
  // "first" is created under the active canvas and moved into the closed book only afterwards, and
  // it must not be selected on the way.
  SetDevice(InputDeviceCategory::KeyboardMouse);
  const std::string onEnable = R"(, {"type": "UiSelectionBroadcaster"}, {"type": "SelectionOnEnable", "fields": {
      "_broadcaster": "@first/UiSelectionBroadcaster", "_onlyWithGamepad": true}})";
  // The component starts disabled, so neither enabling nor a device change should make it select;
  // it acts only through a direct call to Select.
  const std::string onCall = R"(, {"type": "UiSelectionBroadcaster"}, {"type": "SelectionOnEnable", "enabled": false,
      "fields": {"_broadcaster": "@asked/UiSelectionBroadcaster", "_onlyWithGamepad": true}})";
  LoadRig("level01", Overlay(R"(, {"id": "book", "parent": "ui", "active": false, "components": [{"type": "RectTransform"}]})" +
                             Control("first", "Button", {0, 0}, "{}", onEnable) +
                             Control("other", "Button", {0, 150}) + Control("asked", "Button", {0, -150}, "{}", onCall)));
  Find("first")->GetTransform().SetParent(&Find("book")->GetTransform(), false);
  SceneObject* book = Find("book");
  auto* first = FindComponent<Button>("first");

  book->SetActive(true);
  EXPECT_EQ(Selected(), nullptr) << "opened by mouse: nothing selected";
  EXPECT_NE(first->CurrentSelectionState(), SelectionState::Selected);
  SetDevice(InputDeviceCategory::GamepadGeneric);
  EXPECT_EQ(Selected(), Find("first")) << "the gamepad arrives while the book is open";

  book->SetActive(false);
  SetDevice(InputDeviceCategory::KeyboardMouse);
  // "first" is still selected from the step above; without clearing it, the check that a closed
  // book stays silent would prove nothing.
  Events()->SetSelectedGameObject(nullptr);
  SetDevice(InputDeviceCategory::GamepadGeneric);
  EXPECT_EQ(Selected(), nullptr) << "a closed book does not listen";
  book->SetActive(true);
  EXPECT_EQ(Selected(), Find("first")) << "opened with the gamepad";

  SetDevice(InputDeviceCategory::KeyboardMouse);
  Events()->SetSelectedGameObject(Find("other"));  // the player's click
  SetDevice(InputDeviceCategory::GamepadGeneric);
  EXPECT_EQ(Selected(), Find("other")) << "the player's choice stays";

  // The disabled one selects only when asked, and only for the gamepad.
  auto* asked = FindComponent<SelectionOnEnable>("asked");
  SetDevice(InputDeviceCategory::Touch);
  asked->Select();
  EXPECT_EQ(Selected(), Find("other"));
  // Two components are tested at once here: the one on "first", whose book is still open, must
  // respect the choice of "other", and the disabled one on "asked" must not react.
  SetDevice(InputDeviceCategory::GamepadGeneric);
  EXPECT_EQ(Selected(), Find("other")) << "disabled: it does not listen for the device";
  // With the gamepad current, a direct call does take the selection from "other": the player's
  // choice is kept against an arriving device, not against an explicit request.
  asked->Select();
  EXPECT_EQ(Selected(), Find("asked"));
}

TEST_F(SelectionTest, TheSliderEditsOnlyWhenSubmittedWithAGamepadStepsClampedAndLeavesUpOrDown) {
  const std::string slider = R"({"_minValue": 0, "_maxValue": 1, "_value": 0.5, "_targetGraphic": "@s/Image",
                                  "_editingIndicator": "@indicator/Image"})";
  // One button lies in each direction that a move may leave by: up, down and right. The
  // indicator's image starts disabled, so seeing it enabled later shows that edit mode turned it
  // on.
  LoadRig("level01", Overlay(Control("s", "NavigableSlider", {0, 0}, slider) + Control("up", "Button", {0, 150}) +
                             Control("down", "Button", {0, -150}) + Control("right", "Button", {400, 0}) + R"(,
      {"id": "indicator", "parent": "s", "components": [{"type": "RectTransform"}, {"type": "Image", "enabled": false}]})"));
  Step();
  auto* s = FindComponent<NavigableSlider>("s");
  auto* indicator = FindComponent<Image>("indicator");
  // Puts the slider back to a known state. Selecting it again is needed because a case may end on
  // "up", "down" or "right", and moves go to the selected control. Edit mode is set last, once the
  // slider holds the selection.
  auto reset = [&](float value, SliderDirection direction, bool editing) {
    s->SetDirection(direction);
    s->SetValueWithoutNotify(value);
    Events()->SetSelectedGameObject(&s->Owner());
    s->SetEditing(editing);
  };
  struct Case {
    const char* name;
    float value;
    SliderDirection direction;
    bool editing;
    MoveDirection move;
    float expected;
    const char* selected;  // after the move
    bool editingAfter;
  };
  using D = SliderDirection;
  using M = MoveDirection;
  // The step is 0.1 of a range from 0 to 1. From 0.95 a step right would reach 1.05 and is held at
  // 1; from 0.05 a step left would reach -0.05 and is held at 0. Right to left swaps the sign, so
  // right gives 0.4 from 0.5. On a vertical slider left and right change neither value, selection
  // nor edit mode.
  const Case cases[] = {
      {"editing: right adds the step", 0.5f, D::LeftToRight, true, M::Right, 0.6f, "s", true},
      {"editing: left takes it", 0.5f, D::LeftToRight, true, M::Left, 0.4f, "s", true},
      {"right to left: right takes it", 0.5f, D::RightToLeft, true, M::Right, 0.4f, "s", true},
      {"right to left: left adds it", 0.5f, D::RightToLeft, true, M::Left, 0.6f, "s", true},
      {"at the maximum it stays there", 0.95f, D::LeftToRight, true, M::Right, 1.0f, "s", true},
      {"at the minimum it stays there", 0.05f, D::LeftToRight, true, M::Left, 0.0f, "s", true},
      {"a vertical slider ignores left and right", 0.5f, D::BottomToTop, true, M::Right, 0.5f, "s", true},
      {"editing: up leaves edit mode and moves on", 0.5f, D::LeftToRight, true, M::Up, 0.5f, "up", false},
      {"editing: down leaves edit mode and moves on", 0.5f, D::LeftToRight, true, M::Down, 0.5f, "down", false},
      {"not editing: right moves on", 0.5f, D::LeftToRight, false, M::Right, 0.5f, "right", false},
      {"not editing: up moves on", 0.5f, D::LeftToRight, false, M::Up, 0.5f, "up", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.value, c.direction, c.editing);
    // The move goes through the event system rather than to the slider directly, so value,
    // selection and edit mode are all checked as results of the same input.
    Events()->Move(c.move);
    EXPECT_NEAR(s->Value(), c.expected, 1e-5f);
    EXPECT_EQ(Selected(), Find(c.selected));
    EXPECT_EQ(s->IsEditing, c.editingAfter);
  }

  // Submit toggles edit mode (colour and indicator follow), cancel leaves it.
  reset(0.5f, D::LeftToRight, false);
  EXPECT_EQ(FindComponent<Image>("s")->GetColor(), s->_normalColor);
  Events()->Submit();
  EXPECT_TRUE(s->IsEditing);
  EXPECT_EQ(FindComponent<Image>("s")->GetColor(), s->_editableColor);
  EXPECT_TRUE(indicator->Enabled());
  Events()->Cancel();
  EXPECT_FALSE(s->IsEditing);
  EXPECT_FALSE(indicator->Enabled());
  // The first submit enters edit mode and the second leaves it, so submit alone is enough to get
  // out without cancel.
  Events()->Submit();
  Events()->Submit();
  EXPECT_FALSE(s->IsEditing);

  // A change to another device leaves edit mode; there the slider is the toolkit's.
  Events()->Submit();
  SetDevice(InputDeviceCategory::KeyboardMouse);
  EXPECT_FALSE(s->IsEditing);
  Events()->Submit();
  EXPECT_FALSE(s->IsEditing) << "submit edits only with a gamepad";
  // The value is still 0.5 from the last reset, as submit and cancel don't alter it, so one step
  // gives 0.6. With a gamepad outside edit mode the same move would have gone to "right"; here the
  // slider takes it and stays selected.
  Events()->Move(M::Right);
  EXPECT_NEAR(s->Value(), 0.6f, 1e-5f) << "the toolkit's own step along its axis";
  EXPECT_EQ(Selected(), Find("s"));
}

}  // namespace
