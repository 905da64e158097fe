// The settings page: the controls show the record (the screen ones at once, the
// others a frame later), every control stores through the record into the file,
// and screen values reach the record only when confirmed or reverted.

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace {

// Builds a settings page out of scene JSON and drives it as a player would, then checks the
// record, the settings file, the raised integer event and the device's screen. A toggle or the
// contrast or text size slider calls the page directly, while a volume slider calls the relay on
// its own object. Screen changes take a longer path through the graphics service and the keep
// overlay before they reach the record. Tests that need a stored record write the file before
// `Load`, because the scene's settings handler reads it. `Load` runs no frame itself, so a test
// steps twice before it relies on the filled controls.
class DiarySettingsTest : public SettingsTest {
 protected:
  // The template has to be registered before `Load`, since the scene's keep handler refers to it
  // by path. It holds a Confirm button but no Revert button, so the tests here go back by letting
  // the countdown run out.
  void SetUp() override {
    SettingsTest::SetUp();
    GetContent().AddTemplateText("templates/keep_graphics.json", R"({ "objects": [
      { "id": "overlay", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "confirm", "name": "Confirm", "parent": "overlay", "components": [ { "type": "RectTransform" },
        { "type": "Image" }, { "type": "Button" } ] } ] })");
  }

  // A control under the page: its rect, an image and `control` (a JSON component).
  static std::string Control(const std::string& id, const std::string& control, const std::string& extra = "") {
    // The result starts with a comma, so it can only follow another object in the list. `extra` is
    // pasted straight after `control` and has to bring its own leading comma as well.
    return R"(, { "id": ")" + id + R"(", "parent": "page", "components": [ { "type": "RectTransform" },
      { "type": "Image" }, )" + control + extra + "] }";
  }
  // Gives a listener list with one entry that calls `method` on the page. The method is looked up
  // by this name, so it must match the page's method exactly.
  static std::string Calls(const std::string& method) {
    return R"([ { "target": "@page/DiarySettings", "method": ")" + method + R"(" } ])";
  }
  // `group` is raw JSON, not a plain name: pass "Sound" with its quotes, or null for a relay
  // without a group. The slider calls `SetLevel` on the AudioSlider of its own object, so the page
  // is not named as a target here.
  static std::string Volume(const std::string& id, const std::string& group) {
    return Control(id, R"({ "type": "Slider", "fields": { "_onValueChanged": [ { "target": "@)" + id +
                           R"(/AudioSlider", "method": "SetLevel" } ] } })",
                   R"(, { "type": "AudioSlider", "fields": { "_group": )" + group + " } }");
  }

  // `contrastMaximum` is the contrast slider's maximum; `expectedErrors` the content errors of the scene.
  void Load(const std::string& contrastMaximum = "100", int expectedErrors = 0) {
    // The page and the "changes" listener name the same event asset, which is how a number raised
    // by the page ends up in `raised`. The references such as "@contrast/Slider" point at objects
    // that come later in the list, and the ids have to agree on both sides.
    std::string json = R"({ "objects": [ )" + HandlerObject() + R"(,
      { "id": "graphics", "components": [ { "type": "GraphicsHandler", "fields": { "_accessibilitySettings": ")" +
                       kSettingsAsset + R"(" } } ] },
      { "id": "keep", "components": [ { "type": "KeepGraphicsOverlayHandler",
          "fields": { "_canvasTemplate": "template:templates/keep_graphics.json" } } ] },
      { "id": "changes", "components": [ { "type": "IntGameEventListener",
          "fields": { "Event": "asset:assets/events/number.json" } } ] },
      { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "page", "parent": "canvas", "components": [ { "type": "RectTransform" },
        { "type": "DiarySettings", "fields": {
          "_accessibilityData": ")" + kSettingsAsset + R"(",
          "_fullScreen": "@fullScreen/Toggle", "_resolution": "@resolution/UiText", "_apply": "@apply",
          "_contrast": "@contrast/Slider", "_dyslecticFont": "@dyslexia/Toggle",
          "_speechbubbleAnimation": "@bubbles/Toggle", "_auditiveSupport": "@hint/Toggle",
          "_textSizeMultiplier": "@textSize/Slider",
          "_sound": "@sound/Slider", "_music": "@music/Slider", "_speech": "@speech/Slider",
          "_OnSettingsChanged": "asset:assets/events/number.json" } } ] })" +
                       Control("fullScreen", R"({ "type": "Toggle", "fields": { "_onValueChanged": )" +
                                                 Calls("ToggleFullScreen") + " } }") +
                       R"(, { "id": "resolution", "parent": "page", "components": [ { "type": "RectTransform" },
                            { "type": "UiText" } ] })" +
                       Control("apply", R"({ "type": "Button", "fields": { "_onClick": )" + Calls("ApplyGraphics") + " } }") +
                       Control("contrast", R"({ "type": "Slider", "fields": { "_maxValue": )" + contrastMaximum + R"(, "_onValueChanged": )" +
                                               Calls("SetContrast") + " } }") +
                       Control("dyslexia", R"({ "type": "Toggle", "fields": { "_onValueChanged": )" +
                                               Calls("ToggleDyslecticFont") + " } }") +
                       Control("bubbles", R"({ "type": "Toggle", "fields": { "_onValueChanged": )" +
                                              Calls("ToggleSpeechbubbleAnimation") + " } }") +
                       Control("hint", R"({ "type": "Toggle", "fields": { "_onValueChanged": )" +
                                           Calls("ToggleAuditiveFeedback") + " } }") +
                       Control("textSize", R"({ "type": "Slider", "fields": { "_minValue": 1, "_maxValue": 2,
                                                 "_onValueChanged": )" + Calls("UpdateFontSizeMultiplier") + " } }") +
                       Volume("sound", R"("Sound")") + Volume("music", R"("Music")") + Volume("speech", R"("Speech")") +
                       Volume("nothing", "null") + "] }";
    LoadScene(json);
    // A failing ASSERT leaves this function but not the test that called it, so the two
    // subscriptions below would be missing while the test runs on.
    ASSERT_EQ(LoadErrors(), expectedErrors) << Logs().Text();
    // Both subscriptions are made after the scene is loaded, so notifications sent during loading
    // are not counted in `raised` or `changes`.
    raised_ = FindComponent<IntGameEventListener>("changes")->Response.AddListener([this](int v) { raised.push_back(v); });
    changed_ = Settings().OnValueChanged.Subscribe([this] { ++changes; });
  }

  DiarySettings* Page() { return FindComponent<DiarySettings>("page"); }
  Toggle* ToggleOf(const char* id) { return FindComponent<Toggle>(id); }
  Slider* SliderOf(const char* id) { return FindComponent<Slider>(id); }
  std::string Label() { return FindComponent<UiText>("resolution")->GetText(); }
  // Reads the button's own active flag, so the result does not depend on whether the page above it
  // is active.
  bool ApplyShown() { return Find("apply")->ActiveSelf(); }
  const AccessibilityData& Record() { return Settings().GetData(); }
  GraphicsHandler* Graphics() { return FindComponent<GraphicsHandler>("graphics"); }

  std::vector<int> raised;
  int changes = 0;
  // Declared after `raised` and `changes`, so these handles are destroyed before the two members
  // their callbacks write to.
  Subscription raised_, changed_;
};

