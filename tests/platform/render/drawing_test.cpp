// Pixels of off-screen frames: layer order, flips, tints, materials, override
// blocks, lines, particles and the contrast adjustment.

#include "render_fixture.h"

namespace {

class DrawingTest : public RenderTest {
 protected:
  void SetUp() override {
    width_ = 80;
    height_ = 80;
    RenderTest::SetUp();
    // 80 px over 10 units: 8 px per unit, world origin at pixel (40, 40).
    SceneObject* c = SceneObject::Create("cam");
    c->SetTag("MainCamera");
    c->GetTransform().SetPosition({0, 0, -10});
    cam_ = c->AddComponent<Camera>();
    cam_->_backgroundColor = {0, 0, 0, 1};
  }
  SpriteRenderer* AddSprite(const std::string& name, Sprite s, Vector3 pos, const char* layer = "Default",
                            int order = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform().SetPosition(pos);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->SetSprite(s);
    r->SetSortingLayerName(layer);
    r->SetSortingOrder(order);
    return r;
  }
  Camera* cam_ = nullptr;
};

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

TEST_F(DrawingTest, HigherLayerCoversLowerWhateverTheOrder) {
  AddSprite("top", SolidSprite(kRed), {0, 0, 0}, "Objects", -10);
  AddSprite("bottom", SolidSprite(kGreen), {0.5f, 0, 0}, "Default", 10);
  Draw();
  EXPECT_EQ(Pixel(40, 40), kRed);     // overlap: the "Objects" sprite
  EXPECT_EQ(Pixel(47, 40), kGreen);   // only the lower sprite reaches here
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);  // background
}

