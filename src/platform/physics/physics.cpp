/*
 * Runs two flat Box2D worlds, one for 3D colliders and one for 2D ones, and keeps their bodies
 * matched to the scene transforms in the XY plane. An enabled collider gets a proxy that ties it
 * to a Box2D body, and the body and its fixtures carry the proxy's address, so contacts and query
 * results lead back to the collider. A step copies transforms to bodies, advances Box2D, writes
 * simulated poses back, then compares the touching pairs with the previous set to send enter and
 * exit events. World queries sync the transforms too, so they see moves made since the last step.
 * A change of trigger flag, rigidbody or scale rebuilds the body instead of editing it.
 */
#include "platform/physics/physics.h"

#include <box2d/b2_distance.h>  // not part of box2d.h
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

// Set by the newest system's constructor. The destructor clears it only if it still points to the
// system being destroyed.
PhysicsSystem* PhysicsSystem::s_current = nullptr;

namespace {

b2Vec2 B2(Vector2 v) { return {v.x, v.y}; }
Vector2 V2(b2Vec2 v) { return {v.x, v.y}; }

// Twice the signed area of triangle o, a, b: positive for a counter-clockwise turn. (0,0), (1,0),
// (0,1) gives 1; swapping the last two gives -1.
float CrossZ(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum, positive for counter-clockwise outlines. The unit square from (0,0) adds 0 + 1 + 1
// + 0 and returns 1; an empty list returns 0.
float SignedArea(const std::vector<Vector2>& p) {
  float s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2& a = p[i];
    const Vector2& b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s * 0.5f;
}

// Requires the corners to turn the same way, in either winding. An outline with no real turn
// leaves sign at 0 and is refused.
bool IsConvex(const std::vector<Vector2>& p) {
  int sign = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    float c = CrossZ(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]);
    // A point on a straight run has no turn of its own, so it must not decide or contradict the
    // sign.
    if (std::fabs(c) < 1e-9f) continue;
    int s = c > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return sign != 0;
}

// Ear clipping of a simple polygon into triangles.
std::vector<std::vector<Vector2>> Triangulate(std::vector<Vector2> p) {
  std::vector<std::vector<Vector2>> tris;
  // The corner and inside tests below read a positive cross product as convex, which holds only
  // for counter-clockwise order.
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  // The border counts as inside, so a point lying on an edge of the candidate triangle also blocks
  // the ear.
  auto inside = [](Vector2 q, Vector2 a, Vector2 b, Vector2 c) {
    return CrossZ(a, b, q) >= 0 && CrossZ(b, c, q) >= 0 && CrossZ(c, a, q) >= 0;
  };
  // Each round removes a point or leaves the loop, so this is only a backstop: 6 points allow 44
  // rounds where 3 are enough.
  size_t guard = p.size() * p.size() + 8;
  while (p.size() > 3 && guard-- > 0) {
    bool clipped = false;
    for (size_t i = 0; i < p.size(); ++i) {
      Vector2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
      if (CrossZ(a, b, c) <= 1e-9f) continue;  // reflex or flat corner
      bool ear = true;
      for (size_t j = 0; j < p.size() && ear; ++j) {
        // Compared by position, not index, so a repeated point sitting on one of the ear's own
        // corners does not block it.
        if (p[j] == a || p[j] == b || p[j] == c) continue;
        if (inside(p[j], a, b, c)) ear = false;
      }
      if (!ear) continue;
      tris.push_back({a, b, c});
      p.erase(p.begin() + static_cast<long>(i));
      clipped = true;
      // The erase shifted the indices and gave the neighbours new angles, so the search starts
      // again from the first point.
      break;
    }
    if (!clipped) break;  // self-intersecting outline: keep what was cut
  }
  // The remaining three points are the last triangle, and the only one for a three-point input. A
  // flat remainder is dropped.
  if (p.size() == 3 && std::fabs(SignedArea(p)) > 1e-9f) tris.push_back(p);
  return tris;
}

// Heading of the rotated local X axis within the XY plane, from -pi to pi. A quarter turn about Z
// gives pi/2; a turn about X alone gives 0.
float ZAngleRadians(const Transform& t) {
  Vector3 right = t.Rotation() * Vector3{1, 0, 0};
  return std::atan2(right.y, right.x);
}

// Box2D welds corners closer than half its linear slop and refuses (asserting) a
// polygon left with fewer than three: such a piece (a collider scaled almost to
// nothing) must be skipped before it reaches Box2D.
bool CornersApart(const std::vector<Vector2>& pts) {
  const float weld = 0.5f * b2_linearSlop;
  int distinct = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    bool unique = true;
    for (size_t j = 0; j < i && unique; ++j)
      unique = (pts[i] - pts[j]).SqrLength() >= weld * weld;
    // A point counts only when it is apart from the ones before it, so four corners that fall
    // together in two pairs count as 2 and are refused.
    distinct += unique;
  }
  return distinct >= 3;
}

// Gate for polygons on their way to Box2D. The size tests come first and short-circuit, so the
// geometric tests never see an empty or oversized list.
bool ShapeUsable(const std::vector<Vector2>& pts) {
  return pts.size() >= 3 && pts.size() <= static_cast<size_t>(b2_maxPolygonVertices) &&
         std::fabs(SignedArea(pts)) > 1e-6f && IsConvex(pts) && CornersApart(pts);
}

}  // namespace

// ---------------------------------------------------------------------------
struct ColliderBase::Proxy {
  // A plain pointer is enough: the collider's destructor removes its proxy from the world, so the
  // proxy does not outlive it.
  ColliderBase* collider = nullptr;
  Ref<ColliderBase> ref;
  // The rigidbody found when the body was built. It is a Ref because the rigidbody can disappear
  // before the next rebuild.
  Ref<Component> rigidbody;
  // Owned by the b2World and replaced on each rebuild, so a copy of this pointer must not be kept
  // across Refresh, RefreshUnder or Sync.
  b2Body* body = nullptr;
  bool simulated = false;  // Box2D moves it (a dynamic rigidbody on the collider's own object)
  // Pose last exchanged with Box2D in either direction. Sync compares the transform against it to
  // find real moves.
  Vector2 position;
  float angle = 0;
  // Scale baked into the fixtures, since a Box2D body has no scale of its own.
  Vector2 scale{1, 1};
  uint64_t poseStamp = 0;  // the transform's world-pose stamp the body was last placed from
};

