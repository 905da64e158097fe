// Textures, sprites and sprite sheets.

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "platform/render/render.h"

namespace {

// Keyed by the path exactly as the caller wrote it, so two spellings of one file give two
// textures. The map owns the textures through unique_ptr, so the raw pointers handed out stay
// valid when the map grows and rehashes.
std::unordered_map<std::string, std::unique_ptr<Texture>>& TextureCache() {
  static std::unordered_map<std::string, std::unique_ptr<Texture>> cache;
  return cache;
}

// Content paths are relative to the content root; absolute paths and paths that
// exist as given are taken as they are.
std::string ResolveContentPath(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return path;
  if (fs::path(path).is_absolute()) return path;
  // With no current Content the root falls back to "content", so "ui/a.png" is first tried as
  // "content/ui/a.png" and then as "ui/a.png" in the working directory.
  std::string root = Content::Current() ? Content::Current()->Root() : std::string("content");
  std::string under = root + "/" + path;
  std::error_code ec;
  if (fs::exists(under, ec)) return under;
  if (fs::exists(path, ec)) return path;
  // Neither exists: the path under the root is returned anyway, and the failure shows up when the
  // file is loaded.
  return under;
}

SDL_Surface* AsSurface(void* s) { return static_cast<SDL_Surface*>(s); }

}  // namespace

Texture::~Texture() {
  if (surface_) SDL_FreeSurface(AsSurface(surface_));
}

// Returns a pointer the cache owns, or null after logging. Failures are not cached, so a later
// call for the same path tries the disk again.
Texture* Texture::Load(const std::string& path) {
  auto& cache = TextureCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();
  std::string file = ResolveContentPath(path);
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    Log::Error("Texture: cannot read image '" + path + "': " + IMG_GetError());
    return nullptr;
  }
  // Pixel and UpdatePixels treat the surface as an array of 32-bit ARGB values, so every loaded
  // image is brought to that format whatever the file held.
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  // The conversion made a separate surface, so the loaded one is released here, before the check,
  // and both outcomes free it.
  SDL_FreeSurface(loaded);
  if (!converted) {
    Log::Error("Texture: cannot convert image '" + path + "': " + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<Texture> t(new Texture());
  t->name_ = path;
  t->width_ = converted->w;
  t->height_ = converted->h;
  t->surface_ = converted;
  // Taken before the move, since t is empty once the cache owns the texture.
  Texture* raw = t.get();
  cache.emplace(path, std::move(t));
  return raw;
}

// The caller owns the result, which does not enter the cache. A null argb gives a texture filled
// with zeros, that is, fully transparent.
std::unique_ptr<Texture> Texture::FromPixels(int width, int height, const uint32_t* argb, std::string name) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < height; ++y) {
    // SDL may pad rows, so the row start comes from pitch, in bytes, while the source is packed at
    // width pixels a row.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    if (argb) std::memcpy(row, argb + static_cast<size_t>(y) * width, sizeof(uint32_t) * width);
    else std::memset(row, 0, sizeof(uint32_t) * width);
  }
  std::unique_ptr<Texture> t(new Texture());
  t->name_ = std::move(name);
  t->width_ = width;
  t->height_ = height;
  t->surface_ = s;
  return t;
}

Texture* Texture::White() {
  static std::unique_ptr<Texture> white = [] {
    uint32_t px = 0xFFFFFFFFu;
    return FromPixels(1, 1, &px, "white");
  }();
  return white.get();
}

// Anything outside the texture reads as 0, the same value as a transparent black pixel.
uint32_t Texture::Pixel(int x, int y) const {
  SDL_Surface* s = AsSurface(surface_);
  if (!s || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Expects argb to hold w * h packed pixels and clips the rectangle to the texture.
void Texture::UpdatePixels(int x, int y, int w, int h, const uint32_t* argb) {
  SDL_Surface* s = AsSurface(surface_);
  if (!s) return;
  for (int row = 0; row < h; ++row) {
    int ty = y + row;
    if (ty < 0 || ty >= height_) continue;
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + ty * s->pitch);
    for (int col = 0; col < w; ++col) {
      int tx = x + col;
      // The source index uses the unclipped w, so clipping does not shift the image: with x = -1
      // and w = 3, column 0 is skipped and column 1 lands on pixel 0.
      if (tx >= 0 && tx < width_) dst[tx] = argb[static_cast<size_t>(row) * w + col];
    }
  }
  // Goes up once per call, even when clipping left nothing to write.
  ++version_;
}

// ---------------------------------------------------------------------------

const std::vector<Sprite>& SpriteSheet::Frames() {
  if (cut_) return sprites_;
  // Set before the load, so a sheet whose texture fails logs the error once and then keeps
  // returning an empty list.
  cut_ = true;
  Texture* tex = Texture::Load(_texture);
  if (!tex) {
    Log::Error("SpriteSheet '" + Path() + "': field '_texture': cannot load '" + _texture + "'");
    return sprites_;
  }
  std::string prefix = _prefix.empty() ? std::filesystem::path(_texture).stem().string() : _prefix;
  float ppu = _pixelsPerUnit > 0 ? _pixelsPerUnit : 100.0f;
  if (_cellWidth > 0 && _cellHeight > 0) {
    // Integer division drops partial cells: a texture 100 wide with cells of 32 has 3 columns, and
    // the last 4 pixels belong to no frame.
    int cols = tex->Width() / _cellWidth, rows = tex->Height() / _cellHeight;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        Sprite s;
        s.texture = tex;
        s.region = Rect(static_cast<float>(c * _cellWidth), static_cast<float>(r * _cellHeight),
                        static_cast<float>(_cellWidth), static_cast<float>(_cellHeight));
        s.pivot = _pivot;
        s.pixelsPerUnit = ppu;
        // Numbered row by row from the top left: with 3 columns, row 1 and column 2 give index 5
        // and the name prefix_5.
        s.name = prefix + "_" + std::to_string(r * cols + c);
        sprites_.push_back(std::move(s));
      }
  }
  // Listed frames follow the grid cells, so their indices start after the last cell when a sheet
  // has both.
  for (auto& f : _frames) {
    Sprite s;
    s.texture = tex;
    s.region = Rect(f._rect.x, f._rect.y, f._rect.z, f._rect.w);
    // A frame without a positive width and height stands for the whole texture.
    if (s.region.width <= 0 || s.region.height <= 0) s.region = Rect(0, 0, float(tex->Width()), float(tex->Height()));
    s.pivot = f._pivot;
    s.pixelsPerUnit = ppu;
    s.name = f._name;
    sprites_.push_back(std::move(s));
  }
  // With no grid and no listed frames, the whole texture becomes one sprite named by the bare
  // prefix.
  if (sprites_.empty()) {
    Sprite s;
    s.texture = tex;
    s.region = Rect(0, 0, float(tex->Width()), float(tex->Height()));
    s.pivot = _pivot;
    s.pixelsPerUnit = ppu;
    s.name = prefix;
    sprites_.push_back(std::move(s));
  }
  return sprites_;
}

