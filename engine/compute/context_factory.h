// The process-wide registry of context creators, keyed by ContextType. Each
// kind of context registers its creator from a static initialiser of its own
// source file; createContext looks the key up and calls the creator.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/compute/compute_context.h"
#include "engine/result/result.h"

namespace qor::compute {

// Makes a context from an argument whose content depends on the kind. A
// successful but empty pointer asks the engine to run without rendering.
using ContextCreator = std::function<Result<std::shared_ptr<IComputeContext>>(const std::any&)>;
using ContextRegistry = std::map<unsigned, ContextCreator>;

// Stores `creator` under `key`, replacing the one stored there; without a
// creator nothing changes. Always returns the registry, which it creates on
// first use, so the call also serves as its accessor.
ContextRegistry& registerContextCreator(unsigned key, std::optional<ContextCreator> creator);

// Calls the creator registered under `type`.
// Error: "COMPUTE.CONTEXT_CREATE_FN_NOT_FOUND" (parameter `type`) when none is.
Result<std::shared_ptr<IComputeContext>> createContext(ContextType type, const std::any& argument);

}  // namespace qor::compute
