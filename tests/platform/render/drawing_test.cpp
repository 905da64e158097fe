// Pixels of off-screen frames: layer order, flips, tints, materials, override
// blocks, lines, particles and the contrast adjustment.

#include <cmath>
#include <set>
#include <vector>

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

TEST_F(DrawingTest, ASpriteTiltedByADegreeOrTwoTurnsAsAWholeWithoutASeam) {
  // Each texel of a 64 x 64 picture names itself (red = 4 x column, green = 4 x
  // row), drawn one texel a pixel and tilted by 1.5 degrees: along a pixel row the
  // texel row read changes where the turned picture's rows cross it, at a column
  // that differs from row to row. (SDL's software rotated blit kept each half of
  // such a picture in place and set the halves a pixel apart: every row changed at
  // the centre column, a seam through a tilted note.)
  std::vector<uint32_t> px(64 * 64);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) px[y * 64 + x] = 0xFF0000FFu | (x * 4) << 16 | (y * 4) << 8;
  Sprite s;
  s.texture = MakeTexture(64, 64, px);
  s.region = Rect(0, 0, 64, 64);
  s.pixelsPerUnit = 8;
  SpriteRenderer* r = AddSprite("note", s, {0, 0, 0});
  r->GetTransform().SetEulerAngles({0, 0, 1.5f});
  Draw();
  std::set<int> changeColumns;
  int changes = 0, atTheCentre = 0;
  for (int y = 16; y < 64; ++y)
    for (int x = 16; x < 64; ++x)
      if (Green(Pixel(x, y)) != Green(Pixel(x - 1, y))) {
        ++changes;
        changeColumns.insert(x);
        atTheCentre += x >= 39 && x <= 41;
      }
  EXPECT_GE(changes, 20);
  EXPECT_GE(changeColumns.size(), 6u);
  EXPECT_LT(atTheCentre, changes / 2);
  // The picture is whole: its centre texel at the centre, a corner's texel near that corner.
  EXPECT_NEAR(Red(Pixel(40, 40)) / 4, 32, 1);
  EXPECT_NEAR(Green(Pixel(40, 40)) / 4, 31, 1);  // rows run top-down
  EXPECT_NEAR(Red(Pixel(10, 70)) / 4, 2, 1);
  EXPECT_NEAR(Green(Pixel(10, 70)) / 4, 1, 1);
}

