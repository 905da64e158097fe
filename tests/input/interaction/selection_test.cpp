// The tap targets and the gamepad selector on the fixed clock with the 2D world
// stepping: the selector half a unit ahead of the frog selects what its trigger
// enters, outlines it through the fixture game's outline template, and lets go
// when it leaves, when the frog arrives, and when the device changes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "input/input_game.h"
#include "support/game_test.h"

namespace {

// An order that goes nowhere by itself: its destination is where its source stood.
class StayIntent : public ICharacterIntent {
 public:
  // The point is copied here, so the order keeps pointing at the same place even if its source
  // moves later.
  explicit StayIntent(Vector3 at) : at_(at) {}
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return at_; }
  void OnAssigned(CharacterEventHandler&) override {}
  void OnArrived(CharacterEventHandler&) override {}
  void OnCancelled(CharacterEventHandler&) override {}
  void Recalculate(CharacterEventHandler&) override {}
  bool IsValid(CharacterEventHandler&) override { return true; }

 private:
  Vector3 at_;
};

// Makes a fresh StayIntent to its own position for every use.
class TestSource : public IntentSource {
 public:
  // Counts the requests, so a test can tell whether the source was asked at all, apart from
  // whether the character took the intent. The new object per call also means two orders can be
  // told apart by pointer.
  IntentRef GetIntent() override {
    ++made;
    return std::make_shared<StayIntent>(GetTransform().Position());
  }
  int made = 0;
  // Has no fields to describe, which is why the scene text below gives TestSource no "fields"
  // entry.
  template <class B>
  static void Describe(B&) {}
};

// A at x 0.5 (right ahead of the frog at 0), B at x 3, both interactive; the
// selector is a child of the handler under its kinematic body.
const char* kScene = R"({"objects": [
  {"id": "holder", "components": [{"type": "ActivePlayer"}]},
  {"id": "frog", "components": [
    {"type": "SpriteRenderer", "fields": {"_sprite": "sprites/frog.json#frog_0"}},
    {"type": "NavAgent"}, {"type": "CharacterMovement"},
    {"type": "PlayerEventHandler", "fields": {"_characterMovement": "@frog/CharacterMovement",
                                              "_spriteRenderer": "@frog/SpriteRenderer"}}]},
  {"id": "handler", "components": [
    {"type": "Rigidbody2D", "fields": {"_bodyType": "Kinematic"}},
    {"type": "InteractableHandler", "fields": {"_interactableSelector": "@selector",
                                               "_highlightTemplate": "template:templates/outline.json"}},
    {"type": "RegisterInteractableHandler"}]},
  {"id": "selector", "parent": "handler", "components": [
    {"type": "CircleCollider2D", "fields": {"_isTrigger": true, "_radius": 0.1}}]},
  {"id": "A", "transform": {"position": [0.5, 0, 0]}, "components": [
    {"type": "CircleCollider2D", "fields": {"_radius": 0.2}},
    {"type": "SpriteRenderer", "fields": {"_sprite": "sprites/frog.json#frog_2"}},
    {"type": "TestSource"}, {"type": "IntentAction", "fields": {"_intentSource": "@A/TestSource"}}]},
  {"id": "B", "transform": {"position": [3, 0, 0]}, "components": [
    {"type": "CircleCollider2D", "fields": {"_radius": 0.2}},
    {"type": "SpriteRenderer", "fields": {"_sprite": "sprites/frog.json#frog_3"}},
    {"type": "TestSource"}, {"type": "IntentAction", "fields": {"_intentSource": "@B/TestSource"}}]},
  {"id": "stone", "transform": {"position": [-3, 0, 0]}, "components": [
    {"type": "CircleCollider2D", "fields": {"_radius": 0.2}}]}
]})";

