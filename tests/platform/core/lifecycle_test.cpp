/*
 * Drives scene loading, activation, destruction, transforms and templates through the engine and
 * checks what follows, often as the ordered lines that Probe components write to a shared journal.
 * The fixture registers Probe before a scene can name it and empties the journal before each test.
 * Take() hands over the lines written so far and clears them, so an expectation covers just the
 * hooks since the previous Take(). Step() runs frames, which Start hooks and deferred destruction
 * wait for.
 */
#include <functional>

#include "platform/core/core.h"
#include "probe.h"
#include "support/game_test.h"

namespace {

class Lifecycle : public GameTest {
 protected:
  void SetUp() override {
    RegisterProbeTypes(Registry());
    GameTest::SetUp();
    // The journal outlives a single test, so lines left by an earlier one would otherwise turn up
    // in the first Take().
    Journal().clear();
  }
  std::vector<std::string> Take() { return std::exchange(Journal(), {}); }
};

using Lines = std::vector<std::string>;

TEST_F(Lifecycle, SceneLoadRunsAwakeAndEnableInAuthoredOrderThenStartBeforeFirstUpdate) {
  LoadScene(R"({"objects": [
    {"id": "a", "components": [{"type": "Probe", "fields": {"_label": "a1"}}, {"type": "Probe", "fields": {"_label": "a2"}}]},
    {"id": "b", "active": false, "components": [{"type": "Probe", "fields": {"_label": "b"}}]},
    {"id": "c", "parent": "a", "components": [{"type": "Probe", "enabled": false, "fields": {"_label": "c"}}]}
  ]})");
  // b is inactive and gets no hook at all. c sits on an active object but its component is
  // disabled, so it wakes without OnEnable, and for the same reason has no Start in the next
  // frame.
  EXPECT_EQ(Take(), (Lines{"a1:Awake", "a1:OnEnable", "a2:Awake", "a2:OnEnable", "c:Awake"}));
  Step();
  EXPECT_EQ(Take(), (Lines{"a1:Start", "a2:Start"}));
  Step();
  // Start comes once per component; a second frame adds nothing.
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, TableOfActivationAndDestruction) {
  // Each row: what happens, then the hooks it must cause, in order.
  LoadScene(R"({"objects": [
    {"id": "p", "name": "p", "components": [{"type": "Probe"}]},
    {"id": "k", "name": "k", "parent": "p", "components": [{"type": "Probe"}]}
  ]})");
  // Lets the Start hooks pass and drops the load's lines, so the first row sees only its own
  // effect.
  Step();
  Take();
  SceneObject* p = Find("p");
  SceneObject* k = Find("k");
  struct Row {
    const char* what;
    std::function<void()> act;
    Lines expected;
  };
  // The rows run in order on the same p and k, and each starts from the state the one before left;
  // moving a row changes what the later ones must expect. The label "late" is set after
  // AddComponent returns, by which time Awake and OnEnable have been written under the owner's
  // name p, so only Start carries it. k is enabled again by the time it is destroyed, hence
  // OnDisable before OnDestroy.
  std::vector<Row> rows = {
      {"deactivate parent", [&] { p->SetActive(false); }, {"p:OnDisable", "k:OnDisable"}},
      {"deactivate child of inactive parent", [&] { k->SetActive(false); }, {}},
      {"reactivate parent, child stays off", [&] { p->SetActive(true); }, {"p:OnEnable"}},
      {"reactivate child", [&] { k->SetActive(true); }, {"k:OnEnable"}},
      {"disable component", [&] { p->GetComponent<Probe>()->SetEnabled(false); }, {"p:OnDisable"}},
      {"enable component", [&] { p->GetComponent<Probe>()->SetEnabled(true); }, {"p:OnEnable"}},
      {"add to active object", [&] { p->AddComponent<Probe>()->_label = "late"; }, {"p:Awake", "p:OnEnable"}},
      {"destroy is deferred", [&] { Object::Destroy(k); }, {}},
      {"end of frame destroys", [&] { Step(); }, {"late:Start", "k:OnDisable", "k:OnDestroy"}},
  };
  for (auto& r : rows) {
    r.act();
    EXPECT_EQ(Take(), r.expected) << r.what;
  }
}

TEST_F(Lifecycle, ComponentOnInactiveObjectWakesAtFirstActivation) {
  SceneObject* o = SceneObject::Create("idle");
  // Must come before AddComponent: on an active object the new component would wake at once.
  o->SetActive(false);
  o->AddComponent<Probe>();
  EXPECT_TRUE(Take().empty());
  o->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"idle:Awake", "idle:OnEnable"}));
  Step();
  EXPECT_EQ(Take(), (Lines{"idle:Start"}));
}

TEST_F(Lifecycle, AwakeThatDeactivatesItsObjectStopsTheRestOfTheObject) {
  LoadScene(R"({"objects": [{"id": "x", "components": [
    {"type": "Probe", "fields": {"_label": "first", "_deactivateSelfOnAwake": true}},
    {"type": "Probe", "fields": {"_label": "second"}}]}]})");
  // The first component gets no OnEnable, since its object is already off when Awake returns, and
  // the second isn't even woken.
  EXPECT_EQ(Take(), (Lines{"first:Awake"}));
}