struct PhysicsWorld::Impl {
  b2World world{b2Vec2(0, 0)};
  // By instance id: creation order, the same on every run (bodies are made and
  // walked in this order, so the simulation is deterministic).
  std::map<uint64_t, std::unique_ptr<ColliderBase::Proxy>> proxies;
  // Refs, because either collider can be destroyed between two steps while the pair is still
  // stored.
  struct Pair {
    Ref<ColliderBase> a, b;
  };
  // Key: (lower id, higher id, trigger). Ids are creation order, so the map's
  // order is the stable delivery order.
  using Key = std::tuple<uint64_t, uint64_t, bool>;
  std::map<Key, Pair> touching;
  bool is2D = false;

  // Both argument orders give one key: ids 7 and 3 become (3, 7, trigger).
  static Key MakeKey(ColliderBase* a, ColliderBase* b, bool trigger) {
    uint64_t ia = a->InstanceId(), ib = b->InstanceId();
    return ia < ib ? Key{ia, ib, trigger} : Key{ib, ia, trigger};
  }

  // Builds body and fixtures from the current transform, rigidbody and shapes. It overwrites
  // p.body without freeing it, so a caller rebuilding a body must call DestroyBody first.
  void CreateBody(ColliderBase::Proxy& p) {
    ColliderBase& c = *p.collider;
    Component* rb = c.AttachedBody();
    p.rigidbody = rb;
    b2BodyDef def;
    const Transform& t = c.GetTransform();
    p.poseStamp = t.WorldPoseStamp();
    p.position = t.Position().XY();
    p.angle = ZAngleRadians(t);
    Vector3 s = t.LossyScale();
    p.scale = {s.x, s.y};
    def.position = B2(p.position);
    def.angle = p.angle;
    def.allowSleep = false;  // a sleeping pair stops updating its contact
    p.simulated = false;
    if (!rb) {
      // With no enabled rigidbody on the object or above it, the collider is fixed scenery.
      def.type = b2_staticBody;
    } else if (auto* r3 = dynamic_cast<Rigidbody*>(rb)) {
      def.type = b2_dynamicBody;
      // Only a collider on the rigidbody's own object is moved by Box2D. One on a child object
      // keeps following its transform, and so gets no gravity.
      p.simulated = !r3->_isKinematic && &r3->Owner() == &c.Owner();
      def.gravityScale = p.simulated && r3->_useGravity ? 1.0f : 0.0f;
    } else if (auto* r2 = dynamic_cast<Rigidbody2D*>(rb)) {
      if (r2->_bodyType == RigidbodyType2D::Static) {
        def.type = b2_staticBody;
      } else {
        // Kinematic ones are dynamic bodies moved by their transform: a kinematic
        // Box2D body never touches a static sensor.
        def.type = b2_dynamicBody;
        p.simulated = r2->_bodyType == RigidbodyType2D::Dynamic && &r2->Owner() == &c.Owner();
        def.gravityScale = p.simulated ? r2->_gravityScale : 0.0f;
      }
    }
    // A body that follows its transform must not be turned by contacts.
    def.fixedRotation = !p.simulated;
    // The address stays valid while the proxy exists, because the map holds it through a
    // unique_ptr and never moves the object itself.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&p);
    p.body = world.CreateBody(&def);

    std::vector<ColliderShape> shapes;
    c.AppendShapes(shapes);
    b2FixtureDef fd;
    fd.isSensor = c._isTrigger;
    // Gives the body a provisional mass from its area; the rigidbody's own mass replaces it at the
    // end.
    fd.density = 1.0f;
    fd.friction = 0.2f;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&p);
    // Works per axis, so a negative scale mirrors: (1, 2) at scale (3, -1) becomes (3, -2). That
    // flips a polygon's winding, which ShapeUsable accepts.
    auto scaled = [&](Vector2 v) { return b2Vec2(v.x * p.scale.x, v.y * p.scale.y); };
    for (auto& sh : shapes) {
      switch (sh.kind) {
        case ColliderShape::Kind::Circle: {
          b2CircleShape circle;
          circle.m_p = scaled(sh.center);
          // Box2D has no ellipse, so the larger axis decides: radius 0.5 at scale (2, 3) becomes
          // 1.5.
          circle.m_radius = sh.radius * std::max(std::fabs(p.scale.x), std::fabs(p.scale.y));
          if (circle.m_radius <= 0) continue;
          // CreateFixture clones the shape, so a local one is enough here and in the cases below.
          fd.shape = &circle;
          p.body->CreateFixture(&fd);
          break;
        }
        case ColliderShape::Kind::Polygon: {
          std::vector<Vector2> pts;
          for (auto& v : sh.points) pts.push_back(V2(scaled(v)));
          // Tested after scaling, because scale can flatten a sound outline: a 1 by 1 box at scale
          // (1, 0) has area 0 and is skipped.
          if (!ShapeUsable(pts)) {
            Log::Warning("Collider on '" + c.Owner().Name() + "': a degenerate polygon piece was skipped");
            continue;
          }
          std::vector<b2Vec2> bp;
          for (auto& v : pts) bp.push_back(B2(v));
          b2PolygonShape poly;
          poly.Set(bp.data(), static_cast<int32>(bp.size()));
          fd.shape = &poly;
          p.body->CreateFixture(&fd);
          break;
        }
        case ColliderShape::Kind::Edge: {
          if (sh.points.size() < 2) continue;
          b2Vec2 a = scaled(sh.points[0]), b = scaled(sh.points[1]);
          // Skips edges shorter than 1e-5 after scaling, which have no usable direction.
          if ((a - b).LengthSquared() < 1e-10f) continue;
          b2EdgeShape edge;
          edge.SetTwoSided(a, b);
          fd.shape = &edge;
          p.body->CreateFixture(&fd);
          break;
        }
      }
    }
    // Replaces the area-based mass with the rigidbody's. A 2 by 2 box weighs 4 at density 1; for a
    // wanted mass of 10, mass and inertia are both multiplied by 2.5.
    if (p.simulated) {
      float mass = 1;
      if (auto* r3 = dynamic_cast<Rigidbody*>(rb)) mass = r3->_mass;
      if (auto* r2 = dynamic_cast<Rigidbody2D*>(rb)) mass = r2->_mass;
      b2MassData md;
      p.body->GetMassData(&md);
      // Also guards the division: a body made only of edges has no area to take mass from.
      if (md.mass > 0 && mass > 0) {
        // Must come before md.mass is overwritten, or the ratio would be 1 and the inertia would
        // stay unscaled.
        md.I *= mass / md.mass;
        md.mass = mass;
        p.body->SetMassData(&md);
      }
    }
  }

  // Frees the fixtures and Box2D contacts with the body but leaves the touching map alone. A
  // rebuilt body that still touches its partner after the next step therefore causes neither an
  // exit nor an enter.
  void DestroyBody(ColliderBase::Proxy& p) {
    if (p.body) world.DestroyBody(p.body);
    p.body = nullptr;
  }

  // Moves bodies to their transforms; true when a body was recreated.
  void Sync(ColliderBase::Proxy& p) {
    const Transform& t = p.collider->GetTransform();
    // Every query syncs every body: skip the world-pose maths of the many that did not move.
    const uint64_t stamp = t.WorldPoseStamp();
    if (stamp == p.poseStamp) return;
    p.poseStamp = stamp;
    Vector3 s3 = t.LossyScale();
    Vector2 s{s3.x, s3.y};
    // Fixtures hold scaled geometry, so a new scale needs new fixtures. CreateBody also records
    // the new pose, which makes the early return complete.
    if (std::fabs(s.x - p.scale.x) > 1e-6f || std::fabs(s.y - p.scale.y) > 1e-6f) {
      DestroyBody(p);
      CreateBody(p);
      return;
    }
    Vector2 pos = t.Position().XY();
    float angle = ZAngleRadians(t);
    // The stamp can change without a real move, as when Simulate writes a pose back. Comparing
    // with the recorded pose avoids a needless SetTransform.
    if ((pos - p.position).SqrLength() > 1e-12f || std::fabs(angle - p.angle) > 1e-7f) {
      p.position = pos;
      p.angle = angle;
      p.body->SetTransform(B2(pos), angle);
      // A transform-driven body should stay where it was put, so leftover velocity is dropped. A
      // simulated one keeps its velocity when its transform is moved.
      if (!p.simulated) p.body->SetLinearVelocity(b2Vec2(0, 0));
    }
  }
};

