#include "game/characters/perspective_camera.h"

#include "engine/core/transform.h"

namespace game {

void PerspectiveCamera::SetPerspective(Perspective p) {
  perspective = p;
  // A look turned in first person must not carry over to the view from behind.
  if (p == Perspective::ThirdPerson) ResetView();
}

void PerspectiveCamera::ResetView() { transform()->set_localRotation(engine::Quaternion::identity()); }

engine::Transform* PerspectiveCamera::GetCameraTransform() const { return transform(); }

}  // namespace game
