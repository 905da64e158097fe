// Speaker hints on the dialogue canvas: the off-screen indicator and its arrow, how a
// hint goes away on and off screen, the muted second-visit hint and who closes it.

#include <cmath>

#include "zones_fixture.h"

namespace {

// Checks a hint from its creation to its removal: its looks, the indicator that stands in for a
// character off screen, and the ways it is closed. LoadOwlHint builds the usual scene and keeps
// the hinter, from which the accessors reach the hint on the canvas. The visibility checks read
// what the last drawn frame saw, so a test moves the owl, steps a frame and then checks, twice
// where it wants the indicator. Closing depends on the same state: on screen the hint goes at
// once, off screen after its bubble.
class HintTest : public ZonesTest {
 protected:
  // The owl with a hinter of its own sprite, plus `extra`.
  void LoadOwlHint(std::vector<std::string> extra = {}) {
    // Goes in front, so that extra objects such as a zone naming @owlHint/DialogueHinter come
    // after the object they refer to. The vector is taken by value, so the caller's list is
    // unchanged.
    extra.insert(extra.begin(), Hinter("owlHint", "owl"));
    LoadZones(extra);
    hinter_ = FindComponent<DialogueHinter>("owlHint");
    // A failed ASSERT returns from this helper only and the calling test runs on, so a broken load
    // can be followed by further failures or a null access there.
    ASSERT_NE(hinter_, nullptr);
    ASSERT_NE(hinter_->Hint(), nullptr) << Logs().Text();
    Step();
  }
  VisibilityByCharacterOnScreen* Visibility() const { return hinter_->Hint()->Visibility(); }
  SceneObject* Indicator() const { return Visibility()->_interfaceObject.Get(); }
  void MoveOwl(float x, float y) {
    Find("owl")->GetTransform().SetPosition({x, y, 0});
    Step();  // the renderer's visibility is that of the frame drawn last
  }
  // The arrow's turn about z in degrees, in (-180, 180].
  static float ArrowAngle(const RectTransform* arrow) {
    // Euler angles may come back a full turn away from the expected value: 270 becomes -90 here,
    // which the tests can compare directly.
    float z = arrow->GetTransform().LocalEulerAngles().z;
    while (z > 180) z -= 360;
    while (z <= -180) z += 360;
    return z;
  }

  DialogueHinter* hinter_ = nullptr;
};

TEST_F(HintTest, TheHintIsMadeOnTheCanvasWithTheIdentitysBubble) {
  LoadOwlHint();
  UI_SpeechbubbleHint* hint = hinter_->Hint();
  // The name joins the identity's name, Owl, and the hinter object's name, owlHint. Other tests
  // look the hint up by it to see whether it still exists.
  EXPECT_EQ(hint->Owner().Name(), "Hint_Owl_owlHint");
  EXPECT_EQ(hint->GetTransform().SiblingIndex(), 0) << "behind the dialogue bubbles";
  EXPECT_TRUE(hinter_->IsActive());
  UI_Speechbubble* bubble = hint->Speechbubble();
  EXPECT_EQ(TextOf(bubble), "...");
  EXPECT_EQ(bubble->GetImage()->GetColor(), SpeakerOf("owl")->SpeakerEffects()->BubbleColor);
  EXPECT_EQ(hint->PointerOf()->_image->GetColor(), SpeakerOf("owl")->SpeakerEffects()->BubbleColor)
      << "the arrow in the identity's colour";
  EXPECT_FALSE(Indicator()->ActiveSelf());
  ASSERT_NE(hint->GetMoveHere(), nullptr);
  EXPECT_EQ(hint->GetMoveHere()->_transform.Get(), Find("owlHint")) << "a tap on the bubble sends the frog there";
}

TEST_F(HintTest, AnIndicatorWithoutACharactersRendererFollowsTheFrogsSprite) {
  LoadZones({R"({ "id": "vis", "name": "Vis", "parent": "canvas", "components": [ { "type": "RectTransform" },
                  { "type": "VisibilityByCharacterOnScreen", "fields": { "_interfaceObject": "@ind", "_rectTransform": "@ind/RectTransform" } } ] })",
             R"({ "id": "ind", "name": "Ind", "parent": "vis", "active": false, "transform": { "scale": 0 },
                  "components": [ { "type": "RectTransform" } ] })"});
  auto* visibility = FindComponent<VisibilityByCharacterOnScreen>("Vis");
  // The scene gives the component no _renderer, and the reference is filled with the frog's.
  EXPECT_EQ(visibility->_renderer.Get(), FindComponent<SpriteRenderer>("Vevazu Sprite"));
  // Called twice because the first check off screen shows nothing.
  visibility->CheckVisibility();  // the frog stands off screen at (-20, 0)
  visibility->CheckVisibility();
  EXPECT_TRUE(Find("Ind")->ActiveSelf());
}

