#pragma once
// Canvases (screen-space, or world-space over a point of the scene) and the one event system
// that routes pointers to their widgets.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/widget.h"

namespace engine {

class RenderSystem;

enum class RenderMode { ScreenSpace, WorldSpace };

/// One screen or popup: a widget tree scaled from a reference resolution. A world-space canvas
/// (markers, health bars) is a `referenceResolution` sized panel centred on `worldPosition`,
/// facing the camera and scaled by its distance; it never catches pointers.
class Canvas {
 public:
  explicit Canvas(std::string name);
  const std::string& name() const { return name_; }

  RenderMode renderMode = RenderMode::ScreenSpace;
  Vector3 worldPosition;                 ///< world-space only: where the panel's centre sits
  float worldUnitsPerCanvasUnit = 0.01f;  ///< world-space only: metres per canvas unit [Limit: > 0]
  bool worldSpace() const { return renderMode == RenderMode::WorldSpace; }

  Vector2 referenceResolution{1280, 720};  ///< canvas units the layout is written for
  float matchWidthOrHeight = 0.5f;         ///< 0 scales by width, 1 by height [Limit: 0..1]
  int sortOrder = 0;                       ///< higher draws over and catches pointers first

  /// Pixels per canvas unit for a screen of that size.
  float ScaleFactor(int screenWidth, int screenHeight) const;
  /// Lays every widget out for the screen (pixels, origin top-left).
  void Layout(int screenWidth, int screenHeight);
  /// World-space: lays the panel out centred on `centre` (pixels, origin top-left) at
  /// `pixelsPerUnit` pixels per canvas unit.
  void LayoutAt(Vector2 centre, float pixelsPerUnit);
  /// The pixels per canvas unit of the last layout.
  float lastScale() const { return lastScale_; }
  /// World-space: whether the last projection put the panel in front of the camera.
  bool inView() const { return inView_; }
  void SetInView(bool v) { inView_ = v; }

  Widget& root() { return *root_; }
  /// A widget by name anywhere in the layout, or null.
  Widget* Find(std::string_view widgetName) { return root_->Find(widgetName); }

  /// The widget a screen's code expects; when the layout lacks it, a content error naming the
  /// screen and the path is logged and kept in `errors`, and a detached hidden stand-in is
  /// answered so that the screen never reaches through a null.
  Widget& Require(std::string_view widgetName, WidgetKind kind);
  std::vector<std::string> errors;

  bool shown() const { return shown_; }
  void SetShown(bool s) { shown_ = s; }
  /// The order in which this canvas was last shown or re-sorted, breaking sortOrder ties.
  uint64_t showSerial = 0;

 private:
  void LayoutWidget(Widget& w, const UiRect& parent, float scale, Vector2 origin, float unitsHigh);
  std::string name_;
  float lastScale_ = 1;
  bool inView_ = true;
  std::unique_ptr<Widget> root_;
  std::vector<std::unique_ptr<Widget>> standIns_;
  bool shown_ = false;
};

/// Every canvas, the pointer routing and the drawing. One exists per run; screens register
/// their canvases with it.
class UiSystem {
 public:
  UiSystem();
  ~UiSystem();
  static UiSystem* Instance();

  Canvas* Add(std::unique_ptr<Canvas> c);
  /// Drops a canvas (a world-space bar whose character went); pointers it held let go.
  void Remove(Canvas* c);
  Canvas* FindCanvas(std::string_view name);
  const std::vector<std::unique_ptr<Canvas>>& canvases() const { return canvases_; }
  /// Shows or hides a canvas; showing one already shown only moves it to the top of its sort order.
  /// `screenShown` fires on a real change only.
  void Show(Canvas& c, bool shown);

  /// `Screen/widget`: the canvas by name, then the widget by name inside it; null when unknown.
  Widget* FindPath(std::string_view path);
  /// The topmost widget that catches a pointer at `pixel` (origin top-left), or null.
  Widget* Raycast(Vector2 pixel);

  /// Projects a world point for world-space canvases: false when it is behind the viewer;
  /// else the point in pixels (origin top-left) and the pixels one metre spans there. Unset,
  /// the main camera projects.
  std::function<bool(Vector3 world, Vector2& pixel, float& pixelsPerMetre)> worldProjector;
  /// Lays a canvas out for the current screen, projecting a world-space one.
  void LayoutCanvas(Canvas& c);

  void SetScreenSize(int w, int h);
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  // Pointers, pixels with the origin at the top-left.
  void PointerDown(int id, Vector2 pixel);
  void PointerMove(int id, Vector2 pixel);
  void PointerUp(int id, Vector2 pixel);
  /// Whether a pointer is held on a widget (the game then leaves the look to it).
  bool IsPointerCaptured(int id) const;

  enum class TapResult { Clicked, NotInteractable, Covered, Unknown, Hidden };
  /// Presses and releases the widget at `path` at its centre, as a pointer would. `coveredBy`
  /// names what caught the press instead when something lies over it.
  TapResult Tap(std::string_view path, std::string* coveredBy = nullptr);

  /// Reads the mouse and touches from Input (window runs).
  void ProcessInput();
  /// Lays out and queues every shown canvas into the renderer's overlay.
  void Draw(RenderSystem& rs);
  /// The path of a widget, `Screen/name`.
  std::string PathOf(const Widget& w) const;

  Event<const std::string&, bool> screenShown;

  /// Pixels a press on a button inside a drag area must travel before it becomes a drag.
  static constexpr float DRAG_THRESHOLD_PX = 10;
  static constexpr const char* ICON_FONT_PATH = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";

 private:
  struct Press {
    int id = 0;
    Widget* target = nullptr;
    Vector2 press, last;
  };
  Press* FindPress(int id);
  std::vector<Canvas*> SortedTopFirst();
  Widget* RaycastIn(Widget& w, Vector2 pixel);
  Widget* HandlerOf(Widget* hit);
  void DragJoystick(Widget& j, Vector2 pixel);
  std::vector<std::unique_ptr<Canvas>> canvases_;
  std::vector<Press> presses_;
  int width_ = 1280, height_ = 720;
  uint64_t serial_ = 0;
};

}  // namespace engine
