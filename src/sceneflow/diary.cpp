/*
 * Turns requests to open, page, jump or switch to settings into a level, and hands that level to
 * the page area and to the bookmark row. The row passes it to its bookmarks, whose own rule
 * (IsInRange) decides between out and in, and a callback travels back to mark the row ready.
 * CanSwitch joins the readiness of page area and row and gates turns, jumps and settings switches.
 * Shakes, slides and shines are per-frame routines that advance a progress from 0 past 1, then set
 * an exact end state and clear their handle. Sticker entries and their shine round off the set.
 */
#include "sceneflow/diary.h"

#include <cmath>

#include "foundation/easing.h"
#include "foundation/singleton.h"
#include "sceneflow/scene_handler.h"

namespace {
// The scene-flow service; null (logged by the Referencer) when there is none.
SceneHandler* SceneFlow() {
  Referencer* r = Referencer::Instance();
  return r ? r->Get<SceneHandler>() : nullptr;
}

bool IsMenu(const LevelDataBundle* level) { return level && level->Identifier == "menu"; }
}  // namespace

// ---------------------------------------------------------------------------
// The book

void Diary::CheckContent(ContentCheck& check) const {
  // Errors mark the parts without which the book cannot open, show or turn pages. Warnings mark
  // parts the book can do without: the methods test them for null and skip that step.
  if (!_toggleScale) check.Error("_toggleScale", "is not set; the book can neither open nor close");
  if (!_content) check.Error("_content", "is not set; the book shows no pages");
  if (!_sceneDataBundle) check.Error("_sceneDataBundle", "is not set; the book cannot turn its pages");
  if (!_diary) check.Warning("_diary", "is not set; the book is not hidden at start nor shaken");
  if (!_buttons) check.Warning("_buttons", "is not set; the book has no bookmarks");
}

// The level is fetched before SetUpButtons because the row places its tabs by _currentLevel. The
// menu question is only scaled to zero here, not deactivated; OpenMenuConfirmation activates its
// object before showing it.
void Diary::Start() {
  if (SceneHandler* flow = SceneFlow()) _currentLevel = flow->GetCurrentLevelDataBundle();
  SetUpButtons();
  StartRoutine(GiveSizeAfterFirstFrame());
  if (RectTransform* book = _diary.Get()) book->Owner().SetActive(false);
  if (ToggleRectTransformScale* question = _backToMenu.Get()) {
    Transform& t = question->_rectTransform ? question->_rectTransform->GetTransform() : question->GetTransform();
    t.SetLocalScale({0, 0, 0});
  }
  if (StickerShineEffect* shine = _stickerShine.Get()) shine->StopShine();
}

Routine Diary::GiveSizeAfterFirstFrame() {
  // Once the first frame's layout has sized the book.
  co_await WaitForEndOfFrame{};
  RectTransform* own = GetComponent<RectTransform>();
  if (DiaryContentHandler* content = _content.Get(); content && own) content->SetSizeDelta(own->Width(), own->Height());
}

void Diary::SetUpButtons() {
  if (DiaryButtons* buttons = _buttons.Get()) buttons->SetUpButtons(_currentLevel.Get());
}

void Diary::OpenDiary() {
  ToggleRectTransformScale* toggle = _toggleScale.Get();
  // Read before Show, so that the trace line below can tell a fresh opening from a repeated call.
  // A book that is active but still animating counts as open, yet is not closed by this call.
  const bool open = toggle && toggle->Owner().ActiveInHierarchy();
  if (open && !toggle->IsAnimating()) {
    ReturnToGame();
    return;
  }
  SceneHandler* flow = SceneFlow();
  if (!flow) return;  // the Referencer has logged it
  if (toggle) toggle->Show();
  _currentLevel = flow->GetCurrentLevelDataBundle();
  // One line per opening: a call while the book still grows only sets its page again.
  if (!open && Log::Tracing())
    Log::Trace(std::string("Diary opened: ").append(_currentLevel ? _currentLevel->Identifier : std::string("(no level)")));
  if (DiaryContentHandler* content = _content.Get()) content->SwitchContentWithoutAnimation(_currentLevel.Get());
  // The book may have been closed on its settings page, so the row has to leave settings mode
  // together with the page area.
  if (DiaryButtons* buttons = _buttons.Get()) buttons->ShowLastLevel();
}

void Diary::ReturnToGame() {
  if (GameEvent* closed = _onDiaryClose.Get()) closed->Raise();
  if (ToggleRectTransformScale* toggle = _toggleScale.Get()) toggle->Hide();
}

