// The SDL drawing context, the render system, screenshots and the contrast adjustment.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/render/render.h"

namespace {

// Turns engine quads, triangles and rectangles into SDL renderer calls and drives the frame around
// them. OnRender marks which renderers a camera sees, then DrawFrame paints the cameras by depth
// and the overlays on top, and contrast is applied to the finished pixels before they are
// presented. Screenshots run the same DrawFrame into a software-rendered surface, so they work
// without a window. Each context keeps its own SDL textures, because a texture belongs to the
// renderer that made it; a context must therefore be destroyed before its renderer.
SDL_BlendMode ToSdl(BlendMode b) {
  switch (b) {
    case BlendMode::Additive: return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply: return SDL_BLENDMODE_MOD;
    case BlendMode::None: return SDL_BLENDMODE_NONE;
    case BlendMode::Alpha: break;
  }
  return SDL_BLENDMODE_BLEND;
}

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(Maths::Clamp01(v) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

bool Near(float a, float b) { return std::fabs(a - b) < 0.01f; }

// Pixels a rotated rectangle's edges must climb across their length before it is
// drawn as a rotated blit rather than as two triangles (see DrawQuad).
constexpr float kMinBlitClimb = 4.0f;

// Draws through an SDL_Renderer whose output is `height` pixels high; screen
// points are flipped to SDL's top-left origin here and nowhere else.
class SdlContext final : public RenderContext {
 public:
  SdlContext(SDL_Renderer* r, int w, int h) : r_(r), w_(w), h_(h) {}
  ~SdlContext() override {
    for (auto& [t, e] : textures_) SDL_DestroyTexture(e.texture);
  }
  // The height enters every y flip, so it has to match the renderer's output before a frame is
  // drawn.
  void Resize(int w, int h) { w_ = w; h_ = h; }
  void BeginFrame() { drawCalls_ = 0; }
  int Width() const override { return w_; }
  int Height() const override { return h_; }

  // Returns this context's SDL copy of a texture and uploads only when needed. The same version
  // reuses the copy, a new version at the same size rewrites it in place, and a new size makes a
  // new texture. When SDL cannot create one the result is null, and since the entry then holds
  // null the next draw tries again.
  SDL_Texture* Gpu(Texture* t) {
    auto& e = textures_[t];
    if (e.texture && e.version == t->Version()) return e.texture;
    if (e.texture && e.w == t->Width() && e.h == t->Height()) {
      auto* s = static_cast<SDL_Surface*>(t->Surface());
      SDL_UpdateTexture(e.texture, nullptr, s->pixels, s->pitch);
      e.version = t->Version();
      return e.texture;
    }
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = SDL_CreateTextureFromSurface(r_, static_cast<SDL_Surface*>(t->Surface()));
    e.version = t->Version();
    e.w = t->Width();
    e.h = t->Height();
    return e.texture;
  }

  // Tries three routes in turn: an axis-aligned blit, a rotated blit, and two triangles for the
  // rest, such as sheared or perspective corners. Corners must come as bottom left, bottom right,
  // top right, top left in y-up screen pixels; the edge tests and flips rely on that order.
  void DrawQuad(const QuadDraw& q) override {
    Texture* tex = q.texture ? q.texture : Texture::White();
    SDL_Texture* st = Gpu(tex);
    if (!st) return;
    Rect src = (q.source.width > 0 && q.source.height > 0) ? q.source
                                                            : Rect(0, 0, float(tex->Width()), float(tex->Height()));
    SDL_SetTextureBlendMode(st, ToSdl(q.blend));
    const Vector2* c = q.corners;
    // Bottom and top edges level, left and right edges upright. A quad turned by 90 degrees fails
    // this and, with a climb of 0 below, ends up as triangles.
    bool axisAligned = Near(c[0].y, c[1].y) && Near(c[2].y, c[3].y) && Near(c[0].x, c[3].x) && Near(c[1].x, c[2].x);
    ++drawCalls_;
    if (axisAligned) {
      // The fast path: a blit, mirrored when the corners run backwards.
      bool fx = q.flipX != (c[1].x < c[0].x), fy = q.flipY != (c[3].y < c[0].y);
      // Edges go to whole pixels here, each edge on its own: the renderer would
      // cut the position and the size apart, so two sprites meeting at a
      // fractional pixel left a column of background between them.
      float x0 = std::floor(std::min(c[0].x, c[1].x)), x1 = std::floor(std::max(c[0].x, c[1].x));
      // Screen y grows upwards and SDL's downwards, so the larger y gives the top edge. With h_ =
      // 720 and corners at y 100.5 and 200.5, top is floor(519.5) = 519 and bottom is floor(619.5)
      // = 619. A neighbour with an edge at the same y floors to the same row, so the two meet
      // exactly.
      float top = std::floor(float(h_) - std::max(c[0].y, c[3].y)), bottom = std::floor(float(h_) - std::min(c[0].y, c[3].y));
      SDL_FRect dst{x0, top, x1 - x0, bottom - top};
      // The blit takes its source in whole texels, so a fractional region is rounded here; the
      // triangle route keeps the fraction in its uv.
      SDL_Rect s{int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.width)),
                 int(std::lround(src.height))};
      SDL_Color col = ToSdl(q.color);
      // Colour and alpha mod are state kept on the texture, so they are set before each blit;
      // otherwise the tint of an earlier quad would carry over.
      SDL_SetTextureColorMod(st, col.r, col.g, col.b);
      SDL_SetTextureAlphaMod(st, col.a);
      // A requested flip and corners that run backwards cancel out: with q.flipX set and c[1].x
      // below c[0].x, fx is false and the picture is not mirrored.
      int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
      SDL_RenderCopyExF(r_, st, &s, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
      return;
    }
    {
      // A rotated rectangle (right angles, no shear): a rotated blit, which the
      // software renderer draws far faster than two textured triangles. But near an
      // axis, where a turned edge climbs only a few pixels, that blit does not turn
      // the picture: it keeps each half in place and sets the halves a pixel apart
      // about the centre (a seam through a note tilted by under a degree). Such
      // quads go to the triangles, which turn the picture as a whole.
      Vector2 ex = c[1] - c[0], ey = c[3] - c[0];
      float w = ex.Length(), h = ey.Length();
      // The dot product over w * h is the cosine of the corner angle, so the limit accepts about
      // 0.06 degrees off square at any size. The Near tests make sure the third corner closes the
      // parallelogram, which perspective can prevent. Edges of zero length fail at once and go to
      // the triangles.
      bool rectangular = w > 0 && h > 0 && std::fabs(Vector2::Dot(ex, ey)) < 1e-3f * w * h &&
                         Near(c[2].x, c[1].x + ey.x) && Near(c[2].y, c[1].y + ey.y);
      // The smaller component of an edge is how far it strays from its nearest axis, and the
      // larger of the two edges' values decides. On a quad of 200 by 50 pixels, a tilt of 1 degree
      // climbs about 3.5 and goes to the triangles; 2 degrees climbs about 7 and is blitted.
      float climb = std::max(std::min(std::fabs(ex.x), std::fabs(ex.y)), std::min(std::fabs(ey.x), std::fabs(ey.y)));
      if (rectangular && climb >= kMinBlitClimb) {
        // y-up cross product > 0: the corners run counter-clockwise (not mirrored).
        bool mirrored = ex.x * ey.y - ex.y * ey.x < 0;
        float angle = -std::atan2(ex.y, ex.x) * Maths::Rad2Deg;  // SDL turns clockwise on a y-down screen
        Vector2 centre = (c[0] + c[2]) * 0.5f;
        // SDL turns dst about its own middle when the centre argument is null, so dst is laid out
        // unrotated around the quad's centre.
        SDL_FRect dst{centre.x - w * 0.5f, float(h_) - centre.y - h * 0.5f, w, h};
        SDL_Rect s{int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.width)),
                   int(std::lround(src.height))};
        SDL_Color col = ToSdl(q.color);
        SDL_SetTextureColorMod(st, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(st, col.a);
        // The angle already puts the first edge in place, mirrored or not. In a mirrored quad the
        // second edge then points the wrong way, which a vertical flip puts right; together with
        // q.flipY the two cancel.
        bool fy = q.flipY != mirrored;
        int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(r_, st, &s, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
      }
    }
    // Triangles take the source as fractions of the texture: a region starting at x 64 in a
    // texture 256 wide has u0 = 0.25.
    float u0 = src.x / tex->Width(), u1 = src.XMax() / tex->Width();
    float v0 = src.y / tex->Height(), v1 = src.YMax() / tex->Height();
    if (q.flipX) std::swap(u0, u1);
    if (q.flipY) std::swap(v0, v1);
    // Corners bl, br, tr, tl; texture rows run top-down.
    const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    SDL_Vertex v[4];
    SDL_Color col = ToSdl(q.color);
    for (int i = 0; i < 4; ++i) v[i] = {{c[i].x, float(h_) - c[i].y}, col, {uv[i][0], uv[i][1]}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    // The tint travels in the vertices on this route, so the texture's own mods go back to
    // neutral.
    SDL_SetTextureColorMod(st, 255, 255, 255);
    SDL_SetTextureAlphaMod(st, 255);
    SDL_RenderGeometry(r_, st, v, 4, idx, 6);
  }

  // Takes screen points with y up and uv as fractions of the whole texture. A null texture falls
  // back to Texture::White(), and null indices make SDL read the vertices three at a time.
  // scratch_ keeps its capacity between calls, which saves an allocation per mesh.
  void DrawGeometry(Texture* texture, const RenderVertex* vertices, int count, const int* indices, int indexCount,
                    BlendMode blend) override {
    if (count <= 0) return;
    Texture* tex = texture ? texture : Texture::White();
    SDL_Texture* st = Gpu(tex);
    if (!st) return;
    scratch_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const RenderVertex& rv = vertices[i];
      scratch_[static_cast<size_t>(i)] = {{rv.position.x, float(h_) - rv.position.y}, ToSdl(rv.color), {rv.uv.x, rv.uv.y}};
    }
    SDL_SetTextureBlendMode(st, ToSdl(blend));
    SDL_SetTextureColorMod(st, 255, 255, 255);
    SDL_SetTextureAlphaMod(st, 255);
    ++drawCalls_;
    SDL_RenderGeometry(r_, st, scratch_.data(), count, indices, indices ? indexCount : 0);
  }

  void FillRect(const Rect& s, Color color, BlendMode blend) override {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawBlendMode(r_, ToSdl(blend));
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    // The top edge in y-up terms becomes SDL's y: on an output 720 high, a rectangle at y 100 with
    // height 50 starts at row 570.
    SDL_FRect f{s.x, float(h_) - s.YMax(), s.width, s.height};
    ++drawCalls_;
    SDL_RenderFillRectF(r_, &f);
  }

  // An empty rectangle lifts the clip instead of hiding everything; DrawFrame passes Rect{} for
  // that after a camera with a partial view.
  void SetClip(const Rect& s) override {
    if (s.width <= 0 || s.height <= 0) {
      SDL_RenderSetClipRect(r_, nullptr);
      return;
    }
    SDL_Rect rc{int(std::floor(s.x)), int(std::floor(float(h_) - s.YMax())), int(std::ceil(s.width)),
                int(std::ceil(s.height))};
    SDL_RenderSetClipRect(r_, &rc);
  }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    int w = 0, h = 0;
  };
  SDL_Renderer* r_;
  int w_, h_;
  std::unordered_map<Texture*, Entry> textures_;
  std::vector<SDL_Vertex> scratch_;
};

