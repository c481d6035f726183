// The registry each context source file kept from its own registration.
// createContext compares them with the registry it sees: a program image
// holding more than one registry is a broken invariant. Referring to them
// also keeps every context kind linked into programs that use the factory.
#pragma once

#include "engine/compute/context_factory.h"

namespace qor::compute::detail {

const ContextRegistry& dummyContextRegistration();
const ContextRegistry& offscreenCPUContextRegistration();
const ContextRegistry& glfwContextRegistration();
const ContextRegistry& offscreenEGLContextRegistration();
const ContextRegistry& windowEGLContextRegistration();

}  // namespace qor::compute::detail
