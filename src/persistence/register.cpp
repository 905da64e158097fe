#include "persistence/persistence.h"

void RegisterPersistenceTypes(TypeRegistry& r) {
  r.Add<SaveDataAsset>("SaveDataAsset");
  r.Add<SaveHandler>("SaveHandler");
  r.Add<RegisterSaveHandler>("RegisterSaveHandler");
  r.Add<PlatformAccountService>("PlatformAccountService");
  r.Add<PlatformAchievementService>("PlatformAchievementService");
  r.Add<RegisterIAchievementService>("RegisterIAchievementService");
  r.Add<UnlockAchievement>("UnlockAchievement");
  r.Add<SignInButton>("SignInButton");
  r.Add<AccessibilitySettings>("AccessibilitySettings");
  r.Add<AccessibilitySettingsHandler>("AccessibilitySettingsHandler");
  r.Add<RegisterAccessibilitySettingsHandler>("RegisterAccessibilitySettingsHandler");
}
