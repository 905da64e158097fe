/*
 * Adds the dialogue and story components to the given registry in one pass, each class paired with
 * a text equal to its own name. StoryWrapper is not among them, so a registry that has to know it
 * as well also needs a call to RegisterStoryTypes.
 */
#include "story/story.h"

void RegisterDialogueTypes(TypeRegistry& r) {
  // StoryWrapper::CheckSpeakers asks for the asset files of this type by the same text, so
  // renaming it here means renaming it there too.
  r.Add<SpeakerVisuals>("SpeakerVisuals");
  r.Add<Speaker>("Speaker");
  r.Add<Speaker_Kueken>("Speaker_Kueken");
  r.Add<Speaker_MultipleEntitites>("Speaker_MultipleEntitites");
  r.Add<DynamicSpeechSynth>("DynamicSpeechSynth");
  r.Add<UI_Speechbubble>("UI_Speechbubble");
  r.Add<SpeechbubbleHandler>("SpeechbubbleHandler");
  r.Add<SpeechbubbleClickHighlighter>("SpeechbubbleClickHighlighter");
  r.Add<ClickHighlighter>("ClickHighlighter");
  r.Add<SpeechbubbleScaleVisualiser>("SpeechbubbleScaleVisualiser");
  r.Add<DialogueHandler>("DialogueHandler");
  r.Add<RegisterDialogueHandler>("RegisterDialogueHandler");
  r.Add<DialogueEventsHandler>("DialogueEventsHandler");
  r.Add<DialogueEvent>("DialogueEvent");
  r.Add<DialogueEvent_EnableGameObject>("DialogueEvent_EnableGameObject");
  r.Add<DialogueEvent_InvokeEvent>("DialogueEvent_InvokeEvent");
  r.Add<DialogueEvent_PlaceNoteSelection>("DialogueEvent_PlaceNoteSelection");
  r.Add<UUID>("UUID");

  r.Add<FinishedKnotCondition>("FinishedKnotCondition");
  r.Add<DialogueHinter>("DialogueHinter");
  r.Add<UI_SpeechbubbleHint>("UI_SpeechbubbleHint");
  r.Add<VisibilityByCharacterOnScreen>("VisibilityByCharacterOnScreen");
  r.Add<UI_PointToTransform>("UI_PointToTransform");
  r.Add<StoryCollider>("StoryCollider");
  r.Add<StoryColliderStaysActive>("StoryColliderStaysActive");
  r.Add<DisableColliderOnStory>("DisableColliderOnStory");
  r.Add<HintingAnimal>("HintingAnimal");
  r.Add<DialogueOnStart>("DialogueOnStart");
  r.Add<ConditionalDialogueStarter>("ConditionalDialogueStarter");
  r.Add<RecurringDialogue>("RecurringDialogue");
  r.Add<OneLiner>("OneLiner");
  // Abstract, since its Trigger is pure virtual: no object can be of exactly this type. The two
  // entries below are the concrete triggers built on it.
  r.Add<StoryTrigger>("StoryTrigger");
  r.Add<StoryTrigger_DisableGameObject>("StoryTrigger_DisableGameObject");
  r.Add<StoryTrigger_RaiseEvent>("StoryTrigger_RaiseEvent");
  r.Add<ListenToStoryVariable>("ListenToStoryVariable");
  r.Add<SetStoryVariableByWorldFact>("SetStoryVariableByWorldFact");
}