TEST_F(DrawingTest, FlipAndTint) {
  // Left half red, right half blue.
  std::vector<uint32_t> px(8 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[static_cast<size_t>(y * 8 + x)] = x < 4 ? kRed : kBlue;
  Sprite s;
  s.texture = MakeTexture(8, 8, px);
  s.region = Rect(0, 0, 8, 8);
  s.pixelsPerUnit = 8;
  SpriteRenderer* r = AddSprite("s", s, {0, 0, 0});
  Draw();
  EXPECT_EQ(Pixel(37, 40), kRed);
  EXPECT_EQ(Pixel(42, 40), kBlue);
  r->SetFlipX(true);
  r->SetColor({1, 1, 1, 0.5f});
  Draw();
  EXPECT_EQ(Red(Pixel(42, 40)), 128);  // red, half transparent over black
  EXPECT_EQ(Blue(Pixel(37, 40)), 128);
}

TEST_F(DrawingTest, RotatedSpriteCoversItsTurnedSquare) {
  SpriteRenderer* r = AddSprite("s", SolidSprite(kWhite, 8, 8, 1), {0, 0, 0});  // 8 units wide: 64 px
  r->GetTransform().SetEulerAngles({0, 0, 45});
  Draw();
  EXPECT_EQ(Pixel(40, 40), kWhite);
  EXPECT_EQ(Pixel(40, 74), kWhite);        // the diamond's top tip reaches ~45 px up
  EXPECT_EQ(Pixel(10, 70), 0xFF000000u);   // a corner the unrotated square would cover
}

TEST_F(DrawingTest, OverrideBlockChangesOneRendererAndSharedMaterialChangesAll) {
  auto* hint = GetContent().CreateAsset<Material>("hint");
  hint->_effect = "hint";
  hint->SetFloat("_Alpha", 1);
  SpriteRenderer* a = AddSprite("a", SolidSprite(kWhite), {-2, 0, 0});
  SpriteRenderer* b = AddSprite("b", SolidSprite(kWhite), {2, 0, 0});
  a->SetSharedMaterial(hint);
  b->SetSharedMaterial(hint);

  MaterialPropertyBlock block;
  a->GetPropertyBlock(block);
  block.SetFloat("_Alpha", 0);
  a->SetPropertyBlock(block);
  Draw();
  EXPECT_EQ(Pixel(24, 40), 0xFF000000u);  // a faded out by its block
  EXPECT_EQ(Pixel(56, 40), kWhite);
  EXPECT_FLOAT_EQ(hint->GetFloat("_Alpha"), 1);  // the shared material is untouched

  hint->SetFloat("_Alpha", 0.5f);
  Draw();
  EXPECT_EQ(Red(Pixel(56, 40)), 128);
  EXPECT_EQ(Pixel(24, 40), 0xFF000000u);

  // An instance material affects its renderer only.
  b->GetMaterial()->SetFloat("_Alpha", 1);
  EXPECT_FLOAT_EQ(hint->GetFloat("_Alpha"), 0.5f);
  Draw();
  EXPECT_EQ(Pixel(56, 40), kWhite);
}

TEST_F(DrawingTest, NoteTileIndexPicksTheCellOfTheSheet) {
  // A 2 x 2 tile sheet: red, green / blue, white.
  std::vector<uint32_t> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px[static_cast<size_t>(y * 16 + x)] = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
  Texture* sheet = MakeTexture(16, 16, px);
  auto* note = GetContent().CreateAsset<Material>("note");
  note->_effect = "note";
  note->SetInt("_TileColumns", 2);
  Sprite s;
  s.texture = sheet;
  s.region = Rect(0, 0, 16, 16);
  s.pixelsPerUnit = 16;
  SpriteRenderer* r = AddSprite("note", s, {0, 0, 0});
  r->SetSharedMaterial(note);
  MaterialPropertyBlock block;
  for (auto [tile, colour] : std::vector<std::pair<int, uint32_t>>{{0, kRed}, {1, kGreen}, {2, kBlue}, {3, kWhite}}) {
    block.SetInt("_TileIndex", tile);
    r->SetPropertyBlock(block);
    Draw();
    EXPECT_EQ(Pixel(40, 40), colour) << "tile " << tile;
  }
}

TEST_F(DrawingTest, NoteBelowTheWaterLineIsTinted) {
  auto* note = GetContent().CreateAsset<Material>("water note");
  note->_effect = "note";
  SpriteRenderer* r = AddSprite("note", SolidSprite(kWhite, 16, 16, 4), {0, 0, 0});  // 4 x 4 units
  r->SetSharedMaterial(note);
  note->SetFloat("_Waterline", 0);
  Draw();
  uint32_t above = Pixel(40, 50), below = Pixel(40, 30);
  EXPECT_EQ(above, kWhite);
  EXPECT_LT(Red(below), 200);
  EXPECT_GT(Blue(below), Red(below));
}

TEST_F(DrawingTest, MaterialEffectsReadTheirProperties) {
  // A white 2 x 2-unit sprite at (2, 0) through each effect; the red channel at its centre.
  struct Case {
    const char* effect;
    std::vector<std::pair<const char*, float>> floats;
    Vector4 vevazu;  // "_VevazuPosition"
    int minRed, maxRed;
  };
  const Case cases[] = {
      {"sprite", {}, {}, 255, 255},
      {"hint", {{"_Alpha", 0.25f}}, {}, 60, 68},
      {"selection", {{"_Alpha", 0}, {"_SelectionTimer", 1}}, {}, 0, 0},
      {"blackscreen", {{"_CanvasAlpha", 1}}, {}, 0, 0},
      {"blackscreen", {{"_CanvasAlpha", 0}}, {}, 0, 0},  // nothing drawn: the black background
      {"darkness", {{"_SightRadius", 0.1f}}, {2, 0, 0, 0}, 255, 255},     // the frog stands on it
      {"darkness", {{"_SightRadius", 0.1f}}, {-4, 0, 0, 0}, 0, 0},        // out of sight
      {"darkness", {{"_SightRadius", 0.1f}, {"_Mask", 1}}, {-4, 0, 0, 0}, 255, 255},  // unmasked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    auto* m = GetContent().CreateAsset<Material>(c.effect);
    m->_effect = c.effect;
    for (auto& [name, v] : c.floats) m->SetFloat(name, v);
    m->SetVector("_VevazuPosition", c.vevazu);
    SpriteRenderer* r = AddSprite("probe", SolidSprite(kWhite, 16, 16, 8), {2, 0, 0});
    r->SetSharedMaterial(m);
    Draw();
    int red = Red(Pixel(56, 40));
    EXPECT_GE(red, c.minRed);
    EXPECT_LE(red, c.maxRed);
    Object::Destroy(&r->Owner());
    GetEngine().FlushDestroyed();
  }
  // Sticker shine and note glow brighten a grey sprite (the glow by its own texture).
  for (const char* effect : {"sticker", "note"}) {
    auto* m = GetContent().CreateAsset<Material>(effect);
    m->_effect = effect;
    SpriteRenderer* r = AddSprite("probe", SolidSprite(0xFF808080u, 16, 16, 8), {2, 0, 0});
    r->SetSharedMaterial(m);
    Draw();
    int plain = Red(Pixel(56, 40));
    m->SetFloat(std::string(effect) == "sticker" ? "_ShineIntensity" : "_Glow", 1);
    Draw();
    EXPECT_GT(Red(Pixel(56, 40)), plain + 60) << effect;
    Object::Destroy(&r->Owner());
    GetEngine().FlushDestroyed();
  }
}

TEST_F(DrawingTest, UnknownEffectDrawsPlainAndWarnsOnce) {
  auto* m = GetContent().CreateAsset<Material>("odd");
  m->_effect = "holographic";
  AddSprite("s", SolidSprite(kGreen), {0, 0, 0})->SetSharedMaterial(m);
  Draw();
  Draw();
  EXPECT_EQ(Pixel(40, 40), kGreen);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "unknown effect \"holographic\""), 1);
}

