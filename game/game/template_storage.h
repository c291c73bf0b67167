#pragma once
// The store of templates shared by every level, supplied by the start scene.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/prefab.h"
#include "game/collectibles/collectible_parameter.h"
#include "game/game/map_environment.h"

namespace game {

class TemplateStorage : public engine::Behaviour {
 public:
  static TemplateStorage* Instance;
  void Awake() override;
  void OnDestroy() override;

  /// One of the breaking effects, chosen uniformly; nullptr when there are none.
  const engine::Prefab* FXObjectBreak() const;

  std::vector<const engine::Prefab*> Hats;
  std::vector<MapEnvironment> MapEnvironments;
  std::vector<const engine::Prefab*> Pets;
  const CollectibleParameter* Key = nullptr;
  const engine::Prefab* WeaponPicker = nullptr;
  const engine::Prefab* BloodController = nullptr;
  std::vector<const engine::Prefab*> fxObjectsBreak;
  const engine::Prefab* StealthBox = nullptr;

  template <class V>
  void Fields(V& v) {
    v("Hats", Hats);
    v("MapEnvironments", MapEnvironments);
    v("Pets", Pets);
    v("Key", Key);
    v("WeaponPicker", WeaponPicker);
    v("BloodController", BloodController);
    v("fxObjectsBreak", fxObjectsBreak);
    v("StealthBox", StealthBox);
  }
};

}  // namespace game
