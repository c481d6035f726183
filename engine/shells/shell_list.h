// Every shell of the engine in one place: the systems of the schedule, the
// services and the modules that stand in for areas not built yet, each with
// the area that owes the real one. When an area is built, its real system,
// service or module replaces the shell and its line goes from this list; the
// engine tests check that the shells of a running engine are exactly the
// ones listed here.
#pragma once

#include <span>
#include <string_view>

namespace qor::shells {

struct ShellEntry {
  // A system by its schedule name, a service by its class name, a module by
  // its key in the module registry.
  std::string_view name;
  std::string_view owedBy;
};

// Systems of the schedule. Every system of the engine is built.
inline constexpr std::span<const ShellEntry> kShellSystems{};

// Services, by class name. Every service of the engine is built.
inline constexpr std::span<const ShellEntry> kShellServices{};

// Modules, by key. Every module of the engine is built.
inline constexpr std::span<const ShellEntry> kShellModules{};

}  // namespace qor::shells
