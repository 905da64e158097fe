// The screen settings: the usable resolutions, applying the stored size at start,
// stepping through the list, and the keep-or-revert overlay with its countdown.

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace {

// Runs the graphics service against the device's screen state, with the keep overlay listening for
// applied previews. Stepping and previewing change the service's current choice, applying sends
// that choice to the device, and a confirm or a revert settles it. The device's screen, its list
// of resolutions and the settings file are read while loading, so a test that needs them different
// sets them before `Load`. `Load` also runs the step in which the stored size is applied.
class GraphicsSettingsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    GetContent().AddTemplateText("templates/keep_graphics.json", R"({ "objects": [
      { "id": "overlay", "name": "KeepOverlay", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "confirm", "name": "Confirm", "parent": "overlay", "components": [ { "type": "RectTransform" },
        { "type": "Image" }, { "type": "Button" } ] },
      { "id": "revert", "name": "Revert", "parent": "overlay", "components": [ { "type": "RectTransform" },
        { "type": "Image" }, { "type": "Button" } ] } ] })");
  }
  // The settings handler (which loads the file, if any), the graphics service and
  // the overlay handler (`overlayFields` replaces its fields).
  GraphicsHandler* Load(const std::string& overlayFields = R"("_canvasTemplate": "template:templates/keep_graphics.json")") {
    LoadScene(R"({ "objects": [ )" + HandlerObject() + R"(,
      { "id": "graphics", "components": [ { "type": "GraphicsHandler", "fields": { "_accessibilitySettings": ")" +
              kSettingsAsset + R"(" } } ] },
      { "id": "keep", "components": [ { "type": "KeepGraphicsOverlayHandler", "fields": { )" + overlayFields +
              R"( } } ] } ] })");
    // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The test therefore goes on after a failure here.
    EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    Step();
    return FindComponent<GraphicsHandler>("graphics");
  }
  KeepGraphicsOverlayHandler* Keep() { return FindComponent<KeepGraphicsOverlayHandler>("keep"); }
  // Asks the device, not the service, so it shows what was really applied and not what is being
  // previewed.
  static void ExpectScreen(int width, int height, bool fullScreen) {
    EXPECT_EQ(Device::CurrentResolution().width, width);
    EXPECT_EQ(Device::CurrentResolution().height, height);
    EXPECT_EQ(Device::IsFullScreen(), fullScreen);
  }
};

TEST_F(GraphicsSettingsTest, UsableResolutionsKeepTheFirstRefreshRateOfEachSizeAboveTheMinimum) {
  // Both limits are exclusive and both must be passed: 512 x 384 fails on width and 1024 x 256 on
  // height. 640 x 480 at 75 is dropped as a repeat, while 800 x 600 keeps 75 because that rate is
  // listed first, not because it is higher.
  Device::OverrideResolutions(std::vector<Resolution>{
      {640, 480, 60}, {640, 480, 75}, {512, 384, 60}, {1024, 256, 60}, {800, 600, 75}, {800, 600, 60}});
  ResolutionsProvider provider;
  EXPECT_EQ(provider.GetResolutions(), (std::vector<Resolution>{{640, 480, 60}, {800, 600, 75}}))
      << "512 x 384 is not wider than 512, 1024 x 256 not taller than 256";
  Resolution r;
  EXPECT_TRUE(provider.TryGetResolution(800, 600, r));
  EXPECT_EQ(r, (Resolution{800, 600, 75}));
  // `r` still holds 800 x 600 from the successful lookup, so the check that follows shows that a
  // failed lookup clears the result.
  EXPECT_FALSE(provider.TryGetResolution(512, 384, r));
  EXPECT_EQ(r, Resolution{});
}

TEST_F(GraphicsSettingsTest, StoredSizeIsAppliedAtStartAndTheArrowsWrapAroundTheList) {
  WriteSettingsFile(R"({"_fullScreen":false,"_width":800,"_height":600})");
  GraphicsHandler* g = Load();
  ASSERT_NE(g, nullptr);
  ExpectScreen(800, 600, false);
  // The file has no refresh rate; the 60 comes from the matching entry in the device's list.
  EXPECT_EQ(g->GetResolution(), (Resolution{800, 600, 60}));
  EXPECT_FALSE(g->IsFullscreen());
  EXPECT_EQ(g->_current.FullScreenMode, FullScreenMode::Windowed);

  struct Case {
    const char* name;
    Resolution from;
    bool next;
    int expectedWidth;
  };
  const Case cases[] = {
      {"next after the last is the first", {1920, 1080, 60}, true, 800},
      {"previous before the first is the last", {800, 600, 60}, false, 1920},
      {"next in the middle", {800, 600, 60}, true, 1280},
      {"next from an unlisted size is the first", {1024, 768, 60}, true, 800},
      {"previous from an unlisted size is the last", {1024, 768, 60}, false, 1920},
      {"a listed size at another refresh rate counts as unlisted", {1280, 720, 75}, true, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set directly, so a case does not depend on the one before it and can start from sizes the
    // list does not contain.
    g->_current.Resolution = c.from;
    Resolution r = c.next ? g->NextResolution() : g->PreviousResolution();
    EXPECT_EQ(r.width, c.expectedWidth);
    EXPECT_EQ(g->_current.Resolution, r);
    // `GetResolution` gives the confirmed size, which stays at the stored 800 x 600 however often
    // the preview is stepped.
    EXPECT_EQ(g->GetResolution().width, 800) << "stepping previews only";
  }
  ExpectScreen(800, 600, false);
}

TEST_F(GraphicsSettingsTest, StartWaitsForTheSettingsToLoad) {
  // There is no settings handler in this scene, so the record stays unloaded until the test calls
  // `SetData`.
  LoadScene(R"({ "objects": [ { "id": "graphics", "components": [ { "type": "GraphicsHandler",
      "fields": { "_accessibilitySettings": ")" + std::string(kSettingsAsset) + R"(" } } ] } ] })");
  Step(3);
  EXPECT_EQ(Device::CurrentResolution(), Resolution{}) << "nothing applied before the load";
  AccessibilityData stored;
  stored._width = 1920;
  stored._height = 1080;
  // Storing the record is enough to apply it: no frame is stepped between this call and the check
  // of the screen. Full screen comes from the record's default, as the test does not set it.
  Settings().SetData(stored);
  ExpectScreen(1920, 1080, true);
  EXPECT_TRUE(FindComponent<GraphicsHandler>("graphics")->IsFullscreen());
}

