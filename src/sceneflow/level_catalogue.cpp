/*
 * Checks the level records for content errors and answers lookups in their ordered list. Searches
 * by identifier, scene path or build index scan from the front and take the first match, so list
 * order decides between duplicates. The story, diary, music and ambient getters go through the
 * identifier lookup, and next and previous share one wrapping search. Unset list entries are
 * reported by CheckContent and skipped by the lookups.
 */
#include "sceneflow/level_catalogue.h"

#include <map>
#include <memory>

#include "sceneflow/diary_pages.h"

void DiaryPage::CheckContent(ContentCheck& check) const {
  if (IsSettings) return;  // the settings page is a permanent object of the book, not made from a template
  if (!PageTemplate.IsSet()) {
    check.Error("PageTemplate", "is not set; a level's page needs its template");
    return;
  }
  Content& content = check.Context().GetContent();
  if (!content.TemplateExists(PageTemplate.path)) return;  // the template reference reported that
  for (const std::string& type : content.TemplateRootComponentTypes(PageTemplate.path)) {
    const TypeInfo* info = content.Registry().Find(type);
    // Unknown types and types without a factory cannot be probed, so they do not count as page
    // content.
    if (!info || !info->create) continue;
    // The registry knows no base classes: a probe of the type tells.
    std::unique_ptr<Object> probe = info->create();
    if (dynamic_cast<IDiaryContent*>(probe.get())) return;
  }
  check.Error("PageTemplate", "'" + PageTemplate.path +
                                  "': its root object has no page content component (DiaryContent); the page stays empty");
}

std::string LevelDataBundle::LoadContent(const std::string& table) {
  // The table stays in localizedString after the call, so the member keeps referring to the table
  // given last.
  localizedString.table = table;
  localizedString.entry = Key;
  return localizedString.GetLocalizedString();
}

// ---------------------------------------------------------------------------
// SceneDataBundle

void SceneDataBundle::CheckContent(ContentCheck& check) const {
  if (bundles.empty()) {
    check.Error("bundles", "is empty; the game has no start menu and no levels");
    return;
  }
  bool menuAtZero = false, credits = false;
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < bundles.size(); ++i) {
    const LevelDataBundle* b = bundles[i].Get();
    std::string entry = "bundles[" + std::to_string(i) + "]";
    if (!b) {
      check.Error("bundles", entry + " is not set");
      continue;
    }
    entry += " ('" + (b->Path().empty() ? b->Name() : b->Path()) + "')";
    if (!b->Scene.IsSet())
      check.Error("bundles", entry + ": its scene is not in build.json; a request for it cannot load it");
    // Both conditions must hold in the same record: a "menu" at build index 3 beside another
    // record at 0 does not count.
    if (b->Identifier == "menu" && b->Scene.buildIndex == 0) menuAtZero = true;
    if (b->Identifier == "credits") credits = true;
    // emplace keeps the first index: if entries 1, 4 and 6 share an identifier, 4 and 6 are each
    // reported against 1.
    auto [at, fresh] = seen.emplace(b->Identifier, i);
    if (!fresh)
      check.Error("bundles", entry + ": identifier \"" + b->Identifier + "\" is used by bundles[" +
                                 std::to_string(at->second) + "] too; lookups and the save find only the first");
  }
  if (!menuAtZero)
    check.Error("bundles", "has no record \"menu\" at build index 0; the game starts in build index 0");
  if (!credits) check.Error("bundles", "has no record \"credits\"");
}

// Compares addresses, so a different record with the same identifier is not found.
int SceneDataBundle::IndexOf(const LevelDataBundle* bundle) const {
  if (!bundle) return -1;
  for (size_t i = 0; i < bundles.size(); ++i)
    if (bundles[i].Get() == bundle) return static_cast<int>(i);
  return -1;
}

LevelDataBundle* SceneDataBundle::GetLevelDataBundle(int buildIndex) const {
  for (const auto& b : bundles)
    if (b && b->Scene.buildIndex == buildIndex) return b.Get();
  // No record has this build index, so the first set entry stands in. A non-null result therefore
  // does not prove a match, and null means that no entry is set.
  for (const auto& b : bundles)
    if (b) return b.Get();
  return nullptr;
}

LevelDataBundle* SceneDataBundle::GetLevelDataBundle(std::string_view identifier) const {
  for (const auto& b : bundles)
    if (b && b->Identifier == identifier) return b.Get();
  return nullptr;
}

LevelDataBundle* SceneDataBundle::GetLevelDataBundle(const ::Scene& scene) const {
  return GetLevelDataBundleByPath(scene.Path());
}

LevelDataBundle* SceneDataBundle::GetLevelDataBundleByPath(std::string_view scenePath) const {
  for (const auto& b : bundles)
    if (b && b->Scene.IsSet() && b->Scene.path == scenePath) return b.Get();
  return nullptr;
}

LevelDataBundle* SceneDataBundle::Neighbour(const LevelDataBundle* bundle, int step) const {
  int at = IndexOf(bundle);
  if (at < 0) return nullptr;
  // Around the list; an unset entry (a content error) is stepped over.
  const int n = BundleLength();
  // With 4 entries, position 0 and step -1, k = 1 gives (-1 + 4) % 4 = 3, the last entry. k runs
  // up to n, which is the start position again, so a lone record is its own neighbour.
  for (int k = 1; k <= n; ++k)
    if (LevelDataBundle* b = bundles[static_cast<size_t>(((at + step * k) % n + n) % n)].Get()) return b;
  return nullptr;
}

LevelDataBundle* SceneDataBundle::GetNextLevelDataBundle(const LevelDataBundle* bundle) const {
  return Neighbour(bundle, 1);
}

LevelDataBundle* SceneDataBundle::GetPreviousLevelDataBundle(const LevelDataBundle* bundle) const {
  return Neighbour(bundle, -1);
}

StoryWrapper* SceneDataBundle::GetStory(std::string_view identifier) const {
  LevelDataBundle* b = GetLevelDataBundle(identifier);
  return b ? b->Story.Get() : nullptr;
}

TemplateRef SceneDataBundle::GetDiaryEntry(std::string_view identifier) const {
  LevelDataBundle* b = GetLevelDataBundle(identifier);
  // A record may lack a diary page; an unknown identifier and a missing page both give an unset
  // reference, which IsSet can tell.
  return b && b->DiaryPage ? b->DiaryPage->PageTemplate : TemplateRef{};
}

AudioClip* SceneDataBundle::GetMusic(std::string_view identifier) const {
  LevelDataBundle* b = GetLevelDataBundle(identifier);
  return b ? b->Music.Get() : nullptr;
}

AudioClip* SceneDataBundle::GetAmbient(std::string_view identifier) const {
  LevelDataBundle* b = GetLevelDataBundle(identifier);
  return b ? b->Ambient.Get() : nullptr;
}

const StoryWrapper* LevelStoryOfScene(Content& content, const std::string& scenePath) {
  for (const std::string& file : content.AssetFilesOfType("LevelDataBundle")) {
    const auto* level = content.LoadAsset<LevelDataBundle>(file);
    // The search ends at the first record for the scene, even when that record has no story.
    if (level && level->Scene.path == scenePath) return level->Story.Get();
  }
  return nullptr;
}
