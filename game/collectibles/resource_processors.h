#pragma once
// The running effect of one picked-up resource: it starts on creation, answers whether it is
// still active, and undoes itself when cleared. The collector keeps them in stacks.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "engine/tween/tweens.h"
#include "game/collectibles/collectible_parameter.h"

namespace engine {
class Behaviour;
class GameObject;
class Material;
class Renderer;
}  // namespace engine

namespace game {

class StealthBox;

class Character;
class Collector;

class CollectibleResourceProcessor {
 public:
  CollectibleResourceProcessor(const CollectibleResource& resource, Collector* collector);
  virtual ~CollectibleResourceProcessor() = default;
  CollectibleResourceProcessor(const CollectibleResourceProcessor&) = delete;
  CollectibleResourceProcessor& operator=(const CollectibleResourceProcessor&) = delete;

  /// The resource while active, nothing afterwards.
  virtual std::optional<CollectibleResource> GetResource() const;
  /// Negative durations last for ever; otherwise active until strictly more than the duration has passed.
  virtual bool IsAvailable() const;
  /// Ends the effect early.
  virtual void Clear() {}

  Collector* GetCollector() const { return collector; }
  const CollectibleResource& Resource() const { return resource; }
  float TimeCollected() const { return timeCollected; }

 protected:
  Character* Holder() const;
  /// Where timed steps run: the game manager's object, else the holder's.
  static engine::Behaviour* TimerHost(Character* holder);

  Collector* collector;
  CollectibleResource resource;
  float timeCollected;  ///< seconds of game time at creation
};

/// Gold and keys: they reach the profile only for the player.
class PlayerResourceProcessor : public CollectibleResourceProcessor {
 public:
  PlayerResourceProcessor(const CollectibleResource& resource, Collector* collector);
};

class InvisibleResourceProcessor : public CollectibleResourceProcessor {
 public:
  static constexpr float FADE_TIME = 1.0f;  ///< seconds; the look changes at once
  struct RecordedRenderer {
    engine::Ref<engine::Renderer> renderer;                       ///< may be gone by the time it is restored
    std::vector<std::shared_ptr<engine::Material>> materials;     ///< its own look (mesh renderers)
  };
  using Materials = std::vector<RecordedRenderer>;

  InvisibleResourceProcessor(const CollectibleResource& resource, Collector* collector);
  ~InvisibleResourceProcessor() override;
  void Clear() override;

  bool CanTurnVisible = true;  ///< only the newest of a stack restores the look
  bool IsVisible() const { return isVisible; }
  std::shared_ptr<Materials> OriginalMaterials;  ///< shared by the stack's processors

  /// The see-through material the player sees itself with.
  static std::shared_ptr<engine::Material> InvisibleMaterial();

 private:
  void TurnInvisible();
  void TurnVisible();
  void HideRenderers(size_t from);
  void StopDelay();
  void OnWeaponChanged(engine::GameObject* model);

  bool isVisible = true;
  bool holdsProtection = false;
  engine::RoutineHandle pendingVisibleDelay;
  engine::Ref<engine::Behaviour> delayHost;
  engine::Subscription weaponSub;
};

class ShieldProcessor : public CollectibleResourceProcessor {
 public:
  ShieldProcessor(const CollectibleResource& resource, Collector* collector);
  ~ShieldProcessor() override;
  /// Cancels the end step without running it; the barrier stays as it is.
  void Clear() override;

 private:
  void End();
  std::optional<engine::Tween> delayedCall;
  bool holdsProtection = false;
};

class StealthResourseProcessor : public CollectibleResourceProcessor {
 public:
  StealthResourseProcessor(const CollectibleResource& resource, Collector* collector);
  ~StealthResourseProcessor() override;
  void Clear() override { Unequip(); }

  bool IsInStealthMode() const { return isInStealthMode; }
  bool IsEquipped() const { return equipped; }
  /// The hiding box on the holder while equipped; nullptr without a box template.
  StealthBox* Box() const { return stealthBox.Get(); }
  const CollectibleResource& InvisibleResource() const { return invisibleResource; }
  float AvailableUseTime() const { return availableUseTime; }

 private:
  void SubscribeMover();
  void EnterStealthMode();
  void LeaveStealthMode();
  void Unequip();

  CollectibleResource invisibleResource;
  float availableUseTime = 0;
  bool isInStealthMode = false;
  bool equipped = false;
  bool holdsProtection = false;
  engine::RoutineHandle expiryWait;
  engine::Ref<engine::Behaviour> waitHost;
  engine::Subscription standSub, moveSub, roleSub, dieSub, renewSub, levelEndSub;
  engine::Ref<StealthBox> stealthBox;
};

class CollectibleResourceProcessorFactory {
 public:
  static std::unique_ptr<CollectibleResourceProcessor> GetProcessor(const CollectibleResource& resource,
                                                                    Collector* collector);
};

}  // namespace game
