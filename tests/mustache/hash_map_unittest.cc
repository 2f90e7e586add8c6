/*
 * Tests mustache HashMap. get on a missing key returns null and inserts nothing. set on an
 * existing key deletes the old value, unless it is the same pointer. ono writes one "key: value"
 * line per key in byte-wise key order, with a null value shown as empty. Destroying a map frees
 * every nested array and map under it.
 */
#include "mustache/hash_map.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mustache/array.h"
#include "counted_value.h"

namespace mustache {
namespace {

TEST(HashMapTest, GetOfAMissingKeyIsNullAndInsertsNothing) {
  HashMap map;
  EXPECT_EQ(map.type(), kHashMapObject);
  EXPECT_EQ(map.get("absent"), nullptr);
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.ono(), "");
}

TEST(HashMapTest, ReplacingAKeyDeletesTheOldValueOnce) {
  std::vector<std::string> deleted;
  {
    HashMap map;
    // Kept to compare pointers after it is stored.
    auto* second = new CountedValue("second", &deleted);
    map.set("k", new CountedValue("first", &deleted));
    map.set("k", second);
    EXPECT_EQ(deleted, (std::vector<std::string>{"first"}));
    EXPECT_EQ(map.get("k"), second);
    // Storing the same value again must not delete it.
    map.set("k", second);
    EXPECT_EQ(deleted, (std::vector<std::string>{"first"}));
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"first", "second"}));
}

TEST(HashMapTest, KeysAreOrderedByteWise) {
  std::vector<std::string> deleted;
  {
    HashMap map;
    // 0xc3 sorts after every ASCII byte; "ab" before "abc"; "B" before "a".
    for (const char* key : {"\xc3\xa9", "abc", "a", "ab", "B"}) {
      map.set(key, new CountedValue(key, &deleted));
    }
    // A null value prints as "null: " and is absent from the deletion record.
    map.set("null", nullptr);
    EXPECT_EQ(map.ono(), "B: B\na: a\nab: ab\nabc: abc\nnull: \n\xc3\xa9: \xc3\xa9\n");
  }
  // Values are deleted in key order.
  EXPECT_EQ(deleted, (std::vector<std::string>{"B", "a", "ab", "abc", "\xc3\xa9"}));
}

TEST(HashMapTest, DestroyingTheTopMapFreesTheTree) {
  std::vector<std::string> deleted;
  {
    // Only top lives on the stack. row and rows are owned once stored, and "inner" goes before
    // "outer" because "rows" sorts before "title".
    auto* row = new HashMap;
    row->set("name", new CountedValue("inner", &deleted));
    auto* rows = new Array;
    rows->append(row);
    HashMap top;
    top.set("rows", rows);
    top.set("title", new CountedValue("outer", &deleted));
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"inner", "outer"}));
}

}  // namespace
}  // namespace mustache
