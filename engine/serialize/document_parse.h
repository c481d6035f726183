// The parse of a document's JSON text from outside (a scene document, a
// block set, a single element), within the nesting limit the engine's
// settings hold ("documents/maxNestingDepth").
#pragma once

#include <cstddef>
#include <source_location>
#include <string>

#include <rapidjson/document.h>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::serialize {

// The deepest nesting of arrays and objects a document read with `services`
// may have (the default setting's where they hold no settings).
std::size_t documentNestingLimit(core::ServiceRegistry& services);

// Parses `text` in place into `document` (types::parseJsonInPlace). A text
// that is no JSON gives the reader's error `reader`; one that nests deeper
// than `maxDepth` gives it with the limit as its context
// (types::jsonNestingRefusal), refused where the parse meets the first level
// beyond it. The errors carry the caller's location.
Result<void> parseDocumentText(std::string& text, rapidjson::Document& document, std::size_t maxDepth, ErrorId reader,
                               std::source_location location = std::source_location::current());

}  // namespace qor::serialize
