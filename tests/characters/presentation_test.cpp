// How characters look while they move, and the olm's patrol.
#include <gtest/gtest.h>

#include <cmath>

#include "character_fixture.h"

namespace {

// The clip gets the state's name and empty sprites; the number of frames and the rate are enough
// for timing. Tests that need real sprites, or a clip name that differs from the state's,
// overwrite them afterwards.
AnimatorState MakeState(const std::string& name, int frames, bool loop, float rate = 12,
                        std::vector<AnimationEvent> events = {}) {
  AnimatorState s;
  s._name = name;
  s._clip._name = name;
  s._clip._frames.resize(static_cast<size_t>(frames));
  s._clip._frameRate = rate;
  s._clip._loop = loop;
  s._clip._events = std::move(events);
  return s;
}

// The transition is taken once the clip has played through: an exit time of 1 is the end of the
// clip, in units of its length.
AnimatorTransition AfterClip(const std::string& from, const std::string& to) {
  AnimatorTransition t;
  t._from = from;
  t._to = to;
  t._hasExitTime = true;
  t._exitTime = 1;
  return t;
}

// Frames count from zero, so the last frame of a four-frame clip is 3.
AnimationEvent CallAt(int frame, const std::string& method) {
  AnimationEvent e;
  e._frame = frame;
  e._method = method;
  return e;
}

// ---------------------------------------------------------------------------
// The olm.

class OlmTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    NavMesh::AddNavMeshData({TestQuad(-5, 0, 10, 10)});
  }

  // The olm at (1, 5) facing right, and two patrol targets. With `endAfterLeaving`
  // the turn's end event comes from a short state after the turn; otherwise from
  // the turn's own last frame, while the controller still plays it.
  VuvivavaruMovement* SpawnOlm(bool endAfterLeaving) {
    LoadScene(R"({"objects": [
      {"id": "olm", "transform": {"position": [1, 5, 0]}, "components": [
        {"type": "NavAgent", "fields": {"_speed": 4}}, {"type": "NavAgentRotation2D"},
        {"type": "Animator"}, {"type": "SpriteRenderer"},
        {"type": "VuvivavaruMovement", "fields": {"_animator": "@olm/Animator", "_sprite": "@olm/SpriteRenderer",
                                                  "_idleDuration": 0.5}}]},
      {"id": "far", "transform": {"position": [6, 5, 0]}},
      {"id": "left", "transform": {"position": [-3, 5, 0]}}]})");
    EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    // The controller is made after loading, so the scene loads without one. It must contain
    // Vuvivavaru_turn, the state the component asks for by name.
    auto* c = GetContent().CreateAsset<AnimatorController>("olm-controller");
    AnimatorParameter walking;
    walking._name = "walking";
    c->_parameters.push_back(walking);
    c->_states.push_back(MakeState("Idle", 1, true));
    if (endAfterLeaving) {
      // Four frames at 12 per second: the turn takes a third of a second. The end call then comes
      // on the second frame of turn_end, about a twelfth of a second after the turn has been left.
      c->_states.push_back(MakeState("Vuvivavaru_turn", 4, false));
      c->_states.push_back(MakeState("turn_end", 2, false, 12, {CallAt(1, "OnTurnAnimationComplete")}));
      c->_transitions.push_back(AfterClip("Vuvivavaru_turn", "turn_end"));
      c->_transitions.push_back(AfterClip("turn_end", "Idle"));
    } else {
      c->_states.push_back(MakeState("Vuvivavaru_turn", 4, false, 12, {CallAt(3, "OnTurnAnimationComplete")}));
      c->_transitions.push_back(AfterClip("Vuvivavaru_turn", "Idle"));
    }
    FindComponent<Animator>("olm")->SetController(c);
    olm_ = FindComponent<VuvivavaruMovement>("olm");
    subs_ += olm_->OnStateEntered.Subscribe([this](MovementState& s) {
      // Entering the turn comes before the sprite is flipped, so the value stored is the direction
      // the olm faced until then. KindName is compared as a std::string, by its characters.
      if (s.KindName() == std::string("MovementState_Turning"))
        turns_.push_back({X(), olm_->GetSpriteRenderer()->FlipX()});
    });
    Step();  // Start: the olm keeps where it stands
    return olm_;
  }
  float X() const { return olm_->GetTransform().Position().x; }

  struct Turn {
    float x;
    bool mirroredBefore;
  };
  VuvivavaruMovement* olm_ = nullptr;
  std::vector<Turn> turns_;
  SubscriptionSet subs_;
};