// Loads the scene with the gamepad as the current device and the frog as the active player, then
// steps it frame by frame. A test usually waits for a selection, steps once more for the outline
// to load, and then checks the handler's entry, outline and intent.
class SelectionTest : public GameTest {
 protected:
  void SetUp() override {
    contentRoot_ = kInputGame;
    RegisterInputGameTypes(Registry());
    // The scene text names TestSource, so the type has to be registered before LoadScene runs.
    Registry().Add<TestSource>("TestSource");
    GameTest::SetUp();
    GetEngine().AddSystem(&physics_);
    // The category is static and is set before the load, so the handler comes up with a gamepad in
    // use; on another device its object is switched off.
    InputDeviceHandler::CurrentCategory = InputDeviceCategory::GamepadGeneric;
    LoadScene(kScene);
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    frog = FindComponent<PlayerEventHandler>("frog");
    ActivePlayer::Instance->Set(frog);
    // The handler is reached through the Referencer, where the scene's RegisterInteractableHandler
    // puts it, rather than by id.
    handler = Referencer::Instance()->Get<InteractableHandler>();
    ASSERT_NE(handler, nullptr);
    A = Find("A");
    B = Find("B");
  }
  void TearDown() override {
    // The category outlives the fixture, so it is reset here to keep the gamepad from leaking into
    // the next test.
    InputDeviceHandler::CurrentCategory = InputDeviceCategory::Unknown;
    GameTest::TearDown();
  }
  // Steps until `interactable` is the selection; false after a second.
  bool StepUntilSelected(SceneObject* interactable) {
    // Checks before it steps, so it returns on the very frame the selection is made, with no step
    // after it. The tests of an unfinished load depend on that. 60 frames of 1/60 s make the
    // second, and the check after the loop covers the last step.
    for (int i = 0; i < 60; ++i) {
      if (handler->Selection() == interactable) return true;
      Step();
    }
    return handler->Selection() == interactable;
  }
  // The outline instances alive now.
  int Outlines() const { return static_cast<int>(FindObjectsOfType<InteractableOutliner>(true).size()); }
  // Null has two meanings: the object has no entry, or its entry exists but the outline has not
  // loaded yet. Tests that must tell these apart ask EntryOf directly.
  InteractableOutliner* OutlineOf(SceneObject* interactable) const {
    const HighlightEntry* e = handler->EntryOf(interactable);
    return e ? e->Outliner.Get() : nullptr;
  }
  // Returned as the base type so that it compares directly with GetSelectedIntent.
  IntentSource* SourceOf(SceneObject* o) const { return o->GetComponent<TestSource>(); }
  void Device(InputDeviceCategory c) {
    // The category is stored before the event is raised, so a listener that reads it sees the new
    // device.
    InputDeviceHandler::CurrentCategory = c;
    InputDeviceHandler::OnInputDeviceChanged.Raise(c);
  }

  PhysicsSystem physics_;
  PlayerEventHandler* frog = nullptr;
  InteractableHandler* handler = nullptr;
  SceneObject* A = nullptr;
  SceneObject* B = nullptr;
};

// ---------------------------------------------------------------------------
// Tap targets

TEST_F(SelectionTest, TapTargetsActAsTheyAreMeantTo) {
  int clicks = 0, actions = 0;
  SceneObject* button = SceneObject::Create("button");
  auto* once = button->AddComponent<Clickable>();
  auto s1 = once->_OnClick.AddListener([&] { ++clicks; });
  auto* every = button->AddComponent<ClickAction>();
  auto s2 = every->_onClick.AddListener([&] { ++actions; });
  once->OnClick(frog);
  every->OnClick(frog);
  // A click without a character still raises the action, which makes two with the click before.
  // Both also come after the Clickable switched the shared object off, as OnClick is called
  // directly here.
  every->OnClick(nullptr);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(actions, 2);
  EXPECT_FALSE(button->ActiveSelf()) << "a Clickable switches its object off after the click by default";

  // An IntentAction hands its source's fresh intent to the character; the lock refuses it.
  auto* action = A->GetComponent<IntentAction>();
  action->OnClick(frog);
  ASSERT_NE(frog->GetIntent(), nullptr);
  ICharacterIntent* first = frog->GetIntent();
  frog->LockIntent(true);
  action->OnClick(frog);
  EXPECT_EQ(frog->GetIntent(), first);
  // The refused click still counts: the source is asked first and the lock then turns the new
  // intent away, so made is 2 while the frog keeps the first.
  EXPECT_EQ(A->GetComponent<TestSource>()->made, 2);
}

// With no character the source is not even asked, so made stays 0, and the second click adds no
// second warning.
TEST_F(SelectionTest, AnIntentActionClickedWithoutAPlayerWarnsOnceAndGivesNoOrder) {
  auto* action = A->GetComponent<IntentAction>();
  action->OnClick(nullptr);
  action->OnClick(nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "IntentAction on 'A': clicked without a character"), 1) << Logs().Text();
  EXPECT_EQ(A->GetComponent<TestSource>()->made, 0);
}

// ---------------------------------------------------------------------------
// Selection

