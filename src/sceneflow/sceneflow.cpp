#include "sceneflow/sceneflow.h"

void RegisterSceneflowTypes(TypeRegistry& r) {
  RegisterSceneflowUiTypes(r);
  r.Add<GraphicsHandler>("GraphicsHandler");
  r.Add<KeepGraphicsOverlayHandler>("KeepGraphicsOverlayHandler");
  r.Add<AudioHandler>("AudioHandler");
  r.Add<AudioIconsEnableDisable>("AudioIconsEnableDisable");
  r.Add<LanguageHandler>("LanguageHandler");
  r.Add<RegisterLanguageHandler>("RegisterLanguageHandler");
  r.Add<DiaryLanguageSelection>("DiaryLanguageSelection");
  r.Add<DiarySettings>("DiarySettings");
}
