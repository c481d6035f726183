// The spot colours a scene carries: the named spot colours with their RGB
// and CMYK approximations, and the spot colour each kind of cut-out line is
// printed with. Both registries travel in scene documents ("spotColors" and
// "cutoutSpotColors"); their JSON forms follow the conventions of
// engine/types/json_forms.h: failures are exceptions (run the archive inside
// catchJsonFormErrors or readJsonObject), and a read that fails leaves its
// target as it was. Names are read as types::readSpotColorName reads them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/service.h"
#include "engine/model/types/component_values.h"
#include "engine/types/value_types.h"
#include "engine/utils/archive_fwd.h"

namespace qor::scene {

// How a spot colour looks in the RGB and CMYK models; either may be unknown.
struct SpotColorApproximation {
  std::optional<types::RGBColor> rgb;
  std::optional<types::CMYKColor> cmyk;

  bool operator==(const SpotColorApproximation&) const = default;
};

// The named spot colours; empty when created.
class SpotColorRegistry : public core::Service<SpotColorRegistry> {
 public:
  // Sets the RGB approximation of `name`, creating the entry (with both
  // approximations unknown) when the name is new.
  void setRGBApproximation(const std::string& name, const types::RGBColor& rgb);
  // The same for the CMYK approximation.
  void setCMYKApproximation(const std::string& name, const types::CMYKColor& cmyk);

  std::unordered_map<std::string, SpotColorApproximation> colors;
};

// The spot colour each kind of cut-out line is printed with.
class CutoutSpotColorRegistry : public core::Service<CutoutSpotColorRegistry> {
 public:
  // Starts with Solid printed as "CutContour" and Dashed as "PerfCutContour".
  CutoutSpotColorRegistry();

  // The spot colour name of `type`. Callers only ask for types that have an
  // entry; for one without, the name is empty.
  std::string getSpotColorForType(types::CutoutType type) const;
  // Sets the spot colour name of `type`, creating the entry when absent.
  void setSpotColorForType(types::CutoutType type, const std::string& name);

  std::map<types::CutoutType, std::string> spotColorPerType;
};

// {"version": 1, "rgb": {"nullopt": ...[, "data": RGB]}, "cmyk": {...}}
void save(cereal::JSONOutputArchive& archive, const SpotColorApproximation& value);
void load(cereal::JSONInputArchive& archive, SpotColorApproximation& value);

// {"version": 1, "colors": [{"key": name, "value": approximation}, ...]}.
// Reading replaces the whole map; of two items with the same name the first
// one counts.
void save(cereal::JSONOutputArchive& archive, const SpotColorRegistry& registry);
void load(cereal::JSONInputArchive& archive, SpotColorRegistry& registry);

// {"version": 1, "spotColorPerType": [{"key": type number, "value": name}, ...]}
// in ascending type order. Reading replaces the whole map; a type number the
// enumeration does not have is an error; of two items with the same type the
// first one counts.
void save(cereal::JSONOutputArchive& archive, const CutoutSpotColorRegistry& registry);
void load(cereal::JSONInputArchive& archive, CutoutSpotColorRegistry& registry);

}  // namespace qor::scene
