#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/render/matrix4x4.h"

namespace engine {

struct Ray {
  Vector3 origin;     ///< world position
  Vector3 direction;  ///< unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

/// A view into the scene. Viewport points are (0..1, 0..1, metres in front of the camera);
/// screen points are pixels from the bottom-left.
class Camera : public Behaviour {
 public:
  float fieldOfView = 60;          ///< vertical, degrees [Limit: 1..179]
  bool orthographic = false;
  float orthographicSize = 5;      ///< half the view height in metres [Limit: > 0]
  float nearClipPlane = 0.3f;      ///< metres [Limit: > 0]
  float farClipPlane = 200;        ///< metres [Limit: > nearClipPlane]
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  ///< used when there is no skybox
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  float depth = 0;                 ///< cameras draw in increasing depth
  /// The part of the target the camera draws into, as fractions from the bottom-left
  /// (x, y, width, height); a preview drawn into one panel of a screen uses a part.
  struct ViewRect {
    float x = 0, y = 0, w = 1, h = 1;
    bool full() const { return x == 0 && y == 0 && w == 1 && h == 1; }
  } rect;

  /// The first enabled camera tagged "MainCamera", else the first enabled camera, else null.
  static Camera* main();
  static const std::vector<Camera*>& allCameras();

  /// Target size in pixels: the render system's, or 1280 x 720 without one.
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  template <class V>
  void Fields(V& v) {
    v("fieldOfView", fieldOfView);
    v("orthographic", orthographic);
    v("orthographicSize", orthographicSize);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("backgroundColor", backgroundColor);
    v("depth", depth);
  }
  const char* TypeName() const override { return "Camera"; }

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
