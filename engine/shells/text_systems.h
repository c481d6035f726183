// Text components the engine's event wiring and render triggers name. Owed
// by the text edit mode: until it is built the editing state is a plain
// record.
#pragma once

namespace qor::text {

struct TextEditingState {};

}  // namespace qor::text
