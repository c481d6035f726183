#include "engine/assets/local_asset_source_document.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/assets/local_asset_source_tokens.h"
#include "engine/types/json_document_parse.h"
#include "engine/utils/string_utils.h"

namespace qor::assets {

namespace {

using Json = nlohmann::json;

bool matchesAny(const std::string& id, const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    if (utils::globMatch(id, pattern)) return true;
  }
  return false;
}

// Whether the matcher lets the entry through; a JSON type error is the
// call's failure.
Result<bool> takesEntry(const Json& entry, const std::optional<std::vector<std::string>>& matcher) {
  if (!matcher) return true;
  if (!entry.is_object() || !entry.contains("id")) return false;
  if (!entry.at("id").is_string()) return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  return matchesAny(entry.at("id").get<std::string>(), *matcher);
}

// The definition of one entry.
Result<AssetDefinition> readEntry(const Json& entry, const std::string& basePath) {
  // The entry reader needs an object with a string "id"; anything else is
  // reported as the document's fault instead of the library's exception.
  if (!entry.is_object() || !entry.contains("id") || !entry.at("id").is_string()) {
    return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  }
  try {
    return LocalAssetSource::parseAssetDefinitionFromJSON(entry, basePath);
  } catch (const Json::exception&) {
    return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  }
}

// The entries of one document, read one by one; the first that does not
// read stops the reading.
class EntryReading {
 public:
  EntryReading(const std::string& basePath, const std::optional<std::vector<std::string>>& matcher)
      : basePath_(basePath), matcher_(matcher) {}

  void read(const Json& entry) {
    if (read_.stoppedBy) return;
    Result<bool> taken = takesEntry(entry, matcher_);
    if (!taken.hasValue()) {
      read_.stoppedBy = taken.error();
      return;
    }
    if (!*taken) return;
    Result<AssetDefinition> definition = readEntry(entry, basePath_);
    if (!definition.hasValue()) {
      read_.stoppedBy = definition.error();
      return;
    }
    // A second definition of an id is one no source takes.
    read_.keep(std::move(definition).value());
  }
  // The entries of an "assets" value: array elements, object values in key
  // order, nothing for null, the value itself otherwise.
  void readAll(const Json& assets) {
    if (assets.is_null()) return;
    if (!assets.is_array() && !assets.is_object()) return read(assets);
    for (const Json& entry : assets) read(entry);
  }
  void restart() { read_ = {}; }
  AssetSourceDocument take() { return std::move(read_); }

 private:
  const std::string& basePath_;
  const std::optional<std::vector<std::string>>& matcher_;
  AssetSourceDocument read_;
};

// Whether the document is an object with "id" and "assets" and a string
// "id".
bool isSourceDocument(const Json& document) {
  return document.is_object() && document.contains("id") && document.contains("assets") &&
         document.at("id").is_string();
}

}  // namespace

Result<AssetSourceDocument> readAssetSourceDocument(const Json& document, const std::string& basePath,
                                                    const std::optional<std::vector<std::string>>& matcher) {
  if (!isSourceDocument(document)) return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  EntryReading entries(basePath, matcher);
  entries.readAll(document.at("assets"));
  AssetSourceDocument read = entries.take();
  read.sourceId = document.at("id").get<std::string>();
  return read;
}

Result<AssetSourceDocument> readAssetSourceText(std::string_view json, const std::string& basePath,
                                                const std::optional<std::vector<std::string>>& matcher,
                                                const types::JsonLimits& limits, const AssetSourceTextRead& how) {
  const auto notJson = [&](types::JsonLimitFault fault) {
    if (fault == types::JsonLimitFault::None) return Error(how.notJson, how.parameters);
    return types::jsonLimitRefusal(how.notJson, fault, limits, how.parameters);
  };
  // Read by tokens where they make the document: the parse below builds
  // every entry as a tree of values first, several times the time and
  // memory. Where they do not, the parse reads it again and says why.
  if (std::optional<AssetSourceDocument> read = readAssetSourceTokens(json, basePath, matcher, limits, how.stop)) {
    if (how.textRead != nullptr) *how.textRead = true;
    return std::move(*read);
  }
  types::JsonLimitFault fault = types::scanJsonText(json, limits);
  if (fault != types::JsonLimitFault::None) return notJson(fault);
  // The entries of an "assets" array are read as the parse reads them: the
  // document never holds them all.
  EntryReading entries(basePath, matcher);
  const types::JsonStreamedArray streamed{"assets", [&] { entries.restart(); },
                                          [&](Json&& entry) { entries.read(entry); }};
  std::string syntaxError;
  const Json document =
      types::parseJsonWithin(json, limits, fault, kAssetSourceDocumentMembers, how.stop, &streamed, &syntaxError);
  if (fault != types::JsonLimitFault::None || document.is_discarded() || document.is_null()) {
    Error refused = notJson(fault);
    // The document may hold both members and still be no JSON: why it is not.
    if (fault == types::JsonLimitFault::None && !syntaxError.empty()) {
      refused.entries()[0].context = "the text is no JSON: " + syntaxError;
    }
    return refused;
  }
  if (how.textRead != nullptr) *how.textRead = true;
  if (!isSourceDocument(document)) return makeError(ErrorId::ASSET_JSON_MALFORMED_LOCAL);
  const Json& assets = document.at("assets");
  // An array was read as it came; any other value is read now.
  if (!assets.is_array()) {
    entries.restart();
    entries.readAll(assets);
  }
  AssetSourceDocument read = entries.take();
  read.sourceId = document.at("id").get<std::string>();
  return read;
}

Result<std::string> addAssetSourceDocument(AssetRegistry& registry, AssetSourceDocument document,
                                           const std::function<void(const std::string&)>& createSource) {
  const std::string& sourceId = document.sourceId;
  if (!registry.contains(sourceId)) createSource(sourceId);
  // An empty local source takes the definitions as they are (their ids are
  // told apart already), each announced after.
  auto* local = dynamic_cast<LocalAssetSource*>(registry.find(sourceId));
  const std::size_t count = document.definitions.size();
  if (local != nullptr && local->adoptAssets(std::move(document.definitions), std::move(document.ids))) {
    for (std::size_t i = 0; i < count && registry.find(sourceId) == local; ++i) registry.notifySourceUpdated(sourceId);
  } else {
    for (AssetDefinition& definition : document.definitions) {
      IAssetSource* source = registry.find(sourceId);
      if (source == nullptr || !source->canAddAsset()) continue;
      if (source->takeAsset(std::move(definition)).hasValue()) registry.notifySourceUpdated(sourceId);
    }
  }
  if (document.stoppedBy) return *document.stoppedBy;
  return sourceId;
}

Result<std::string> addLocalAssetSourceFromDocument(AssetRegistry& registry, const std::string& json,
                                                    const std::string& basePath,
                                                    const std::optional<std::vector<std::string>>& matcher,
                                                    const std::function<void(const std::string&)>& createSource,
                                                    const types::JsonLimits& limits) {
  Result<AssetSourceDocument> read = readAssetSourceText(json, basePath, matcher, limits, {});
  if (!read.hasValue()) return read.error();
  return addAssetSourceDocument(registry, std::move(read).value(), createSource);
}

}  // namespace qor::assets
