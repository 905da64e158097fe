// Sorting layers, renderers, sorting groups, sprites, meshes, lines, particles.

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

// ---------------------------------------------------------------------------
// Sorting layers.

namespace {
// Keeps the list of enabled renderers, sorts them for a camera and turns sprites, meshes, lines
// and particles into quads and triangles. Renderers join the list in OnEnable and leave it in
// OnDisable; the render system walks it each frame, culls by WorldBounds and calls Draw.
// SortForCamera compares layer, order and distance in turn, taking nested sorting groups from the
// outside in. Draw methods place their points in the world, have the camera project them and skip
// what it cannot project. A layer's position in LayerNames is both its id and its drawing rank.
const std::vector<std::string>& LayerNames() {
  static const std::vector<std::string> names = {"Default",         "Objects",        "Sprites",
                                                 "PickedUpNote",    "PickedUpObjects", "PickedUpSprites"};
  return names;
}

// An unknown name counts as layer 0. The warning comes once per owner and name, because the lookup
// runs for each sort key and would otherwise fill the log every frame.
int LayerIdFor(const std::string& name, const Object& owner) {
  int id = SortingLayers::NameToId(name);
  if (id < 0) {
    static std::vector<std::string> warned;
    std::string key = owner.Name() + "/" + name;
    if (std::find(warned.begin(), warned.end(), key) == warned.end()) {
      warned.push_back(key);
      Log::Warning("Renderer on '" + owner.Name() + "': unknown sorting layer \"" + name + "\", using \"Default\"");
    }
    return 0;
  }
  return id;
}
}  // namespace

int SortingLayers::Count() { return static_cast<int>(LayerNames().size()); }
const std::vector<std::string>& SortingLayers::Names() { return LayerNames(); }
// An id out of range gets a static empty string, so the returned reference is valid in either
// case; the SetSortingLayerId methods turn that into "Default".
const std::string& SortingLayers::Name(int id) {
  static const std::string none;
  return (id >= 0 && id < Count()) ? LayerNames()[static_cast<size_t>(id)] : none;
}
int SortingLayers::NameToId(std::string_view name) {
  auto& n = LayerNames();
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i] == name) return static_cast<int>(i);
  return -1;
}
// The drawing rank, higher on top. Id and rank are the same number, so only the range check
// remains, and an unknown id ranks with layer 0.
int SortingLayers::Value(int id) { return (id >= 0 && id < Count()) ? id : 0; }

// ---------------------------------------------------------------------------
// Renderer registry.

namespace {
std::vector<Renderer*>& RendererList() {
  static std::vector<Renderer*> list;
  return list;
}
}  // namespace

// This is the live list, in enabling order, so code walking it must not enable or disable
// renderers on the way.
const std::vector<Renderer*>& Renderer::All() { return RendererList(); }

// A renderer destroyed while still enabled has to leave the list, or All() would keep a dangling
// pointer.
Renderer::~Renderer() {
  if (listIndex_ >= 0) OnDisable();
}

// listIndex_ is the renderer's place in the list, or -1 when it is not there, which also stops it
// from being added twice.
void Renderer::OnEnable() {
  if (listIndex_ >= 0) return;
  auto& list = RendererList();
  listIndex_ = static_cast<int32_t>(list.size());
  list.push_back(this);
}

void Renderer::OnDisable() {
  if (listIndex_ < 0) return;
  auto& list = RendererList();
  // Keep enabling order: erase in place (the list is small relative to a frame's work).
  list.erase(list.begin() + listIndex_);
  // Those behind the gap have moved down by one. A stale index would make a later OnDisable erase
  // the wrong renderer.
  for (size_t i = static_cast<size_t>(listIndex_); i < list.size(); ++i) list[i]->listIndex_ = static_cast<int32_t>(i);
  listIndex_ = -1;
  // OnRender updates only listed renderers, so the flag would otherwise keep its last value.
  visible_ = false;
}

int Renderer::SortingLayerId() const { return LayerIdFor(_sortingLayer, Owner()); }
void Renderer::SetSortingLayerId(int id) {
  const std::string& n = SortingLayers::Name(id);
  _sortingLayer = n.empty() ? "Default" : n;
}

// Dropping the private copy makes the next GetMaterial clone the new material rather than return a
// copy of the old one.
void Renderer::SetSharedMaterial(Material* m) {
  instance_.reset();
  _material = m;
}

