/*
 * These tests check RenderContext's stack of scopes. lookup searches the pushed maps from the most
 * recent back to the first, skips keys whose value is null, and returns null when nothing matches
 * or nothing is pushed. pop uncovers the outer scope again.
 */
#include "mustache/render_context.h"

#include <gtest/gtest.h>

namespace mustache {
namespace {

TEST(RenderContextTest, EmptyStackFindsNothing) {
  RenderContext context;
  EXPECT_EQ(context.lookup("x"), nullptr);
}

TEST(RenderContextTest, NearestScopeWinsAndFallsBackOutward) {
  HashMap outer;
  auto* outer_x = new Value<int>(1);
  outer.set("x", outer_x);
  outer.set("only_outer", new Value<int>(2));
  HashMap inner;
  auto* inner_x = new Value<int>(3);
  inner.set("x", inner_x);
  inner.set("only_outer", nullptr);  // a null value counts as absent

  RenderContext context;
  context.push(&outer);
  context.push(&inner);
  EXPECT_EQ(context.lookup("x"), inner_x);
  EXPECT_EQ(context.lookup("only_outer"), outer.get("only_outer"));
  EXPECT_EQ(context.lookup("missing"), nullptr);
  // Once inner is popped it no longer shadows outer's x.
  context.pop();
  EXPECT_EQ(context.lookup("x"), outer_x);
  context.pop();
  EXPECT_EQ(context.lookup("x"), nullptr);
}

}  // namespace
}  // namespace mustache
