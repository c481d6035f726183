// What makes an entity a design block and names it: the props bases, the
// block and type marks, the kind, UUID, common props, metadata and scopes.
#pragma once

#include <map>
#include <string>

#include "engine/ecs/storage.h"
#include "engine/types/scopes.h"

namespace qor::designblocks {

// The field-less base of every block props component.
struct BaseDesignBlockProps {
  bool operator==(const BaseDesignBlockProps&) const = default;
};

// Props base of the effects and blurs that change a block's alpha; its own
// first base is BaseDesignBlockProps.
struct BaseAlphaAffectingProps : BaseDesignBlockProps {};

// Marks every design block (not its render blocks).
struct DesignBlockTag {};

// The key of a block's type, "//velmar.qor/<kind>".
struct DesignBlockType {
  std::string key;
  bool operator==(const DesignBlockType&) const = default;
};

// A design block's kind text ("image", "sticker", ...), free for the host.
struct DesignBlockKind {
  std::string value;
  bool operator==(const DesignBlockKind&) const = default;
};

// A block's UUID text.
struct UUID {
  std::string value;
  bool operator==(const UUID&) const = default;
};

// Properties every block has. A new block is exportable.
struct CommonDesignBlockProps {
  std::string name;
  bool exportable = true;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool operator==(const CommonDesignBlockProps&) const = default;
};

// Texts the host and the engine attach to a block, by key.
struct DesignBlockMetadata {
  std::map<std::string, std::string> value;
  bool operator==(const DesignBlockMetadata&) const = default;
};

// The block's own scope flags, legacy flags and record version.
struct DesignBlockScopes : types::Scopes {
  bool operator==(const DesignBlockScopes&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockTag>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockType>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockKind>;
extern template class qor::ecs::Storage<qor::designblocks::UUID>;
extern template class qor::ecs::Storage<qor::designblocks::CommonDesignBlockProps>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockMetadata>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockScopes>;
