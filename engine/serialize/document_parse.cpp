#include "engine/serialize/document_parse.h"

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_nesting.h"

namespace qor::serialize {

std::size_t documentNestingLimit(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  return settings::jsonNestingLimit(main ? settings::getSettings(main->registry) : settings::defaultSettings);
}

Result<void> parseDocumentText(std::string& text, rapidjson::Document& document, std::size_t maxDepth, ErrorId reader,
                               std::source_location location) {
  switch (types::parseJsonInPlace(text.data(), text.size(), document, maxDepth)) {
    case types::JsonParseOutcome::Parsed:
      return {};
    case types::JsonParseOutcome::TooDeep:
      return types::jsonNestingRefusal(reader, maxDepth, {}, location);
    case types::JsonParseOutcome::NotJson:
      break;
  }
  return Error(reader, {}, location);
}

}  // namespace qor::serialize
