/*
 * Finds a stream's tally by cross-cast at run time, else null.
 */
#include "engine/utils/json_write_counts.h"

#include <ostream>

namespace qor::utils {

JsonWriteTally* jsonWriteTallyOf(std::ostream& stream) { return dynamic_cast<JsonWriteTally*>(&stream); }

}  // namespace qor::utils
