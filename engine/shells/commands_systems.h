// The render-to-screen and element load and save command systems are built:
// they live in the editor area. This header stays for the schedule's
// include.
#pragma once

#include "engine/editor/element_command_systems.h"
