// The decoding of large pictures on threads of their own, so that the
// engine thread (in the module, the host's JavaScript thread) never waits
// for their pixels: a lazy raster image whose decode works through at
// least kMinimumWork pixels, or whose file has kMinimumEncodedBytes, is
// decoded, and its mipmaps built, by a job of its own, and whoever needs
// its pixels asks again in a later update until the job has ended. The jobs run below the engine thread
// (utils::runAsBackgroundWork), so that a host's event loop keeps its pace
// while they fill the cores. No more jobs work at once than one more than
// the process has cores (DecodeSlots); the others wait for a slot.
// The update hook that runs before a pass's systems wakes the blocks that
// wait for a picture whose job has ended, so that the pass draws them (an
// export that waits on the picture ends in that update); while a job runs,
// the hooks have work, so that updates go on.
// Destroying the service waits for the jobs that still run.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/service.h"
#include "engine/entities/entities_fwd.h"
#include "engine/resources/decode_slots.h"

namespace qor::gfx {
class Image;
}

namespace qor::compute {

class BackgroundImageDecodes : public core::Service<BackgroundImageDecodes> {
 public:
  // A photo of about 2 megapixels (1920 x 1080 is just below) and up; the
  // work of a reduced decode is counted as the decoder counts it
  // (gfx::DecodePlan::workPixels).
  static constexpr std::uint64_t kMinimumWork = std::uint64_t(1) << 21;
  // A file of a megabyte and up, whatever it decodes to: a JPEG's work is
  // counted at the scale it decodes at, but its decoder reads every
  // coefficient of the file all the same (the 2 MB of a 12-megapixel photo
  // drawn at 400 pixels: 25 ms).
  static constexpr std::size_t kMinimumEncodedBytes = std::size_t(1) << 20;

  explicit BackgroundImageDecodes(entities::SceneEntitiesService& scene);
  ~BackgroundImageDecodes() override;
  BackgroundImageDecodes(const BackgroundImageDecodes&) = delete;
  BackgroundImageDecodes& operator=(const BackgroundImageDecodes&) = delete;

  // Whether the pixels of `image`, the picture of `uri`, can be read now
  // without waiting: at once for a decoded or small image; for a large one
  // its job starts (once per image) and this is true once it has ended. A
  // new image for the URI leaves the job of the old one to end unwatched.
  bool pixelsReady(const std::string& uri, const std::shared_ptr<gfx::Image>& image);

  // Whether the job for `uri` is still running (false once it has ended,
  // before the update that notes it).
  bool isDecoding(const std::string& uri) const;

  void preUpdate() override;
  bool hasHookWork() const override;
  void reset() override;

 private:
  struct Job {
    std::shared_ptr<gfx::Image> image;
    std::future<void> decoded;
  };
  void abandon(Job& job);

  entities::SceneEntitiesService& scene_;
  std::shared_ptr<DecodeSlots> slots_;
  std::unordered_map<std::string, Job> jobs_;
  // Jobs whose picture was replaced or forgotten, kept until they end.
  std::vector<std::future<void>> abandoned_;
};

}  // namespace qor::compute
