// The whole text of a text or caption block, read and written by key.
#pragma once

#include <string>

#include "api/qor.h"

namespace qor {

QORResult<std::string> getBlockText(QOR& qor, Block block);
// Replaces the text; style runs keep their bounds within the new text and
// runs left empty are dropped.
QORResult<void> setBlockText(QOR& qor, Block block, const std::string& text);

}  // namespace qor
