/*
 * Exercises three ways of reaching a shared component: a lazily created singleton, a type-keyed
 * registry, and a holder that announces the current player. The tests build objects from scene
 * JSON or in code, ask for the instance, and read the captured log to see which path was taken.
 * Destroyed objects are checked after a Step. The quitting flag and the awake counter are static
 * and outlive a single test, so the fixture resets them.
 */
#include "foundation/foundation.h"
#include "support/game_test.h"

// The player facade comes with the characters; this binary does not link them, so a
// bare stand-in of that name serves the holder's tests.
class PlayerEventHandler : public Component {};

namespace {

// Counts OnAwake calls in a static, so a test can still tell whether the hook ran for a component
// that has since been removed.
class Manager : public Singleton<Manager> {
 public:
  static inline int awakened = 0;
  void OnAwake() override { ++awakened; }
};

class Service : public Component {};
// Not a Component, so the registry has to accept a pointer to a plain interface as the key type's
// value.
class IThing {
 public:
  virtual ~IThing() = default;
};
class Thing : public Component, public IThing {};
class RegisterService : public ReferenceRegister<Service> {};

class ServiceLookup : public GameTest {
 protected:
  void SetUp() override {
    // The names registered here are the "type" strings used by the scene JSON below. Thing is not
    // among them, as it is only added from code.
    RegisterFoundationTypes(Registry());
    Registry().Add<Manager>("Manager");
    Registry().Add<Service>("Service");
    Registry().Add<RegisterService>("RegisterService");
    GameTest::SetUp();
    Singleton<>::Quitting = false;
    Manager::awakened = 0;
  }
  void TearDown() override {
    GameTest::TearDown();
    // Cleared again here because a test may end with the flag set, and it is shared by the whole
    // process.
    Singleton<>::Quitting = false;
  }
};

TEST_F(ServiceLookup, FirstInstanceIsCreatedOnceAndCached) {
  Manager* m = Manager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Owner().Name(), "(Singleton)Manager");
  EXPECT_EQ(Logs().Count(LogLevel::Info, "[Singleton<Manager>] An instance is needed in the scene and no existing "
                                         "instances were found, so a new instance will be created."),
            1);
  EXPECT_EQ(Manager::Instance(), m);
  // This count has no level and covers the whole log, so it stays 1 only if the second Instance
  // call neither searched in vain nor created again.
  EXPECT_EQ(Logs().Count("An instance is needed"), 1);
  EXPECT_EQ(m->Owner().GetScene(), &GetEngine().PersistentScene());
}

TEST_F(ServiceLookup, InactiveInstancesAreNotFound) {
  // The sleeping Manager is the only one in the scene, so an owner other than "sleeping" shows
  // that Instance passed over it and made a new one.
  LoadScene(R"({"objects": [{"id": "m", "name": "sleeping", "active": false, "components": [{"type": "Manager"}]}]})");
  Manager* m = Manager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(&m->Owner(), Find("sleeping"));
}

TEST_F(ServiceLookup, SeveralFoundKeepsTheFirstAndDestroysTheOtherComponents) {
  LoadScene(R"({"objects": [
    {"id": "a", "name": "a", "components": [{"type": "Manager"}]},
    {"id": "b", "name": "b", "components": [{"type": "Manager"}]},
    {"id": "c", "name": "c", "components": [{"type": "Manager"}]}]})");
  // The first Instance call comes after all three have loaded, so the search itself meets the
  // duplicates. The 3 in the warning includes the one that is kept.
  Manager* m = Manager::Instance();
  EXPECT_EQ(&m->Owner(), Find("a"));
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "There should never be more than one Singleton of type Manager in the "
                                            "scene, but 3 were found."),
            1);
  Step();
  EXPECT_EQ(Find("b")->GetComponent<Manager>(), nullptr);
  EXPECT_NE(Find("b"), nullptr);  // the object stays
  EXPECT_EQ(Manager::Instance(), m);
}

