// JSON forms of the layout records inside a block's base properties. Every
// save writes all keys; loads find keys by name. Failures are exceptions, as
// with the value-type forms (engine/types/json_forms.h): a missing key is the
// archive's error, a wrong JSON type or a number outside its field a
// cereal::Exception naming the key, a unit or position type the enumeration
// does not have, or a non-finite length to be written, a JsonFormError.
#pragma once

#include "engine/model/layout/layout_components.h"
#include "engine/utils/archive_fwd.h"

namespace qor::layout {

void save(cereal::JSONOutputArchive& archive, const LayoutValue& value);
void load(cereal::JSONInputArchive& archive, LayoutValue& value);
void save(cereal::JSONOutputArchive& archive, const Position& value);
void load(cereal::JSONInputArchive& archive, Position& value);
void save(cereal::JSONOutputArchive& archive, const Size& value);
void load(cereal::JSONInputArchive& archive, Size& value);
void save(cereal::JSONOutputArchive& archive, const Margin& value);
void load(cereal::JSONInputArchive& archive, Margin& value);

}  // namespace qor::layout
