/*
 * Enters five shortcut components and two panels in the given registry, each under a string equal
 * to its class name.
 */
#include "devtools/devtools.h"

void RegisterDevtoolsTypes(TypeRegistry& r) {
  r.Add<ContinueDialogueHelper>("ContinueDialogueHelper");
  r.Add<SolveActiveSectionHelper>("SolveActiveSectionHelper");
  r.Add<WarpPlayer>("WarpPlayer");
  r.Add<PauseOnSpacebar>("PauseOnSpacebar");
  r.Add<AccessibilitySettingsLiveUpdate>("AccessibilitySettingsLiveUpdate");
  r.Add<DebugPanel_Input>("DebugPanel_Input");
  r.Add<PlatformServicesDebugPanel>("PlatformServicesDebugPanel");
}
