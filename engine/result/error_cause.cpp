#include "engine/result/error_cause.h"

#include <string>

namespace qor {

std::string errorChainText(const Error& error) {
  std::string text;
  for (const ErrorEntry& entry : error.entries()) {
    if (!text.empty()) text += ": ";
    if (!entry.context.empty()) text += "[" + entry.context + "] ";
    text += entry.info.message;
  }
  return text;
}

Error errorCausedBy(ErrorId id, const Error& cause, std::source_location location) {
  // The appended entries keep where they were raised.
  Error error(id, {{"reason", errorChainText(cause)}}, location);
  error.appendCause(cause);
  return error;
}

}  // namespace qor
