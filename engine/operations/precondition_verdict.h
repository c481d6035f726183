// The verdict of the precondition checks of operations on several blocks
// (grouping, alignment and distribution, boolean combination).
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/result/error.h"

namespace qor::operations {

// Passed with neither `reason` nor `error`; failed with exactly one of them:
// a reason worded by the check itself, or the error of a block check.
struct PreconditionVerdict {
  bool passed = true;
  std::optional<std::string> reason;
  std::optional<Error> error;

  static PreconditionVerdict pass() { return {}; }
  static PreconditionVerdict fail(std::string text) { return {false, std::move(text), std::nullopt}; }
  static PreconditionVerdict fail(Error failure) { return {false, std::nullopt, std::move(failure)}; }
};

}  // namespace qor::operations
