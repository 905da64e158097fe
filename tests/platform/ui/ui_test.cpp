#include "platform/ui/ui.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "support/game_test.h"

namespace {

// Records what the event system tells one object.
class Recorder : public Component,
                 public ISelectHandler,
                 public IDeselectHandler,
                 public ISubmitHandler,
                 public ICancelHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler {
 public:
  std::vector<std::string>* log = nullptr;
  void Add(const std::string& what) {
    if (log) log->push_back(Owner().Name() + ":" + what);
  }
  void OnSelect(BaseEventData&) override { Add("select"); }
  void OnDeselect(BaseEventData&) override { Add("deselect"); }
  void OnSubmit(BaseEventData&) override { Add("submit"); }
  void OnCancel(BaseEventData&) override { Add("cancel"); }
  void OnPointerEnter(PointerEventData&) override { Add("enter"); }
  void OnPointerExit(PointerEventData&) override { Add("exit"); }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerClick(PointerEventData&) override { Add("click"); }
};

// A screen-overlay canvas of 800 x 600 with an event system. Controls are
// 100 x 50 and placed by their centre relative to the screen centre (400, 300).
class UiTest : public GameTest {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      RegisterUiTypes(Registry());
      registered = true;
    }
    GameTest::SetUp();
    UiConfig c;
    c.screenSize = {800, 600};
    ui_ = std::make_unique<UiSystem>(c);
    GetEngine().AddSystem(ui_.get());
  }
  void TearDown() override {
    GetEngine().RemoveSystem(ui_.get());
    ui_.reset();
    GameTest::TearDown();
  }

  // An object under the canvas: {"id", "parent", "components": [RectTransform at (x, y), extra...]}.
  static std::string Control(const std::string& id, float x, float y, const std::string& extra,
                             const std::string& parent = "canvas", float w = 100, float h = 50) {
    return R"({ "id": ")" + id + R"(", "parent": ")" + parent + R"(", "components": [
      { "type": "RectTransform", "fields": { "_anchoredPosition": [)" + std::to_string(x) + "," +
           std::to_string(y) + R"(], "_sizeDelta": [)" + std::to_string(w) + "," + std::to_string(h) + R"(] } },
      { "type": "Image" })" + (extra.empty() ? "" : ", " + extra) + "] }";
  }
  void Load(const std::vector<std::string>& objects, const std::string& canvasFields = "") {
    std::string json = R"({ "objects": [
      { "id": "events", "components": [ { "type": "EventSystem" } ] },
      { "id": "canvas", "components": [ { "type": "RectTransform" },
                                        { "type": "Canvas", "fields": { )" + canvasFields + R"( } } ] })";
    for (auto& o : objects) json += ",\n" + o;
    json += "] }";
    ASSERT_NE(LoadScene(json), nullptr);
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Step();
  }
  EventSystem& Events() { return *EventSystem::Current(); }
  std::string Selected() {
    SceneObject* o = Events().CurrentSelectedGameObject();
    return o ? o->Name() : "none";
  }
  void Select(const std::string& name) { Events().SetSelectedGameObject(Find(name)); }
  // A grid of buttons:   a b c   (y = +100)
  //                      d e f   (y = -100)
  std::vector<std::string> Grid(const std::string& extraB = "", const std::string& extraA = "") {
    return {Control("a", -200, 100, R"({ "type": "Button" )" + extraA + "}"),
            Control("b", 0, 100, R"({ "type": "Button" )" + extraB + "}"),
            Control("c", 200, 100, R"({ "type": "Button" })"),
            Control("d", -200, -100, R"({ "type": "Button" })"),
            Control("e", 0, -100, R"({ "type": "Button" })"),
            Control("f", 200, -100, R"({ "type": "Button" })")};
  }

  std::unique_ptr<UiSystem> ui_;
};

struct MoveCase {
  const char* from;
  MoveDirection dir;
  const char* to;
};