// ---------------------------------------------------------------------------
namespace {

// Notifies the components on self's object and, when the rigidbody sits on another object, those
// on that object too, so a parent rigidbody hears about its child colliders.
void SendTrigger(ColliderBase& self, ColliderBase& other, bool enter) {
  std::vector<SceneObject*> targets{&self.Owner()};
  if (auto* p = self.InternalProxy())
    if (Component* rb = p->rigidbody.Get(); rb && &rb->Owner() != &self.Owner()) targets.push_back(&rb->Owner());
  for (SceneObject* obj : targets) {
    if (!obj->ActiveInHierarchy()) continue;
    // Works on a snapshot of Refs, because a handler may add, remove or destroy components while
    // the list is being walked.
    std::vector<Ref<Component>> comps;
    for (auto& c : obj->Components()) comps.emplace_back(c.get());
    for (auto& ref : comps) {
      Component* c = ref.Get();
      // Checked again before each call, since an earlier handler may have destroyed or disabled
      // this component or deactivated the object.
      if (!c || !c->Enabled() || !obj->ActiveInHierarchy()) continue;
      if (other.Is2D()) {
        // The cast relies on Is2D matching the collider's class; OnEnable picks the world by the
        // same test, so both sides of a pair agree.
        auto& o = static_cast<Collider2D&>(other);
        enter ? c->OnTriggerEnter2D(o) : c->OnTriggerExit2D(o);
      } else {
        auto& o = static_cast<Collider&>(other);
        enter ? c->OnTriggerEnter(o) : c->OnTriggerExit(o);
      }
    }
  }
}

// Refs let a queued event outlive its colliders; Deliver drops it if either one is gone.
struct ContactEvent {
  Ref<ColliderBase> a, b;
  bool trigger, enter;
};

// Tells both sides of each pair, a first. Trigger pairs go to component handlers, other pairs to
// the colliders' own collision events.
void Deliver(const std::vector<ContactEvent>& events) {
  for (auto& e : events) {
    ColliderBase* a = e.a.Get();
    ColliderBase* b = e.b.Get();
    if (!a || !b) continue;
    if (e.trigger) {
      SendTrigger(*a, *b, e.enter);
      // The first side's handlers may have destroyed either collider, so both are looked up again
      // before the second side is told.
      if ((a = e.a.Get()) && (b = e.b.Get())) SendTrigger(*b, *a, e.enter);
    } else {
      (e.enter ? a->OnCollisionEnter : a->OnCollisionExit).Raise(*b);
      if ((a = e.a.Get()) && (b = e.b.Get())) (e.enter ? b->OnCollisionEnter : b->OnCollisionExit).Raise(*a);
    }
  }
}

}  // namespace

PhysicsWorld::PhysicsWorld(bool is2D) : is2D_(is2D), impl_(std::make_unique<Impl>()) { impl_->is2D = is2D; }

// Colliders may outlive the world. Clearing their pointers makes their later disable or destructor
// skip Remove. No exit events are sent here.
PhysicsWorld::~PhysicsWorld() {
  for (auto& [id, p] : impl_->proxies) {
    ColliderBase* c = p->collider;
    c->proxy_ = nullptr;
    c->world_ = nullptr;
  }
}

