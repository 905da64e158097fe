// The input hub and the device adapters in a running engine, fed through the
// synthetic device: entry states, pointer data, pinch reports, re-raised
// actions, state switching, the device kind and the adapters.

#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "input/input.h"
#include "input/input_hub.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/game_test.h"

namespace {

// Probe states are built by the type registry from scene text, so they can't be handed the fixture
// and reach its journal through this pointer. It is set in SetUp and null again from the start of
// TearDown, and Note then drops what it is told.
std::vector<std::string>* g_journal = nullptr;

// A state that writes what happens to it into the journal.
class ProbeState : public InputState {
 public:
  // Noted before the base class runs, so the journal shows the moment the state is entered, ahead
  // of anything the base does. OnDisable keeps the same order.
  void OnEnable() override {
    Note("enable");
    InputState::OnEnable();
  }
  void OnDisable() override {
    Note("disable");
    InputState::OnDisable();
  }
  void OnPointerDown(const InputActionContext&) override { Note("down"); }
  void OnPointerUp(const InputActionContext&) override { Note("up"); }
  // Like the pointer states: reads InputData in its own "PointerPosition" handler.
  void Subscribe() override {
    InputState::Subscribe();
    // The handler ignores the value the event brings and reads the shared InputData instead.
    // seenPoint is therefore current only if the hub has written the new point before this handler
    // runs; otherwise it holds the previous one. If the action doesn't exist, the state simply has
    // no subscription and seenPoint stays unchanged.
    if (InputAction* a = _playerInput->FindAction("PointerPosition"))
      positionSub_ = a->OnPerformed.Subscribe([this](auto&) { seenPoint = _inputData->PointerScreenPoint; });
  }
  void Unsubscribe() override {
    positionSub_.Reset();
    InputState::Unsubscribe();
  }
  Vector2 seenPoint;
  Subscription positionSub_;
  // The owner's name goes in front because the scene's probes share one type: a press heard by the
  // default state reads "Default:down", one heard by the notes state "Notes:down".
  void Note(const std::string& what) {
    if (g_journal) g_journal->push_back(Owner().Name() + ":" + what);
  }
  // The probe adds no scene fields of its own, but must pass the call on so that the base's
  // _playerInput and _inputData can be filled from the scene text.
  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
  }
};

