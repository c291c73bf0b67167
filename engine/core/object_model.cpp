// Objects, components, behaviours, transforms and game objects.
#include <algorithm>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

// ---- Object ----

Object::Object() { Runtime::Current()->Register(this); }

// Without a current runtime there is no table to leave, so an object that outlives it skips this
// step.
Object::~Object() {
  if (auto* rt = Runtime::Current()) rt->Unregister(this);
}

void Object::Destroy(Object* obj, float delay) {
  if (!obj) return;
  Runtime::Current()->RequestDestroy(obj, delay);
}

std::string Object::ToString() const { return "Object"; }

// ---- Component ----

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(const std::string& t) const { return gameObject_->tag == t; }

const char* Component::TypeName() const { return contentTypeName_ ? contentTypeName_ : typeid(*this).name(); }

// Gives the object's name and the demangled class, such as "Door (engine::Transform)". If
// demangling fails the raw type name is used, and an unattached component shows "?" for the
// object. The demangled buffer comes from malloc, hence the free deleter.
std::string Component::ToString() const {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status),
                                             std::free);
  std::string type = status == 0 && dem ? dem.get() : typeid(*this).name();
  return (gameObject_ ? gameObject_->name : std::string("?")) + " (" + type + ")";
}

bool Component::IsLifecycleActive() const { return gameObject_ && gameObject_->activeInHierarchy(); }

// ---- Behaviour ----

Behaviour::~Behaviour() {
  // Blanks this behaviour's entries in the runtime's update lists, which hold raw pointers, and
  // stops its routines.
  if (auto* rt = Runtime::Current()) rt->OnBehaviourGone(this);
}

// Before Awake, or while the object is inactive, only the flag changes; InternalEnable reads it
// once the object wakes or is activated. Unlike InternalDisable, disabling through here leaves
// running routines alone.
void Behaviour::set_enabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_) return;
  if (e) {
    InternalEnable();
  } else if (onEnableCalled_) {
    // Cleared before the callback, so that an OnDisable which deactivates the object does not get
    // called a second time.
    onEnableCalled_ = false;
    OnDisable();
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && awoken_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Behaviour::InternalAwake() {
  if (awoken_) return;
  // Set before Awake runs, so a nested activation or the second pass in EndBuild cannot wake the
  // behaviour twice.
  awoken_ = true;
  Runtime::Current()->OnBehaviourAwake(this);
  Awake();
}

// onEnableCalled_ pairs the callbacks: OnEnable runs once until an OnDisable has followed. That
// makes repeated calls harmless, which EndBuild and PropagateActivation rely on.
void Behaviour::InternalEnable() {
  if (!awoken_ || !enabled_ || onEnableCalled_) return;
  onEnableCalled_ = true;
  OnEnable();
}

void Behaviour::InternalDisable() {
  // Deactivating the object stops its routines, as it does in the engine the game expects.
  Runtime::Current()->StopAllRoutines(this);
  if (!onEnableCalled_) return;
  onEnableCalled_ = false;
  OnDisable();
}

void Behaviour::InternalDestroy() {
  Runtime::Current()->StopAllRoutines(this);
  // A behaviour that never woke gets no OnDestroy, so OnDestroy may count on Awake having started.
  if (awoken_) OnDestroy();
}

RoutineHandle Behaviour::StartRoutine(Routine r) { return Runtime::Current()->StartRoutine(this, std::move(r)); }
void Behaviour::StopRoutine(RoutineHandle h) { Runtime::Current()->StopRoutine(h); }
void Behaviour::StopAllRoutines() { Runtime::Current()->StopAllRoutines(this); }

// ---- Transform ----

Vector3 Transform::TransformPoint(Vector3 p) const {
  // Scale, then rotation, then offset, repeated for each parent up to the root. With scale 2, no
  // rotation and position (5,0,0), the point (1,0,0) becomes (7,0,0).
  Vector3 local = localRotation_ * Vector3::Scale(localScale_, p) + localPosition_;
  return parent_ ? parent_->TransformPoint(local) : local;
}

// Undoes TransformPoint in reverse order, starting from the root: (7,0,0) less (5,0,0) is (2,0,0),
// and divided by scale 2 gives (1,0,0). An axis with zero scale has no inverse and yields 0
// instead of an infinity.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  Vector3 v = Quaternion::Inverse(localRotation_) * (local - localPosition_);
  auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z)};
}

// Subtracting the mapped origin cancels the translation, leaving rotation and scale.
Vector3 Transform::TransformVector(Vector3 v) const { return TransformPoint(v) - TransformPoint(Vector3::zero()); }

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::set_position(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touch();
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::set_rotation(Quaternion q) {
  // Solves parent rotation * local = q for the local rotation; normalizing keeps rounding errors
  // from building up over repeated calls.
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
  Touch();
}

// Multiplies the scales axis by axis and ignores rotations between the levels.
Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::Translate(Vector3 d, bool worldSpace) {
  set_position(position() + (worldSpace ? d : TransformDirection(d)));
}

void Transform::Rotate(Vector3 eulers, bool worldSpace) {
  Quaternion r = Quaternion::Euler(eulers);
  if (worldSpace)
    set_rotation(r * rotation());
  else
    set_localRotation(localRotation_ * r);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
  Vector3 d = worldPoint - position();
  // The limit is on the squared length, so a target closer than about 1e-6 units gives no usable
  // direction and leaves the rotation as it was.
  if (d.sqrMagnitude() > 1e-12f) set_rotation(Quaternion::LookRotation(d, up));
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) {
    Log::Error("Transform child out of bounds");
    return nullptr;
  }
  return children_[static_cast<size_t>(i)];
}

