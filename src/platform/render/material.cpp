// Material properties, materials and the built-in material effects.
//
// There are no shaders: an effect turns one quad plus its material's values into
// one or more plain draws (tinted, split, overlaid additively).

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/render/render.h"

float MaterialProperties::GetFloat(const std::string& name, float fallback) const {
  if (auto it = floats_.find(name); it != floats_.end()) return it->second;
  if (auto it = ints_.find(name); it != ints_.end()) return static_cast<float>(it->second);
  return fallback;
}
int MaterialProperties::GetInt(const std::string& name, int fallback) const {
  if (auto it = ints_.find(name); it != ints_.end()) return it->second;
  if (auto it = floats_.find(name); it != floats_.end()) return static_cast<int>(std::lround(it->second));
  return fallback;
}
Color MaterialProperties::GetColor(const std::string& name, Color fallback) const {
  if (auto it = colors_.find(name); it != colors_.end()) return it->second;
  if (auto it = vectors_.find(name); it != vectors_.end()) return {it->second.x, it->second.y, it->second.z, it->second.w};
  return fallback;
}
Vector4 MaterialProperties::GetVector(const std::string& name, Vector4 fallback) const {
  if (auto it = vectors_.find(name); it != vectors_.end()) return it->second;
  if (auto it = colors_.find(name); it != colors_.end()) return {it->second.r, it->second.g, it->second.b, it->second.a};
  return fallback;
}
Texture* MaterialProperties::GetTexture(const std::string& name, Texture* fallback) const {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  return fallback;
}
void MaterialProperties::MergeFrom(const MaterialProperties& o) {
  for (auto& [k, v] : o.floats_) floats_[k] = v;
  for (auto& [k, v] : o.ints_) ints_[k] = v;
  for (auto& [k, v] : o.colors_) colors_[k] = v;
  for (auto& [k, v] : o.vectors_) vectors_[k] = v;
  for (auto& [k, v] : o.textures_) textures_[k] = v;
}

bool FieldTraits<MaterialProperties>::Read(const ContentValue& v, MaterialProperties& out, LoadContext& ctx) {
  if (!v.IsObject()) {
    ctx.Error("expected an object of named properties, got " + v.KindName());
    return false;
  }
  bool ok = true;
  for (const std::string& key : v.Keys()) {
    ContentValue p = v[key];
    if (p.IsIntegerLiteral()) {  // 1 is an int property, 1.0 a float one
      out.SetInt(key, static_cast<int>(p.AsInteger()));
    } else if (p.IsNumber()) {
      out.SetFloat(key, static_cast<float>(p.AsNumber()));
    } else if (p.IsArray() && p.Size() == 4) {
      float f[4] = {0, 0, 0, 0};
      for (size_t i = 0; i < 4; ++i) f[i] = p[i].IsNumber() ? static_cast<float>(p[i].AsNumber()) : 0.0f;
      bool isColor = key.size() >= 5 && key.compare(key.size() - 5, 5, "Color") == 0;
      if (isColor) out.SetColor(key, {f[0], f[1], f[2], f[3]});
      else out.SetVector(key, {f[0], f[1], f[2], f[3]});
    } else if (p.IsString()) {
      Texture* t = Texture::Load(p.AsString());
      if (!t) {
        ctx.Error("property '" + key + "': cannot load texture \"" + p.AsString() + "\"");
        ok = false;
        continue;
      }
      out.SetTexture(key, t);
    } else {
      ctx.Error("property '" + key + "': expected a number, 4 numbers or a texture path, got " + p.KindName());
      ok = false;
    }
  }
  return ok;
}

