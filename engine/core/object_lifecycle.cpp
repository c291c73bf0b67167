// Making objects, building trees (deferred Awake/OnEnable), and destroying objects, their
// components and whole trees, now or at the end of the frame.
#include "engine/core/runtime.h"

#include <algorithm>
#include <memory>

#include "engine/core/log.h"

namespace engine {

GameObject* Runtime::CreateGameObject(std::string name, Transform* parent, Scene* scene) {
  auto go = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = go.get();
  raw->tableIndex_ = objects_.size();
  objects_.push_back(std::move(go));
  raw->alive_ = true;
  if (parent) {
    raw->transform_->parent_ = parent;
    Object::StructureChanged();
    parent->children_.push_back(raw->transform_);
    Transform::AssignScene(raw, parent->gameObject()->scene());
  } else {
    AddRoot(raw, scene ? scene : activeScene_);
  }
  raw->RefreshActiveInHierarchy();
  return raw;
}

void Runtime::AddRoot(GameObject* go, Scene* scene) {
  if (!go) return;
  if (!scene) scene = activeScene_;
  Transform::AssignScene(go, scene);
  if (scene && std::find(scene->roots_.begin(), scene->roots_.end(), go) == scene->roots_.end())
    scene->roots_.push_back(go);
}

void Runtime::RemoveRoot(GameObject* go) {
  if (Scene* s = go->scene_) s->roots_.erase(std::remove(s->roots_.begin(), s->roots_.end(), go), s->roots_.end());
}

void Runtime::EndBuild(GameObject* root) {
  QueueAwake(root);
  if (--buildDepth_ > 0) return;
  buildDepth_ = 0;
  std::vector<Handle> handles;
  handles.swap(pendingAwake_);
  std::vector<Handle> attached;
  attached.swap(pendingAttached_);
  auto wake = [](GameObject* go) {
    for (size_t i = 0; i < go->components_.size() && go->activeInHierarchy_; ++i) {
      Component* c = go->components_[i].get();
      c->InternalAwake();
      if (go->activeInHierarchy_) c->InternalEnable();
    }
  };
  // Awake and OnEnable, object by object, depth first, for what is active in the hierarchy.
  // Handles, not pointers: anything may have been destroyed during the build or by an Awake.
  std::vector<Handle> stack;
  for (Handle h : handles) {
    stack.push_back(h);
    while (!stack.empty()) {
      auto* go = static_cast<GameObject*>(Resolve(stack.back()));
      stack.pop_back();
      if (!go || !go->alive_ || !go->activeInHierarchy_) continue;
      wake(go);
      const auto& ch = go->transform_->children();
      for (size_t i = ch.size(); i-- > 0;) stack.push_back(ch[i]->gameObject()->GetHandle());
    }
  }
  // Components added to objects outside the built trees (the calls are idempotent).
  for (Handle h : attached) {
    auto* go = static_cast<GameObject*>(Resolve(h));
    if (go && go->alive_ && go->activeInHierarchy_) wake(go);
  }
}

void Runtime::OnBehaviourAwake(Behaviour* b) {
  if (b->updateSlot_ >= 0) return;
  b->updateSlot_ = static_cast<int>(behaviours_.size());
  behaviours_.push_back(b);
  for (int p = 0; p < 3; ++p) {
    b->passSlots_[p] = static_cast<int>(passes_[p].list.size());
    passes_[p].list.push_back(b);
  }
}

void Runtime::OnBehaviourGone(Behaviour* b) {
  if (b->updateSlot_ >= 0 && static_cast<size_t>(b->updateSlot_) < behaviours_.size() &&
      behaviours_[static_cast<size_t>(b->updateSlot_)] == b) {
    behaviours_[static_cast<size_t>(b->updateSlot_)] = nullptr;
    behavioursDirty_ = true;
  }
  b->updateSlot_ = -1;
  for (int p = 0; p < 3; ++p) {
    const int at = b->passSlots_[p];
    auto& list = passes_[p].list;
    if (at >= 0 && static_cast<size_t>(at) < list.size() && list[static_cast<size_t>(at)] == b) {
      list[static_cast<size_t>(at)] = nullptr;
      passes_[p].dirty = true;
    }
    b->passSlots_[p] = -1;
  }
  StopAllRoutines(b);
}

void Runtime::RequestDestroy(Object* o, float delay) {
  if (!o) return;
  if (delay > 0.0f) {
    delayedDestroys_.push_back({o->GetHandle(), time + delay});
    return;
  }
  if (o->destroyRequested_) return;
  o->destroyRequested_ = true;
  Object::StructureChanged();
  destroyQueue_.push_back(o->GetHandle());
}

void Runtime::DestroyImmediate(Object* o) {
  if (!o) return;
  DestroyNow(o);
}

void Runtime::DestroyNow(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    DestroyGameObjectTree(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    DestroyComponent(c);
  }
}

void Runtime::DestroyComponent(Component* c) {
  GameObject* go = c->gameObject();
  if (!go || c == go->transform_) {
    Log::Error("Destroying a transform is not allowed; destroy its GameObject instead");
    c->destroyRequested_ = false;
    Object::StructureChanged();
    return;
  }
  // Already on its way out (its own OnDestroy, or its object is being destroyed and will take
  // it along): removing it now would free it under the caller.
  if (c->destroying_ || !go->alive_) return;
  c->destroying_ = true;
  if (go->activeInHierarchy_) c->InternalDisable();
  c->InternalDestroy();
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) {
      list.erase(it);
      Object::StructureChanged();
      break;
    }
}