TEST_F(HintTest, TheIndicatorShowsAtTheSecondOffScreenCheckAndStaysHiddenWhileFraming) {
  LoadOwlHint();
  VisibilityByCharacterOnScreen* visibility = Visibility();
  visibility->CheckVisibility();
  EXPECT_TRUE(visibility->IsVisible());
  EXPECT_FALSE(Indicator()->ActiveSelf());

  // Far outside the view: the arrow test below puts the screen's edge four world units from its
  // centre.
  MoveOwl(20, 1);
  visibility->CheckVisibility();
  EXPECT_FALSE(Indicator()->ActiveSelf()) << "the first check off screen shows nothing";
  visibility->CheckVisibility();
  EXPECT_TRUE(Indicator()->ActiveSelf()) << "the second does";
  EXPECT_TRUE(visibility->IsChecking());
  // Time for the indicator to scale in fully; becoming active and reaching full size are separate
  // steps.
  StepSeconds(1);
  EXPECT_EQ(Indicator()->GetTransform().LocalScale().x, 1);

  MoveOwl(2, 1);  // back on screen: the indicator's own checks see it
  // No CheckVisibility call here. The checks that began with the indicator notice the owl by
  // themselves, hide the indicator and then stop.
  StepSeconds(0.6f);
  EXPECT_FALSE(Indicator()->ActiveSelf());
  EXPECT_FALSE(visibility->IsChecking());

  camera_->framing = true;
  MoveOwl(20, 1);
  // Twice as many checks as would otherwise show the indicator, so its staying hidden is due to
  // the framing.
  for (int i = 0; i < 4; ++i) visibility->CheckVisibility();
  EXPECT_FALSE(Indicator()->ActiveSelf()) << "while the camera frames, the character counts as visible";
  camera_->framing = false;

  // The indicator's responses reach the camera; following waits for a framing to end.
  visibility->ForceFrame();
  EXPECT_EQ(camera_->framed, std::vector<std::string>{"owlHint"});
  camera_->framing = true;
  visibility->FollowTransform();
  EXPECT_EQ(camera_->follows, 0);
  camera_->framing = false;
  // The count is 1 after two calls, so the one made during the framing has not been added to it.
  visibility->FollowTransform();
  EXPECT_EQ(camera_->follows, 1);
}

TEST_F(HintTest, TheCamerasMovingEventDrivesTheChecks) {
  LoadOwlHint();
  auto* moving = GetContent().LoadAsset<GameEvent>("assets/events/camera_moving.json");
  MoveOwl(-20, 0);
  // Each raise makes one visibility check, so two are needed before the indicator shows.
  moving->Raise();
  moving->Raise();
  EXPECT_TRUE(Indicator()->ActiveSelf());
}

