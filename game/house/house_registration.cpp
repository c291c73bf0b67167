/*
 * Makes the room's components and its data asset known to the registries under the names that
 * content uses for them.
 */
#include "game/house/house_registration.h"

#include "engine/content/content.h"
#include "game/house/house_system.h"
#include "game/house/house_system_texture.h"
#include "game/house/item_room.h"
#include "game/house/item_equip.h"
#include "game/house/item_mesh.h"
#include "game/house/item_texture.h"
#include "engine/render/renderers.h"
#include "game/house/scroll_camera.h"
#include "game/house/tween_cam.h"

namespace game {

void RegisterHouseContent() {
  using engine::AssetRegistry;
  using engine::ComponentRegistry;
  // HouseSystem is registered first and stands for the whole group: once it is found, a repeated
  // call returns before it registers the names again.
  if (ComponentRegistry::Find("HouseSystem")) return;
  ComponentRegistry::Register<HouseSystem>("HouseSystem");
  ComponentRegistry::Register<ItemEquip>("ItemEquip");
  ComponentRegistry::Register<ItemMesh>("ItemMesh");
  ComponentRegistry::Register<ItemTexture>("ItemTexture");
  ComponentRegistry::Register<TweenCam>("TweenCam");
  ComponentRegistry::Register<ScrollCamera>("ScrollCamera");
  AssetRegistry::Register<HouseSystemTexture>("HouseSystemTexture");
}

}  // namespace game