// Makes this renderer's own copy on the first call, so that changes to it do not reach others
// sharing the material. The renderer owns the copy, and SetSharedMaterial destroys it, so the
// pointer must not be kept beyond that.
Material* Renderer::GetMaterial() {
  if (!instance_) {
    if (Material* shared = _material.Get()) instance_ = shared->Clone();
    else {
      instance_ = std::make_unique<Material>();
      instance_->SetName(Owner().Name() + " (Instance)");
    }
  }
  return instance_.get();
}

int SortingGroup::SortingLayerId() const { return LayerIdFor(_sortingLayer, Owner()); }
void SortingGroup::SetSortingLayerId(int id) {
  const std::string& n = SortingLayers::Name(id);
  _sortingLayer = n.empty() ? "Default" : n;
}

// ---------------------------------------------------------------------------
// Sorting.

namespace {
// One step on the path from the outermost sorting group down to the renderer, with the values it
// is compared by at that depth.
struct SortLevel {
  int layer = 0, order = 0;
  uint64_t group = 0;  // 0 for the renderer itself
  float distance = 0;
  // An instance id as the last tie-breaker, which keeps the order of otherwise equal things the
  // same from frame to frame.
  uint64_t creation = 0;
};
struct SortKey {
  Renderer* renderer;
  std::vector<SortLevel> levels;  // outermost group first, the renderer last
};

// True when level a draws before level b.
bool LevelBefore(const SortLevel& a, const SortLevel& b) {
  // Each criterion counts only when those before it are equal: layer 2 with order -5 still draws
  // after layer 1 with order 99.
  if (a.layer != b.layer) return a.layer < b.layer;
  if (a.order != b.order) return a.order < b.order;
  if (a.distance != b.distance) return a.distance > b.distance;  // farther first
  return a.creation < b.creation;
}

// Skips the groups both keys share and compares where they part, so a group's members move as one
// against everything outside. With a group at order 1 and a lone renderer at order 2, a member of
// the group at order 50 still draws first, since 1 is compared with 2.
bool KeyBefore(const SortKey& a, const SortKey& b) {
  size_t i = 0;
  while (i < a.levels.size() && i < b.levels.size()) {
    const SortLevel &la = a.levels[i], &lb = b.levels[i];
    if (la.group != 0 && la.group == lb.group) {
      ++i;
      continue;
    }
    return LevelBefore(la, lb);
  }
  return a.renderer->InstanceId() < b.renderer->InstanceId();
}

// Walks from the renderer's own object up to the root, so a group on the same object counts too.
// Groups are found innermost first, hence the reversal.
SortKey MakeKey(Renderer* r, const Camera& camera) {
  SortKey k{r, {}};
  for (const Transform* t = &r->GetTransform(); t; t = t->Parent()) {
    for (auto* g : t->Owner().GetComponents<SortingGroup>()) {
      if (!g->Enabled()) continue;
      SortLevel l;
      l.layer = SortingLayers::Value(g->SortingLayerId());
      l.order = g->SortingOrder();
      l.group = g->InstanceId();
      // The group's own position gives the distance, so its members cannot be split by things
      // lying between them in depth.
      l.distance = camera.SortDistance(t->Position());
      l.creation = g->InstanceId();
      k.levels.push_back(l);
      // One group per object counts, the first enabled one.
      break;
    }
  }
  std::reverse(k.levels.begin(), k.levels.end());
  SortLevel self;
  self.layer = SortingLayers::Value(r->SortingLayerId());
  self.order = r->SortingOrder();
  self.distance = camera.SortDistance(r->GetTransform().Position());
  self.creation = r->InstanceId();
  // The renderer's own level has group 0, which ends the walk over shared groups in KeyBefore.
  k.levels.push_back(self);
  return k;
}
}  // namespace

// Builds each key once up front, as the sort compares a renderer many times and each key costs a
// walk up the hierarchy.
void SortForCamera(std::vector<Renderer*>& renderers, const Camera& camera) {
  std::vector<SortKey> keys;
  keys.reserve(renderers.size());
  for (Renderer* r : renderers) keys.push_back(MakeKey(r, camera));
  std::sort(keys.begin(), keys.end(), KeyBefore);
  for (size_t i = 0; i < keys.size(); ++i) renderers[i] = keys[i].renderer;
}

// ---------------------------------------------------------------------------
// Sprite renderer.

