// Drawing the canvases into the renderer's overlay: each image is a rect, each text and icon a
// text command, in tree order; an image drawn after some text starts a new overlay layer, so
// whatever comes later in the tree covers the text before it.
#include <algorithm>
#include <cmath>

#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

struct DrawState {
  RenderSystem& rs;
  float scale = 1;
  int layer = 1;
  bool textInLayer = false;
};

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void Rect(DrawState& d, UiRect r, Color c) {
  if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
  if (d.textInLayer) {
    ++d.layer;
    d.textInLayer = false;
  }
  d.rs.SetOverlayLayer(d.layer);
  d.rs.DrawRect(r.x, r.y, r.w, r.h, c);
}

// The overlay draws solid rects only: a picture is laid down as a mosaic of cells a few pixels
// wide, each sampled from the texture. The rects of one layer go out in one draw call.
void Picture(DrawState& d, UiRect r, const Texture2D& tex, Color tint) {
  if (tint.a <= 0 || r.w <= 0 || r.h <= 0) return;
  constexpr float CELL_PX = 3;
  int cols = std::clamp(static_cast<int>(r.w / CELL_PX), 1, 160);
  int rows = std::clamp(static_cast<int>(r.h / CELL_PX), 1, 120);
  float cw = r.w / static_cast<float>(cols), ch = r.h / static_cast<float>(rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      // Screen rows run down, texture rows up.
      Color texel = tex.GetPixelBilinear((static_cast<float>(x) + 0.5f) / static_cast<float>(cols),
                                         1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(rows));
      Rect(d, {r.x + static_cast<float>(x) * cw, r.y + static_cast<float>(y) * ch, cw + 0.5f, ch + 0.5f}, Times(texel, tint));
    }
}

const char* FontPath(const std::string& font) { return font == "icons" ? UiSystem::ICON_FONT_PATH : ""; }

void Glyphs(DrawState& d, const std::string& text, const std::string& font, int px, UiRect r, Color c,
            TextAlignment align, VerticalAlignment valign, bool wrap) {
  if (text.empty() || c.a <= 0) return;
  std::shared_ptr<Font> f = Font::Named(FontPath(font));
  float textH = static_cast<float>(px);
  if (f) {
    TextLayoutSettings st;
    st.pixelSize = px;
    st.maxWidth = wrap ? r.w : 0;
    textH = TextLayout::Measure(*f, text, st).y;
  }
  float x = align == TextAlignment::Left ? r.x : align == TextAlignment::Right ? r.x + r.w : r.x + r.w * 0.5f;
  float y = valign == VerticalAlignment::Top ? r.y : valign == VerticalAlignment::Bottom ? r.y + r.h - textH
                                                                                         : r.y + (r.h - textH) * 0.5f;
  d.rs.SetOverlayLayer(d.layer);
  d.rs.SetOverlayFont(FontPath(font));
  d.rs.DrawText(text, x, y, px, c, align, wrap ? r.w : 0);
  d.rs.SetOverlayFont("");
  d.textInLayer = true;
}

/// A radial fill as thin vertical strips: each column of the rect holds one filled run, since
/// the sweep's angle changes monotonically down a column on either side of the centre. With no
/// sprites to give it a shape, the sweep is cut to the rect's inscribed circle, a round timer.
void RadialFill(DrawState& d, UiRect r, Color c, float amount, bool counterClockwise) {
  if (amount <= 0) return;
  constexpr float PI = 3.14159265f;
  float a = amount * 2 * PI;  // swept angle, clockwise from the top
  float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f, radius = std::min(r.w, r.h) * 0.5f;
  int strips = std::clamp(static_cast<int>(r.w / 2), 8, 96);
  float sw = r.w / strips;
  for (int i = 0; i < strips; ++i) {
    float x0 = r.x + i * sw;
    float dx = x0 + sw * 0.5f - cx;  // right of the centre, pixels
    if (counterClockwise) dx = -dx;  // mirrored sweep
    // dy counts upwards from the centre; the run covers [lo, hi]. Right of the centre the angle
    // from the top grows downwards (filled: dy >= dx cot a); left of it, it grows upwards from
    // the bottom (filled: dy <= |dx| cot (2 pi - a)).
    if (std::fabs(dx) >= radius) continue;
    float half = std::sqrt(radius * radius - dx * dx);
    float lo = -half, hi = half;
    if (dx >= 0) {
      if (a < PI) lo = std::max(-half, dx * std::cos(a) / std::sin(a));
    } else {
      if (a <= PI) continue;
      float b = 2 * PI - a;
      if (b > 1e-6f) hi = std::min(half, -dx * std::cos(b) / std::sin(b));
    }
    if (hi <= lo) continue;
    Rect(d, {x0, cy - hi, sw, hi - lo}, c);
  }
}