// A missing page area or row counts as ready, so an incomplete book is not blocked for good.
bool Diary::CanSwitch() const {
  const DiaryContentHandler* content = _content.Get();
  const DiaryButtons* buttons = _buttons.Get();
  return (!content || content->IsReady()) && (!buttons || buttons->IsReady());
}

// Does not ask CanSwitch itself; the page turns and JumpToChapter do so before calling. The lookup
// comes before any change, so a failed one leaves level, page and bookmarks in step. The report
// key holds the identifier, which keeps different unknown levels apart.
void Diary::LoadEntry(const std::string& identifier) {
  SceneDataBundle* list = _sceneDataBundle.Get();
  LevelDataBundle* level = list ? list->GetLevelDataBundle(std::string_view(identifier)) : nullptr;
  if (!level) {
    report_.Warning(*this, "entry:" + identifier,
                    "the level list has no level '" + identifier + "'; the book stays on its page");
    return;
  }
  _currentLevel = level;
  if (DiaryContentHandler* content = _content.Get()) content->SwitchToLevel(level);
  if (DiaryButtons* buttons = _buttons.Get()) buttons->SwitchButtons(level);
}

void Diary::LoadNextEntry() {
  if (!CanSwitch()) return;
  // On the settings page a turn means going back. _currentLevel is not touched by the settings
  // switch, so the next turn continues from the entry shown before.
  if (_content && _content->IsSettings()) {
    ReturnToLastEntry();
    return;
  }
  SceneDataBundle* list = _sceneDataBundle.Get();
  LevelDataBundle* next = list ? list->GetNextLevelDataBundle(_currentLevel.Get()) : nullptr;
  if (!next) return;
  _currentLevel = next;
  LoadEntry(next->Identifier);
}

void Diary::LoadPreviousEntry() {
  if (!CanSwitch()) return;
  if (_content && _content->IsSettings()) {
    ReturnToLastEntry();
    return;
  }
  SceneDataBundle* list = _sceneDataBundle.Get();
  LevelDataBundle* previous = list ? list->GetPreviousLevelDataBundle(_currentLevel.Get()) : nullptr;
  if (!previous) return;
  _currentLevel = previous;
  LoadEntry(previous->Identifier);
}

void Diary::JumpToChapter(LevelDataBundle* bundle) {
  // The settings page is not tested here. There the chapter tabs are kept from use by
  // ShowSettings, which makes their buttons unusable.
  if (bundle && CanSwitch()) LoadEntry(bundle->Identifier);
}

void Diary::GoToSettings() {
  if (!CanSwitch()) return;
  Shake();
  if (DiaryContentHandler* content = _content.Get()) content->SwitchToSettings();
  if (DiaryButtons* buttons = _buttons.Get()) buttons->ShowSettings();
}

void Diary::ReturnToLastEntry() {
  if (!CanSwitch()) return;
  Shake();
  if (DiaryContentHandler* content = _content.Get()) content->SwitchToPrevious();
  if (DiaryButtons* buttons = _buttons.Get()) buttons->ShowLastLevel();
}

void Diary::Shake() {
  // Two shakes running at once would both write the book's rotation and scale. A shake cut off
  // here never reaches its own reset; the new one starts from progress 0 and does the reset at its
  // end.
  StopAllRoutines();
  shake_ = StartRoutine(ShakeRoutine());
}

Routine Diary::ShakeRoutine() {
  float f = 0;
  while (f <= 1) {
    if (RectTransform* book = _diary.Get()) {
      Transform& t = book->GetTransform();
      // sin(pi f) fades the tilt in and out, while sin(4 pi f) swings it twice to each side. At f
      // = 0.125 the tilt is 5 x 0.383 x 1, about 1.9 degrees. The scale peaks at 1.1 for f = 0.25
      // and dips to 0.9 for f = 0.75.
      t.SetLocalEulerAngles({0, 0, 5 * std::sin(Maths::Pi * f) * std::sin(4 * Maths::Pi * f)});
      float s = 1 + 0.1f * std::sin(2 * Maths::Pi * f);
      t.SetLocalScale({s, s, s});
    }
    co_await WaitForEndOfFrame{};
    f += kShakeRate * Time::DeltaTime();
  }
  // Frame steps seldom hit f = 1 exactly, so the last drawn pose is slightly off. Rest is set
  // outright: anchored position 0, no rotation, scale 1.
  if (RectTransform* book = _diary.Get()) {
    book->SetAnchoredPosition({0, 0});
    book->GetTransform().SetLocalRotation(Quaternion::Identity());
    book->GetTransform().SetLocalScale(Vector3::One());
  }
  shake_.Clear();
}

