#include "engine/types/json_kept_stack.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "engine/types/json_in_place_parse.h"
#include "engine/types/tests/json_tree_match.h"

namespace qor::types {
namespace {

// An object of `members` members, each an array of a number, a string and
// an object: a few values on the stack for each member.
std::string wideObject(std::size_t members) {
  std::string text = "{";
  for (std::size_t i = 0; i < members; ++i) {
    text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\": [" + std::to_string(i) + ", \"s" + std::to_string(i) +
            "\", {\"k\": " + std::to_string(i * 3) + "}]";
  }
  return text + "}";
}

// Hands each element of "list" to a test: its document's stack starts at 64
// bytes and is kept.
class KeptStackStream final : public JsonElementStream {
 public:
  std::string_view member() const override { return "list"; }
  bool begin(std::span<const JsonNote>) override { return true; }
  JsonElementDocument& elementDocument() override { return element_; }
  void element(JsonElementDocument& element) override {
    elements.PushBack(rapidjson::Value(element, elements.GetAllocator()), elements.GetAllocator());
    capacities.push_back(stack_.capacity());
  }
  rapidjson::Document elements{rapidjson::kArrayType};
  std::vector<std::size_t> capacities;

 private:
  JsonKeptStack stack_;
  rapidjson::MemoryPoolAllocator<> pool_;
  JsonElementDocument element_{&pool_, 64, &stack_};
};

// Elements of many sizes, each larger one growing the stack past what it
// held (its values copied over as it moves), read back as the whole parse
// builds them; the stack grows only for an element larger than any before.
TEST(JsonKeptStackTest, ElementsOfEverySizeAreBuiltOnOneKeptStack) {
  const std::vector<std::size_t> sizes = {0, 1, 40, 3, 200, 7, 200, 1000, 2, 999, 1};
  std::string text = "{\"list\": [";
  for (std::size_t i = 0; i < sizes.size(); ++i) text += (i ? ", " : "") + wideObject(sizes[i]);
  text += "]}";
  std::string whole = text;
  rapidjson::Document reference;
  ASSERT_EQ(parseJsonInPlace(whole.data(), whole.size(), reference, JsonLimits{}), JsonParseOutcome::Parsed);
  KeptStackStream stream;
  rapidjson::Document document;
  ASSERT_EQ(parseJsonInPlace(text.data(), text.size(), document, JsonLimits{}, {}, nullptr, &stream),
            JsonParseOutcome::Parsed);
  EXPECT_TRUE(sameJsonTree(stream.elements, reference["list"]));
  ASSERT_EQ(stream.capacities.size(), sizes.size());
  std::size_t largest = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] > largest) {
      largest = sizes[i];
      if (i > 0 && sizes[i] >= 40) {
        EXPECT_GT(stream.capacities[i], stream.capacities[i - 1]) << "element " << i;
      }
    } else if (i > 0) {
      EXPECT_EQ(stream.capacities[i], stream.capacities[i - 1]) << "element " << i;
    }
  }
}

}  // namespace
}  // namespace qor::types