TEST_F(Lifecycle, ReferencesReadEmptyOnceDestroyed) {
  SceneObject* o = SceneObject::Create("gone");
  Probe* probe = o->AddComponent<Probe>();
  Ref<SceneObject> ro = o;
  Ref<Probe> rp = probe;
  Ref<Probe> never;
  Object::Destroy(o);
  EXPECT_TRUE(ro);  // still there until the end of the frame
  // Destroying the object takes its components along, so the reference to the probe empties too,
  // although only o was passed to Destroy.
  Step();
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rp);
  // IsStale tells a reference whose target was destroyed from one that was never set, which the
  // comparison below does not.
  EXPECT_TRUE(rp.IsStale());
  EXPECT_TRUE(rp == never);  // destroyed and empty compare equal
  EXPECT_EQ(FindObjectOfType<Probe>(true), nullptr);
}

TEST_F(Lifecycle, LookupsOnSelfChildrenParentsAndScenes) {
  LoadScene(R"({"objects": [
    {"id": "root", "name": "root"},
    {"id": "mid", "name": "mid", "parent": "root", "active": false, "components": [{"type": "Probe", "fields": {"_label": "m"}}]},
    {"id": "leaf", "name": "leaf", "parent": "mid", "components": [{"type": "Probe", "fields": {"_label": "l"}}]}
  ]})");
  SceneObject* root = Find("root");
  SceneObject* leaf = Find("leaf");
  // mid is inactive, which makes leaf inactive in the hierarchy too, so the plain search finds
  // nothing. Passing true includes inactive objects.
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
  ASSERT_NE(root->GetComponentInChildren<Probe>(true), nullptr);
  // mid is reached before its child leaf, so the single lookup answers "m".
  EXPECT_EQ(root->GetComponentInChildren<Probe>(true)->_label, "m");
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
  // The upward search begins at the object itself: leaf's own probe wins over the one on mid.
  EXPECT_EQ(leaf->GetComponentInParent<Probe>(true)->_label, "l");
  EXPECT_EQ(FindObjectsOfType<Probe>().size(), 0u);
  EXPECT_EQ(FindObjectsOfType<Probe>(true).size(), 2u);
  EXPECT_FALSE(leaf->ActiveInHierarchy());
  EXPECT_TRUE(leaf->ActiveSelf());
}

TEST_F(Lifecycle, PersistentObjectsSurviveSceneUnload) {
  Scene* s = LoadScene(R"({"objects": [{"id": "keep", "name": "keep", "components": [{"type": "Probe"}]},
                                       {"id": "drop", "name": "drop", "components": [{"type": "Probe"}]}]})");
  Object::DontDestroyOnLoad(Find("keep"));
  // Drops the load's hooks, so that what follows holds only those of the unload.
  Take();
  GetEngine().UnloadScene(*s);
  // The hooks run inside UnloadScene, with no Step needed, and keep gets none of them.
  EXPECT_EQ(Take(), (Lines{"drop:OnDisable", "drop:OnDestroy"}));
  EXPECT_NE(Find("keep"), nullptr);
  EXPECT_EQ(Find("drop"), nullptr);
}

TEST_F(Lifecycle, TransformsComposeAndReparentKeepsTheWorldPose) {
  SceneObject* a = SceneObject::Create("a");
  SceneObject* b = SceneObject::Create("b", &a->GetTransform());
  a->GetTransform().SetLocalPosition({1, 2, 0});
  a->GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
  a->GetTransform().SetLocalScale({2, 2, 1});
  b->GetTransform().SetLocalPosition({1, 0, 0});
  // Scale, then rotation, then position: (1, 0, 0) doubles to (2, 0, 0), turns by 90 degrees to
  // (0, 2, 0) and moves by (1, 2, 0) to (1, 4, 0).
  Vector3 w = b->GetTransform().Position();
  EXPECT_NEAR(w.x, 1, 1e-5);
  EXPECT_NEAR(w.y, 4, 1e-5);
  // With true as the second argument the world pose is kept, so the scale of 2 that came from a
  // must now be held by b itself.
  b->GetTransform().SetParent(nullptr, true);
  EXPECT_NEAR(b->GetTransform().Position().y, 4, 1e-5);
  EXPECT_NEAR(b->GetTransform().LossyScale().x, 2, 1e-5);
  Vector3 back = a->GetTransform().InverseTransformPoint(a->GetTransform().TransformPoint({3, -1, 0}));
  EXPECT_NEAR(back.x, 3, 1e-5);
  EXPECT_NEAR(back.y, -1, 1e-5);
}

