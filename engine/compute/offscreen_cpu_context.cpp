#include "engine/compute/offscreen_cpu_context.h"

#include <memory>
#include <tuple>

#include "engine/compute/context_registrations.h"

namespace qor::compute {

void OffscreenCPUContext::readPixelsInto(types::Data& /*buffer*/) {
  // The image comes from the raster surface the renderer draws into; while
  // no such surface exists there is nothing to copy.
}

namespace {

const ContextRegistry& registration = registerContextCreator(
    static_cast<unsigned>(ContextType::OffscreenCPU),
    [](const std::any& argument) -> Result<std::shared_ptr<IComputeContext>> {
      const auto* size = std::any_cast<std::tuple<unsigned, unsigned>>(&argument);
      if (size == nullptr) return std::shared_ptr<IComputeContext>();
      return std::shared_ptr<IComputeContext>(
          std::make_shared<OffscreenCPUContext>(std::get<0>(*size), std::get<1>(*size)));
    });

}  // namespace

namespace detail {
const ContextRegistry& offscreenCPUContextRegistration() { return registration; }
}  // namespace detail

}  // namespace qor::compute
