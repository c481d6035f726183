// The registration of the scope records, shared by the block scopes and the
// global scopes.
#pragma once

#include <string>

#include "engine/mainmodule/qorin_module_reflection.h"

namespace qor::mainmodule::reflection_detail {

// The groups of the block scopes and of the global scopes share their
// member names (the scope keys); only the editor group differs.
template <typename Scopes, bool kBlockScopes>
void registerScopeRecords(const std::string& prefix) {
  // Every group name is the prefix plus a suffix: "qor/types/Scopes" gives
  // "qor/types/Scopes/Text". The joined string is a temporary that lives to the end of the
  // statement, which covers the whole member chain. The keyword template is required before member
  // because the builder's type depends on Scopes; without it the compiler would read the following
  // angle bracket as a comparison.
  component<typename Scopes::Text>(prefix + "/Text")
      .template member<&Scopes::Text::edit>("edit")
      .template member<&Scopes::Text::character>("character");
  component<typename Scopes::Fill>(prefix + "/Fill")
      .template member<&Scopes::Fill::change>("change")
      .template member<&Scopes::Fill::changeType>("changeType");
  component<typename Scopes::Stroke>(prefix + "/Stroke").template member<&Scopes::Stroke::change>("change");
  component<typename Scopes::Shape>(prefix + "/Shape").template member<&Scopes::Shape::change>("change");
  // This template is instantiated for both scope types, so a key added here must exist in the
  // Layer group of each, or one of the two instantiations fails to compile.
  component<typename Scopes::Layer>(prefix + "/Layer")
      .template member<&Scopes::Layer::move>("move")
      .template member<&Scopes::Layer::resize>("resize")
      .template member<&Scopes::Layer::rotate>("rotate")
      .template member<&Scopes::Layer::flip>("flip")
      .template member<&Scopes::Layer::crop>("crop")
      .template member<&Scopes::Layer::opacity>("opacity")
      .template member<&Scopes::Layer::blendMode>("blendMode")
      .template member<&Scopes::Layer::visibility>("visibility")
      .template member<&Scopes::Layer::clipping>("clipping");
  component<typename Scopes::Appearance>(prefix + "/Appearance")
      .template member<&Scopes::Appearance::adjustments>("adjustments")
      .template member<&Scopes::Appearance::filter>("filter")
      .template member<&Scopes::Appearance::effect>("effect")
      .template member<&Scopes::Appearance::blur>("blur")
      .template member<&Scopes::Appearance::shadow>("shadow")
      .template member<&Scopes::Appearance::animation>("animation");
  // A new group needs two additions: a block like this one for its keys, and a member line in the
  // record of Scopes itself at the end.
  component<typename Scopes::Lifecycle>(prefix + "/Lifecycle")
      .template member<&Scopes::Lifecycle::destroy>("destroy")
      .template member<&Scopes::Lifecycle::duplicate>("duplicate");
  // This has to be if constexpr. The branch not taken is discarded without being instantiated, so
  // the global Editor group need not have inspect, present, managePages or zoom. With a plain if
  // both branches would be compiled for both types.
  if constexpr (kBlockScopes) {
    component<typename Scopes::Editor>(prefix + "/Editor")
        .template member<&Scopes::Editor::add>("add")
        .template member<&Scopes::Editor::inspect>("inspect")
        .template member<&Scopes::Editor::present>("present")
        .template member<&Scopes::Editor::managePages>("managePages")
        .template member<&Scopes::Editor::select>("select")
        .template member<&Scopes::Editor::zoom>("zoom");
  } else {
    // The name is built the same way in both branches, so the editor group is found under
    // "/Editor" whichever set of keys it has.
    component<typename Scopes::Editor>(prefix + "/Editor")
        .template member<&Scopes::Editor::add>("add")
        .template member<&Scopes::Editor::select>("select");
  }
  // The trailing document fields of the block scopes are not registered.
  component<Scopes>(prefix)
      .template member<&Scopes::text>("text")
      .template member<&Scopes::fill>("fill")
      .template member<&Scopes::stroke>("stroke")
      .template member<&Scopes::shape>("shape")
      .template member<&Scopes::layer>("layer")
      .template member<&Scopes::appearance>("appearance")
      .template member<&Scopes::lifecycle>("lifecycle")
      .template member<&Scopes::editor>("editor");
}

}  // namespace qor::mainmodule::reflection_detail
