// The facade's spot colours: the scene's table of named colours and their
// approximations, and the colours of cut-out lines.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORSpotColorsApi : public QORFacadeBase<QORSpotColorsApi> {
 public:
  // ---- Spot colours (qor_spot_colors.cpp) ----
  // The names of the spot colour table, in the table's order.
  std::vector<std::string> findAllSpotColors();
  // The name's approximations; none for an unknown name, which a read does
  // not create.
  std::optional<types::RGBColor> getSpotColorRGB(const std::string& name);
  std::optional<types::CMYKColor> getSpotColorCMYK(const std::string& name);
  // Sets one approximation, creating the name (the other one unknown).
  // "BLOCK.PROPERTY_TEXT_HOLDS_NUL" for a name holding U+0000 and
  // "BLOCK.VALUE_NOT_FINITE" for a NaN or endless channel, which a saved
  // document could not keep.
  QORResult<void> setSpotColorRGB(const std::string& name, const types::RGBColor& rgb);
  QORResult<void> setSpotColorCMYK(const std::string& name, const types::CMYKColor& cmyk);
  // Forgets the name's approximations; an unknown name is no error.
  QORResult<void> removeSpotColor(const std::string& name);
  // The spot colour a kind of cut-out line is printed with.
  std::string getSpotColorForCutoutType(types::CutoutType type);
  // "BLOCK.PROPERTY_TEXT_HOLDS_NUL" for a name holding U+0000.
  QORResult<void> setSpotColorForCutoutType(types::CutoutType type, const std::string& name);

 protected:
  QORSpotColorsApi() = default;
  ~QORSpotColorsApi() = default;
};

}  // namespace qor
