/*
 * Loads scenes, templates and data assets from JSON and checks the objects, the log and the error
 * counts that result. Types list their fields and rules in Describe(), and the fixtures register
 * them by the name the JSON uses before any content is loaded. Loading then fills fields by name,
 * resolves "@id" and "asset:path" references, runs the content checks and only afterwards wakes
 * the components. Faults are logged with file, object and field and added to a count, while the
 * rest of the file still loads. Components write their calls to the shared Journal(), from which
 * the tests read the order of events.
 */
#include <fstream>

#include "../core/probe.h"
#include "platform/content/content.h"
#include "support/game_test.h"
#include "support/temp_folder.h"

namespace {

// The values have a gap, so a name has to be looked up with its value and cannot be turned into
// one by its position.
enum class Mood { Calm = 0, Angry = 3 };

// A plain struct, neither component nor asset, used as a field. It describes itself in the same
// way, so the JSON can nest an object inside a component's fields.
struct Inner {
  int _count = 1;
  Vector2 _offset;
  template <class B>
  static void Describe(B& t) {
    t.Field("_count", &Inner::_count);
    t.Field("_offset", &Inner::_offset);
  }
};

class TestSettings : public DataAsset {
 public:
  float _volume = 1.0f;
  std::string _name = "default";
  std::vector<int> _levels;
  Color _tint;
  // A reference to its own type lets two assets point at each other, which loading has to survive
  // without recursing forever.
  Ref<TestSettings> _other;
  template <class B>
  static void Describe(B& t) {
    t.Field("_volume", &TestSettings::_volume);
    t.Field("_name", &TestSettings::_name);
    t.Field("_levels", &TestSettings::_levels);
    t.Field("_tint", &TestSettings::_tint);
    t.Field("_other", &TestSettings::_other);
  }
};

// Gathers the different kinds of field content can set: number, enumeration, nested struct,
// references to a component, an object and an asset, and events wired in the JSON.
class Wired : public Component {
 public:
  float _speed = 1.8f;
  Mood _mood = Mood::Calm;
  Inner _inner;
  Ref<Probe> _probe;
  Ref<SceneObject> _target;
  Ref<TestSettings> _settings;
  // A call wired to this event receives the invoked value unless its JSON entry has an "arg",
  // which then takes its place.
  ConfiguredEvent<int> _onValue;
  ConfiguredEvent<> _onDone;
  template <class B>
  static void Describe(B& t) {
    t.Field("_speed", &Wired::_speed);
    t.Field("_mood", &Wired::_mood);
    t.Field("_inner", &Wired::_inner);
    t.Field("_probe", &Wired::_probe);
    t.Field("_target", &Wired::_target);
    t.Field("_settings", &Wired::_settings);
    t.Field("_onValue", &Wired::_onValue);
    t.Field("_onDone", &Wired::_onDone);
  }
};

class ContentTest : public GameTest {
 protected:
  // The names given here are the "type" strings in the JSON, so a type has to be registered before
  // the first scene that uses it.
  void SetUp() override {
    RegisterProbeTypes(Registry());
    Registry().Add<Wired>("Wired");
    Registry().Add<TestSettings>("TestSettings");
    GameTest::SetUp();
    // Components write to the journal from outside the fixture, so entries of an earlier test
    // could still be there.
    Journal().clear();
  }
};

}  // namespace

template <>
struct EnumNames<Mood> {
  static constexpr bool defined = true;
  // The JSON spells the enumerator and this table gives its number, so a new Mood value needs an
  // entry here before content can use it.
  static constexpr std::pair<const char*, int> names[] = {{"Calm", 0}, {"Angry", 3}};
};