TEST_F(Lifecycle, AWorldPoseStampChangesWithEveryChangeAlongTheParentChainAndOnlyThen) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* mid = SceneObject::Create("mid", &root->GetTransform());
  SceneObject* leaf = SceneObject::Create("leaf", &mid->GetTransform());
  SceneObject* other = SceneObject::Create("other");
  const Transform& t = leaf->GetTransform();
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"the leaf's local position", [&] { leaf->GetTransform().SetLocalPosition({1, 0, 0}); }},
      {"the parent's rotation", [&] { mid->GetTransform().SetLocalEulerAngles({0, 0, 30}); }},
      {"the root's scale", [&] { root->GetTransform().SetLocalScale({2, 2, 1}); }},
      {"the root's world position", [&] { root->GetTransform().SetPosition({0, 3, 0}); }},
      {"the parent's world rotation", [&] { mid->GetTransform().SetRotation(Quaternion::Euler(0, 0, 10)); }},
      {"a new parent", [&] { leaf->GetTransform().SetParent(&other->GetTransform(), true); }},
      {"the new parent's position", [&] { other->GetTransform().Translate({0, 1, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = t.WorldPoseStamp();
    EXPECT_EQ(t.WorldPoseStamp(), before) << "reading changes nothing";
    c.change();
    // The stamp must grow, not merely differ, so an older value can't come back after a later
    // change.
    EXPECT_GT(t.WorldPoseStamp(), before);
  }
  // A change beside the chain leaves the stamp as it was.
  const uint64_t before = t.WorldPoseStamp();
  // root stopped being an ancestor of leaf when leaf moved under other.
  root->GetTransform().SetLocalPosition({5, 5, 0});
  SceneObject::Create("new");
  EXPECT_EQ(t.WorldPoseStamp(), before);
}

TEST_F(Lifecycle, SiblingIndexMovesAChildWithinItsParentOnly) {
  SceneObject* parent = SceneObject::Create("parent");
  Transform& p = parent->GetTransform();
  for (const char* n : {"a", "b", "c"}) SceneObject::Create(n, &p);
  // Spells the children's names in their current order, so one string shows the whole arrangement.
  auto order = [&] {
    std::string s;
    for (Transform* c : p.Children()) s += c->Owner().Name();
    return s;
  };
  // c goes from place 2 to place 0, and a and b each shift up by one.
  p.GetChild(2)->SetAsFirstSibling();
  EXPECT_EQ(order(), "cab");
  EXPECT_EQ(p.Find("c")->SiblingIndex(), 0);
  p.Find("c")->SetSiblingIndex(99);  // clamped to the last place
  EXPECT_EQ(order(), "abc");
  // A negative index is clamped to 0, just as one too large is clamped to the end.
  p.Find("c")->SetSiblingIndex(-3);
  EXPECT_EQ(order(), "cab");
  p.Find("a")->SetAsLastSibling();
  EXPECT_EQ(order(), "cba");
  parent->GetTransform().SetSiblingIndex(5);  // a root keeps its place
  EXPECT_EQ(parent->GetTransform().SiblingIndex(), 0);
}

TEST_F(Lifecycle, TemplatesInstantiateAtAPoseOrUnderAParent) {
  // The text is registered under a path, and the template references below use that same path to
  // find it.
  GetContent().AddTemplateText("templates/pair.json", R"({"objects": [
    {"id": "top", "name": "top", "components": [{"type": "Probe", "fields": {"_label": "t"}}]},
    {"id": "sub", "name": "sub", "parent": "top", "transform": {"position": [0, 1]}}]})");
  SceneObject* t = GetContent().Instantiate(TemplateRef{"templates/pair.json"}, Vector3{5, 0, 0});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Take(), (Lines{"t:Awake", "t:OnEnable"}));
  // sub lies at (0, 1) under top, and top was placed at (5, 0, 0), so sub's world y is 1.
  EXPECT_NEAR(t->GetTransform().GetChild(0)->Position().y, 1, 1e-6);
  EXPECT_NEAR(t->GetTransform().Position().x, 5, 1e-6);
  SceneObject* holder = SceneObject::Create("holder");
  SceneObject* u = GetContent().Instantiate(TemplateRef{"templates/pair.json"}, &holder->GetTransform());
  EXPECT_EQ(u->GetTransform().Parent(), &holder->GetTransform());

  // Both start opposite to what is expected, so the checks pass only if the callback has run and
  // reported failure.
  bool reported = false, success = true;
  auto h = GetContent().InstantiateAsync(TemplateRef{"templates/pair.json"}, {}, {},
                                         [&](bool ok, SceneObject*) { reported = true; success = ok; });
  h->Release();  // released before completion: the completion reports failure
  Step();
  EXPECT_TRUE(reported);
  EXPECT_FALSE(success);

  auto h2 = GetContent().InstantiateAsync(TemplateRef{"templates/pair.json"}, {}, {}, nullptr);
  // Even with the template text at hand, the work is not finished within the call; it takes a
  // Step.
  EXPECT_FALSE(h2->IsDone());
  Step();
  ASSERT_TRUE(h2->Succeeded());
  // A Ref and not a plain pointer, because it must be read after the object is destroyed.
  Ref<SceneObject> inst = h2->Instance();
  // Releasing a finished handle gives up its instance, which is gone after the next Step.
  h2->Release();
  Step();
  EXPECT_FALSE(inst);
}

}  // namespace