void SpriteRenderer::WorldCorners(Vector3 out[4]) const {
  // Without a valid sprite the size is zero and all four corners fall on the transform's position,
  // so WorldBounds still has a point to give.
  Vector2 size = _sprite.IsValid() ? _sprite.SizeInUnits() : Vector2{0, 0};
  // The pivot is a fraction of the size: at 0.5 a sprite 2 units wide runs from -1 to 1. The
  // corners follow in the order QuadDraw expects, starting at the bottom left.
  float left = -_sprite.pivot.x * size.x, bottom = -_sprite.pivot.y * size.y;
  const Transform& t = GetTransform();
  out[0] = t.TransformPoint({left, bottom, 0});
  out[1] = t.TransformPoint({left + size.x, bottom, 0});
  out[2] = t.TransformPoint({left + size.x, bottom + size.y, 0});
  out[3] = t.TransformPoint({left, bottom + size.y, 0});
}

Bounds SpriteRenderer::WorldBounds() const {
  Vector3 c[4];
  WorldCorners(c);
  return Bounds::Of(c, 4);
}

void SpriteRenderer::Draw(RenderContext& context, const Camera& camera) {
  if (!_sprite.IsValid()) return;
  Vector3 world[4];
  WorldCorners(world);
  QuadDraw q;
  if (!camera.WorldToScreenPoints(world, q.corners, 4)) return;
  q.texture = _sprite.texture;
  q.source = _sprite.region;
  q.color = _color;
  // Flips turn the picture within its corners; the corners, and with them the bounds, stay where
  // they are.
  q.flipX = _flipX;
  q.flipY = _flipY;
  context.DrawWithMaterial(q, SharedMaterial(), HasPropertyBlock() ? &PropertyBlock() : nullptr, &camera, world);
}

// ---------------------------------------------------------------------------
// Meshes.

std::shared_ptr<Mesh> Mesh::Quad(Vector2 size) {
  auto m = std::make_shared<Mesh>();
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  m->vertices = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
  // Texture rows run from the top down, so the bottom vertices take v = 1.
  m->uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  m->triangles = {0, 1, 2, 0, 2, 3};
  return m;
}

// Builds a quad from _quadSize only while no mesh is set.
const std::shared_ptr<Mesh>& MeshFilter::SharedMesh() {
  if (!mesh_) mesh_ = Mesh::Quad(_quadSize);
  return mesh_;
}

// Builds the mesh on first use and returns the same one from then on.
const std::shared_ptr<Mesh>& MeshAsset::GetMesh() {
  if (mesh_) return mesh_;
  mesh_ = std::make_shared<Mesh>();
  mesh_->vertices = _vertices;
  mesh_->uv = _uv;
  mesh_->colors = _colors;
  const int n = static_cast<int>(_vertices.size());
  // The bound i + 2 stops before an incomplete triple: with 7 indices i takes 0 and 3, and the
  // seventh is left out.
  for (size_t i = 0; i + 2 < _triangles.size(); i += 3) {
    const int a = _triangles[i], b = _triangles[i + 1], c = _triangles[i + 2];
    // Dropping such a triangle keeps the drawing code from reading beyond the vertices.
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    mesh_->triangles.insert(mesh_->triangles.end(), {a, b, c});
  }
  return mesh_;
}

// Reports what GetMesh and MeshRenderer::Draw put up with silently, so the messages have to stay
// in step with what those two do.
void MeshAsset::CheckContent(ContentCheck& check) const {
  if (_triangles.size() % 3 != 0)
    check.Error("_triangles", "holds " + std::to_string(_triangles.size()) +
                                  " indices, not whole triples; the last incomplete triangle is left out");
  for (int index : _triangles) {
    if (index < 0 || index >= static_cast<int>(_vertices.size())) {
      check.Error("_triangles", "index " + std::to_string(index) + " names no vertex (the mesh has " +
                                    std::to_string(_vertices.size()) + "); its triangle is left out");
      // One bad index is enough for the report; a mesh short of vertices could otherwise repeat it
      // for each triangle.
      break;
    }
  }
  if (!_uv.empty() && _uv.size() != _vertices.size())
    check.Error("_uv", "needs one entry per vertex (" + std::to_string(_vertices.size()) + "), not " +
                           std::to_string(_uv.size()) + "; vertices without one map to (0, 0)");
  if (!_colors.empty() && _colors.size() != _vertices.size())
    check.Error("_colors", "needs one entry per vertex (" + std::to_string(_vertices.size()) + "), not " +
                               std::to_string(_colors.size()) + "; vertices without one are white");
}