namespace {

TEST_F(ContentTest, FieldsReferencesAssetsAndConfiguredEvents) {
  // Object "w" refers to "p", which comes later in the file, so references cannot be resolved
  // while objects are still being read in order.
  LoadScene(R"({"objects": [
    {"id": "w", "name": "wired", "components": [{"type": "Wired", "fields": {
      "_speed": 2.5, "_mood": "Angry", "_inner": {"_count": 4, "_offset": [1, -1]},
      "_probe": "@p/Probe", "_target": "@p", "_settings": "asset:assets/settings.json",
      "_onValue": [{"target": "@p/Probe", "method": "Add"}, {"target": "@p/Probe", "method": "Add", "arg": 7}],
      "_onDone": [{"target": "@p/Probe", "method": "Say", "arg": "hi"}, {"target": "@p/Probe", "method": "Ping"}]}}]},
    {"id": "p", "name": "probe", "components": [{"type": "Probe", "fields": {"_label": "p"}}]}
  ]})");
  EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
  Wired* w = FindComponent<Wired>("wired");
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->_speed, 2.5f);
  EXPECT_EQ(w->_mood, Mood::Angry);
  EXPECT_EQ(w->_inner._count, 4);
  EXPECT_FLOAT_EQ(w->_inner._offset.y, -1);
  EXPECT_EQ(w->_probe.Get(), FindComponent<Probe>("probe"));
  EXPECT_EQ(w->_target.Get(), Find("probe"));
  ASSERT_TRUE(w->_settings);
  EXPECT_FLOAT_EQ(w->_settings->_volume, 0.25f);
  EXPECT_EQ(w->_settings->_levels, (std::vector<int>{1, 2, 3}));
  EXPECT_NEAR(w->_settings->_tint.a, 0.5f, 0.01f);
  // Assets referring to each other load once and share.
  EXPECT_EQ(w->_settings->_other->_other.Get(), w->_settings.Get());
  // Drops whatever was written during loading, so that only the event calls remain.
  Journal().clear();
  // The first Add has no "arg" and receives 3; the second is fixed at 7 and ignores the 3. The
  // calls run in the order of the JSON list.
  w->_onValue.Invoke(3);
  w->_onDone.Invoke();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:Add 3", "p:Add 7", "p:Say hi", "p:Ping"}));
}

TEST_F(ContentTest, ContentErrorsNameFileObjectAndFieldAndTheRestStillLoads) {
  struct Case {
    const char* components;
    const char* message;
  };
  // Every entry has exactly one fault. The event case, for example, targets "@y/Probe", which does
  // exist, so the unknown method is its sole error. In the nested case the message names the outer
  // field '_inner', and 1.5 is refused as an integer, not truncated.
  std::vector<Case> cases = {
      {R"([{"type": "Nope"}])", "scene.json: object 'x': component #0: unknown type 'Nope'"},
      {R"([{"type": "Wired", "fields": {"_sped": 1}}])", "scene.json: object 'x': Wired: field '_sped': unknown field"},
      {R"([{"type": "Wired", "fields": {"_speed": "fast"}}])",
       "scene.json: object 'x': Wired: field '_speed': expected a number, got a string"},
      {R"([{"type": "Wired", "fields": {"_probe": "@ghost/Probe"}}])",
       "field '_probe': dangling reference \"@ghost/Probe\": no object with id 'ghost' in this file"},
      {R"([{"type": "Wired", "fields": {"_settings": "asset:assets/missing.json"}}])",
       "field '_settings': asset \"assets/missing.json\" could not be loaded"},
      {R"([{"type": "Wired", "fields": {"_onDone": [{"target": "@y/Probe", "method": "Fly"}]}}])",
       "field '_onDone': call 0: unknown operation 'Fly' on Probe"},
      {R"([{"type": "Wired", "fields": {"_mood": "Sleepy"}}])", "field '_mood': unknown enumeration value \"Sleepy\""},
      {R"([{"type": "Wired", "fields": {"_inner": {"_count": 1.5}}}])", "field '_inner': expected an integer, got the number 1.5"},
  };
  for (auto& c : cases) {
    Logs().Clear();
    // The faulty component sits on the first object and a sound one follows, so a loader that gave
    // up at the error would lose the survivor.
    std::string scene = std::string(R"({"objects": [{"id": "x", "components": )") + c.components +
                        R"(}, {"id": "y", "name": "survivor", "components": [{"type": "Probe"}]}]})";
    int errors = 0;
    Scene* s = GetContent().LoadSceneText(scene, "scene.json", -1, &errors);
    ASSERT_NE(s, nullptr);
    // Exactly one error: a fault may not set off further messages, and the returned count has to
    // agree with the log.
    EXPECT_EQ(errors, 1) << c.components << "\n" << Logs().Text();
    EXPECT_EQ(Logs().Count(LogLevel::Error, c.message), 1) << c.components << "\n" << Logs().Text();
    bool survived = false;
    for (SceneObject* o : s->RootObjects())
      if (o->Name() == "survivor" && o->GetComponent<Probe>()) survived = true;
    EXPECT_TRUE(survived) << c.components;
    // Unloading keeps this case's objects, which have the same ids and names as the next case's,
    // from piling up.
    GetEngine().UnloadScene(*s);
  }
}

