// The camera state machine: scene starts, following, dragging with the pointer,
// waiting for an off-screen frog, the pointer transitions and the lock.

#include "camera_fixture.h"

namespace {

// Drives the handler with scene starts, direct requests, pointer events and the lock, then checks
// which state object is current and where the rig stands. A change of state shows at once in
// Current(), while following, dragging and the waiting count need frames to run. Tables share one
// loaded rig across their rows, so each row first sets up the state, target or position it relies
// on. The pointer tests raise the hub's events directly and use the synthetic device for movement.
class CameraStateTest : public CameraTest {};

// ---------------------------------------------------------------------------
// Scene start

TEST_F(CameraStateTest, SceneStartTable) {
  struct Case {
    const char* name;
    const char* level;
    bool withFrog;
    Vector3 expected;
    const char* state;
  } cases[] = {
      {"a level snaps onto the frog plus (0, 0.2) at depth -2", "level01", true, {3, 1.2f, -2}, "Follow"},
      {"a level without a player keeps x and y at depth -2", "credits", false, {5, 4, -2}, "Follow"},
      {"the menu waits at (0, -3, -2), frog or not", "menu", true, {0, -3, -2}, "Waiting"},
  };
  LoadRig();
  // An earlier scene's frog, so that a start without one cannot reuse its target.
  StartOnFrog({-7, -7, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    level->identifier = c.level;
    frog->SetPosition({3, 1, 0});
    rig->SetLocalPosition({5, 4, -7});  // zoomed and dragged in the scene before
    // The checks that follow run before any frame, so the start itself must place the rig: in the
    // first row (5, 4, -7) becomes (3, 1 + 0.2, -2) within this call.
    handler->StartNewScene(c.withFrog ? frog : nullptr);
    EXPECT_VEC_NEAR(rig->LocalPosition(), c.expected, 1e-6);
    // The target has to agree with the rig, or the state would pull the camera away during the 30
    // frames below.
    EXPECT_VEC_NEAR(handler->TargetPosition(), c.expected, 1e-6);
    EXPECT_EQ(Current(), c.state);
    EXPECT_EQ(handler->Target(), c.withFrog ? frog : nullptr);
    Step(30);  // no smoothing, and no drift afterwards
    EXPECT_VEC_NEAR(rig->LocalPosition(), c.expected, 1e-5);
  }
  // The row without a player held still, so it had no target to follow. The menu row must
  // therefore have handed the frog over even though its camera waits.
  EXPECT_EQ(State<CameraState_FollowTransform>("Follow")->GetFollow(), frog);
  EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();
}

TEST_F(CameraStateTest, CreationRestartsTheCameraAndSortsLowerSpritesInFront) {
  // LoadRig sets the identifier before it runs its frame, so the restart in that frame already
  // reads "menu". Nothing here calls StartNewScene.
  LoadRig("menu");  // the handler's first frame restarts it
  EXPECT_VEC_NEAR(rig->LocalPosition(), (Vector3{0, -3, -2}), 1e-6);
  EXPECT_EQ(Cam()->GetTransparencySortMode(), TransparencySortMode::CustomAxis);
  EXPECT_EQ(Cam()->TransparencySortAxis(), (Vector3{0, 1, 0}));
}

TEST_F(CameraStateTest, WithoutTheSceneFlowServiceBuildIndexZeroIsTheMenu) {
  // The scene still contains a CurrentLevelStandIn, but LoadRig is bypassed and so nothing
  // registers it as ICurrentLevel. The build index, the last argument, has to decide instead.
  Scene* s = GetContent().LoadSceneText(CameraScene(), "menu.json", 0);
  ASSERT_NE(s, nullptr);
  GetEngine().SetActiveScene(s);
  Step();
  EXPECT_VEC_NEAR(Find("Rig")->GetTransform().LocalPosition(), (Vector3{0, -3, -2}), 1e-6);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Missing interface registration for ICurrentLevel"), 1);
}

// ---------------------------------------------------------------------------
// Following

TEST_F(CameraStateTest, FollowingSmoothsAfterTheFrogAndAnnouncesEachFrame) {
  LoadRig();
  auto* moved = GetContent().CreateAsset<GameEvent>("moved");
  State<CameraState_FollowTransform>("Follow")->_OnMovingCamera = moved;
  SceneObject* listener = SceneObject::Create("Listener");
  // The listener's object stays off until Event and the response are set, so it is fully
  // configured when it comes on.
  listener->SetActive(false);
  auto* l = listener->AddComponent<GameEventListener>();
  l->Event = moved;
  int raises = 0;
  auto sub = l->Response.AddListener([&] { ++raises; });
  listener->SetActive(true);

  StartOnFrog();
  raises = 0;
  frog->SetPosition({2, 0, 0});
  Step(15);  // 0.25 s, the smoothing time
  float x = rig->LocalPosition().x;
  EXPECT_GT(x, 0.5f);
  EXPECT_LT(x, 1.8f) << "smoothed, not snapped";
  StepSeconds(3);
  EXPECT_VEC_NEAR(rig->LocalPosition(), (Vector3{2, 0.2f, -2}), 1e-3);
  // At 60 frames a second, 15 frames plus 3 s make 195, with a raise expected for each.
  EXPECT_GE(raises, 15 + 180);

  // Without a target the follow state holds the camera and stays quiet.
  handler->SetFollowTransform(nullptr, false);
  raises = 0;
  Vector3 before = rig->LocalPosition();
  Step(10);
  EXPECT_EQ(rig->LocalPosition(), before);
  EXPECT_EQ(raises, 0);
}

// ---------------------------------------------------------------------------
// Dragging

TEST_F(CameraStateTest, TheGrabbedPointStaysUnderThePointer) {
  LoadRig();
  StartOnFrog();
  Device().MouseMove({640, 360});
  Step();
  // Read after a frame has run, so that the hub has turned the new pointer position into a world
  // point, and kept as a copy to compare with after the moves.
  Vector3 grabbed = data->PointerWorldPoint;
  InputHandler::OnCameraPointerDown.Raise();  // what the camera-drag input state raises
  EXPECT_EQ(Current(), "Drag");
  // At 72 pixels a unit, 144 pixels to the right must move the rig 2 units left. The last point is
  // 540 pixels left of the centre, which puts the rig at x = 7.5.
  for (Vector2 p : {Vector2{640 + 144, 360}, Vector2{640 + 144, 360 - 72}, Vector2{100, 700}}) {
    Device().MouseMove(p);
    Step();
    // The depth of 2 is the distance from the rig at z = -2 to the plane z = 0, where the grabbed
    // point lies.
    Vector3 under = Cam()->ScreenToWorldPoint({p.x, p.y, 2});
    EXPECT_NEAR(under.x, grabbed.x, 1e-4);
    EXPECT_NEAR(under.y, grabbed.y, 1e-4);
  }
  EXPECT_NEAR(rig->LocalPosition().z, -2, 1e-6) << "a drag never changes depth";

  InputHandler::OnCameraPointerUp.Raise();
  EXPECT_EQ(Current(), "Waiting");
  Vector3 left = rig->LocalPosition();
  Device().MouseMove({900, 100});
  Step(30);
  EXPECT_EQ(rig->LocalPosition(), left) << "the camera waits where it was left";
}

TEST_F(CameraStateTest, ADragStopsThirtyUnitsFromTheOrigin) {
  struct Case {
    const char* name;
    // Measured from the screen centre. The rig goes the opposite way: -720 pixels / 72 gives +10
    // units in x.
    Vector2 pointerTravel;  // pixels
    float rigDepth;
    Vector3 expected;       // rig position; NAN x: on the 30-unit limit
  } cases[] = {
      {"within the limit the pointer's travel is the camera's", {-720, 0}, -2, {10, 0, -2}},
      {"far to the right: held at 30 over x, y and z", {-72 * 100, 0}, -2, {NAN, 0, -2}},
      {"diagonally: held at 30 too", {-72 * 50, -72 * 50}, -2, {NAN, NAN, -2}},
      {"a camera beyond the plane does not move", {-720, 0}, 0.1f, {0, 0, 0.1f}},
  };
  LoadRig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler->Waiting();
    rig->SetLocalPosition({0, 0, c.rigDepth});
    // The waiting state's target moves along with the rig, so the frame before the press does not
    // take the camera back to where the last row ended.
    State<CameraState_Waiting>("Waiting")->SetTargetPosition({0, 0, c.rigDepth});
    Device().MouseMove({640, 360});
    Step();
    InputHandler::OnCameraPointerDown.Raise();
    ASSERT_EQ(Current(), "Drag");
    Device().MouseMove(Vector2{640, 360} + c.pointerTravel);
    // The pointer rests after its move, so the extra frames must not add the travel again: 10
    // units stay 10, not 30.
    Step(3);
    Vector3 p = rig->LocalPosition();
    // NAN compares unequal even to itself, so the marker can't be tested with ==.
    if (std::isnan(c.expected.x)) {
      // The offset (x, y, z) was scaled to length 30; the rig keeps its own depth.
      float planar = std::sqrt(p.x * p.x + p.y * p.y);
      EXPECT_LE(planar, 30.0f);
      // Depth takes a small share of the length: (100, 0, -2) scaled to 30 leaves x at about
      // 29.994, hence a window just below 30.
      EXPECT_GT(planar, 29.9f);
      if (std::isnan(c.expected.y)) {
        // Equal travel on both axes must stay equal, which shows that the limit shortens the
        // offset without turning it.
        EXPECT_NEAR(p.x, p.y, 1e-3);
      }
      EXPECT_EQ(p.z, c.rigDepth);
    } else {
      EXPECT_VEC_NEAR(p, c.expected, 1e-3);
    }
    InputHandler::OnCameraPointerUp.Raise();
  }
}

// ---------------------------------------------------------------------------
// Waiting

TEST_F(CameraStateTest, TwentySecondsOfWaitingFollowOnlyAnOffScreenFrog) {
  struct Case {
    const char* name;
    Vector3 frogAt;
    bool renderer;
    const char* after;
  } cases[] = {
      {"frog in view: the count restarts", {1, 0, 0}, true, "Waiting"},
      {"frog off screen: follow it again", {40, 0, 0}, true, "Follow"},
      {"frog without a renderer counts as off screen", {1, 0, 0}, false, "Follow"},
  };
  LoadRig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Find("Frog")->GetComponent<SpriteRenderer>()->SetEnabled(c.renderer);
    // The rows share one frog and the removal lasts, so this row has to come last: a later one
    // would find no renderer to enable.
    if (!c.renderer) Object::Destroy(Find("Frog")->GetComponent<SpriteRenderer>());
    StartOnFrog();
    handler->Waiting();
    // Moved once the camera waits, so the rig stays near the origin. Half the view is 17.78 / 2 =
    // 8.89 units wide: x = 1 is inside, x = 40 far outside.
    frog->SetPosition(c.frogAt);
    auto* waiting = State<CameraState_Waiting>("Waiting");
    StepSeconds(19.9f);
    EXPECT_EQ(Current(), "Waiting");
    // 19.9 s + 0.2 s brackets the 20 s mark, so a switch that came too early or too late fails one
    // of the two checks.
    StepSeconds(0.2f);
    EXPECT_EQ(Current(), c.after);
    if (std::string(c.after) == "Waiting") {
      // A count restarted at 20 s stands near 0.1 by now; one that ran on would be above 20.
      EXPECT_LT(waiting->Counter(), 0.2f);
    }
  }
}

