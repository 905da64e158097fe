/*
 * Adds the persistence components, assets and services listed below to the type registry, each
 * under a name spelled like its class.
 */
#include "persistence/persistence.h"

// The names are string literals separate from the template arguments, so renaming a class does not
// change its registered name. A new type needs its own line here to be added by this function.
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
  r.Add<AccessibilityItem>("AccessibilityItem");
  r.Add<AccessibilityItem_Text>("AccessibilityItem_Text");
  r.Add<AccessibilityItem_TextWrapper>("AccessibilityItem_TextWrapper");
  r.Add<AccessibilityItem_PostProcessing>("AccessibilityItem_PostProcessing");
  r.Add<VolumeLerper>("VolumeLerper");
  r.Add<AccessibilityToggle>("AccessibilityToggle");
}
