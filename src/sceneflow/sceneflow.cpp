/*
 * Puts the scene-flow component and data types into a TypeRegistry, each under a string equal to
 * its class name. RegisterSceneflowTypes is the single entry point: it first passes the same
 * registry to RegisterSceneflowUiTypes, which adds the motion, layout and small hook types, then
 * adds the handlers, the diary and menu types and the level helpers. The call order matters only
 * for the order of registration.
 */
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
  r.Add<DiaryPage>("DiaryPage");
  r.Add<LevelDataBundle>("LevelDataBundle");
  r.Add<SceneDataBundle>("SceneDataBundle");
  r.Add<Blackscreen>("Blackscreen");
  r.Add<SceneMusicHandler>("SceneMusicHandler");
  r.Add<AmbientMusicHandler>("AmbientMusicHandler");
  r.Add<SceneHandler>("SceneHandler");
  r.Add<CompleteLevelHelper>("CompleteLevelHelper");
  r.Add<StartMenuButton>("StartMenuButton");
  r.Add<StartMenuButtonSelection>("StartMenuButtonSelection");
  r.Add<HandleMainMenuDeadzone>("HandleMainMenuDeadzone");
  r.Add<VersionLabel>("VersionLabel");
  r.Add<GameOverCanvas>("GameOverCanvas");
  r.Add<SwitchLevelMusic>("SwitchLevelMusic");
  r.Add<SwitchCameraFollowTarget>("SwitchCameraFollowTarget");
  r.Add<QuitGameOnKeypress>("QuitGameOnKeypress");
}