void ExpectMoves(UiTest& t, const std::vector<MoveCase>& cases, EventSystem& es,
                 const std::function<void(const std::string&)>& select, const std::function<std::string()>& selected) {
  (void)t;
  for (const MoveCase& c : cases) {
    select(c.from);
    es.Move(c.dir);
    EXPECT_EQ(selected(), c.to) << "from " << c.from << " moving " << static_cast<int>(c.dir);
  }
}

#define EXPECT_MOVES(...)                                                                                  \
  ExpectMoves(*this, __VA_ARGS__, Events(), [this](const std::string& n) { Select(n); }, \
              [this] { return Selected(); })

TEST_F(UiTest, CanvasAndRectTransformsFollowTheScreen) {
  Load({Control("a", -200, 100, ""),
        R"({ "id": "stretch", "parent": "canvas", "components": [ { "type": "RectTransform", "fields": {
              "_anchorMin": [0, 0], "_anchorMax": [1, 0.5], "_sizeDelta": [-20, 0], "_pivot": [0, 0] } } ] })"});
  auto* canvasRect = FindComponent<RectTransform>("canvas");
  EXPECT_EQ(canvasRect->Size(), (Vector2{800, 600}));
  EXPECT_EQ(Find("canvas")->GetTransform().Position(), (Vector3{400, 300, 0}));
  // The control's centre sits at screen (200, 400).
  EXPECT_EQ(Find("a")->GetTransform().Position(), (Vector3{200, 400, 0}));
  auto corners = FindComponent<RectTransform>("a")->GetWorldCorners();
  EXPECT_EQ(corners[0], (Vector3{150, 375, 0}));
  EXPECT_EQ(corners[2], (Vector3{250, 425, 0}));
  // Stretched over the lower half, 20 px short of the right edge (pivot at its bottom-left).
  auto* s = FindComponent<RectTransform>("stretch");
  EXPECT_EQ(s->Size(), (Vector2{780, 300}));
  EXPECT_EQ(s->GetTransform().Position(), (Vector3{0, 0, 0}));

  Vector2 local;
  ASSERT_TRUE(RectTransform::ScreenPointToLocalPointInRectangle(*FindComponent<RectTransform>("a"), {210, 390},
                                                                nullptr, local));
  EXPECT_EQ(local, (Vector2{10, -10}));
  EXPECT_TRUE(RectTransform::RectangleContainsScreenPoint(*FindComponent<RectTransform>("a"), {150, 375}, nullptr));
  EXPECT_FALSE(RectTransform::RectangleContainsScreenPoint(*FindComponent<RectTransform>("a"), {250, 400}, nullptr));

  // A new screen size re-lays the canvas on the next frame.
  ui_->SetScreenSize({1000, 500});
  Step();
  EXPECT_EQ(Find("a")->GetTransform().Position(), (Vector3{300, 350, 0}));
  EXPECT_EQ(s->Size(), (Vector2{980, 250}));

  // Moving an element to a world point goes through its anchored position, so the
  // next layout keeps it there.
  s->SetWorldPosition({100, 40, 7});
  EXPECT_EQ(s->AnchoredPosition(), (Vector2{100, 40}));
  Step();
  EXPECT_EQ(s->GetTransform().Position(), (Vector3{100, 40, 0}));
}

TEST_F(UiTest, AutomaticNavigationPicksTheNearestControlInTheDirection) {
  Load(Grid());
  EXPECT_MOVES({{"a", MoveDirection::Right, "b"},
                {"b", MoveDirection::Right, "c"},
                {"c", MoveDirection::Right, "c"},  // nothing further: the selection stays
                {"a", MoveDirection::Down, "d"},
                {"e", MoveDirection::Up, "b"},
                {"f", MoveDirection::Left, "e"},
                {"d", MoveDirection::Left, "d"},
                {"b", MoveDirection::Down, "e"}});
}

TEST_F(UiTest, NavigationSkipsControlsThatCannotBeUsed) {
  Load(Grid(R"(, "fields": { "_interactable": false })"));
  auto* groupE = Find("e")->AddComponent<CanvasGroup>();
  groupE->SetInteractable(false);
  Find("f")->SetActive(false);
  EXPECT_MOVES({{"a", MoveDirection::Right, "c"},   // b is not interactable
                {"d", MoveDirection::Right, "c"},   // e is in a non-interactable group, f is inactive
                {"c", MoveDirection::Left, "a"},
                {"c", MoveDirection::Down, "d"}});  // the only usable control below
  groupE->SetInteractable(true);
  EXPECT_MOVES({{"d", MoveDirection::Right, "e"}});
}

