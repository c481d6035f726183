// Reflection records of the block scopes.
#include "engine/mainmodule/qorin_module_reflection_scopes.h"
#include "engine/types/scopes.h"

namespace qor::mainmodule::reflection_detail {

void registerBlockScopes() { registerScopeRecords<types::Scopes, true>("qor/types/Scopes"); }

}  // namespace qor::mainmodule::reflection_detail
