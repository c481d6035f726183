// What the tree check of a document needs of the scene it was passed for,
// kept so that another state of the scene is told from the blocks that
// differ: the number of blocks the document holds, and the members of its
// tree (each block it holds and every live block above one), each with its
// number of ancestors (as serialize::checkWrittenBlocks counts them: Parent
// by Parent, up to a block without a live parent), its parent and whether
// the document holds it, and for each parent the members under it.
//
// Another state is told from its changed blocks alone where the changes
// leave every other member as deep as it was: a changed block with members
// under it that did not change stands, alive, as deep as it stood. Where it
// does not (a parent gone, come back, or moved up or down with its
// subtree), or a chain runs beyond the limit, the tree does not tell, and is
// to be made again from the whole document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_slots.h"
#include "engine/ecs/registry.h"

namespace qor::serialize {

class WrittenTree {
 public:
  // Made from `written`, the blocks a document of `registry` holds; false
  // (telling nothing) where a block has more than `most` ancestors.
  bool make(const ecs::Registry& registry, std::span<const ecs::Entity> written, std::size_t most);

  // Taken to the state `registry` shows, where only the blocks of `changed`
  // (sorted) may differ from the tree's state, `writes` telling whether the
  // document holds a live one; false where the tree cannot tell the new
  // state (it is then to be made again). The changed blocks the document
  // holds are appended to `held`.
  template <typename Writes>
  bool change(const ecs::Registry& registry, std::span<const ecs::Entity> changed, std::size_t most, Writes&& writes,
              std::vector<ecs::Entity>& held) {
    std::vector<Change> changes;
    changes.reserve(changed.size());
    for (const ecs::Entity block : changed) {
      Change& change = changes.emplace_back(Change{block});
      change.written = registry.valid(block) && writes(block);
      if (change.written) held.push_back(block);
    }
    if (!usable_ || !tellsChanges(registry, changes, most)) return false;
    usable_ = applyChanges(registry, changes);
    return usable_;
  }
  // The number of blocks the document holds.
  std::size_t count() const { return count_; }

  // Whether the tree is the one made from `written`, the document's blocks:
  // the same number, every member alive, as deep as it stands, under its
  // parent and held as the document holds it, every block held a member, and
  // the members under each parent counted. For assertions.
  bool tells(const ecs::Registry& registry, std::span<const ecs::Entity> written, std::size_t most);

 private:
  struct Slot {
    ecs::Entity entity = ecs::nullEntity;
    std::uint32_t walk = 0;
    std::uint32_t depth = 0;
    ecs::Entity parent = ecs::nullEntity;
    bool written = false;
  };
  // The members under the parents of an entity index (of any version: a
  // gone parent and a live one of the same index count together, which
  // tells no member of one as standing under the other).
  struct Under {
    std::uint32_t walk = 0;
    std::uint32_t members = 0;
  };
  // A changed block: whether the document holds it now, and what the tree
  // knew of it and tells of it now.
  struct Change {
    ecs::Entity block = ecs::nullEntity;
    bool written = false;
    bool wasMember = false;
    bool wasWritten = false;
    ecs::Entity wasParent = ecs::nullEntity;
    std::uint32_t wasDepth = 0;
    std::optional<std::uint32_t> depth;
  };
  const Slot* member(ecs::Entity e) const;
  // Makes `e` a member under `parent` (the null entity for none).
  void add(ecs::Entity e, std::uint32_t depth, ecs::Entity parent, bool written);
  void remove(ecs::Entity e);
  Under* under(ecs::Entity parent, bool make);
  std::uint32_t membersUnder(ecs::Entity parent) const;
  // The live parent of a block, or the null entity: `parent` names the one
  // its Parent names (alive or not).
  static ecs::Entity liveParent(const ecs::Registry& registry, ecs::Entity block, ecs::Entity* parent = nullptr);
  // The block's number of ancestors; none beyond `most`.
  static std::optional<std::uint32_t> depthOf(const ecs::Registry& registry, ecs::Entity block, std::size_t most);
  // Adds the members of the chain above a member `block` standing `depth`
  // deep, up to one known already.
  bool addChain(const ecs::Registry& registry, ecs::Entity block, std::uint32_t depth);
  bool tellsChanges(const ecs::Registry& registry, std::vector<Change>& changes, std::size_t most) const;
  bool applyChanges(const ecs::Registry& registry, const std::vector<Change>& changes);

  ecs::EntitySlots<Slot> slots_;
  ecs::EntitySlots<Under> under_;
  std::uint32_t walk_ = 0;
  std::size_t count_ = 0;
  bool usable_ = false;
};

}  // namespace qor::serialize