Vector2 PhysicsWorld::Gravity() const { return V2(impl_->world.GetGravity()); }
void PhysicsWorld::SetGravity(Vector2 g) { impl_->world.SetGravity(B2(g)); }

void PhysicsWorld::Add(ColliderBase& c) {
  // A second Add is ignored, so a collider has at most one proxy.
  if (c.proxy_) return;
  auto p = std::make_unique<ColliderBase::Proxy>();
  p->collider = &c;
  p->ref = &c;
  c.proxy_ = p.get();
  c.world_ = this;
  impl_->CreateBody(*p);
  impl_->proxies.emplace(c.InstanceId(), std::move(p));
}

// Takes the collider out of the world and, if asked, reports an exit for each pair it was part of.
// A collider that was never added is ignored.
void PhysicsWorld::Remove(ColliderBase& c, bool reportExits) {
  auto it = impl_->proxies.find(c.InstanceId());
  if (it == impl_->proxies.end()) return;
  // The exits go out now, while the collider still exists (it may be on its way
  // to destruction); the pairs are gone before anyone hears of them.
  std::vector<ContactEvent> exits;
  for (auto t = impl_->touching.begin(); t != impl_->touching.end();) {
    // Pairs with a destroyed member are swept out in the same pass; Deliver later skips them.
    if (t->second.a == &c || t->second.b == &c || t->second.a.IsStale() || t->second.b.IsStale()) {
      exits.push_back({t->second.a, t->second.b, std::get<2>(t->first), false});
      t = impl_->touching.erase(t);
    } else {
      ++t;
    }
  }
  impl_->DestroyBody(*it->second);
  c.proxy_ = nullptr;
  c.world_ = nullptr;
  impl_->proxies.erase(it);
  // Comes last, when pairs, body and proxy are already gone, because a handler may itself add or
  // remove colliders.
  if (reportExits) Deliver(exits);
}

// Rebuilds the bodies below an object after its rigidbody changed, since each collider may now
// resolve to another AttachedBody or body type. Only bodies are swapped, so the map is safe to
// iterate.
void PhysicsWorld::RefreshUnder(SceneObject& object) {
  for (auto& [id, p] : impl_->proxies)
    if (p->collider->GetTransform().IsChildOf(&object.GetTransform())) {
      impl_->DestroyBody(*p);
      impl_->CreateBody(*p);
    }
}

int PhysicsWorld::TouchingPairCount() const { return static_cast<int>(impl_->touching.size()); }

void PhysicsWorld::SyncTransforms() {
  for (auto& [id, p] : impl_->proxies) impl_->Sync(*p);
}

void PhysicsWorld::Simulate(float dt) {
  // With zero or negative time nothing happens: no sync, no step and no events.
  if (dt <= 0) return;
  SyncTransforms();
  // The 8 and 3 are Box2D's velocity and position iterations: more cost time, fewer leave stacks
  // and overlaps less settled.
  impl_->world.Step(dt, 8, 3);
  for (auto& [id, p] : impl_->proxies) {
    if (!p->simulated) continue;
    Transform& t = p->collider->GetTransform();
    b2Vec2 pos = p->body->GetPosition();
    Vector3 old = t.Position();
    // Box2D knows only X and Y, so the object keeps its depth.
    t.SetPosition({pos.x, pos.y, old.z});
    // Rotation is written only after a real turn, which spares the X and Y angles a needless trip
    // through Euler form.
    if (std::fabs(p->body->GetAngle() - p->angle) > 1e-7f) {
      Vector3 e = t.EulerAngles();
      t.SetEulerAngles({e.x, e.y, p->body->GetAngle() * Maths::Rad2Deg});
    }
    // Recorded so that the next Sync can tell this write from a move made elsewhere.
    p->position = {pos.x, pos.y};
    p->angle = p->body->GetAngle();
  }

  // What touches now, against what touched before.
  std::map<Impl::Key, Impl::Pair> now;
  for (b2Contact* k = impl_->world.GetContactList(); k; k = k->GetNext()) {
    // The contact list also holds pairs whose bounding boxes merely overlap; only those that
    // really touch count.
    if (!k->IsTouching() || !k->IsEnabled()) continue;
    auto* pa = reinterpret_cast<ColliderBase::Proxy*>(k->GetFixtureA()->GetUserData().pointer);
    auto* pb = reinterpret_cast<ColliderBase::Proxy*>(k->GetFixtureB()->GetUserData().pointer);
    if (!pa || !pb || pa == pb) continue;
    bool trigger = pa->collider->_isTrigger || pb->collider->_isTrigger;
    ColliderBase* a = pa->collider;
    ColliderBase* b = pb->collider;
    // The lower id goes first to match the key, which also fixes which side is told first.
    if (a->InstanceId() > b->InstanceId()) std::swap(a, b);
    // emplace keeps the first entry, so two colliders touching through several fixtures form one
    // pair: two triangles of one polygon on a box are 2 contacts but 1 pair.
    now.emplace(Impl::MakeKey(a, b, trigger), Impl::Pair{a, b});
  }
  std::vector<ContactEvent> events;
  // Exits are queued before enters. A pair whose trigger flag changed has a new key, so it leaves
  // as one kind and enters as the other.
  for (auto& [key, pair] : impl_->touching)
    if (!now.count(key)) events.push_back({pair.a, pair.b, std::get<2>(key), false});
  for (auto& [key, pair] : now)
    if (!impl_->touching.count(key)) events.push_back({pair.a, pair.b, std::get<2>(key), true});
  // Stored before delivery, so a handler that calls Remove works on the current pairs and not on
  // last step's.
  impl_->touching = std::move(now);
  Deliver(events);
}

