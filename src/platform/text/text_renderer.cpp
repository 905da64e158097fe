// The world-space text component.

#include "platform/text/text.h"

namespace {
// Screen pixels per world unit of the text on `camera` (glyphs are rasterised at
// that size; on a perspective camera at its depth, in steps).
float PixelsPerUnit(const TextRenderer& text, const Camera* camera) {
  float scale = std::abs(text.GetTransform().LossyScale().y);
  if (!camera) return 100.0f * (scale > 0 ? scale : 1);
  float ppu = camera->PixelsPerUnitAt(camera->Depth(text.GetTransform().Position())) * (scale > 0 ? scale : 1);
  return camera->Orthographic() ? ppu : TextBlock::SteppedPixelsPerUnit(ppu);
}
}  // namespace

void TextRenderer::Sync() {
  block_.SetPixelsPerUnit(PixelsPerUnit(*this, Camera::Main()));
  block_.SetText(_text);
  block_.SetFontFamily(_font ? _font->_family : std::string(Fonts::DefaultFamily));
  block_.SetFontSize(_fontSize);
  block_.SetColor(_color);
  block_.SetRichText(_richText);
  block_.SetWordWrap(_wordWrap);
  block_.SetAlignment(_alignment, _verticalAlignment);
  block_.SetOverflow(_overflow);
  block_.SetMaxVisibleCharacters(_maxVisibleCharacters);
  block_.SetPageToDisplay(_pageToDisplay);
  // The box in the object's local space, placed by the pivot.
  block_.SetBox(Rect(-_pivot.x * _size.x, -_pivot.y * _size.y, _size.x, _size.y));
}

TextBlock& TextRenderer::Block() {
  Sync();
  return block_;
}

namespace {
// The corners of the text's box in world space (bl, br, tr, tl).
void BoxCorners(const TextRenderer& text, Vector3 out[4]) {
  const Transform& t = text.GetTransform();
  float x0 = -text._pivot.x * text._size.x, y0 = -text._pivot.y * text._size.y;
  float x1 = x0 + text._size.x, y1 = y0 + text._size.y;
  out[0] = t.TransformPoint({x0, y0, 0});
  out[1] = t.TransformPoint({x1, y0, 0});
  out[2] = t.TransformPoint({x1, y1, 0});
  out[3] = t.TransformPoint({x0, y1, 0});
}
}  // namespace

Bounds TextRenderer::WorldBounds() const {
  Vector3 c[4];
  BoxCorners(*this, c);
  return Bounds::Of(c, 4);
}

void TextRenderer::Draw(RenderContext& context, const Camera& camera) {
  // A text reaching nearer than a perspective camera's near plane is not drawn.
  Vector3 world[4];
  Vector2 screen[4];
  BoxCorners(*this, world);
  if (!camera.WorldToScreenPoints(world, screen, 4)) return;
  Sync();
  block_.SetPixelsPerUnit(PixelsPerUnit(*this, &camera));
  const Transform& t = GetTransform();
  block_.Draw(context, [&](Vector3 local) {
    Vector3 s = camera.WorldToScreenPoint(t.TransformPoint(local));
    return Vector2{s.x, s.y};
  });
}

void RegisterTextTypes(TypeRegistry& registry) {
  registry.Add<FontAsset>("FontAsset");
  registry.Add<TextRenderer>("TextRenderer");
}