/// The pixel size that fits `text` into the rect, from the widget's size down to its minimum.
int FitSize(const Widget& w, int px, float scale) {
  std::shared_ptr<Font> f = Font::Named(FontPath(w.font));
  if (!f) return px;
  int minPx = std::max(4, static_cast<int>(w.bestFitMin * scale));
  const UiRect& r = w.screenRect();
  for (; px > minPx; --px) {
    TextLayoutSettings st;
    st.pixelSize = px;
    st.maxWidth = w.wrap ? r.w : 0;
    Vector2 m = TextLayout::Measure(*f, w.text, st);
    if (m.x <= r.w + 0.5f && m.y <= r.h + 0.5f) break;
  }
  return px;
}

void DrawWidget(DrawState& d, const Widget& w, float alpha) {
  if (!w.activeSelf()) return;
  alpha *= w.alpha;
  if (alpha <= 0.001f) return;
  const UiRect& r = w.screenRect();
  Color c = w.color;
  c.a *= alpha;
  switch (w.kind) {
    case WidgetKind::Group:
    case WidgetKind::DragArea: break;
    case WidgetKind::Button:
    case WidgetKind::Toggle:
      if (!w.IsInteractable()) c = Times(c, w.disabledColor);
      else if (w.pressed) c = Times(c, w.pressedColor);
      [[fallthrough]];
    case WidgetKind::Image: {
      UiRect f = r;
      float amount = std::clamp(w.fillAmount, 0.0f, 1.0f);
      if (w.fillMethod == FillMethod::Horizontal) {
        f.w = r.w * amount;
        if (w.fillFromEnd) f.x = r.x + r.w - f.w;
      } else if (w.fillMethod == FillMethod::Vertical) {
        f.h = r.h * amount;
        if (!w.fillFromEnd) f.y = r.y + r.h - f.h;  // rows grow downwards: the bottom is y + h
      } else if (w.fillMethod == FillMethod::Radial) {
        RadialFill(d, r, c, amount, w.fillFromEnd);
        break;
      }
      if (w.texture && w.kind == WidgetKind::Image) Picture(d, f, *w.texture, c);
      else Rect(d, f, c);
      break;
    }
    case WidgetKind::Text: {
      int raw = static_cast<int>(w.fontSize * d.scale + 0.5f);
      if (raw < 5) break;  // a far world-space label: unreadable, so not drawn
      int px = Font::ClampSize(raw);
      if (w.bestFit) px = FitSize(w, px, d.scale);
      Glyphs(d, w.text, w.font, px, r, c, w.alignment, w.verticalAlignment, w.wrap);
      break;
    }
    case WidgetKind::Joystick: {
      // Base and knob are the icon font's circle, so the stick reads round without a texture.
      const std::string circle = "\xEF\x84\x91";  // U+F111
      int basePx = Font::ClampSize(static_cast<int>(std::min(r.w, r.h)));
      Glyphs(d, circle, "icons", basePx, r, c, TextAlignment::Center, VerticalAlignment::Middle, false);
      float knob = std::min(r.w, r.h) * 0.45f;
      UiRect k{r.center().x - knob * 0.5f + w.joystickValue.x * r.w * 0.3f,
               r.center().y - knob * 0.5f - w.joystickValue.y * r.h * 0.3f, knob, knob};
      Color kc{1, 1, 1, 0.85f * alpha};
      Glyphs(d, circle, "icons", Font::ClampSize(static_cast<int>(knob)), k, kc, TextAlignment::Center,
             VerticalAlignment::Middle, false);
      break;
    }
  }
  for (auto& child : w.children()) DrawWidget(d, *child, alpha);
}

}  // namespace

void UiSystem::Draw(RenderSystem& rs) {
  SetScreenSize(rs.width(), rs.height());
  std::vector<Canvas*> order = SortedTopFirst();
  std::reverse(order.begin(), order.end());
  DrawState d{rs};
  for (Canvas* c : order) {
    LayoutCanvas(*c);
    if (c->worldSpace() && !c->inView()) continue;
    d.scale = c->lastScale();
    ++d.layer;
    d.textInLayer = false;
    DrawWidget(d, c->root(), 1);
  }
  rs.SetOverlayLayer(0);
}

}  // namespace engine