std::vector<ColliderBase*> PhysicsWorld::OverlapCircle(Vector2 center, float radius, int layerMask,
                                                       bool includeTriggers) {
  SyncTransforms();
  std::vector<ColliderBase*> out;
  b2CircleShape probe;
  probe.m_radius = std::max(radius, 0.0f);
  b2Transform xf;
  xf.Set(B2(center), 0);
  struct Query : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  } q;
  b2AABB box;
  box.lowerBound = B2(center - Vector2{radius, radius});
  box.upperBound = B2(center + Vector2{radius, radius});
  impl_->world.QueryAABB(&q, box);
  for (b2Fixture* f : q.found) {
    auto* p = reinterpret_cast<ColliderBase::Proxy*>(f->GetUserData().pointer);
    ColliderBase* c = p->collider;
    // A collider with several fixtures is listed once. Only hits are in the list, so a fixture
    // that missed does not stop a later one from being tested.
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    if (!includeTriggers && c->_isTrigger) continue;
    // Layer n is bit n of the mask: layer 3 is bit value 8, so a mask of 12 (8 + 4) lets it
    // through.
    if (layerMask != AllLayers && !((1u << (c->Layer() & 31)) & static_cast<uint32_t>(layerMask))) continue;
    // The tree answers with fattened boxes: the exact test settles it.
    if (b2TestOverlap(&probe, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform())) out.push_back(c);
  }
  // The tree's order depends on its internal layout; sorting by id gives a repeatable result with
  // the earliest created collider first.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->InstanceId() < b->InstanceId(); });
  return out;
}

std::vector<ColliderBase*> PhysicsWorld::OverlapPoint(Vector2 point, int layerMask, bool includeTriggers) {
  SyncTransforms();
  std::vector<ColliderBase*> out;
  struct Query : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  } q;
  b2AABB box;
  // A tiny box is enough to collect candidates; TestPoint then decides exactly. Edges enclose no
  // area, so they never contain a point.
  box.lowerBound = B2(point - Vector2{1e-4f, 1e-4f});
  box.upperBound = B2(point + Vector2{1e-4f, 1e-4f});
  impl_->world.QueryAABB(&q, box);
  for (b2Fixture* f : q.found) {
    auto* p = reinterpret_cast<ColliderBase::Proxy*>(f->GetUserData().pointer);
    ColliderBase* c = p->collider;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    if (!includeTriggers && c->_isTrigger) continue;
    if (layerMask != AllLayers && !((1u << (c->Layer() & 31)) & static_cast<uint32_t>(layerMask))) continue;
    if (f->TestPoint(B2(point))) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->InstanceId() < b->InstanceId(); });
  return out;
}

bool PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, bool includeTriggers,
                           ColliderBase*& collider, Vector2& point, Vector2& normal, float& fraction) {
  // On failure only collider is written, as null; point, normal and fraction keep the caller's
  // values.
  collider = nullptr;
  float len = direction.Length();
  // Written as a negation so that a NaN distance is refused along with zero and negative ones.
  if (len < 1e-9f || !(distance > 0)) return false;
  // Keeps the end point finite when the caller passes infinity. The returned fraction refers to
  // this capped length.
  distance = std::min(distance, 1.0e5f);
  SyncTransforms();
  Vector2 dir = direction / len;
  struct Cast : b2RayCastCallback {
    int mask;
    bool triggers;
    ColliderBase* best = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    // Box2D's callback protocol: -1 ignores the fixture and continues, while returning the
    // fraction shortens the ray so that only equal or nearer hits follow.
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      auto* proxy = reinterpret_cast<ColliderBase::Proxy*>(f->GetUserData().pointer);
      ColliderBase* c = proxy->collider;
      if (!triggers && c->_isTrigger) return -1;
      if (mask != AllLayers && !((1u << (c->Layer() & 31)) & static_cast<uint32_t>(mask))) return -1;
      // Equal fractions: keep the earlier-created collider, so the answer is stable.
      if (best && fr == fraction && best->InstanceId() < c->InstanceId()) return fr;
      best = c;
      point = p;
      normal = n;
      fraction = fr;
      return fr;
    }
  } cast;
  cast.mask = layerMask;
  cast.triggers = includeTriggers;
  impl_->world.RayCast(&cast, B2(origin), B2(origin + dir * distance));
  if (!cast.best) return false;
  collider = cast.best;
  point = V2(cast.point);
  normal = V2(cast.normal);
  fraction = cast.fraction;
  return true;
}

// Treats each collider as a flat figure at its transform's Z and returns the first one whose plane
// the ray crosses inside the figure.
bool PhysicsWorld::RayIntersection(const Ray& ray, float maxDistance, int layerMask, bool includeTriggers,
                                   ColliderBase*& collider, Vector3& point, float& distance) {
  collider = nullptr;
  Vector3 d = ray.direction;
  // A ray almost parallel to those planes has no useful crossing point, so it is cast within the
  // XY plane instead.
  if (std::fabs(d.z) < 1e-6f) {
    Vector2 p, n;
    float fr;
    // maxDistance counts lengths of the direction vector: with direction (3, 4, 0) and a limit of
    // 10, the planar cast covers 50 units.
    float planar = Vector2(d.x, d.y).Length();
    if (!Raycast(ray.origin.XY(), {d.x, d.y}, maxDistance * planar, layerMask, includeTriggers, collider, p, n, fr))
      return false;
    distance = fr * maxDistance;
    point = Vector3{p.x, p.y, ray.origin.z};
    return true;
  }
  SyncTransforms();
  float bestT = INFINITY;
  for (auto& [id, p] : impl_->proxies) {
    ColliderBase* c = p->collider;
    if (!includeTriggers && c->_isTrigger) continue;
    if (layerMask != AllLayers && !((1u << (c->Layer() & 31)) & static_cast<uint32_t>(layerMask))) continue;
    float z = c->GetTransform().Position().z;
    // Ray parameter at the collider's plane: from Z -10 with d.z of 2, a collider at Z 0 is
    // reached at t = 5.
    float t = (z - ray.origin.z) / d.z;
    // Drops planes behind the origin, out of reach or beyond the best hit before the costlier
    // fixture tests. Equal t passes on to the tie rule below.
    if (t < 0 || t > maxDistance || t > bestT) continue;
    Vector3 at = ray.origin + d * t;
    bool inside = false;
    for (b2Fixture* f = p->body->GetFixtureList(); f && !inside; f = f->GetNext()) inside = f->TestPoint(B2(at.XY()));
    if (!inside) continue;
    // At equal depth the earlier created collider wins.
    if (t == bestT && collider && collider->InstanceId() < c->InstanceId()) continue;
    bestT = t;
    collider = c;
    point = at;
  }
  distance = bestT;
  return collider != nullptr;
}