void Material::SetColor(const std::string& name, Color v) {
  if (name == "_BaseColor" || name == "_Color") _color = v;
  else _properties.SetColor(name, v);
}
Color Material::GetColor(const std::string& name) const {
  if (name == "_BaseColor" || name == "_Color") return _color;
  return _properties.GetColor(name);
}
Texture* Material::MainTexture() const {
  if (Texture* t = _properties.GetTexture("_BaseMap")) return t;
  if (Texture* t = _properties.GetTexture("_MainTex")) return t;
  if (_texture.empty()) return nullptr;
  return Texture::Load(_texture);
}
std::unique_ptr<Material> Material::Clone() const {
  auto m = std::make_unique<Material>();
  m->SetName(Name() + " (Instance)");
  m->_effect = _effect;
  m->_texture = _texture;
  m->_color = _color;
  m->_properties = _properties;
  return m;
}

// ---------------------------------------------------------------------------

float MaterialDrawContext::Float(const std::string& name, float fallback) const {
  if (block && (block->HasFloat(name) || block->HasInt(name))) return block->GetFloat(name);
  if (material) return material->_properties.GetFloat(name, fallback);
  return fallback;
}
int MaterialDrawContext::Int(const std::string& name, int fallback) const {
  if (block && (block->HasInt(name) || block->HasFloat(name))) return block->GetInt(name);
  if (material) return material->_properties.GetInt(name, fallback);
  return fallback;
}
Color MaterialDrawContext::ColorOf(const std::string& name, Color fallback) const {
  if (block && (block->HasColor(name) || block->HasVector(name))) return block->GetColor(name);
  if (material) {
    if (name == "_BaseColor" || name == "_Color") return material->_color;
    return material->_properties.GetColor(name, fallback);
  }
  return fallback;
}
Vector4 MaterialDrawContext::VectorOf(const std::string& name, Vector4 fallback) const {
  if (block && (block->HasVector(name) || block->HasColor(name))) return block->GetVector(name);
  if (material) return material->_properties.GetVector(name, fallback);
  return fallback;
}

namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
float Clamp01(float v) { return Maths::Clamp01(v); }

// The base colour: quad colour × the material tint × a block's "_Color"/"_BaseColor".
Color BaseColor(const MaterialDrawContext& c) {
  Color col = c.quad.color;
  if (c.material) col = Mul(col, c.material->_color);
  if (c.block) {
    if (c.block->HasColor("_Color")) col = Mul(col, c.block->GetColor("_Color"));
    if (c.block->HasColor("_BaseColor")) col = Mul(col, c.block->GetColor("_BaseColor"));
  }
  return col;
}

void DrawPlain(MaterialDrawContext& c, Color color, BlendMode blend = BlendMode::Alpha) {
  QuadDraw q = c.quad;
  q.color = color;
  q.blend = blend;
  c.context.DrawQuad(q);
}

// An additive copy of the quad (glow and shine).
void DrawOverlay(MaterialDrawContext& c, Color color, float intensity) {
  if (intensity <= 0.001f) return;
  color.a = Clamp01(intensity) * color.a;
  DrawPlain(c, color, BlendMode::Additive);
}

void SpriteEffect(MaterialDrawContext& c) { DrawPlain(c, BaseColor(c)); }

void AdditiveEffect(MaterialDrawContext& c) { DrawPlain(c, BaseColor(c), BlendMode::Additive); }

