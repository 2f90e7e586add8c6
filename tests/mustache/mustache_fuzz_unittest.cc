// Random templates built from the syntax's own pieces: the parser and the
// renderer must neither crash nor read outside the text (the sanitizer build
// runs this too), and text without tags must come out unchanged.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "base/logging.h"
#include "mustache/array.h"
#include "mustache/mustache.h"
#include "template_assets.h"

namespace mustache {
namespace {

std::unique_ptr<HashMap> fuzz_scope() {
  auto map = std::make_unique<HashMap>();
  auto* list = new Array;
  for (int i = 0; i < 3; ++i) {
    auto* row = new HashMap;
    row->set("v", new Value<int>(i));
    list->append(row);
  }
  list->append(nullptr);
  list->append(new Value<int>(4));
  map->set("list", list);
  map->set("x", new Value<std::string>("X"));
  auto* inner = new HashMap;
  inner->set("list", new Array);
  map->set("map", inner);
  return map;
}

const char* const kPieces[] = {"{{", "}}", "{", "}",  "#", "^",    "/",   "$",      "[",  "]",
                               "-1", "1",  "7", "x",  "v", "list", "map", " ",      "\n", "\r",
                               "&",  "!",  "=", "\0", "a", ">",    "f",   "{{>f}}", "{{>"};

TEST(MustacheFuzzTest, RandomTemplatesParseAndRender) {
  std::mt19937 random(20261212);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 60);
  // A partial the pieces can name; other names are missing and throw.
  add_text_asset("f", "{{#list}}{{v}}{{/x}}{{/x}}");
  auto map = fuzz_scope();
  // Stray close tags are logged; thousands of them would flood the test log.
  const int destination = logging::logging_destination;
  logging::logging_destination = logging::kLogNone;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int pieces = length(random);
    for (int i = 0; i < pieces; ++i) {
      const char* p = kPieces[piece(random)];
      if (*p == '\0') {
        text.push_back('\0');
      } else {
        text += p;
      }
    }
    std::string first;
    try {
      first = render(text, map.get());
    } catch (const std::runtime_error&) {
      // Only a missing partial may fail, and only when the text names one.
      EXPECT_NE(text.find(">"), std::string::npos) << "round " << round;
      continue;
    }
    EXPECT_EQ(render(text, map.get()), first) << "round " << round;
    const std::string plain = text.substr(0, text.find('\0'));
    if (plain.find("{{") == std::string::npos) {
      EXPECT_EQ(first, plain) << "round " << round;
    }
  }
  logging::logging_destination = destination;
}

}  // namespace
}  // namespace mustache
