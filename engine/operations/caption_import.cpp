/*
 * Turns subtitle text into caption blocks in the scene registry, under limits read from the
 * settings in the main registry. The URI path loads the file, reports load failures under its own
 * error ids, then hands the resource to the same function a caller with a loaded resource uses.
 * That function decodes the bytes, parses the cues and checks the cue, caption and block limits
 * before the first block is made. A failure while blocks are being made destroys those already
 * there, so a call yields all its captions or none.
 */
#include "engine/operations/caption_import.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/media/subtitle_parser.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/resources/resource.h"
#include "engine/resources/resource_failure.h"
#include "engine/resources/resource_registry.h"
#include "engine/serialize/block_budget.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/types/mime_type.h"

namespace qor::operations {

namespace {

constexpr const char* kCaptionType = "//velmar.qor/caption";

bool isCaptionType(types::MimeType type) {
  // Looked up once, on the first call. If "text/srt" has no type of its own, the fallback to
  // SubRip makes the third comparison below repeat the first.
  static const types::MimeType textSrt = types::mimeTypeFromString("text/srt").value_or(types::MimeType::SubRip);
  return type == types::MimeType::SubRip || type == types::MimeType::TextVtt || type == textSrt;
}

// An empty string counts as blank too, since the search finds nothing in it.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string::npos; }

// The cues of a subtitle text, at most "captions/maxCues" of them, each text
// within "text/maxLength"; checked before any block is made.
Result<std::vector<media::SubtitleEntry>> readCues(const settings::QORSettings& settings, std::string_view text) {
  // A setting of 0 or below lets the parser run without a cap. The limit check below compares
  // cueCount, not the size of the entry list, because that list was itself capped and could not
  // show an excess.
  const int maxCues = settings.captions.maxCues;
  media::ParsedSubtitles parsed =
      media::parseSubtitles(text, maxCues > 0 ? std::size_t(maxCues) : std::numeric_limits<std::size_t>::max());
  if (parsed.entries.empty()) return makeError(ErrorId::UTILS_CAPTION_PARSE_EMPTY);
  if (auto refused = settings::checkSettingLimit(maxCues, "captions/maxCues", "The number of cues",
                                                 std::int64_t(parsed.cueCount))) {
    return std::move(*refused);
  }
  // Measures the text as makeCaptionBlocks will store it, not the raw cue, so the limit holds for
  // what ends up in the block.
  for (const media::SubtitleEntry& entry : parsed.entries) {
    if (auto refused = settings::checkTextLength(settings, media::captionTextToShow(entry).size())) {
      return std::move(*refused);
    }
  }
  // The move is needed: a member of a local is not moved implicitly on return, and the whole cue
  // list would be copied.
  return std::move(parsed.entries);
}

// One caption block per cue; the blocks made so far are destroyed when one
// cannot be made.
Result<std::vector<ecs::Entity>> makeCaptionBlocks(core::ServiceRegistry& services,
                                                   const std::vector<media::SubtitleEntry>& entries) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::vector<ecs::Entity> blocks;
  blocks.reserve(entries.size());
  for (const media::SubtitleEntry& entry : entries) {
    auto block = createBlock(services, kCaptionType);
    if (!block.hasValue()) {
      // The result of each destroy is dropped so that the caller gets the error that stopped the
      // import.
      for (const ecs::Entity made : blocks) (void)destroy(services, made);
      return block.error();
    }
    const ecs::Entity caption = block.value();
    // Cue times are in milliseconds, block times in seconds: a cue from 2000 to 3500 gets offset
    // 2.0 and duration 1.5. One from 2000 to 1000 gets duration 0.0, as the negative difference is
    // clamped.
    registry.emplaceOrReplace<designblocks::TimeOffset>(caption, double(entry.startMs) / 1000.0);
    // In floating point: the difference of two far-apart times does not fit 64 bits.
    registry.emplaceOrReplace<designblocks::Duration>(
        caption, std::max(0.0, double(entry.endMs) - double(entry.startMs)) / 1000.0);
    std::string text = media::captionTextToShow(entry);
    // Edits the Text in place, so it relies on createBlock having given the caption one; the two
    // timing components above are added if absent.
    registry.patch<designblocks::Text>(caption, [&](designblocks::Text& props) { props.text = std::move(text); });
    blocks.push_back(caption);
  }
  return blocks;
}

}  // namespace

