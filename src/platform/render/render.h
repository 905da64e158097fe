#pragma once
// 2D rendering over the SDL2 renderer: textures and sprites from PNG sheets,
// renderers with sorting layers, orders and sorting groups, materials with named
// properties read by material effects written in C++, orthographic and
// perspective cameras with their conversions, particles, lines, simple meshes, a
// contrast adjustment and off-screen screenshots.
//
// Coordinates:
//   world   units, y up; the camera looks along +z, so a smaller z is nearer.
//   screen  pixels from the BOTTOM-LEFT corner of the render target, y up.
//           (`Screen::FromWindowPixels` turns SDL's top-left window pixels into these.)
//   viewport  0..1 over the camera's pixel rectangle, from its bottom-left corner.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

// ---------------------------------------------------------------------------
// Small value types.

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr float XMax() const { return x + width; }
  constexpr float YMax() const { return y + height; }
  constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Half-open: [x, x + width) by [y, y + height).
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < XMax() && p.y >= y && p.y < YMax(); }
  constexpr bool Overlaps(const Rect& o) const {
    return x < o.XMax() && o.x < XMax() && y < o.YMax() && o.y < YMax();
  }
  bool operator==(const Rect&) const = default;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const Vector4&) const = default;
};

// A half-line in world space (the camera's screen ray).
struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A plane in world space: the points p with dot(normal, p) + distance = 0.
struct Plane {
  Vector3 normal = {0, 0, -1};  // unit length
  float distance = 0;
  constexpr Plane() = default;
  // The plane through `point` with this normal.
  Plane(Vector3 inNormal, Vector3 point) : normal(inNormal.Normalized()), distance(-Vector3::Dot(normal, point)) {}
  // Where the ray crosses the plane: true with the distance along the ray when it
  // does so in front of its origin; false when it runs parallel or the crossing
  // lies behind the origin (distance not greater than 0).
  bool Raycast(const Ray& ray, float& enter) const;
};

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
  Vector3 Size() const { return extents * 2.0f; }
  // Whether p lies within the box in x and y (depth is not tested: the physics
  // shapes it describes are projected on the z = 0 plane).
  bool Contains(Vector3 p) const {
    return p.x >= center.x - extents.x && p.x <= center.x + extents.x && p.y >= center.y - extents.y &&
           p.y <= center.y + extents.y;
  }
  // The smallest box holding `count` points (count > 0).
  static Bounds Of(const Vector3* points, int count);
  static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
  // The box grown by `amount` on every side in x and y (line widths, glyph margins).
  Bounds ExpandedXY(float amount) const { return {center, {extents.x + amount, extents.y + amount, extents.z}}; }
  // The x, y extent as a rectangle.
  Rect XY() const { return Rect(center.x - extents.x, center.y - extents.y, extents.x * 2, extents.y * 2); }
};

// ---------------------------------------------------------------------------
// Textures: pixel data loaded once per path and kept for the run. The GPU copy
// is made per renderer on first draw, so a texture can be drawn by the window and
// by an off-screen screenshot renderer alike.
class Texture {
 public:
  // Loads a PNG (path relative to the content root, or absolute); cached by path.
  // Returns null and logs an error naming the path when it cannot be read.
  static Texture* Load(const std::string& path);
  // A texture made in code from 0xAARRGGBB pixels (row-major, top row first; null = transparent).
  static std::unique_ptr<Texture> FromPixels(int width, int height, const uint32_t* argb, std::string name = {});
  // A 1x1 opaque white texture (untextured quads, lines and particles).
  static Texture* White();

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  const std::string& Name() const { return name_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixel at (x, y), top row first, as 0xAARRGGBB.
  uint32_t Pixel(int x, int y) const;
  // Replaces a region of the pixels (0xAARRGGBB rows of `w`); GPU copies refresh on next draw.
  void UpdatePixels(int x, int y, int w, int h, const uint32_t* argb);
  uint64_t Version() const { return version_; }
  // Internal: the pixel surface (SDL_Surface*).
  void* Surface() const { return surface_; }

 private:
  Texture() = default;
  std::string name_;
  int width_ = 0, height_ = 0;
  void* surface_ = nullptr;
  uint64_t version_ = 1;
};

// A region of a texture with a pivot, in pixels; what a sprite renderer draws.
struct Sprite {
  Texture* texture = nullptr;
  Rect region;                       // pixels, origin top-left of the texture
  Vector2 pivot = {0.5f, 0.5f};      // 0..1 over the region, from its bottom-left
  float pixelsPerUnit = 100.0f;      // region pixels per world unit
  std::string name;
  bool IsValid() const { return texture != nullptr; }
  Vector2 SizeInUnits() const { return {region.width / pixelsPerUnit, region.height / pixelsPerUnit}; }
  bool operator==(const Sprite& o) const {
    return texture == o.texture && region == o.region && pivot == o.pivot && pixelsPerUnit == o.pixelsPerUnit;
  }
};

struct SpriteFrameInfo {
  std::string _name;           // frame name ("idle_0")
  Vector4 _rect;               // x, y, width, height in pixels (origin top-left)
  Vector2 _pivot = {0.5f, 0.5f};
  template <class B>
  static void Describe(B& t) {
    t.Field("_name", &SpriteFrameInfo::_name);
    t.Field("_rect", &SpriteFrameInfo::_rect);
    t.Field("_pivot", &SpriteFrameInfo::_pivot);
  }
};

// A PNG sheet cut into named frames, authored as a data asset:
//   { "type": "SpriteSheet", "fields": { "_texture": "sprites/frog.png", "_pixelsPerUnit": 64,
//     "_cellWidth": 64, "_cellHeight": 64, "_prefix": "frog" } }
// A grid (cell size > 0) names its cells "<prefix>_<index>" row by row from the
// top-left; explicit `_frames` are added after the grid cells.
class SpriteSheet : public DataAsset {
 public:
  std::string _texture;              // PNG path relative to the content root
  float _pixelsPerUnit = 100.0f;     // pixels per world unit for every frame
  int _cellWidth = 0, _cellHeight = 0;  // grid cell in pixels; 0 = no grid
  std::string _prefix;               // grid frame names; default: the texture's file stem
  Vector2 _pivot = {0.5f, 0.5f};     // pivot of the grid cells
  std::vector<SpriteFrameInfo> _frames;