// Notes: a tile of the tile sheet chosen by "_TileIndex" (or "_TilePosition") over a
// grid of "_TileColumns" × "_TileRows"; a glow "_Glow" 0..1; a water line
// "_Waterline" (world y) under which the note is tinted blue.
void NoteEffect(MaterialDrawContext& c) {
  Texture* tex = c.quad.texture;
  int tile = c.Int("_TileIndex", c.Int("_TilePosition", -1));
  int cols = c.Int("_TileColumns", 0);
  if (tex && tile >= 0 && cols > 0) {
    int rows = c.Int("_TileRows", cols);
    float w = float(tex->Width()) / float(cols), h = float(tex->Height()) / float(rows > 0 ? rows : 1);
    c.quad.source = Rect(float(tile % cols) * w, float(tile / cols) * h, w, h);
  }
  Color base = BaseColor(c);
  bool hasWater = (c.block && c.block->HasFloat("_Waterline")) ||
                  (c.material && c.material->_properties.HasFloat("_Waterline"));
  if (hasWater && c.camera) {
    float line = c.Float("_Waterline");
    float bottom = c.worldCorners[0].y, top = c.worldCorners[3].y;
    Color under = {base.r * 0.55f, base.g * 0.75f, base.b * 0.95f, base.a};
    if (top <= line) {
      DrawPlain(c, under);
    } else if (bottom >= line || top - bottom <= 1e-6f) {
      DrawPlain(c, base);
    } else {
      // Split the quad at the water line (the part below gets the water tint).
      float f = (line - bottom) / (top - bottom);
      Rect src = c.quad.source.width > 0 ? c.quad.source
                                          : Rect(0, 0, tex ? float(tex->Width()) : 1, tex ? float(tex->Height()) : 1);
      QuadDraw lower = c.quad, upper = c.quad;
      Vector2 midL = c.quad.corners[0] + (c.quad.corners[3] - c.quad.corners[0]) * f;
      Vector2 midR = c.quad.corners[1] + (c.quad.corners[2] - c.quad.corners[1]) * f;
      lower.corners[2] = midR; lower.corners[3] = midL;
      upper.corners[0] = midL; upper.corners[1] = midR;
      // Source rows run top-down; with flipY the bottom of the quad shows the top rows.
      float splitRows = src.height * (c.quad.flipY ? f : 1 - f);
      Rect srcTop(src.x, src.y, src.width, splitRows), srcBottom(src.x, src.y + splitRows, src.width, src.height - splitRows);
      lower.source = c.quad.flipY ? srcTop : srcBottom;
      upper.source = c.quad.flipY ? srcBottom : srcTop;
      lower.color = under;
      upper.color = base;
      c.context.DrawQuad(lower);
      c.context.DrawQuad(upper);
    }
  } else {
    DrawPlain(c, base);
  }
  DrawOverlay(c, {1.0f, 0.95f, 0.7f, 1.0f}, c.Float("_Glow", 0) * 0.6f);
}

// The selection marker: visibility "_Alpha", hold progress "_SelectionTimer" shown as a brightening.
void SelectionEffect(MaterialDrawContext& c) {
  Color base = BaseColor(c);
  base.a *= Clamp01(c.Float("_Alpha", 1));
  DrawPlain(c, base);
  DrawOverlay(c, {1, 1, 1, base.a}, c.Float("_SelectionTimer", 0) * 0.35f);
}

// Hints: "_Alpha" 0..1 fades, above 1 (up to 2) brightens.
void HintEffect(MaterialDrawContext& c) {
  float a = c.Float("_Alpha", 1);
  Color base = BaseColor(c);
  base.a *= Clamp01(a);
  DrawPlain(c, base);
  if (a > 1) DrawOverlay(c, {1, 1, 1, 1}, (a - 1) * base.a);
}

// The dark level: only a circle of sight around "_VevazuPosition" shows the note; the
// radius "_SightRadius" (and "_SightRadiusFadeOut") is a fraction of the view height
// (at the note's depth for a perspective camera). A mask value "_Mask" of 1 shows
// the note whatever the distance.
void DarknessEffect(MaterialDrawContext& c) {
  Color base = BaseColor(c);
  float vis = 1;
  if (c.camera) {
    Vector4 frog = c.VectorOf("_VevazuPosition");
    Vector3 centre = (c.worldCorners[0] + c.worldCorners[2]) * 0.5f;
    float viewHeight = c.camera->ViewHeightAt(c.camera->Depth(centre));
    float radius = c.Float("_SightRadius", 0.3f) * viewHeight;
    float fade = c.Float("_SightRadiusFadeOut", 0) * viewHeight + 0.25f;
    float d = Vector2::Distance(centre.XY(), {frog.x, frog.y});
    float sight = 1 - Clamp01((d - radius) / fade);
    vis = std::max(sight, Clamp01(c.Float("_Mask", 0)));
  }
  base.r *= vis;
  base.g *= vis;
  base.b *= vis;
  DrawPlain(c, base);
}