TEST_F(DrawingTest, ContrastAdjustmentStretchesAroundMidGrey) {
  AddSprite("grey", SolidSprite(0xFFBFBFBFu), {0, 0, 0});  // 0.75 grey
  auto* volume = SceneObject::Create("volume")->AddComponent<PostProcessVolume>();
  Draw();
  EXPECT_EQ(Red(Pixel(40, 40)), 0xBF);
  volume->SetColorAdjustmentsActive(true);
  volume->SetContrast(50);  // factor 1.5
  Draw();
  EXPECT_NEAR(Red(Pixel(40, 40)), 223, 1);  // (0.749 - 0.5) * 1.5 + 0.5
  EXPECT_EQ(Red(Pixel(5, 5)), 0);
}

TEST_F(DrawingTest, LinesAndParticlesDraw) {
  SceneObject* lo = SceneObject::Create("line");
  auto* line = lo->AddComponent<LineRenderer>();
  line->SetPositions({{-4, -3, 0}, {4, -3, 0}});
  line->_startWidth = line->_endWidth = 0.5f;
  SceneObject* po = SceneObject::Create("sparks");
  po->GetTransform().SetPosition({0, 2, 0});
  auto* ps = po->AddComponent<ParticleSystem>();
  ps->_startSpeed = 0;
  ps->_startSize = 1;
  ps->_rateOverTime = 0;
  ps->Emit(3);
  EXPECT_EQ(ps->ParticleCount(), 3);
  Draw();
  EXPECT_EQ(Pixel(40, 40 - 24), kWhite);  // on the line
  EXPECT_EQ(Pixel(40, 40 + 16), kWhite);  // the particles' square
  EXPECT_EQ(Pixel(40, 40), 0xFF000000u);
}

TEST_F(DrawingTest, ParticlesEmitMoveAndDie) {
  SceneObject* po = SceneObject::Create("sparks");
  auto* ps = po->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->IsPlaying());  // play on awake
  ps->Stop();
  ps->_startLifetime = 0.5f;
  ps->Emit(4);
  std::vector<Particle> parts;
  ASSERT_EQ(ps->GetParticles(parts), 4);
  for (auto& p : parts) p.velocity = {2, 0, 0};
  parts[0].startSize = 3;
  ps->SetParticles(parts);
  ps->Simulate(0.25f);
  ps->GetParticles(parts);
  EXPECT_NEAR(parts[0].position.x, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(parts[0].startSize, 3);
  ps->Simulate(0.3f);
  EXPECT_EQ(ps->ParticleCount(), 0);
  ps->_rateOverTime = 10;
  ps->Play();
  ps->Simulate(1.0f);
  EXPECT_EQ(ps->ParticleCount(), 10);
}

TEST_F(DrawingTest, RenderFrameIntervalSkipsFrames) {
  Render().SetRenderFrameInterval(2);
  int64_t before = Render().FramesRendered();
  Step(6);
  EXPECT_EQ(Render().FramesRendered() - before, 3);
  Render().SetRenderFrameInterval(0);
  Step(4);
  EXPECT_EQ(Render().FramesRendered() - before, 7);
}

}  // namespace
