// The settings consumers: font and size on texts, the size on layout widths, the
// contrast boost, the volume glide of the audio hint, the setting switch, and
// what an item without settings does.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/foundation.h"
#include "persistence/persistence.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "support/game_test.h"

namespace {

// Base of the settings tests. The items read one shared settings asset, which a test fills through
// Load or alters through Change; the items are made inactive so that the test decides whether
// activation comes before or after the load.
class AccessibilityItemsTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterPersistenceTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterTextTypes(Registry());
    RegisterAudioTypes(Registry());
    // The flag is static, so it is put back before the setup in case something earlier in the
    // process has left it set.
    Singleton<>::Quitting = false;
    GameTest::SetUp();
    settings_ = GetContent().CreateAsset<AccessibilitySettings>("settings");
    regular_ = GetContent().CreateAsset<FontAsset>("regular");
    dyslexic_ = GetContent().CreateAsset<FontAsset>("dyslexic");
    dyslexic_->_family = "OpenDyslexic";
    settings_->RegularFont = regular_;
    settings_->DyslecticFont = dyslexic_;
  }

  // Loads the record as the settings handler does (OnInitialized).
  void Load(float textSize, bool dyslexic = false, float contrast = 0) {
    // A fresh record is built, so values that are not passed return to their defaults and nothing
    // is kept from an earlier Load.
    AccessibilityData d;
    d._textSizeMultiplier = textSize;
    d._dyslecticFont = dyslexic;
    d._contrast = contrast;
    settings_->SetData(d);
  }
  // A change made on the settings page (OnValueChanged).
  template <class F>
  void Change(F&& edit) {
    // Edits a copy of the current record and hands the whole of it back, so the fields that the
    // edit does not touch keep their values.
    AccessibilityData d = settings_->GetData();
    edit(d);
    settings_->UpdateData(d);
  }
  // An inactive object with the target component T and the item I pointed at it.
  template <class T, class I>
  std::pair<T*, I*> Make(const std::string& name) {
    SceneObject* o = SceneObject::Create(name);
    // The object is switched off before the components are added. Otherwise the item could start
    // before its settings and target are assigned, and a test for the state before activation
    // would be impossible.
    o->SetActive(false);
    T* target = o->AddComponent<T>();
    I* item = o->AddComponent<I>();
    item->_accessibilitySettings = settings_;
    return {target, item};
  }

  AccessibilitySettings* settings_ = nullptr;
  FontAsset* regular_ = nullptr;
  FontAsset* dyslexic_ = nullptr;
};

TEST_F(AccessibilityItemsTest, TextSizeGrowsFromTheAuthoredSizeAndWaitsForTheLoad) {
  auto [text, item] = Make<UiText, AccessibilityItem_Text>("label");
  text->SetFontSize(40);
  item->_textMesh = text;
  text->Owner().SetActive(true);  // before the settings file was read: nothing applies
  EXPECT_EQ(text->FontSize(), 40);
  // The base stays 0 until the settings are first applied; it is taken from the text at that
  // moment and reads 40 further down.
  EXPECT_EQ(item->_baseFontSize, 0);

  Load(1.2f, true);
  EXPECT_FLOAT_EQ(text->FontSize(), 40.8f);  // 40 × 1.2 × 0.85 with the dyslexia font
  EXPECT_EQ(text->_font.Get(), dyslexic_);
  Change([](AccessibilityData& d) { d._dyslecticFont = false; });
  // 40 × 1.2 = 48. Scaling the size already shown would give 40.8 × 1.2 = 48.96, and the error
  // would grow with each change.
  EXPECT_FLOAT_EQ(text->FontSize(), 48.0f);  // from the base, not from 40.8
  EXPECT_EQ(text->_font.Get(), regular_);
  EXPECT_EQ(item->_baseFontSize, 40);

  // A deactivated item no longer follows the settings; it applies them again when active.
  text->Owner().SetActive(false);
  Change([](AccessibilityData& d) { d._textSizeMultiplier = 2; });
  EXPECT_FLOAT_EQ(text->FontSize(), 48.0f);
  text->Owner().SetActive(true);
  EXPECT_FLOAT_EQ(text->FontSize(), 80.0f);
}