void Diary::OpenMenuConfirmation() {
  ToggleRectTransformScale* question = _backToMenu.Get();
  if (!question) return;
  question->Owner().SetActive(true);
  question->Show();
}

void Diary::ReturnToMenu() {
  if (IntGameEvent* load = _loadScene.Get()) load->Raise(0);
}

void Diary::OnLevelEnd() {
  // Opening comes first: it puts the current level's page in place for the unlock below, and Shine
  // starts nothing while its object is inactive.
  OpenDiary();
  if (DiaryContentHandler* content = _content.Get())
    if (IDiaryContent* page = content->GetDiaryEntries()) page->UnlockNextLevelSticker();
  if (StickerShineEffect* shine = _stickerShine.Get()) shine->Shine();
}

Selectable* Diary::GetSelectable() {
  DiaryContentHandler* content = _content.Get();
  SelectableGroup* group = content ? content->GetComponentInChildren<SelectableGroup>(true) : nullptr;
  return group ? group->GetFirstAvailable() : nullptr;
}

Selectable* SelectableDiaryContent::GetFirstAvailable() {
  // A group of this kind inside the page area would ask itself again and again.
  static bool s_resolving = false;
  if (Diary* diary = _diary.Get(); diary && !s_resolving) {
    // The search may find this very group. The nested call then sees the flag and returns its
    // fallback, which ends the recursion. The flag is static, so it also stops two such groups
    // from asking each other.
    s_resolving = true;
    Selectable* found = diary->GetSelectable();
    s_resolving = false;
    if (found) return found;
  }
  return _fallback.Get();
}

// ---------------------------------------------------------------------------
// The bookmark row

void DiaryButtons::SetUpButtons(LevelDataBundle* level) {
  for (const Ref<DiaryBookmark>& b : _bookmarks)
    if (DiaryBookmark* bookmark = b.Get()) bookmark->SetUpButtons(level);
}

void DiaryButtons::SwitchButtons(LevelDataBundle* level) {
  // Cleared before the loop because a bookmark that keeps its state calls back inside
  // UpdateLevelIndex; clearing afterwards would wipe out that report.
  _isReady = false;
  // A sliding bookmark holds the callback until it lands, so the row is held by Ref and tested
  // again when the call arrives.
  Ref<DiaryButtons> self(this);
  for (const Ref<DiaryBookmark>& b : _bookmarks)
    if (DiaryBookmark* bookmark = b.Get()) bookmark->UpdateLevelIndex(level, [self] {
        if (DiaryButtons* row = self.Get()) row->SetIsReady();
      });
  // One immediate callback is enough, even while other bookmarks still slide. Otherwise a running
  // slide will report on landing, and the row stays unready until then.
  if (_isReady) return;
  // No bookmark will call back (none keeps a state and none slides): nothing moves, so the row is ready.
  for (const Ref<DiaryBookmark>& b : _bookmarks)
    if (DiaryBookmark* bookmark = b.Get(); bookmark && bookmark->IsSliding()) return;
  _isReady = true;
}

void DiaryButtons::ShowSettings() {
  for (const Ref<DiaryBookmark>& b : _bookmarks)
    if (DiaryBookmark* bookmark = b.Get()) bookmark->EnterSettings();
  if (RectTransform* settings = _settingsButton.Get()) settings->Owner().SetActive(false);
  if (RectTransform* back = _backToLast.Get()) back->Owner().SetActive(true);
}