TEST_F(DiarySettingsTest, ControlsShowTheRecordTheScreenOnesAtOnceTheOthersAFrameLater) {
  // The three volumes differ from each other, so a slider wired to the wrong field would show a
  // wrong number. The text is kept in a variable because the end of the test compares the file
  // with it character by character.
  const std::string file =
      R"({"_fullScreen":false,"_width":800,"_height":600,"_textSizeMultiplier":1.5,"_dyslecticFont":true,)"
      R"("_speechbubbleAnimation":false,"_contrast":0.25,"_notePuzzleAudioFeedback":true,)"
      R"("_soundVolume":0.2,"_musicVolume":0.7,"_speechVolume":0.9})";
  WriteSettingsFile(file);
  Load();
  // Shown by hand first, so that finding the button hidden after the step proves the page hid it.
  Find("apply")->SetActive(true);
  Step();
  EXPECT_FALSE(ToggleOf("fullScreen")->IsOn());
  EXPECT_EQ(Label(), "800 x 600");
  EXPECT_FALSE(ApplyShown());
  EXPECT_EQ(Graphics()->_current.FullScreenMode, FullScreenMode::Windowed);
  // The record already holds 0.25 and 0.7 at this point; the zeros are the sliders' values before
  // the page has filled them.
  EXPECT_EQ(SliderOf("contrast")->Value(), 0) << "the vision controls wait a frame";
  EXPECT_EQ(SliderOf("music")->Value(), 0) << "the volumes wait a frame";

  Step();
  // The record stores contrast as a share of the slider's maximum: 0.25 x 100 = 25. The volumes
  // and the text size are shown without scaling.
  EXPECT_FLOAT_EQ(SliderOf("contrast")->Value(), 25);
  EXPECT_TRUE(ToggleOf("dyslexia")->IsOn());
  EXPECT_FALSE(ToggleOf("bubbles")->IsOn());
  EXPECT_TRUE(ToggleOf("hint")->IsOn());
  EXPECT_FLOAT_EQ(SliderOf("textSize")->Value(), 1.5f);
  EXPECT_FLOAT_EQ(SliderOf("sound")->Value(), 0.2f);
  EXPECT_FLOAT_EQ(SliderOf("music")->Value(), 0.7f);
  EXPECT_FLOAT_EQ(SliderOf("speech")->Value(), 0.9f);
  EXPECT_FLOAT_EQ(Page()->normalizedMusic, 0.7f);

  // Showing the record notified nobody and wrote nothing.
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(raised.empty());
  // Filling a control must not run its value listener: a listener would store the record again,
  // and the rewritten text could differ from this one.
  EXPECT_EQ(ReadSettingsFile(), file);
}

