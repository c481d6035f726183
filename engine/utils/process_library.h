// A system library opened at run time (dlopen) for the rest of the process,
// for the libraries only some work needs: the process maps one where it is
// first used, and a machine without it says which library is missing when
// that work is asked for, rather than failing to start.
#pragma once

#include <string>

namespace qor::utils {

class ProcessLibrary {
 public:
  // Opens `name` (a soname such as "libcurl.so.4") to stay mapped until the
  // process ends (RTLD_NODELETE: what the library keeps for the process
  // stays reachable from its globals, and its frames keep their names, when
  // a leak check runs at exit).
  explicit ProcessLibrary(const char* name);
  ProcessLibrary(const ProcessLibrary&) = delete;
  ProcessLibrary& operator=(const ProcessLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // The loader's words when the library could not be opened.
  const std::string& reason() const { return reason_; }

  // Sets `function` to the library's symbol `symbol`; when it has none, the
  // first such name goes into `missing` ("<library> has no <symbol>").
  template <typename Function>
  bool bind(const char* symbol, Function& function, std::string& missing) const {
    function = reinterpret_cast<Function>(address(symbol));
    if (function == nullptr && missing.empty()) missing = name_ + " has no " + symbol;
    return function != nullptr;
  }

 private:
  void* address(const char* symbol) const;

  std::string name_;
  void* handle_ = nullptr;
  std::string reason_;
};

// What binding a library's functions gave: their table, or why there is
// none (the loader's words, or the first missing function).
template <typename Table>
struct BoundFunctions {
  const Table* table = nullptr;
  std::string reason;
};

// The table of the library `Table::kName`, opened and bound by `bindAll` the
// first time any thread asks, once per process: `bindAll` sets the table's
// functions and answers false, with the reason in its last argument, where
// the library lacks one or does not start.
template <typename Table, bool (*bindAll)(const ProcessLibrary&, Table&, std::string&)>
const BoundFunctions<Table>& boundOnce() {
  static const BoundFunctions<Table> outcome = [] {
    static const ProcessLibrary library(Table::kName);
    if (!library.loaded()) return BoundFunctions<Table>{nullptr, library.reason()};
    static Table table;
    std::string reason;
    if (!bindAll(library, table, reason)) return BoundFunctions<Table>{nullptr, reason};
    return BoundFunctions<Table>{&table, {}};
  }();
  return outcome;
}

}  // namespace qor::utils