TEST_F(GraphicsSettingsTest, AnUnlistedStoredSizeLeavesEverythingZeroAndAModeChangeKeepsTheScreenSize) {
  Device::SetResolution(1024, 768, true);  // the screen as the game found it
  WriteSettingsFile(R"({"_fullScreen":true,"_width":1024,"_height":768})");
  GraphicsHandler* g = Load();
  ExpectScreen(1024, 768, true);
  // Zero here means that no listed size has been chosen. The screen itself keeps its 1024 x 768.
  EXPECT_EQ(g->_current.Resolution, Resolution{});
  EXPECT_EQ(g->_confirmed.Resolution, Resolution{});

  // A mode change alone applies at the screen's size; 0 x 0 would be refused.
  g->PreviewFullscreen(false);
  // With a zero size in the preview, the service takes the screen's present size, giving 1024 x
  // 768 with refresh rate 0, as no list entry supplied one.
  g->ApplyPreview();
  ExpectScreen(1024, 768, false);
  EXPECT_EQ(g->_current.Resolution, (Resolution{1024, 768, 0}));
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "Ignoring resolution"), 0) << Logs().Text();
  // Reverting with nothing confirmed returns to the screen as found.
  g->Revert();
  // Size and mode both return to what was found at start, and the preview is empty again, not left
  // at the 1024 x 768 that was just applied.
  ExpectScreen(1024, 768, true);
  EXPECT_EQ(g->_current.Resolution, Resolution{});

  // The list made at start-up serves a later preview.
  g->PreviewResolution(1280, 720);
  EXPECT_EQ(g->_current.Resolution, (Resolution{1280, 720, 60}));
  g->PreviewResolution(640, 480);
  EXPECT_EQ(g->_current.Resolution, (Resolution{1280, 720, 60})) << "an unlisted size leaves the preview";
}

