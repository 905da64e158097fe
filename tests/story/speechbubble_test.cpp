// One speech bubble: the reveal's timing, skips, letter pops, following the speaker
// with hysteresis, the tail table, the hint colours and the width by text size.

#include <cmath>

#include "dialogue_fixture.h"

namespace {

void ExpectColor(Color got, Color want) {
  EXPECT_NEAR(got.r, want.r, 1e-5);
  EXPECT_NEAR(got.g, want.g, 1e-5);
  EXPECT_NEAR(got.b, want.b, 1e-5);
  EXPECT_NEAR(got.a, want.a, 1e-5);
}

class SpeechbubbleTest : public DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    LoadDialogue();
    bubble_ = Bubble(1);
    ASSERT_NE(bubble_, nullptr);
    counts_ = bubble_->OnMaxVisibleCharactersChanged.Subscribe([this](int n) { shown_.push_back({Time::GameTime(), n}); });
    stops_ = bubble_->StoppingDisplayLine.Subscribe([this](UI_Speechbubble*) { stopped_.push_back(Time::GameTime()); });
  }
  void Open(const std::string& line) {
    start_ = Time::GameTime();
    bubble_->Owner().SetActive(true);
    bubble_->Open(SpeakerOf("frog"), line, std::make_unique<DialogueSpeechbubbleBehaviour>(), [this] { ++callbacks_; });
  }
  // Steps in milliseconds until `seconds` after the opening.
  void RunTo(double seconds) {
    while (Time::GameTime() - start_ < seconds - 1e-9) StepDt(0.001f);
  }
  double Since(double t) const { return t - start_; }

  struct Shown {
    double at;
    int count;
  };
  UI_Speechbubble* bubble_ = nullptr;
  Subscription counts_, stops_;
  std::vector<Shown> shown_;
  std::vector<double> stopped_;
  int callbacks_ = 0;
  double start_ = 0;
};

TEST_F(SpeechbubbleTest, HiYouRevealsInAThirdOfASecondAfterTheScaleIn) {
  Open("Hi, you.");
  RunTo(1.0);
  ASSERT_EQ(shown_.size(), 8u);
  // H at the end of the 0.5 s scale-in; then 0.025 s per character, 0.15 s more after the comma.
  const double expected[] = {0.5, 0.525, 0.55, 0.725, 0.75, 0.775, 0.8, 0.825};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown_[i].count, static_cast<int>(i) + 1);
    EXPECT_NEAR(Since(shown_[i].at), expected[i], 0.004);
  }
  ASSERT_EQ(stopped_.size(), 1u);
  EXPECT_NEAR(Since(stopped_[0]), 0.85, 0.004);  // no pause after the final full stop
  EXPECT_EQ(callbacks_, 1);
  EXPECT_FALSE(bubble_->DisplayLineRoutineIsRunning());
  EXPECT_EQ(bubble_->Text()->MaxVisibleCharacters(), 8);
  EXPECT_EQ(bubble_->Owner().GetTransform().LocalScale().x, 1.0f);
}

