/*
 * Filters the device's resolutions into a usable list, sets the screen, and undoes a change the
 * player does not keep. GraphicsHandler works with two bundles: previews edit _current,
 * ApplyPreview puts it on the screen, then Confirm copies it into _confirmed or Revert copies
 * _confirmed back. KeepGraphicsOverlayHandler listens for OnPreviewApplied, shows its overlay and
 * starts a countdown that ends in the same Revert as the button. The stored size is looked up in
 * the list by ApplyData, which needs the accessibility settings to be initialised.
 */
#include "sceneflow/graphics_settings.h"

#include <algorithm>

#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace {
// Leaves the third field of Resolution out, so entries that differ only there count as one size.
bool SameSize(const Resolution& a, const Resolution& b) { return a.width == b.width && a.height == b.height; }
}  // namespace

// ---------------------------------------------------------------------------
// ResolutionsProvider

ResolutionsProvider::ResolutionsProvider() : _supported(Device::Resolutions()) {
  for (const Resolution& r : _supported) {
    // Both limits are exclusive and failing one is enough: 512x384 and 1024x256 are dropped,
    // 640x480 stays.
    if (r.width <= 512 || r.height <= 256) continue;
    // If the device lists 1920x1080 twice with different refresh rates, the second finds the first
    // here and is skipped.
    bool listed = std::any_of(_applicable.begin(), _applicable.end(), [&](const Resolution& a) { return SameSize(a, r); });
    if (!listed) _applicable.push_back(r);
  }
}

bool ResolutionsProvider::TryGetResolution(int width, int height, Resolution& resolution) const {
  for (const Resolution& r : _applicable) {
    if (r.width == width && r.height == height) {
      resolution = r;
      return true;
    }
  }
  // The output is overwritten on failure too, so ApplyData passes a local and touches _current
  // only when the result is true.
  resolution = Resolution{};
  return false;
}

// ---------------------------------------------------------------------------
// GraphicsHandler

FullScreenMode GraphicsHandler::GetFullscreenMode(bool fullScreen) {
  return fullScreen ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed;
}

void GraphicsHandler::Start() { StartUp(); }

void GraphicsHandler::StartUp() {
  // Without settings the Referencer has logged it.
  if (AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilitySettings))
    initialized_ = settings->WhenInitialized([this] { ApplyData(); });
}

void GraphicsHandler::ApplyData() {
  // The provider lives only for this call, so its list is copied into the member that previewing
  // and stepping read.
  ResolutionsProvider provider;
  _applicable = provider.GetResolutions();
  if (AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilitySettings)) {
    const AccessibilityData& data = settings->GetData();
    Resolution stored;
    if (provider.TryGetResolution(data._width, data._height, stored)) {
      _current = _confirmed = GraphicsBundle(stored, GetFullscreenMode(data._fullScreen));
      SetScreen(_confirmed);
    } else if (!screenAsFound_.HasResolution()) {
      // Nothing is confirmed: a revert returns to the screen as it is now.
      screenAsFound_ = GraphicsBundle(ScreenSize(), GetFullscreenMode(Device::IsFullScreen()));
    }
  }
  initialized_.Reset();
}

void GraphicsHandler::PreviewFullscreen(bool fullScreen) { _current.FullScreenMode = GetFullscreenMode(fullScreen); }

void GraphicsHandler::PreviewResolution(int width, int height) {
  // While the settings are not yet loaded StartUp only subscribes; the list then stays empty and
  // the previewed resolution is left as it was.
  if (_applicable.empty()) StartUp();
  auto it = std::find_if(_applicable.begin(), _applicable.end(),
                         [&](const Resolution& r) { return r.width == width && r.height == height; });
  if (it != _applicable.end()) _current.Resolution = *it;
}

Resolution GraphicsHandler::NextResolution() { return StepResolution(+1); }
Resolution GraphicsHandler::PreviousResolution() { return StepResolution(-1); }

Resolution GraphicsHandler::StepResolution(int direction) {
  // With nothing usable there is nothing to step to: the preview stays.
  if (_applicable.empty()) return _current.Resolution;
  const int count = static_cast<int>(_applicable.size());
  auto it = std::find(_applicable.begin(), _applicable.end(), _current.Resolution);
  // The -1 for an unlisted resolution makes both directions land on an end: +1 gives 0, the first
  // entry, and -1 gives -2, which wraps to the last.
  int i = it == _applicable.end() ? -1 : static_cast<int>(it - _applicable.begin());
  int next = i + direction;
  if (next >= count) next = 0;
  if (next < 0) next = count - 1;
  _current.Resolution = _applicable[static_cast<size_t>(next)];
  return _current.Resolution;
}