TEST_F(AccessibilityItemsTest, WrapperSizeFollowsTheTextSizeBetweenItsBounds) {
  auto [element, item] = Make<LayoutElement, AccessibilityItem_TextWrapper>("wrapper");
  item->_layoutElement = element;
  item->_minScale = 300;
  item->_maxScale = 500;
  Load(1.0f);
  element->Owner().SetActive(true);
  struct Case {
    float textSize, width;
  };
  // The widths fit a straight line from 300 at size 1, so 1.5 gives 300 + 0.5 × 200 = 400. Sizes
  // 2.5 and 0.8 fall outside the range and are held at the upper and lower bound.
  for (Case c : {Case{1.0f, 300}, Case{1.5f, 400}, Case{2.5f, 500}, Case{0.8f, 300}}) {
    SCOPED_TRACE(c.textSize);
    Change([&](AccessibilityData& d) { d._textSizeMultiplier = c.textSize; });
    EXPECT_FLOAT_EQ(element->_preferredWidth, c.width);
    EXPECT_EQ(element->_preferredHeight, -1) << "the other axis is left alone";
  }
  item->_axis = AccessibilityItem_TextWrapper::Axis::Y;
  // Setting the axis field announces nothing, so the update is called by hand. The text size is
  // still 0.8 from the last case, hence the lower bound of 300.
  item->UpdateComponent();
  EXPECT_FLOAT_EQ(element->_preferredHeight, 300);
}

TEST_F(AccessibilityItemsTest, ContrastSwitchesTheColourAdjustment) {
  auto [volume, item] = Make<PostProcessVolume, AccessibilityItem_PostProcessing>("volume");
  item->_volume = volume;
  // Switched on beforehand, so that finding it off later proves that a contrast of 0 turned it
  // off.
  volume->SetColorAdjustmentsActive(true);
  Load(1.2f, false, 0);
  volume->Owner().SetActive(true);
  EXPECT_FALSE(volume->ColorAdjustmentsActive());
  EXPECT_EQ(volume->Contrast(), 0);
  Change([](AccessibilityData& d) { d._contrast = 0.4f; });
  EXPECT_TRUE(volume->ColorAdjustmentsActive());
  // The setting is scaled by 50 for the volume: 0.4 × 50 = 20.
  EXPECT_FLOAT_EQ(volume->Contrast(), 20);
}

TEST_F(AccessibilityItemsTest, ItemWithoutSettingsAppliesNothingAndSaysSoOnce) {
  auto [text, item] = Make<UiText, AccessibilityItem_Text>("orphan");
  // Make has assigned the settings, so they are removed again; at this point the scene has no
  // settings handler to fall back on.
  item->_accessibilitySettings = nullptr;
  item->_textMesh = text;
  text->SetFontSize(30);
  for (int i = 0; i < 3; ++i) {  // a bubble's text is activated with every line
    text->Owner().SetActive(true);
    text->Owner().SetActive(false);
  }
  EXPECT_EQ(text->FontSize(), 30);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "AccessibilityItem_Text on 'orphan': no settings asset"), 1) << Logs().Text();

  // With a settings handler in the scene, an item without its own asset takes the handler's.
  SceneObject* h = SceneObject::Create("Settings");
  // The handler's object stays inactive, and the item must find its asset all the same. The size
  // then becomes 10 × 1.5 = 15.
  h->SetActive(false);
  h->AddComponent<AccessibilitySettingsHandler>()->_accessibilitySettings = settings_;
  auto [other, found] = Make<UiText, AccessibilityItem_Text>("found");
  found->_accessibilitySettings = nullptr;
  found->_textMesh = other;
  other->SetFontSize(10);
  Load(1.5f);
  other->Owner().SetActive(true);
  EXPECT_EQ(found->Settings(), settings_);
  EXPECT_FLOAT_EQ(other->FontSize(), 15);
}

