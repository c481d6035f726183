#include "engine/result/error_cause.h"

#include <string>

namespace qor {

std::string errorChainText(const Error& error) {
  std::string text;
  for (const ErrorEntry& entry : error.entries()) {
    if (entry.context.empty() && entry.info.message.empty()) continue;
    if (!text.empty()) text += ": ";
    if (!entry.context.empty()) text += "[" + entry.context + "] ";
    text += entry.info.message;
  }
  return text;
}

Error errorCausedBy(ErrorId id, const Error& cause, std::source_location location) {
  // A cause without words still tells which error it was.
  std::string reason = errorChainText(cause);
  if (reason.empty()) reason = "an error without a message (" + std::string(cause.id()) + ")";
  // A reason that ends its sentence where the message ends it too.
  if (reason.ends_with('.') && errorDefinition(id).message.find("{reason}.") != std::string_view::npos) {
    reason.pop_back();
  }
  // The appended entries keep where they were raised.
  Error error(id, {{"reason", std::move(reason)}}, location);
  error.appendCause(cause);
  return error;
}

}  // namespace qor