TEST_F(UiTest, ExplicitNeighboursWinAndPassOverUnusableOnes) {
  Load({Control("a", -200, 100, R"({ "type": "Button", "fields": { "_navigation": { "_mode": "Explicit",
           "_selectOnRight": "@f/Button", "_selectOnDown": "@b/Button" } } })"),
        Control("b", 0, 100, R"({ "type": "Button", "fields": { "_interactable": false, "_navigation": {
           "_mode": "Explicit", "_selectOnDown": "@c/Button" } } })"),
        Control("c", 200, 100, R"({ "type": "Button", "fields": { "_navigation": { "_mode": "Explicit" } } })"),
        Control("d", -200, -100, R"({ "type": "Button", "fields": { "_interactable": false, "_navigation": {
           "_mode": "Explicit", "_selectOnUp": "@e/Button" } } })"),
        Control("e", 0, -100, R"({ "type": "Button", "fields": { "_interactable": false, "_navigation": {
           "_mode": "Explicit", "_selectOnUp": "@d/Button" } } })"),
        Control("f", 200, -100, R"({ "type": "Button", "fields": { "_navigation": { "_mode": "Explicit",
           "_selectOnUp": "@d/Button", "_selectOnLeft": "@a/Button" } } })"),
        Control("h", 0, 0, R"({ "type": "Button", "fields": { "_navigation": { "_mode": "Horizontal" } } })")});
  EXPECT_MOVES({{"a", MoveDirection::Right, "f"},  // explicit, although b is nearer
                {"a", MoveDirection::Down, "c"},   // b cannot be used: its own down neighbour c
                {"a", MoveDirection::Up, "a"},     // explicit and unset: no move
                {"c", MoveDirection::Left, "c"},
                {"f", MoveDirection::Up, "f"},     // d and e only lead to each other
                {"f", MoveDirection::Left, "a"},
                {"h", MoveDirection::Up, "h"},     // horizontal only
                {"h", MoveDirection::Down, "h"}});
  // An explicit neighbour that becomes usable is taken again.
  FindComponent<Button>("b")->SetInteractable(true);
  EXPECT_MOVES({{"a", MoveDirection::Down, "b"}});
}

