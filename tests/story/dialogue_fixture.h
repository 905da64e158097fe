#pragma once
// A dialogue scene on the fixed clock: the fixture game of tests/fixtures/dialogue
// (speakers Frog, Owl and Newt, the bubble template, the "dialogue" string table in
// English and German, the compiled fixture story), an 800 x 600 screen canvas with
// the bubble pool, the event registry and the runner, a main camera, the virtual
// audio device and the settings asset loaded with the defaults.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/motion.h"
#include "persistence/persistence.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/localization/localization.h"
#include "platform/render/render.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "story/story.h"
#include "support/game_test.h"

class DialogueTest : public GameTest {
 protected:
  void SetUp() override {
    contentRoot_ = "tests/fixtures/dialogue";
    RegisterFoundationTypes(Registry());
    RegisterFoundationMotionTypes(Registry());
    RegisterPersistenceTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterTextTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterAudioTypes(Registry());
    RegisterAnimationTypes(Registry());
    RegisterStoryTypes(Registry());
    RegisterDialogueTypes(Registry());
    ResetStatics();
    GameTest::SetUp();
    UiConfig ui;
    ui.screenSize = {800, 600};
    ui_ = std::make_unique<UiSystem>(ui);
    GetEngine().AddSystem(ui_.get());
    AudioEngineConfig audio;
    audio.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), audio);
    LocalizationConfig lc;
    lc.folder = contentRoot_ + "/strings";
    lc.useSystemLanguage = false;
    Localization::Initialize(lc);
    settings_ = GetContent().LoadAsset<AccessibilitySettings>("assets/accessibility.json");
    settings_->SetData(AccessibilityData{});
  }
  void TearDown() override {
    GetEngine().RemoveSystem(ui_.get());
    Time::SetTimeScale(1);
    audio_.reset();
    GameTest::TearDown();
    ui_.reset();
    Localization::Shutdown();
    AudioClip::UnloadAll();
    ResetStatics();
  }
  static void ResetStatics() {
    DialogueHandler::s_speakers.clear();
    DialogueEventsHandler::_events.clear();
    Speaker_MultipleEntitites::s_speakerEffectsPair.clear();
    DialogueEvent_PlaceNoteSelection::SetSearchRoot(nullptr);
    UUID::m_ObjToUUID.clear();
    UUID::m_UUIDtoObj.clear();
  }

  // A speaker object "id" at (x, y) with identity speakers/<identity>.json, a synth
  // and an audio source. `kind` is the speaker component's type.
  static std::string SpeakerObject(const std::string& id, const std::string& identity, float x = 0, float y = 0,
                                   const std::string& kind = "Speaker", const std::string& extraFields = "") {
    return R"({ "id": ")" + id + R"(", "transform": { "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(, 0] }, "components": [
        { "type": "AudioSource" }, { "type": "DynamicSpeechSynth" },
        { "type": ")" + kind + R"(", "fields": { )" +
           (identity.empty() ? std::string() : R"("_speakerEffects": "asset:speakers/)" + identity + R"(.json", )") +
           R"("_dynamicSpeechSynth": "@)" + id + R"(/DynamicSpeechSynth", "_audioSource": "@)" + id + R"(/AudioSource")" +
           extraFields + " } } ] }";
  }

  // The dialogue scene with the three speakers (Frog left, Owl right, Newt below the
  // camera) and any extra objects.
  void LoadDialogue(const std::vector<std::string>& extra = {}) {
    std::string json = R"({ "objects": [
      { "id": "camera", "name": "Main Camera", "tag": "MainCamera", "transform": { "position": [0, 0, -10] },
        "components": [ { "type": "Camera", "fields": { "_orthographicSize": 3 } } ] },
      { "id": "canvas", "name": "Dialogue Canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "pool", "name": "Speechbubbles", "components": [ { "type": "SpeechbubbleHandler", "fields": {
          "_dialogueCanvas": "@canvas/RectTransform", "_speechbubbleTemplate": "template:templates/bubble.json" } } ] },
      { "id": "events", "name": "Dialogue Events", "components": [ { "type": "DialogueEventsHandler" } ] },
      { "id": "runner", "name": "Dialogue", "components": [ { "type": "DialogueHandler", "fields": {
          "_eventsHandler": "@events/DialogueEventsHandler", "_speechbubbleHandler": "@pool/SpeechbubbleHandler" } },
          { "type": "RegisterDialogueHandler" } ] },
      )" + SpeakerObject("frog", "Frog", -2, 0) + ",\n" + SpeakerObject("owl", "Owl", 2, 1) + ",\n" +
                       SpeakerObject("newt", "Newt", 0, -2);
    for (const std::string& o : extra) json += ",\n" + o;
    json += "] }";
    ASSERT_NE(LoadScene(json, "dialogue-test.json"), nullptr);
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    runner_ = FindComponent<DialogueHandler>("Dialogue");
    pool_ = FindComponent<SpeechbubbleHandler>("Speechbubbles");
    story_ = GetContent().LoadAsset<StoryWrapper>("assets/stories/dialogue.json");
    ASSERT_NE(story_, nullptr);
    Step();
  }

  // Loads one object "broken" with `component` (a component's JSON) without running
  // it, and expects exactly `messages` as content errors, each naming file and object.
  void ExpectContentErrors(const std::string& component, const std::vector<std::string>& messages) {
    SCOPED_TRACE(component);
    Logs().Clear();
    int errors = 0;
    Scene* s = GetContent().LoadSceneText(R"({ "objects": [ { "id": "broken", "components": [ )" + component + " ] } ] }",
                                          "broken.json", -1, &errors, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(errors, static_cast<int>(messages.size())) << Logs().Text();
    EXPECT_EQ(Logs().Count(LogLevel::Error, "broken.json: object 'broken': "), static_cast<int>(messages.size()));
    for (const std::string& m : messages) EXPECT_EQ(Logs().Count(LogLevel::Error, m), 1) << m << "\n" << Logs().Text();
    GetEngine().UnloadScene(*s);
  }

  Speaker* SpeakerOf(const std::string& id) const { return FindComponent<Speaker>(id); }
  UI_Speechbubble* Bubble(int n) const { return FindComponent<UI_Speechbubble>("UI_Speechbubble" + std::to_string(n)); }
  // The name of the pool's current bubble ("none" without one).
  std::string Current() const {
    UI_Speechbubble* b = pool_->ActiveSpeechbubble();
    return b ? b->Owner().Name() : "none";
  }
  std::string TextOf(const UI_Speechbubble* b) const { return b && b->Text() ? b->Text()->GetText() : std::string(); }
  // Starts a knot through the wrapper (as talk zones do) and lets the first line reveal.
  void Start(const std::string& knot) { story_->StartStoryAt(knot); }
  // A continue press; `settle` seconds then pass.
  void Press(float settle = 0) {
    runner_->ContinueDialogue();
    if (settle > 0) StepSeconds(settle);
  }
  // Presses until the shown line is revealed and its successor shown: a skip press, then an advance.
  void Advance() {
    if (!runner_->LineDisplayFinished()) Press();
    Press(0.05f);
  }

  std::unique_ptr<UiSystem> ui_;
  std::unique_ptr<AudioEngine> audio_;
  AccessibilitySettings* settings_ = nullptr;
  DialogueHandler* runner_ = nullptr;
  SpeechbubbleHandler* pool_ = nullptr;
  StoryWrapper* story_ = nullptr;
};
