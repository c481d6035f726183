#include "engine/core/service_registry.h"

namespace qor::core {

ServiceRegistry::~ServiceRegistry() { ServiceRegistry::reset(); }

void ServiceRegistry::reset() {
  forEach([](IService& service) { service.reset(); });
  Base::reset();
}

}  // namespace qor::core