TEST_F(HintTest, ArrowPointsFromTheScreenCentreAndHugsTheEdgeOnTheTargetsSide) {
  struct Case {
    const char* name;
    Vector3 target;
    float angle;
    Vector2 position;
  };
  // An arrow at 0 degrees points up and turning right is negative. One world unit is 100 canvas
  // units, so (2, 1.5) lands at (200, 150), with an angle of -atan2(2, 1.5) = -53.13. A target at
  // x = 20 would land at 2000 and is held at the edge, 400; straight up the limit is 300.
  const Case cases[] = {
      {"straight above", {0, 20, 0}, 0, {0, 300}},
      {"straight right", {20, 0, 0}, -90, {400, 0}},
      {"straight left", {-20, 0, 0}, 90, {-400, 0}},
      {"on screen, up and right", {2, 1.5f, 0}, -53.13f, {200, 150}},
  };
  // The edge object is stretched over the whole canvas and the indicator is its child, so anchored
  // positions are measured from the screen's centre. The indicator is 48 wide, yet its centre
  // reaches 400: half its size is not taken off.
  LoadZones({R"({ "id": "target", "name": "Target" })",
             R"({ "id": "edge", "name": "Edge", "parent": "canvas", "components": [
                  { "type": "RectTransform", "fields": { "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0] } } ] })",
             R"({ "id": "ind", "name": "Ind", "parent": "edge", "components": [
                  { "type": "RectTransform", "fields": { "_sizeDelta": [48, 48] } },
                  { "type": "UI_PointToTransform", "fields": { "_position": "@ind/RectTransform",
                      "_pointer": "@arrow/RectTransform", "_transform": "@target" } } ] })",
             R"({ "id": "arrow", "name": "Arrow", "parent": "ind", "components": [ { "type": "RectTransform" } ] })"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Find("Target")->GetTransform().SetPosition(c.target);
    Step();
    EXPECT_NEAR(ArrowAngle(FindComponent<RectTransform>("Arrow")), c.angle, 0.01f);
    Vector2 p = FindComponent<RectTransform>("Ind")->AnchoredPosition();
    EXPECT_NEAR(p.x, c.position.x, 0.01f);
    EXPECT_NEAR(p.y, c.position.y, 0.01f);
  }
}

TEST_F(HintTest, APointerWithoutTargetSaysSoAndStaysOff) {
  LoadZones({R"({ "id": "ind", "name": "Ind", "parent": "canvas", "components": [
                  { "type": "RectTransform" }, { "type": "UI_PointToTransform" } ] })"});
  EXPECT_EQ(Logs().Count(LogLevel::Error, "_transform of Ind not set. Will disable component"), 1);
  // Without a target the component logs once and switches itself off, so it does not try again on
  // later frames.
  EXPECT_FALSE(FindComponent<UI_PointToTransform>("Ind")->Enabled());
}

TEST_F(HintTest, AnInstantiatedHintsArrowFollowsItsCharacter) {
  LoadOwlHint();
  MoveOwl(20, 0);
  Visibility()->CheckVisibility();
  Visibility()->CheckVisibility();
  ASSERT_TRUE(Indicator()->ActiveSelf());
  Step();
  EXPECT_EQ(Logs().Count("not set. Will disable component"), 0) << "the target was set before the arrow woke";
  UI_PointToTransform* pointer = hinter_->Hint()->PointerOf();
  EXPECT_NEAR(ArrowAngle(pointer->_pointer.Get()), -90, 0.01f);
  EXPECT_NEAR(pointer->_position->AnchoredPosition().x, 400, 0.01f);
  // The owl moves from the right to above the screen without another visibility check; the arrow
  // follows in the next frame by itself.
  Find("owl")->GetTransform().SetPosition({0, 20, 0});
  Step();
  EXPECT_NEAR(ArrowAngle(pointer->_pointer.Get()), 0, 0.01f);
  EXPECT_NEAR(pointer->_position->AnchoredPosition().y, 300, 0.01f);
}

