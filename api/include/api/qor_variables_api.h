// The facade's text variables.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <string>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORVariablesApi : public QORFacadeBase<QORVariablesApi> {
 public:
  // ---- Text variables (qor_variables.cpp) ----
  QORResult<void> setVariableString(const std::string& name, const std::string& value);
  QORResult<std::string> getVariableString(const std::string& name);
  std::vector<std::string> findAllVariables();
  QORResult<void> removeVariable(const std::string& name);
  // Whether the block's text holds a "{{" with a "}}" after it; false for a
  // block without text.
  QORResult<bool> referencesAnyVariables(Block block);

 protected:
  QORVariablesApi() = default;
  ~QORVariablesApi() = default;
};

}  // namespace qor
