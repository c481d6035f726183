// The type names the module's declarations list for each create method
// (index.d.ts, made by scripts/api_reference.js from the block-type
// registration) against the registry of a running engine: each registered
// type its create method makes is listed, and each listed name is one; the
// hint of an unknown shape type names every registered shape type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "api/tests/api_test_support.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/result/error.h"

namespace qor::testing {
namespace {

constexpr std::string_view kPrefix = "//velmar.qor/";

// The checkout's index.d.ts, found from the working directory up (ctest runs
// in the build folder inside the checkout); empty when there is none.
std::string declarations() {
  for (auto dir = std::filesystem::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "index.d.ts") && std::filesystem::exists(dir / "package.json")) {
      std::ifstream file(dir / "index.d.ts");
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
    }
    if (dir == dir.parent_path()) break;
  }
  return {};
}

// The names of `export type <alias> = 'a' | 'b';`.
std::set<std::string> unionOf(const std::string& text, const std::string& alias) {
  std::smatch found;
  std::set<std::string> names;
  if (!std::regex_search(text, found, std::regex("export type " + alias + " = ([^;]*);"))) return names;
  const std::string list = found[1];
  const std::regex name("'([^']*)'");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

using Create = std::function<QORResult<Block>(QOR&, const std::string&)>;

struct Family {
  const char* alias;
  std::string family;  // "shape/" for "//velmar.qor/shape/<name>"; "" for the design blocks
  Create create;
};

class TypeNamesTest : public FacadeTest {
 protected:
  // The short names of the registered types of `family` that its create
  // method makes from their full key.
  std::set<std::string> creatable(const Family& family) {
    std::vector<std::string> keys;
    services().get<designblocks::DesignBlocksRegistry>().forEach(
        [&](const std::string& key, designblocks::IDesignBlock&) { keys.push_back(key); });
    std::set<std::string> names;
    const std::string start = std::string(kPrefix) + family.family;
    for (const auto& key : keys) {
      if (!key.starts_with(start)) continue;
      const std::string name = key.substr(start.size());
      if (family.family.empty() && name.find('/') != std::string::npos) continue;
      if (family.create(qor(), key).hasValue()) names.insert(name);
    }
    return names;
  }
};

TEST_F(TypeNamesTest, EachCreateMethodsUnionNamesTheRegisteredTypesItMakes) {
  settings().features.videoCaptionsEnabled = true;
  const std::string text = declarations();
  ASSERT_FALSE(text.empty()) << "index.d.ts not found above " << std::filesystem::current_path();
  const Family families[] = {
      {"BlockType", "", [](QOR& api, const std::string& key) { return api.create(key); }},
      {"ShapeType", "shape/", [](QOR& api, const std::string& key) { return api.createShape(key); }},
      {"FillType", "fill/", [](QOR& api, const std::string& key) { return api.createFill(key); }},
      {"EffectType", "effect/", [](QOR& api, const std::string& key) { return api.createEffect(key); }},
      {"BlurType", "blur/", [](QOR& api, const std::string& key) { return api.createBlur(key); }},
      {"AnimationType", "animation/", [](QOR& api, const std::string& key) { return api.createAnimation(key); }},
  };
  for (const auto& family : families) {
    const std::set<std::string> made = creatable(family);
    EXPECT_FALSE(made.empty()) << family.alias;
    EXPECT_EQ(unionOf(text, family.alias), made) << family.alias;
  }
}

TEST_F(TypeNamesTest, TheUnknownShapeHintNamesEveryRegisteredShapeType) {
  const std::string hint(errorDefinition(ErrorId::BLOCK_UNKNOWN_SHAPE_TYPE).hint);
  const Family shapes{"ShapeType", "shape/", [](QOR& api, const std::string& key) { return api.createShape(key); }};
  const std::set<std::string> names = creatable(shapes);
  EXPECT_FALSE(names.empty());
  for (const auto& name : names) EXPECT_NE(hint.find("'" + name + "'"), std::string::npos) << name << " in: " << hint;
}

}  // namespace
}  // namespace qor::testing