  template <class B>
  static void Describe(B& t) {
    t.Field("_texture", &SpriteSheet::_texture);
    t.Field("_pixelsPerUnit", &SpriteSheet::_pixelsPerUnit);
    t.Field("_cellWidth", &SpriteSheet::_cellWidth);
    t.Field("_cellHeight", &SpriteSheet::_cellHeight);
    t.Field("_prefix", &SpriteSheet::_prefix);
    t.Field("_pivot", &SpriteSheet::_pivot);
    t.Field("_frames", &SpriteSheet::_frames);
  }

  // Frames in order (cut on first use). Empty, with an error logged, when the texture is missing.
  const std::vector<Sprite>& Frames();
  // A frame by name or by index; an invalid sprite when absent.
  Sprite Frame(std::string_view name);
  Sprite Frame(int index);
  int FrameCount() { return static_cast<int>(Frames().size()); }

 private:
  bool cut_ = false;
  std::vector<Sprite> sprites_;
};

// Reads a sprite field: "sheet.json#frame" (name or index) or a plain "image.png".
template <>
struct FieldTraits<Sprite> {
  static bool Read(const ContentValue& v, Sprite& out, LoadContext& ctx);
  static const char* Kind() { return "sprite"; }
};
template <>
struct FieldTraits<Vector4> {
  static bool Read(const ContentValue& v, Vector4& out, LoadContext& ctx);
  static const char* Kind() { return "vector4"; }
};
template <>
struct FieldTraits<Rect> {
  static bool Read(const ContentValue& v, Rect& out, LoadContext& ctx);
  static const char* Kind() { return "rect"; }
};
// Resolves a sprite reference as the field reader does ("sheet.json#frame" or "image.png").
Sprite LoadSprite(const std::string& reference);

// ---------------------------------------------------------------------------
// Sorting layers, in drawing order. A layer's id is what renderers store; ids
// are stable for the run (here equal to the layer's index).
class SortingLayers {
 public:
  static int Count();
  static const std::string& Name(int id);       // "" for an unknown id
  // The id of a layer by name, or -1 when there is none.
  static int NameToId(std::string_view name);
  // The place of a layer in drawing order (lower draws first).
  static int Value(int id);
  static const std::vector<std::string>& Names();
};

// ---------------------------------------------------------------------------
// Named properties of a material or of one renderer's override block.
class MaterialProperties {
 public:
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  void SetInt(const std::string& name, int v) { ints_[name] = v; }
  void SetColor(const std::string& name, Color v) { colors_[name] = v; }
  void SetVector(const std::string& name, Vector4 v) { vectors_[name] = v; }
  void SetTexture(const std::string& name, Texture* v) { textures_[name] = v; }
  bool HasFloat(const std::string& name) const { return floats_.count(name) > 0; }
  bool HasInt(const std::string& name) const { return ints_.count(name) > 0; }
  bool HasColor(const std::string& name) const { return colors_.count(name) > 0; }
  bool HasVector(const std::string& name) const { return vectors_.count(name) > 0; }
  bool HasTexture(const std::string& name) const { return textures_.count(name) > 0; }
  // Getters return the fallback when the property is not set. A float read falls
  // back to an int of that name and an int read to a float (rounded).
  float GetFloat(const std::string& name, float fallback = 0) const;
  int GetInt(const std::string& name, int fallback = 0) const;
  Color GetColor(const std::string& name, Color fallback = {}) const;
  Vector4 GetVector(const std::string& name, Vector4 fallback = {}) const;
  Texture* GetTexture(const std::string& name, Texture* fallback = nullptr) const;
  bool IsEmpty() const {
    return floats_.empty() && ints_.empty() && colors_.empty() && vectors_.empty() && textures_.empty();
  }
  void Clear() { *this = MaterialProperties{}; }
  // Copies every property of `o` over these.
  void MergeFrom(const MaterialProperties& o);

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, Texture*, std::less<>> textures_;
};

// A renderer's override block: properties that win over its material's for that
// renderer only (the shared material stays untouched).
class MaterialPropertyBlock : public MaterialProperties {};

// Reads properties from a JSON object: numbers (integers become ints), arrays of 4
// numbers (colours for names ending in "Color", vectors otherwise), strings (texture paths).
template <>
struct FieldTraits<MaterialProperties> {
  static bool Read(const ContentValue& v, MaterialProperties& out, LoadContext& ctx);
  static const char* Kind() { return "properties"; }
};

// A material: the name of its effect and its property values. As a data asset it
// is shared by every renderer that names it; writing to it changes them all.
//   { "type": "Material", "fields": { "_effect": "note", "_texture": "sprites/notes.png",
//                                     "_properties": { "_Glow": 0, "_TileColumns": 4 } } }
class Material : public DataAsset {
 public:
  std::string _effect = "sprite";   // the material effect that draws with it
  std::string _texture;             // optional main texture ("_BaseMap"), content path
  Color _color;                     // tint ("_BaseColor" and "_Color" read it too)
  MaterialProperties _properties;