void Runtime::DestroyGameObjectTree(GameObject* root) {
  // A dying object is no longer alive_: a nested destroy of any part of the tree (from an
  // OnDisable/OnDestroy) returns here instead of freeing objects the outer call still walks.
  if (!root || !root->alive_) return;
  std::vector<GameObject*> tree;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    tree.push_back(g);
    const auto& ch = g->transform_->children();
    for (size_t i = ch.size(); i-- > 0;) stack.push_back(ch[i]->gameObject());
  }
  for (GameObject* g : tree) {
    g->destroyRequested_ = true;
    g->alive_ = false;
  }
  Object::StructureChanged();
  // Disable, then destroy calls; the objects stay resolvable while these run.
  for (GameObject* g : tree) {
    if (!g->activeInHierarchy_) continue;
    g->activeInHierarchy_ = false;
    for (size_t i = 0; i < g->components_.size(); ++i) {
      g->components_[i]->destroying_ = true;
      g->components_[i]->InternalDisable();
    }
  }
  for (GameObject* g : tree)
    for (size_t i = 0; i < g->components_.size(); ++i) {
      g->components_[i]->destroying_ = true;
      g->components_[i]->InternalDestroy();
    }
  // Children made under a dying object by those callbacks go with it.
  for (GameObject* g : tree) {
    auto& ch = g->transform_->children_;
    for (size_t i = 0; i < ch.size();) {
      GameObject* c = ch[i]->gameObject();
      if (c->alive_) {
        DestroyGameObjectTree(c);  // detaches c from g
      } else {
        ++i;
      }
    }
  }
  // Detach the root from its parent or scene.
  if (Transform* p = root->transform_->parent_) {
    auto& list = p->children_;
    list.erase(std::remove(list.begin(), list.end(), root->transform_), list.end());
    root->transform_->parent_ = nullptr;
    root->transform_->Touch();
    Object::StructureChanged();
  } else {
    RemoveRoot(root);
  }
  // Each object knows its place in the table: the last one moves into the freed place.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* g = *it;
    const size_t at = g->tableIndex_;
    if (at >= objects_.size() || objects_[at].get() != g) continue;
    std::unique_ptr<GameObject> dying = std::move(objects_[at]);
    if (at + 1 < objects_.size()) {
      objects_[at] = std::move(objects_.back());
      objects_[at]->tableIndex_ = at;
    }
    objects_.pop_back();
    dying.reset();
  }
}

void Runtime::DestroyRoots(Scene* s) {
  while (!s->roots_.empty()) {
    GameObject* g = s->roots_.back();
    if (g->alive_)
      DestroyGameObjectTree(g);  // removes it from the roots
    else
      s->roots_.pop_back();  // already being destroyed by an outer call
  }
}

void Runtime::FlushDestroys() {
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (delayedDestroys_[i].at <= time) {
      if (Object* o = Resolve(delayedDestroys_[i].h)) RequestDestroy(o, 0);
      delayedDestroys_[i] = delayedDestroys_.back();
      delayedDestroys_.pop_back();
    } else {
      ++i;
    }
  }
  // OnDestroy calls may queue more; drain until empty.
  for (size_t i = 0; i < destroyQueue_.size(); ++i)
    if (Object* o = Resolve(destroyQueue_[i])) DestroyNow(o);
  destroyQueue_.clear();
}

}  // namespace engine