TEST_F(DrawingTest, SpritesSetEdgeToEdgeAtFractionalPixelsLeaveNoGap) {
  // Tiles 1.3 units (10.4 px) wide and high, side by side and one above the
  // other: their shared edges fall between pixel centres. Cutting each tile's
  // position and size to whole pixels apart had left a column of background
  // between some neighbours.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 2; ++j)
      AddSprite("tile", SolidSprite(kWhite, 13, 13, 10), {-3.25f + 1.3f * static_cast<float>(i), 0.65f * (j ? 1.f : -1.f), 0});
  Draw();
  for (int x = 12; x < 68; ++x) EXPECT_EQ(Pixel(x, 40), kWhite) << "column " << x;
  for (int y = 32; y < 48; ++y) EXPECT_EQ(Pixel(20, y), kWhite) << "row " << y;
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

TEST_F(DrawingTest, SilhouetteFillsTheShapeWithTheTintAndFollowsPixelChanges) {
  // Left half opaque red, right half transparent: the silhouette is the left half in the tint.
  std::vector<uint32_t> px(8 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[static_cast<size_t>(y * 8 + x)] = x < 4 ? kRed : 0u;
  Sprite s;
  s.texture = MakeTexture(8, 8, px);
  s.region = Rect(0, 0, 8, 8);
  s.pixelsPerUnit = 8;
  auto* m = GetContent().CreateAsset<Material>("outline");
  m->_effect = "silhouette";
  m->_color = {0, 1, 0, 1};
  SpriteRenderer* r = AddSprite("outline copy", s, {0, 0, 0});
  r->SetSharedMaterial(m);
  Draw();
  EXPECT_EQ(Pixel(37, 40), kGreen) << "the red is dropped, the tint fills the shape";
  EXPECT_EQ(Pixel(42, 40), 0xFF000000u) << "transparent stays transparent";
  r->SetColor({1, 1, 1, 0.5f});
  Draw();
  EXPECT_NEAR(Green(Pixel(37, 40)), 128, 1) << "the renderer's alpha fades it";
  EXPECT_EQ(Red(Pixel(37, 40)), 0);
  // New pixels on the right half: the silhouette is made again.
  std::vector<uint32_t> right(4 * 8, kBlue);
  s.texture->UpdatePixels(4, 0, 4, 8, right.data());
  r->SetColor({1, 1, 1, 1});
  Draw();
  EXPECT_EQ(Pixel(42, 40), kGreen);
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
  parts[0].SetStartSize(3);
  ps->SetParticles(parts);
  ps->Simulate(0.25f);
  ps->GetParticles(parts);
  EXPECT_NEAR(parts[0].position.x, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(parts[0].StartSize(), 3);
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

// Left half red, right half green: a texture whose mirroring shows.
std::vector<uint32_t> RedGreen(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = x < w / 2 ? kRed : kGreen;
  return px;
}

TEST_F(DrawingTest, ParticleShapeScaleMirrorsEmissionAndLifetimeVelocityAddsPerAxis) {
  SceneObject* po = SceneObject::Create("dust");
  auto* ps = po->AddComponent<ParticleSystem>();
  ps->Stop();
  ps->_shapeRadius = 1;
  ps->_shapeAngle = 120;
  std::vector<Particle> plain, mirrored;
  Random::InitState(7);
  ps->Emit(5);
  ps->GetParticles(plain);
  ps->Clear();
  ps->_shapeScale = {-1, 1, 1};
  Random::InitState(7);  // the same draws, mirrored
  ps->Emit(5);
  ps->GetParticles(mirrored);
  ASSERT_EQ(mirrored.size(), plain.size());
  bool anyX = false;
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_NEAR(mirrored[i].position.x, -plain[i].position.x, 1e-5f);
    EXPECT_NEAR(mirrored[i].position.y, plain[i].position.y, 1e-5f);
    EXPECT_NEAR(mirrored[i].velocity.x, -plain[i].velocity.x, 1e-5f);
    EXPECT_NEAR(mirrored[i].velocity.y, plain[i].velocity.y, 1e-5f);
    anyX = anyX || std::fabs(plain[i].velocity.x) > 0.1f;
  }
  EXPECT_TRUE(anyX) << "the draws must leave the axis for the mirror to show";

  // A range per axis, drawn once per particle and kept for its life.
  ps->Clear();
  ps->_shapeRadius = 0;
  ps->_startSpeed = 0;
  ps->_velocityOverLifetime._x = {2, 3};
  ps->_velocityOverLifetime._y = {-1, -1};
  ps->Emit(20);
  std::vector<Particle> parts;
  ps->GetParticles(parts);
  for (const Particle& p : parts) {
    EXPECT_GE(p.animatedVelocity.x, 2);
    EXPECT_LE(p.animatedVelocity.x, 3);
    EXPECT_FLOAT_EQ(p.animatedVelocity.y, -1);
  }
  ps->Simulate(0.5f);
  ps->GetParticles(parts);
  EXPECT_NEAR(parts[0].position.y, -0.5f, 1e-5f);
  EXPECT_NEAR(parts[0].position.x, parts[0].animatedVelocity.x * 0.5f, 1e-5f);
}

TEST_F(DrawingTest, ParticleWithNegativeWidthDrawsMirroredAtItsSize) {
  Sprite s;
  s.texture = MakeTexture(8, 8, RedGreen(8, 8));
  s.region = Rect(0, 0, 8, 8);
  s.pixelsPerUnit = 8;
  SceneObject* po = SceneObject::Create("flake");
  auto* ps = po->AddComponent<ParticleSystem>();
  ps->Stop();
  ps->_sprite = s;
  ps->_startSpeed = 0;
  ps->_fadeOut = false;
  ps->Emit(1);
  std::vector<Particle> parts;
  ps->GetParticles(parts);
  parts[0].startSize3D = {2, 1, 1};  // 16 x 8 pixels around the origin
  ps->SetParticles(parts);
  Draw();
  EXPECT_EQ(Pixel(34, 40), kRed);
  EXPECT_EQ(Pixel(46, 40), kGreen);
  EXPECT_EQ(Pixel(40, 46), 0xFF000000u) << "only one unit high";
  parts[0].startSize3D.x = -2;
  ps->SetParticles(parts);
  Draw();
  EXPECT_EQ(Pixel(34, 40), kGreen);
  EXPECT_EQ(Pixel(46, 40), kRed);
}

TEST_F(DrawingTest, LineShowsItsTextureStretchedOrTiledBySpriteSize) {
  // An 8-unit line along y = 0 (64 px from x = 8 to 72), one unit wide.
  auto* m = GetContent().CreateAsset<Material>("lights");
  m->SetTexture("_BaseMap", MakeTexture(8, 8, RedGreen(8, 8)));
  SceneObject* lo = SceneObject::Create("chain");
  auto* line = lo->AddComponent<LineRenderer>();
  line->SetPositions({{-4, 0, 0}, {0, 0, 0}, {4, 0, 0}});
  line->_startWidth = line->_endWidth = 1;
  line->SetSharedMaterial(m);
  struct Case {
    const char* name;
    float spriteSize;  // 0: no "_SpriteSize"
    bool inBlock;
    std::vector<std::pair<float, uint32_t>> samples;  // world x, colour
  };
  const Case cases[] = {
      {"stretched once", 0, false, {{-3.5f, kRed}, {-0.5f, kRed}, {0.5f, kGreen}, {3.5f, kGreen}}},
      {"a tile every 2 units", 2, true, {{-3.5f, kRed}, {-2.5f, kGreen}, {-1.5f, kRed}, {0.5f, kRed}, {3.5f, kGreen}}},
      {"a tile every 3 units, across the corner", 3, false,
       {{-3.5f, kRed}, {-2.0f, kGreen}, {-0.5f, kRed}, {0.0f, kRed}, {1.5f, kGreen}, {2.5f, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaterialPropertyBlock block;
    m->_properties = MaterialProperties{};
    m->SetTexture("_BaseMap", MakeTexture(8, 8, RedGreen(8, 8)));
    if (c.spriteSize > 0 && c.inBlock) block.SetVector("_SpriteSize", {c.spriteSize, 1, 0, 0});
    if (c.spriteSize > 0 && !c.inBlock) m->SetVector("_SpriteSize", {c.spriteSize, 1, 0, 0});
    line->SetPropertyBlock(block);
    Draw();
    for (auto [x, colour] : c.samples) {
      uint32_t p = Pixel(40 + static_cast<int>(x * 8), 40);
      if (colour == kRed) EXPECT_GT(Red(p), 200) << "at x " << x;
      else EXPECT_GT(Green(p), 200) << "at x " << x;
    }
  }
}

TEST_F(DrawingTest, TimerEffectFillsClockwiseFromTheTopAtItsAlpha) {
  // A white 4 x 4-unit square at the origin (32 px); one sample per quarter.
  auto* m = GetContent().CreateAsset<Material>("timer");
  m->_effect = "timer";
  SpriteRenderer* r = AddSprite("hideout timer", SolidSprite(kWhite, 8, 8, 2), {0, 0, 0});
  r->SetSharedMaterial(m);
  struct Case {
    float timer, alpha;
    int topRight, bottomRight, bottomLeft, topLeft;  // red channel
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0, 0},         {0.25f, 1, 255, 0, 0, 0},     {0.5f, 1, 255, 255, 0, 0},
      {0.75f, 1, 255, 255, 255, 0}, {1, 1, 255, 255, 255, 255}, {1, 0.5f, 128, 128, 128, 128},
      {1.5f, 1, 255, 255, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "_timer " << c.timer << " _alpha " << c.alpha);
    MaterialPropertyBlock block;
    block.SetFloat("_timer", c.timer);
    block.SetFloat("_alpha", c.alpha);
    r->SetPropertyBlock(block);
    Draw();
    EXPECT_NEAR(Red(Pixel(48, 48)), c.topRight, 2);
    EXPECT_NEAR(Red(Pixel(48, 32)), c.bottomRight, 2);
    EXPECT_NEAR(Red(Pixel(32, 32)), c.bottomLeft, 2);
    EXPECT_NEAR(Red(Pixel(32, 48)), c.topLeft, 2);
  }
}

}  // namespace