// Without a filter or vertices the bounds shrink to the transform's position. Otherwise each call
// transforms all vertices, so the cost grows with the mesh.
Bounds MeshRenderer::WorldBounds() const {
  auto* filter = GetComponent<MeshFilter>();
  const Vector3 at = GetTransform().Position();
  if (!filter) return Bounds::Of(&at, 1);
  const auto& mesh = filter->SharedMesh();
  if (!mesh || mesh->vertices.empty()) return Bounds::Of(&at, 1);
  std::vector<Vector3> w;
  w.reserve(mesh->vertices.size());
  for (auto& v : mesh->vertices) w.push_back(GetTransform().TransformPoint(v));
  return Bounds::Of(w.data(), static_cast<int>(w.size()));
}

void MeshRenderer::Draw(RenderContext& context, const Camera& camera) {
  auto* filter = GetComponent<MeshFilter>();
  if (!filter) return;
  const auto& mesh = filter->SharedMesh();
  if (!mesh) return;
  Material* mat = SharedMaterial();
  const MaterialPropertyBlock* block = HasPropertyBlock() ? &PropertyBlock() : nullptr;
  // The property block's texture wins over the material's, and within the block _BaseMap wins over
  // _MainTex, which is passed as the fallback.
  Texture* tex = block ? block->GetTexture("_BaseMap", block->GetTexture("_MainTex")) : nullptr;
  if (!tex && mat) tex = mat->MainTexture();
  // A four-vertex quad goes through the material effect like a sprite (notes are
  // quads); other meshes are drawn as plain tinted geometry.
  if (mesh->vertices.size() == 4 && mesh->uv.size() == 4 && mesh->triangles.size() == 6) {
    Vector3 world[4];
    QuadDraw q;
    q.texture = tex;
    for (int i = 0; i < 4; ++i) world[i] = GetTransform().TransformPoint(mesh->vertices[static_cast<size_t>(i)]);
    if (!camera.WorldToScreenPoints(world, q.corners, 4)) return;
    if (tex) {
      // The quad route wants a region in texels, so the box around the uv is scaled by the
      // texture's size: u from 0.25 to 0.5 on a texture 256 wide gives x 64 and width 64.
      float u0 = std::min({mesh->uv[0].x, mesh->uv[1].x, mesh->uv[2].x, mesh->uv[3].x});
      float u1 = std::max({mesh->uv[0].x, mesh->uv[1].x, mesh->uv[2].x, mesh->uv[3].x});
      float v0 = std::min({mesh->uv[0].y, mesh->uv[1].y, mesh->uv[2].y, mesh->uv[3].y});
      float v1 = std::max({mesh->uv[0].y, mesh->uv[1].y, mesh->uv[2].y, mesh->uv[3].y});
      q.source = Rect(u0 * tex->Width(), v0 * tex->Height(), (u1 - u0) * tex->Width(), (v1 - v0) * tex->Height());
    }
    q.color = _color;
    context.DrawWithMaterial(q, mat, block, &camera, world);
    return;
  }
  std::vector<Vector3> world(mesh->vertices.size());
  std::vector<Vector2> screen(mesh->vertices.size());
  for (size_t i = 0; i < world.size(); ++i) world[i] = GetTransform().TransformPoint(mesh->vertices[i]);
  if (!camera.WorldToScreenPoints(world.data(), screen.data(), static_cast<int>(world.size()))) return;
  std::vector<RenderVertex> verts;
  verts.reserve(mesh->vertices.size());
  Color tint = _color;
  // DrawGeometry takes no material, so its colour is multiplied into the vertices here.
  if (mat) tint = {tint.r * mat->_color.r, tint.g * mat->_color.g, tint.b * mat->_color.b, tint.a * mat->_color.a};
  for (size_t i = 0; i < mesh->vertices.size(); ++i) {
    // Colours and uv may be fewer than the vertices, hence the index checks before each read.
    Color c = i < mesh->colors.size() ? mesh->colors[i] : Color{};
    verts.push_back({screen[i],
                     {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a},
                     i < mesh->uv.size() ? mesh->uv[i] : Vector2{0, 0}});
  }
  context.DrawGeometry(tex ? tex : Texture::White(), verts.data(), static_cast<int>(verts.size()),
                       mesh->triangles.data(), static_cast<int>(mesh->triangles.size()));
}