// Contrast about mid grey: out = (in - 0.5) * (1 + c / 100) + 0.5 per channel.
void ApplyContrast(uint32_t* px, size_t count, float contrast) {
  if (contrast == 0) return;
  float f = 1 + contrast / 100.0f;
  // A channel has only 256 possible inputs, so the curve is worked out once and looked up. With
  // contrast 50, f is 1.5 and an input of 200 becomes (0.784 - 0.5) * 1.5 + 0.5 = 0.926, stored as
  // 236, while 240 clamps to 255.
  uint8_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = ToByte((i / 255.0f - 0.5f) * f + 0.5f);
  for (size_t i = 0; i < count; ++i) {
    uint32_t p = px[i];
    // The pixels are ARGB8888: alpha sits in the top byte and passes through unchanged.
    px[i] = (p & 0xFF000000u) | (uint32_t(lut[(p >> 16) & 0xFF]) << 16) | (uint32_t(lut[(p >> 8) & 0xFF]) << 8) |
            uint32_t(lut[p & 0xFF]);
  }
}

}  // namespace

struct RenderSystem::Impl {
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlContext> context;
  SDL_Texture* contrastTexture = nullptr;
  int contrastW = 0, contrastH = 0;
  std::vector<uint32_t> pixels;
  // Set only when the constructor started SDL's video subsystem, so the destructor leaves alone
  // one that was already running.
  bool videoInitialised = false;
  Vector2 size;
  int64_t sizeFrame = -1;
  // The off-screen target: a surface with a software renderer on it.
  SDL_Surface* offSurface = nullptr;
  SDL_Renderer* offRenderer = nullptr;
  std::unique_ptr<SdlContext> offContext;
  // Goes in order of dependence: the context's textures belong to the renderer, and the renderer
  // draws into the surface. All three are null afterwards, so a second call does nothing and
  // DrawOffscreen builds a new set.
  void DropOffscreen() {
    offContext.reset();
    if (offRenderer) SDL_DestroyRenderer(offRenderer);
    if (offSurface) SDL_FreeSurface(offSurface);
    offRenderer = nullptr;
    offSurface = nullptr;
  }
};

