#pragma once
// Physics layers (GameObject::layer values).

namespace game {

struct Layer {
  static constexpr int Default = 0;           ///< everything else
  static constexpr int Player = 9;            ///< characters
  static constexpr int BrokenPieces = 10;     ///< debris of broken props
  static constexpr int BreakableObject = 11;  ///< props that break when hit
  static constexpr int FOV = 12;              ///< field-of-view cones

  /// Bit mask of one layer, for layer-mask queries.
  static constexpr int Mask(int layer) { return 1 << layer; }
};

}  // namespace game