  template <class B>
  static void Describe(B& t) {
    t.Field("_effect", &Material::_effect);
    t.Field("_texture", &Material::_texture);
    t.Field("_color", &Material::_color);
    t.Field("_properties", &Material::_properties);
    t.Operation("SetFloatAlpha", &Material::SetAlpha);
  }

  void SetFloat(const std::string& name, float v) { _properties.SetFloat(name, v); }
  float GetFloat(const std::string& name, float fallback = 0) const { return _properties.GetFloat(name, fallback); }
  void SetInt(const std::string& name, int v) { _properties.SetInt(name, v); }
  int GetInt(const std::string& name, int fallback = 0) const { return _properties.GetInt(name, fallback); }
  // "_BaseColor" and "_Color" are the tint itself.
  void SetColor(const std::string& name, Color v);
  Color GetColor(const std::string& name) const;
  void SetVector(const std::string& name, Vector4 v) { _properties.SetVector(name, v); }
  Vector4 GetVector(const std::string& name) const { return _properties.GetVector(name); }
  void SetTexture(const std::string& name, Texture* t) { _properties.SetTexture(name, t); }
  // The main texture: the "_BaseMap" property, else `_texture` loaded; null when neither.
  Texture* MainTexture() const;
  void SetAlpha(float a) { SetFloat("_Alpha", a); }

  // A copy owned by the caller (a renderer's own material instance).
  std::unique_ptr<Material> Clone() const;
};

// ---------------------------------------------------------------------------
// Drawing primitives, in screen pixels (origin bottom-left, y up).
enum class BlendMode { Alpha, Additive, Multiply, None };

struct RenderVertex {
  Vector2 position;     // screen pixels
  Color color;
  Vector2 uv;           // 0..1 over the texture, origin top-left
};

// A textured quad. Corners in order bottom-left, bottom-right, top-right, top-left.
struct QuadDraw {
  Texture* texture = nullptr;   // null draws a flat colour
  Rect source;                  // texture pixels (origin top-left); empty = whole texture
  Vector2 corners[4];
  Color color;
  BlendMode blend = BlendMode::Alpha;
  bool flipX = false, flipY = false;  // mirror the texture within the quad
};

class Camera;
class RenderContext;
class Renderer;

// What a material effect is given for one quad: the quad in screen space, the
// same corners in world space (when drawn by a camera), the material and the
// renderer's override block.
struct MaterialDrawContext {
  RenderContext& context;
  const Camera* camera = nullptr;      // null for screen-space (UI) drawing
  const Material* material = nullptr;  // null: the plain sprite effect
  const MaterialProperties* block = nullptr;
  QuadDraw quad;
  Vector3 worldCorners[4];
  // A property from the block, else the material, else the fallback.
  float Float(const std::string& name, float fallback = 0) const;
  int Int(const std::string& name, int fallback = 0) const;
  Color ColorOf(const std::string& name, Color fallback = {}) const;
  Vector4 VectorOf(const std::string& name, Vector4 fallback = {}) const;
};

// The effects a material can name. Built in: "sprite", "note", "hint", "darkness",
// "blackscreen", "sticker", "water", "additive", "timer", "silhouette". An unknown name
// draws as "sprite" and logs a warning once per name.
// "silhouette" fills the sprite's shape with its tint: the texture's colours are
// dropped and its alpha kept (the interactable outline's copies).
// "timer" draws only a pie of the quad: clockwise from the top of its centre,
// "_timer" (0..1, clamped) of a full turn, at opacity "_alpha" (0..1, default 1).
class MaterialEffects {
 public:
  using Effect = std::function<void(MaterialDrawContext&)>;
  static void Register(const std::string& name, Effect effect);
  static const Effect* Find(std::string_view name);
};

// Draws into the current target: the window, or an off-screen surface. Valid only
// while a frame is being drawn (inside Renderer::Draw and overlay callbacks).
class RenderContext {
 public:
  virtual ~RenderContext() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Raw primitives.
  virtual void DrawQuad(const QuadDraw& quad) = 0;
  virtual void DrawGeometry(Texture* texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                            int indexCount, BlendMode blend = BlendMode::Alpha) = 0;
  virtual void FillRect(const Rect& screen, Color color, BlendMode blend = BlendMode::Alpha) = 0;
  // Clipping to a screen rectangle (UI masks); an empty rect switches it off.
  virtual void SetClip(const Rect& screen) = 0;
  // Draws a quad through its material's effect.
  void DrawWithMaterial(const QuadDraw& quad, const Material* material, const MaterialProperties* block,
                        const Camera* camera = nullptr, const Vector3* worldCorners = nullptr);
  // Draws a sprite into a screen rectangle (UI images), through the material when given.
  void DrawSprite(const Sprite& sprite, const Rect& screen, Color color, const Material* material = nullptr,
                  const MaterialProperties* block = nullptr, bool flipX = false, bool flipY = false);
  // Draw calls issued since the frame began.
  int DrawCalls() const { return drawCalls_; }

