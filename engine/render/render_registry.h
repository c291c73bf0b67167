#pragma once
// What is enabled and drawable, kept up to date by the components' OnEnable / OnDisable so the
// renderer never searches the scene.
#include <algorithm>
#include <vector>

namespace engine {

class Camera;
class MeshRenderer;
class SpriteRenderer;
class Light;
class ParticleSystem;

struct RenderRegistry {
  std::vector<Camera*> cameras;
  std::vector<MeshRenderer*> meshRenderers;
  std::vector<SpriteRenderer*> sprites;
  std::vector<Light*> lights;
  std::vector<ParticleSystem*> particles;

  static RenderRegistry& Get();
  template <class T>
  static void Add(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
  }
};

}  // namespace engine