TEST_F(UiTest, SliderStepsAlongItsAxisAndNavigatesAcrossIt) {
  Load({Control("top", 0, 200, R"({ "type": "Button" })"),
        Control("slider", 0, 0, R"({ "type": "Slider", "fields": { "_value": 0.5 } })", "canvas", 200, 20),
        Control("whole", 0, -100, R"({ "type": "Slider", "fields": { "_minValue": 0, "_maxValue": 3,
            "_wholeNumbers": true, "_value": 1, "_direction": "RightToLeft" } })", "canvas", 200, 20),
        Control("vertical", 300, 0, R"({ "type": "Slider", "fields": { "_direction": "BottomToTop" } })",
                "canvas", 20, 200)});
  auto* slider = FindComponent<Slider>("slider");
  std::vector<float> changes;
  auto sub = slider->_onValueChanged.AddListener([&](float v) { changes.push_back(v); });
  Select("slider");
  struct Case {
    MoveDirection dir;
    float value;
  };
  const Case steps[] = {{MoveDirection::Right, 0.6f}, {MoveDirection::Right, 0.7f}, {MoveDirection::Left, 0.6f},
                        {MoveDirection::Left, 0.5f},  {MoveDirection::Left, 0.4f},  {MoveDirection::Left, 0.3f},
                        {MoveDirection::Left, 0.2f},  {MoveDirection::Left, 0.1f},  {MoveDirection::Left, 0.0f},
                        {MoveDirection::Left, 0.0f}};  // clamped at the minimum
  for (const Case& c : steps) {
    EXPECT_TRUE(Events().Move(c.dir));
    EXPECT_NEAR(slider->Value(), c.value, 1e-5f);
    EXPECT_EQ(Selected(), "slider");
  }
  ASSERT_FALSE(changes.empty());
  EXPECT_FLOAT_EQ(changes.back(), 0.0f);
  size_t notified = changes.size();
  Events().Move(MoveDirection::Left);  // at the minimum: no change, no notification
  EXPECT_EQ(changes.size(), notified);
  for (int i = 0; i < 15; ++i) Events().Move(MoveDirection::Right);
  EXPECT_FLOAT_EQ(slider->Value(), 1.0f);

  // Across its axis the selection leaves.
  Events().Move(MoveDirection::Up);
  EXPECT_EQ(Selected(), "top");
  Select("slider");
  Events().Move(MoveDirection::Down);
  EXPECT_EQ(Selected(), "whole");

  // Whole numbers step by 1; right-to-left turns the directions round.
  auto* whole = FindComponent<Slider>("whole");
  Events().Move(MoveDirection::Left);
  EXPECT_FLOAT_EQ(whole->Value(), 2.0f);
  Events().Move(MoveDirection::Left);
  Events().Move(MoveDirection::Left);
  EXPECT_FLOAT_EQ(whole->Value(), 3.0f);
  Events().Move(MoveDirection::Right);
  EXPECT_FLOAT_EQ(whole->Value(), 2.0f);

  // A vertical slider steps with up and down and leaves with left.
  auto* vertical = FindComponent<Slider>("vertical");
  Select("vertical");
  Events().Move(MoveDirection::Up);
  EXPECT_NEAR(vertical->Value(), 0.1f, 1e-5f);
  Events().Move(MoveDirection::Left);
  EXPECT_NE(Selected(), "vertical");
  EXPECT_NEAR(vertical->Value(), 0.1f, 1e-5f);

  // Setting without notifying, and clamping of set values.
  changes.clear();
  slider->SetValueWithoutNotify(0.25f);
  EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
  slider->SetValue(0.25f);
  slider->SetValue(7);
  EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
  EXPECT_EQ(changes, std::vector<float>{1.0f});
  whole->SetValueWithoutNotify(1.4f);
  EXPECT_FLOAT_EQ(whole->Value(), 1.0f);
}