// Walks one name per level: "Arm/Hand" looks for "Arm" among the direct children, then for "Hand"
// among the children of that one. The first match at each level is final, so a second "Arm"
// holding the "Hand" is not tried. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* ch : cur->children_)
      if (ch->gameObject()->name == seg) {
        next = ch;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (parent_) {
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
  }
  if (Scene* s = gameObject()->scene()) {
    auto& roots = s->GetRootGameObjects();
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    return static_cast<int>(it - roots.begin());
  }
  return 0;
}

void Transform::SetSiblingIndex(int i) {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // Clamped after the removal, so the index counts in the list without this entry and is its
    // final place: moving A to 1 in A, B, C gives B, A, C.
    i = std::clamp(i, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + i, this);
  } else if (Scene* s = gameObject()->scene()) {
    auto& roots = s->roots_;
    roots.erase(std::find(roots.begin(), roots.end(), gameObject()));
    i = std::clamp(i, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + i, gameObject());
  }
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// A transform counts as its own child here, which lets SetParent reject both itself and its
// descendants with one test.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::AssignScene(GameObject* go, Scene* s) {
  go->scene_ = s;
  for (Transform* ch : go->transform()->children_) AssignScene(ch->gameObject(), s);
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_) return;
  if (p && p->IsChildOf(this)) {
    Log::Error("Cannot parent a transform under itself or one of its children");
    return;
  }
  if (!gameObject()->alive_ || (p && !p->gameObject()->alive_)) {
    // The destroyed tree is freed as a whole; moving objects in or out of it mid-way would
    // leave dangling parents.
    Log::Error("Cannot change the parent of '" + gameObject()->name + "' while it or the new parent is being destroyed");
    return;
  }
  // The world pose has to be read before parent_ changes, since it is computed through the old
  // parents.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  GameObject* go = gameObject();
  auto* rt = Runtime::Current();
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  } else {
    rt->RemoveRoot(go);
  }
  parent_ = p;
  Object::StructureChanged();
  if (p) {
    p->children_.push_back(this);
    AssignScene(go, p->gameObject()->scene());
  } else {
    // A detached object stays in its own scene as a root; the active scene is used only if it had
    // none.
    rt->AddRoot(go, go->scene_ ? go->scene_ : rt->activeScene());
  }
  if (worldPositionStays) {
    // The setters convert through the new parent_, so they must follow the relinking. When
    // worldPositionStays is false the local values are kept and the object moves with its new
    // parent.
    set_position(wp);
    set_rotation(wr);
    if (p) {
      Vector3 ps = p->lossyScale();
      auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
      // World scale 2 under a parent of scale 4 gives local scale 0.5.
      localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    } else {
      localScale_ = ws;
    }
  }
  Touch();
  // Comes last, so that callbacks triggered by an active or inactive new parent see the finished
  // links and pose.
  go->RefreshActiveInHierarchy();
}

// ---- GameObject ----

GameObject::GameObject(std::string n) : name(std::move(n)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  // The transform is components_[0]; the destructor relies on this to free it last.
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Components go first (they may read their object while unregistering), the transform last.
  while (components_.size() > 1) components_.pop_back();
  components_.clear();
  Object::StructureChanged();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return Runtime::Current()->CreateGameObject(std::move(name), parent);
}

Scene* GameObject::scene() const { return scene_; }

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  Object::StructureChanged();
  auto* rt = Runtime::Current();
  // During a build nothing wakes here; EndBuild does it once the whole tree is there.
  if (rt->building()) {
    rt->QueueAttached(this);
  } else if (activeInHierarchy_) {
    raw->InternalAwake();
    // Awake may have deactivated the object, and OnEnable must then wait for the next activation.
    if (raw->gameObject_ && activeInHierarchy_) raw->InternalEnable();
  }
  return raw;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

// Active means the own flag is set, the object is alive and its parent, if it has one, is active.
// An unchanged result ends the walk, so a child switched off itself keeps its whole subtree
// untouched when its parent is activated.
void GameObject::RefreshActiveInHierarchy() {
  Transform* p = transform_->parent();
  bool now = activeSelf_ && alive_ && (p ? p->gameObject()->activeInHierarchy_ : true);
  if (now == activeInHierarchy_) return;
  // Stored before propagating, because the children compute their state from it and the loops
  // there compare against it to notice a nested change.
  activeInHierarchy_ = now;
  PropagateActivation(now);
}

void GameObject::PropagateActivation(bool nowActive) {
  auto* rt = Runtime::Current();
  // During a build, components not yet awoken wait for EndBuild; ones already live still get
  // their OnDisable/OnEnable at once, or their state would drift from the object's.
  const bool building = rt->building();
  if (building && nowActive) rt->QueueAttached(this);
  // By index: a lifecycle call may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    if (activeInHierarchy_ != nowActive) return;  // a callback changed it again
    Component* c = components_[i].get();
    if (nowActive) {
      if (building && !c->awoken_) continue;
      c->InternalAwake();
      if (activeInHierarchy_) c->InternalEnable();
    } else {
      c->InternalDisable();
    }
  }
  for (size_t i = 0; i < transform_->children().size(); ++i) {
    // A nested change has already run its own propagation, so going on would apply an outdated
    // state to the remaining children.
    if (activeInHierarchy_ != nowActive) return;
    transform_->children()[i]->gameObject()->RefreshActiveInHierarchy();
  }
}

}  // namespace engine
