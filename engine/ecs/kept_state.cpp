#include "engine/ecs/kept_state.h"

#include <algorithm>
#include <utility>

#include "engine/ecs/registry.h"

namespace qor::ecs {

KeptState::KeptState(Registry& owner, std::uint64_t serial, std::size_t storageCount)
    : owner_(&owner), serial_(serial), storageCount_(storageCount) {}

KeptState::~KeptState() {
  if (owner_ != nullptr) owner_->forgetState(*this);
}

std::shared_ptr<KeptState> Registry::keepState() {
  std::shared_ptr<KeptState> state(new KeptState(*this, ++keptSerials_, storages_.size()));
  kept_.push_back(state.get());
  newestKept_ = state->serial_;
  keeping_ = true;
  return state;
}

void Registry::guardAll() {
  for (const std::unique_ptr<StorageBase>& s : storages_) {
    if (!s->empty()) guard(*s);
  }
  guardEntities();
}

void Registry::keepStorage(StorageBase& s) {
  KeptState& newest = *kept_.back();
  const std::size_t pos = s.order_;
  const bool held = pos < newest.storages_.size() && newest.storages_[pos] != nullptr;
  if (pos < newest.storageCount_ && !held) {
    std::unique_ptr<StorageBase> copy = s.copyContents(*this);
    if (copy == nullptr) {
      // The state cannot keep this storage: its users are asked to finish
      // with every kept state before the storage changes.
      if (uncopyable_) uncopyable_();
      if (!kept_.empty()) spoilKeptStates();
      return;
    }
    if (newest.storages_.size() <= pos) newest.storages_.resize(newest.storageCount_);
    const std::size_t bytes = copy->contentBytes();
    newest.storages_[pos] = std::move(copy);
    newest.bytes_ += bytes;
    keptBytes_ += bytes;
  }
  s.keptSerial_ = newestKept_;
}

void Registry::keepEntities() {
  KeptState& newest = *kept_.back();
  if (newest.entities_ == nullptr) {
    auto list = std::make_unique<KeptState::EntityList>();
    list->entities = entities_;
    list->positions = positions_;
    list->alive = alive_;
    const std::size_t bytes = (entities_.size() + positions_.size()) * sizeof(std::uint32_t);
    newest.entities_ = std::move(list);
    newest.bytes_ += bytes;
    keptBytes_ += bytes;
  }
  entitiesKept_ = newestKept_;
}

void Registry::forgetState(KeptState& state) {
  const auto at = std::find(kept_.begin(), kept_.end(), &state);
  if (at == kept_.end()) return;
  // What this state holds is the state before it too, where that one holds
  // nothing of its own (it changed nowhere in between).
  KeptState* before = at == kept_.begin() ? nullptr : *(at - 1);
  for (std::size_t pos = 0; pos < state.storages_.size(); ++pos) {
    std::unique_ptr<StorageBase>& copy = state.storages_[pos];
    if (copy == nullptr) continue;
    if (before != nullptr && pos < before->storageCount_ &&
        (pos >= before->storages_.size() || before->storages_[pos] == nullptr)) {
      if (before->storages_.size() <= pos) before->storages_.resize(before->storageCount_);
      before->storages_[pos] = std::move(copy);
    } else {
      keptBytes_ -= copy->contentBytes();
      copy.reset();
    }
  }
  if (state.entities_ != nullptr) {
    if (before != nullptr && before->entities_ == nullptr) {
      before->entities_ = std::move(state.entities_);
    } else {
      keptBytes_ -= (state.entities_->entities.size() + state.entities_->positions.size()) * sizeof(std::uint32_t);
      state.entities_.reset();
    }
  }
  state.owner_ = nullptr;
  kept_.erase(at);
  newestKept_ = kept_.empty() ? 0 : kept_.back()->serial_;
  keeping_ = !kept_.empty();
}

void Registry::spoilKeptStates() {
  for (KeptState* state : kept_) {
    state->spoiled_ = true;
    state->owner_ = nullptr;
    state->storages_.clear();
    state->entities_.reset();
  }
  kept_.clear();
  keptBytes_ = 0;
  newestKept_ = 0;
  keeping_ = false;
}

bool Registry::withKeptState(const KeptState& state, const std::function<void()>& read) {
  const auto at = std::find(kept_.begin(), kept_.end(), &state);
  if (!state.usable() || state.owner_ != this || at == kept_.end()) return false;
  // Each storage of the state: its own copy, else the copy of the first
  // later state that has one, else the registry's own (unchanged since);
  // storages made after the state are empty in it.
  struct Exchange {
    StorageBase* live;
    StorageBase* kept;
  };
  std::vector<Exchange> exchanges;
  std::vector<std::unique_ptr<StorageBase>> empties;
  for (std::size_t pos = 0; pos < storages_.size(); ++pos) {
    StorageBase& live = *storages_[pos];
    StorageBase* kept = nullptr;
    if (pos >= state.storageCount_) {
      if (live.empty()) continue;
      empties.push_back(live.makeEmpty(*this));
      kept = empties.back().get();
    } else {
      for (auto later = at; later != kept_.end() && kept == nullptr; ++later) {
        const auto& copies = (*later)->storages_;
        if (pos < copies.size()) kept = copies[pos].get();
      }
      if (kept == nullptr) continue;
    }
    exchanges.push_back({&live, kept});
  }
  KeptState::EntityList* list = nullptr;
  for (auto later = at; later != kept_.end() && list == nullptr; ++later) list = (*later)->entities_.get();

  const bool wasKeeping = keeping_;
  auto exchange = [&] {
    for (const Exchange& e : exchanges) e.live->swapContents(*e.kept);
    if (list != nullptr) {
      entities_.swap(list->entities);
      positions_.swap(list->positions);
      std::swap(alive_, list->alive);
    }
  };
  keeping_ = false;
  exchange();
  try {
    SignalHold hold(*this);
    read();
  } catch (...) {
    exchange();
    keeping_ = wasKeeping;
    throw;
  }
  exchange();
  keeping_ = wasKeeping;
  return true;
}

}  // namespace qor::ecs
