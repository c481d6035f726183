// Process helpers the engine shares with its hosts: ending the process on a
// broken invariant (a programming fault, never bad input), and the hint that
// asks for huge pages for a large buffer about to be filled.
#pragma once

#include "engine/utils/abort.h"
#include "engine/utils/huge_pages.h"