TEST_F(SelectionTest, MovingFromAToBReleasesAAndOutlinesB) {
  ASSERT_TRUE(StepUntilSelected(A));
  // The outline loads on a frame after the selection, so one more step is needed before OutlineOf
  // gives anything.
  Step();
  ASSERT_NE(OutlineOf(A), nullptr);
  EXPECT_EQ(handler->GetSelectedIntent(), SourceOf(A));
  // Long enough for the fade-in to end; the comparison is exact, so the alpha has to land on 1 and
  // not merely near it.
  StepSeconds(0.8f);
  EXPECT_EQ(OutlineOf(A)->Alpha(), 1.0f);

  // Half a unit ahead of 2.5 is 3, which puts the selector on B's centre and takes it out of A.
  frog->GetTransform().SetPosition({2.5f, 0, 0});
  ASSERT_TRUE(StepUntilSelected(B));
  InteractableOutliner* fading = OutlineOf(A);
  ASSERT_NE(fading, nullptr) << "A fades before it goes";
  // This one step does two things: A's fade takes its first bite and B's outline finishes loading.
  Step();
  EXPECT_LT(fading->Alpha(), 1.0f);
  EXPECT_NE(OutlineOf(B), nullptr);
  StepSeconds(0.85f);
  EXPECT_EQ(handler->EntryOf(A), nullptr) << "A's outline has faded and been released";
  EXPECT_EQ(Outlines(), 1);
  EXPECT_EQ(handler->GetSelectedIntent(), SourceOf(B));
}

// Holds down the order of events: the entry exists from the selection on, its Outliner is filled a
// frame later, and the intent is given out only from then.
TEST_F(SelectionTest, InteractBeforeTheOutlineLoadedGivesNothing) {
  ASSERT_TRUE(StepUntilSelected(A));
  ASSERT_NE(handler->EntryOf(A), nullptr);
  EXPECT_EQ(handler->EntryOf(A)->Outliner.Get(), nullptr) << "the load completes on a later frame";
  EXPECT_EQ(handler->GetSelectedIntent(), nullptr);
  Step();
  EXPECT_EQ(handler->GetSelectedIntent(), SourceOf(A));
}

TEST_F(SelectionTest, AReleaseBeforeTheLoadDestroysTheInstanceWhenItArrives) {
  ASSERT_TRUE(StepUntilSelected(A));
  // The load is still under way, so the entry cannot go yet. It stays, marked PendingRelease,
  // until the instance arrives and can be destroyed.
  handler->RequestRelease(A);
  EXPECT_TRUE(handler->EntryOf(A)->PendingRelease);
  Step(2);
  EXPECT_EQ(handler->EntryOf(A), nullptr);
  EXPECT_EQ(Outlines(), 0) << "no outline ever shows";
  // The selector still lies inside A, yet A is not selected again by merely staying there.
  EXPECT_EQ(handler->Selection(), nullptr);
}

TEST_F(SelectionTest, FlippingTheFrogPutsTheSelectorBehindIt) {
  frog->GetTransform().SetPosition({1, 2, 0});
  Step();
  EXPECT_NEAR(Find("selector")->GetTransform().Position().x, 1.5f, 1e-6);
  EXPECT_NEAR(Find("selector")->GetTransform().Position().y, 2.0f, 1e-6);
  // Only the sprite is flipped and the frog stays at x 1, so the selector moves from 1 + 0.5 to 1
  // - 0.5.
  FindComponent<SpriteRenderer>("frog")->SetFlipX(true);
  Step();
  EXPECT_NEAR(Find("selector")->GetTransform().Position().x, 0.5f, 1e-6);
}

TEST_F(SelectionTest, OnlyObjectsWithAnIntentActionAndActiveThemselvesAreSelected) {
  // Called directly because the stone at x -3 is out of the selector's reach; it has a collider
  // but no IntentAction.
  handler->SelectIntent(Find("stone"));
  EXPECT_EQ(handler->Selection(), nullptr);
  // A contact from an object switched off itself is not taken.
  A->SetActive(false);
  Step(5);
  EXPECT_EQ(handler->Selection(), nullptr);
}

TEST_F(SelectionTest, ArrivalWhereTheSelectionLeadsFadesItsOutline) {
  struct Case {
    const char* name;
    // A is at (0.5, 0, 0), so the second case misses it by 0.001 in y: even that small a gap
    // counts as another destination.
    std::optional<Vector3> heading;  // the frog's current intent, if any
    bool released;
  } cases[] = {{"at the selection", Vector3{0.5f, 0, 0}, true},
               {"elsewhere", Vector3{0.5f, 0.001f, 0}, false},
               {"without an intent", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StepUntilSelected(A));
    Step();
    ASSERT_NE(OutlineOf(A), nullptr);
    // Clears the intent left by the round before; otherwise the last case would still have one.
    frog->ResolveCurrentIntent();
    if (c.heading) frog->SetIntent(std::make_shared<StayIntent>(*c.heading));
    // Raised by hand, so the frog does not have to walk and stays where the selector touches A.
    frog->OnDestinationReached.Raise();
    EXPECT_EQ(handler->Selection() == nullptr, c.released);
    EXPECT_EQ(OutlineOf(A)->IsFadingOut(), c.released);
    // Back to a fresh start: move away until A's outline is gone.
    frog->GetTransform().SetPosition({-6, 0, 0});
    StepSeconds(1);
    // An entry left over would hand the next round an outline that is already fading, so the test
    // stops here instead.
    ASSERT_EQ(handler->EntryOf(A), nullptr);
    frog->GetTransform().SetPosition({0, 0, 0});
  }
}