// Returns a copy of the first match, so a grid cell wins over a listed frame of the same name. No
// match gives a default Sprite.
Sprite SpriteSheet::Frame(std::string_view name) {
  for (auto& s : Frames())
    if (s.name == name) return s;
  return {};
}

Sprite SpriteSheet::Frame(int index) {
  auto& f = Frames();
  if (index < 0 || index >= static_cast<int>(f.size())) return {};
  return f[static_cast<size_t>(index)];
}

namespace {

// "sheet.json#frame" or "image.png"; error text in `error` when it fails.
Sprite ResolveSprite(const std::string& text, std::string& error) {
  auto hash = text.find('#');
  if (hash == std::string::npos) {
    Texture* tex = Texture::Load(text);
    if (!tex) {
      error = "cannot load image \"" + text + "\"";
      return {};
    }
    Sprite s;
    s.texture = tex;
    s.region = Rect(0, 0, float(tex->Width()), float(tex->Height()));
    s.name = std::filesystem::path(text).stem().string();
    return s;
  }
  // Splits at the first '#', so any later one stays in the frame name.
  std::string sheetPath = text.substr(0, hash), frame = text.substr(hash + 1);
  Content* content = Content::Current();
  SpriteSheet* sheet = content ? dynamic_cast<SpriteSheet*>(content->LoadAssetRaw(sheetPath)) : nullptr;
  if (!sheet) {
    error = "sprite sheet \"" + sheetPath + "\" is missing or not a SpriteSheet";
    return {};
  }
  Sprite s = sheet->Frame(frame);
  // A name match goes first, and an all-digit frame is then tried as an index: "hero.json#3" gives
  // the fourth sprite unless one is named "3".
  if (!s.IsValid() && !frame.empty() && frame.find_first_not_of("0123456789") == std::string::npos)
    s = sheet->Frame(std::stoi(frame));
  if (!s.IsValid()) error = "sprite sheet \"" + sheetPath + "\" has no frame \"" + frame + "\"";
  return s;
}

}  // namespace

Sprite LoadSprite(const std::string& reference) {
  std::string error;
  Sprite s = ResolveSprite(reference, error);
  if (!error.empty()) Log::Error("Sprite: " + error);
  return s;
}

// Null is accepted and clears the sprite. On an error, out keeps its earlier value.
bool FieldTraits<Sprite>::Read(const ContentValue& v, Sprite& out, LoadContext& ctx) {
  if (v.IsNull()) {
    out = {};
    return true;
  }
  if (!v.IsString()) {
    ctx.Error("expected a sprite (\"sheet.json#frame\" or \"image.png\"), got " + v.KindName());
    return false;
  }
  std::string error;
  Sprite s = ResolveSprite(v.AsString(), error);
  if (!error.empty()) {
    ctx.Error(error);
    return false;
  }
  out = s;
  return true;
}

bool FieldTraits<Vector4>::Read(const ContentValue& v, Vector4& out, LoadContext& ctx) {
  if (!v.IsArray() || v.Size() != 4) {
    ctx.Error("expected an array of 4 numbers, got " + v.KindName());
    return false;
  }
  // Collected here first, so a bad element leaves out untouched.
  float f[4];
  for (size_t i = 0; i < 4; ++i) {
    if (!v[i].IsNumber()) {
      ctx.Error("expected an array of 4 numbers");
      return false;
    }
    f[i] = static_cast<float>(v[i].AsNumber());
  }
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

bool FieldTraits<Rect>::Read(const ContentValue& v, Rect& out, LoadContext& ctx) {
  Vector4 q;
  if (!FieldTraits<Vector4>::Read(v, q, ctx)) return false;
  out = Rect(q.x, q.y, q.z, q.w);
  return true;
}
