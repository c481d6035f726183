// The JSON archives of every document writer and reader: cereal's archives
// over RapidJSON, carrying the engine's services so that the writers and
// readers of single records can find the registries they need.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include <cereal/archives/json.hpp>
#include <rapidjson/fwd.h>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/serialize/child_positions.h"

namespace qor::serialize {

// Every member and array element on a line of its own, without indentation;
// up to 324 decimal places.
inline cereal::JSONOutputArchive::Options documentWriterOptions() {
  return cereal::JSONOutputArchive::Options(324, cereal::JSONOutputArchive::Options::IndentChar::space, 0);
}

class JSONOutputArchive : public cereal::JSONOutputArchive {
 public:
  JSONOutputArchive(std::ostream& stream, core::ServiceRegistry* services)
      : cereal::JSONOutputArchive(stream, documentWriterOptions()), services(services) {}

  core::ServiceRegistry* services;
  // The places of the written blocks among their siblings.
  ChildPositions childPositions;
};

class JSONInputArchive : public cereal::JSONInputArchive {
 public:
  // Parses the whole stream.
  JSONInputArchive(std::istream& stream, core::ServiceRegistry* services)
      : cereal::JSONInputArchive(stream), services(services) {}
  // Reads a document parsed before (an object or an array), without parsing
  // again: the archive borrows `document` and gives it back, unchanged, when
  // it ends. Several archives may read one document, one after the other.
  JSONInputArchive(rapidjson::Document& document, core::ServiceRegistry* services);
  ~JSONInputArchive();

  JSONInputArchive(const JSONInputArchive&) = delete;
  JSONInputArchive& operator=(const JSONInputArchive&) = delete;

  // Goes on inside `object`, a parsed object outside the archive's document
  // that must outlive its reading, at its first member: as if the archive
  // had just entered it.
  void readInside(const rapidjson::Value& object);

  core::ServiceRegistry* services;
  // The entity whose record is being read; 0 when the archive is made.
  std::uint32_t entity = 0;

 private:
  rapidjson::Document* borrowed_ = nullptr;
};

}  // namespace qor::serialize
