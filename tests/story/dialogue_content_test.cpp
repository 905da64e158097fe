// Bad dialogue content: each missing part is a content error naming file, object and
// field, at load; a story's line keys are checked against every locale's table.

#include "dialogue_fixture.h"

namespace {

// These tests load their own content and do not call LoadDialogue, so the runner, pool and story
// pointers of the base stay null here.
class DialogueContentTest : public DialogueTest {};

// Each component is given without any fields, so every required one is reported.
// ExpectContentErrors also compares the number of errors with the number of messages, so a list
// must be complete: a field that becomes required has to be added to its case.
TEST_F(DialogueContentTest, MissingPartsAreContentErrorsNamingFileObjectAndField) {
  struct Case {
    const char* component;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {R"({ "type": "UI_Speechbubble" })",
       {"field '_scaler': is not set", "field '_textMesh': is not set", "field '_image': is not set",
        "field '_tailImage': is not set", "field '_layoutElement': is not set"}},
      {R"({ "type": "SpeechbubbleHandler" })",
       {"field '_dialogueCanvas': is not set", "field '_speechbubbleTemplate': is not set"}},
      {R"({ "type": "DialogueHandler" })",
       {"field '_speechbubbleHandler': is not set", "field '_eventsHandler': is not set"}},
      {R"({ "type": "DialogueEvent_EnableGameObject" })", {"field '_Enable': is not set"}},
      {R"({ "type": "DialogueEvent_InvokeEvent" })", {"field '_event': has no call"}},
      {R"({ "type": "DialogueEvent_PlaceNoteSelection" })",
       {"field '_placeSelectionHere': is not set", "field '_selectionMaterial': is not set"}},
      {R"({ "type": "SpeechbubbleClickHighlighter" })",
       {"field '_dialogueCanvas': is not set", "field '_highlightTemplate': is not set"}},
      {R"({ "type": "SpeechbubbleScaleVisualiser" })", {"field '_speechbubbleTemplate': is not set"}},
  };
  for (const Case& c : cases) ExpectContentErrors(c.component, c.messages);
}

// An empty identity or pool is reported as a warning and does not count as a load error, so such a
// scene still loads with errors at 0.
TEST_F(DialogueContentTest, IdentitiesAndLookAlikesWithoutTheirPoolsAreWarnedAbout) {
  int errors = 0;
  Scene* s = GetContent().LoadSceneText(R"({ "objects": [ { "id": "chick", "components": [ { "type": "Speaker_Kueken" } ] },
      { "id": "twin", "components": [ { "type": "Speaker_MultipleEntitites" } ] } ] })",
                                        "speakers.json", -1, &errors, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "speakers.json: object 'chick': Speaker_Kueken: field '_kueken': is empty"), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "object 'twin': Speaker_MultipleEntitites: field '_entities': is empty"), 1);
  auto* silent = GetContent().CreateAsset<SpeakerVisuals>("Silent");
  // The asset is made in code and has no file, so the check is run by hand. The context supplies
  // the path and component name that open the message.
  LoadContext ctx(GetContent(), "speakers/Silent.json");
  ctx.SetComponent("SpeakerVisuals");
  ContentCheck check(ctx, nullptr);
  silent->CheckContent(check);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "speakers/Silent.json: SpeakerVisuals: field 'Clips': is empty"), 1)
      << Logs().Text();
}

TEST_F(DialogueContentTest, EveryLineKeyIsCheckedInEveryLocale) {
  auto* story = GetContent().CreateAsset<StoryWrapper>("partial");
  // The new wrapper borrows the compiled story of the fixture and differs only in its table. That
  // is why the message names partial.json as the asset and dialogue.json as the story.
  story->Story = GetContent().LoadAsset<StoryWrapper>("assets/stories/dialogue.json")->Story;
  story->LocalizedStringTable = "partial";  // holds chat_1 only
  LoadContext ctx(GetContent(), "assets/stories/partial.json");
  ctx.SetComponent("StoryWrapper");
  ContentCheck check(ctx, nullptr);
  story->CheckContent(check);
  EXPECT_EQ(Logs().Count(LogLevel::Error,
                         "assets/stories/partial.json: StoryWrapper: field 'LocalizedStringTable': story "
                         "'stories/dialogue.json' knot 'chat': key 'chat_2' is missing from table 'partial' in 'de'"),
            1)
      << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "key 'chat_1'"), 0);
  // A second missing key, in another knot and another locale, shows that the check goes on after
  // its first finding and does not stop at one language.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "knot 'walk_end': key 'walk_6' is missing from table 'partial' in 'en'"), 1);
  // The fixture's own table has every key in both locales.
  Logs().Clear();
  GetContent().LoadAsset<StoryWrapper>("assets/stories/dialogue.json")->CheckContent(check);
  EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();
}

}  // namespace
