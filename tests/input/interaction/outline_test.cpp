// The outline of a highlighted object on its own: what the copies take from the
// outlined sprite, the fades at 1.25 per second with their endings, and where a
// copy stands around the sprite.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/easing.h"
#include "input/input_game.h"
#include "support/game_test.h"

namespace {

class OutlineTest : public GameTest {
 protected:
  void SetUp() override {
    contentRoot_ = kInputGame;
    RegisterInputGameTypes(Registry());
    GameTest::SetUp();
    // A bush whose sprite sits on a child, turned and scaled; the outline from the game's template.
    LoadScene(R"({"objects": [
      {"id": "bush", "transform": {"position": [2, 1, 0]}},
      {"id": "leaves", "parent": "bush", "transform": {"position": [0, 0.5, 0], "rotation": 30, "scale": [2, 3, 1]},
       "components": [{"type": "SpriteRenderer", "fields": {"_sprite": "sprites/frog.json#frog_1", "_flipX": true}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    outline = GetContent().Instantiate(TemplateRef{"templates/outline.json"}, {0, 0, 0});
    ASSERT_NE(outline, nullptr);
    outliner = outline->GetComponent<InteractableOutliner>();
    ASSERT_NE(outliner, nullptr);
    // Collects the object passed with each request, so the tests can check both how often a
    // release was asked for and for which outline.
    released = outliner->OnRequestingRelease.Subscribe([this](SceneObject* o) { releasedWith.push_back(o); });
  }
  // The index is not checked, so it must be within the outliner's list; the first test expects
  // eight copies.
  InteractableOutlineSprite* Copy(int i) const { return outliner->_sprites[static_cast<size_t>(i)].Get(); }

  SceneObject* outline = nullptr;
  InteractableOutliner* outliner = nullptr;
  std::vector<SceneObject*> releasedWith;
  // Declared after the vector its handler fills, so it is destroyed first.
  Subscription released;
};

TEST_F(OutlineTest, CopiesTakeTheSpriteFlipsAndScaleAndTheRootItsPose) {
  // The outliner is given the bush, which has no sprite itself, and must find the one on its
  // child. That child then becomes the target. The scale goes to the copies, while the rotation
  // goes to the outline's root.
  outliner->SetUp(Find("bush"));
  const SpriteRenderer* leaves = FindComponent<SpriteRenderer>("leaves");
  ASSERT_EQ(outliner->_sprites.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const SpriteRenderer* copy = Copy(i)->_spriteRenderer.Get();
    EXPECT_TRUE(copy->GetSprite().IsValid());
    EXPECT_TRUE(copy->GetSprite() == leaves->GetSprite());
    EXPECT_TRUE(copy->FlipX());
    EXPECT_FALSE(copy->FlipY());
    EXPECT_EQ(Copy(i)->_spriteScale, (Vector3{2, 3, 1}));
    EXPECT_FLOAT_EQ(Copy(i)->_offset, 0.15f) << "every copy's offset is the outline's thickness";
  }
  EXPECT_EQ(outliner->Target(), Find("leaves"));
  EXPECT_NEAR(outline->GetTransform().LocalEulerAngles().z, 30, 1e-3);
  Step();
  // The bush stands at y = 1 and the leaves 0.5 above it, hence 1.5.
  EXPECT_NEAR(outline->GetTransform().Position().y, 1.5f, 1e-5) << "the root follows the sprite's world position";
}

TEST_F(OutlineTest, AnObjectWithoutASpriteGetsNoOutline) {
  SceneObject* bare = SceneObject::Create("bare");
  outliner->SetUp(bare);
  // Longer than a whole fade-in, so an alpha still at 0 means that no fade ever began.
  StepSeconds(1);
  EXPECT_EQ(outliner->Alpha(), 0.0f);
  EXPECT_EQ(outliner->Target(), nullptr);
}

TEST_F(OutlineTest, FadesTakePointEightSecondsAndEndAsAsked) {
  outliner->SetUp(Find("bush"));
  StepSeconds(0.4f);
  EXPECT_NEAR(outliner->Alpha(), 0.5f, 0.03f);
  EXPECT_NEAR(Copy(3)->_strengthNormalized, outliner->Alpha(), 1e-6);
  // Together 0.82 seconds, which at 1.25 per second would reach 1.025. The exact comparison shows
  // that the value is held at 1.
  StepSeconds(0.42f);
  EXPECT_EQ(outliner->Alpha(), 1.0f);
  EXPECT_FALSE(outliner->IsFadingIn());

  // A release fades out and then asks once, with the outline's object; a second
  // request while fading does not restart the fade.
  outliner->RequestRelease();
  StepSeconds(0.4f);
  outliner->RequestRelease();
  EXPECT_TRUE(releasedWith.empty());
  // Had the second request begun the fade again from full, about 0.47 would be left here and no
  // release would have been asked for.
  StepSeconds(0.42f);
  ASSERT_EQ(releasedWith.size(), 1u);
  EXPECT_EQ(releasedWith[0], outline);
  EXPECT_EQ(outliner->Alpha(), 0.0f);
}

TEST_F(OutlineTest, ARequestDuringTheFadeInTurnsItAround) {
  outliner->SetUp(Find("bush"));
  StepSeconds(0.2f);
  const float reached = outliner->Alpha();
  outliner->RequestRelease();
  EXPECT_FALSE(outliner->IsFadingIn());
  // After 0.2 seconds alpha is about 0.25, which takes only another 0.2 seconds to fade. The extra
  // 0.05 allows for frame steps; a fade from full strength would need 0.8 and not be done yet.
  StepSeconds(reached / 1.25f + 0.05f);
  EXPECT_EQ(releasedWith.size(), 1u) << "the fade-out starts from where the fade-in was";
}

TEST_F(OutlineTest, SetInactiveFadesOutAndSwitchesTheOutlineOff) {
  outliner->SetUp(Find("bush"));
  StepSeconds(0.9f);
  outliner->SetInactive();
  // About 0.375 of the strength is left, so the object must still be active. It is switched off
  // only when the fade ends, and no release is asked for on this way out.
  StepSeconds(0.5f);
  EXPECT_TRUE(outline->ActiveSelf());
  StepSeconds(0.4f);
  EXPECT_FALSE(outline->ActiveSelf());
  EXPECT_TRUE(releasedWith.empty());
  // Switched off it shows nothing: a release then asks at once.
  outliner->RequestRelease();
  EXPECT_EQ(releasedWith.size(), 1u);
}

TEST_F(OutlineTest, ACopyCirclesOnItsNoiseAndGrowsWithTheEasedStrength) {
  outliner->SetUp(Find("bush"));
  InteractableOutlineSprite* copy = Copy(2);  // start angle 90
  EXPECT_GE(copy->_randomNoiseOffset, 0.0f);
  EXPECT_LE(copy->_randomNoiseOffset, 512.0f);
  for (float strength : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(strength);
    copy->SetStrengthNormalized(strength);
    // Strength and position are set by hand and checked before time moves on, so the expected
    // values below use the same game time as the copy.
    copy->UpdatePosition();
    const float t = static_cast<float>(Time::GameTime());
    const Vector3 root = outline->GetTransform().Position();
    const float a = (90 + t * 5) * Maths::Deg2Rad;
    const float n = Maths::PerlinNoise(copy->_randomNoiseOffset + root.x + t * 0.1f,
                                       copy->_randomNoiseOffset + root.y + t * 0.1f);
    const Vector3 p = copy->GetTransform().LocalPosition();
    // Sine gives x and cosine gives y, so the angle runs from the upward axis: at 90 degrees the
    // copy is pushed sideways. Strength 0 puts it exactly on the root.
    EXPECT_NEAR(p.x, std::sin(a) * n * 0.15f * strength, 1e-5);
    EXPECT_NEAR(p.y, std::cos(a) * n * 0.15f * strength, 1e-5);
    EXPECT_EQ(p.z, 0.0f);
    const float grown = Easing::easeOutBack(0, 1, strength);
    EXPECT_NEAR(copy->GetTransform().LocalScale().y, 3 * grown, 1e-5);
    // Moves the clock on, so the next strength is checked at another angle and another place in
    // the noise.
    Step(7);
  }
  // Half way in, easeOutBack has already passed the full size.
  EXPECT_GT(Easing::easeOutBack(0, 1, 0.5f), 1.0f);
}

}  // namespace
