/*
 * Holds the one explicit instantiation that the header's extern template relies on.
 */
#include "engine/ecs/entity.h"

template class std::vector<qor::ecs::Entity>;
