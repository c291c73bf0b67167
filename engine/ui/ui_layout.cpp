/*
 * Turns a JSON screen layout into a Canvas that owns its widget tree. LoadCanvasFile reads and
 * parses the text, then LoadCanvas checks the canvas settings and walks the tree, with Widget and
 * Children calling each other once per nesting level. One Loader carries the screen name, the
 * names already used and the first error through that walk. Any failure returns false up the whole
 * chain, so the caller gets null and a message, not a half-built canvas.
 */
#include "engine/ui/ui_layout.h"

#include <fstream>
#include <set>
#include <sstream>

namespace engine {

namespace {

constexpr size_t MAX_LAYOUT_BYTES = 1u << 20;
constexpr int MAX_DEPTH = 32;

struct Loader {
  std::string source, screen;
  std::set<std::string> names;
  std::string error;

  // Keeps only the first error, so outer calls can fail again without hiding the precise cause. It
  // returns false so that a check can report and leave in one statement.
  bool Fail(const std::string& widget, const std::string& what) {
    if (error.empty()) error = source + ": " + screen + "/" + widget + ": " + what;
    return false;
  }

  // An absent key succeeds and leaves `out` as it was, which is how defaults survive; `out` is
  // written only once both numbers are checked.
  bool Vec2(const nlohmann::json& j, const char* key, Vector2& out, const std::string& w) {
    if (!j.contains(key)) return true;
    const auto& v = j[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      return Fail(w, std::string("'") + key + "' must be [x, y]");
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }
  template <class T>
  bool Get(const nlohmann::json& j, const char* key, T& out, const std::string& w) {
    if (!j.contains(key)) return true;
    try {
      out = j[key].get<T>();
    } catch (const nlohmann::json::exception&) {
      return Fail(w, std::string("'") + key + "' has the wrong type");
    }
    return true;
  }

  bool Widget(const nlohmann::json& j, engine::Widget& parent, int depth) {
    // Top-level widgets are at depth 0, so depth 32 still loads and 33 fails; this bounds the
    // recursion.
    if (depth > MAX_DEPTH) return Fail(parent.name, "nested deeper than " + std::to_string(MAX_DEPTH));
    if (!j.is_object()) return Fail(parent.name, "a child is not an object");
    std::string name, type = "group";
    // If `name` has the wrong type, Get has already recorded that, and this broader message is
    // dropped.
    if (!Get(j, "name", name, "?") || name.empty()) return Fail("?", "a widget under '" + parent.name + "' has no name");
    // Names are unique across the whole screen, not just among siblings, because widgets are
    // looked up by name alone.
    if (!names.insert(name).second) return Fail(name, "the name is used twice in this screen");
    if (!Get(j, "type", type, name)) return false;
    static const std::pair<const char*, WidgetKind> kinds[] = {
        {"group", WidgetKind::Group},   {"image", WidgetKind::Image},   {"text", WidgetKind::Text},
        {"button", WidgetKind::Button}, {"drag", WidgetKind::DragArea}, {"joystick", WidgetKind::Joystick},
        {"toggle", WidgetKind::Toggle}};
    const WidgetKind* kind = nullptr;
    for (auto& k : kinds)
      if (type == k.first) kind = &k.second;
    if (!kind) return Fail(name, "unknown type '" + type + "'");
    auto w = std::make_unique<engine::Widget>(*kind);
    w->name = name;
    // These defaults by kind must come before the keys are read, so that `raycast` and `color` in
    // the layout can override them.
    if (*kind == WidgetKind::Text) w->raycastTarget = false;
    if (*kind == WidgetKind::DragArea) w->color = Color::clear();
    RectTransform& r = w->rect;
    Vector2 anchor{0.5f, 0.5f};
    if (j.contains("anchor")) {
      if (!Vec2(j, "anchor", anchor, name)) return false;
      // `anchor` sets both corners first, so a later `anchorMin` or `anchorMax` can move one:
      // anchor [0, 1] with anchorMax [1, 1] spans the parent's full width.
      r.anchorMin = r.anchorMax = anchor;
    }
    if (!Vec2(j, "anchorMin", r.anchorMin, name) || !Vec2(j, "anchorMax", r.anchorMax, name) ||
        !Vec2(j, "pivot", r.pivot, name) || !Vec2(j, "pos", r.anchoredPosition, name) ||
        !Vec2(j, "size", r.sizeDelta, name) || !Vec2(j, "scale", r.scale, name))
      return false;
    bool active = true;
    std::string color, align, valign, fill;
    if (!Get(j, "active", active, name) || !Get(j, "color", color, name) || !Get(j, "text", w->text, name) ||
        !Get(j, "fontSize", w->fontSize, name) || !Get(j, "font", w->font, name) || !Get(j, "align", align, name) ||
        !Get(j, "valign", valign, name) || !Get(j, "wrap", w->wrap, name) || !Get(j, "bestFit", w->bestFit, name) ||
        !Get(j, "bestFitMin", w->bestFitMin, name) || !Get(j, "fill", fill, name) ||
        !Get(j, "fillAmount", w->fillAmount, name) || !Get(j, "fillFromEnd", w->fillFromEnd, name) ||
        !Get(j, "raycast", w->raycastTarget, name) || !Get(j, "alpha", w->alpha, name) ||
        !Get(j, "interactable", w->interactable, name) || !Get(j, "blocksRaycasts", w->blocksRaycasts, name) ||
        !Get(j, "isOn", w->isOn, name) || !Get(j, "graphic", w->toggleGraphic, name))
      return false;
    w->SetActive(active);
    if (!color.empty() && !ParseColor(color, w->color)) return Fail(name, "bad colour '" + color + "'");
    if (w->font != "" && w->font != "icons") return Fail(name, "unknown font '" + w->font + "' (\"icons\" or none)");
    if (w->fontSize < 4 || w->fontSize > 256) return Fail(name, "fontSize must be 4..256");
    // "center" passes the check but writes nothing, so it gives the alignment a new Widget starts
    // with; "middle" below works the same way.
    if (align == "left") w->alignment = TextAlignment::Left;
    else if (align == "right") w->alignment = TextAlignment::Right;
    else if (align != "" && align != "center") return Fail(name, "align must be left, center or right");
    if (valign == "top") w->verticalAlignment = VerticalAlignment::Top;
    else if (valign == "bottom") w->verticalAlignment = VerticalAlignment::Bottom;
    else if (valign != "" && valign != "middle") return Fail(name, "valign must be top, middle or bottom");
    if (fill == "horizontal") w->fillMethod = FillMethod::Horizontal;
    else if (fill == "vertical") w->fillMethod = FillMethod::Vertical;
    else if (fill == "radial") w->fillMethod = FillMethod::Radial;
    else if (fill != "") return Fail(name, "fill must be horizontal, vertical or radial");
    // Out-of-range fractions are clamped silently, 1.5 becoming 1, whereas a bad fontSize rejects
    // the layout.
    w->fillAmount = std::clamp(w->fillAmount, 0.0f, 1.0f);
    w->alpha = std::clamp(w->alpha, 0.0f, 1.0f);
    // The move leaves `w` null, so everything from here on goes through `added`, which the parent
    // owns.
    engine::Widget* added = parent.AddChild(std::move(w));
    if (!Children(j, *added, depth + 1)) return false;
    // The graphic can be found only once the children exist. Its visibility then follows `isOn`,
    // overriding the `active` it was given itself.
    if (!added->toggleGraphic.empty()) {
      engine::Widget* g = added->Find(added->toggleGraphic);
      if (!g || g == added) return Fail(name, "its graphic '" + added->toggleGraphic + "' is not one of its children");
      g->SetActive(added->isOn);
    }
    return true;
  }

  bool Children(const nlohmann::json& j, engine::Widget& parent, int depth) {
    const char* key = depth == 0 ? "widgets" : "children";
    if (!j.contains(key)) return true;
    if (!j[key].is_array()) return Fail(parent.name, std::string("'") + key + "' must be a list");
    for (const auto& c : j[key])
      if (!Widget(c, parent, depth)) return false;
    return true;
  }
};

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Accepts #RGB, #RRGGBB and #RRGGBBAA, and leaves `out` alone on failure. All digits are checked
// first, so the -1 from Hex never reaches the arithmetic.
bool ParseColor(std::string_view s, Color& out) {
  if (s.empty() || s[0] != '#') return false;
  s.remove_prefix(1);
  for (char c : s)
    if (Hex(c) < 0) return false;
  auto byte = [&](size_t i) { return (Hex(s[i]) * 16 + Hex(s[i + 1])) / 255.0f; };
  // Dividing one digit by 15 equals doubling it: 8 / 15 is the same as 0x88 / 255, about 0.533.
  if (s.size() == 3) {
    out = {Hex(s[0]) / 15.0f, Hex(s[1]) / 15.0f, Hex(s[2]) / 15.0f, 1};
    return true;
  }
  if (s.size() != 6 && s.size() != 8) return false;
  out = {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : 1.0f};
  return true;
}

std::unique_ptr<Canvas> LoadCanvas(const nlohmann::json& j, const std::string& source, std::string& error) {
  if (!j.is_object()) {
    error = source + ": a screen layout must be a JSON object";
    return nullptr;
  }
  // A fresh Loader per call means names may repeat between screens.
  Loader l{source, "", {}, {}};
  if (!l.Get(j, "screen", l.screen, "") || l.screen.empty()) {
    error = source + ": the layout names no 'screen'";
    return nullptr;
  }
  auto c = std::make_unique<Canvas>(l.screen);
  float match = 0.5f;
  if (!l.Get(j, "sortOrder", c->sortOrder, "") || !l.Vec2(j, "referenceResolution", c->referenceResolution, "") ||
      !l.Get(j, "match", match, "") || !l.Children(j, c->root(), 0)) {
    error = l.error;
    return nullptr;
  }
  if (c->referenceResolution.x < 1 || c->referenceResolution.y < 1) {
    error = source + ": referenceResolution must be positive";
    return nullptr;
  }
  c->matchWidthOrHeight = std::clamp(match, 0.0f, 1.0f);
  return c;
}

std::unique_ptr<Canvas> LoadCanvasFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return nullptr;
  }
  // One byte beyond the limit is requested, so an oversized file shows itself without asking for
  // its size: 1048576 bytes pass, 1048577 do not.
  std::string text(MAX_LAYOUT_BYTES + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > MAX_LAYOUT_BYTES) {
    error = path + ": larger than 1 MiB";
    return nullptr;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value. Valid JSON that
  // isn't an object is left for LoadCanvas to reject.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = path + ": not valid JSON";
    return nullptr;
  }
  return LoadCanvas(j, path, error);
}

}  // namespace engine