 protected:
  int drawCalls_ = 0;
};

// ---------------------------------------------------------------------------
// Renderers.

// Base of everything a camera draws. Sorting: by sorting layer (in layer order),
// then sorting order, then distance along the camera's sort axis (farther first),
// then creation. Renderers under an enabled SortingGroup sort as one item at the
// group's place, and by their own keys within it.
class Renderer : public Component {
 public:
  std::string _sortingLayer = "Default";  // layer name (SortingLayers)
  int _sortingOrder = 0;                  // order within the layer, lower draws first
  Ref<Material> _material;                // the shared material; none = plain sprite

  template <class B>
  static void Describe(B& t) {
    t.Field("_sortingLayer", &Renderer::_sortingLayer);
    t.Field("_sortingOrder", &Renderer::_sortingOrder);
    t.Field("_material", &Renderer::_material);
  }

  ~Renderer() override;
  // Join and leave the draw list; subclasses that override them call these first.
  void OnEnable() override;
  void OnDisable() override;

  int SortingLayerId() const;
  void SetSortingLayerId(int id);
  const std::string& SortingLayerName() const { return _sortingLayer; }
  void SetSortingLayerName(const std::string& name) { _sortingLayer = name; }
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  // The shared material (an asset) and its setter.
  Material* SharedMaterial() const { return instance_ ? instance_.get() : _material.Get(); }
  void SetSharedMaterial(Material* m);
  // This renderer's own copy of its material, made on first use (writes affect only it).
  Material* GetMaterial();
  void SetMaterial(Material* m) { SetSharedMaterial(m); }

  // Override block: copy out, edit, hand back. Other renderers are untouched.
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  bool HasPropertyBlock() const { return !block_.IsEmpty(); }
  const MaterialPropertyBlock& PropertyBlock() const { return block_; }

  // Whether any camera saw this renderer when the last frame was drawn: its
  // bounds lie at least partly inside a camera's view volume (the frustum of a
  // perspective camera; for an orthographic one the view rectangle at any depth).
  bool IsVisible() const { return visible_; }
  // World-space bounds of what it draws.
  virtual Bounds WorldBounds() const = 0;
  // Draws into the context for `camera`.
  virtual void Draw(RenderContext& context, const Camera& camera) = 0;

  // Every enabled renderer on an active object, in enabling order (the draw list).
  static const std::vector<Renderer*>& All();

 private:
  friend class RenderSystem;
  MaterialPropertyBlock block_;
  std::unique_ptr<Material> instance_;
  bool visible_ = false;
  int32_t listIndex_ = -1;
};

// Groups the renderers on its object and below into one sorting item.
class SortingGroup : public Component {
 public:
  std::string _sortingLayer = "Default";
  int _sortingOrder = 0;
  template <class B>
  static void Describe(B& t) {
    t.Field("_sortingLayer", &SortingGroup::_sortingLayer);
    t.Field("_sortingOrder", &SortingGroup::_sortingOrder);
  }
  int SortingLayerId() const;
  void SetSortingLayerId(int id);
  const std::string& SortingLayerName() const { return _sortingLayer; }
  void SetSortingLayerName(const std::string& name) { _sortingLayer = name; }
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }
};

class SpriteRenderer : public Renderer {
 public:
  Sprite _sprite;
  Color _color;
  bool _flipX = false, _flipY = false;

  template <class B>
  static void Describe(B& t) {
    Renderer::Describe(t);
    t.Field("_sprite", &SpriteRenderer::_sprite);
    t.Field("_color", &SpriteRenderer::_color);
    t.Field("_flipX", &SpriteRenderer::_flipX);
    t.Field("_flipY", &SpriteRenderer::_flipY);
  }

  const Sprite& GetSprite() const { return _sprite; }
  void SetSprite(const Sprite& s) { _sprite = s; }
  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  bool FlipX() const { return _flipX; }
  void SetFlipX(bool f) { _flipX = f; }
  bool FlipY() const { return _flipY; }
  void SetFlipY(bool f) { _flipY = f; }

  // The four world corners (bl, br, tr, tl) of the sprite with the object's pose.
  void WorldCorners(Vector3 out[4]) const;
  Bounds WorldBounds() const override;
  void Draw(RenderContext& context, const Camera& camera) override;
};