RenderSystem* RenderSystem::s_current = nullptr;

// A failure to start video or to make the window or renderer is logged and leaves the context
// null, which IsReady reports. Headless returns before any window is made, and frames then exist
// only through DrawOffscreen.
RenderSystem::RenderSystem(RenderConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>()) {
  s_current = this;
  if (config_.headless) return;
  // Smooth scaling where the renderer can (the software renderer always samples nearest).
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // A window handed in is drawn into but not destroyed, as only one created here sets ownsWindow_.
  window_ = config_.nativeWindow;
  if (!window_) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Render: cannot start the video subsystem: ") + SDL_GetError());
        return;
      }
      impl_->videoInitialised = true;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (config_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config_.width,
                               config_.height, flags);
    if (!window_) {
      Log::Error(std::string("Render: cannot create the window: ") + SDL_GetError());
      return;
    }
    ownsWindow_ = true;
  }
  auto* win = static_cast<SDL_Window*>(window_);
  Uint32 rflags = SDL_RENDERER_ACCELERATED | (config_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  impl_->renderer = SDL_CreateRenderer(win, -1, rflags);
  // The fallback when no accelerated renderer can be had; the vsync request is dropped with it.
  if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!impl_->renderer) {
    Log::Error(std::string("Render: cannot create a renderer: ") + SDL_GetError());
    return;
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  impl_->context = std::make_unique<SdlContext>(impl_->renderer, w, h);
}