// ---------------------------------------------------------------------------
// Pointer transitions

TEST_F(CameraStateTest, PressAndReleaseTransitionTable) {
  struct Case {
    const char* from;
    bool press;
    const char* to;
    int warnings;
  } cases[] = {
      {"Follow", true, "Drag", 0},   {"Follow", false, "Follow", 0},    {"Drag", false, "Waiting", 0},
      {"Drag", true, "Drag", 0},     {"Waiting", true, "Drag", 0},      {"Waiting", false, "Drag", 1},
      {"Framing", true, "Framing", 0}, {"Framing", false, "Framing", 0},
  };
  LoadRig();
  StartOnFrog();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.press ? " press" : " release"));
    // Switching by object reaches the starting state without a pointer event, so a row does not
    // depend on the transitions it tests.
    handler->SwitchState(Find(c.from));
    ASSERT_EQ(Current(), c.from);
    // Cleared after the switch, so that the warning count belongs to this row's event alone.
    Logs().Clear();
    if (c.press) InputHandler::OnCameraPointerDown.Raise();
    else InputHandler::OnCameraPointerUp.Raise();
    EXPECT_EQ(Current(), c.to);
    EXPECT_EQ(Logs().Count(LogLevel::Warning, "On Pointer Up during CameraState_Waiting. This should not happen."),
              c.warnings);
    int active = 0;
    // Current() names a single state and could not reveal a second object left on, so the objects'
    // own switches are added up.
    for (const char* s : {"Follow", "Drag", "Waiting", "Framing"}) active += Find(s)->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(active, 1) << "one state object at a time";
  }
}

