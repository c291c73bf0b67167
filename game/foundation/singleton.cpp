/*
 * Holds the parts of the Singleton template that need no knowledge of its concrete type. The
 * template filters its search with IsDying, removes extras through DestroyDuplicate, and uses
 * TypeName to name a created object and its error message.
 */
#include "game/foundation/singleton.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace game::singleton_detail {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* dem = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Copied before the free below, because __cxa_demangle returns malloc memory.
  std::string full = status == 0 && dem ? dem : type.name();
  std::free(dem);
  const auto colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

bool IsDying(const engine::Component* c) {
  if (c->IsDestroyRequested()) return true;
  for (engine::Transform* t = c->transform(); t; t = t->parent())
    if (t->gameObject()->IsDestroyRequested()) return true;
  return false;
}

void DestroyDuplicate(engine::Component* duplicate, const engine::Component* keep) {
  engine::Transform* dupRoot = duplicate->transform();
  // A null keep counts as not inside, so the duplicate's whole object goes.
  const bool keepIsInside = keep && (keep->transform() == dupRoot || keep->transform()->IsChildOf(dupRoot));
  if (keepIsInside)
    engine::Object::Destroy(duplicate);
  else
    engine::Object::Destroy(duplicate->gameObject());
}

void LogMissingTemplate(const std::string& type, const std::string& name) {
  engine::Log::Error("Singleton " + type + ": template '" + name + "' was not found or has no " + type);
}

}  // namespace game::singleton_detail
