// An error raised because of another one: the new error names its cause
// in full and carries the cause's entries after its own; and the text of a
// whole chain as the host reads it.
#pragma once

#include <source_location>
#include <string>

#include "engine/result/error.h"

namespace qor {

// An error of `id` (a message with "{reason}") caused by `cause`: the
// reason is the cause's whole chain (for a chain without words, the
// cause's id; without its final period where the message puts one after
// it), whose entries also follow the new error's own, so `contains` finds
// the cause's id.
Error errorCausedBy(ErrorId id, const Error& cause, std::source_location location = std::source_location::current());

// The messages of the chain, outermost first, each after its context in
// square brackets, joined by ": " (entries without either left out). Where each entry was raised stays out:
// that is for the logs (`getFullMessage`).
std::string errorChainText(const Error& error);

}  // namespace qor