// The end of the turn arrives while the controller still plays the turn (false)
// or after it has left it (true); either way the olm must walk on.
class OlmTurnEndTest : public OlmTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OlmTurnEndTest, PatrolTurnsAtBothEndsAndWalksAgainAfterEveryTurn) {
  SpawnOlm(GetParam());
  olm_->StartVuvivavaruPatrol(Find("far"));
  float farthest = X();
  ASSERT_GT(StepUntil([&] {
              farthest = std::max(farthest, X());
              return !olm_->IsPatrolling();
            }, 2400), 0)
      << "the olm must walk after every turn";
  EXPECT_NEAR(farthest, 6, 0.5f);
  EXPECT_NEAR(X(), 1, 0.5f) << "back where it started";
  // Facing the target from the start: no first turn; three at the far end, one at home.
  ASSERT_EQ(turns_.size(), 4u);
  // The olm starts unmirrored, facing right. At x = 6 it turns left, right and left again, so the
  // flags before the turns are false, true, false; it walks home mirrored and turns once more at x
  // = 1, from true back to false.
  const bool mirrored[] = {false, true, false, true};
  const float where[] = {6, 6, 6, 1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(turns_[i].x, where[i], 0.5f) << "turn " << i;
    EXPECT_EQ(turns_[i].mirroredBefore, mirrored[i]) << "turn " << i;
  }
  EXPECT_FALSE(olm_->GetSpriteRenderer()->FlipX()) << "facing the target again";
  EXPECT_FALSE(olm_->GetAgent()->IsStopped());
  EXPECT_TRUE(Is<MovementState_Idle>(olm_));
}

// Runs the patrol once for each way the end call can arrive. gtest builds the test names from the
// returned strings, which may therefore contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TurnEnd, OlmTurnEndTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
  return p.param ? std::string("AfterLeavingTheTurn") : std::string("OnTheTurnsLastFrame");
});

TEST_F(OlmTest, ANewPatrolRestartsFromItsFirstStep) {
  SpawnOlm(false);
  olm_->StartVuvivavaruPatrol(Find("far"));
  StepSeconds(0.5f);
  float turnedAt = X();
  ASSERT_GT(turnedAt, 1.3f) << "on its way to the far target";
  olm_->StartVuvivavaruPatrol(Find("left"));  // behind it: it stops and turns first
  EXPECT_TRUE(Is<MovementState_Turning>(olm_));
  olm_->MoveCharacterTo({8, 5, 0});           // a turning olm takes no orders
  EXPECT_TRUE(Is<MovementState_Turning>(olm_));
  float farthest = X();
  ASSERT_GT(StepUntil([&] {
              farthest = std::max(farthest, X());
              return !olm_->IsPatrolling();
            }, 2400), 0);
  // The ignored order to 8 and the old target at 6 both lie to the right, so hardly any gain in x
  // shows that neither is followed; 0.3 leaves room for coming to a stop.
  EXPECT_LT(farthest, turnedAt + 0.3f) << "the old patrol does not go on";
  ASSERT_EQ(turns_.size(), 5u);
  // The first turn happens where the old patrol was broken off, from false to true. At x = -3 come
  // three turns, from true, false and true, and the olm walks home unmirrored; the last one at x =
  // 1 leaves it mirrored again.
  const bool mirrored[] = {false, true, false, true, false};
  const float where[] = {turnedAt, -3, -3, -3, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(turns_[i].x, where[i], 0.5f) << "turn " << i;
    EXPECT_EQ(turns_[i].mirroredBefore, mirrored[i]) << "turn " << i;
  }
  EXPECT_TRUE(olm_->GetSpriteRenderer()->FlipX()) << "at home, facing the left target";
}