class VolumeLerperTest : public AccessibilityItemsTest {
 protected:
  void SetUp() override {
    AccessibilityItemsTest::SetUp();
    AudioEngineConfig config;
    config.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), config);
    SceneObject* o = SceneObject::Create("hint");
    source_ = o->AddComponent<AudioSource>();
    // One second of stereo sound: 96000 samples for 2 channels at 48000 Hz. With looping on, the
    // source does not stop by reaching the end of the clip, so a stop seen in the test comes from
    // the lerper.
    source_->SetClip(AudioClip::Create("hum", MakeAudioSamples(std::vector<float>(48000 * 2, 0.1f), 2, 48000, 48000)));
    source_->SetLoop(true);
    source_->SetVolume(0);
    lerper_ = o->AddComponent<VolumeLerper>();
    lerper_->_audioSource = source_;
  }
  void TearDown() override {
    // The audio engine was built on the test's engine and has to go before the base class tears
    // that down. The clips are unloaded last, once the scene that used them has been torn down.
    audio_.reset();
    GameTest::TearDown();
    AudioClip::UnloadAll();
  }
  std::unique_ptr<AudioEngine> audio_;
  AudioSource* source_ = nullptr;
  VolumeLerper* lerper_ = nullptr;
};

TEST_F(VolumeLerperTest, GlidesAtItsSpeedStartsTheSourceAndStopsItAtSilence) {
  lerper_->SetTargetVolume(1.7f);  // clamped
  EXPECT_EQ(lerper_->TargetVolume(), 1.0f);
  EXPECT_TRUE(source_->IsPlaying());
  // Each frame adds 3 / 60 = 0.05, so 19 frames reach about 0.95 and the twentieth completes the
  // glide.
  Step(19);
  EXPECT_LT(source_->Volume(), 1.0f);
  Step();  // 20 frames = 1/3 s at 3 units per second
  EXPECT_FLOAT_EQ(source_->Volume(), 1.0f);

  lerper_->SetTargetVolume(0);
  EXPECT_TRUE(source_->IsPlaying()) << "still loud: it glides down first";
  // Ten frames bring the volume to about 0.5 with the source still playing; ten more reach 0, and
  // only then is it stopped.
  Step(10);
  EXPECT_TRUE(source_->IsPlaying());
  Step(10);
  EXPECT_EQ(source_->Volume(), 0);
  EXPECT_FALSE(source_->IsPlaying());

  // Disabled, it neither glides nor stops the source.
  lerper_->SetTargetVolume(0.5f);
  // Setting the target has already started the source at volume 0. Once the component is disabled,
  // the silence no longer stops it, because the glide and the stop both belong to its frame
  // update.
  lerper_->SetEnabled(false);
  Step(30);
  EXPECT_EQ(source_->Volume(), 0);
  EXPECT_TRUE(source_->IsPlaying());
}

// The toggle reads the setting when it is activated and afterwards follows changes made through
// UpdateData, while SetData alone does not reach it. It switches the item component's enabled
// flag, so the check works although the item's object is inactive.
TEST_F(AccessibilityItemsTest, ToggleFollowsTheAudioHintSettingWithDefaultsBeforeTheLoad) {
  auto [text, item] = Make<UiText, AccessibilityItem_Text>("hint");
  SceneObject* o = SceneObject::Create("toggle");
  o->SetActive(false);
  auto* toggle = o->AddComponent<AccessibilityToggle>();
  toggle->_accessibilitySettings = settings_;
  toggle->_item = item;
  o->SetActive(true);
  EXPECT_FALSE(item->Enabled()) << "the default record has the audio hint off";
  EXPECT_FALSE(settings_->IsInitialized);

  AccessibilityData on;
  on._notePuzzleAudioFeedback = true;
  settings_->SetData(on);
  EXPECT_FALSE(item->Enabled()) << "the load alone is not listened to";
  // The value is already true from the load, so this edit alters nothing in the record; the change
  // notice alone makes the toggle read it again.
  Change([](AccessibilityData& d) { d._notePuzzleAudioFeedback = true; });
  EXPECT_TRUE(item->Enabled());
  Change([](AccessibilityData& d) { d._notePuzzleAudioFeedback = false; });
  EXPECT_FALSE(item->Enabled());
}

}  // namespace