// Undoes the constructor in reverse: textures before their renderer, the renderer before its
// window, the video subsystem after both. Leaving the engine comes first, so the engine no longer
// holds a system that is being torn down.
RenderSystem::~RenderSystem() {
  if (Engine* e = Engine::Current()) e->RemoveSystem(this);
  impl_->DropOffscreen();
  impl_->context.reset();
  if (impl_->contrastTexture) SDL_DestroyTexture(impl_->contrastTexture);
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (ownsWindow_ && window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  if (impl_->videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (s_current == this) s_current = nullptr;
}

bool RenderSystem::IsReady() const { return config_.headless || impl_->context != nullptr; }

Vector2 RenderSystem::OutputSize() const {
  // Windowed: the renderer's size, read once per frame (conversions ask for it per point).
  if (!config_.headless && impl_->renderer) {
    // The test on size.x reads again within the same frame when the last read gave no width.
    if (impl_->sizeFrame != Time::FrameCount() || impl_->size.x <= 0) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
      impl_->size = {float(w), float(h)};
      impl_->sizeFrame = Time::FrameCount();
    }
    if (impl_->size.x > 0 && impl_->size.y > 0) return impl_->size;
  }
  return {float(config_.width), float(config_.height)};
}

// Changes only the configured size, so OutputSize shows it when headless or without a renderer; a
// live window keeps its own. Zero or less leaves that side as it was. DrawOffscreen sees a new
// size at its next call and rebuilds its surface.
void RenderSystem::SetOutputSize(int width, int height) {
  if (width > 0) config_.width = width;
  if (height > 0) config_.height = height;
}

// An interval of 3 draws frames 0, 3 and 6. Only the drawing is skipped: OnRender still updates
// visibility and takes screenshots.
bool RenderSystem::WillRenderThisFrame() const {
  if (interval_ <= 1) return true;
  return Time::FrameCount() % interval_ == 0;
}

// Sorting on insertion lets DrawFrame run straight through the list, and equal orders keep the
// order they were added in. Removal looks for the id, as later additions and removals shift
// positions.
Subscription RenderSystem::AddOverlay(int order, RenderOverlay overlay) {
  uint64_t id = nextOverlayId_++;
  overlays_.push_back({order, id, std::move(overlay)});
  std::stable_sort(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
  return Subscription([this, id] {
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [id](const Overlay& o) { return o.id == id; }),
                    overlays_.end());
  });
}

