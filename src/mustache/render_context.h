#ifndef MUSTACHE_RENDER_CONTEXT_H_
#define MUSTACHE_RENDER_CONTEXT_H_

#include <deque>
#include <string>

#include "base/check.h"
#include "mustache/hash_map.h"

namespace mustache {

// The stack of scopes through which the renderer finds a name: the top map
// of a page first, then the map of each section entered. It borrows the
// maps: each must outlive its time on the stack.
class RenderContext {
 public:
  RenderContext() = default;
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // `map` becomes the top of the stack.
  void push(const HashMap* map) { scopes_.push_front(map); }

  // REQUIRES: the stack is not empty. Removes the top.
  void pop() {
    CV_CHECK(!scopes_.empty());
    scopes_.pop_front();
  }

  // The value of `name` in the nearest scope that holds a non-null value
  // for it, searching from the top down; null when none does (and on an
  // empty stack).
  Object* lookup(const std::string& name) const;

 private:
  std::deque<const HashMap*> scopes_;  // front is the top
};

}  // namespace mustache

#endif  // MUSTACHE_RENDER_CONTEXT_H_
