/*
 * Makes one attempt at turning a resource's bytes into a container and reports Ready, NotReady or
 * Failed. The provider's state is judged first, then a fresh demuxer parses through a read
 * callback. Nothing is kept between attempts, so a caller repeats the call after NotReady.
 */
#include "engine/media/video_demuxing_service.h"

#include "engine/result/error_cause.h"

namespace qor::compute {

VideoDemuxingResult VideoDemuxingService::demuxResource(const resource::Resource& resource) const {
  const std::shared_ptr<IResourceDataProvider> provider = resource.data;
  if (!provider) return {VideoDemuxingStatus::Failed, nullptr, "the file holds no bytes"};
  auto demuxer = std::make_unique<media::MP4Demuxer>();
  if (auto data = provider->getData(); data.hasValue()) demuxer->fileData = data.value();
  // Without range reads nothing can be parsed until the last byte is there, so an incomplete
  // provider means waiting, not failure.
  if (!provider->supportsRangeReads() && !provider->isComplete()) return {VideoDemuxingStatus::NotReady, nullptr};
  if (provider->getSize() == 0) {
    // An empty complete file is no video; an unknown size may still come.
    if (provider->isComplete()) return {VideoDemuxingStatus::Failed, nullptr, "the file is empty"};
    return {VideoDemuxingStatus::NotReady, nullptr};
  }
  demuxer->fileSize = provider->getSize();
  demuxer->dataProvider = provider.get();
  // Taken before the move below, because the read callback still needs the demuxer once demuxMP4
  // owns it.
  media::MP4Demuxer* state = demuxer.get();
  auto result = demuxMP4(std::move(demuxer), [state](std::uint64_t offset, std::uint8_t* destination,
                                                     std::size_t size) {
    return readDemuxerBytes(*state, offset, destination, size);
  });
  if (!result.hasValue()) return {VideoDemuxingStatus::Failed, nullptr, errorChainText(result.error())};
  auto& outcome = result.value();
  if (auto* container = std::get_if<std::unique_ptr<IAVContainer>>(&outcome)) {
    (*container)->setDataProvider(provider);
    return {VideoDemuxingStatus::Ready, std::shared_ptr<IAVContainer>(std::move(*container))};
  }
  // The variant holds the demuxer here; it is dropped with the result and the next attempt builds
  // another.
  return {VideoDemuxingStatus::NotReady, nullptr};
}

// Runs the callback before returning, on the calling thread.
void VideoDemuxingService::demuxResourceWithCallback(const resource::Resource& resource,
                                                     const std::function<void(VideoDemuxingResult)>& callback) const {
  if (!resource.data) {
    callback({VideoDemuxingStatus::Failed, nullptr, "the file holds no bytes"});
    return;
  }
  callback(demuxResource(resource));
}

}  // namespace qor::compute
