// The shared libraries loaded into the process, and keeping some of them
// loaded until the process ends.
//
// Opening an EGL display makes the GL driver load its own libraries (the DRI
// driver, LLVM for the software rasteriser, libdrm's helpers); terminating
// the last display unloads them again. Kept loaded instead, the next display
// does not pay for loading and relocating them again, and the driver's
// process-wide allocations stay attributable to a named library in leak
// reports (an unloaded library's frames have no module name).
#pragma once

#include <set>
#include <string>

namespace qor::compute {

// The paths of the libraries loaded right now (the main program excluded).
std::set<std::string> loadedModulePaths();

// Marks every library loaded now that is not in `before` as never to be
// unloaded. Libraries that cannot be found again are left as they are.
void keepModulesLoadedSince(const std::set<std::string>& before);

}  // namespace qor::compute