TEST_F(OlmTest, AControllerWithoutTheTurnStateIsAContentError) {
  LoadScene(R"({"objects": [
    {"id": "olm", "components": [
      {"type": "NavAgent"},
      {"type": "Animator", "fields": {"_controller": "asset:assets/characters/olm_without_turn.json"}},
      {"type": "VuvivavaruMovement", "fields": {"_animator": "@olm/Animator"}}]}]})");
  // The missing state is found while loading, before a frame has run, so a wrong controller
  // doesn't wait for the first turn to be noticed.
  EXPECT_EQ(LoadErrors(), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "object 'olm': VuvivavaruMovement: field '_animator': its controller has "
                                          "no state \"Vuvivavaru_turn\""),
            1)
      << Logs().Text();
}

// ---------------------------------------------------------------------------
// Listeners of the movement events.

class PresentationTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    NavMesh::AddNavMeshData({TestQuad(0, 0, 20, 10)});
  }
};

TEST_F(PresentationTest, BallRollingLeftTurnsCounterClockwiseAndMirrorsItsBeetlesAtOnce) {
  // The beetle is listed by its outer object bug, while its renderer and animator sit on the child
  // bugSprite; the listener has to look below the listed object. Its x of 0.5 gives the mirroring
  // something to change.
  LoadScene(R"({"objects": [)" + CharacterJson("roller", 10, 5, R"({"_speed": 2})") + R"(,
    {"id": "ball", "components": [{"type": "BallMovementListener", "fields": {
        "_characterMovement": "@roller/CharacterMovement", "_bugs": ["@bug"], "_rollingSpeed": 360}}]},
    {"id": "bug", "transform": {"position": [0.5, 0, 0]}},
    {"id": "bugSprite", "parent": "bug", "components": [{"type": "SpriteRenderer"}, {"type": "Animator"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  FindComponent<Animator>("roller")->SetController(controller_);
  Animator* bugAnim = FindComponent<Animator>("bugSprite");
  bugAnim->SetController(controller_);
  auto* ball = FindComponent<BallMovementListener>("ball");
  auto* roller = FindComponent<CharacterMovement>("roller");
  auto* bugSprite = FindComponent<SpriteRenderer>("bugSprite");
  Step();
  roller->MoveCharacterTo({4, 5, 0});
  ASSERT_GT(StepUntil([&] { return ball->IsRolling(); }, 10), 0);
  EXPECT_TRUE(bugAnim->GetBool("walking"));
  ASSERT_GT(StepUntil([&] { return roller->GetAgent()->Velocity().x < 0; }, 30), 0);
  // The step at the end of that frame turned the ball and moved the beetle.
  EXPECT_GT(Maths::DeltaAngle(0, ball->GetTransform().LocalEulerAngles().z), 0) << "counter-clockwise";
  EXPECT_FLOAT_EQ(Find("bug")->GetTransform().LocalPosition().x, -0.5f);
  EXPECT_TRUE(bugSprite->FlipX());
  EXPECT_FALSE(ball->_rollingX);
  Step(20);
  EXPECT_FLOAT_EQ(Find("bug")->GetTransform().LocalPosition().x, -0.5f) << "flipped once, not every frame";
  // At full speed: 360 degrees per second.
  float before = ball->GetTransform().LocalEulerAngles().z;
  Step();
  // 360 degrees per second over a frame of 1/60 s is 6 degrees. DeltaAngle gives the signed
  // shortest way, so the check holds when the angle passes from 360 to 0.
  EXPECT_NEAR(Maths::DeltaAngle(before, ball->GetTransform().LocalEulerAngles().z), 6, 0.5f);

  ASSERT_GT(StepUntil([&] { return !ball->IsRolling(); }), 0);
  EXPECT_FALSE(bugAnim->GetBool("walking"));
  float rest = ball->GetTransform().LocalEulerAngles().z;
  Step(5);
  EXPECT_FLOAT_EQ(ball->GetTransform().LocalEulerAngles().z, rest);
  EXPECT_FALSE(FindComponent<Animator>("roller")->GetBool("walking")) << "the ball's listener leaves "
                                                                           "the base's animator alone";
}

TEST_F(PresentationTest, DustPuffsAgainstTheWalkingDirection) {
  // The start speed is 0, so the motion in x comes from the velocity over lifetime, between 1 and
  // 2, and its sign from the x of the shape scale.
  LoadScene(R"({"objects": [)" + CharacterJson("frog", 10, 5, R"({"_speed": 2})") + R"(,
    {"id": "dust", "components": [
      {"type": "ParticleSystem", "fields": {"_playOnAwake": false, "_startSpeed": 0,
                                            "_velocityOverLifetime": {"_x": {"_min": 1, "_max": 2}}}},
      {"type": "AlignParticlesWithMovement", "fields": {"_particles": "@dust/ParticleSystem",
                                                        "_movement": "@frog/CharacterMovement"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  FindComponent<Animator>("frog")->SetController(controller_);
  auto* frog = FindComponent<CharacterMovement>("frog");
  auto* ps = FindComponent<ParticleSystem>("dust");
  struct Leg {
    float toX;
    float shapeX;  // after the puff
  };
  // The character starts at x = 10, so the legs go right, left and left again. The first needs the
  // particles mirrored and the second needs them back; the third keeps the direction and must not
  // flip them a second time.
  for (Leg leg : {Leg{16, -1}, Leg{12, 1}, Leg{4, 1}}) {
    SCOPED_TRACE(leg.toX);
    ps->Clear();
    frog->MoveCharacterTo({leg.toX, 5, 0});
    // The path is found in the frame after the order; the puff comes at that frame's end,
    // when the agent already moves.
    ASSERT_GT(StepUntil([&] { return ps->ParticleCount() > 0; }, 10), 0);
    EXPECT_EQ(ps->ParticleCount(), 1);
    EXPECT_FLOAT_EQ(ps->_shapeScale.x, leg.shapeX);
    std::vector<Particle> parts;
    ps->GetParticles(parts);
    float walking = frog->GetAgentVelocity().x;
    EXPECT_LT(parts[0].animatedVelocity.x * walking, 0) << "against the walking direction";
    StepUntil([&] { return !frog->IsMoving(); });
  }
  // Equal signs need alignment and opposite signs don't; a 0 counts as needing it, as the pair
  // (-1, 0) shows.
  EXPECT_TRUE(AlignParticlesWithMovement::ParticleSystemNeedsAlignment(1, 2));
  EXPECT_TRUE(AlignParticlesWithMovement::ParticleSystemNeedsAlignment(-1, 0));
  EXPECT_FALSE(AlignParticlesWithMovement::ParticleSystemNeedsAlignment(1, -2));
}

TEST_F(PresentationTest, MovementEventFiresOnceOrOnEveryEvent) {
  for (bool disableAfterwards : {true, false}) {
    SCOPED_TRACE(disableAfterwards);
    LoadScene(R"({"objects": [)" + CharacterJson("frog", 2, 5, R"({"_speed": 4})") + R"(,
      {"id": "relay", "components": [{"type": "CharacterMovementEvent", "fields": {
          "_movement": "@frog/CharacterMovement", "_action": "OnDestinationReached",
          "_disableAfterwards": )" + (disableAfterwards ? "true" : "false") + "}}]}]}");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    auto* frog = FindComponent<CharacterMovement>("frog");
    auto* relay = FindComponent<CharacterMovementEvent>("relay");
    int fired = 0;
    Subscription s = relay->_event.AddListener([&] { ++fired; });
    frog->MoveCharacterTo({5, 5, 0});
    // At a speed of 4 the frog covers at most 1.2 of the 3 units in this time, so it is still on
    // its way.
    StepSeconds(0.3f);
    EXPECT_EQ(fired, 0) << "a path found is not an arrival";
    StepUntil([&] { return !frog->IsMoving() && Is<MovementState_Idle>(frog); });
    // StopMoving reports an arrival even from idle, which gives the second event. The relay that
    // disables itself has left after the first and stays at 1; the other reaches 2.
    frog->StopMoving();  // a second arrival report
    EXPECT_EQ(fired, disableAfterwards ? 1 : 2);
    EXPECT_EQ(relay->Owner().ActiveSelf(), !disableAfterwards);
    // Both objects are removed and a frame is run, so the next round can load the same ids and
    // find its own objects.
    Object::Destroy(&frog->Owner());
    Object::Destroy(&relay->Owner());
    Step();
  }
}

// ---------------------------------------------------------------------------
// The hat.

class HatTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      // The three sprites share one texture and differ only in their region, so a lookup has to
      // compare the region too.
      sprites_[i].texture = Texture::White();
      sprites_[i].region = Rect(float(i), 0, 1, 1);
    }
    auto* c = GetContent().CreateAsset<AnimatorController>("frog-hat-controller");
    // "Walk" shows sprite 0 then 1 (one second each); "Odd" is a clip of the same
    // name showing sprite 2, which the table lacks; "Idle" is not in the table.
    AnimatorState walk = MakeState("Walk", 2, true, 1);
    walk._clip._frames = {sprites_[0], sprites_[1]};
    AnimatorState odd = MakeState("Odd", 1, true, 1);
    // The clip's name, not the state's, picks the bundle; this one finds "Walk" and then fails on
    // sprite 2.
    odd._clip._name = "Walk";
    odd._clip._frames = {sprites_[2]};
    AnimatorState idle = MakeState("Idle", 1, true, 1);
    idle._clip._frames = {sprites_[0]};
    c->_states = {walk, odd, idle};
    table_ = GetContent().CreateAsset<HatPositionLookUp>("hats");
    HatPositionLookUp::ClipBundle b;
    b.Clip = "Walk";
    b.AnimationSprite.Sprites = {sprites_[0], sprites_[1]};
    // x and y are the offset; the third number is the tilt in degrees, not a z coordinate.
    b.AnimationSprite.HatPosition = {{0.2f, 0.3f, 15}, {0.1f, 0.4f, -10}};
    table_->clipBundles = {b};
    LoadScene(R"({"objects": [
      {"id": "frog", "components": [{"type": "SpriteRenderer"}, {"type": "Animator"}]},
      {"id": "hat", "parent": "frog", "components": [{"type": "SpriteRenderer"}, {"type": "HatHandler", "fields": {
          "_animator": "@frog/Animator", "_characterSprite": "@frog/SpriteRenderer",
          "_hatSprites": ["@hat/SpriteRenderer"]}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    animator_ = FindComponent<Animator>("frog");
    animator_->SetController(c);
    frog_ = FindComponent<SpriteRenderer>("frog");
    hat_ = FindComponent<HatHandler>("hat");
    // The table is set before the first frame runs; a handler that has none by then switches
    // itself off.
    hat_->_lookUp = table_;
  }
  Vector3 HatPosition() const { return hat_->GetTransform().LocalPosition(); }
  // DeltaAngle turns an angle read as 350 back into -10, so tilts to either side compare directly.
  float HatTilt() const { return Maths::DeltaAngle(0, hat_->GetTransform().LocalEulerAngles().z); }

  Sprite sprites_[3];
  HatPositionLookUp* table_ = nullptr;
  Animator* animator_ = nullptr;
  SpriteRenderer* frog_ = nullptr;
  HatHandler* hat_ = nullptr;
};

TEST_F(HatTest, SitsByTheFramesOffsetMirroredInXButNotInTilt) {
  struct Case {
    const char* name;
    const char* state;
    float normalizedTime;
    bool mirrored;
    Vector3 position;
    float tilt;
  };
  // The Walk clip lasts two seconds, so a normalized time of 0.5 starts its second frame. The
  // mirrored row negates x alone: 0.2 becomes -0.2 and the tilt stays 15. The last two rows come
  // after it on purpose of order: the hat must return to the origin instead of keeping the
  // previous pose.
  const Case cases[] = {
      {"first frame", "Walk", 0, false, {0.2f, 0.3f, 0}, 15},
      {"second frame", "Walk", 0.5f, false, {0.1f, 0.4f, 0}, -10},
      {"mirrored", "Walk", 0, true, {-0.2f, 0.3f, 0}, 15},
      {"sprite missing from its clip", "Odd", 0, true, {0, 0, 0}, 0},
      {"clip missing from the table", "Idle", 0, false, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    animator_->Play(c.state, c.normalizedTime);
    frog_->SetFlipX(c.mirrored);
    Step();
    EXPECT_NEAR(HatPosition().x, c.position.x, 1e-5f);
    EXPECT_NEAR(HatPosition().y, c.position.y, 1e-5f);
    EXPECT_FLOAT_EQ(HatPosition().z, 0);
    EXPECT_NEAR(HatTilt(), c.tilt, 1e-3f);
    EXPECT_EQ(FindComponent<SpriteRenderer>("hat")->FlipX(), c.mirrored);
  }
}

TEST_F(HatTest, AFrameWithoutAClipKeepsTheLastPoseAndNoTableSwitchesTheHandlerOff) {
  animator_->Play("Walk");
  frog_->SetFlipX(true);
  Step();
  // Without a controller there is no clip to look up. The hat keeps position, tilt and flip from
  // the frame before, although the frog itself has been flipped back.
  animator_->SetController(nullptr);
  frog_->SetFlipX(false);
  Step();
  EXPECT_NEAR(HatPosition().x, -0.2f, 1e-5f);
  EXPECT_NEAR(HatTilt(), 15, 1e-3f);
  EXPECT_TRUE(FindComponent<SpriteRenderer>("hat")->FlipX());

  LoadScene(R"({"objects": [{"id": "bare", "components": [{"type": "HatHandler"}]}]})");
  Step();
  EXPECT_FALSE(FindComponent<HatHandler>("bare")->Enabled());
}

TEST_F(HatTest, ListsOfDifferentLengthsAreAContentErrorAndTheLookupCopes) {
  // The uneven bundle is logged but the asset is still loaded, so the lookup has to handle such
  // lists.
  ASSERT_NE(GetContent().LoadAsset<HatPositionLookUp>("assets/characters/hats_uneven.json"), nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "assets/characters/hats_uneven.json: HatPositionLookUp: field "
                                          "'clipBundles': bundle 0 (clip \"Walk\") has 0 sprites but 1 hat positions"),
            1)
      << Logs().Text();
  // Two sprites but one offset: sprite 0 finds its entry, sprite 1 has an index past the end of
  // HatPosition and gets the origin.
  HatPositionLookUp::ClipBundle b;
  b.Clip = "Jump";
  b.AnimationSprite.Sprites = {sprites_[0], sprites_[1]};
  b.AnimationSprite.HatPosition = {{0.5f, 0.5f, 5}};
  table_->clipBundles.push_back(b);
  AnimationClip jump;
  jump._name = "Jump";
  EXPECT_EQ(table_->GetHatPosition(&jump, sprites_[0]), (Vector3{0.5f, 0.5f, 5}));
  EXPECT_EQ(table_->GetHatPosition(&jump, sprites_[1]), Vector3{}) << "a sprite without an offset: the origin";
}

}  // namespace