TEST_F(UiTest, OneSelectionWithDeselectBeforeSelect) {
  Load(Grid());
  static std::vector<std::string> log;  // outlives the objects, which still report at teardown
  log.clear();
  for (const char* n : {"a", "b"}) Find(n)->AddComponent<Recorder>()->log = &log;
  Select("a");
  Select("a");  // no change, no notification
  Select("b");
  Events().SetSelectedGameObject(nullptr);
  Events().SetSelectedGameObject(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:select", "a:deselect", "b:select", "b:deselect"}));
  EXPECT_EQ(Selected(), "none");
  EXPECT_EQ(FindComponent<Button>("b")->CurrentSelectionState(), SelectionState::Normal);

  // A selection asked for from inside a select notification is refused.
  struct Reselect : Component, ISelectHandler {
    void OnSelect(BaseEventData& e) override { e.eventSystem->SetSelectedGameObject(nullptr); }
  };
  Find("c")->AddComponent<Reselect>();
  Select("c");
  EXPECT_EQ(Selected(), "c");
  EXPECT_EQ(Logs().Count(LogLevel::Error, "while already selecting"), 1);

  // A control that stops being interactable gives the selection up.
  FindComponent<Button>("c")->SetInteractable(false);
  EXPECT_EQ(Selected(), "none");

  // Destroying the selected object leaves no selection.
  Select("d");
  Object::Destroy(Find("d"));
  Step();
  EXPECT_EQ(Events().CurrentSelectedGameObject(), nullptr);
  EXPECT_FALSE(Events().Move(MoveDirection::Right));
}

TEST_F(UiTest, SubmitAndCancelReachTheSelection) {
  Load({Control("button", 0, 0, R"({ "type": "Button" })"),
        Control("toggle", 0, -100, R"({ "type": "Toggle" })"),
        Control("off", 0, 100, R"({ "type": "Button", "fields": { "_interactable": false } })")});
  int clicks = 0;
  auto s1 = FindComponent<Button>("button")->_onClick.AddListener([&] { ++clicks; });
  std::vector<bool> toggles;
  auto s2 = FindComponent<Toggle>("toggle")->_onValueChanged.AddListener([&](bool v) { toggles.push_back(v); });
  static std::vector<std::string> log;  // outlives the objects, which still report at teardown
  log.clear();
  Find("button")->AddComponent<Recorder>()->log = &log;

  EXPECT_FALSE(Events().Submit());  // nothing selected
  Select("button");
  EXPECT_TRUE(Events().Submit());
  EXPECT_TRUE(Events().Cancel());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"button:select", "button:submit", "button:cancel"}));

  Select("toggle");
  Events().Submit();
  Events().Submit();
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  auto* toggle = FindComponent<Toggle>("toggle");
  toggle->SetIsOnWithoutNotify(true);
  toggle->SetIsOn(true);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(toggles.size(), 2u);

  Select("off");
  Events().Submit();
  FindComponent<Button>("off")->Press();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, PointerEnterExitUpAndClick) {
  Load({Control("panel", 0, 0, "", "canvas", 400, 300), Control("button", 0, 0, R"({ "type": "Button" })", "panel"),
        Control("other", 300, 0, R"({ "type": "Button" })")});
  static std::vector<std::string> log;  // outlives the objects, which still report at teardown
  log.clear();
  for (const char* n : {"panel", "button", "other"}) Find(n)->AddComponent<Recorder>()->log = &log;
  int clicks = 0;
  auto sub = FindComponent<Button>("button")->_onClick.AddListener([&] { ++clicks; });
  const Vector2 onButton{400, 300}, onPanel{300, 200}, onOther{700, 300}, nowhere{10, 10};

  Events().PointerMove(0, onPanel);
  Events().PointerMove(0, onButton);  // still inside the panel: only the button is entered
  Events().PointerMove(0, nowhere);
  EXPECT_EQ(log, (std::vector<std::string>{"panel:enter", "button:enter", "button:exit", "panel:exit"}));
  EXPECT_FALSE(Events().IsPointerOverGameObject(0));

  // Press and release on the button: selected, released, clicked.
  log.clear();
  Events().PointerDown(0, onButton);
  EXPECT_EQ(Selected(), "button");
  EXPECT_TRUE(Events().IsPointerOverGameObject(0));
  Events().PointerUp(0, onButton);
  EXPECT_EQ(clicks, 1);
  // Enter runs from the hit up to the objects the pointer was not yet over.
  EXPECT_EQ(log, (std::vector<std::string>{"button:enter", "panel:enter", "button:select", "button:up",
                                           "button:click"}));

  // Released elsewhere: the press still gets its release, but there is no click.
  log.clear();
  Events().PointerDown(0, onButton);
  Events().PointerUp(0, onOther);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"button:exit", "panel:exit", "other:enter", "button:up"}));

  // A press on empty space drops the selection; a lifted finger exits.
  Events().PointerDown(1, nowhere);
  EXPECT_EQ(Selected(), "none");
  Events().PointerUp(1, nowhere);
  log.clear();
  Events().PointerLeave(0);
  EXPECT_EQ(log, std::vector<std::string>{"other:exit"});

  // Not interactable: no click.
  FindComponent<Button>("button")->SetInteractable(false);
  Events().PointerDown(0, onButton);
  Events().PointerUp(0, onButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, SliderFollowsThePointer) {
  Load({Control("slider", 0, 0, R"({ "type": "Slider", "fields": { "_minValue": 0, "_maxValue": 10 } })",
                "canvas", 200, 20)});
  auto* slider = FindComponent<Slider>("slider");
  Events().PointerDown(0, {350, 300});  // a quarter along
  EXPECT_FLOAT_EQ(slider->Value(), 2.5f);
  Events().PointerMove(0, {500, 300});  // dragging, off the slider's right end
  EXPECT_FLOAT_EQ(slider->Value(), 10.0f);
  Events().PointerUp(0, {500, 300});
  Events().PointerMove(0, {300, 300});  // released: no more drag
  EXPECT_FLOAT_EQ(slider->Value(), 10.0f);
}