void GraphicsHandler::ApplyPreview() {
  // No usable size was chosen (the stored one is not listed): the screen keeps its
  // size, so that a change of mode alone still takes effect, and it is the size a
  // confirm then stores.
  if (!_current.HasResolution()) _current.Resolution = ScreenSize();
  SetScreen(_current);
  OnPreviewApplied.Raise();
}

// Touches neither the screen nor the settings record: it relies on ApplyPreview having run, and
// listeners of OnConfirmed can already read the new values through GetResolution and IsFullscreen.
void GraphicsHandler::Confirm() {
  _confirmed = _current;
  OnConfirmed.Raise();
}

void GraphicsHandler::Revert() {
  _current = _confirmed;
  // With nothing confirmed yet, the confirmed state is the screen as the game found it.
  SetScreen(_confirmed.HasResolution() ? _confirmed : screenAsFound_);
  OnReverted.Raise();
}

Resolution GraphicsHandler::ScreenSize() {
  Resolution size = Device::CurrentResolution();
  // One non-positive dimension is enough to replace both, so width and height never come from
  // different sources.
  if (size.width <= 0 || size.height <= 0) size = Resolution{Screen::Width(), Screen::Height(), 0};
  return size;
}

void GraphicsHandler::SetScreen(const GraphicsBundle& bundle) {
  Resolution size = bundle.HasResolution() ? bundle.Resolution : ScreenSize();
  Device::SetResolution(size.width, size.height, IsFullscreenMode(bundle.FullScreenMode));
}

// ---------------------------------------------------------------------------
// KeepGraphicsOverlayHandler

void KeepGraphicsOverlayHandler::OnEnable() {
  previewApplied_.Reset();
  if (GraphicsHandler* graphics = GraphicsHandler::Instance())
    previewApplied_ = graphics->OnPreviewApplied.Subscribe([this] { SetCanvasActive(); });
}

void KeepGraphicsOverlayHandler::OnDisable() {
  if (!_isQuitting) previewApplied_.Reset();
  StopRoutine(_confirmationRoutine);
}

void KeepGraphicsOverlayHandler::SetCanvasActive() {
  if (SceneObject* overlay = _instance.Get()) {
    overlay->SetActive(true);
  } else if (!_canvasTemplate.IsSet()) {
    if (!reportedTemplate_)
      Log::Error("KeepGraphicsOverlayHandler on '" + Owner().Name() +
                 "': _canvasTemplate is not set; the preview is reverted after the countdown without asking");
    reportedTemplate_ = true;
  } else if (Content* content = Content::Current()) {
    if (SceneObject* made = content->Instantiate(_canvasTemplate, &GetTransform())) {
      // Remembered so that the next preview reuses this object. The buttons are wired only on
      // creation, since wiring at every show would make one click run its handler several times.
      _instance = made;
      made->SetActive(true);
      WireButtons(*made);
    }
  }
  // Without an overlay the countdown still runs: a preview nobody can confirm is reverted.
  StopRoutine(_confirmationRoutine);
  // The old countdown was stopped just above, so previews applied at 0 and 3 seconds lead to one
  // revert at 8 seconds, not at 5.
  if (Owner().ActiveInHierarchy()) _confirmationRoutine = StartRoutine(Countdown());
}

void KeepGraphicsOverlayHandler::WireButtons(SceneObject& overlay) {
  int wired = 0;
  for (Button* b : overlay.GetComponentsInChildren<Button>(true)) {
    const std::string& name = b->Owner().Name();
    if (name == ConfirmButtonName) {
      buttonSubs_ += b->OnClick().AddListener([this] { Confirm(); });
      ++wired;
    } else if (name == RevertButtonName) {
      buttonSubs_ += b->OnClick().AddListener([this] { Revert(); });
      ++wired;
    }
  }
  if (wired == 0)
    Log::Error("KeepGraphicsOverlayHandler on '" + Owner().Name() + "': the overlay " + _canvasTemplate.path +
               " has no button named \"" + ConfirmButtonName + "\" or \"" + RevertButtonName +
               "\"; only the countdown can close it");
}

Routine KeepGraphicsOverlayHandler::Countdown() {
  co_await WaitForSeconds{RevertDelay};
  // Revert ends in Hide, which stops the routine this handle names; clearing it first keeps the
  // countdown from stopping itself while it is still running.
  _confirmationRoutine.Clear();
  Revert();
}

void KeepGraphicsOverlayHandler::Confirm() {
  if (GraphicsHandler* graphics = GraphicsHandler::Instance()) graphics->Confirm();
  Hide();
}

void KeepGraphicsOverlayHandler::Revert() {
  if (GraphicsHandler* graphics = GraphicsHandler::Instance()) graphics->Revert();
  Hide();
}

void KeepGraphicsOverlayHandler::Hide() {
  StopRoutine(_confirmationRoutine);
  if (SceneObject* overlay = _instance.Get()) overlay->SetActive(false);
}
