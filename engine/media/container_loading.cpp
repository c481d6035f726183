/*
 * Picks a container loader by MIME type and returns its result as a shared `IAVContainer`, or an
 * error. `loadWithoutService` checks that the resource is ready and has bytes, then passes them to
 * `loadContainerBytes`, which makes the choice. The other functions look at the type alone, to
 * tell a caller what is opened here, what is left to the demuxer and how to word a refusal.
 */
#include "engine/media/container_loading.h"

#include "engine/media/apng_container.h"
#include "engine/media/gif_container.h"
#include "engine/media/lottie_container.h"
#include "engine/media/mp3_container.h"
#include "engine/media/wav_container.h"

namespace qor::compute {

namespace {

// Brings the loaders' own pointer types to one result type: an error passes through unchanged, and
// a loaded pointer is moved, so the container itself is not copied.
template <typename T>
Result<std::shared_ptr<IAVContainer>> shared(Result<T> loaded) {
  if (!loaded.hasValue()) return loaded.error();
  return std::shared_ptr<IAVContainer>(std::move(loaded.value()));
}

}  // namespace

Result<std::shared_ptr<IAVContainer>> loadWithoutService(const resource::Resource& resource,
                                                         const gfx::DecodeLimits& limits) {
  using types::MimeType;
  if (resource.state != resource::ResourceState::Ready) return Error(ErrorId::ASSET_RESOURCE_NOT_READY);
  if (!resource.data) return Error(ErrorId::ASSET_RESOURCE_DATA_UNAVAILABLE);
  auto data = resource.data->getData();
  if (!data.hasValue()) return Error(ErrorId::ASSET_RESOURCE_DATA_UNAVAILABLE);
  return loadContainerBytes(resource.mimeType, data.value(), limits);
}

bool loadsWithoutService(types::MimeType mimeType) {
  using types::MimeType;
  // These cases must match those of `loadContainerBytes`: a type added only there would be opened,
  // yet reported here as not.
  switch (mimeType) {
    case MimeType::Json:
    case MimeType::AudioMp3:
    case MimeType::AudioMpeg:
    case MimeType::AudioWav:
    case MimeType::AudioWave:
    case MimeType::ImageApng:
    case MimeType::ImageGif:
      return true;
    default:
      return false;
  }
}

// Does not consult `loadsWithoutService`, so a caller asks that first.
bool demuxerMayRead(types::MimeType mimeType) {
  using types::MimeType;
  if (mimeType == MimeType::Unknown || mimeType == MimeType::None || mimeType == MimeType::OctetStream) return true;
  // Tested before the prefixes below, which would let a "video/" name through.
  if (mimeType == MimeType::VideoWebm || mimeType == MimeType::VideoMatroska) return false;
  const std::string text = types::mimeTypeToString(mimeType);
  return text.starts_with("video/") || text.starts_with("audio/");
}

std::string unreadableMediaReason(types::MimeType mimeType) {
  return "the file is " + types::mimeTypeToString(mimeType) + ", which the engine does not read as sound or video";
}

Result<std::shared_ptr<IAVContainer>> loadContainerBytes(types::MimeType mimeType, const types::Data& bytes,
                                                         const gfx::DecodeLimits& limits) {
  using types::MimeType;
  switch (mimeType) {
    case MimeType::Json:
      return LottieContainer::load(bytes, limits);
    case MimeType::AudioMp3:
    case MimeType::AudioMpeg:
      return shared(loadMP3(bytes));
    case MimeType::AudioWav:
    case MimeType::AudioWave:
      return shared(loadWAV(bytes));
    case MimeType::ImageApng: {
      auto image = media::loadAPNG(bytes, limits.maxFrames);
      if (!image.hasValue()) return image.error();
      return shared(APNGContainer::make(std::move(image.value()), limits));
    }
    case MimeType::ImageGif:
      return shared(GIFContainer::load(bytes, limits));
    default:
      return Error(ErrorId::ASSET_UNSUPPORTED_MIME_TYPE, {{"mimeType", types::mimeTypeToString(mimeType)}});
  }
}

}  // namespace qor::compute
