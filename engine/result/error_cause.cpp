#include "engine/result/error_cause.h"

namespace qor {

Error errorCausedBy(ErrorId id, const Error& cause, std::source_location location) {
  Error error(id, {{"reason", cause.getFullMessage()}}, location);
  error.appendCause(cause);
  return error;
}

}  // namespace qor