// Menu, Default and Notes start inactive, so whichever is active after loading was switched on by
// the hub. The hub has references to Menu and Default only; Notes is entered in the tests through
// ChangeState. The clean-up test searches this text for exact pieces, so a change in the spelling
// or spacing of the Input components must be repeated there.
const char* kHubScene = R"({"objects": [
  {"id": "cam", "name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -2]},
   "components": [{"type": "Camera"}]},
  {"id": "input", "name": "Input", "components": [
    {"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}},
    {"type": "InputHandler", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json",
                                         "_default": "@default", "_menu": "@menu"}},
    {"type": "InputDeviceHandler", "fields": {"_inputMap": "asset:input/actions.json"}}]},
  {"id": "menu", "name": "Menu", "active": false, "components": [
    {"type": "ProbeState", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json"}}]},
  {"id": "default", "name": "Default", "active": false, "components": [
    {"type": "ProbeState", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json"}}]},
  {"id": "notes", "name": "Notes", "active": false, "components": [
    {"type": "ProbeState", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json"}}]}
]})";

class InputHubTest : public GameTest {
 protected:
  std::unique_ptr<InputEngineSystem> input;
  std::vector<std::string> journal;
  // The three pointers are null until LoadHub fills them and belong to the scene it loaded last. A
  // test that unloads that scene or destroys the Input object has to call LoadHub again before
  // using them.
  InputHandler* hub = nullptr;
  InputData* data = nullptr;
  PlayerInput* binding = nullptr;

  void SetUp() override {
    contentRoot_ = "content";
    RegisterFoundationTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterPlatformInputTypes(Registry());
    RegisterInputTypes(Registry());
    RegisterUiTypes(Registry());
    Registry().Add<ProbeState>("ProbeState");
    GameTest::SetUp();
    g_journal = &journal;
    // The category is static and would carry over from the test before. Starting at Unknown makes
    // the first real device use count as a change.
    InputDeviceHandler::CurrentCategory = InputDeviceCategory::Unknown;
    // Built after the base SetUp because it needs the engine, and released in TearDown before the
    // base takes the engine down.
    input = std::make_unique<InputEngineSystem>(GetEngine());
  }
  void TearDown() override {
    g_journal = nullptr;
    input.reset();
    GameTest::TearDown();
    // The raycast is static too, so a function set by one test would still answer in the next.
    InputState::SetUIRaycast(nullptr);
  }
  // Loads the hub scene as the scene of that build index.
  void LoadHub(int buildIndex = 3, const char* scene = kHubScene) {
    // The assertions here end only this helper, not the test that called it, so a failed load
    // shows up as a failure here and the caller still goes on.
    Scene* s = GetContent().LoadSceneText(scene, "hub.json", buildIndex);
    ASSERT_NE(s, nullptr);
    GetEngine().SetActiveScene(s);
    ASSERT_EQ(Logs().Errors(), 0) << Logs().Text();
    hub = FindComponent<InputHandler>("Input");
    binding = FindComponent<PlayerInput>("Input");
    ASSERT_NE(hub, nullptr);
    data = hub->_inputData.Get();
    ASSERT_NE(data, nullptr);
    Step();  // Start
  }
  SyntheticInput& Device() { return input->Synthetic(); }
  bool Active(const char* name) { return Find(name)->ActiveSelf(); }
  // Joins the entries with single spaces and empties the journal, so each call returns only what
  // happened since the last one. Nothing noted gives an empty string.
  std::string Take() {
    std::string s;
    for (auto& l : journal) s += (s.empty() ? "" : " ") + l;
    journal.clear();
    return s;
  }
};

// ---------------------------------------------------------------------------
// Entry state

TEST_F(InputHubTest, EntryStateTable) {
  // Build index 0 must enter the menu state and index 2 the default state. Each index runs twice,
  // the second time with the notes state active when the hub is switched off and on, which must
  // not change the outcome.
  struct Case {
    int buildIndex;
    bool notesLeftActive;  // a load during note handling
    bool menu, def;
  } cases[] = {{0, false, true, false}, {0, true, true, false}, {2, false, false, true}, {2, true, false, true}};
  for (auto& c : cases) {
    SCOPED_TRACE("build index " + std::to_string(c.buildIndex) + (c.notesLeftActive ? ", notes active" : ""));
    LoadHub(c.buildIndex);
    EXPECT_EQ(Active("Menu"), c.menu);
    EXPECT_EQ(Active("Default"), c.def);
    EXPECT_FALSE(Active("Notes"));
    // A level load deactivates the hub and activates it again.
    if (c.notesLeftActive) {
      Find(c.menu ? "Menu" : "Default")->GetComponent<ProbeState>()->ChangeState(Find("Notes")->GetComponent<ProbeState>());
      ASSERT_TRUE(Active("Notes"));
    }
    // No Step follows the reactivation: the entry state has to be chosen during activation itself,
    // and a notes state left over from before has to be off by then.
    hub->Owner().SetActive(false);
    hub->Owner().SetActive(true);
    EXPECT_EQ(Active("Menu"), c.menu);
    EXPECT_EQ(Active("Default"), c.def);
    EXPECT_FALSE(Active("Notes")) << "exactly one state is active after activation";
    // Each case loads objects with the same names, so the scene must go before the next round or
    // Find could return the old ones. The persistent scene stays.
    for (Scene* s : GetEngine().LoadedScenes())
      if (!s->IsPersistent()) GetEngine().UnloadScene(*s);
  }
}

// LoadHub has already stepped one frame, so the hub's start has run. The UI map is looked up in
// the asset to show that it exists and is merely off.
TEST_F(InputHubTest, StartTurnsOnlyTheInGameMap) {
  LoadHub();
  ASSERT_NE(binding->CurrentActionMap(), nullptr);
  EXPECT_EQ(binding->CurrentActionMap()->Name(), "InGame");
  EXPECT_FALSE(binding->Actions()->FindActionMap("UI")->Enabled());
}

// ---------------------------------------------------------------------------
// Pointer position

TEST_F(InputHubTest, PointerPositionLandsOnTheGroundPlaneAtAnyCameraDepth) {
  LoadHub();
  Device().MouseMove({640 + 72, 360});  // 720 pixels show 10 units: 72 pixels to a unit
  Step();
  EXPECT_EQ(data->PointerScreenPoint, (Vector2{712, 360}));
  EXPECT_NEAR(data->PointerWorldPoint.x, 1.0f, 1e-4);
  EXPECT_NEAR(data->PointerWorldPoint.y, 0.0f, 1e-4);
  EXPECT_NEAR(data->PointerWorldPoint.z, 0.0f, 1e-5);
  // Moving the camera back must not move the hit off z = 0. A point taken at the earlier distance
  // of 2 would now land at z = -3. The scale stays at 72 pixels to a unit because an orthographic
  // view doesn't depend on distance.
  Find("Camera")->GetTransform().SetLocalPosition({0, 0, -5});
  Device().MouseMove({640, 360 + 72});
  Step();
  EXPECT_NEAR(data->PointerWorldPoint.y, 1.0f, 1e-4);
  EXPECT_NEAR(data->PointerWorldPoint.z, 0.0f, 1e-5);
}

TEST_F(InputHubTest, PointerPositionLandsOnTheGroundPlaneThroughAPerspectiveCamera) {
  LoadHub();
  auto* cam = FindComponent<Camera>("Camera");
  cam->SetOrthographic(false);
  cam->SetFieldOfView(90);  // the view at distance d is 2d units high
  // With a field of view of 90 degrees the view is 4 units high at distance 2, so a unit takes 720
  // / 4 = 180 pixels and the offset of 180 gives x = 1.
  Device().MouseMove({640 + 180, 360});  // distance 2: 720 pixels show 4 units
  Step();
  EXPECT_NEAR(data->PointerWorldPoint.x, 1.0f, 1e-4);
  EXPECT_NEAR(data->PointerWorldPoint.z, 0.0f, 1e-5);
  Find("Camera")->GetTransform().SetLocalPosition({0, 0, -5});  // zoomed out: 10 units, 72 pixels a unit
  // The same 180 pixels now mean 180 / 72 = 2.5 units, so the conversion must use the camera's
  // present distance to the plane, not a stored scale.
  Device().MouseMove({640, 360 + 180});
  Step();
  EXPECT_NEAR(data->PointerWorldPoint.y, 2.5f, 1e-4);
  EXPECT_NEAR(data->PointerWorldPoint.z, 0.0f, 1e-5);
}

TEST_F(InputHubTest, StatesSeeTheNewPointerEvenAfterTheHubWasOffForALoad) {
  LoadHub();
  auto* state = Find("Default")->GetComponent<ProbeState>();
  Device().MouseMove({10, 20});
  Step();
  EXPECT_EQ(state->seenPoint, (Vector2{10, 20}));
  // The default state stays active while the hub is off; its subscription is now the older one.
  hub->Owner().SetActive(false);
  hub->Owner().SetActive(true);
  ASSERT_TRUE(Active("Default"));
  Device().MouseMove({30, 40});
  Step();
  // If the handlers ran merely in the order they subscribed, the state would now run before the
  // hub and still read {10, 20}.
  EXPECT_EQ(state->seenPoint, (Vector2{30, 40}));
}

// ---------------------------------------------------------------------------
// Pinch

TEST_F(InputHubTest, PinchReportsTheSpreadEveryFrame) {
  LoadHub();
  std::vector<float> reports;
  // The zoom event is static and reached without the hub instance. The subscription is declared
  // after the vector its handler writes to, so it is destroyed first.
  auto s = InputHandler::OnTouchZoom.Subscribe([&](float d) { reports.push_back(d); });
  Device().Touch(0, TouchPhase::Began, {100, 100});
  Device().Touch(1, TouchPhase::Began, {200, 100});
  Step();
  EXPECT_TRUE(data->HasTwoFingers);
  // One frame with both fingers down and two more make three reports. The first is 0 as well,
  // since there is no earlier spread to compare with.
  Step(2);
  EXPECT_EQ(reports, (std::vector<float>{0, 0, 0})) << "still fingers report 0";
  reports.clear();
  Device().Touch(1, TouchPhase::Moved, {230, 100});
  Step();
  // A report is the change in distance between the fingers since the last frame: the spread grew
  // from 100 to 130. The first finger also serves as the pointer, and the second has its own field
  // in InputData.
  EXPECT_EQ(reports, (std::vector<float>{30}));
  EXPECT_EQ(data->PointerScreenPoint, (Vector2{100, 100}));
  EXPECT_EQ(data->SecondFingerPoint, (Vector2{230, 100}));

  // One finger lifts: the next frame ends the pinch without a report.
  reports.clear();
  Device().Touch(1, TouchPhase::Ended, {230, 100});
  Step();
  EXPECT_FALSE(data->HasTwoFingers);
  EXPECT_FALSE(hub->PinchRunning());
  EXPECT_TRUE(reports.empty());
  // A new second finger starts afresh: its first report is 0.
  Device().Touch(2, TouchPhase::Began, {100, 300});
  // Finger 0 is still down at {100, 100}, so the new spread is 200. Had the old spread of 130 been
  // kept, this first report would be 70 instead of 0. The move to 310 then gives 210 - 200 = 10.
  Step();
  Device().Touch(2, TouchPhase::Moved, {100, 310});
  Step();
  EXPECT_EQ(reports, (std::vector<float>{0, 10}));
}

TEST_F(InputHubTest, DeactivatingTheHubDuringAPinchEndsIt) {
  LoadHub();
  int reports = 0;
  auto s = InputHandler::OnTouchZoom.Subscribe([&](float) { ++reports; });
  Device().Touch(0, TouchPhase::Began, {100, 100});
  Device().Touch(1, TouchPhase::Began, {200, 100});
  Step();
  ASSERT_TRUE(hub->PinchRunning());
  // The flag and the running pinch must be cleared at once, before another frame passes. The
  // single report comes from the one frame before this line, and the three frames after it add
  // none.
  hub->Owner().SetActive(false);
  EXPECT_FALSE(data->HasTwoFingers);
  EXPECT_FALSE(hub->PinchRunning());
  Step(3);
  EXPECT_EQ(reports, 1);
  // With the hub off nothing in this scene asks for finger tracking any more, so it must be off as
  // well.
  EXPECT_FALSE(input->System().TouchTrackingEnabled());
  hub->Owner().SetActive(true);
  // Finger 0 has been down all along. Once finger 1 lifts, finger 3 becomes its new partner, which
  // shows that tracking and pinch detection both come back with the hub.
  Device().Touch(1, TouchPhase::Ended, {200, 100});
  Step();
  Device().Touch(3, TouchPhase::Began, {150, 100});
  Step();
  EXPECT_TRUE(data->HasTwoFingers);
  EXPECT_TRUE(hub->PinchRunning());
}

// ---------------------------------------------------------------------------
// Re-raised actions

TEST_F(InputHubTest, WanderingWithAStickReportsEveryChangeAndOneStop) {
  LoadHub();
  std::vector<Vector2> moves;
  int stops = 0;
  auto a = hub->OnPondWandering.Subscribe([&](Vector2 v) { moves.push_back(v); });
  auto b = hub->OnStopPondWandering.Subscribe([&] { ++stops; });
  Device().GamepadStick("leftStick", {1, 0});
  Step();
  Device().GamepadStick("leftStick", {0, 1});
  Step();
  Device().GamepadStick("leftStick", {0, 1});
  Step();
  Device().GamepadStick("leftStick", {0, 0});
  // Three frames at rest must still give one stop: it is raised on the return to zero, not for
  // each frame spent there.
  Step(3);
  EXPECT_EQ(moves.size(), 2u) << "an unchanged stick raises nothing";
  EXPECT_EQ(moves.front(), (Vector2{1, 0}));
  EXPECT_EQ(moves.back(), (Vector2{0, 1}));
  EXPECT_EQ(stops, 1);
}

TEST_F(InputHubTest, ButtonsAreReRaisedAndTheDiaryChannelRaised) {
  LoadHub();
  auto* diary = GetContent().CreateAsset<GameEvent>("OpenDiary");
  hub->_OpenDiary = diary;
  SceneObject* listenerObject = SceneObject::Create("DiaryListener");
  // The object is kept inactive while the listener is set up, so that its channel is already
  // assigned when activation enables it.
  listenerObject->SetActive(false);
  auto* listener = listenerObject->AddComponent<GameEventListener>();
  listener->Event = diary;
  int opened = 0;
  auto o = listener->Response.AddListener([&] { ++opened; });
  listenerObject->SetActive(true);

  std::string seen;
  auto s1 = hub->OnTryInteraction.Subscribe([&] { seen += "interact;"; });
  auto s2 = hub->OnPuzzleMode.Subscribe([&] { seen += "puzzle;"; });
  auto s3 = hub->OnPointerDown.Subscribe([&] { seen += "down;"; });
  auto s4 = hub->OnPointerUp.Subscribe([&] { seen += "up;"; });
  auto s5 = hub->OnMovingCamera.Subscribe([&](Vector2) { seen += "camera;"; });
  auto s6 = hub->OnStopMovingCamera.Subscribe([&] { seen += "camera stop;"; });
  Device().Key("e", true);
  Device().Key("q", true);
  Device().Key("tab", true);
  Device().MouseButton("left", true, Vector2{10, 10});
  Step();
  Device().MouseButton("left", false);
  Device().GamepadStick("rightStick", {0.9f, 0});
  Step();
  Device().GamepadStick("rightStick", {0, 0});
  Step();
  // The string checks order as well as number. The first frame gives interact, puzzle and down,
  // the second the release and then the camera, the third the camera's stop. The diary adds
  // nothing here and is counted through its channel's listener.
  EXPECT_EQ(seen, "interact;puzzle;down;up;camera;camera stop;");
  EXPECT_EQ(opened, 1);
}

// ---------------------------------------------------------------------------
// States

TEST_F(InputHubTest, OnlyTheActiveStateHearsPressesAndSwitchingOverlaps) {
  LoadHub();
  // Loading has already noted the default state's enable, which is not part of what is checked
  // here.
  journal.clear();
  Device().MouseButton("left", true, Vector2{1, 1});
  Step();
  Device().MouseButton("left", false);
  Step();
  EXPECT_EQ(Take(), "Default:down Default:up");

  auto* from = Find("Default")->GetComponent<ProbeState>();
  auto* to = Find("Notes")->GetComponent<ProbeState>();
  from->ChangeState(to);
  EXPECT_EQ(Take(), "Notes:enable Default:disable") << "the new state is on before the old one is off";
  Device().MouseButton("left", true, Vector2{1, 1});
  Step();
  EXPECT_EQ(Take(), "Notes:down");
}

TEST_F(InputHubTest, PointerIsUIHitAsksTheUIRaycast) {
  LoadHub();
  auto* state = Find("Default")->GetComponent<ProbeState>();
  EXPECT_FALSE(state->PointerIsUIHit({5, 5})) << "no interface in the scene: nothing is hit";
  // The raycast returns one flag for each hit, telling whether it is valid, and a single valid hit
  // is enough. At x = 5 the list is {false, true}, so the answer is true; at x = 500 it is
  // {false}, so the answer is false. An empty list also means no hit.
  InputState::SetUIRaycast([](Vector2 p) { return p.x < 100 ? std::vector<bool>{false, true} : std::vector<bool>{false}; });
  EXPECT_TRUE(state->PointerIsUIHit({5, 5}));
  EXPECT_FALSE(state->PointerIsUIHit({500, 5})) << "only invalid hits";
  InputState::SetUIRaycast([](Vector2) { return std::vector<bool>{}; });
  EXPECT_FALSE(state->PointerIsUIHit({5, 5}));
}

TEST_F(InputHubTest, PointerIsUIHitSeesTheInterface) {
  // The interface gets the same 1280 by 720 screen as the pointer coordinates. The panel is 100
  // units square in the middle, so {640, 360} lies on it and {10, 10} does not.
  UiConfig config;
  config.screenSize = {1280, 720};
  UiSystem ui(config);
  GetEngine().AddSystem(&ui);
  LoadHub();
  LoadScene(R"({"objects": [
    {"id": "canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
    {"id": "panel", "parent": "canvas", "components": [
      {"type": "RectTransform", "fields": {"_sizeDelta": [100, 100]}}, {"type": "Image"}]}]})");
  Step();
  auto* state = Find("Default")->GetComponent<ProbeState>();
  EXPECT_TRUE(state->PointerIsUIHit({640, 360}));
  EXPECT_FALSE(state->PointerIsUIHit({10, 10}));
  // The engine was given the address of a local variable, so the system must be taken out before
  // the function returns and destroys it.
  GetEngine().RemoveSystem(&ui);
}

// ---------------------------------------------------------------------------
// Device kind

TEST_F(InputHubTest, DeviceKindChangesAreAnnouncedOnce) {
  LoadHub();
  std::vector<InputDeviceCategory> changes;
  auto s = InputDeviceHandler::OnInputDeviceChanged.Subscribe([&](InputDeviceCategory c) { changes.push_back(c); });
  Device().MouseMove({50, 50});
  Step();
  EXPECT_TRUE(changes.empty()) << "moving the mouse alone changes nothing";
  Device().MouseButton("left", true);
  Step();
  Device().MouseButton("left", false);
  Step();
  Device().MouseButton("left", true);
  Step();
  Device().MouseButton("left", false);
  Step();
  // Two full clicks give a single entry, because only a change of kind is announced and not each
  // use of a device.
  EXPECT_EQ(changes, std::vector<InputDeviceCategory>{InputDeviceCategory::KeyboardMouse});
  Device().Key("e", true);
  Step();
  Device().Key("e", false);
  Step();
  EXPECT_EQ(changes.size(), 1u) << "keyboard and mouse are one kind";
  Device().Touch(0, TouchPhase::Began, {5, 5});
  Step();
  Device().Touch(0, TouchPhase::Ended, {5, 5});
  Step();
  Device().GamepadButton("buttonSouth", true);
  Step();
  EXPECT_EQ(changes, (std::vector<InputDeviceCategory>{InputDeviceCategory::KeyboardMouse, InputDeviceCategory::Touch,
                                                      InputDeviceCategory::GamepadGeneric}));
  // The static category and the component's own field must both follow the last announced change.
  EXPECT_EQ(InputDeviceHandler::CurrentCategory, InputDeviceCategory::GamepadGeneric);
  EXPECT_EQ(FindComponent<InputDeviceHandler>("Input")->_current, InputDeviceCategory::GamepadGeneric);

  // In the UI map, pointer movement (the UI's own "Point") still changes nothing.
  binding->SwitchCurrentActionMap("UI");
  Device().MouseMove({60, 60});
  Step();
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(InputHubTest, DeviceGateTable) {
  using C = InputDeviceCategory;
  // An object stays active only if the current kind is in the allowed list and not in the other
  // one. With Touch in both lists the refusal wins, and an empty allowed list lets nothing
  // through. Unknown is compared like the other kinds.
  struct Case {
    std::vector<C> allowed, notAllowed;
    C current;
    bool stays;
  } cases[] = {
      {{C::Touch}, {}, C::GamepadGeneric, false},
      {{C::Touch}, {}, C::Touch, true},
      {{C::Touch}, {C::Touch}, C::Touch, false},
      {{}, {}, C::Touch, false},
      {{C::KeyboardMouse, C::Unknown}, {C::Touch}, C::Unknown, true},
  };
  for (auto& c : cases) {
    // The category and both lists must be in place before activation, because the gate decides
    // there: the result is checked without stepping a frame.
    InputDeviceHandler::CurrentCategory = c.current;
    SceneObject* o = SceneObject::Create("Gated");
    o->SetActive(false);
    auto* gate = o->AddComponent<DeviceTypeGate>();
    gate->_allowed = c.allowed;
    gate->_notAllowed = c.notAllowed;
    o->SetActive(true);
    EXPECT_EQ(o->ActiveSelf(), c.stays) << "current " << InputDeviceCategoryName(c.current);
  }
}

// ---------------------------------------------------------------------------
// Adapters

TEST_F(InputHubTest, RouterContinueRelayAndOneShotListener) {
  LoadHub();
  SceneObject* o = SceneObject::Create("Adapters");
  // Everything on this object is wired while it is inactive, so the components are enabled
  // together at the activation below with their fields already filled.
  o->SetActive(false);
  auto* router = o->AddComponent<InputActionRouter>();
  router->_actionAsset = binding->Actions();
  router->_actionName = "Interact";
  int routed = 0;
  auto r = router->_onActionPerformed.AddListener([&] { ++routed; });
  auto* relay = o->AddComponent<InputContinueDialogue>();
  relay->_playerInput = binding;
  auto* channel = GetContent().CreateAsset<GameEvent>("Continue");
  relay->_continueDialogue = channel;
  SceneObject* lo = SceneObject::Create("ContinueListener");
  lo->SetActive(false);
  auto* listener = lo->AddComponent<GameEventListener>();
  listener->Event = channel;
  int continued = 0;
  auto c = listener->Response.AddListener([&] { ++continued; });
  lo->SetActive(true);
  auto* once = o->AddComponent<ListenToInput>();
  once->_playerInput = binding;
  once->_listenTo = "Interact";
  once->_alsoListenToTouchZoom = true;
  int fired = 0;
  auto f = once->_event.AddListener([&] { ++fired; });
  o->SetActive(true);

  // Two complete presses separate the adapters: the router and the relay pass on both, while the
  // one-shot listener fires on the first and then disables itself.
  for (int i = 0; i < 2; ++i) {
    Device().Key("e", true);
    Device().Key("space", true);
    Step();
    Device().Key("e", false);
    Device().Key("space", false);
    Step();
  }
  EXPECT_EQ(routed, 2);
  EXPECT_EQ(continued, 2);
  EXPECT_EQ(fired, 1) << "once per activation";

  // RaiseEvent is an operation scenes call too: it fires whatever the component's state.
  ConfiguredEvent<> raise;
  raise.AddCall(once, "RaiseEvent");
  // The operation is looked up by name, so this makes sure the call was really added; otherwise
  // the count below would fail for the wrong reason.
  ASSERT_EQ(raise.CallCount(), 1u);
  raise.Invoke();
  EXPECT_EQ(fired, 2) << "fired while disabled";
  EXPECT_FALSE(once->Enabled());
  Device().Key("e", true);
  Step();
  Device().Key("e", false);
  Step();
  EXPECT_EQ(fired, 2) << "and still deaf to the action";

  // Enabled again, the first pinch frame fires it, and then it stays quiet.
  once->SetEnabled(true);
  Device().Touch(0, TouchPhase::Began, {0, 0});
  Device().Touch(1, TouchPhase::Began, {50, 0});
  // Three frames with two fingers down give three zoom reports, but the listener switches itself
  // off at the first, so the count goes from 2 to 3 and no further.
  Step(3);
  EXPECT_EQ(fired, 3);

  auto* missing = o->AddComponent<InputActionRouter>();
  // The router was added to an active object, so the object is switched off and on to make it look
  // up its action with the fields filled. The unknown name must be logged exactly once, and the
  // search finds it by that name.
  o->SetActive(false);
  missing->_actionAsset = binding->Actions();
  missing->_actionName = "NoSuchAction";
  o->SetActive(true);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "has no action \"NoSuchAction\""), 1);
}

// The scene-flow service as the reload key sees it: counts the requests.
class ReloaderStandIn : public Component, public ISceneReloader {
 public:
  int requests = 0;
  void ReloadCurrentScene() override { ++requests; }
};

TEST_F(InputHubTest, ReloadKeyAsksTheSceneFlowServiceInEveryPhase) {
  Registry().Add<ReloaderStandIn>("ReloaderStandIn");
  LoadHub(1);
  LoadScene(R"({"objects": [{"id": "reloader", "name": "Reloader", "components": [
    {"type": "ReloadLevelOnKey", "fields": {"_key": {"type": "Button", "bindings": ["Keyboard/f5"]}}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* reload = FindComponent<ReloadLevelOnKey>("Reloader");
  ASSERT_EQ(reload->_key.Bindings().size(), 1u);
  // The scene gives the key a type and bindings but no name, so the name must come from the
  // component.
  EXPECT_EQ(reload->_key.Name(), "Reload");

  // Without the service the missing registration is logged and nothing happens.
  Device().Key("f5", true);
  Step();
  // Two errors for one press: the start and the performing of the action each ask for the service.
  // The key is still down, so the cancel hasn't asked yet.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "[Referencer] Missing interface registration for ISceneReloader"), 2);
  Device().Key("f5", false);
  Step();

  auto* flow = reload->Owner().AddComponent<ReloaderStandIn>();
  Referencer::Instance()->Register<ISceneReloader>(flow);
  Device().Key("f5", true);
  Step();
  Device().Key("f5", false);
  Step();
  // Started, performed and canceled each ask; the service loads once (its own rule).
  EXPECT_EQ(flow->requests, 3);
}

// The binding holds no actions while its object is inactive, and input works after
// every reactivation wherever the clean-up stands among the object's components.
TEST_F(InputHubTest, PlayerBindingCleanUpWorksInAnyPlaceOnTheObject) {
  // These pieces are searched for in the hub scene and must match its text character for
  // character. If one is not found, the insert throws because its position is out of range.
  const std::string bindingJson = R"({"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}},)";
  const std::string hubJson = R"({"type": "InputHandler",)";
  const std::string cleanUp = R"({"type": "PlayerInputErrorWorkaround"},)";
  struct Case {
    const char* name;
    const std::string* before;  // the component it is placed in front of; none: at the end
  };
  const Case cases[] = {
      {"before the binding", &bindingJson},
      {"between the binding and the input hub", &hubJson},
      {"after the input hub", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string scene = kHubScene;
    if (c.before) {
      scene.insert(scene.find(*c.before), cleanUp);
    } else {
      const std::string last = R"({"type": "InputDeviceHandler", "fields": {"_inputMap": "asset:input/actions.json"}})";
      // At the end of the list the comma has to stand in front of the new component, and its own
      // trailing comma is cut off, as JSON doesn't allow one before the closing bracket.
      scene.insert(scene.find(last) + last.size(), "," + cleanUp.substr(0, cleanUp.size() - 1));
    }
    LoadHub(3, scene.c_str());
    auto* fix = FindComponent<PlayerInputErrorWorkaround>("Input");
    ASSERT_NE(fix, nullptr);
    // The scene text gives the clean-up no field, so it must have found the binding on its own
    // object.
    ASSERT_EQ(fix->Input.Get(), binding);
    InputActionAsset* asset = binding->Actions();
    ASSERT_NE(asset, nullptr);
    int interacts = 0;
    auto s = hub->OnTryInteraction.Subscribe([&] { ++interacts; });
    // Two rounds show that the asset comes back more than once. The count must rise by exactly one
    // per round, so a subscription left over from before would be noticed too.
    for (int round = 0; round < 2; ++round) {
      binding->Owner().SetActive(false);
      EXPECT_EQ(binding->Actions(), nullptr) << "no actions while the object is inactive";
      binding->Owner().SetActive(true);
      EXPECT_EQ(binding->Actions(), asset);
      ASSERT_NE(binding->CurrentActionMap(), nullptr);
      Device().Key("e", true);
      Step();
      Device().Key("e", false);
      Step();
      EXPECT_EQ(interacts, round + 1) << "input lives again after reactivation";
    }
    // The clean-up disabled alone clears the asset; enabled again, it gives it back.
    fix->SetEnabled(false);
    EXPECT_EQ(binding->Actions(), nullptr);
    fix->SetEnabled(true);
    EXPECT_EQ(binding->Actions(), asset);
    EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();
    // The step lets the destruction take effect, so that the lookups by the name Input in the next
    // case find the new object.
    Object::Destroy(&binding->Owner());
    Step();
  }
}

TEST_F(InputHubTest, TouchBootstrapperTracksFingersWhileActive) {
  SceneObject* o = SceneObject::Create("Touch");
  o->AddComponent<TouchBootstrapper>();
  // No hub is loaded here, so the tracking is due to this component alone. It starts as soon as
  // the component is added and stops with the object, in both cases without a frame in between.
  EXPECT_TRUE(input->System().TouchTrackingEnabled());
  o->SetActive(false);
  EXPECT_FALSE(input->System().TouchTrackingEnabled());
}

}  // namespace