// The black screen: black at "_CanvasAlpha" (or "_Alpha").
void BlackscreenEffect(MaterialDrawContext& c) {
  float a = c.Float("_CanvasAlpha", c.Float("_Alpha", 1));
  Color base = BaseColor(c);
  DrawPlain(c, {0, 0, 0, base.a * Clamp01(a)});
}

// Stickers: an additive shine of "_ShineIntensity".
void StickerEffect(MaterialDrawContext& c) {
  Color base = BaseColor(c);
  DrawPlain(c, base);
  DrawOverlay(c, {1, 1, 1, base.a}, c.Float("_ShineIntensity", 0));
}

// Water: tinted, its top edge moving with a wave of "_WaveHeight" (world units).
void WaterEffect(MaterialDrawContext& c) {
  Color base = BaseColor(c);
  float k = Clamp01(c.Float("_WaterNegativeMultiply", 0.1f) * 4);
  Color tint = {base.r + (0.45f - base.r) * k, base.g + (0.7f - base.g) * k, base.b + (0.95f - base.b) * k, base.a};
  float wave = c.Float("_WaveHeight", 0);
  if (wave != 0 && c.camera) {
    float t = static_cast<float>(Time::GameTime()) * (1 + c.Float("_WaterLineAnimationSpeed", 0.1f) * 10);
    float px = wave * c.camera->PixelsPerUnitAt(c.camera->Depth((c.worldCorners[2] + c.worldCorners[3]) * 0.5f));
    c.quad.corners[2].y += std::sin(t * 2.1f) * px;
    c.quad.corners[3].y += std::sin(t * 2.1f + 1.3f) * px;
  }
  DrawPlain(c, tint);
}

// The hideout timer: a pie of the quad, clockwise from the top of its centre over
// "_timer" (0..1) of a full turn, at opacity "_alpha".
void TimerEffect(MaterialDrawContext& c) {
  float fill = Clamp01(c.Float("_timer", 0));
  if (fill <= 0) return;
  Color base = BaseColor(c);
  base.a *= Clamp01(c.Float("_alpha", 1));
  const QuadDraw& q = c.quad;
  Texture* tex = q.texture ? q.texture : Texture::White();
  Rect src = q.source.width > 0 && q.source.height > 0 ? q.source : Rect(0, 0, float(tex->Width()), float(tex->Height()));
  // A point at (u, v) over the quad from its bottom-left corner, with its texture coordinate.
  auto vertex = [&](float u, float v) {
    Vector2 p = q.corners[0] * ((1 - u) * (1 - v)) + q.corners[1] * (u * (1 - v)) + q.corners[2] * (u * v) +
                q.corners[3] * ((1 - u) * v);
    float tu = q.flipX ? 1 - u : u, tv = q.flipY ? v : 1 - v;
    return RenderVertex{p, base, {(src.x + tu * src.width) / float(tex->Width()),
                                  (src.y + tv * src.height) / float(tex->Height())}};
  };
  // The rim point at angle a (radians, clockwise from straight up) on the quad's edge.
  auto rim = [&](float a) {
    float dx = std::sin(a), dy = std::cos(a);
    float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
    return vertex(0.5f + dx * k, 0.5f + dy * k);
  };
  float end = fill * 2 * Maths::Pi;
  std::vector<RenderVertex> verts{vertex(0.5f, 0.5f), rim(0)};
  for (int corner = 0; corner < 4; ++corner) {
    float a = (0.25f + 0.5f * float(corner)) * Maths::Pi;  // the quad's corners lie at 45, 135, ... degrees
    if (a < end) verts.push_back(rim(a));
  }
  verts.push_back(rim(end));
  std::vector<int> idx;
  for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
  c.context.DrawGeometry(tex, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()),
                         q.blend);
}