// ---------------------------------------------------------------------------
// Lines.

Bounds LineRenderer::WorldBounds() const {
  const Vector3 at = GetTransform().Position();
  if (_positions.empty()) return Bounds::Of(&at, 1);
  std::vector<Vector3> w;
  for (auto& p : _positions) w.push_back(_useWorldSpace ? p : GetTransform().TransformPoint(p));
  // The strip reaches half its width to each side of the points, so the bounds grow by half the
  // larger end's width.
  return Bounds::Of(w.data(), static_cast<int>(w.size())).ExpandedXY(std::max(_startWidth, _endWidth) * 0.5f);
}

// Turns the points into a ribbon with a vertex on either side of each point and two triangles per
// segment. Only the points are projected; the width is added afterwards in pixels. A tile length
// cuts the ribbon into one quad per texture repeat.
void LineRenderer::Draw(RenderContext& context, const Camera& camera) {
  if (_positions.size() < 2) return;
  // The line's points in world space and on the screen, closed when looping.
  std::vector<Vector3> world;
  for (auto& p : _positions) world.push_back(_useWorldSpace ? p : GetTransform().TransformPoint(p));
  std::vector<Vector2> pts(world.size());
  if (!camera.WorldToScreenPoints(world.data(), pts.data(), static_cast<int>(world.size()))) return;
  // Closing the loop repeats the first point after projection, so segs below counts the closing
  // segment too.
  if (_loop) {
    world.push_back(world.front());
    pts.push_back(pts.front());
  }
  Material* mat = SharedMaterial();
  const MaterialPropertyBlock* block = HasPropertyBlock() ? &PropertyBlock() : nullptr;
  Texture* tex = block ? block->GetTexture("_BaseMap", block->GetTexture("_MainTex")) : nullptr;
  if (!tex && mat) tex = mat->MainTexture();
  float tile = 0;  // world units per repeat of the texture; 0 stretches it once
  if (tex) {
    if (block && (block->HasVector("_SpriteSize") || block->HasColor("_SpriteSize")))
      tile = block->GetVector("_SpriteSize").x;
    else if (mat)
      tile = mat->GetVector("_SpriteSize").x;
    // Written as !(tile > 0) so that NaN is caught as well, which tile <= 0 would let through.
    if (!(tile > 0) || !std::isfinite(tile)) tile = 0;
  }
  Color tint = mat ? mat->_color : Color{};
  // At least 1, because lines of fewer than two points returned above; the division by segs relies
  // on it.
  size_t segs = pts.size() - 1;
  // Per point: the side offset (normal of the averaged direction, no miter), the
  // colour and the world length from the first point.
  std::vector<Vector2> sides(pts.size());
  std::vector<Color> colors(pts.size());
  std::vector<float> along(pts.size(), 0);
  for (size_t i = 0; i < pts.size(); ++i) {
    // Counts points, not length: the middle one of three has t = 0.5 for width and colour, however
    // close it lies to one end.
    float t = float(i) / float(segs);
    // Widths are world units at the point's own depth (a perspective line thins away from the camera).
    float pxPerUnit = camera.PixelsPerUnitAt(camera.Depth(world[i]));
    // For example, a width of 0.2 units at 100 pixels per unit gives a half width of 10 pixels.
    float halfW = Maths::LerpUnclamped(_startWidth, _endWidth, t) * pxPerUnit * 0.5f;
    Color c = Color::Lerp(_startColor, _endColor, t);
    colors[i] = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    Vector2 dir;
    if (i == 0) dir = pts[1] - pts[0];
    else if (i == pts.size() - 1) dir = pts[i] - pts[i - 1];
    else dir = (pts[i + 1] - pts[i]).Normalized() + (pts[i] - pts[i - 1]).Normalized();
    // Turning (x, y) into (-y, x) gives the normal on the left of the line's direction.
    // Normalising before scaling keeps the half width the same whatever the length of dir.
    sides[i] = Vector2{-dir.y, dir.x}.Normalized() * halfW;
    if (i > 0) along[i] = along[i - 1] + Vector3::Distance(world[i], world[i - 1]);
  }
  float total = along.back();
  std::vector<RenderVertex> verts;
  std::vector<int> idx;
  // Both sides of one point of the strip, with the texture column u.
  auto addPair = [&](Vector2 p, Vector2 side, Color c, float u) {
    // v is 0 on the left edge of the line and 1 on the right, so the texture spans the line's
    // width.
    verts.push_back({p + side, c, {u, 0}});
    verts.push_back({p - side, c, {u, 1}});
  };
  auto joinLast = [&] {
    // Joins the last two pairs, so at least four vertices must be there. With six, b is 2 and the
    // triangles are 2, 3, 4 and 3, 5, 4.
    int b = static_cast<int>(verts.size()) - 4;
    idx.insert(idx.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
  };
  if (tile <= 0) {
    // One strip of shared points, the texture (if any) stretched along the whole line.
    for (size_t i = 0; i < pts.size(); ++i) {
      // When all points coincide total is 0, and u stays 0 instead of dividing by it.
      addPair(pts[i], sides[i], colors[i], total > 0 ? along[i] / total : 0);
      if (i > 0) joinLast();
    }
  } else {
    // A texture cannot wrap here, so every repeat is a quad of its own: each
    // segment is cut where a tile ends and each piece maps its part of 0..1.
    // (Absurdly small tiles are widened so a line never makes more than 4096.)
    tile = std::max(tile, total / 4096.0f);
    // Tiles are counted from the start of the whole line, so the pattern runs on across corners.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      float a = along[i], b = along[i + 1], len = b - a;
      // Repeated points make a segment without length, which has nothing to draw and would divide
      // by zero below.
      if (len <= 0) continue;
      float from = a;
      // k is the tile holding the segment's start. With tile 2 and a segment from 3 to 7, k starts
      // at 1 and the pieces are 3 to 4 with u 0.5 to 1, 4 to 6 with u 0 to 1, and 6 to 7 with u 0
      // to 0.5.
      for (float k = std::floor(a / tile); from < b; k += 1) {
        float tileStart = k * tile, to = std::min(b, tileStart + tile);
        // Rounding can put a tile's end at or before `from`; moving on to the next tile avoids an
        // empty or backward piece.
        if (to <= from) continue;
        float f0 = (from - a) / len, f1 = (to - a) / len;
        addPair(pts[i] + (pts[i + 1] - pts[i]) * f0, sides[i] + (sides[i + 1] - sides[i]) * f0,
                Color::Lerp(colors[i], colors[i + 1], f0), Maths::Clamp01((from - tileStart) / tile));
        addPair(pts[i] + (pts[i + 1] - pts[i]) * f1, sides[i] + (sides[i + 1] - sides[i]) * f1,
                Color::Lerp(colors[i], colors[i + 1], f1), Maths::Clamp01((to - tileStart) / tile));
        joinLast();
        from = to;
      }
    }
  }
  context.DrawGeometry(tex ? tex : Texture::White(), verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

// ---------------------------------------------------------------------------
// Particles.

void ParticleSystem::Awake() {
  if (_playOnAwake) Play();
}

void ParticleSystem::LateUpdate() { Simulate(Time::DeltaTime()); }

// Starts the clock and the emission debt afresh only when stopped; during play it changes nothing.
// Particles still alive are kept.
void ParticleSystem::Play() {
  if (!playing_) {
    playing_ = true;
    time_ = 0;
    emitDebt_ = 0;
  }
}

// Ends emission only: particles already out go on moving in Simulate until their lifetime is over,
// whereas Clear removes them at once.
void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

Particle ParticleSystem::NewParticle() {
  Particle p;
  Vector3 origin = GetTransform().Position();
  // The square root spreads the points evenly over the disc; a plain random radius would crowd
  // them at the centre.
  float a = Random::Range(0.0f, 2 * Maths::Pi), r = _shapeRadius * std::sqrt(Random::Value());
  p.position = origin + Vector3::Scale({std::cos(a) * r, std::sin(a) * r, 0}, _shapeScale);
  // Half the opening angle, measured from straight up: 90 spreads 45 degrees to each side, and 360
  // covers all directions.
  float half = Maths::Clamp(_shapeAngle, 0.0f, 360.0f) * 0.5f * Maths::Deg2Rad;
  float dirAngle = Maths::Pi * 0.5f + Random::Range(-half, half);
  // A negative shape scale mirrors the cone across that axis.
  Vector3 dir{std::cos(dirAngle) * Maths::Sign(_shapeScale.x), std::sin(dirAngle) * Maths::Sign(_shapeScale.y), 0};
  p.velocity = dir * _startSpeed;
  p.animatedVelocity = {_velocityOverLifetime._x.Draw(), _velocityOverLifetime._y.Draw(),
                        _velocityOverLifetime._z.Draw()};
  p.SetStartSize(_startSize);
  p.color = _startColor;
  // Draw divides by startLifetime when fading, so it is kept above zero.
  p.startLifetime = p.remainingLifetime = _startLifetime > 0 ? _startLifetime : 0.0001f;
  return p;
}

// Stops at _maxParticles; what does not fit is dropped, not saved for later.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < _maxParticles; ++i)
    particles_.push_back(NewParticle());
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
  out = particles_;
  return static_cast<int>(out.size());
}

// A negative count takes all of `in`, and one beyond its size is cut to it. _maxParticles is not
// applied here; Emit adds nothing until the number falls below it.
void ParticleSystem::SetParticles(const std::vector<Particle>& in, int count) {
  size_t n = count < 0 ? in.size() : std::min(in.size(), static_cast<size_t>(count));
  particles_.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
}

// Moves and ages the particles, removes the expired ones and only then emits, so a new particle is
// not aged by the step it is born in and freed places can be filled at once.
void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  for (auto& p : particles_) {
    p.velocity.y -= _gravity * dt;
    p.position += p.TotalVelocity() * dt;
    p.remainingLifetime -= dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.remainingLifetime <= 0; }),
                   particles_.end());
  if (!playing_) return;
  time_ += dt;
  // The debt carries fractions of a particle from step to step. At 10 per second and steps of
  // 0.016 it grows by 0.16, so the seventh step reaches 1.12, emits one and keeps 0.12.
  emitDebt_ += _rateOverTime * dt;
  int n = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(n);
  Emit(n);
  // Checked after Emit, so the step that reaches _duration still emits its share.
  if (!_looping && time_ >= _duration) playing_ = false;
}

