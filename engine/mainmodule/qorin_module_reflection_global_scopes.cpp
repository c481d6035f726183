// Reflection records of the global scope states.
#include "engine/mainmodule/qorin_module_reflection_scopes.h"
#include "engine/model/settings/global_scopes.h"

namespace qor::mainmodule::reflection_detail {

// Names the three states a global scope can take, then registers the scope groups through the
// template shared with the block scopes.
void registerGlobalScopes() {
  using types::GlobalScopeState;
  enumeration<GlobalScopeState>("qor/types/GlobalScopeState")
      .value<GlobalScopeState::Allow>("Allow")
      .value<GlobalScopeState::Deny>("Deny")
      .value<GlobalScopeState::Defer>("Defer");
  // False selects the short editor group, add and select; the groups get names such as
  // "qor/types/GlobalScopes/Text".
  registerScopeRecords<types::GlobalScopes, false>("qor/types/GlobalScopes");
}

}  // namespace qor::mainmodule::reflection_detail