// ---------------------------------------------------------------------------
// Lock

TEST_F(CameraStateTest, LockTable) {
  LoadRig();
  // A target different from the frog, so that a changed follow target can be told from the old
  // one.
  SceneObject* other = SceneObject::Create("Other");
  struct Case {
    const char* name;
    std::function<void()> request;
    const char* activeObject;  // the state object switched on by the request, if any
  } cases[] = {
      {"FollowTransform", [&] { handler->FollowTransform(); }, nullptr},
      {"Waiting", [&] { handler->Waiting(); }, nullptr},
      {"ForceFrame", [&] { handler->ForceFrame(&other->GetTransform(), nullptr); }, nullptr},
      {"SwitchState(object)", [&] { handler->SwitchState(Find("Drag")); }, nullptr},
      {"SwitchState(follow event)",
       [&] { handler->SwitchState({CameraStateHandler::CameraEventType::FollowTransform, &other->GetTransform()}); },
       nullptr},
      {"SwitchState(frame event)",
       [&] { handler->SwitchState({CameraStateHandler::CameraEventType::ForceFrame, &other->GetTransform()}); },
       nullptr},
      {"SetFollowTransform(t, true) retargets and switches the object on", [&] {
         handler->SetFollowTransform(&other->GetTransform(), true);
       }, "Follow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the follow state the frog again, so a retarget seen below can come just from this
    // row's request.
    StartOnFrog();
    handler->Waiting();
    ASSERT_EQ(Current(), "Waiting");
    // Locking ends the setup, because a locked handler would refuse the Waiting() request above.
    handler->Lock();
    c.request();
    Step();
    EXPECT_EQ(Current(), "Waiting") << "the handler keeps running its state";
    // In the last row the lock holds the handler's state but not the objects: Follow goes on and
    // Waiting goes off, while Current() still says Waiting.
    EXPECT_EQ(Find("Waiting")->ActiveSelf(), c.activeObject == nullptr);
    if (c.activeObject) {
      EXPECT_TRUE(Find(c.activeObject)->ActiveSelf());
    }
    bool retargeted = State<CameraState_FollowTransform>("Follow")->GetFollow() == &other->GetTransform();
    EXPECT_EQ(retargeted, c.activeObject != nullptr);
    // This is true while a framing runs, so false shows that the ForceFrame rows started none.
    EXPECT_FALSE(handler->IsControllingCamera());
    handler->Unlock();
    handler->FollowTransform();
    EXPECT_EQ(Current(), "Follow") << "unlocked, requests work again";
  }
}

TEST_F(CameraStateTest, AFollowEventWithoutATargetFollowsTheCurrentOneAgain) {
  LoadRig();
  StartOnFrog({1, 1, 0});
  handler->Waiting();
  // A null target here means keep the present one, unlike SetFollowTransform(nullptr, false),
  // which leaves the follow state without a target.
  handler->SwitchState({CameraStateHandler::CameraEventType::FollowTransform, nullptr});
  EXPECT_EQ(Current(), "Follow");
  EXPECT_EQ(State<CameraState_FollowTransform>("Follow")->GetFollow(), frog);
  // The event carries a valid target, so it can be ignored just for its type.
  handler->SwitchState({static_cast<CameraStateHandler::CameraEventType>(7), frog});
  EXPECT_EQ(Current(), "Follow") << "an unknown event type does nothing";
}

TEST_F(CameraStateTest, TheCrossingsReachTheHandlerAsTheirFollowRequest) {
  LoadRig();
  StartOnFrog({1, 1, 0});
  handler->Waiting();
  // LoadRig registers ICurrentLevel alone by hand, so this entry has to come from the loaded rig.
  ICameraFollowRequest* request = Referencer::Instance()->Resolve<ICameraFollowRequest>();
  ASSERT_EQ(request, static_cast<ICameraFollowRequest*>(handler)) << "registered with the handler";
  handler->Lock();
  request->RequestFollow(nullptr);
  EXPECT_EQ(Current(), "Waiting") << "refused while locked";
  handler->Unlock();
  request->RequestFollow(nullptr);
  EXPECT_EQ(Current(), "Follow");
  EXPECT_EQ(State<CameraState_FollowTransform>("Follow")->GetFollow(), frog) << "its own target kept";
}

}  // namespace