Bounds ParticleSystem::WorldBounds() const {
  // Starting from the emitter's position gives a system without particles a point as its bounds.
  Vector3 lo = GetTransform().Position(), hi = lo;
  for (auto& p : particles_) {
    // A size may be negative, which means mirrored, so its magnitude is what counts for the
    // extent.
    float hx = std::fabs(p.startSize3D.x) * 0.5f, hy = std::fabs(p.startSize3D.y) * 0.5f;
    lo = {std::min(lo.x, p.position.x - hx), std::min(lo.y, p.position.y - hy), std::min(lo.z, p.position.z)};
    hi = {std::max(hi.x, p.position.x + hx), std::max(hi.y, p.position.y + hy), std::max(hi.z, p.position.z)};
  }
  return Bounds::FromMinMax(lo, hi);
}

void ParticleSystem::Draw(RenderContext& context, const Camera& camera) {
  Material* mat = SharedMaterial();
  const MaterialPropertyBlock* block = HasPropertyBlock() ? &PropertyBlock() : nullptr;
  for (auto& p : particles_) {
    float hx = std::fabs(p.startSize3D.x) * 0.5f, hy = std::fabs(p.startSize3D.y) * 0.5f;
    // The offsets run along world x and y, so particles do not turn with the emitter or towards
    // the camera.
    Vector3 world[4] = {p.position + Vector3{-hx, -hy, 0}, p.position + Vector3{hx, -hy, 0},
                        p.position + Vector3{hx, hy, 0}, p.position + Vector3{-hx, hy, 0}};
    QuadDraw q;
    // Skips just this particle; the others may still project.
    if (!camera.WorldToScreenPoints(world, q.corners, 4)) continue;
    q.texture = _sprite.IsValid() ? _sprite.texture : nullptr;
    q.source = _sprite.IsValid() ? _sprite.region : Rect{};
    q.flipX = p.startSize3D.x < 0;
    q.color = p.color;
    // Fades in a straight line: 0.5 seconds left of 2 leaves a quarter of the alpha. The clamp
    // holds alpha down when SetParticles supplies a remaining lifetime longer than the start one.
    if (_fadeOut) q.color.a *= Maths::Clamp01(p.remainingLifetime / p.startLifetime);
    // With neither sprite nor material, particles become plain squares in their own colour.
    if (!q.texture && !mat) q.texture = Texture::White();
    context.DrawWithMaterial(q, mat, block, &camera, world);
  }
}
