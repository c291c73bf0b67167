/*
 * Turns collider settings into Bullet shapes and tells the physics world when they change. A shape
 * setter stores its value and calls ShapeChanged, which marks the shape stale and, for a collider
 * in the world, calls ColliderChanged. EnsureShape then has the subclass's CreateShape build at
 * the absolute world scale, so scale is baked into the shape and a pose needs only position and
 * rotation. AddCollider and RemoveCollider are called behind tests of inWorld_.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
constexpr float MIN_DIM = 1e-4f;
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
}  // namespace

// ---- Collider ----

Collider::Collider() = default;

// Tests world_ rather than inWorld_, so the world is told even when a disabled collider still
// holds the pointer.
Collider::~Collider() {
  if (world_) world_->ForgetCollider(this);
}

void Collider::set_enabled(bool e) {
  if (e == enabled_) return;
  // Stored before the activity test, so a collider on an inactive object keeps the setting and
  // InternalEnable acts on it later.
  enabled_ = e;
  if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
  if (e && !inWorld_) {
    if (auto* w = PhysicsWorld::Get()) w->AddCollider(this);
  } else if (!e && inWorld_ && world_) {
    world_->RemoveCollider(this);
  }
}

void Collider::set_isTrigger(bool t) {
  if (t == isTrigger_) return;
  isTrigger_ = t;
  if (inWorld_ && world_) world_->ColliderChanged(this);
}

void Collider::set_center(Vector3 c) {
  center_ = c;
  ShapeChanged();  // a body's compound holds the offset
}

void Collider::ShapeChanged() {
  // Outside the world this flag is all that changes, so several edits in a row cost one rebuild at
  // the next EnsureShape.
  shapeDirty_ = true;
  if (inWorld_ && world_) world_->ColliderChanged(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // A null result is cached too; the parent search runs again only once StructureEpoch() gives
  // another value.
  if (attachedEpoch_ != StructureEpoch()) {
    attachedCache_ = gameObject_ ? gameObject_->GetComponentInParent<Rigidbody>() : nullptr;
    attachedEpoch_ = StructureEpoch();
  }
  return attachedCache_;
}

void Collider::WorldPose(Vector3& pos, Quaternion& rot) const {
  pos = transform()->TransformPoint(center_);
  rot = transform()->rotation();
}

void Collider::EnsureShape() {
  Vector3 scale = Abs(transform()->lossyScale());
  // A null shape_ never counts as up to date, so a mesh without triangles comes through here on
  // each call.
  if (!shapeDirty_ && shape_ && scale == shapeScale_) return;
  shape_ = CreateShape(scale);
  shapeScale_ = scale;
  shapeDirty_ = false;
  ++shapeVersion_;
}

Bounds Collider::bounds() const {
  // Out of the world nothing holds the shape, so it may be rebuilt here.
  if (!inWorld_) const_cast<Collider*>(this)->EnsureShape();
  Vector3 pos;
  Quaternion rot;
  WorldPose(pos, rot);
  // With no shape the answer is this zero-size box at the pose.
  Bounds b(pos, Vector3::zero());
  if (!shape_) return b;
  btVector3 mn, mx;
  shape_->getAabb(ToBt(pos, rot), mn, mx);
  b.SetMinMax(FromBt(mn), FromBt(mx));
  return b;
}

Vector3 Collider::ClosestPoint(Vector3 point) const {
  if (!inWorld_) const_cast<Collider*>(this)->EnsureShape();
  if (!shape_) return point;
  Vector3 pos;
  Quaternion rot;
  WorldPose(pos, rot);
  btTransform t = ToBt(pos, rot);
  btVector3 q;
  bool inside = false;
  // The shape already includes scale, so undoing position and rotation is enough to bring the
  // point into its space. If no closest point can be found, the input comes back unchanged.
  if (!physics_detail::ClosestPointOnShape(shape_.get(), t.invXform(ToBt(point)), q, inside)) return point;
  return inside ? point : FromBt(t * q);
}

void Collider::InternalEnable() {
  if (!enabled_ || inWorld_) return;
  if (auto* w = PhysicsWorld::Get()) w->AddCollider(this);
}

void Collider::InternalDisable() {
  if (inWorld_ && world_) world_->RemoveCollider(this);
}

void Collider::InternalDestroy() {
  if (inWorld_ && world_) world_->RemoveCollider(this);
}

// ---- BoxCollider ----

void BoxCollider::set_size(Vector3 s) {
  // Written as a negated >= so that NaN, which fails every comparison, is refused along with
  // negative sizes.
  if (!(s.x >= 0 && s.y >= 0 && s.z >= 0)) {
    Log::Error("BoxCollider size must not be negative; kept " + size_.ToString());
    return;
  }
  size_ = s;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 absScale) {
  // Bullet boxes take half extents. Size (2, 1, 0) at scale 1 gives (1, 0.5, 0), and the flat axis
  // is then raised to MIN_DIM.
  Vector3 h = Vector3::Scale(size_, absScale) * 0.5f;
  h = Vector3::Max(h, {MIN_DIM, MIN_DIM, MIN_DIM});
  auto box = std::make_unique<btBoxShape>(ToBt(h));
  // A margin larger than the box would turn it inside out.
  box->setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.5f));
  return box;
}

// ---- SphereCollider ----

void SphereCollider::set_radius(float r) {
  if (!(r >= 0)) {
    Log::Error("SphereCollider radius must not be negative");
    return;
  }
  radius_ = r;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 s) {
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) becomes 1.5.
  return std::make_unique<btSphereShape>(std::max(MIN_DIM, radius_ * std::max({s.x, s.y, s.z})));
}

// ---- CapsuleCollider ----

void CapsuleCollider::set_radius(float r) {
  if (!(r >= 0)) {
    Log::Error("CapsuleCollider radius must not be negative");
    return;
  }
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::set_height(float h) {
  if (!(h >= 0)) {
    Log::Error("CapsuleCollider height must not be negative");
    return;
  }
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::set_direction(int d) {
  // CreateShape indexes the scale with this value, so it must stay within 0..2.
  if (d < 0 || d > 2) {
    Log::Error("CapsuleCollider direction must be 0 (X), 1 (Y) or 2 (Z)");
    return;
  }
  direction_ = d;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vector3 s) {
  float axisScale = s[direction_];
  // The two axes across the capsule, wrapping round: direction 1 reads Z and X.
  float sideScale = std::max(s[(direction_ + 1) % 3], s[(direction_ + 2) % 3]);
  float r = std::max(MIN_DIM, radius_ * sideScale);
  // Bullet wants the length between the cap centres. Height 2 with radius 0.5 gives 1; height 0.5
  // would give -0.5 and is held at 0, a sphere.
  float cyl = std::max(0.0f, height_ * axisScale - 2.0f * r);
  switch (direction_) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, cyl);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, cyl);
    default: return std::make_unique<btCapsuleShape>(r, cyl);
  }
}

// ---- MeshCollider ----

MeshCollider::MeshCollider() = default;

MeshCollider::~MeshCollider() {
  // The world must let go of the shapes before the mesh data they point at goes.
  if (world_) world_->ForgetCollider(this);
  // The scaled shape refers to unscaled_, so it goes first.
  shape_.reset();
  unscaled_.reset();
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
  // An empty index list passes, and CreateShape then returns no shape. Seven indices fail, as does
  // any index outside the vertex list or a vertex that is not finite.
  bool ok = indices.size() % 3 == 0;
  for (int i : indices) ok = ok && i >= 0 && static_cast<size_t>(i) < vertices.size();
  for (const Vector3& v : vertices) ok = ok && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  if (!ok) {
    Log::Error("MeshCollider on '" + (gameObject_ ? gameObject_->name : std::string("?")) +
               "': bad mesh (indices must be triangles into the vertex list); mesh left empty");
    vertices.clear();
    indices.clear();
  }
  // The world may hold shapes built over the old mesh (this collider's object, or a body's
  // compound): the old shapes and the data under them live until the world has been moved
  // onto shapes of the new mesh, and only then go (in reverse: the wrapper first).
  std::vector<Vector3> oldVertices = std::move(vertices_);
  std::vector<int> oldIndices = std::move(indices_);
  std::unique_ptr<btTriangleIndexVertexArray> oldData = std::move(meshData_);
  std::unique_ptr<btCollisionShape> oldUnscaled = std::move(unscaled_);
  std::unique_ptr<btCollisionShape> oldShape = std::move(shape_);
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  shapeDirty_ = true;
  if (inWorld_ && world_) world_->ColliderChanged(this);
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vector3 s) {
  if (indices_.empty()) return nullptr;
  if (!unscaled_) {
    // Bullet reads vertices_ and indices_ in place without copying, so neither may be resized or
    // freed while these shapes exist.
    meshData_ = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices_.size() / 3), const_cast<int*>(indices_.data()), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices_.size()), reinterpret_cast<btScalar*>(vertices_.data()),
        static_cast<int>(sizeof(Vector3)));
    // The tree is built once from unscaled vertices; a change of scale only makes a new wrapper
    // around it.
    unscaled_ = std::make_unique<btBvhTriangleMeshShape>(meshData_.get(), true);
  }
  return std::make_unique<btScaledBvhTriangleMeshShape>(static_cast<btBvhTriangleMeshShape*>(unscaled_.get()),
                                                        ToBt(Vector3::Max(s, {MIN_DIM, MIN_DIM, MIN_DIM})));
}

}  // namespace engine