TEST_F(SpeechbubbleTest, EmptyLineEndsAtOnceAfterTheDelay) {
  Open("");
  RunTo(0.49);
  EXPECT_TRUE(stopped_.empty());
  EXPECT_TRUE(bubble_->DisplayLineRoutineIsRunning());
  RunTo(0.51);
  EXPECT_EQ(stopped_.size(), 1u);
  EXPECT_EQ(callbacks_, 1);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(SpeechbubbleTest, SkipDuringTheDelayShowsTheWholeLineWhenTheDelayEnds) {
  Open("Hi, you.");
  RunTo(0.2);
  bubble_->SkipLineRoutine();
  EXPECT_EQ(stopped_.size(), 1u) << "raised at the request";
  EXPECT_EQ(bubble_->Text()->MaxVisibleCharacters(), 0);
  RunTo(0.51);
  EXPECT_EQ(bubble_->Text()->MaxVisibleCharacters(), 8);
  EXPECT_TRUE(shown_.empty()) << "no character was revealed one by one";
  EXPECT_EQ(stopped_.size(), 2u);
  EXPECT_EQ(callbacks_, 1);
}

TEST_F(SpeechbubbleTest, LetterPopsRiseAndSettleAndTheSettingSwitchesThemOff) {
  Open("Hi, you.");
  RunTo(0.51);
  ASSERT_EQ(bubble_->ActiveAnimations().size(), 1u);
  // After the frame's update pass, the popping H sits raised above its laid-out place.
  UiText* text = bubble_->Text();
  const TextCharacterInfo& h = text->Characters()[0];
  const std::vector<Vector3>& v = text->Block().Meshes()[static_cast<size_t>(h.meshIndex)].vertices;
  EXPECT_GT(v[static_cast<size_t>(h.vertexIndex) + QuadBottomLeft].y, h.bottomLeft.y + 2.0f);
  RunTo(1.1);
  EXPECT_TRUE(bubble_->ActiveAnimations().empty()) << "each pop lasts 0.2 s";
  // Settled: the next regeneration shows the letter at its place.
  const TextCharacterInfo& settled = text->Characters()[0];
  EXPECT_NEAR(text->Block().Meshes()[static_cast<size_t>(settled.meshIndex)]
                  .vertices[static_cast<size_t>(settled.vertexIndex) + QuadBottomLeft].y,
              settled.bottomLeft.y, 1e-3);

  // Off: no pops, the same timing.
  AccessibilityData off = settings_->GetData();
  off._speechbubbleAnimation = false;
  settings_->UpdateData(off);
  shown_.clear();
  stopped_.clear();
  bubble_->Owner().SetActive(false);
  Open("Hi, you.");
  RunTo(0.6);
  EXPECT_TRUE(bubble_->ActiveAnimations().empty());
  RunTo(1.0);
  ASSERT_EQ(stopped_.size(), 1u);
  EXPECT_NEAR(Since(stopped_[0]), 0.85, 0.004);
  EXPECT_EQ(shown_.size(), 8u);
}

TEST_F(SpeechbubbleTest, BubbleChangesSidesOnlyPastTheHysteresis) {
  // Frog stands at (-2, 0); its below offset is -0.3, so the threshold lies at -0.4.
  Open("Hi");
  Transform& cam = Find("Main Camera")->GetTransform();
  struct Case {
    float cameraY;
    bool above;
  };
  // Coming from above, the camera must pass -0.5 (-0.4 - 0.1); from below, -0.3.
  const Case cases[] = {{0, true}, {-0.45f, true}, {-0.49f, true}, {-0.51f, false},
                        {-0.35f, false}, {-0.31f, false}, {-0.29f, true}, {-0.4f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cameraY);
    cam.SetPosition({0, c.cameraY, -10});
    Step();
    EXPECT_EQ(bubble_->TailBelowSpeaker(), c.above);
    EXPECT_EQ(FindComponent<RectTransform>("UI_Speechbubble1")->Pivot().y, c.above ? 0.0f : 1.0f);
  }
  // The camera's centre lies right of the frog: the tail at the bubble's right end.
  EXPECT_TRUE(bubble_->TailLeftOfSpeaker());
  // The body's pivot stands on the anchor's screen point (frog + above offset (0, 1.4)).
  Camera* camera = Camera::Main();
  Vector2 anchor = camera->WorldToScreenPoint({-2, 1.4f, 0}).XY();
  Vector3 body = Find("UI_Speechbubble1")->GetTransform().Position();
  EXPECT_NEAR(body.x, anchor.x, 0.01);
  EXPECT_NEAR(body.y, anchor.y, 0.01);
}

TEST_F(SpeechbubbleTest, TailTable) {
  // Body 320 x 96, tip offset 40.
  struct Case {
    bool below, left;
    Vector2 position;
    float scaleX, scaleY;
  };
  const Case cases[] = {{true, true, {280, 13}, -1, 1},
                        {true, false, {40, 13}, 1, 1},
                        {false, true, {280, 83}, -1, -1},
                        {false, false, {40, 83}, 1, -1}};
  auto* tail = FindComponent<RectTransform>("tail");
  ASSERT_NE(tail, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.below) + std::to_string(c.left));
    bubble_->PlaceTail(c.below, c.left);
    EXPECT_EQ(tail->AnchoredPosition(), c.position);
    EXPECT_EQ(tail->GetTransform().LocalScale().x, c.scaleX);
    EXPECT_EQ(tail->GetTransform().LocalScale().y, c.scaleY);
  }
}

TEST_F(SpeechbubbleTest, HintsShowAtOnceAndTheMutedOneIsPaler) {
  ExpectColor(MutedHintSpeechbubbleBehaviour::Muted({0, 0, 1, 1}), {0.5f, 0.5f, 1, 1});
  bubble_->Owner().SetActive(true);
  bubble_->Open(SpeakerOf("owl"), "Hoo", std::make_unique<MutedHintSpeechbubbleBehaviour>(), nullptr);
  EXPECT_EQ(TextOf(bubble_), "Hoo");
  EXPECT_FALSE(bubble_->DisplayLineRoutineIsRunning());
  // Owl: bubble (0.35, 0.25, 0.5, 1), white text.
  ExpectColor(bubble_->GetImage()->GetColor(), {0.675f, 0.625f, 0.75f, 1});
  EXPECT_EQ(bubble_->TailImage()->GetColor(), bubble_->GetImage()->GetColor());
  EXPECT_EQ(bubble_->Text()->GetColor(), (Color{1, 1, 1, 1}));
  // Newt has no tail.
  bubble_->Open(SpeakerOf("newt"), "Hm", std::make_unique<HintSpeechbubbleBehaviour>(), nullptr);
  EXPECT_FALSE(Find("tail")->ActiveSelf());
  ExpectColor(bubble_->GetImage()->GetColor(), {1, 0.8f, 0.6f, 1});
}

TEST_F(SpeechbubbleTest, WidthFollowsTheTextSize) {
  bubble_->Owner().SetActive(true);
  auto* element = FindComponent<LayoutElement>("text");
  struct Case {
    float textSize, width;
  };
  for (Case c : {Case{1.0f, 240}, Case{1.5f, 300}, Case{2.0f, 360}, Case{3.0f, 360}}) {
    SCOPED_TRACE(c.textSize);
    AccessibilityData d = settings_->GetData();
    d._textSizeMultiplier = c.textSize;
    settings_->UpdateData(d);
    EXPECT_FLOAT_EQ(element->_preferredWidth, c.width);
  }
  // A closed bubble does not follow; it takes the width when it opens again.
  bubble_->Owner().SetActive(false);
  AccessibilityData d = settings_->GetData();
  d._textSizeMultiplier = 1.5f;
  settings_->UpdateData(d);
  EXPECT_FLOAT_EQ(element->_preferredWidth, 360);
  bubble_->Owner().SetActive(true);
  EXPECT_FLOAT_EQ(element->_preferredWidth, 300);
}

}  // namespace
