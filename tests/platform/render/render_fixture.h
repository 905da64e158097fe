#pragma once
// A headless render system over the engine fixture, rooted at content/ so the
// demo's sprite sheets resolve.

#include <memory>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "support/game_test.h"

class RenderTest : public GameTest {
 protected:
  void SetUp() override {
    contentRoot_ = "content";
    RegisterRenderTypes(Registry());
    GameTest::SetUp();
    RenderConfig rc;
    rc.headless = true;
    rc.width = width_;
    rc.height = height_;
    render_ = std::make_unique<RenderSystem>(rc);
    GetEngine().AddSystem(render_.get());
  }
  void TearDown() override {
    GameTest::TearDown();
    render_.reset();
  }

  RenderSystem& Render() { return *render_; }

  // Names of the objects of the renderers `camera` draws, in draw order.
  std::vector<std::string> DrawOrderNames(const Camera& camera) const {
    std::vector<std::string> out;
    for (Renderer* r : render_->DrawOrder(camera)) out.push_back(r->Owner().Name());
    return out;
  }

  // Draws the scene off-screen; Pixel(x, y) reads it with y from the bottom.
  void Draw() { ASSERT_TRUE(render_->RenderToPixels(pixels_, drawnW_, drawnH_)); }
  uint32_t Pixel(int x, int y) const {
    return pixels_[static_cast<size_t>(drawnH_ - 1 - y) * static_cast<size_t>(drawnW_) + static_cast<size_t>(x)];
  }
  static int Red(uint32_t p) { return (p >> 16) & 0xFF; }
  static int Green(uint32_t p) { return (p >> 8) & 0xFF; }
  static int Blue(uint32_t p) { return p & 0xFF; }

  // A solid-colour sprite of w × h pixels at `ppu` pixels per unit, kept for the run.
  Sprite SolidSprite(uint32_t argb, int w = 8, int h = 8, float ppu = 8) {
    std::vector<uint32_t> px(static_cast<size_t>(w * h), argb);
    textures_.push_back(Texture::FromPixels(w, h, px.data()));
    Sprite s;
    s.texture = textures_.back().get();
    s.region = Rect(0, 0, float(w), float(h));
    s.pixelsPerUnit = ppu;
    return s;
  }
  Texture* MakeTexture(int w, int h, const std::vector<uint32_t>& px) {
    textures_.push_back(Texture::FromPixels(w, h, px.data()));
    return textures_.back().get();
  }

  int width_ = 160, height_ = 90;
  std::unique_ptr<RenderSystem> render_;
  std::vector<std::unique_ptr<Texture>> textures_;
  std::vector<uint32_t> pixels_;
  int drawnW_ = 0, drawnH_ = 0;
};