TEST_F(DiarySettingsTest, EveryControlStoresThroughTheRecordIntoTheFile) {
  Load();
  // Two frames let the delayed filling finish. A control moved earlier could be set back to the
  // record's value.
  Step(2);
  // `act` moves a control, `stored` checks the record, `inFile` is a fragment the file must
  // contain, and `raised` lists the event values expected. The toggles raise 1 or 0, while the
  // sliders raise nothing.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<bool(const AccessibilityData&)> stored;
    const char* inFile;
    std::vector<int> raised;
  };
  // The order matters, as the record is carried from case to case: the font is switched off after
  // the case that switched it on, and the last case expects the 0.25 and 0.75 stored before it,
  // with music still at its default 0.3. The exact comparisons work for the values set here
  // because 0.25, 0.5, 0.75 and 1.25 have exact float forms.
  const Case cases[] = {
      {"contrast 50 of 100", [&] { SliderOf("contrast")->SetValue(50); },
       [](const AccessibilityData& d) { return d._contrast == 0.5f; }, R"("_contrast":0.5)", {}},
      {"dyslexia font on", [&] { ToggleOf("dyslexia")->SetIsOn(true); },
       [](const AccessibilityData& d) { return d._dyslecticFont; }, R"("_dyslecticFont":true)", {1}},
      {"dyslexia font off", [&] { ToggleOf("dyslexia")->SetIsOn(false); },
       [](const AccessibilityData& d) { return !d._dyslecticFont; }, R"("_dyslecticFont":false)", {0}},
      {"bubble animation off", [&] { ToggleOf("bubbles")->SetIsOn(false); },
       [](const AccessibilityData& d) { return !d._speechbubbleAnimation; }, R"("_speechbubbleAnimation":false)", {0}},
      {"audio hint on", [&] { ToggleOf("hint")->SetIsOn(true); },
       [](const AccessibilityData& d) { return d._notePuzzleAudioFeedback; }, R"("_notePuzzleAudioFeedback":true)", {1}},
      {"text size", [&] { SliderOf("textSize")->SetValue(1.25f); },
       [](const AccessibilityData& d) { return d._textSizeMultiplier == 1.25f; }, R"("_textSizeMultiplier":1.25)", {}},
      {"sound volume", [&] { SliderOf("sound")->SetValue(0.25f); },
       [](const AccessibilityData& d) { return d._soundVolume == 0.25f; }, R"("_soundVolume":0.25)", {}},
      {"speech volume", [&] { SliderOf("speech")->SetValue(0.75f); },
       [](const AccessibilityData& d) { return d._speechVolume == 0.75f; }, R"("_speechVolume":0.75)", {}},
      {"a relay of no group rewrites the record unchanged", [&] { SliderOf("nothing")->SetValue(0.5f); },
       [](const AccessibilityData& d) { return d._soundVolume == 0.25f && d._musicVolume == 0.3f; },
       R"("_speechVolume":0.75)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so that the counts below belong to this one action.
    raised.clear();
    changes = 0;
    c.act();
    // Exactly one notification: a control that stored twice, or a slider whose relay and page both
    // stored, would give 2.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(c.stored(Record()));
    EXPECT_NE(ReadSettingsFile().find(c.inFile), std::string::npos) << ReadSettingsFile();
    EXPECT_EQ(raised, c.raised);
  }
}