TEST_F(ContentTest, MalformedJsonIsReportedWithoutCrashing) {
  int errors = 0;
  // Text that does not parse yields no scene at all, unlike a bad field, which still leaves a
  // scene with the remaining content.
  EXPECT_EQ(GetContent().LoadSceneText("{\"objects\": [", "broken.json", -1, &errors), nullptr);
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(Logs().Contains("broken.json: malformed JSON"));
}

TEST_F(ContentTest, SceneLoaderLoadsByBuildIndexOnALaterFrameAndKeepsPersistentObjects) {
  GetContent().SetBuildList({"scenes/a.json", "scenes/b.json"});
  std::vector<std::string> events;
  // Both handlers append to one list, so the order between loading and unloading can be compared
  // as well as the calls themselves.
  auto s1 = GetContent().OnSceneLoaded.Subscribe([&](Scene& s) { events.push_back("loaded " + s.Path()); });
  auto s2 = GetContent().OnSceneUnloaded.Subscribe([&](Scene& s) { events.push_back("unloaded " + s.Path()); });
  Log::SetTracing(true);
  // The direct call finishes before it returns: scene, trace line and active index are checked
  // without a step.
  ASSERT_NE(GetContent().LoadSceneNow(0), nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Scene loaded: scenes/a.json (build index 0)"), 1) << Logs().Text();
  EXPECT_EQ(GetContent().ActiveBuildIndex(), 0);
  SceneObject* keep = SceneObject::Create("keeper");
  // Takes the object out of the fate of the scene that is about to be replaced; "a-object" has no
  // such protection and has to be gone at the end.
  Object::DontDestroyOnLoad(keep);
  auto op = GetContent().LoadSceneAsync(1);
  // The asynchronous load does not complete inside the call. It is done one step later, so code
  // that runs after the request still sees the old scene.
  EXPECT_FALSE(op->IsDone());
  Step();
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(GetContent().ActiveBuildIndex(), 1);
  EXPECT_EQ(GetContent().ActiveScenePath(), "scenes/b.json");
  // The old scene is unloaded before the new one is announced, so a handler of OnSceneLoaded does
  // not meet both.
  EXPECT_EQ(events, (std::vector<std::string>{"loaded scenes/a.json", "unloaded scenes/a.json", "loaded scenes/b.json"}));
  EXPECT_NE(Find("keeper"), nullptr);
  EXPECT_NE(Find("b-object"), nullptr);
  EXPECT_EQ(Find("a-object"), nullptr);
}

}  // namespace

namespace {

TEST_F(ContentTest, InvokeCallsTheComponentsOwnOperationAfterScaledSeconds) {
  Probe* p = SceneObject::Create("inv")->AddComponent<Probe>();
  // Lets the new component get through its first frame, then clears what it wrote, so the journal
  // starts empty for the timing below.
  Step();
  Journal().clear();
  p->Invoke("Ping", 0.5f);
  p->Invoke("NoSuchOperation", 0.1f);
  // 0.4 s is short of the 0.5 s delay; the next 0.2 s bring the total to 0.6 s and the call has to
  // happen once.
  StepSeconds(0.4f);
  EXPECT_TRUE(Journal().empty());
  StepSeconds(0.2f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"inv:Ping"}));
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Invoke: 'inv' has no operation 'NoSuchOperation'"), 1);
}

}  // namespace

