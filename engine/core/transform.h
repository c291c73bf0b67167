/*
 * Stores an object's placement relative to its parent and links it into the object tree. Only
 * local values are kept as fields, so world reads are derived from them and the parent chain.
 * Local setters write straight to the fields and raise hasChanged, while the Euler and direction
 * setters pass through the rotation setters. The tree links are plain pointers that own nothing.
 */
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class Scene;

/// Position, rotation and scale, with a parent and ordered children. Every GameObject has one.
class Transform final : public Component {
 public:
  // Local values (relative to the parent).
  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 p) { localPosition_ = p; hasChanged = true; }
  Quaternion localRotation() const { return localRotation_; }
  // Normalizing keeps the stored rotation at unit length: a quaternion of length 2 is halved.
  void set_localRotation(Quaternion q) { localRotation_ = q.normalized(); hasChanged = true; }
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s) { localScale_ = s; hasChanged = true; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  // Only the quaternion is kept, so whole turns are lost: 370 degrees is stored as the same
  // orientation as 10.
  void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }

  // World values.
  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
  // Has no setter: three numbers cannot hold the skew a rotated child gets under an unevenly
  // scaled parent.
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q) {
    set_position(p);
    set_rotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  void set_forward(Vector3 f) { set_rotation(Quaternion::LookRotation(f)); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  // Rotation only, so position and scale play no part and a direction of length 3 keeps that
  // length.
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const;

  void Translate(Vector3 d, bool worldSpace = false);
  void Rotate(Vector3 eulers, bool worldSpace = false);
  void LookAt(Vector3 worldPoint, Vector3 up = Vector3::up());

  // Hierarchy.
  Transform* parent() const { return parent_; }
  void set_parent(Transform* p) { SetParent(p, true); }
  void SetParent(Transform* p, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  /// Child by name; a '/' separated path descends.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int i);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform* other) const;
  // This is the live list; copy it before a loop that reparents or reorders children.
  const std::vector<Transform*>& children() const { return children_; }
  /// Changes since the last call: position, rotation or scale were set (renderers, physics).
  bool hasChanged = true;

  const char* TypeName() const override { return "Transform"; }

 private:
  friend class GameObject;
  friend class Runtime;
  static void AssignScene(GameObject* go, Scene* s);
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  // Null marks a root object, the kind a scene lists directly.
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