// A mesh in local space: vertices with uvs and colours, triangles as index triples.
struct Mesh {
  std::vector<Vector3> vertices;
  std::vector<Vector2> uv;        // 0..1, origin top-left; one per vertex
  std::vector<Color> colors;      // optional, one per vertex
  std::vector<int> triangles;
  // A quad of `size` centred on the origin with the full texture.
  static std::shared_ptr<Mesh> Quad(Vector2 size = {1, 1});
};

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  Vector2 _quadSize = {1, 1};  // the quad made when no mesh was set
  template <class B>
  static void Describe(B& t) { t.Field("_quadSize", &MeshFilter::_quadSize); }
  const std::shared_ptr<Mesh>& SharedMesh();
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

 private:
  std::shared_ptr<Mesh> mesh_;
};

// A mesh authored as a data asset (`{ "type": "MeshAsset", "fields": { "_vertices":
// [[x, y, z], ...], "_uv": [[u, v], ...], "_triangles": [0, 1, 2, ...] } }`), for
// fields that hold meshes. Uvs and colours are optional, one per vertex when given.
class MeshAsset : public DataAsset {
 public:
  std::vector<Vector3> _vertices;  // local space
  std::vector<Vector2> _uv;        // 0..1, origin top-left
  std::vector<Color> _colors;
  std::vector<int> _triangles;     // index triples into _vertices

  template <class B>
  static void Describe(B& t) {
    t.Field("_vertices", &MeshAsset::_vertices);
    t.Field("_uv", &MeshAsset::_uv);
    t.Field("_colors", &MeshAsset::_colors);
    t.Field("_triangles", &MeshAsset::_triangles);
    t.Check(&MeshAsset::CheckContent);
  }
  // The mesh, made from the fields on first use and shared by every holder.
  // Triangles that name a vertex the mesh lacks, and a last incomplete triple,
  // are left out.
  const std::shared_ptr<Mesh>& GetMesh();
  void CheckContent(ContentCheck& check) const;

 private:
  std::shared_ptr<Mesh> mesh_;
};

// Draws its object's MeshFilter mesh with the material's main texture (a block's
// "_BaseMap" texture wins); the material effect decides colour and extras per triangle pair.
class MeshRenderer : public Renderer {
 public:
  Color _color;
  template <class B>
  static void Describe(B& t) {
    Renderer::Describe(t);
    t.Field("_color", &MeshRenderer::_color);
  }
  Bounds WorldBounds() const override;
  void Draw(RenderContext& context, const Camera& camera) override;
};

// A polyline with a width and a colour gradient from start to end. With a
// texture (the material's main texture, or a block's "_BaseMap") the line shows
// it: stretched once along the whole line, or, when the property "_SpriteSize"
// (block first, then material) has an x above 0, tiled once per "_SpriteSize".x
// world units of line length, starting at the first point. The texture's top
// edge runs along the left side of the line's direction.
class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> _positions;
  float _startWidth = 0.1f, _endWidth = 0.1f;  // world units
  Color _startColor, _endColor;
  bool _useWorldSpace = true;   // false: positions are in the object's local space
  bool _loop = false;           // closes the line back to the first point

  template <class B>
  static void Describe(B& t) {
    Renderer::Describe(t);
    t.Field("_positions", &LineRenderer::_positions);
    t.Field("_startWidth", &LineRenderer::_startWidth);
    t.Field("_endWidth", &LineRenderer::_endWidth);
    t.Field("_startColor", &LineRenderer::_startColor);
    t.Field("_endColor", &LineRenderer::_endColor);
    t.Field("_useWorldSpace", &LineRenderer::_useWorldSpace);
    t.Field("_loop", &LineRenderer::_loop);
  }
  int PositionCount() const { return static_cast<int>(_positions.size()); }
  void SetPositionCount(int n) { _positions.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
  Vector3 GetPosition(int i) const { return _positions.at(static_cast<size_t>(i)); }
  void SetPosition(int i, Vector3 p) { _positions.at(static_cast<size_t>(i)) = p; }
  void SetPositions(std::vector<Vector3> p) { _positions = std::move(p); }
  Bounds WorldBounds() const override;
  void Draw(RenderContext& context, const Camera& camera) override;
};

// One live particle (world space).
struct Particle {
  Vector3 position;
  Vector3 velocity;          // units per second
  Vector3 animatedVelocity;  // drawn from the velocity-over-lifetime ranges at birth, added to `velocity`
  // Width, height and depth in world units. A negative x draws the particle
  // mirrored left to right; the drawn size is the absolute value.
  Vector3 startSize3D{0.1f, 0.1f, 0.1f};
  Color color;
  float remainingLifetime = 1, startLifetime = 1;

  float StartSize() const { return startSize3D.y; }
  void SetStartSize(float size) { startSize3D = {size, size, size}; }
  Vector3 TotalVelocity() const { return velocity + animatedVelocity; }
};

