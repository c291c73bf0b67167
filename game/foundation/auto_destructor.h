#pragma once
// Removes its object a while after the object became active: back to the pool, switched
// off, or destroyed. Deactivation cancels a pending removal; reactivation starts afresh.
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace game {

enum class TypeDestroy : int32_t { Disable = 0, PutToPool = 1, Destroy = 2 };

class AutoDestructor : public engine::Behaviour {
 public:
  float timeDestroy = 1.5f;  ///< seconds after activation [Limit: >= 0]
  bool isPutToPool = true;   ///< return to the pool whatever typeDestroy says
  TypeDestroy typeDestroy = TypeDestroy::PutToPool;

  void OnEnable() override;
  void OnDisable() override;
  /// Removes the object now, as the timer would.
  void Remove();

  template <class V>
  void Fields(V& v) {
    v("timeDestroy", timeDestroy);
    v("isPutToPool", isPutToPool);
    v("typeDestroy", typeDestroy);
  }

 private:
  engine::Routine RemoveLater();
  engine::RoutineHandle pending_;
};

}  // namespace game
