#pragma once
// The queued scene loads and unloads: the runtime owns them, the scene manager fills and runs them.
#include <cstdint>

#include "engine/core/runtime.h"

namespace engine {

struct Runtime::PendingSceneOp {
  bool load = true;
  int buildIndex = -1;
  LoadSceneMode mode = LoadSceneMode::Additive;
  int targetHandle = 0;
  AsyncOperationPtr op;
  uint64_t requestedFrame = 0;
};

}  // namespace engine