Result<std::vector<ecs::Entity>> createCaptionBlocksFromResource(core::ServiceRegistry& services,
                                                                 const resource::Resource& resource,
                                                                 const std::string& uri) {
  // An empty list here is a success and means "not ready". A ready file without cues gives
  // UTILS_CAPTION_PARSE_EMPTY instead.
  if (resource.state != resource::ResourceState::Ready) return std::vector<ecs::Entity>();
  if (!isCaptionType(resource.mimeType)) {
    return makeError(ErrorId::UTILS_CAPTION_UNSUPPORTED_MIME, {{"mimeType", types::mimeTypeToString(resource.mimeType)}});
  }
  if (!resource.data) return makeError(ErrorId::UTILS_CAPTION_DATA_UNAVAILABLE);
  // Checked before getData, so an oversized file is refused before its bytes are asked for or
  // decoded.
  if (resource.data->getSize() > kMaxCaptionFileBytes) {
    return makeError(ErrorId::UTILS_FILE_TOO_LARGE, {{"path", uri},
                                                     {"size", static_cast<std::int64_t>(resource.data->getSize())},
                                                     {"max", static_cast<std::int64_t>(kMaxCaptionFileBytes)}});
  }
  auto data = resource.data->getData();
  if (!data.hasValue()) return makeError(ErrorId::UTILS_CAPTION_DATA_UNAVAILABLE);
  // Points into the buffer held by `data`, which must therefore outlive the decoding.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.value().bytes.get());
  auto text = media::decodeSubtitleText(std::span(bytes, data.value().size));
  if (!text.hasValue()) return text.error();
  const settings::QORSettings& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  auto entries = readCues(settings, text.value());
  if (!entries.hasValue()) return entries.error();
  // The scene's captions with this import's, within their budget.
  const auto* captions = services.get<entities::SceneEntitiesService>().registry.findStorage<designblocks::Caption>();
  // Without a caption storage the scene holds none. With 90 captions held and a limit of 100, an
  // import of 20 is refused whole (110), not cut to the 10 that would fit.
  const std::size_t held = captions != nullptr ? captions->size() : 0;
  if (auto refused = settings::checkSettingLimit(settings.captions.maxCaptions, "captions/maxCaptions",
                                                 "The number of captions", std::int64_t(held + entries->size()))) {
    return std::move(*refused);
  }
  if (auto refused = serialize::checkBlockBudget(services, entries->size())) return std::move(*refused);
  return makeCaptionBlocks(services, entries.value());
}

void createCaptionsFromURI(core::ServiceRegistry& services, const std::string& uri,
                           std::function<void(Result<std::vector<ecs::Entity>>)> completion) {
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  if (!settings.features.videoCaptionsEnabled) return completion(makeError(ErrorId::BLOCK_CAPTIONS_DISABLED));
  if (isBlank(uri)) return completion(makeError(ErrorId::EDITOR_RESOURCE_URI_EMPTY));
  auto& resources = services.get<resource::ResourceRegistry>();
  // The callback may run during a later update, so it keeps its own copy of the URI and takes over
  // the completion. The services and the resource registry are held by reference and must outlive
  // the request.
  auto finish = [&services, &resources, uri, completion = std::move(completion)](const resource::Resource& loaded) {
    // The entry goes whatever the outcome, so that a second call loads the
    // file again.
    struct DropEntry {
      resource::ResourceRegistry& registry;
      const std::string& uri;
      // Runs when the callback returns, after the completion and the last use of `loaded`.
      ~DropEntry() { registry.removeResource(uri); }
    } drop{resources, uri};
    // Must come before the call to createCaptionBlocksFromResource, which would answer a failed
    // resource with an empty list, as if nothing had gone wrong.
    if (loaded.state == resource::ResourceState::Failed) {
      return completion(makeError(ErrorId::ENCODE_RESOURCE_LOAD_FAILED_WITH_REASON,
                                  {{"uri", uri}, {"reason", resource::describeLoadFailure(loaded)}}));
    }
    // This check and the type check after it overlap with those in
    // createCaptionBlocksFromResource, but give the ENCODE errors of the URI path. Data comes
    // first here, so a file with neither data nor a subtitle type is reported as empty.
    if (!loaded.data || !loaded.data->getData().hasValue()) {
      return completion(makeError(ErrorId::ENCODE_RESOURCE_DATA_EMPTY, {{"uri", uri}}));
    }
    if (!isCaptionType(loaded.mimeType)) {
      return completion(makeError(ErrorId::ENCODE_MIME_TYPE_INVALID, {{"mimeType", types::mimeTypeToString(loaded.mimeType)},
                                                                      {"a", std::string("text/srt")},
                                                                      {"b", std::string("application/x-subrip")},
                                                                      {"c", std::string("text/vtt")}}));
    }
    completion(createCaptionBlocksFromResource(services, loaded, uri));
  };
  resources.requestResource(uri, resource::ResourceLifetime::Referenced, std::move(finish), false);
}

}  // namespace qor::operations
