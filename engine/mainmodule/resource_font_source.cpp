/*
 * Gets font files through the resource registry, judges whether their bytes are a font the engine
 * can use, and fills the text settings from the settings record. A request passes on the
 * registry's state until the file is ready, then has the bytes judged; the verdict is kept per URI
 * in a map. The reason for a refusal is read back from that map, so there is none before a request
 * has judged the file. Handing out the bytes does not consult the verdicts.
 */
#include "engine/mainmodule/resource_font_source.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/gfx/text/font_file_check.h"
#include "engine/logger/logger_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/settings_uri.h"

namespace qor::mainmodule {

text::FontDataState ResourceFontSource::requestFont(core::ServiceRegistry& services, const std::string& uri,
                                                    bool persistent) {
  auto* resources = services.getService<resource::ResourceRegistry>();
  if (resources == nullptr || uri.empty()) return text::FontDataState::Failed;
  const resource::Resource found = resources->getResource(
      services, uri, persistent ? resource::ResourceLifetime::Persistent : resource::ResourceLifetime::Referenced,
      false);
  // States other than Ready are passed on by number, so the values of the two enumerations have to
  // stay in step.
  if (found.state != resource::ResourceState::Ready) return static_cast<text::FontDataState>(found.state);
  if (!found.data) return text::FontDataState::Failed;
  const Result<types::Data> data = found.data->getData();
  if (!data.hasValue()) return text::FontDataState::Failed;
  return usable(services, uri, data.value()) ? text::FontDataState::Ready : text::FontDataState::Unusable;
}

bool ResourceFontSource::usable(core::ServiceRegistry& services, const std::string& uri, const types::Data& data) {
  // Tells whether a verdict was made for this very buffer. When owner_before is false both ways,
  // the two pointers share one owner; address and size alone could also match a new file placed
  // where a freed one was. An expired owner never matches.
  const auto sameBytes = [&](const Verdict& verdict) {
    return !verdict.owner.expired() && !verdict.owner.owner_before(data.bytes) && !data.bytes.owner_before(verdict.owner) &&
           verdict.bytes == data.bytes.get() && verdict.size == data.size;
  };
  if (auto found = verdicts_.find(uri); found != verdicts_.end() && sameBytes(found->second)) {
    return found->second.usable;
  }
  const std::span<const std::byte> bytes{data.bytes.get(), std::size_t(data.size)};
  const bool answer = gfx::isUsableFontFile(bytes);
  std::string reason = answer ? std::string() : gfx::fontRefusalReason(bytes);
  if (!answer) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      Error refused(ErrorId::EDITOR_FONT_DATA_LOAD_FAILED, {{"uri", uri}});
      refused.entries()[0].context = reason;
      logger->log(logger::LogLevel::Error, refused.getMessageText());
    }
  }
  // A verdict holds its bytes weakly, so it does not keep a file in memory. The sweep runs just
  // when a new verdict is stored.
  std::erase_if(verdicts_, [](const auto& entry) { return entry.second.owner.expired(); });
  // Replaces the old verdict of a file that was loaded anew. The reason is moved away here, so the
  // logging above has to come first.
  verdicts_.insert_or_assign(uri, Verdict{data.bytes, data.bytes.get(), data.size, answer, std::move(reason)});
  return answer;
}

// The answer is empty both for a usable font and for a URI that was never judged.
std::string ResourceFontSource::unusableReason(const std::string& uri) const {
  const auto found = verdicts_.find(uri);
  return found == verdicts_.end() || found->second.usable ? std::string() : found->second.reason;
}

// Gives bytes for a resource that is already ready and nullopt otherwise.
std::optional<types::Data> ResourceFontSource::fontData(core::ServiceRegistry& services, const std::string& uri) {
  auto* resources = services.getService<resource::ResourceRegistry>();
  if (resources == nullptr) return std::nullopt;
  resource::Resource* found = resources->findResource(uri);
  if (found == nullptr || found->state != resource::ResourceState::Ready) return std::nullopt;
  Result<types::Data> data = resource::Resource::getData(services, uri);
  if (!data) return std::nullopt;
  return *std::move(data);
}

text::TextSettings ResourceFontSource::settings(core::ServiceRegistry& services) {
  text::TextSettings result;
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return result;
  // Without the main entities service the defaults have already been returned above.
  const auto& record = getSingletonComponent<settings::QORSettings>(main->registry);
  result.defaultFontFileUri = record.defaultFontFileUri;
  result.listIndentPerLevel = record.listIndentPerLevel;
  result.fontLineGapEnabled = record.features.fontLineGapEnabled;
  if (!record.fallbackFontUri.empty()) result.fallbackFontUris.push_back(record.fallbackFontUri);
  result.fallbackFontUris.push_back(settings::getDefaultEmojiFontFileUri(record));
  return result;
}

}  // namespace qor::mainmodule
