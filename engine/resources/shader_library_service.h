// The engine's library of runtime effects: shader sources come from the
// resource bundle through the resource registry (the engine's own sources,
// built into the program, stand in for a file the bundle does not have),
// messages go to the engine's logger, and every compiled effect is kept for
// the engine's life.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::gfx {
class ShaderLibrary;
}  // namespace qor::gfx

namespace qor::compute {

class ShaderLibrary : public core::Service<ShaderLibrary> {
 public:
  ShaderLibrary();
  ~ShaderLibrary() override;

  // A non-null effect when the shader is ready (the same object on every
  // later call); an engaged null when its source loaded but did not compile
  // (logged as an error, tried again on the next call); nothing while the
  // source or one of its includes is still loading: callers then mark
  // their block pending and draw it without the effect.
  std::optional<std::shared_ptr<const gfx::RuntimeEffect>> getEffect(core::ServiceRegistry& services,
                                                                      const std::string& name);

 private:
  // Set only while getEffect runs: the registry the library's loader and
  // logger reach the resources and the logger through.
  core::ServiceRegistry* services_ = nullptr;
  std::unique_ptr<gfx::ShaderLibrary> library_;
};

}  // namespace qor::compute