// Leaving and reopening the page must neither lose its link to the volume relays nor leave it
// without one. The second visit uses another value, 0.9 after 0.4, so a value left from the first
// visit cannot pass.
TEST_F(DiarySettingsTest, AVolumeIsStoredOnASecondVisitOfThePage) {
  Load();
  Step(2);
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    Find("page")->SetActive(true);
    // The volumes are filled a frame late on a visit, so the slider is moved after that.
    Step(2);
    float v = visit == 1 ? 0.4f : 0.9f;
    SliderOf("music")->SetValue(v);
    EXPECT_FLOAT_EQ(Record()._musicVolume, v);
    EXPECT_NE(ReadSettingsFile().find("\"_musicVolume\":" + std::string(visit == 1 ? "0.4" : "0.9")), std::string::npos);
    Find("page")->SetActive(false);
    Step();
  }
}

TEST_F(DiarySettingsTest, OnlyAConfirmOrARevertStoresTheScreen) {
  WriteSettingsFile(R"({"_fullScreen":true,"_width":800,"_height":600})");
  Load();
  Step(2);

  // Preview and apply; the countdown runs out.
  Page()->ChangeResolution(true);
  // The list is 800 x 600, 1280 x 720, 1920 x 1080, and `true` steps forward, so the step from the
  // stored 800 x 600 gives 1280 x 720.
  EXPECT_EQ(Label(), "1280 x 720");
  EXPECT_TRUE(ApplyShown());
  ToggleOf("fullScreen")->SetIsOn(false);
  // Applying changes the device and starts the five second countdown. The record keeps the old
  // values until the player confirms.
  FindComponent<Button>("apply")->Press();
  EXPECT_FALSE(ApplyShown());
  EXPECT_EQ(Device::CurrentResolution().width, 1280);
  EXPECT_FALSE(Device::IsFullScreen());
  EXPECT_EQ(Record()._width, 800) << "an applied preview is not stored";
  EXPECT_TRUE(Record()._fullScreen);
  // Just over the five seconds, so the revert has run. Label, toggle, device and record must then
  // agree on 800 x 600 full screen again.
  StepSeconds(5.1f);
  EXPECT_EQ(Label(), "800 x 600");
  EXPECT_TRUE(ToggleOf("fullScreen")->IsOn());
  EXPECT_EQ(Device::CurrentResolution().width, 800);
  EXPECT_TRUE(Device::IsFullScreen());
  EXPECT_EQ(Record()._width, 800);
  EXPECT_TRUE(Record()._fullScreen);
  EXPECT_NE(ReadSettingsFile().find(R"("_fullScreen":true,"_width":800,"_height":600)"), std::string::npos);

  // Preview, apply and confirm.
  Page()->ChangeResolution(false);
  // `false` steps back, and from the first entry that wraps round to the last one.
  EXPECT_EQ(Label(), "1920 x 1080");
  ToggleOf("fullScreen")->SetIsOn(false);
  Page()->ApplyGraphics();
  // Found by its object name "Confirm", as the overlay is made from the template and is not part
  // of the scene's own JSON.
  Find("Confirm")->GetComponent<Button>()->Press();
  EXPECT_EQ(Label(), "1920 x 1080");
  EXPECT_FALSE(ToggleOf("fullScreen")->IsOn());
  EXPECT_EQ(Record()._width, 1920);
  EXPECT_EQ(Record()._height, 1080);
  EXPECT_FALSE(Record()._fullScreen);
  EXPECT_NE(ReadSettingsFile().find(R"("_fullScreen":false,"_width":1920,"_height":1080)"), std::string::npos);
}

