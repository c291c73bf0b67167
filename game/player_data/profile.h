#pragma once
// The small facade for coins, keys and the play count.
#include <string_view>

namespace game {

class PlayerDataManager;

class Profile {
 public:
  /// Makes sure skill 0 is unlocked and, when no skill is equipped, equipped.
  explicit Profile(PlayerDataManager& playerDataManager);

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
  PlayerDataManager& data_;
};

}  // namespace game