// Only queues the shot. OnRender writes it in the first frame numbered `frame` or later, so a
// number already past is taken at the next OnRender.
void RenderSystem::RequestScreenshot(int64_t frame, std::string path) { shots_.push_back({frame, std::move(path)}); }

// Culls before sorting, which spares building a sort key for renderers out of view.
std::vector<Renderer*> RenderSystem::DrawOrder(const Camera& camera) const {
  std::vector<Renderer*> out;
  const ViewVolume view = camera.GetViewVolume();
  for (Renderer* r : Renderer::All()) {
    if (!r->IsActiveAndEnabled()) continue;
    if (!view.Sees(r->WorldBounds())) continue;
    out.push_back(r);
  }
  SortForCamera(out, camera);
  return out;
}

void RenderSystem::DrawFrame(RenderContext& context) {
  context.FillRect(Rect(0, 0, float(context.Width()), float(context.Height())), {0, 0, 0, 1}, BlendMode::None);
  std::vector<Camera*> cameras;
  for (Camera* c : Camera::All())
    if (c->IsActiveAndEnabled()) cameras.push_back(c);
  // A lower depth draws first and so lies underneath; cameras of equal depth keep their order in
  // Camera::All.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->_depth < b->_depth; });
  for (Camera* cam : cameras) {
    Rect px = cam->PixelRect();
    bool full = px.x <= 0 && px.y <= 0 && px.width >= context.Width() && px.height >= context.Height();
    // The clip keeps a partial camera from painting over its neighbours, and has to be lifted
    // before the next camera and the overlays.
    if (!full) context.SetClip(px);
    // Without _clear, what earlier cameras drew stays visible beneath this one.
    if (cam->_clear) context.FillRect(px, cam->_backgroundColor, BlendMode::None);
    for (Renderer* r : DrawOrder(*cam)) r->Draw(context, *cam);
    if (!full) context.SetClip(Rect{});
  }
  // A copy: an overlay may add or remove overlays.
  auto overlays = overlays_;
  for (auto& o : overlays) o.fn(context);
}