TEST_F(GraphicsSettingsTest, WithNothingUsableTheArrowsKeepThePreviewAndALaterPreviewTakesTheListAnew) {
  Device::OverrideResolutions(std::vector<Resolution>{{512, 384, 60}});
  GraphicsHandler* g = Load();
  // The single entry, 512 x 384, is not wider than 512, so the service starts with an empty list
  // and the arrows have nothing to step through.
  EXPECT_TRUE(g->_applicable.empty());
  g->_current.Resolution = Resolution{1024, 768, 0};
  EXPECT_EQ(g->NextResolution(), (Resolution{1024, 768, 0}));
  EXPECT_EQ(g->PreviousResolution(), (Resolution{1024, 768, 0}));

  Device::OverrideResolutions(std::vector<Resolution>{{800, 600, 60}, {1280, 720, 60}});
  // An empty list is read from the device again on a preview, which is why both new sizes are
  // known now.
  g->PreviewResolution(1280, 720);
  EXPECT_EQ(g->_applicable.size(), 2u);
  EXPECT_EQ(g->_current.Resolution, (Resolution{1280, 720, 60}));
  ExpectScreen(1280, 720, true);  // the start-up step applied the stored 1280 x 720
}

TEST_F(GraphicsSettingsTest, AnAppliedPreviewIsRevertedAfterFiveSecondsUnlessConfirmed) {
  WriteSettingsFile(R"({"_fullScreen":true,"_width":800,"_height":600})");
  GraphicsHandler* g = Load();
  int previews = 0, confirms = 0, reverts = 0;
  Subscription a = g->OnPreviewApplied.Subscribe([&] { ++previews; });
  Subscription b = g->OnConfirmed.Subscribe([&] { ++confirms; });
  Subscription c = g->OnReverted.Subscribe([&] { ++reverts; });

  // Goes from the stored 800 x 600 to 1280 x 720. Nothing reaches the device until `ApplyPreview`.
  g->NextResolution();
  g->PreviewFullscreen(false);
  g->ApplyPreview();
  ExpectScreen(1280, 720, false);
  SceneObject* overlay = Keep()->Overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->ActiveInHierarchy());
  StepSeconds(4.9f);
  ExpectScreen(1280, 720, false);
  EXPECT_TRUE(overlay->ActiveInHierarchy());
  // 4.9 + 0.2 = 5.1 seconds, so the limit of five falls inside this step and the service reverts
  // by itself.
  StepSeconds(0.2f);
  ExpectScreen(800, 600, true);
  EXPECT_FALSE(overlay->ActiveInHierarchy());
  EXPECT_EQ(g->_current.Resolution, g->_confirmed.Resolution);
  EXPECT_EQ(reverts, 1);

  // The overlay is reused and its Confirm button keeps the preview for good.
  g->NextResolution();
  g->ApplyPreview();
  // The same object as before: running out of time hides the overlay and does not destroy it.
  EXPECT_EQ(Keep()->Overlay(), overlay);
  EXPECT_TRUE(overlay->ActiveInHierarchy());
  Find("Confirm")->GetComponent<Button>()->Press();
  EXPECT_FALSE(overlay->ActiveInHierarchy());
  EXPECT_EQ(g->GetResolution(), (Resolution{1280, 720, 60}));
  // Longer than a whole countdown, so one that was still running after the confirm would revert
  // the screen and be noticed.
  StepSeconds(6);
  ExpectScreen(1280, 720, true);
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(reverts, 1);

  // The Revert button goes back at once.
  g->NextResolution();
  g->ApplyPreview();
  ExpectScreen(1920, 1080, true);
  Find("Revert")->GetComponent<Button>()->Press();
  // Back to 1280 x 720, not 800 x 600, because the earlier confirm moved the state that a revert
  // returns to.
  ExpectScreen(1280, 720, true);
  EXPECT_FALSE(Keep()->IsCountingDown());
  // Three applies in total. The two reverts are the one by timeout and the one by button.
  EXPECT_EQ(previews, 3);
  EXPECT_EQ(reverts, 2);
}

TEST_F(GraphicsSettingsTest, WithoutAnOverlayTheCountdownStillReverts) {
  WriteSettingsFile(R"({"_fullScreen":true,"_width":800,"_height":600})");
  // With empty fields the handler has no template. That is no content error, so `Load` still
  // passes; it is logged when an overlay is first needed.
  GraphicsHandler* g = Load("");
  g->NextResolution();
  g->ApplyPreview();
  // The second apply must not log the missing template again.
  g->ApplyPreview();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "_canvasTemplate is not set"), 1) << Logs().Text();
  StepSeconds(5.1f);
  ExpectScreen(800, 600, true);
}

}  // namespace