namespace {

// A component whose rules span fields and objects: a partner that must carry a
// Probe (possibly defined later in the file), and a step that should be whole.
class Paired : public Component {
 public:
  Ref<SceneObject> _partner;
  float _step = 1;
  // Written to the same journal as the check, so the order of the two can be read from it.
  void Awake() override { Journal().push_back(Owner().Name() + ":Awake"); }
  // Const, since a check judges the loaded values and reports through the ContentCheck without
  // changing the component.
  void CheckContent(ContentCheck& check) const {
    Journal().push_back(check.Owner()->Name() + ":Check");
    if (!_partner) check.Error("_partner", "is not set");
    else if (!_partner->GetComponent<Probe>()) check.Error("_partner", "has no Probe");
    // The cast drops the fraction: 1.5 becomes 1 and differs, while -1 stays equal and passes. As
    // a warning it does not add to the load's error count.
    if (_step != static_cast<int>(_step)) check.Warning("_step", "is not a whole number");
  }
  template <class B>
  static void Describe(B& t) {
    t.Field("_partner", &Paired::_partner);
    t.Field("_step", &Paired::_step);
    t.Check(&Paired::CheckContent);
  }
};

// A derived type keeps its base's rules and adds its own.
class StrictPaired : public Paired {
 public:
  void CheckStrict(ContentCheck& check) const {
    if (_step <= 0) check.Error("_step", "must be positive");
  }
  template <class B>
  static void Describe(B& t) {
    // Calling the base first brings in its fields and its check. Without this line "_partner"
    // would be an unknown field here and the partner rule would not run.
    Paired::Describe(t);
    t.Check(&StrictPaired::CheckStrict);
  }
};

class CheckedSettings : public DataAsset {
 public:
  std::vector<int> _a, _b;
  void CheckContent(ContentCheck& check) const {
    // The two lists have to be equally long. Being a rule across fields, it can be judged only
    // once both have been read.
    if (_a.size() != _b.size()) check.Error("_b", "has " + std::to_string(_b.size()) + " entries, _a " +
                                                      std::to_string(_a.size()));
  }
  template <class B>
  static void Describe(B& t) {
    t.Field("_a", &CheckedSettings::_a);
    t.Field("_b", &CheckedSettings::_b);
    t.Check(&CheckedSettings::CheckContent);
  }
};

// A component naming a scene of the build list and a checked asset.
class SceneHolder : public Component {
 public:
  // The JSON gives a path as "scene:path", and loading adds the scene's index in the build list,
  // or -1 when there is none.
  SceneReference _scene;
  Ref<CheckedSettings> _settings;
  template <class B>
  static void Describe(B& t) {
    t.Field("_scene", &SceneHolder::_scene);
    t.Field("_settings", &SceneHolder::_settings);
  }
};

class ContentCheckTest : public ContentTest {
 protected:
  // Adds the checked types first and then runs the base set-up, which clears the journal at its
  // end.
  void SetUp() override {
    Registry().Add<Paired>("Paired");
    Registry().Add<StrictPaired>("StrictPaired");
    Registry().Add<CheckedSettings>("CheckedSettings");
    Registry().Add<SceneHolder>("SceneHolder");
    ContentTest::SetUp();
  }
};

TEST_F(ContentCheckTest, ChecksSeeTheWholeFileBeforeAnyAwakeAndReportInTheLoadForm) {
  struct Case {
    const char* name;
    const char* component;
    int errors, warnings;
    const char* message;  // the one line expected, or "" for none
  };
  // The counts follow from the fields. In the last case the partner is unset and the step is -1,
  // so the base rule and the derived rule give one error each. "@x" in the third case is the
  // component's own object, which exists but carries no Probe.
  const Case cases[] = {
      {"partner defined later", R"({"type": "Paired", "fields": {"_partner": "@p"}})", 0, 0, ""},
      {"partner unset", R"({"type": "Paired"})", 1, 0, "scene.json: object 'x': Paired: field '_partner': is not set"},
      {"partner without a probe", R"({"type": "Paired", "fields": {"_partner": "@x"}})", 1, 0,
       "scene.json: object 'x': Paired: field '_partner': has no Probe"},
      {"fractional step warns only", R"({"type": "Paired", "fields": {"_partner": "@p", "_step": 1.5}})", 0, 1,
       "scene.json: object 'x': Paired: field '_step': is not a whole number"},
      {"derived keeps the base's rules", R"({"type": "StrictPaired", "fields": {"_step": -1}})", 2, 0,
       "scene.json: object 'x': StrictPaired: field '_step': must be positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs().Clear();
    Journal().clear();
    // The Probe's object "p" comes after "x", so a check run as soon as "x" was read would not
    // find its partner yet.
    std::string scene = std::string(R"({"objects": [{"id": "x", "components": [)") + c.component +
                        R"(]}, {"id": "p", "components": [{"type": "Probe"}]}]})";
    int errors = 0;
    Scene* s = GetContent().LoadSceneText(scene, "scene.json", -1, &errors);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(errors, c.errors) << Logs().Text();
    // The count handed back to the caller and the number of lines in the log have to agree;
    // warnings appear in the log alone.
    EXPECT_EQ(Logs().Errors(), c.errors) << Logs().Text();
    EXPECT_EQ(Logs().Warnings(), c.warnings) << Logs().Text();
    if (*c.message) {
      EXPECT_EQ(Logs().Count(c.message), 1) << Logs().Text();
    }
    ASSERT_GE(Journal().size(), 2u);
    // The object has no name in the JSON, so its id "x" serves as its name. Awake follows even
    // where the check reported errors.
    EXPECT_EQ(Journal()[0], "x:Check");
    EXPECT_EQ(Journal()[1], "x:Awake");
    GetEngine().UnloadScene(*s);
  }
}

TEST_F(ContentCheckTest, TemplatesAndDataAssetsAreCheckedToo) {
  GetContent().AddTemplateText("templates/paired.json", R"({"objects": [{"id": "t", "components": [{"type": "Paired"}]}]})");
  // The instance is created although its check fails, and the message carries the template's path
  // in place of a scene's.
  EXPECT_NE(GetContent().Instantiate(TemplateRef{"templates/paired.json"}, Vector3{}), nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "templates/paired.json: object 't': Paired: field '_partner': is not set"), 1)
      << Logs().Text();

  auto* a = GetContent().LoadAsset<CheckedSettings>("assets/checked_settings.json");
  ASSERT_NE(a, nullptr);  // a checked asset still loads: the check only reports
  EXPECT_EQ(Logs().Count(LogLevel::Error, "assets/checked_settings.json: CheckedSettings: field '_b': has 1 entries, _a 2"),
            1)
      << Logs().Text();
}

TEST_F(ContentCheckTest, SceneReferencesTakeTheirBuildIndexFromTheBuildList) {
  GetContent().SetBuildList({"scenes/menu.json", "scenes/level01.json"});
  struct Case {
    const char* name;
    const char* value;
    int buildIndex;
    const char* error;  // "" for none
  };
  // The index is the position in the list counted from 0, so level01 is 1. Null is a valid way to
  // leave the reference empty and gives no error, whereas a path outside the list or without the
  // "scene:" prefix gives one and leaves -1.
  const Case cases[] = {
      {"a scene of the list", R"("scene:scenes/level01.json")", 1, ""},
      {"none", "null", -1, ""},
      {"a scene the list lacks", R"("scene:scenes/level09.json")", -1,
       "scene.json: object 'x': SceneHolder: field '_scene': scene \"scenes/level09.json\" is not in build.json"},
      {"a plain path", R"("scenes/level01.json")", -1, "expected a scene reference \"scene:path\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs().Clear();
    int errors = 0;
    Scene* s = GetContent().LoadSceneText(
        std::string(R"({"objects": [{"id": "x", "components": [{"type": "SceneHolder", "fields": {"_scene": )") +
            c.value + "}}]}]}",
        "scene.json", -1, &errors);
    ASSERT_NE(s, nullptr);
    auto* holder = s->RootObjects()[0]->GetComponent<SceneHolder>();
    EXPECT_EQ(holder->_scene.buildIndex, c.buildIndex);
    // IsSet() has to agree with the index, so a reference that failed to resolve looks unset to
    // the code that uses it.
    EXPECT_EQ(holder->_scene.IsSet(), c.buildIndex >= 0);
    EXPECT_EQ(errors, *c.error ? 1 : 0) << Logs().Text();
    if (*c.error) {
      EXPECT_EQ(Logs().Count(LogLevel::Error, c.error), 1) << Logs().Text();
    }
    GetEngine().UnloadScene(*s);
  }
}

// --check-content on a game whose scene refers to a faulty asset: the asset's
// errors are read with the scene, under the asset's own name, and still count.
class CheckAllTest : public ContentCheckTest {
 protected:
  void SetUp() override {
    // The files and contentRoot_ have to be ready before the base set-up runs. The temporary
    // streams close at the end of their statements, so the text is on disk by then.
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "assets");
    std::ofstream(root_ / "build.json") << R"({"scenes": ["scenes/s.json"]})";
    // The scene names itself in "_scene", and it is in the build list, so the reference is valid
    // and the asset is left as the one source of errors.
    std::ofstream(root_ / "scenes/s.json")
        << R"({"objects": [{"id": "x", "components": [{"type": "SceneHolder", "fields": {
             "_scene": "scene:scenes/s.json", "_settings": "asset:assets/bad.json"}}]}]})";
    std::ofstream(root_ / "assets/bad.json") << R"({"type": "CheckedSettings", "fields": {"_a": [1], "_b": []}})";
    contentRoot_ = root_.Path();
    ContentCheckTest::SetUp();
  }
  // As a member the folder exists before SetUp() and lasts until the fixture is destroyed, after
  // TearDown().
  TempFolder root_;
};

TEST_F(CheckAllTest, ErrorsOfAnAssetReadWithASceneCount) {
  ASSERT_TRUE(GetContent().LoadBuildList());
  // One error in total: _a has one entry and _b none. It is counted though it lies in the asset
  // and the scene that refers to it has no fault of its own.
  EXPECT_EQ(GetContent().CheckAll(), 1) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "assets/bad.json: CheckedSettings: field '_b': has 0 entries, _a 1"), 1)
      << Logs().Text();
}

}  // namespace
