/*
 * Overwrites the world rotation on each Update, discarding turns made since the last.
 */
#include "game/foundation/quaternion_identity.h"

#include "engine/core/transform.h"

namespace game {

void QuaternionIdentity::Update() { transform()->set_rotation(quaternion); }

}  // namespace game
