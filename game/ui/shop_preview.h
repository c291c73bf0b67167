#pragma once
// The shop's 3D preview: a character wearing what the player taps, and its pet beside it,
// turning on a small stage far below the level, seen by a camera of its own that draws into
// the screen's preview panel. Nothing of the stage is within the level camera's far plane.
#include <map>

#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/ui/widget.h"

namespace game {

class SkinChanger;

class ShopPreview {
 public:
  static constexpr float STAGE_DEPTH = -2000;  ///< metres: the stage's height, well past any level's far plane
  static constexpr float TURN_SPEED = 35;      ///< degrees per second
  static constexpr float IDLE_ACTION_FIRST = 10, IDLE_ACTION_EVERY = 5;  ///< seconds

  ~ShopPreview();
  /// Builds the stage from the "preview_character" template; false (logged) when the content
  /// lacks it, and the shop then works without a picture.
  bool Build();
  /// Whether the stage exists (it is gone once the game's objects are torn down).
  bool built() const { return root_.Get() != nullptr; }
  void SetShown(bool shown);
  /// Turns the figure, runs the pet's idle action cycle and fits the camera to `panel`
  /// (laid out in a screen of `screenW` × `screenH` pixels).
  void Update(float dt, const engine::Widget* panel, int screenW, int screenH);

  /// The figure's dressing, or none (no stage).
  SkinChanger* Changer() const { return built() ? skinChanger_ : nullptr; }

  // Preview pets (kept once made, hidden when not shown).
  void HideAllPets();
  /// Shows the pet `id`, making it on first use; false when there is no such pet template.
  bool ShowPet(int id);
  int currentPet() const { return currentPet_; }
  engine::GameObject* PetObject(int id) const;
  engine::Camera* camera() const { return built() ? camera_ : nullptr; }
  engine::GameObject* figure() const { return built() ? figure_ : nullptr; }

 private:
  engine::Ref<engine::GameObject> root_;  ///< its children live and die with it
  SkinChanger* skinChanger_ = nullptr;
  engine::GameObject* figure_ = nullptr;
  engine::Transform* transPets = nullptr;
  engine::Camera* camera_ = nullptr;
  std::map<int, engine::GameObject*> dictObjPets;
  int currentPet_ = -1;
  float angle_ = 180;
  float idleClock_ = 0;
  float nextAction_ = IDLE_ACTION_FIRST;
};

}  // namespace game
