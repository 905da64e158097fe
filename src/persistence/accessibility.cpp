/*
 * Keeps one live settings record in a shared asset and mirrors it to a JSON file. The handler's
 * Start reads the file, stores the result in the asset and raises OnInitialized. While the handler
 * is enabled, a raised OnValueChanged then brings it to save, and quitting saves directly. Saves
 * asked for before that first load are dropped, so loading has to come first.
 */
#include "persistence/accessibility.h"

#include "persistence/account.h"

namespace {
// The function-local static is built on the first call, so a query can be installed during static
// initialisation whatever the order of the source files.
std::function<AccessibilityData::ScreenSize()>& ScreenQuery() {
  static std::function<AccessibilityData::ScreenSize()> query;
  return query;
}
}  // namespace

AccessibilityData::AccessibilityData() {
  ScreenSize size = ScreenQuery() ? ScreenQuery()() : ScreenSize{1920, 1080};
  _width = size.width;
  _height = size.height;
  _textSizeMultiplier = GooglePlayGamesDetector::IsGooglePlayGamesOnPC() ? 1.0f : 1.2f;
}

void AccessibilityData::SetScreenSizeQuery(std::function<ScreenSize()> query) { ScreenQuery() = std::move(query); }

AccessibilityData& AccessibilitySettings::GetData() {
  if (!Data) Data.emplace();
  return *Data;
}

void AccessibilitySettings::SetData(const AccessibilityData& data) {
  // The record and the flag are set before the raise: the items test IsInitialized in their
  // callbacks and would skip the loaded values otherwise.
  Data = data;
  IsInitialized = true;
  OnInitialized.Raise();
}

void AccessibilitySettings::UpdateData(const AccessibilityData& data) {
  // The caller may pass the live record itself, edited in place.
  if (!Data || &*Data != &data) Data = data;
  OnValueChanged.Raise();
}

Subscription AccessibilitySettings::WhenInitialized(std::function<void()> apply) {
  if (!IsInitialized) return OnInitialized.Subscribe(std::move(apply));
  // Runs before the function returns, so the caller does not hold its subscription yet; the one it
  // then gets is empty.
  apply();
  return {};
}

// ---------------------------------------------------------------------------

void AccessibilitySettingsHandler::OnEnable() {
  if (AccessibilitySettings* s = _accessibilitySettings.Get())
    _valueChanged = s->OnValueChanged.Subscribe([this] { SerializeData(); });
}

void AccessibilitySettingsHandler::OnDisable() { _valueChanged.Reset(); }

void AccessibilitySettingsHandler::Start() { DeserializeData(); }

void AccessibilitySettingsHandler::OnApplicationQuit() { SerializeData(); }

void AccessibilitySettingsHandler::DeserializeData() {
  AccessibilitySettings* settings = _accessibilitySettings.Get();
  if (!settings) {
    Log::Error("AccessibilitySettingsHandler on " + Owner().Name() + ": no settings asset configured");
    return;
  }
  std::optional<AccessibilityData> loaded;
  loadFailed_ = false;
  try {
    loaded = _dataService->LoadData<AccessibilityData>(FilePath, _encryptionEnabled);
  } catch (const std::exception&) {
    // Logged by the store; the player starts from the defaults. One bad member fails
    // the whole file, so the first write keeps it aside for the other values' sake.
    loadFailed_ = true;
  }
  // Also reached after a failed load, so whoever waits for OnInitialized gets the defaults instead
  // of waiting forever.
  settings->SetData(loaded ? *loaded : AccessibilityData{});
  // Set after SetData, so an OnInitialized listener that raises OnValueChanged does not cause a
  // save in the middle of loading.
  _initialized = true;
}

void AccessibilitySettingsHandler::SerializeData() {
  // Until the file has been read, whatever is in memory is defaults, not the
  // player's choices: writing it would overwrite their file.
  if (!_initialized) return;
  AccessibilitySettings* settings = _accessibilitySettings.Get();
  if (!settings) return;
  if (!_dataService->SaveDataKeepingUnreadable<AccessibilityData>(FilePath, settings->GetData(), _encryptionEnabled,
                                                                  loadFailed_))
    Log::Error("Could not save file!");
}

void AccessibilitySettingsHandler::UpdateAccessibilitySettingsIfNeeded() { SerializeData(); }

void AccessibilitySettingsHandler::SetLanguageOverride(const std::string& languageOverride) {
  AccessibilitySettings* settings = _accessibilitySettings.Get();
  if (!settings) return;
  // Edits the live record in place, so the raise below is what tells listeners and leads to the
  // save through the OnEnable subscription.
  settings->GetData()._languageOverride = languageOverride;
  settings->OnValueChanged.Raise();
}

void AccessibilitySettingsHandler::ClearData() {
  std::string error;
  // Only the file goes. The record in memory stays, and the next SerializeData writes it out
  // again.
  if (!DeleteFileIfExists(JsonDataService::FullPath(FilePath), &error)) Log::Error(error);
}

AccessibilitySettings* ResolveAccessibilitySettings(Ref<AccessibilitySettings>& configured) {
  if (AccessibilitySettings* s = configured.Get()) return s;
  // The Referencer logs a missing handler.
  if (Referencer* r = Referencer::Instance())
    if (AccessibilitySettingsHandler* h = r->Get<AccessibilitySettingsHandler>())
      configured = h->GetAccessibilitySettings();
  return configured.Get();
}