void RenderSystem::OnRender() {
  // Visibility is kept up to date whether or not the frame is drawn.
  std::vector<ViewVolume> views;
  for (Camera* c : Camera::All())
    if (c->IsActiveAndEnabled()) views.push_back(c->GetViewVolume());
  for (Renderer* r : Renderer::All()) {
    Bounds b = r->WorldBounds();
    bool seen = false;
    for (auto& v : views) seen = seen || v.Sees(b);
    r->visible_ = seen;
  }

  if (WillRenderThisFrame()) {
    // Headless frames count as well, though nothing is painted for them.
    ++framesRendered_;
    if (!config_.headless && impl_->context) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
      impl_->size = {float(w), float(h)};
      impl_->sizeFrame = Time::FrameCount();
      impl_->context->Resize(w, h);
      impl_->context->BeginFrame();
      // Target and clip persist on an SDL renderer between frames, so each frame starts from the
      // whole window.
      SDL_SetRenderTarget(impl_->renderer, nullptr);
      SDL_RenderSetClipRect(impl_->renderer, nullptr);
      DrawFrame(*impl_->context);
      float contrast = PostProcessVolume::ActiveContrast();
      if (contrast != 0 && w > 0 && h > 0) {
        // No shaders: read the frame back, adjust, and draw it over itself.
        impl_->pixels.resize(static_cast<size_t>(w) * h);
        // Has to come before SDL_RenderPresent, after which the back buffer's content is
        // undefined. Rows are w * 4 bytes, four per pixel without padding. If the read fails, the
        // frame is shown unadjusted.
        if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, impl_->pixels.data(), w * 4) == 0) {
          ApplyContrast(impl_->pixels.data(), impl_->pixels.size(), contrast);
          if (!impl_->contrastTexture || impl_->contrastW != w || impl_->contrastH != h) {
            if (impl_->contrastTexture) SDL_DestroyTexture(impl_->contrastTexture);
            impl_->contrastTexture =
                SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            impl_->contrastW = w;
            impl_->contrastH = h;
          }
          if (impl_->contrastTexture) {
            SDL_UpdateTexture(impl_->contrastTexture, nullptr, impl_->pixels.data(), w * 4);
            // With blending off, the adjusted pixels replace the frame instead of mixing with it.
            SDL_SetTextureBlendMode(impl_->contrastTexture, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(impl_->renderer, impl_->contrastTexture, nullptr, nullptr);
          }
        }
      }
      SDL_RenderPresent(impl_->renderer);
    }
  }

  if (!shots_.empty()) {
    int64_t now = Time::FrameCount();
    // Due shots leave the queue before any is written, so one that fails is not tried again.
    std::vector<Shot> due;
    for (auto it = shots_.begin(); it != shots_.end();) {
      if (it->frame <= now) {
        due.push_back(*it);
        it = shots_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& s : due) {
      if (SaveScreenshot(s.path)) Log::Info("Screenshot of frame " + std::to_string(now) + " written to " + s.path);
    }
  }
}

// Returns the number of draw calls, or -1 when the surface or its renderer cannot be made. Both
// are kept for the next call, together with the uploaded textures, until OutputSize changes.
int RenderSystem::DrawOffscreen() {
  Vector2 size = OutputSize();
  int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
  Impl& I = *impl_;
  if (I.offSurface && (I.offSurface->w != width || I.offSurface->h != height)) I.DropOffscreen();
  if (!I.offSurface) {
    I.offSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!I.offSurface) {
      Log::Error(std::string("Render: cannot make an off-screen surface: ") + SDL_GetError());
      return -1;
    }
    I.offRenderer = SDL_CreateSoftwareRenderer(I.offSurface);
    if (!I.offRenderer) {
      Log::Error(std::string("Render: cannot make a software renderer: ") + SDL_GetError());
      I.DropOffscreen();
      return -1;
    }
    I.offContext = std::make_unique<SdlContext>(I.offRenderer, width, height);
  }
  I.offContext->BeginFrame();
  SDL_RenderSetClipRect(I.offRenderer, nullptr);
  DrawFrame(*I.offContext);
  // SDL may batch draw commands; without the flush, the surface could still lack some of them when
  // its pixels are read.
  SDL_RenderFlush(I.offRenderer);
  return I.offContext->DrawCalls();
}

// Fills argb with rows from the top down and leaves the outputs untouched on failure. Contrast is
// applied to the copy, because DrawFrame does not include it.
bool RenderSystem::RenderToPixels(std::vector<uint32_t>& argb, int& width, int& height) {
  if (DrawOffscreen() < 0) return false;
  SDL_Surface* surface = impl_->offSurface;
  width = surface->w;
  height = surface->h;
  argb.resize(static_cast<size_t>(width) * height);
  // Copies row by row, since pitch, the surface's row length in bytes, may exceed width * 4.
  for (int y = 0; y < height; ++y)
    std::copy_n(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch),
                width, argb.begin() + static_cast<std::ptrdiff_t>(y) * width);
  ApplyContrast(argb.data(), argb.size(), PostProcessVolume::ActiveContrast());
  return true;
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!RenderToPixels(px, w, h)) return false;
  // This surface borrows px's memory, so px must outlive it; SDL_FreeSurface leaves borrowed
  // pixels alone.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    Log::Error("Render: cannot write screenshot '" + path + "': " + IMG_GetError());
    return false;
  }
  return true;
}