TEST_F(UiTest, RaycastOrdersHitsTopMostFirst) {
  Load({Control("back", 0, 0, "", "canvas", 400, 400), Control("front", 0, 0, "", "canvas", 200, 200),
        Control("child", 0, 0, "", "back", 50, 50), Control("ghost", 0, 0, "", "canvas", 600, 600),
        R"({ "id": "top", "components": [ { "type": "RectTransform" },
              { "type": "Canvas", "fields": { "_sortingOrder": 5 } } ] })",
        Control("popup", 0, 0, "", "top", 10, 10)});
  FindComponent<Image>("ghost")->SetRaycastTarget(false);
  auto names = [](const std::vector<RaycastResult>& hits) {
    std::vector<std::string> n;
    for (auto& h : hits) n.push_back(h.gameObject->Name());
    return n;
  };
  // The higher canvas first; within a canvas later siblings and children draw on top.
  EXPECT_EQ(names(UiRaycastAll({400, 300})), (std::vector<std::string>{"popup", "front", "child", "back"}));
  EXPECT_EQ(names(UiRaycastAll({250, 300})), (std::vector<std::string>{"back"}));
  EXPECT_TRUE(UiRaycastAll({10, 10}).empty());

  auto* group = Find("back")->AddComponent<CanvasGroup>();
  group->SetBlocksRaycasts(false);
  Find("top")->SetActive(false);
  EXPECT_EQ(names(UiRaycastAll({400, 300})), (std::vector<std::string>{"front"}));
  auto hits = Events().RaycastAll({400, 300});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].worldPosition, (Vector3{400, 300, 0}));
  EXPECT_EQ(hits[0].canvas, FindComponent<Canvas>("canvas"));
}

TEST_F(UiTest, CanvasGroupsMultiplyAlphaAndGateInteraction) {
  Load({Control("outer", 0, 0, "", "canvas", 400, 400), Control("inner", 0, 0, R"({ "type": "Button" })", "outer")});
  auto* outer = Find("outer")->AddComponent<CanvasGroup>();
  auto* inner = Find("inner")->AddComponent<CanvasGroup>();
  outer->SetAlpha(0.5f);
  inner->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*Find("inner")), 0.25f);
  outer->SetInteractable(false);
  EXPECT_FALSE(FindComponent<Button>("inner")->IsInteractable());
  inner->_ignoreParentGroups = true;
  EXPECT_TRUE(FindComponent<Button>("inner")->IsInteractable());
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*Find("inner")), 0.5f);
}

TEST_F(UiTest, VerticalLayoutStacksChildrenFromTheTop) {
  Load({R"({ "id": "list", "parent": "canvas", "components": [
          { "type": "RectTransform", "fields": { "_sizeDelta": [200, 400] } },
          { "type": "VerticalLayoutGroup", "fields": { "_spacing": 10, "_childForceExpandHeight": false,
              "_padding": { "_left": 5, "_right": 5, "_top": 20, "_bottom": 0 } } } ] })",
        R"({ "id": "one", "parent": "list", "components": [ { "type": "RectTransform" },
              { "type": "LayoutElement", "fields": { "_preferredHeight": 30 } } ] })",
        R"({ "id": "two", "parent": "list", "components": [ { "type": "RectTransform" },
              { "type": "LayoutElement", "fields": { "_preferredHeight": 50 } } ] })",
        R"({ "id": "skip", "parent": "list", "components": [ { "type": "RectTransform" },
              { "type": "LayoutElement", "fields": { "_ignoreLayout": true } } ] })"});
  auto* list = FindComponent<VerticalLayoutGroup>("list");
  EXPECT_FLOAT_EQ(list->PreferredHeight(), 20 + 30 + 10 + 50);
  auto* one = FindComponent<RectTransform>("one");
  auto* two = FindComponent<RectTransform>("two");
  EXPECT_EQ(one->Size(), (Vector2{190, 30}));
  EXPECT_EQ(two->Size(), (Vector2{190, 50}));
  // The list spans y 100..500 on screen; its top is at 500.
  auto c1 = one->GetWorldCorners(), c2 = two->GetWorldCorners();
  EXPECT_EQ(c1[1], (Vector3{305, 480, 0}));  // top-left of the first child: 20 below the top, 5 in
  EXPECT_EQ(c2[1], (Vector3{305, 440, 0}));  // 30 + 10 further down
  EXPECT_EQ(FindComponent<RectTransform>("skip")->Size(), (Vector2{100, 100}));
}