// ---------------------------------------------------------------------------
ColliderBase::~ColliderBase() {
  // Past OnDisable nobody is told any more: the objects around may be half gone.
  if (world_) world_->Remove(*this, false);
}

void ColliderBase::OnEnable() {
  auto* sys = PhysicsSystem::Current();
  if (!sys) {
    // Shared by all colliders, so the warning is logged once and not for each one. The collider
    // then has no proxy, and its methods check for that.
    static bool warned = false;
    if (!warned) Log::Warning("Collider on '" + Owner().Name() + "': no physics system; colliders are not simulated");
    warned = true;
    return;
  }
  (Is2D() ? sys->World2D() : sys->World3D()).Add(*this);
}
void ColliderBase::OnDisable() {
  if (world_) world_->Remove(*this);
}
// Remove clears world_, so whichever of disable, destroy and destructor runs first does the work
// and the later ones find nothing to do.
void ColliderBase::OnDestroy() {
  if (world_) world_->Remove(*this);
}

void ColliderBase::SetIsTrigger(bool trigger) {
  if (_isTrigger == trigger) return;
  _isTrigger = trigger;
  Refresh();
}

// Rebuilds the body from the current fields. Outside a world there is nothing to rebuild; the next
// OnEnable reads the fields anyway.
void ColliderBase::Refresh() {
  if (!world_ || !proxy_) return;
  auto& impl = world_->Internal();
  impl.DestroyBody(*proxy_);
  impl.CreateBody(*proxy_);
}

// Walks from the collider's own object up to the root and returns the first enabled rigidbody of
// the matching dimension, so the nearest one wins.
Component* ColliderBase::AttachedBody() const {
  for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
    for (auto& c : t->Owner().Components()) {
      if (!c->Enabled()) continue;
      if (Is2D() ? dynamic_cast<Rigidbody2D*>(c.get()) != nullptr : dynamic_cast<Rigidbody*>(c.get()) != nullptr)
        return c.get();
    }
  }
  return nullptr;
}

// World bounds over all fixtures, flat at Z 0. Without a body or fixtures only the centre is set,
// from the transform's position.
Bounds ColliderBase::GetBounds() const {
  Bounds b;
  b.center = GetTransform().Position();
  b.center.z = 0;
  if (!proxy_ || !proxy_->body) return b;
  // May replace the body when the scale changed, so the body is read from the proxy again
  // afterwards.
  if (world_) world_->Internal().Sync(*proxy_);
  bool any = false;
  // Starts inverted, so the first box replaces both corners.
  b2Vec2 lo(INFINITY, INFINITY), hi(-INFINITY, -INFINITY);
  for (b2Fixture* f = proxy_->body->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* s = f->GetShape();
    for (int32 i = 0; i < s->GetChildCount(); ++i) {
      b2AABB box;
      s->ComputeAABB(&box, proxy_->body->GetTransform(), i);
      // Box2D pads polygon and edge boxes by a small radius that is not part of the collider; a
      // circle's radius is its real size.
      float skin = s->GetType() == b2Shape::e_circle ? 0.0f : s->m_radius;  // drop the polygon skin
      lo = b2Min(lo, box.lowerBound + b2Vec2(skin, skin));
      hi = b2Max(hi, box.upperBound - b2Vec2(skin, skin));
      any = true;
    }
  }
  if (!any) return b;
  b2AABB total;
  total.lowerBound = lo;
  total.upperBound = hi;
  b2Vec2 c = total.GetCenter(), e = total.GetExtents();
  b.center = {c.x, c.y, 0};
  b.extents = {e.x, e.y, 0};
  return b;
}

bool ColliderBase::OverlapPoint(Vector2 point) const {
  if (!proxy_ || !proxy_->body) return false;
  if (world_) world_->Internal().Sync(*proxy_);
  for (b2Fixture* f = proxy_->body->GetFixtureList(); f; f = f->GetNext())
    if (f->TestPoint(B2(point))) return true;
  return false;
}

// Returns the point itself when it lies inside or there is no body. Otherwise it takes the nearest
// point over all fixtures and keeps the input's Z.
Vector3 ColliderBase::ClosestPoint(Vector3 point) const {
  if (!proxy_ || !proxy_->body) return point;
  // This call also syncs the body, which the fixture loop below relies on.
  if (OverlapPoint(point.XY())) return point;
  float best = INFINITY;
  Vector3 result = point;
  b2Vec2 q = B2(point.XY());
  for (b2Fixture* f = proxy_->body->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* s = f->GetShape();
    for (int32 i = 0; i < s->GetChildCount(); ++i) {
      b2DistanceInput in;
      in.proxyA.Set(s, i);
      // The query point acts as a one-vertex shape. The proxy keeps a pointer to q, so q must stay
      // alive until b2Distance returns.
      in.proxyB.Set(&q, 1, 0.0f);
      in.transformA = proxy_->body->GetTransform();
      in.transformB.SetIdentity();
      // Circles need their radius; polygons must lose their skin to be exact.
      in.useRadii = s->GetType() == b2Shape::e_circle;
      b2SimplexCache cache;
      // A count of 0 tells b2Distance that there is no earlier result to start from.
      cache.count = 0;
      b2DistanceOutput out;
      b2Distance(&out, &cache, &in);
      if (out.distance < best) {
        best = out.distance;
        result = Vector3{out.pointA.x, out.pointA.y, point.z};
      }
    }
  }
  return result;
}

Rigidbody* Collider::AttachedRigidbody() const { return dynamic_cast<Rigidbody*>(AttachedBody()); }
Rigidbody2D* Collider2D::AttachedRigidbody() const { return dynamic_cast<Rigidbody2D*>(AttachedBody()); }

