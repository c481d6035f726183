// Keeps, for every design block filled with an image, the alpha mask of
// what its fill shows (HitTestAlphaCoverage), so that the hit test tells
// points on transparent pixels from points on visible ones. Masks of the
// same image are shared. A large picture's mask is made from the reduced
// decode that a drawing takes of it (or that a drawing of the block at its
// own size would take, which the drawing then shares), not from its full
// decode. A block whose effects or blur change alpha has a
// mask of its own, of the image after them (effected_coverage.h). The setting
// "features/transparentClickThroughEnabled" off removes every mask.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/entities/system.h"
#include "engine/model/hittest/hittest_components.h"

namespace qor::gfx {
class Image;
}

namespace qor::hittest {

class AlphaCoverageUpdateSystem final : public entities::System<AlphaCoverageUpdateSystem> {
 public:
  // What finding the pictures keeps between runs: ready resources that did
  // not decode, by URI, with the bytes tried; pictures of the system's own
  // whose pixels decode on a thread of their own, until they have.
  struct PictureLookups {
    std::unordered_map<std::string, const void*> undecodable;
    std::unordered_map<std::string, std::shared_ptr<gfx::Image>> decoding;
  };

  AlphaCoverageUpdateSystem();
  void update(core::ServiceRegistry& registry) const override;

  // The image's URI for a width of 256: the image file URI without sources,
  // else the narrowest source at least that wide, else the widest.
  static std::string coverageUri(const types::SourceSet& sources, const std::string& imageFileURI);

 private:
  // Plain masks by image URI; the components own them.
  mutable std::unordered_map<std::string, std::weak_ptr<const AlphaCoverageMask>> maskCache_;
  mutable PictureLookups lookups_;
};

}  // namespace qor::hittest