TEST_F(UiTest, AFittedBubbleGrowsWithItsWrappedTextAndShrinksWithAShortOne) {
  // A speech bubble's body: a vertical group with padding, a fitter on both axes,
  // a text of a preferred width of 240 that wraps.
  Load({R"({ "id": "bubble", "parent": "canvas", "components": [
          { "type": "RectTransform", "fields": { "_sizeDelta": [320, 96], "_pivot": [0.5, 0] } },
          { "type": "VerticalLayoutGroup", "fields": { "_childForceExpandWidth": false, "_childForceExpandHeight": false,
              "_padding": { "_left": 16, "_right": 16, "_top": 12, "_bottom": 12 } } },
          { "type": "ContentSizeFitter", "fields": { "_fitWidth": true, "_fitHeight": true } } ] })",
        R"({ "id": "text", "parent": "bubble", "components": [ { "type": "RectTransform" },
              { "type": "UiText", "fields": { "_fontSize": 24,
                  "_text": "Oh! A frog who is up before the dragonflies, and before the bees too." } },
              { "type": "LayoutElement", "fields": { "_preferredWidth": 240 } } ] })"});
  auto* bubble = FindComponent<RectTransform>("bubble");
  auto* text = FindComponent<UiText>("text");
  float lines = text->PreferredSize().y;
  EXPECT_GT(lines, 96 - 24) << "the line wraps onto more rows than the authored body holds";
  EXPECT_FLOAT_EQ(bubble->Size().x, 240 + 32);
  EXPECT_FLOAT_EQ(bubble->Size().y, lines + 24);
  EXPECT_FLOAT_EQ(FindComponent<RectTransform>("text")->Size().y, lines);
  // The bottom stays put (pivot at the bottom): the body grows upwards.
  float bottom = bubble->GetWorldCorners()[0].y;

  text->SetText("Hm.");
  Step();
  EXPECT_LT(bubble->Size().y, 96);
  EXPECT_FLOAT_EQ(bubble->Size().y, text->PreferredSize().y + 24);
  EXPECT_FLOAT_EQ(bubble->GetWorldCorners()[0].y, bottom);
}