// The sphere becomes a circle in the XY plane; the Z of its centre is not used.
void SphereCollider::AppendShapes(std::vector<ColliderShape>& out) const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Circle;
  s.center = _center.XY();
  s.radius = _radius;
  out.push_back(s);
}

namespace {
// Corners run counter-clockwise from the lower left: centre (1, 0) and size (2, 4) give (0,-2),
// (2,-2), (2,2), (0,2).
void AppendBox(std::vector<ColliderShape>& out, Vector2 c, Vector2 size) {
  Vector2 h = size * 0.5f;
  ColliderShape s;
  s.kind = ColliderShape::Kind::Polygon;
  s.points = {c + Vector2{-h.x, -h.y}, c + Vector2{h.x, -h.y}, c + Vector2{h.x, h.y}, c + Vector2{-h.x, h.y}};
  out.push_back(s);
}
}  // namespace

void BoxCollider::AppendShapes(std::vector<ColliderShape>& out) const {
  AppendBox(out, _center.XY(), _size.XY());
}
void CircleCollider2D::AppendShapes(std::vector<ColliderShape>& out) const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Circle;
  s.center = _offset;
  s.radius = _radius;
  out.push_back(s);
}
void BoxCollider2D::AppendShapes(std::vector<ColliderShape>& out) const { AppendBox(out, _offset, _size); }

void PolygonCollider2D::AppendShapes(std::vector<ColliderShape>& out) const {
  std::vector<Vector2> pts;
  for (auto& p : _points) pts.push_back(p + _offset);
  if (pts.size() < 3) return;
  // Box2D takes only convex polygons of limited size, so any other outline is cut into triangles,
  // which all end up on the one body.
  if (pts.size() <= static_cast<size_t>(b2_maxPolygonVertices) && IsConvex(pts)) {
    out.push_back({ColliderShape::Kind::Polygon, {}, 0, pts});
    return;
  }
  for (auto& tri : Triangulate(pts)) out.push_back({ColliderShape::Kind::Polygon, {}, 0, tri});
}

// Makes an open chain: 4 points give 3 edges, with none from last to first. Writing i + 1 < size
// keeps an empty list from wrapping around.
void EdgeCollider2D::AppendShapes(std::vector<ColliderShape>& out) const {
  for (size_t i = 0; i + 1 < _points.size(); ++i)
    out.push_back({ColliderShape::Kind::Edge, {}, 0, {_points[i] + _offset, _points[i + 1] + _offset}});
}

// ---------------------------------------------------------------------------
namespace {
PhysicsWorld* WorldFor(bool is2D) {
  auto* sys = PhysicsSystem::Current();
  if (!sys) return nullptr;
  return is2D ? &sys->World2D() : &sys->World3D();
}
// Null when no such collider is in a world; velocity then reads as zero and setting it does
// nothing.
b2Body* BodyOf(const Component& rb, bool is2D) {
  // The simulated body of the rigidbody: the one of a collider on its own object.
  for (auto& c : rb.Owner().Components()) {
    auto* col = dynamic_cast<ColliderBase*>(c.get());
    if (col && col->Is2D() == is2D && col->InternalProxy() && col->InternalProxy()->body)
      return col->InternalProxy()->body;
  }
  return nullptr;
}
}  // namespace

// Colliders below choose their body type by the rigidbody they find, so enabling, disabling or
// changing one has to rebuild them.
void Rigidbody::OnEnable() {
  if (auto* w = WorldFor(false)) w->RefreshUnder(Owner());
}
void Rigidbody::OnDisable() {
  if (auto* w = WorldFor(false)) w->RefreshUnder(Owner());
}
void Rigidbody::SetIsKinematic(bool k) {
  _isKinematic = k;
  if (auto* w = WorldFor(false)) w->RefreshUnder(Owner());
}
Vector3 Rigidbody::Velocity() const {
  b2Body* b = BodyOf(*this, false);
  return b ? Vector3(V2(b->GetLinearVelocity())) : Vector3{};
}
void Rigidbody::SetVelocity(Vector3 v) {
  if (b2Body* b = BodyOf(*this, false)) b->SetLinearVelocity(B2(v.XY()));
}

void Rigidbody2D::OnEnable() {
  if (auto* w = WorldFor(true)) w->RefreshUnder(Owner());
}
void Rigidbody2D::OnDisable() {
  if (auto* w = WorldFor(true)) w->RefreshUnder(Owner());
}
void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  // Set before the rebuild, because CreateBody reads it.
  _bodyType = type;
  if (auto* w = WorldFor(true)) w->RefreshUnder(Owner());
}
Vector2 Rigidbody2D::Velocity() const {
  b2Body* b = BodyOf(*this, true);
  return b ? V2(b->GetLinearVelocity()) : Vector2{};
}
void Rigidbody2D::SetVelocity(Vector2 v) {
  if (b2Body* b = BodyOf(*this, true)) b->SetLinearVelocity(B2(v));
}

// ---------------------------------------------------------------------------
PhysicsSystem::PhysicsSystem() { s_current = this; }
PhysicsSystem::~PhysicsSystem() {
  // Unregistered first, so the engine does not keep a pointer to a destroyed system.
  if (Engine* e = Engine::Current()) e->RemoveSystem(this);
  if (s_current == this) s_current = nullptr;
}

// Each world has its own mode, so one may run on fixed steps while the other runs per frame. A
// world in neither mode moves only through an explicit Simulate.
void PhysicsSystem::OnFixedStep(float dt) {
  if (world3D_.Mode() == SimulationMode::FixedUpdate) world3D_.Simulate(dt);
  if (world2D_.Mode() == SimulationMode::FixedUpdate) world2D_.Simulate(dt);
}
void PhysicsSystem::OnAfterUpdate() {
  float dt = Time::DeltaTime();
  if (world3D_.Mode() == SimulationMode::Update) world3D_.Simulate(dt);
  if (world2D_.Mode() == SimulationMode::Update) world2D_.Simulate(dt);
}

