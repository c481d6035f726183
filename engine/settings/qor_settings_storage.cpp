// The one compiled copy of the storage of each component declared
// "extern template" in the headers below.
#include "engine/settings/qor_settings.h"

template class qor::ecs::Storage<qor::settings::QORSettings>;