// A range drawn per particle: a random value between two constants (either order).
struct ParticleMinMax {
  float _min = 0, _max = 0;
  template <class B>
  static void Describe(B& t) {
    t.Field("_min", &ParticleMinMax::_min);
    t.Field("_max", &ParticleMinMax::_max);
  }
  float Draw() const { return Random::Range(_min, _max); }
};

// Velocity added to each particle for its whole life, drawn per axis at birth
// (units per second, world axes). All ranges 0: nothing is added.
struct ParticleVelocityOverLifetime {
  ParticleMinMax _x, _y, _z;
  template <class B>
  static void Describe(B& t) {
    t.Field("_x", &ParticleVelocityOverLifetime::_x);
    t.Field("_y", &ParticleVelocityOverLifetime::_y);
    t.Field("_z", &ParticleVelocityOverLifetime::_z);
  }
};

// A particle emitter. Emission at `_rateOverTime` while playing; `Emit(n)` adds n
// at once. Particles move by their velocity plus their velocity over lifetime
// plus gravity and die at the end of their lifetime. Simulated in scaled time
// after each Update.
class ParticleSystem : public Renderer {
 public:
  Sprite _sprite;                  // drawn per particle; none = a flat square
  int _maxParticles = 1000;
  float _duration = 5.0f;          // seconds of one emission cycle
  bool _looping = true;
  bool _playOnAwake = true;
  float _startLifetime = 1.0f;     // seconds
  float _startSpeed = 1.0f;        // units per second, in a random direction within the shape
  float _startSize = 0.1f;         // world units
  Color _startColor;
  float _rateOverTime = 10.0f;     // particles per second while playing
  float _shapeRadius = 0.0f;       // particles start within this circle around the object
  float _shapeAngle = 360.0f;      // emission cone in degrees around +y (360: all directions)
  // Scales the emission shape: start offsets are scaled per axis, and a negative
  // x (or y) mirrors the emission direction across that axis.
  Vector3 _shapeScale{1, 1, 1};
  ParticleVelocityOverLifetime _velocityOverLifetime;
  float _gravity = 0.0f;           // units per second squared, downwards
  bool _fadeOut = true;            // alpha falls with the remaining lifetime

  template <class B>
  static void Describe(B& t) {
    Renderer::Describe(t);
    t.Field("_sprite", &ParticleSystem::_sprite);
    t.Field("_maxParticles", &ParticleSystem::_maxParticles);
    t.Field("_duration", &ParticleSystem::_duration);
    t.Field("_looping", &ParticleSystem::_looping);
    t.Field("_playOnAwake", &ParticleSystem::_playOnAwake);
    t.Field("_startLifetime", &ParticleSystem::_startLifetime);
    t.Field("_startSpeed", &ParticleSystem::_startSpeed);
    t.Field("_startSize", &ParticleSystem::_startSize);
    t.Field("_startColor", &ParticleSystem::_startColor);
    t.Field("_rateOverTime", &ParticleSystem::_rateOverTime);
    t.Field("_shapeRadius", &ParticleSystem::_shapeRadius);
    t.Field("_shapeAngle", &ParticleSystem::_shapeAngle);
    t.Field("_shapeScale", &ParticleSystem::_shapeScale);
    t.Field("_velocityOverLifetime", &ParticleSystem::_velocityOverLifetime);
    t.Field("_gravity", &ParticleSystem::_gravity);
    t.Field("_fadeOut", &ParticleSystem::_fadeOut);
    t.Operation("Play", &ParticleSystem::Play);
    t.Operation("Stop", &ParticleSystem::Stop);
    t.Operation("Clear", &ParticleSystem::Clear);
    t.Operation("Emit", &ParticleSystem::Emit);
  }

  void Awake() override;
  void LateUpdate() override;

  void Play();
  // Stops emitting; live particles finish their lifetime.
  void Stop();
  void Clear();
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  // Copies the live particles out (reusing `out`'s storage); SetParticles writes
  // them back (count may shrink).
  int GetParticles(std::vector<Particle>& out) const;
  void SetParticles(const std::vector<Particle>& in, int count = -1);
  // Advances the simulation by `dt` seconds (LateUpdate calls it with the frame time).
  void Simulate(float dt);

  Bounds WorldBounds() const override;
  void Draw(RenderContext& context, const Camera& camera) override;

 private:
  Particle NewParticle();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float time_ = 0, emitDebt_ = 0;
};

// ---------------------------------------------------------------------------
// Cameras.
enum class TransparencySortMode { Default, Orthographic, CustomAxis };
template <>
struct EnumNames<TransparencySortMode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Default", 0}, {"Orthographic", 1}, {"CustomAxis", 2}};
};

class Camera;

// What one camera sees at one pose, for many visibility tests in a row (the
// camera's pose and projection are read once, when it is made).
class ViewVolume {
 public:
  explicit ViewVolume(const Camera& camera);
  // Whether any part of the box may be seen. Closed: a box touching the edge of
  // the view counts as seen. Orthographic: the box's x, y extent overlaps the view
  // rectangle, whatever its depth. Perspective: the box lies not wholly outside one
  // of the frustum's six planes (near and far clip, the four sides).
  bool Sees(const Bounds& box) const;