void DiaryButtons::ShowLastLevel() {
  for (const Ref<DiaryBookmark>& b : _bookmarks)
    if (DiaryBookmark* bookmark = b.Get()) bookmark->ExitSettings();
  if (RectTransform* settings = _settingsButton.Get()) settings->Owner().SetActive(true);
  if (RectTransform* back = _backToLast.Get()) back->Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// Bookmarks

void DiaryBookmark::SetInteractable(bool interactable) {
  if (Button* b = _button.Get()) b->SetInteractable(interactable);
}

void DiaryBookmark::OnDisable() {
  // Without the landing, a row waiting for this slide would stay unready and block every page
  // turn. The button becomes usable below wherever the tab stands; ShowLastLevel, called at the
  // next opening, sets it back to _active.
  if (slide_.IsRunning()) {
    StopRoutine(slide_);
    slide_.Clear();
    LandSlide();
  }
  SetInteractable(true);
}

void DiaryBookmark::SetUpButtons(LevelDataBundle*) { _rectTransform = GetComponent<RectTransform>(); }

void DiaryBookmark::EnterSettings() { SetInteractable(false); }

// EnterSettings leaves _active alone, so the state from before the settings page can be restored
// from it.
void DiaryBookmark::ExitSettings() { SetInteractable(_active); }

void DiaryBookmark::PlaceBookmark(float x) {
  if (!_rectTransform) _rectTransform = GetComponent<RectTransform>();
  if (RectTransform* rt = _rectTransform.Get()) rt->SetAnchoredPosition({x, rt->AnchoredPosition().y});
  // The exact float comparison holds because callers pass the two constants, never an eased value.
  SetInteractable(x == ACTIVE_POSITION);
}

bool DiaryBookmark::IsLeftSided() const {
  const RectTransform* rt = _rectTransform ? _rectTransform.Get() : GetComponent<RectTransform>();
  return rt && rt->Pivot().x == 1;
}

void DiaryBookmark::SetUpByRule(LevelDataBundle* level) {
  // The qualified name matters: SetUpButtons is virtual and the derived versions call this method,
  // so a plain call would recurse without end.
  DiaryBookmark::SetUpButtons(level);
  // In the menu (or without a level) the bookmark keeps its authored place.
  if (!level || IsMenu(level)) return;
  _active = IsInRange(level);
  PlaceBookmark(_active ? ACTIVE_POSITION : INACTIVE_POSITION);
}

void DiaryBookmark::UpdateByRule(LevelDataBundle* level, std::function<void()> callback, bool callBackWhenInactive) {
  bool active = IsInRange(level);
  _active = active;
  if (!_rectTransform) _rectTransform = GetComponent<RectTransform>();
  RectTransform* rt = _rectTransform.Get();
  // The present state is the button's (set exactly at 0); without one, the place.
  bool present = _button ? _button->Interactable() : (rt && rt->AnchoredPosition().x == ACTIVE_POSITION);
  float target = active ? ACTIVE_POSITION : INACTIVE_POSITION;
  // The callback runs at once, since nothing has to move. The place is still written, which puts
  // right a tab whose position does not match its button.
  if (active == present) {
    if (callback) callback();
    PlaceBookmark(target);
    return;
  }
  if (Owner().ActiveInHierarchy()) {
    // A slide still running is dropped without landing, and its callback is replaced by the new
    // one. If the object is inactive, no routine is started and the tab jumps instead; the last
    // argument then decides whether it reports.
    StopRoutine(slide_);
    slideTarget_ = target;
    slideCallback_ = std::move(callback);
    slide_ = StartRoutine(LerpButtonRoutine(active));
    return;
  }
  PlaceBookmark(target);
  if (callBackWhenInactive && callback) callback();
}

Routine DiaryBookmark::LerpButtonRoutine(bool active) {
  _active = active;
  // Set at the start of the slide, so that an UpdateByRule during it reads the state the tab is
  // heading for, not the one it left.
  SetInteractable(active);
  // Fixed ends, not the present place.
  const float start = active ? INACTIVE_POSITION : ACTIVE_POSITION;
  const float target = active ? ACTIVE_POSITION : INACTIVE_POSITION;
  float f = 0;
  while (f <= 1) {
    if (RectTransform* rt = _rectTransform.Get())
      rt->SetAnchoredPosition({Easing::easeInOutBack(start, target, f), rt->AnchoredPosition().y});
    co_await WaitForEndOfFrame{};
    f += kSlideRate * Time::DeltaTime();
  }
  // Cleared before landing, so that IsSliding is already false when the callback runs.
  slide_.Clear();
  LandSlide();
}

void DiaryBookmark::LandSlide() {
  PlaceBookmark(slideTarget_);
  // Moved to a local and emptied before the call: the callback fires once, and one that starts a
  // new slide can store its own callback without losing it.
  std::function<void()> callback = std::move(slideCallback_);
  slideCallback_ = nullptr;
  if (callback) callback();
}

bool DiaryBookmark_Chapter::IsInRange(LevelDataBundle* level) {
  LevelDataBundle* first = _minLevel.Get();
  LevelDataBundle* last = _maxLevel.Get();
  if (!first || !last) {
    report_.Error(*this, "levels", "_minLevel or _maxLevel is not set; the chapter tab stays in");
    return false;
  }
  if (!level) return false;
  int index = level->Scene.buildIndex;
  bool inside = index >= first->Scene.buildIndex && index <= last->Scene.buildIndex;
  // True means the tab is out, which is the case outside the chapter. With a chapter from build
  // index 4 to 7, level 5 gives false and the tab goes in; level 9 gives true once the chapter's
  // first level is unlocked. Both ends count as inside.
  return !inside && _saveData && _saveData->IsUnlocked(first->Identifier);
}

void DiaryBookmark_Chapter::CheckContent(ContentCheck& check) const {
  if (!_minLevel) check.Error("_minLevel", "is not set; a chapter tab needs its first and last level");
  if (!_maxLevel) check.Error("_maxLevel", "is not set; a chapter tab needs its first and last level");
  if (!_saveData) check.Warning("_saveData", "is not set; the chapter never counts as begun");
}

bool DiaryBookmark_Relative::IsInRange(LevelDataBundle* level) {
  // Compares the objects, not identifiers or build indices. Without a level, and with a threshold
  // set, the previous arrow is out and the next one in.
  if (level == _threshold.Get()) return false;
  if (_isPrevious) return true;
  return level && _saveData && _saveData->IsUnlocked(level->Identifier);
}

void DiaryBookmark_Relative::CheckContent(ContentCheck& check) const {
  if (!_threshold)
    check.Error("_threshold", std::string("is not set; the ") + (_isPrevious ? "previous" : "next") +
                                  " arrow needs the level on which it is in");
  if (!_saveData && !_isPrevious) check.Warning("_saveData", "is not set; the next arrow is never out");
}

void DiaryBookmark_LevelLoader::SetUpButtons(LevelDataBundle* level) {
  DiaryBookmark::SetUpButtons(level);
  _currentBundle = level;
  UpdateLevelIndex(level, nullptr);
  bool completed = level && _saveData && _saveData->IsUnlocked(level->Identifier);
  // Nothing in this class activates the object again, so a tab hidden here stays hidden while the
  // book turns to other entries.
  if (!completed || IsMenu(level)) Owner().SetActive(false);
}

// The callback is ignored, which is why SwitchButtons cannot count on a report from each bookmark.
// A null level keeps the old picture, but LoadLevel then raises nothing.
void DiaryBookmark_LevelLoader::UpdateLevelIndex(LevelDataBundle* level, std::function<void()>) {
  _currentBundle = level;
  if (Image* image = _image.Get(); image && level) image->SetSprite(level->PreviewSprite);
  if (IsMenu(level)) Owner().SetActive(false);
}

void DiaryBookmark_LevelLoader::LoadLevel() {
  LevelDataBundle* level = _currentBundle.Get();
  if (IntGameEvent* load = _loadLevelEvent.Get(); load && level) load->Raise(level->Scene.buildIndex);
}

// ---------------------------------------------------------------------------
// Stickers

void StickerShineEffect::SetIntensity(float v) {
  if (Material* m = _shineMaterial.Get()) m->SetFloat(kIntensity, v);
}

void StickerShineEffect::StopShine() { SetIntensity(0); }

void StickerShineEffect::Shine() {
  if (IsShining()) return;
  if (!Owner().ActiveInHierarchy()) return;  // routines cannot run there; nothing would be seen either
  _shineRoutine = StartRoutine(ShineRoutine());
}

Routine StickerShineEffect::ShineRoutine() {
  // With 3 s, each second adds a third. A time of 0 or less gives an infinite step: after one
  // frame f is infinite, or NaN if the frame took no time, and either fails the loop test.
  float step = _shineVisibleTime > 0 ? 1.0f / _shineVisibleTime : INFINITY;
  float f = 0;
  while (f <= 1) {
    SetIntensity(_curve.Evaluate(f));
    co_await WaitForEndOfFrame{};
    f += Time::DeltaTime() * step;
  }
  // The curve need not end at 0, so the shine is switched off explicitly.
  SetIntensity(0);
  _shineRoutine.Clear();
}

void UnlockableDiaryEntry::SetUp() {
  _isUnlocked = false;
  Owner().SetActive(false);
}

void UnlockableDiaryContent_Sticker::Awake() {
  if (Image* image = _image.Get()) _defaultMaterial = image->GetMaterial();
}

void UnlockableDiaryContent_Sticker::OnDisable() {
  // Only the material goes back; the sprite and _isUnlocked stay. A sticker enabled again
  // therefore shows its unlocked picture without the shine until the next UnlockEntry.
  if (Image* image = _image.Get()) image->SetMaterial(_defaultMaterial.Get());
}

void UnlockableDiaryContent_Sticker::UnlockEntry() {
  UnlockableDiaryEntry::UnlockEntry();
  if (Image* image = _image.Get()) {
    image->SetSprite(_unlockedSprite);
    image->SetMaterial(_shineMaterial.Get());
  }
}