TEST_F(ServiceLookup, DuplicateArrivingAfterInstanceWasUsedRemovesItsObjectWithoutHook) {
  // Caching an instance before the load is what makes the loaded Manager a late duplicate. Here
  // its whole object goes, whereas duplicates found by the search lose only the component.
  Manager* m = Manager::Instance();
  EXPECT_EQ(Manager::awakened, 1);
  LoadScene(R"({"objects": [{"id": "d", "name": "dup", "components": [{"type": "Manager"}]}]})");
  EXPECT_EQ(Manager::awakened, 1);
  Scene* scene = GetEngine().ActiveScene();
  // Until the next Step the duplicate's object is still a root of the scene, but already switched
  // off.
  ASSERT_EQ(scene->RootObjects().size(), 1u);
  EXPECT_FALSE(scene->RootObjects()[0]->ActiveSelf());
  Step();
  EXPECT_EQ(Find("dup"), nullptr);
  EXPECT_EQ(Manager::Instance(), m);
}

TEST_F(ServiceLookup, QuittingStopsInstance) {
  // An instance exists before the quit, so the null results below mean that it is withheld, not
  // that none was found.
  Manager::Instance();
  GetEngine().Quit();
  EXPECT_TRUE(Singleton<>::Quitting);
  EXPECT_EQ(Manager::Instance(), nullptr);
  EXPECT_EQ(Manager::Instance(), nullptr);
  // Each refused call logs its own warning, hence 2 for the two calls after Quit.
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "[Singleton<Manager>] Instance will not be returned because the "
                                            "application is quitting."),
            2);
}

TEST_F(ServiceLookup, ReferencerRegistersSearchesAndReportsMissing) {
  LoadScene(R"({"objects": [
    {"id": "s", "name": "svc", "components": [{"type": "Service"}, {"type": "RegisterService"}]},
    {"id": "n", "name": "nothing", "components": [{"type": "RegisterService"}]}]})");
  // Already logged by the load: "nothing" carries a RegisterService with no Service beside it.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "ReferenceRegister<Service> could not find component on nothing"), 1);
  Referencer* r = Referencer::Instance();
  Service* svc = Find("svc")->GetComponent<Service>();
  EXPECT_EQ(r->Get<Service>(), svc);

  // Destroyed: Get searches again (inactive objects too) and registers what it finds.
  SceneObject* spare = SceneObject::Create("spare");
  Service* other = spare->AddComponent<Service>();
  // The only remaining Service is now on an inactive object, which a search limited to active ones
  // would miss.
  spare->SetActive(false);
  Object::Destroy(&svc->Owner());
  Step();
  EXPECT_EQ(r->Get<Service>(), other);
  Object::Destroy(spare);
  Step();
  EXPECT_EQ(r->Get<Service>(), nullptr);
  // Only the last Get fails. The earlier one, which had to search again, found the spare and
  // logged nothing.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "[Referencer] Missing reference for type Service"), 1);
}

TEST_F(ServiceLookup, RegisterReplacesAndUnregisterNeedsTheSameObject) {
  Referencer* r = Referencer::Instance();
  Thing* a = SceneObject::Create("a")->AddComponent<Thing>();
  Thing* b = SceneObject::Create("b")->AddComponent<Thing>();
  r->Register<IThing>(a);
  r->Register<IThing>(b);
  EXPECT_EQ(r->Resolve<IThing>(), static_cast<IThing*>(b));
  // The slot already belongs to b, so unregistering a must leave it alone. Otherwise a late
  // cleanup of the old object would remove its replacement.
  r->Unregister<IThing>(a);
  EXPECT_EQ(r->Resolve<IThing>(), static_cast<IThing*>(b));
  r->Unregister<IThing>(b);
  EXPECT_EQ(r->Resolve<IThing>(), nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "[Referencer] Missing interface registration for IThing"), 1);
}

TEST_F(ServiceLookup, ActivePlayerRaisesOnlyOnARealChange) {
  ActivePlayer* holder = SceneObject::Create("holder")->AddComponent<ActivePlayer>();
  // Adding the component is enough to publish the holder; no Step is needed.
  EXPECT_EQ(ActivePlayer::Instance.Get(), holder);
  int raised = 0;
  auto sub = holder->OnChanged.Subscribe([&](PlayerEventHandler*) { ++raised; });
  PlayerEventHandler* p = SceneObject::Create("p")->AddComponent<PlayerEventHandler>();
  holder->Set(p);
  // Setting the same player again is no change, so the count stays at 1.
  holder->Set(p);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(holder->Current(), p);
  Object::Destroy(&p->Owner());
  Step();
  holder->Set(static_cast<PlayerEventHandler*>(nullptr));  // destroyed and absent are the same
  EXPECT_EQ(raised, 1);
}

}  // namespace
