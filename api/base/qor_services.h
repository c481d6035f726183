// The facade's own reach into the engine behind a QOR: the sources of api/
// (and their tests) name the engine's services through servicesOf. Hosts
// do not: they include only the facade's public headers.
#pragma once

#include "api/qor.h"
#include "engine/core/core_fwd.h"

namespace qor {

// The one door to what QOR keeps from its hosts.
class QORInternal {
 public:
  static core::ServiceRegistry& services(QOR& qor) { return qor.getServices(); }
};

// The services of the engine behind the facade.
inline core::ServiceRegistry& servicesOf(QOR& qor) { return QORInternal::services(qor); }

}  // namespace qor
