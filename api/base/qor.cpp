// Engine access of the facade.
#include "api/qor.h"

#include "api/base/qor_impl.h"

namespace qor {

QOREngine& QOR::getEngine() { return *impl_->engine; }

const std::shared_ptr<QOREngine>& QOR::getEngineShared() const { return impl_->engine; }

core::ServiceRegistry& QOR::getServices() { return impl_->services; }

bool QOR::update() { return impl_->engine->update(); }

int QOR::getInstanceNumber() const { return impl_->instanceNumber; }

}  // namespace qor
