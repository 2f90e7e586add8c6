/*
 * Tests mustache Array: its type tag, an ono text that writes each element's ono followed by ", "
 * (empty when there are none), and ownership of appended pointers, which are deleted in append
 * order even when a null is among them.
 */
#include "mustache/array.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counted_value.h"

namespace mustache {
namespace {

TEST(ArrayTest, OnoListsEveryElementWithATrailingSeparator) {
  Array array;
  EXPECT_EQ(array.type(), kArrayObject);
  EXPECT_EQ(array.ono(), "");
  // append takes the raw pointer; the test never deletes it.
  array.append(new Value<int>(1));
  array.append(new Value<int>(2));
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array.ono(), "1, 2, ");
  EXPECT_EQ(array.get(1)->ono(), "2");
}

TEST(ArrayTest, DeletesItsElementsFirstToLast) {
  std::vector<std::string> deleted;
  {
    Array array;
    array.append(new CountedValue("a", &deleted));
    // A null element is accepted and adds nothing to the deletion record.
    array.append(nullptr);
    array.append(new CountedValue("b", &deleted));
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace mustache