// The shape of a texture in white, each pixel keeping its alpha: made on first use and
// again once the texture's pixels change, then kept for the run (as the white texture).
// Several textures may share an address over a run, so the entry also checks the name
// and size.
Texture* SilhouetteOf(Texture* tex) {
  struct Entry {
    std::string name;
    int width = 0, height = 0;
    uint64_t version = 0;
    std::unique_ptr<Texture> white;
  };
  static std::unordered_map<const Texture*, Entry> cache;
  Entry& e = cache[tex];
  if (!e.white || e.version != tex->Version() || e.name != tex->Name() || e.width != tex->Width() ||
      e.height != tex->Height()) {
    std::vector<uint32_t> px(static_cast<size_t>(tex->Width()) * static_cast<size_t>(tex->Height()));
    for (int y = 0; y < tex->Height(); ++y)
      for (int x = 0; x < tex->Width(); ++x)
        px[static_cast<size_t>(y) * static_cast<size_t>(tex->Width()) + static_cast<size_t>(x)] =
            (tex->Pixel(x, y) & 0xFF000000u) | 0x00FFFFFFu;
    e = {tex->Name(), tex->Width(), tex->Height(), tex->Version(),
         Texture::FromPixels(tex->Width(), tex->Height(), px.data(), tex->Name() + " (silhouette)")};
  }
  return e.white.get();
}

// The sprite's shape filled with the tint (outlines and highlights): its colours are
// dropped, its alpha kept.
void SilhouetteEffect(MaterialDrawContext& c) {
  if (c.quad.texture) c.quad.texture = SilhouetteOf(c.quad.texture);
  DrawPlain(c, BaseColor(c));
}

struct EffectTable {
  std::unordered_map<std::string, MaterialEffects::Effect> effects;
  std::set<std::string> warned;
  EffectTable() {
    effects["sprite"] = SpriteEffect;
    effects["additive"] = AdditiveEffect;
    effects["note"] = NoteEffect;
    effects["selection"] = SelectionEffect;
    effects["hint"] = HintEffect;
    effects["darkness"] = DarknessEffect;
    effects["blackscreen"] = BlackscreenEffect;
    effects["sticker"] = StickerEffect;
    effects["water"] = WaterEffect;
    effects["timer"] = TimerEffect;
    effects["silhouette"] = SilhouetteEffect;
  }
};
EffectTable& Effects() {
  static EffectTable t;
  return t;
}

}  // namespace

void MaterialEffects::Register(const std::string& name, Effect effect) { Effects().effects[name] = std::move(effect); }

const MaterialEffects::Effect* MaterialEffects::Find(std::string_view name) {
  auto& t = Effects();
  auto it = t.effects.find(std::string(name));
  return it == t.effects.end() ? nullptr : &it->second;
}

void RenderContext::DrawWithMaterial(const QuadDraw& quad, const Material* material, const MaterialProperties* block,
                                     const Camera* camera, const Vector3* worldCorners) {
  MaterialDrawContext c{*this, camera, material, block, quad, {}};
  if (worldCorners)
    for (int i = 0; i < 4; ++i) c.worldCorners[i] = worldCorners[i];
  if (!c.quad.texture && material) c.quad.texture = material->MainTexture();
  const MaterialEffects::Effect* effect = nullptr;
  if (material && material->_effect != "sprite") {
    effect = MaterialEffects::Find(material->_effect);
    if (!effect) {
      auto& t = Effects();
      if (t.warned.insert(material->_effect).second)
        Log::Warning("Material '" + material->Name() + "': unknown effect \"" + material->_effect +
                     "\", drawn as a plain sprite");
    }
  }
  if (effect) (*effect)(c);
  else SpriteEffect(c);
}

void RenderContext::DrawSprite(const Sprite& sprite, const Rect& screen, Color color, const Material* material,
                               const MaterialProperties* block, bool flipX, bool flipY) {
  QuadDraw q;
  q.texture = sprite.texture;
  q.source = sprite.region;
  q.corners[0] = {screen.x, screen.y};
  q.corners[1] = {screen.XMax(), screen.y};
  q.corners[2] = {screen.XMax(), screen.YMax()};
  q.corners[3] = {screen.x, screen.YMax()};
  q.color = color;
  q.flipX = flipX;
  q.flipY = flipY;
  DrawWithMaterial(q, material, block, nullptr, nullptr);
}