 private:
  bool orthographic_;
  Rect rect_;              // orthographic: the world rectangle seen
  Vector3 position_;       // perspective: the camera's pose and frustum slopes
  Quaternion toCamera_;
  float slopeX_ = 1, slopeY_ = 1, near_ = 0, far_ = 0;
};

// A camera at its object's position, looking along +z (its object's forward).
// Orthographic by default: it sees a fixed-size rectangle at every depth. A
// perspective camera sees a frustum of `_fieldOfView` degrees vertically, so
// what it draws shrinks with the distance in front of it; nothing nearer than
// `_nearClip` or farther than `_farClip` is drawn.
class Camera : public Component {
 public:
  bool _orthographic = true;                 // false: a perspective projection
  float _orthographicSize = 5.0f;            // orthographic: half the view height, world units
  float _fieldOfView = 60.0f;                // perspective: the vertical angle of view, degrees (0..180)
  Color _backgroundColor = {0.19f, 0.3f, 0.47f, 1};
  bool _clear = true;                        // clears its viewport with the background colour
  float _depth = 0;                          // cameras draw in ascending depth
  Rect _viewportRect = {0, 0, 1, 1};         // part of the screen, normalised
  float _nearClip = 0.3f, _farClip = 1000.0f;  // drawn distances in front of the camera (perspective)
  TransparencySortMode _transparencySortMode = TransparencySortMode::Default;
  Vector3 _transparencySortAxis = {0, 0, 1};  // used with CustomAxis: larger dot draws first

  template <class B>
  static void Describe(B& t) {
    t.Field("_orthographic", &Camera::_orthographic);
    t.Field("_orthographicSize", &Camera::_orthographicSize);
    t.Field("_fieldOfView", &Camera::_fieldOfView);
    t.Field("_backgroundColor", &Camera::_backgroundColor);
    t.Field("_clear", &Camera::_clear);
    t.Field("_depth", &Camera::_depth);
    t.Field("_viewportRect", &Camera::_viewportRect);
    t.Field("_nearClip", &Camera::_nearClip);
    t.Field("_farClip", &Camera::_farClip);
    t.Field("_transparencySortMode", &Camera::_transparencySortMode);
    t.Field("_transparencySortAxis", &Camera::_transparencySortAxis);
    t.Check(&Camera::CheckContent);
  }
  // A perspective camera needs a field of view between 0 and 180 degrees and
  // 0 < near clip < far clip.
  void CheckContent(ContentCheck& check) const;

  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;

  // The enabled camera on an active object tagged "MainCamera" (first enabled),
  // else the first enabled camera; null when there is none.
  static Camera* Main();
  static const std::vector<Camera*>& All();

  bool Orthographic() const { return _orthographic; }
  void SetOrthographic(bool on) { _orthographic = on; }
  float OrthographicSize() const { return _orthographicSize; }
  void SetOrthographicSize(float s) { _orthographicSize = s; }
  float FieldOfView() const { return _fieldOfView; }
  void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
  // Pixel size of the whole render target (the window, or the headless target).
  static Vector2 ScreenSize();
  // This camera's part of the screen in pixels.
  Rect PixelRect() const;
  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const;

  // The distance of a world point in front of the camera, along its forward
  // (negative behind it). This is the z of the point's screen and viewport forms.
  float Depth(Vector3 world) const;
  // The world height the view spans at `distance` in front of the camera: twice
  // the orthographic size at every distance, or 2 * distance * tan(fov / 2).
  float ViewHeightAt(float distance) const;
  // Screen pixels per world unit at `distance` in front (a perspective camera
  // answers for the near clip plane when the distance is nearer than that).
  float PixelsPerUnitAt(float distance) const;
  // The world rectangle (x, y, width, height) the view spans at `distance` in front
  // of the camera, at its pose; for an orthographic camera the same at every distance.
  Rect WorldViewRect(float distance) const;
  // The camera's view volume at its current pose, for visibility tests.
  ViewVolume GetViewVolume() const { return ViewVolume(*this); }

  // Conversions. z of a screen or viewport point is the distance in front of the
  // camera: ScreenToWorldPoint and ViewportToWorldPoint place the point at that
  // distance along the ray through it; WorldToScreenPoint and WorldToViewportPoint
  // answer it (a perspective camera's picture of a point behind it is mirrored).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // The screen points of `count` world points, for drawing. False, with `screen`
  // left unspecified, when the camera is a perspective one and a point lies nearer
  // than its near clip plane: such a shape is not drawn.
  bool WorldToScreenPoints(const Vector3* world, Vector2* screen, int count) const;
  // The ray from the near clip plane through a screen point: along the camera's
  // forward for an orthographic camera, away from the camera's position for a
  // perspective one.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  // The sorting distance of a world point for this camera (larger draws first):
  // with CustomAxis the point's dot with the axis; with Orthographic, or Default
  // on an orthographic camera, its depth along the view direction; with Default
  // on a perspective camera, its distance from the camera's position.
  float SortDistance(Vector3 world) const;
  TransparencySortMode GetTransparencySortMode() const { return _transparencySortMode; }
  void SetTransparencySortMode(TransparencySortMode m) { _transparencySortMode = m; }
  Vector3 TransparencySortAxis() const { return _transparencySortAxis; }
  void SetTransparencySortAxis(Vector3 a) { _transparencySortAxis = a; }

