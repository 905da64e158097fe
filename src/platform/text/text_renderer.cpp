// The world-space text component.

#include "platform/text/text.h"

namespace {
// Screen pixels per world unit of the text on `camera` (glyphs are rasterised at that size).
float PixelsPerUnit(const TextRenderer& text, const Camera* camera) {
  float scale = std::abs(text.GetTransform().LossyScale().y);
  float ppu = camera ? camera->PixelHeight() / (camera->OrthographicSize() * 2) : 100.0f;
  return ppu * (scale > 0 ? scale : 1);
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

Rect TextRenderer::WorldBounds() const {
  Vector3 a = GetTransform().TransformPoint({-_pivot.x * _size.x, -_pivot.y * _size.y, 0});
  Vector3 b = GetTransform().TransformPoint({(1 - _pivot.x) * _size.x, (1 - _pivot.y) * _size.y, 0});
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void TextRenderer::Draw(RenderContext& context, const Camera& camera) {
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