// 1024 x 768 is not in the list, so the graphics service has no confirmed size of its own. The
// revert must not write that empty size into the record.
TEST_F(DiarySettingsTest, AnUnlistedStoredSizeThenARevertKeepsTheRecordsSizeAndMode) {
  // Set before loading, because the service takes the screen it finds at start as the state to go
  // back to.
  Device::SetResolution(1024, 768, true);
  WriteSettingsFile(R"({"_fullScreen":true,"_width":1024,"_height":768})");
  Load();
  Step(2);
  EXPECT_EQ(Label(), "1024 x 768");

  // From an unlisted size the forward step goes to the first entry, which is why the device shows
  // 800 below.
  Page()->ChangeResolution(true);
  ToggleOf("fullScreen")->SetIsOn(false);
  Page()->ApplyGraphics();
  EXPECT_EQ(Device::CurrentResolution().width, 800);
  StepSeconds(5.1f);
  EXPECT_EQ(Record()._width, 1024) << "not 0 x 0";
  EXPECT_EQ(Record()._height, 768);
  EXPECT_TRUE(Record()._fullScreen);
  EXPECT_EQ(Label(), "1024 x 768");
  EXPECT_TRUE(ToggleOf("fullScreen")->IsOn());
  EXPECT_EQ(Device::CurrentResolution().width, 1024) << "the screen as found";
  EXPECT_TRUE(Device::IsFullScreen());

  // A change of mode alone, confirmed, is stored with the screen's size.
  ToggleOf("fullScreen")->SetIsOn(false);
  Page()->ApplyGraphics();
  Find("Confirm")->GetComponent<Button>()->Press();
  EXPECT_FALSE(Device::IsFullScreen());
  EXPECT_EQ(Record()._width, 1024);
  EXPECT_FALSE(Record()._fullScreen);
}

// Contrast is stored as value divided by maximum, so with a maximum of 0 a value of 5 would give
// infinity and 0 would give NaN. The page must refuse to store instead, and the 0.4 from the file
// stays.
TEST_F(DiarySettingsTest, AContrastSliderWithoutAPositiveMaximumIsAContentErrorAndLeavesTheStoredContrast) {
  WriteSettingsFile(R"({"_contrast":0.4})");
  Load("0", 1);
  EXPECT_EQ(Logs().Count(LogLevel::Error,
                         "test-scene.json: object 'page': DiarySettings: field '_contrast': the slider's maximum is 0; "
                         "it must be above 0"),
            1)
      << Logs().Text();
  Step(2);
  EXPECT_FLOAT_EQ(SliderOf("contrast")->Value(), 0);
  // With the minimum lowered, the slider has a range from -10 to 0, so it can take the value -5
  // and call its listener in spite of the maximum of 0.
  SliderOf("contrast")->SetMinValue(-10);
  SliderOf("contrast")->SetValue(-5);
  // Calls the page directly with a value the slider could not reach. It is the second refused
  // change, yet the message below must appear once.
  Page()->SetContrast(5);
  EXPECT_FLOAT_EQ(Record()._contrast, 0.4f) << "never infinite or NaN";
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "DiarySettings on 'page': the contrast slider's maximum is 0"), 1)
      << "logged once" << Logs().Text();
}

}  // namespace
