#include "game/level_objects/portal_opener.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "engine/tween/tweens.h"
#include "game/foundation/yielders.h"

namespace game {
namespace {

engine::GameObject* Part(const char* name, engine::Transform* parent, engine::Vector3 at, engine::Vector3 scale,
                         const char* primitive, engine::Color color) {
  auto* go = engine::GameObject::Create(name, parent);
  go->transform()->set_localPosition(at);
  go->transform()->set_localScale(scale);
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->primitiveName = primitive;
  r->color = color;
  return go;
}

}  // namespace

void PortalOpener::Awake() {
  if (buildModel && !leftDoor && !rightDoor) BuildModel();
}

void PortalOpener::BuildModel() {
  engine::Transform* tr = transform();
  const float h = size * 0.5f;
  engine::Color frame{0.35f, 0.25f, 0.18f, 1}, wood{0.62f, 0.42f, 0.24f, 1};
  // A dark pit under a raised frame; the doors hinge on the frame's left and right edges.
  Part("Pit", tr, {0, 0.01f, 0}, {size * 0.95f, 0.02f, size * 0.95f}, "Cube", {0.05f, 0.04f, 0.04f, 1});
  Part("FrameN", tr, {0, 0.08f, h}, {size, 0.16f, 0.12f}, "Cube", frame);
  Part("FrameS", tr, {0, 0.08f, -h}, {size, 0.16f, 0.12f}, "Cube", frame);
  // Each door's object sits on its hinge, its board reaching over half the opening. The
  // hinges turn about local z, so the frame's pivots lie along z.
  auto* left = engine::GameObject::Create("LeftDoor", tr);
  left->transform()->set_localPosition({-h, 0.12f, 0});
  Part("Board", left->transform(), {h * 0.5f, 0, 0}, {h, 0.08f, size * 0.95f}, "Cube", wood);
  auto* right = engine::GameObject::Create("RightDoor", tr);
  right->transform()->set_localPosition({h, 0.12f, 0});
  Part("Board", right->transform(), {-h * 0.5f, 0, 0}, {h, 0.08f, size * 0.95f}, "Cube", wood);
  leftDoor = left;
  rightDoor = right;
}

bool PortalOpener::IsOpenning() const { return engine::Time::time() - lastOpenTime <= openTime; }

void PortalOpener::Open(float time) {
  // A later open request wins over a close that was waiting for the last opening.
  closePending = false;
  if (time <= 0) return DoOpen();
  if (gameObject()->activeInHierarchy()) StartRoutine(After(time, true));
}

void PortalOpener::Close(float time) {
  if (time <= 0) {
    if (IsOpenning()) {
      closePending = true;
      return;
    }
    return DoClose();
  }
  if (gameObject()->activeInHierarchy()) StartRoutine(After(time, false));
}

engine::Routine PortalOpener::After(float time, bool open) {
  co_await Yielders::Get(time);
  if (open)
    Open(0.0f);
  else
    Close(0.0f);
}

void PortalOpener::Update() {
  if (closePending && !IsOpenning()) {
    closePending = false;
    DoClose();
  }
}

void PortalOpener::OnDisable() {
  // Routines stop with the object; a waiting close goes with them.
  closePending = false;
}

void PortalOpener::DoOpen() {
  bool swinging = IsOpenning();
  lastOpenTime = engine::Time::time();
  if (swinging) return;
  isOpen = true;
  auto swing = [this](engine::GameObject* door, float z) {
    if (!door) return;
    engine::Transform* t = door->transform();
    engine::Tweens::Kill(t);
    engine::Vector3 e = t->localEulerAngles();
    engine::Tweens::LocalRotate(t, {e.x, e.y, z}, openTime).SetEase(engine::Ease::OutCubic);
  };
  swing(leftDoor, -OPEN_ANGLE);
  swing(rightDoor, OPEN_ANGLE);
}

void PortalOpener::DoClose() {
  isOpen = false;
  auto swing = [this](engine::GameObject* door, engine::RotateMode mode) {
    if (!door) return;
    engine::Transform* t = door->transform();
    engine::Tweens::Kill(t);
    engine::Vector3 e = t->localEulerAngles();
    engine::Tweens::LocalRotate(t, {e.x, e.y, 0}, openTime, mode).SetEase(engine::Ease::OutCubic);
  };
  swing(leftDoor, engine::RotateMode::Fast);
  swing(rightDoor, engine::RotateMode::FastBeyond360);
}

}  // namespace game
