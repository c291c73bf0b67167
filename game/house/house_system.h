#pragma once
// The room: applies every piece's stored level at start and raises a piece one look per upgrade.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class GameObject;
}

namespace game {

class ItemRoom;
class HouseSystemTexture;
class ScrollCamera;

class HouseSystem : public engine::Behaviour {
 public:
  static HouseSystem* Instance;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Every piece shows its stored level, clamped to what the piece has (the stored value stays).
  void Init();
  /// One look up for piece `id`, shown and stored; a piece already at its last look stays.
  void HouseSystem_EventUpgradeItem(int id);
  /// Attaches the upgrade handler to a button's upgrade event.
  void Listen(engine::Event<int>& eventUpgradeItem);

  /// The piece's highest level, -1 for an unknown id.
  int MaxLevelOf(int id) const;
  /// The stored level as the piece can show it: clamped to 0 .. GetMaxLevel().
  int LevelOf(int id) const;
  ItemRoom* Piece(int id) const;

  std::vector<ItemRoom*> ItemRooms;  ///< by item id
  HouseSystemTexture* houseSystemTexture = nullptr;
  engine::GameObject* orthoCam = nullptr;  ///< the room camera (panned by its ScrollCamera)

  template <class V>
  void Fields(V& v) {
    v("ItemRooms", ItemRooms);
    v("houseSystemTexture", houseSystemTexture);
    v("orthoCam", orthoCam);
  }

 private:
  std::vector<engine::Subscription> subs_;
};

}  // namespace game
