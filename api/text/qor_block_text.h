// The whole text of a text or caption block, read by key (it is written
// through QOR::replaceText of the whole text).
#pragma once

#include <string>

#include "api/qor.h"

namespace qor {

QORResult<std::string> getBlockText(QOR& qor, Block block);

}  // namespace qor