TEST_F(SelectionTest, LeavingTheGamepadRemovesEveryOutlineAtOnce) {
  ASSERT_TRUE(StepUntilSelected(A));
  Step();
  // B is out of the selector's reach and gets its outline by force, so the test covers a selected
  // and a forced entry together.
  handler->ForceHighlightOn(B);
  Step();
  EXPECT_EQ(Outlines(), 2);
  Device(InputDeviceCategory::Touch);
  EXPECT_FALSE(handler->Owner().ActiveSelf()) << "the selector exists only while a gamepad is used";
  EXPECT_EQ(handler->HighlightCount(), 0u);
  // The entries are gone as soon as the device changes, but the instances are counted only after a
  // step has let their destruction take effect.
  Step();
  EXPECT_EQ(Outlines(), 0);
}

TEST_F(SelectionTest, BackOnTheGamepadTheSameObjectIsOutlinedAgain) {
  ASSERT_TRUE(StepUntilSelected(A));
  Step();
  Device(InputDeviceCategory::Touch);
  // Lets a frame pass with the handler's object off, so that switching it on again makes a new
  // contact with A.
  Step();
  Device(InputDeviceCategory::GamepadGeneric);
  ASSERT_TRUE(StepUntilSelected(A)) << "the selection went with the handler's object";
  Step();
  ASSERT_NE(OutlineOf(A), nullptr);
  EXPECT_EQ(handler->GetSelectedIntent(), SourceOf(A));
}

// B at x 3 is far from the selector at 0.5, so any outline on it comes from the forced highlight
// alone. Switching that off fades it, and the entry goes when the fade is over.
TEST_F(SelectionTest, ForcedHighlightsNeedAnIntentActionAndOutlineWithoutSelecting) {
  handler->ForceHighlightOn(Find("stone"));
  EXPECT_EQ(Logs().Count(LogLevel::Error, "handler: tried to force-highlight stone, but it has no IntentAction."), 1)
      << Logs().Text();
  handler->ForceHighlightOn(B);
  Step(2);
  EXPECT_NE(OutlineOf(B), nullptr);
  EXPECT_NE(handler->Selection(), B);
  handler->ForceHighlightOff(B);
  StepSeconds(0.9f);
  EXPECT_EQ(handler->EntryOf(B), nullptr);
}

TEST_F(SelectionTest, AManualOutlineFollowsItsObjectsActivation) {
  Device(InputDeviceCategory::Touch);
  Device(InputDeviceCategory::KeyboardMouse);  // any known kind, though the selector is off
  SceneObject* marker = SceneObject::Create("marker");
  // Set before the first step, since the component asks for its outline when it starts.
  marker->AddComponent<InteractableOutlineManualSetup>()->_highlight = B;
  Step(2);
  ASSERT_NE(OutlineOf(B), nullptr) << "outlined at start through the handler found while inactive";
  // Switching the marker off fades the outline like any release, hence the 0.9 s; switching it on
  // asks for a new one, which again needs steps to load.
  marker->SetActive(false);
  StepSeconds(0.9f);
  EXPECT_EQ(handler->EntryOf(B), nullptr);
  marker->SetActive(true);
  Step(2);
  EXPECT_NE(OutlineOf(B), nullptr);
}

TEST_F(SelectionTest, AFailedLoadGivesNoOutlineAndNoIntentWithOneWarning) {
  // Changed before anything is selected, so the first load already uses the missing path.
  handler->_highlightTemplate.path = "templates/missing.json";
  ASSERT_TRUE(StepUntilSelected(A));
  Step(3);
  EXPECT_EQ(handler->Selection(), A) << "the selection stays";
  EXPECT_EQ(handler->GetSelectedIntent(), nullptr);
  EXPECT_EQ(Outlines(), 0);
  // A second object fails on the same template, which shows that the warning is given once for the
  // handler and not once per object.
  handler->ForceHighlightOn(B);
  Step(3);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "did not load; the selection gets no outline"), 1) << Logs().Text();
}

}  // namespace