TEST_F(HintTest, AClosedHintGoesAtOnceOnScreenAndAfterItsBubbleOffScreen) {
  LoadOwlHint({Zone("zone", "meet", "secondTime", 2, R"(, "_hint": "@owlHint/DialogueHinter")")});
  StepSeconds(0.6f);
  // Entering the zone closes the hint through the zone's _hint reference and starts the dialogue,
  // which has to be finished before the player leaves.
  MovePlayer(2);  // the zone closes the hint; the owl is on screen
  EXPECT_FALSE(hinter_->IsActive());
  EXPECT_EQ(Find("Hint_Owl_owlHint"), nullptr) << "gone at once";

  FinishDialogue();
  MovePlayer(6);  // leaving brings the hint back, muted now that the knot is the second visit
  UI_SpeechbubbleHint* muted = hinter_->Hint();
  ASSERT_NE(muted, nullptr);
  Color owl = SpeakerOf("owl")->SpeakerEffects()->BubbleColor;
  // Compares with the function that does the muting, applied to the owl's own colour, so the test
  // holds no colour values and follows a change of the formula.
  EXPECT_EQ(muted->Speechbubble()->GetImage()->GetColor(), MutedHintSpeechbubbleBehaviour::Muted(owl));
  EXPECT_EQ(TextOf(muted->Speechbubble()), "...");
  StepSeconds(0.6f);

  // Off screen the closed hint waits for its bubble to scale out.
  MoveOwl(20, 1);
  // Closing goes by the result of the checks. Without these two the hint would still count as on
  // screen and would vanish at once.
  Visibility()->CheckVisibility();
  Visibility()->CheckVisibility();
  hinter_->CloseHint();
  Step();
  // One frame after closing the hint still exists, and 0.6 seconds later it is gone. Checking both
  // moments separates the delayed removal from an immediate one.
  EXPECT_NE(Find("Hint_Owl_owlHint"), nullptr);
  StepSeconds(0.6f);
  EXPECT_EQ(Find("Hint_Owl_owlHint"), nullptr);
}

TEST_F(HintTest, OnlyABodyWithTheTagMaskClosesTheHint) {
  LoadZones({R"({ "id": "owlHint", "name": "owlHint", "parent": "owl", "components": [
                  { "type": "SpriteRenderer", "fields": { "_sprite": "sprites/frog.json#frog_0" } },
                  { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 1 } },
                  { "type": "DialogueHinter", "fields": { "_renderer": "@owlHint/SpriteRenderer", "_speaker": "@owl/Speaker",
                      "_speechbubbleHintTemplate": "template:templates/hint.json" } } ] })",
             R"({ "id": "follower", "name": "Follower", "tag": "Untagged", "transform": { "position": [-20, 5, 0] },
                  "components": [ { "type": "Rigidbody", "fields": { "_isKinematic": true } },
                                  { "type": "SphereCollider", "fields": { "_radius": 0.1 } } ] })"});
  auto* hinter = FindComponent<DialogueHinter>("owlHint");
  // The follower has a body and a solid collider and is put inside the hint's trigger, so its tag
  // is what makes the hint ignore it. The player, moved to the same place afterwards, closes it.
  Find("Follower")->GetTransform().SetPosition({2, 1, 0});
  Step(2);
  EXPECT_TRUE(hinter->IsActive()) << "a passing follower leaves the hint";
  MovePlayer(2, 1);
  EXPECT_FALSE(hinter->IsActive());
}

TEST_F(HintTest, DeactivatingTheHinterClosesItsHintAndReactivatingMakesAFreshOne) {
  LoadOwlHint();
  // A Ref and not a plain pointer, because the hint is destroyed during the test: the Ref then
  // reads as false, where a raw pointer would dangle.
  Ref<UI_SpeechbubbleHint> first = hinter_->Hint();
  Find("owlHint")->SetActive(false);
  // The hinter lets go of its hint at once, while the hint itself is only checked to be gone after
  // the next step.
  EXPECT_EQ(hinter_->Hint(), nullptr);
  Step();
  EXPECT_FALSE(first) << "on screen the closed hint went at once";
  Find("owlHint")->SetActive(true);
  ASSERT_NE(hinter_->Hint(), nullptr);
  EXPECT_TRUE(hinter_->IsActive());
}

}  // namespace
