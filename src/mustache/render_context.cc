/*
 * Searches the scopes front to back, so the innermost section's map wins.
 */
#include "mustache/render_context.h"

namespace mustache {

Object* RenderContext::lookup(const std::string& name) const {
  for (const HashMap* map : scopes_) {
    if (Object* value = map->get(name))
      return value;
  }
  return nullptr;
}

}  // namespace mustache