TEST_F(UiTest, InputModuleFeedsNavigationSubmitCancelAndPointers) {
  Load(Grid());
  InputSystem input;
  SyntheticInput synth(input);
  InputActionMap ui("UI");
  ui.AddAction("Navigate", InputActionType::Value, InputValueType::Vector2).AddBinding("Gamepad/leftStick");
  ui.AddAction("Submit", InputActionType::Button).AddBinding("Keyboard/enter");
  ui.AddAction("Cancel", InputActionType::Button).AddBinding("Keyboard/escape");
  InputActionMap inGame("InGame");
  inGame.AddAction("Submit", InputActionType::Button).AddBinding("Keyboard/space");
  ui.Enable();
  inGame.Enable();
  UiInputModule module;
  GetEngine().AddSystem(&module);
  module.Attach(input);
  auto update = [&] { input.Update(Time::UnscaledTime()); };
  static std::vector<std::string> log;  // outlives the objects, which still report at teardown
  log.clear();
  Find("c")->AddComponent<Recorder>()->log = &log;
  int clicksC = 0;
  auto sub = FindComponent<Button>("c")->_onClick.AddListener([&] { ++clicksC; });

  Select("a");
  synth.GamepadStick("leftStick", {1, 0});
  update();
  EXPECT_EQ(Selected(), "b");  // a push moves at once
  Step(20);
  EXPECT_EQ(Selected(), "b");  // held: no repeat before 0.5 s
  Step(12);
  EXPECT_EQ(Selected(), "c");  // then it repeats
  synth.GamepadStick("leftStick", {0, 0});
  update();
  EXPECT_EQ(module.HeldDirection(), MoveDirection::None);
  synth.GamepadStick("leftStick", {0, -0.3f});  // inside the dead zone
  update();
  EXPECT_EQ(Selected(), "c");

  synth.Key("space", true);  // a "Submit" of another map does nothing here
  update();
  synth.Key("enter", true);
  update();
  synth.Key("enter", false);
  synth.Key("escape", true);
  update();
  synth.Key("escape", false);
  ui.Disable();  // the player binding switched the map off: keys no longer reach the selection
  synth.Key("enter", true);
  update();
  EXPECT_EQ(clicksC, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"c:select", "c:submit", "c:cancel"}));

  // The mouse is pointer 0; a finger is pointer finger + 1 and leaves when lifted.
  const Vector2 onA{200, 400}, onC{600, 400};
  int clicksA = 0;
  auto subA = FindComponent<Button>("a")->_onClick.AddListener([&] { ++clicksA; });
  synth.MouseMove(onA);
  synth.MouseButton("left", true, onA);
  synth.MouseButton("left", false, onA);
  update();
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(Selected(), "a");
  log.clear();
  synth.Touch(0, TouchPhase::Began, onC);
  synth.Touch(0, TouchPhase::Ended, onC);
  update();
  EXPECT_EQ(clicksC, 2);
  EXPECT_FALSE(Events().IsPointerOverGameObject(1));
  EXPECT_EQ(log, (std::vector<std::string>{"c:enter", "c:select", "c:up", "c:click", "c:exit"}));
  GetEngine().RemoveSystem(&module);
}

// The shipped title's overlay canvas (its elements' rect transforms only) at three
// window sizes: every element, the account name and the sign-in button among them,
// lies inside the window.
TEST_F(UiTest, TheTitlesOverlayElementsStayInsideTheWindowAtEverySize) {
  std::ifstream in("content/scenes/menu.json");
  nlohmann::json menu = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(menu.is_object());
  std::set<std::string> onCanvas = {"canvas"};  // ids
  std::vector<std::string> names;                 // what Find looks up
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& o : menu["objects"]) {
    bool canvas = o.value("id", "") == "canvas";
    if (!canvas && !onCanvas.count(o.value("parent", ""))) continue;
    onCanvas.insert(o.value("id", ""));
    names.push_back(o.value("name", o.value("id", "")));
    nlohmann::json copy = o;
    copy["active"] = true;  // the account name shows once signed in
    copy["components"] = nlohmann::json::array();
    for (const auto& c : o["components"])
      if (c["type"] == "RectTransform" || c["type"] == "Canvas") copy["components"].push_back(c);
    objects.push_back(copy);
  }
  ASSERT_GE(onCanvas.count("accountName") + onCanvas.count("signInButton"), 2u);
  ASSERT_NE(LoadScene(nlohmann::json{{"objects", objects}}.dump()), nullptr);
  ASSERT_EQ(LoadErrors(), 0);

  for (Vector2 size : {Vector2{800, 600}, Vector2{1280, 720}, Vector2{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    ui_->SetScreenSize(size);
    Step();
    for (const std::string& id : names) {
      RectTransform* rect = FindComponent<RectTransform>(id);
      ASSERT_NE(rect, nullptr) << id;
      // An overlay canvas maps one canvas unit to one pixel: world corners are screen points.
      for (const Vector3& corner : rect->GetWorldCorners()) {
        EXPECT_GE(corner.x, 0) << id;
        EXPECT_LE(corner.x, size.x) << id;
        EXPECT_GE(corner.y, 0) << id;
        EXPECT_LE(corner.y, size.y) << id;
      }
    }
  }
}

}  // namespace
