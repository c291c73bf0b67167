#pragma once
// The small facade for coins, keys and the play count.
#include <string_view>

#include "engine/core/object.h"
#include "game/game/game_types.h"

namespace game {

class PlayerDataManager;

class Profile {
 public:
  /// Makes sure skill 0 is unlocked and, when no skill is equipped, equipped. Notifications go
  /// to `playerDataManager`'s actionUITop; without one (or once it is destroyed) the values are
  /// still stored, only the top bar is not told.
  explicit Profile(PlayerDataManager* playerDataManager);
  /// As above, with the PlayerDataManager found in the loaded scenes (inactive ones included).
  Profile();

  int GetGold() const;
  int GetKey() const;
  int GetNumberPlay() const;
  void SetNumberPlay(int num);
  /// Adds coins (may be negative) and raises actionUITop(Coin). `analytic` is not used.
  void AddGold(int goldBonus, std::string_view analytic = {});
  /// Adds keys (may be negative); raises actionUITop(Key) only for a single key picked up
  /// (amount exactly 1), not for bulk changes such as spending. `analytic` is not used.
  void AddKey(int amount, std::string_view analytic = {});

 private:
  void Notify(TypeItem item) const;
  engine::Ref<PlayerDataManager> data_;
};

}  // namespace game
