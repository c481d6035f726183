// What every reader and writer of scene documents and block sets shares:
// the errors of a refused document, members looked up in the parsed tree,
// the element list of "designElements" and the version of a document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include <cereal/archives/json.hpp>
#include <rapidjson/document.h>

#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/serialize/document_ids.h"
#include "engine/serialize/document_version.h"
#include "engine/serialize/json_archives.h"
#include "engine/types/json_forms.h"

namespace qor::editor::sceneio {

using ecs::Entity;
using Json = rapidjson::Document;
using JsonValue = rapidjson::Value;

// --- errors ------------------------------------------------------------------

Error detailError(std::string message);
// EDITOR.SCENE_INPUT_INVALID and SCENE.BLOCKS_INPUT_INVALID, each with the
// detail as its context (its message reads "[<detail>] Received ...") and
// as its cause.
Error invalidScene(std::string detail);
Error invalidBlocks(std::string detail);

// Thrown inside a load to stop it with a prepared error.
struct LoadFailure {
  Error error;
};

// Runs `body`; every exception becomes an error made by `wrap`.
template <typename Wrap, typename Body>
Result<void> guardedLoad(Wrap&& wrap, Body&& body) {
  try {
    body();
    return {};
  } catch (const LoadFailure& failure) {
    return failure.error;
  } catch (const types::JsonFormError& e) {
    // A value beyond a limit the settings hold (a text too long) fails the
    // load with that limit's own error.
    if (e.error().contains(ErrorId::UTILS_SETTING_LIMIT_EXCEEDED)) return e.error();
    return wrap(e.what());
  } catch (const std::exception& e) {
    return wrap(e.what());
  } catch (...) {
    return wrap("unknown failure");
  }
}

// --- the parsed tree ---------------------------------------------------------

// The member `name` of an object, null when there is none (or no object).
const JsonValue* member(const JsonValue& object, const char* name);
// The member `name`; its absence stops the reading with a cereal error.
const JsonValue& required(const JsonValue& object, const char* name);
// An id (an unsigned integer) named `name`.
std::uint32_t idOf(const JsonValue& value, const char* name);
// Whether a document id can name a block of the registry.
bool isUsableId(std::uint32_t id);

// The version of a document from its "version" text; `invalid` makes the
// error of a version that is not one.
Result<serialize::DocumentVersion> readDocumentVersion(const JsonValue& versionText, Error (*invalid)(std::string));

// --- elements ----------------------------------------------------------------

// The element objects of a document: id and position in the array.
struct ElementEntry {
  std::uint32_t id = 0;
  std::size_t index = 0;
};

// The entries of "designElements": each an object with an id that can name
// a block; with `uniqueIds` no id occurs twice. Every id goes into `ids`.
std::vector<ElementEntry> scanElements(const JsonValue& elements, bool oldForm, bool uniqueIds,
                                       serialize::DocumentIds& ids);

// Reads every element of the document's "designElements" into entities that
// `entityFor` gives; `oldForm` elements are {"key": id, "value": record}.
void readElements(serialize::JSONInputArchive& archive, const std::vector<ElementEntry>& entries, bool oldForm,
                  const std::function<Entity(std::uint32_t)>& entityFor, const char* arrayName = "designElements");

void writeIdArray(cereal::JSONOutputArchive& archive, const char* name, const std::vector<Entity>& ids);

}  // namespace qor::editor::sceneio