 private:
  friend class ViewVolume;
  // tan(fov / 2), with the angle held inside (0, 180) degrees.
  float TanHalfFov() const;
  int32_t listIndex_ = -1;
};

// Helpers for pixel coordinates of the render target.
struct Screen {
  // SDL window pixels (origin top-left, y down) to screen points (origin bottom-left, y up).
  static Vector2 FromWindowPixels(float x, float y);
  static Vector2 ToWindowPixels(Vector2 screen);
  static int Width() { return static_cast<int>(Camera::ScreenSize().x); }
  static int Height() { return static_cast<int>(Camera::ScreenSize().y); }
};

// The colour adjustment of the frame: contrast in -100..100 (0 leaves the image as is).
class PostProcessVolume : public Component {
 public:
  bool _colorAdjustments = false;  // the adjustment is applied only while this is on
  float _contrast = 0;             // -100..100
  template <class B>
  static void Describe(B& t) {
    t.Field("_colorAdjustments", &PostProcessVolume::_colorAdjustments);
    t.Field("_contrast", &PostProcessVolume::_contrast);
  }
  bool ColorAdjustmentsActive() const { return _colorAdjustments; }
  void SetColorAdjustmentsActive(bool on) { _colorAdjustments = on; }
  float Contrast() const { return _contrast; }
  void SetContrast(float c) { _contrast = Maths::Clamp(c, -100.0f, 100.0f); }
  // The contrast the frame gets from the enabled volumes (0 when none is active).
  static float ActiveContrast();
};

// ---------------------------------------------------------------------------
// The render system: draws every camera's renderers, then the overlays (screen
// space UI), then the contrast adjustment, and presents.
struct RenderConfig {
  bool headless = false;        // no window; frames are drawn only for screenshots
  int width = 1280, height = 720;  // window or off-screen target size in pixels
  std::string title = "Pondwander";
  bool fullscreen = false;
  bool vsync = false;
  void* nativeWindow = nullptr; // an SDL_Window* made elsewhere; null: the system makes one
};

// Overlays draw after the cameras, in ascending order (UI canvases, debug panels).
using RenderOverlay = std::function<void(RenderContext&)>;

class RenderSystem final : public EngineSystem {
 public:
  explicit RenderSystem(RenderConfig config = {});
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;
  static RenderSystem* Current() { return s_current; }

  int Order() const override { return 100; }
  void OnRender() override;

  // False when the window or renderer could not be made (headless still works).
  bool IsReady() const;
  bool IsHeadless() const { return config_.headless; }
  // The SDL_Window* (null when headless), for the device layer.
  void* NativeWindow() const { return window_; }
  // Current pixel size of the target.
  Vector2 OutputSize() const;
  // Headless targets: a new off-screen size.
  void SetOutputSize(int width, int height);

  // Render every Nth frame (0 and 1: every frame). Frames in between keep the last image.
  int RenderFrameInterval() const { return interval_; }
  void SetRenderFrameInterval(int n) { interval_ = n < 0 ? 0 : n; }
  // True when the current frame draws (by the interval).
  bool WillRenderThisFrame() const;
  int64_t FramesRendered() const { return framesRendered_; }

  // Overlays; the subscription removes it.
  [[nodiscard]] Subscription AddOverlay(int order, RenderOverlay overlay);

  // Writes the frame drawn at `frame` (Time::FrameCount) to a PNG; headless or not.
  void RequestScreenshot(int64_t frame, std::string path);
  // Draws the current scene off-screen right now and writes it to a PNG; false on failure.
  bool SaveScreenshot(const std::string& path);
  // Draws the current scene off-screen into 0xAARRGGBB pixels (top row first).
  bool RenderToPixels(std::vector<uint32_t>& argb, int& width, int& height);
  // Draws the current scene into the off-screen target (a software renderer kept
  // between calls while the size stays); returns the draw calls issued, -1 on failure.
  int DrawOffscreen();

  // The draw order of the renderers `camera` sees (what the next frame will draw).
  std::vector<Renderer*> DrawOrder(const Camera& camera) const;
  // Draws every camera and overlay into `context` (used for window and off-screen).
  void DrawFrame(RenderContext& context);

 private:
  static RenderSystem* s_current;
  struct Impl;
  RenderConfig config_;
  void* window_ = nullptr;
  bool ownsWindow_ = false;
  std::unique_ptr<Impl> impl_;
  int interval_ = 1;
  int64_t framesRendered_ = 0;
  struct Overlay { int order; uint64_t id; RenderOverlay fn; };
  std::vector<Overlay> overlays_;
  uint64_t nextOverlayId_ = 1;
  struct Shot { int64_t frame; std::string path; };
  std::vector<Shot> shots_;
};

// Sorts renderers in draw order for `camera` (the rule on Renderer).
void SortForCamera(std::vector<Renderer*>& renderers, const Camera& camera);

void RegisterRenderTypes(TypeRegistry& registry);
