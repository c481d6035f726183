/*
 * Keeps two name tables in memory, spot colour name to RGB and CMYK approximations and cut-out
 * type to spot colour name, and turns them into JSON and back through cereal. The setters edit the
 * maps in place. Each save writes a version and then the content, the registries as an array of
 * key and value items. Each load fills a local and moves it into the target last, so an exception
 * thrown halfway leaves the target untouched.
 */
#include "engine/serialize/spot_color_registry.h"

#include <cereal/archives/json.hpp>

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/result/result.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/types/spot_color_name.h"

namespace qor::scene {

namespace {

using Out = cereal::JSONOutputArchive;
using In = cereal::JSONInputArchive;
using types::jsonfields::guardKind;
using types::jsonfields::readNode;
using types::jsonfields::writeArray;
using types::jsonfields::writeElement;

// Written into each form, nested ones included: a registry of two colours carries it three times.
constexpr int kFormVersion = 1;

// ---------------------------------------------------------------------------
// Writing

void writeVersion(Out& archive) { archive(cereal::make_nvp("version", kFormVersion)); }

// {"nullopt": true} or {"nullopt": false, "data": value}.
template <typename T>
void writeOptional(Out& archive, const char* name, const std::optional<T>& value) {
  // The name has to be set before the node is started, because cereal gives the pending name to
  // the next node it opens.
  archive.setNextName(name);
  archive.startNode();
  archive(cereal::make_nvp("nullopt", !value.has_value()));
  if (value) archive(cereal::make_nvp("data", *value));
  archive.finishNode();
}

// ---------------------------------------------------------------------------
// Reading

template <typename T>
void readValue(In& archive, const char* name, T& value) {
  guardKind(name, [&] { archive(cereal::make_nvp(name, value)); });
}

// The version is read as an integer and otherwise ignored: every version
// reads alike.
void readVersion(In& archive) {
  // The number is dropped, but the read must still succeed: cereal throws for a named member it
  // cannot find.
  std::int64_t version = 0;
  readValue(archive, "version", version);
}

// Enters the named array and runs `element` once per element, inside it.
template <typename F>
void readArray(In& archive, const char* name, F&& element) {
  readNode(archive, name, [&] {
    const std::size_t size = types::jsonfields::loadArraySize(archive, name);
    for (std::size_t index = 0; index < size; ++index) {
      guardKind(name, [&] { archive.startNode(); });
      element();
      // Leaves the element's node, which also moves cereal on to the next sibling; without it the
      // next round would not start at the following element.
      archive.finishNode();
    }
  });
}

// Replaces `value` in both cases: with "nullopt" true it ends up empty even if it held something
// before, and a "data" member beside it is not looked at.
template <typename T>
void readOptional(In& archive, const char* name, std::optional<T>& value) {
  std::optional<T> next;
  readNode(archive, name, [&] {
    bool absent = true;
    readValue(archive, "nullopt", absent);
    if (!absent) {
      T data{};
      readValue(archive, "data", data);
      next = data;
    }
  });
  value = next;
}

// A number such as 2 matches neither case, leaves the switch and is reported with the member's
// name and the value read.
types::CutoutType readCutoutType(In& archive, const char* name) {
  std::uint32_t number = 0;
  readValue(archive, name, number);
  switch (static_cast<types::CutoutType>(number)) {
    case types::CutoutType::Solid:
    case types::CutoutType::Dashed:
      return static_cast<types::CutoutType>(number);
  }
  throw types::JsonFormError(makeError(
      ErrorId::UTILS_ENUM_VALUE_INVALID,
      {{"validValues", std::string("[0 (Solid), 1 (Dashed)]")}, {"member", std::string(name)}, {"value", std::int64_t{number}}}));
}

}  // namespace

// ---------------------------------------------------------------------------
// Registries

void SpotColorRegistry::setRGBApproximation(const std::string& name, const types::RGBColor& rgb) {
  // Indexing creates a missing entry and leaves the CMYK side of an existing one alone.
  colors[name].rgb = rgb;
}

void SpotColorRegistry::setCMYKApproximation(const std::string& name, const types::CMYKColor& cmyk) {
  colors[name].cmyk = cmyk;
}

CutoutSpotColorRegistry::CutoutSpotColorRegistry() {
  spotColorPerType.emplace(types::CutoutType::Solid, "CutContour");
  spotColorPerType.emplace(types::CutoutType::Dashed, "PerfCutContour");
}

// Looks up without inserting, so asking for a type never adds an entry that a later save would
// write.
std::string CutoutSpotColorRegistry::getSpotColorForType(types::CutoutType type) const {
  const auto found = spotColorPerType.find(type);
  return found == spotColorPerType.end() ? std::string() : found->second;
}

void CutoutSpotColorRegistry::setSpotColorForType(types::CutoutType type, const std::string& name) {
  spotColorPerType.insert_or_assign(type, name);
}

// ---------------------------------------------------------------------------
// JSON forms

void save(Out& archive, const SpotColorApproximation& value) {
  writeVersion(archive);
  writeOptional(archive, "rgb", value.rgb);
  writeOptional(archive, "cmyk", value.cmyk);
}

void load(In& archive, SpotColorApproximation& value) {
  SpotColorApproximation next;
  readVersion(archive);
  readOptional(archive, "rgb", next.rgb);
  readOptional(archive, "cmyk", next.cmyk);
  value = std::move(next);
}

void save(Out& archive, const SpotColorRegistry& registry) {
  writeVersion(archive);
  writeArray(archive, "colors", [&] {
    // The map is unordered, so equal registries may list their colours in different orders.
    for (const auto& [name, approximation] : registry.colors) {
      writeElement(archive, [&] {
        archive(cereal::make_nvp("key", name));
        archive(cereal::make_nvp("value", approximation));
      });
    }
  });
}

void load(In& archive, SpotColorRegistry& registry) {
  std::unordered_map<std::string, SpotColorApproximation> colors;
  readVersion(archive);
  readArray(archive, "colors", [&] {
    std::string name = types::readSpotColorName(archive, "key");
    SpotColorApproximation approximation;
    readValue(archive, "value", approximation);
    // Does not overwrite, yet a repeated name's approximation has already been read by then, so a
    // malformed duplicate still fails the load.
    colors.try_emplace(std::move(name), std::move(approximation));
  });
  registry.colors = std::move(colors);
}

void save(Out& archive, const CutoutSpotColorRegistry& registry) {
  writeVersion(archive);
  writeArray(archive, "spotColorPerType", [&] {
    for (const auto& [type, name] : registry.spotColorPerType) {
      writeElement(archive, [&] {
        const std::uint32_t number = static_cast<std::uint32_t>(type);
        archive(cereal::make_nvp("key", number));
        archive(cereal::make_nvp("value", name));
      });
    }
  });
}

void load(In& archive, CutoutSpotColorRegistry& registry) {
  // Starts empty, without the constructor's defaults: after a document that lists only key 1,
  // Solid has no entry and getSpotColorForType gives an empty name for it.
  std::map<types::CutoutType, std::string> spotColorPerType;
  readVersion(archive);
  readArray(archive, "spotColorPerType", [&] {
    const types::CutoutType type = readCutoutType(archive, "key");
    std::string name = types::readSpotColorName(archive, "value");
    spotColorPerType.try_emplace(type, std::move(name));
  });
  registry.spotColorPerType = std::move(spotColorPerType);
}

}  // namespace qor::scene
