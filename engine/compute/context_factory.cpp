/*
 * Keeps one table from context type to creation function and makes contexts through it. Creators
 * enter the table during static initialisation, and createContext looks one up and passes it the
 * argument.
 */
#include "engine/compute/context_factory.h"

#include <utility>

#include "engine/compute/context_registrations.h"
#include "engine/utils/abort.h"

namespace qor::compute {

// The table is a local static, built on the first call, so registrations work in whatever order
// units are initialised. An absent or empty creator changes nothing and just returns the table; a
// repeated key replaces the earlier creator.
ContextRegistry& registerContextCreator(unsigned key, std::optional<ContextCreator> creator) {
  static ContextRegistry registry;
  if (creator && *creator) registry[key] = std::move(*creator);
  return registry;
}

Result<std::shared_ptr<IComputeContext>> createContext(ContextType type, const std::any& argument) {
  const ContextRegistry& registry = registerContextCreator(0, std::nullopt);
  for (const ContextRegistry* kept :
       {&detail::dummyContextRegistration(), &detail::offscreenCPUContextRegistration(),
        &detail::glfwContextRegistration(), &detail::offscreenEGLContextRegistration(),
        &detail::windowEGLContextRegistration()}) {
    // Compares addresses: a different one means the program contains a second copy of the static
    // table.
    if (kept != &registry) {
      utils::abortWithMessage(
          "creation functions should refer to the same static value. There's linking issues if they're not.");
    }
  }
  const auto key = static_cast<unsigned>(type);
  const auto found = registry.find(key);
  if (found == registry.end() || !found->second) {
    return makeError(ErrorId::COMPUTE_CONTEXT_CREATE_FN_NOT_FOUND, {{"type", std::int64_t{key}}});
  }
  return found->second(argument);
}

namespace {

const ContextRegistry& dummyRegistration = registerContextCreator(
    static_cast<unsigned>(ContextType::Dummy),
    [](const std::any&) -> Result<std::shared_ptr<IComputeContext>> {
      return std::shared_ptr<IComputeContext>(std::make_shared<DummyComputeContext>());
    });

}  // namespace

namespace detail {
const ContextRegistry& dummyContextRegistration() { return dummyRegistration; }
}  // namespace detail

}  // namespace qor::compute
