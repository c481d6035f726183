// Notes of a list's places, taken as the list changes: a note holds a place
// and the value it held just before it changed. Of the notes of one place,
// listed as they came, the first holds its value from before them all; a
// list is brought back from the one after (or the list now) by its length
// then and the first note of each place (see kept_state.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::ecs {

template <typename T>
struct PlaceNote {
  std::uint32_t pos = 0;
  T value{};
};

// Notes the value at `pos` of `list` (`fill` past its end) before it
// changes; a place noted last is noted already.
template <typename T>
void noteBefore(std::vector<PlaceNote<T>>& notes, const std::vector<T>& list, std::size_t pos, T fill) {
  if (!notes.empty() && notes.back().pos == pos) return;
  notes.push_back(PlaceNote<T>{static_cast<std::uint32_t>(pos), pos < list.size() ? list[pos] : fill});
}

// The notes sorted by place, once each: the first note of each place.
template <typename T>
void keepFirstNotes(std::vector<PlaceNote<T>>& notes) {
  std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });
  const auto same = [](const auto& a, const auto& b) { return a.pos == b.pos; };
  notes.erase(std::unique(notes.begin(), notes.end(), same), notes.end());
}

// The list as it was, from the list after: `size` long, the first note of
// each place put back (`fill` where a place lies past the list after and
// no note holds it, which notes taken as a list changes leave none of).
template <typename T>
void putBackNotes(std::vector<T>& list, std::size_t size, const std::vector<PlaceNote<T>>& notes, T fill) {
  list.resize(size, fill);
  for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
    if (note->pos < size) list[note->pos] = note->value;
  }
}

// Whether a list `size` long whose first notes (sorted, once each) are
// `first` is `now`.
template <typename T>
bool notesLeaveAsIs(std::size_t size, const std::vector<PlaceNote<T>>& first, const std::vector<T>& now) {
  return size == now.size() && std::all_of(first.begin(), first.end(), [&](const PlaceNote<T>& note) {
           return note.pos >= size || note.value == now[note.pos];
         });
}

// The value at `pos` of a list whose first notes (sorted, once each) are
// `first` and whose other places hold what `now` holds.
template <typename T>
T notedOr(const std::vector<PlaceNote<T>>& first, const std::vector<T>& now, std::uint32_t pos, T fill) {
  const auto note =
      std::lower_bound(first.begin(), first.end(), pos, [](const PlaceNote<T>& n, std::uint32_t p) { return n.pos < p; });
  if (note != first.end() && note->pos == pos) return note->value;
  return pos < now.size() ? now[pos] : fill;
}

// Exchanges the values at the noted places (sorted, once each) between
// `live` and the other side the notes hold (`otherSize` long), the length
// with them: afterwards `live` holds the other side and the notes and
// `otherSize` what it held. Every place between the two lengths is noted.
template <typename T>
void exchangeAtNotes(std::vector<T>& live, std::vector<PlaceNote<T>>& notes, std::size_t& otherSize, T fill) {
  std::vector<T> here;
  here.reserve(notes.size());
  for (const PlaceNote<T>& note : notes) here.push_back(note.pos < live.size() ? live[note.pos] : fill);
  const std::size_t size = live.size();
  live.resize(otherSize, fill);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].pos < otherSize) live[notes[i].pos] = notes[i].value;
    notes[i].value = here[i];
  }
  otherSize = size;
}

}  // namespace qor::ecs
