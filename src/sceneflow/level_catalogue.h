#pragma once
// The level catalogue: one record per level (LevelDataBundle), the ordered level
// list with its lookups (SceneDataBundle), and the diary page record a level
// names (DiaryPage).

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/localization/localization.h"
#include "platform/render/render.h"
#include "story/story_wrapper.h"

// One page of the diary: the page's object template, and whether it is the
// settings page rather than a level's page.
class DiaryPage : public DataAsset {
 public:
  TemplateRef PageTemplate;  // the page's object template
  bool IsSettings = false;   // the settings page

  template <class B>
  static void Describe(B& t) {
    t.Field("PageTemplate", &DiaryPage::PageTemplate);
    t.Field("IsSettings", &DiaryPage::IsSettings);
    t.Check(&DiaryPage::CheckContent);
  }
  // A level's page needs a template whose root object carries the page's content
  // component (an IDiaryContent, as DiaryContent).
  void CheckContent(ContentCheck& check) const;
};

// One level: its identifier (also its name in the save record; "menu" is the
// start menu, "credits" the credits), its scene, story, clips, diary page,
// bookmark picture and localization key.
class LevelDataBundle : public DataAsset {
 public:
  std::string Identifier;         // compared exactly (case-sensitive)
  SceneReference Scene;           // "scene:scenes/level01.json": path and build index
  Ref<StoryWrapper> Story;        // may be empty
  Ref<AudioClip> Music;           // may be empty: the music playing goes on
  Ref<AudioClip> Ambient;         // may be empty: the ambience playing goes on
  Ref<::DiaryPage> DiaryPage;     // the level's diary page
  Sprite PreviewSprite;           // shown on the diary's level-loader bookmark
  std::string Key;                // the level's localization key
  LocalizedString localizedString;  // set by LoadContent; empty until then

  template <class B>
  static void Describe(B& t) {
    t.Field("Identifier", &LevelDataBundle::Identifier);
    t.Field("Scene", &LevelDataBundle::Scene);
    t.Field("Story", &LevelDataBundle::Story);
    t.Field("Music", &LevelDataBundle::Music);
    t.Field("Ambient", &LevelDataBundle::Ambient);
    t.Field("DiaryPage", &LevelDataBundle::DiaryPage);
    t.Field("PreviewSprite", &LevelDataBundle::PreviewSprite);
    t.Field("Key", &LevelDataBundle::Key);
  }

  const std::string& GetKey() const { return Key; }
  // Points localizedString at (table, Key) and returns that entry in the current language.
  std::string LoadContent(const std::string& table);
};

// The story of the level record (a LevelDataBundle asset anywhere under the content
// root) whose scene is `scenePath`; null when no record names the scene or it has no
// story. For content checks of the components that play the level's story.
const StoryWrapper* LevelStoryOfScene(Content& content, const std::string& scenePath);


// The level list in play order. The start menu's record comes first (build
// index 0): lookups by build index fall back to the first record, and the
// record after the last is the first. Every lookup scans from the first record.
class SceneDataBundle : public DataAsset {
 public:
  std::vector<Ref<LevelDataBundle>> bundles;

  template <class B>
  static void Describe(B& t) {
    t.Field("bundles", &SceneDataBundle::bundles);
    t.Check(&SceneDataBundle::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  int BundleLength() const { return static_cast<int>(bundles.size()); }
  // The first record whose scene has that build index, else the first record;
  // null only for an empty list.
  LevelDataBundle* GetLevelDataBundle(int buildIndex) const;
  // The first record with that Identifier; null when none.
  LevelDataBundle* GetLevelDataBundle(std::string_view identifier) const;
  // The first record whose scene path is the loaded scene's path; null when none.
  LevelDataBundle* GetLevelDataBundle(const ::Scene& scene) const;
  LevelDataBundle* GetLevelDataBundleByPath(std::string_view scenePath) const;
  // The record after `bundle` (found by identity), the first after the last; null
  // for a record not in the list.
  LevelDataBundle* GetNextLevelDataBundle(const LevelDataBundle* bundle) const;
  // The record before `bundle`, the last before the first; null for a record not in the list.
  LevelDataBundle* GetPreviousLevelDataBundle(const LevelDataBundle* bundle) const;
  // Of the first record with that Identifier (nothing when none): its story, its
  // diary page's template, its music, its ambience.
  StoryWrapper* GetStory(std::string_view identifier) const;
  TemplateRef GetDiaryEntry(std::string_view identifier) const;
  AudioClip* GetMusic(std::string_view identifier) const;
  AudioClip* GetAmbient(std::string_view identifier) const;

 private:
  // The index of `bundle` in the list by identity, -1 when absent.
  int IndexOf(const LevelDataBundle* bundle) const;
  // The set record `step` places after `bundle` (-1: before it), around the list.
  LevelDataBundle* Neighbour(const LevelDataBundle* bundle, int step) const;
};