namespace {
// The 2D world is asked first, so a 2D collider wins even over a nearer 3D one. Triggers can be
// tapped too.
ColliderBase* TapTarget(PhysicsSystem& sys, const Ray& ray) {
  constexpr float kReach = 1.0e4f;
  ColliderBase* c = nullptr;
  Vector3 p;
  float d;
  if (sys.World2D().RayIntersection(ray, kReach, AllLayers, true, c, p, d)) return c;
  if (sys.World3D().RayIntersection(ray, kReach, AllLayers, true, c, p, d)) return c;
  return nullptr;
}
}  // namespace

void PhysicsSystem::PointerPressed(const Ray& ray) { pressed_ = TapTarget(*this, ray); }

void PhysicsSystem::PointerReleased(const Ray& ray) {
  ColliderBase* pressed = pressed_.Get();
  // Cleared before any handler runs, so one press yields at most one tap.
  pressed_.Reset();
  // A tap needs press and release on the same collider, and that collider must still exist.
  if (!pressed || TapTarget(*this, ray) != pressed) return;
  SceneObject& obj = pressed->Owner();
  std::vector<Ref<Component>> comps;
  // A snapshot again, since a tap handler may change the component list.
  for (auto& c : obj.Components()) comps.emplace_back(c.get());
  for (auto& ref : comps)
    if (Component* c = ref.Get(); c && c->Enabled() && obj.ActiveInHierarchy()) c->OnColliderTapped();
}

// ---------------------------------------------------------------------------
std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask, bool includeTriggers) {
  // The sphere is tested as a circle in the XY plane, so the Z of its centre has no effect.
  std::vector<Collider*> out;
  if (auto* w = WorldFor(false))
    for (ColliderBase* c : w->OverlapCircle(center.XY(), radius, layerMask, includeTriggers))
      out.push_back(static_cast<Collider*>(c));
  return out;
}
bool Physics::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask, bool includeTriggers) {
  hit = RaycastHit{};
  auto* w = WorldFor(false);
  if (!w) return false;
  ColliderBase* c = nullptr;
  Vector3 p;
  float d = 0;
  if (!w->RayIntersection(ray, maxDistance, layerMask, includeTriggers, c, p, d)) return false;
  hit.collider = static_cast<Collider*>(c);
  hit.point = p;
  hit.distance = d;
  // Flat colliders give no surface slope, so the normal simply faces back along the ray: direction
  // (0, 0, 2) gives (0, 0, -1).
  hit.normal = Vector3{-ray.direction.x, -ray.direction.y, -ray.direction.z}.Normalized();
  return true;
}
void Physics::SetSimulationMode(SimulationMode mode) {
  if (auto* w = WorldFor(false)) w->SetMode(mode);
}
void Physics::Simulate(float dt) {
  if (auto* w = WorldFor(false)) w->Simulate(dt);
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 point, float radius, int layerMask,
                                                     bool includeTriggers) {
  std::vector<Collider2D*> out;
  if (auto* w = WorldFor(true))
    for (ColliderBase* c : w->OverlapCircle(point, radius, layerMask, includeTriggers))
      out.push_back(static_cast<Collider2D*>(c));
  return out;
}
Collider2D* Physics2D::OverlapCircle(Vector2 point, float radius, int layerMask, bool includeTriggers) {
  auto all = OverlapCircleAll(point, radius, layerMask, includeTriggers);
  // The front is the earliest created collider, not the nearest one.
  return all.empty() ? nullptr : all.front();
}
Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask, bool includeTriggers) {
  auto* w = WorldFor(true);
  if (!w) return nullptr;
  auto all = w->OverlapPoint(point, layerMask, includeTriggers);
  return all.empty() ? nullptr : static_cast<Collider2D*>(all.front());
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask,
                                bool includeTriggers) {
  RaycastHit2D hit;
  auto* w = WorldFor(true);
  if (!w) return hit;
  ColliderBase* c = nullptr;
  if (!w->Raycast(origin, direction, distance, layerMask, includeTriggers, c, hit.point, hit.normal, hit.fraction))
    return hit;
  hit.collider = static_cast<Collider2D*>(c);
  // Uses the same cap as PhysicsWorld::Raycast, to which the fraction refers: an infinite distance
  // with fraction 0.25 gives 25000.
  hit.distance = hit.fraction * std::min(distance, 1.0e5f);
  return hit;
}
RaycastHit2D Physics2D::GetRayIntersection(const Ray& ray, float distance, int layerMask) {
  RaycastHit2D hit;
  auto* w = WorldFor(true);
  if (!w) return hit;
  ColliderBase* c = nullptr;
  Vector3 p;
  float d = 0;
  if (!w->RayIntersection(ray, distance, layerMask, true, c, p, d)) return hit;
  hit.collider = static_cast<Collider2D*>(c);
  hit.point = p.XY();
  hit.distance = d;
  // The check avoids dividing by zero when the allowed distance is 0.
  hit.fraction = distance > 0 ? d / distance : 0;
  return hit;
}
void Physics2D::SetSimulationMode(SimulationMode mode) {
  if (auto* w = WorldFor(true)) w->SetMode(mode);
}
void Physics2D::Simulate(float dt) {
  if (auto* w = WorldFor(true)) w->Simulate(dt);
}

void RegisterPhysicsTypes(TypeRegistry& registry) {
  registry.Add<ColliderBase>("ColliderBase");
  registry.Add<Collider>("Collider");
  registry.Add<SphereCollider>("SphereCollider");
  registry.Add<BoxCollider>("BoxCollider");
  registry.Add<Collider2D>("Collider2D");
  registry.Add<CircleCollider2D>("CircleCollider2D");
  registry.Add<BoxCollider2D>("BoxCollider2D");
  registry.Add<PolygonCollider2D>("PolygonCollider2D");
  registry.Add<EdgeCollider2D>("EdgeCollider2D");
  registry.Add<Rigidbody>("Rigidbody");
  registry.Add<Rigidbody2D>("Rigidbody2D");
}
