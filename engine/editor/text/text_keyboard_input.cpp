/*
 * Applies committed key events to the text block being edited: caret moves, deletions, typed text
 * and list changes. Each event goes through one step object and then loses its CommittedTag, so a
 * later call does not pick it up again. The step reads boundaries, lines and caret stops from the
 * shaped text it was given, and reads and patches the text and caret state in the scene registry.
 * An edit records the new caret as a byte offset, because the boundary table still describes the
 * text as it was shaped before the edit.
 */
#include "engine/editor/text/text_keyboard_input.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/text_range_edits.h"
#include "engine/editor/text/text_runs.h"
#include "engine/editor/text/text_typed_style.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/setting_limits.h"
#include "engine/text/emoji_variation_selectors.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_caret_lines.h"
#include "engine/text/text_caret_vertical_move.h"
#include "engine/text/word_navigation.h"

namespace qor::editor {

namespace {

using inputs::KeyboardKey;
using text::TextEditingState;

constexpr auto kIndentKey = static_cast<KeyboardKey>(45);
// Levels count from 0, so indent() can reach five depths, 0 to 4.
constexpr std::int32_t kMaxListLevel = 4;

// Works on one block, which must carry both Text and TextEditingState. It holds references to the
// scene, the shaped text and its caret lines, so it must not outlive the call that builds it.
struct TextKeyboardStep {
  entities::SceneEntitiesService& scene;
  assets::AssetRegistry* assets;
  text::ITextService* textService;
  ecs::Entity block;
  const text::ShapedTextBlock& shaped;
  const settings::QORSettings& settings;
  // Byte offset of each grapheme boundary, so n graphemes have n + 1 entries and the last index is
  // the caret position at the end of the text. It must not be empty: the clamps to [0, maxIndex()]
  // need maxIndex() to be at least 0.
  std::vector<std::int32_t> offsets;
  const std::vector<text::CaretLine>& caretLines;

  ecs::Registry& reg() { return scene.registry; }
  // Refers to the live component, so a method that needs the old values after a change takes a
  // copy first.
  const TextEditingState& state() { return reg().get<TextEditingState>(block); }
  designblocks::Text& textComponent() { return reg().get<designblocks::Text>(block); }
  std::int32_t maxIndex() const { return static_cast<std::int32_t>(offsets.size()) - 1; }
  auto textLength() const { return static_cast<std::int32_t>(shaped.text.size()); }
  std::int32_t byteOf(std::int32_t index) const {
    if (index < 0) return 0;
    if (index > maxIndex()) return textLength();
    return offsets[static_cast<std::size_t>(index)];
  }
  // A byte inside a grapheme maps to the grapheme that holds it: with offsets {0, 1, 4, 5}, byte 4
  // gives 2 and byte 3 gives 1. Bytes past the table give the last index.
  std::int32_t graphemeOf(std::int32_t byte) const {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (offsets[i] == byte) return static_cast<std::int32_t>(i);
      if (offsets[i] > byte) return std::max<std::int32_t>(static_cast<std::int32_t>(i) - 1, 0);
    }
    return maxIndex();
  }
  // The caret's byte offset: the one a move recorded, else its boundary.
  std::int32_t caretByte() {
    const TextEditingState& s = state();
    if (s.pendingCursorByteOffset) return std::clamp(*s.pendingCursorByteOffset, 0, textLength());
    return byteOf(std::clamp(s.cursorPosition, 0, maxIndex()));
  }
  // The shaped line that holds the caret.
  std::int32_t caretLine() {
    const std::int32_t line = text::getCaretInfo(shaped, caretByte(), text::CaretIndexMode::ByteOffset).line;
    // Gives 0 when there are no lines at all, so callers check `shaped.lines` before they index
    // with the result.
    return std::clamp<std::int32_t>(line, 0, std::max<std::int32_t>(static_cast<std::int32_t>(shaped.lines.size()) - 1, 0));
  }
  void tagEdited() {
    reg().getOrEmplace<TextWasEditedTag>(block);
  }
  // The patch changes no value; it runs the registry's update of the state even when a key erased
  // nothing.
  void signalState() {
    reg().patch<TextEditingState>(block, [](TextEditingState&) {});
  }
  void moveTo(std::int32_t target, bool extend, bool exact, std::int32_t byte) {
    // moveTextCursor() needs the asset registry to refresh the editing style, so without one the
    // left and right arrows do nothing.
    if (assets == nullptr) return;
    moveTextCursor(scene, *assets, std::clamp(target, 0, maxIndex()), block, extend, exact, offsets, byte);
  }

  // --- navigation ------------------------------------------------------

  void horizontal(const inputs::KeyboardKeyEvent& event, bool right) {
    // The cases are tried in order: command goes to an edge of the line, option goes by word, a
    // plain arrow collapses a selection, and otherwise the caret takes one visual step. Each
    // yields a grapheme index, and some a byte as well.
    const TextEditingState s = state();
    const bool shift = event.shiftIsHeld;
    std::int32_t target = s.cursorPosition;
    // Set when a case knows the byte itself; otherwise the boundary of `target` is used. The byte
    // matters where it says more than the index, such as a caret stop inside a grapheme.
    std::optional<std::int32_t> byte;
    bool exact = false;
    if (event.commandIsHeld) {
      if (shaped.lines.empty()) return;
      const text::TextLine& line = shaped.lines[static_cast<std::size_t>(caretLine())];
      if (right) {
        // The last line's range holds the end-of-text position past the
        // bytes, so one before its end is the text's end.
        byte = std::clamp(line.textEnd - 1, 0, textLength());
        // For a line covering bytes [0, 6) of a longer text this is byte 5, in front of the byte
        // that ends the line. For the 5-byte text "hello" the range also ends at 6, and byte 5 is
        // the end of the text.
        target = graphemeOf(*byte);
        if (*byte == textLength()) target = maxIndex();
      } else {
        byte = line.textStart;
        target = graphemeOf(line.textStart);
      }
    } else if (event.optionIsHeld) {
      target = right ? text::findEndOfNextWord(s.cursorPosition, shaped)
                     : text::findStartOfPreviousWord(s.cursorPosition, shaped);
    } else if (s.selectionRange.from < s.selectionRange.to && !shift) {
      // The caret goes to the selection's edge without a further step: with {2, 5} selected, right
      // gives 5 and left gives 2. `exact` makes moveTextCursor() place it at just this index.
      target = right ? s.selectionRange.to : s.selectionRange.from;
      exact = true;
    } else {
      // The step is taken in visual order, which in text of mixed direction differs from byte
      // order. The caret's byte is looked up among the stops of its line, moved by one stop, and
      // the new stop's offset is turned back into an index.
      const std::int32_t p = caretByte();
      const std::int32_t line = text::getCaretInfo(shaped, p, text::CaretIndexMode::ByteOffset).line;
      if (line < 0 || static_cast<std::size_t>(line) >= caretLines.size() ||
          caretLines[static_cast<std::size_t>(line)].stops.empty()) {
        // A line without caret stops has no visual order to follow, so the caret moves by one
        // grapheme in text order.
        target = std::clamp(s.cursorPosition + (right ? 1 : -1), 0, maxIndex());
      } else {
        const text::CaretLine& caretLine = caretLines[static_cast<std::size_t>(line)];
        const auto found = caretLine.positionByOffset.find(p);
        // The caret's byte need not be a stop of this line; then the position is searched by
        // grapheme index. The clamp below keeps either result inside `stops`, which is known not
        // to be empty here.
        std::size_t position = found != caretLine.positionByOffset.end()
                                   ? found->second
                                   : text::findVisualPosition(shaped, caretLines, graphemeOf(p),
                                                              static_cast<std::size_t>(line));
        position = std::min(position, caretLine.stops.size() - 1);
        const text::VisualCaretPosition from{position, static_cast<std::size_t>(line)};
        const text::VisualCaretPosition to = text::moveVisualPosition(caretLines, from, right);
        if (to == from) return;  // at an end of the text
        const std::int32_t q = caretLines[to.line].stops[to.position].offset;
        target = q >= textLength() ? maxIndex() : graphemeOf(q);
        byte = std::clamp(q, 0, textLength());
      }
    }
    target = std::clamp(target, 0, maxIndex());
    // Index 0 records byte 0, whatever byte the case above chose.
    const std::int32_t at = target == 0 ? 0 : byte.value_or(byteOf(target));
    moveTo(target, shift, exact, at);
  }

  void vertical(const inputs::KeyboardKeyEvent& event, bool down) {
    if (shaped.lines.empty()) return;
    const TextEditingState s = state();
    const std::int32_t c = s.cursorPosition;
    // The column that comes back is stored and passed in again at the next press, so repeated
    // presses share one column. Edits reset it to -1.
    const text::CaretState moved = text::moveCaretVertically(
        down ? 1 : -1, event.shiftIsHeld,
        text::CaretState{c, s.preferredColumn, caretLine(), -1, s.selectionRange.from, s.selectionRange.to}, shaped);
    const std::int32_t target = std::clamp(moved.caret, 0, maxIndex());
    // The state is written here and not through moveTextCursor(). The recorded byte offset has to
    // go, because caretByte() prefers it to the index and would go on reporting the old place.
    reg().patch<TextEditingState>(block, [&](TextEditingState& state) {
      state.preferredColumn = moved.column;
      state.selectionRange = {moved.selectionStart, moved.selectionEnd};
      state.cursorPosition = target;
      state.pendingCursorByteOffset.reset();
    });
    // moveTextCursor() is bypassed, so the style is refreshed here, and only if the caret really
    // moved.
    if (target != c && assets != nullptr) getSelectedTextEditingStyle(reg(), *assets, block, state(), offsets);
  }

  // --- editing -----------------------------------------------------------

  // An adopter typing into placeholder text ends the placeholder.
  void placeholderRule() {
    // Deletions call this too, not just typing. The component stays on the block and is merely
    // disabled.
    if (settings.role != core::EditorRole::Adopter || !reg().allOf<designblocks::PlaceholderBehavior>(block)) return;
    reg().patch<designblocks::PlaceholderBehavior>(block, [](designblocks::PlaceholderBehavior& p) { p.enabled = false; });
  }

  // Removes the bytes [start, end) and leaves the caret at `start`.
  void eraseBytes(std::int32_t start, std::int32_t end) {
    if (end <= start) return;
    std::optional<types::Color> leftColor;
    reg().patch<designblocks::Text>(block, [&](designblocks::Text& text) {
      leftColor = eraseTextBytes(text, start, end - start);
    });
    // getTextBlockColor() looks at FillColor first, so that is where the colour is found once no
    // run is left.
    if (leftColor) {
      // The whole text went: the block keeps the colour its last run had.
      reg().emplaceOrReplace<types::FillColor>(block, types::FillColor{*leftColor});
    }
    reg().patch<TextEditingState>(block, [&](TextEditingState& s) {
      // The table is older than the erase, but boundaries up to `start` are unaffected by it:
      // removing bytes [1, 4) with offsets {0, 1, 4, 5} leaves the caret at index 1.
      s.cursorPosition = graphemeOf(start);
      s.selectionRange = {0, 0};
      s.pendingCursorByteOffset = start;
      s.preferredColumn = -1;
    });
    tagEdited();
  }

  // The selection when there is one, else the grapheme at caret + offset.
  void deleteAtCursor(std::int32_t offset) {
    const TextEditingState s = state();
    if (s.selectionRange.from < s.selectionRange.to) {
      eraseBytes(byteOf(s.selectionRange.from), byteOf(s.selectionRange.to));
    } else {
      // An offset of -1 takes the grapheme left of the caret and 0 the one right of it. With the
      // caret at 3, -1 erases grapheme 2. At the start or end of the text the index falls outside
      // the range and nothing is erased.
      const std::int32_t first = s.cursorPosition + offset;
      if (first >= 0 && first < maxIndex()) eraseBytes(byteOf(first), byteOf(first + 1));
    }
    signalState();
    placeholderRule();
  }

  // Typing that would take the text beyond "text/maxLength" is left out:
  // the text stays as it was.
  bool keepsTextLength(std::size_t inserted) {
    const TextEditingState& s = state();
    const std::int32_t selected =
        s.selectionRange.from < s.selectionRange.to ? byteOf(s.selectionRange.to) - byteOf(s.selectionRange.from) : 0;
    const std::size_t current = textComponent().text.size();
    // The selection is about to be replaced, so its bytes do not count: 10 bytes with 4 selected
    // and 3 typed are checked as 9. The min keeps the unsigned subtraction from wrapping.
    const std::size_t kept = current - std::min(current, std::size_t(std::max(0, selected)));
    return !settings::checkTextLength(settings, kept + inserted).has_value();
  }

  void insertAtCursor(std::string inserted) {
    // Checked before anything is erased, so refused typing leaves the selection in place as well.
    if (inserted.empty() || !keepsTextLength(inserted.size())) return;
    if (textService != nullptr) inserted = utils::sanitizeEmojiVariationSelectors(*textService, inserted);
    const TextEditingState s = state();
    std::int32_t at = byteOf(std::clamp(s.cursorPosition, 0, maxIndex()));
    if (s.selectionRange.from < s.selectionRange.to) {
      // The caret may sit at either end of the selection, so the insertion point is taken from the
      // selection's start.
      at = byteOf(s.selectionRange.from);
      eraseBytes(at, byteOf(s.selectionRange.to));
    }
    // Measured after the sanitizer has run, since it may change the number of bytes.
    const auto length = static_cast<std::int32_t>(inserted.size());
    reg().patch<designblocks::Text>(block, [&](designblocks::Text& text) { insertTextBytes(text, at, inserted); });
    // Has to follow the insertion, because the style is applied to the new bytes [at, at +
    // length).
    styleTypedText(at, length);
    // The table knows nothing of the inserted graphemes, so the new caret is recorded in bytes: 3
    // bytes inserted at 2 put it at 5. The index follows once the text is shaped again.
    reg().patch<TextEditingState>(block, [&](TextEditingState& state) {
      state.selectionRange = {0, 0};
      state.pendingCursorByteOffset = at + length;
      state.preferredColumn = -1;
    });
    tagEdited();
    placeholderRule();
  }

  // Typed text takes the pending editing style where it differs from the
  // text's own at the caret.
  void styleTypedText(std::int32_t at, std::int32_t length) {
    if (assets == nullptr) return;
    const auto* pending = reg().tryGet<text::SelectedTextEditingStyle>(block);
    if (pending == nullptr) return;
    const auto patch = insertedTextStylePatch(*assets, *pending, textComponent(), getTextBlockColor(reg(), block),
                                              graphemeOf(at), offsets, at, length);
    // No patch means there is no style to write, and the runs stay as the insertion left them.
    if (!patch) return;
    reg().patch<designblocks::Text>(block, [&](designblocks::Text& text) { applyTextRunPropsToRange(text, *patch); });
  }

  // --- paragraphs and lists ------------------------------------------------

  static std::int32_t paragraphOf(const std::string& text, std::int32_t byte) {
    // A paragraph's number is the count of newlines before the byte: in "a\nb\nc", byte 1 is in
    // paragraph 0 and byte 2 in paragraph 1.
    const auto end = text.begin() + std::clamp<std::int32_t>(byte, 0, static_cast<std::int32_t>(text.size()));
    return static_cast<std::int32_t>(std::count(text.begin(), end, '\n'));
  }
  // In "a\nb", bytes 0 and 2 start a paragraph and byte 1 does not.
  static bool isAtParagraphStart(const std::string& text, std::int32_t byte) {
    if (byte <= 0) return true;
    const auto at = static_cast<std::size_t>(std::min<std::int32_t>(byte, static_cast<std::int32_t>(text.size())));
    return at == 0 || text[at - 1] == '\n';
  }
  // An entry whose list style is None does not count as a list. The pointer goes into
  // `paragraphOverrides` and is invalid once entries are added or erased.
  designblocks::TextParagraphProps* listEntry(designblocks::Text& text, std::int32_t paragraph) {
    for (auto& entry : text.paragraphOverrides) {
      if (entry.paragraphIndex == paragraph && entry.listStyle != text::ListStyle::None) return &entry;
    }
    return nullptr;
  }
  template <typename F>
  void changeParagraphs(F&& change) {
    reg().patch<designblocks::Text>(block, std::forward<F>(change));
    tagEdited();
  }

  void backspace(const inputs::KeyboardKeyEvent& event) {
    const TextEditingState s = state();
    // At the start of a list paragraph the first backspace removes the list entry and leaves the
    // text alone. A selection of one grapheme is judged by its end: with the newline of "a\nb"
    // selected, the position is 2, the start of paragraph 1.
    if (!event.commandIsHeld && !event.optionIsHeld && s.selectionRange.to - s.selectionRange.from <= 1) {
      const bool one = s.selectionRange.to - s.selectionRange.from == 1;
      const std::int32_t position = one ? s.selectionRange.to : s.cursorPosition;
      const std::int32_t byte = byteOf(std::clamp(position, 0, maxIndex()));
      const std::string& text = textComponent().text;
      const std::int32_t paragraph = paragraphOf(text, byte);
      if (listEntry(textComponent(), paragraph) != nullptr && isAtParagraphStart(text, byte)) {
        changeParagraphs([&](designblocks::Text& t) {
          std::erase_if(t.paragraphOverrides, [&](const auto& e) { return e.paragraphIndex == paragraph; });
        });
        if (one) {
          reg().patch<TextEditingState>(block, [&](TextEditingState& st) {
            st.cursorPosition = position;
            st.selectionRange = {position, position};
          });
        }
        return;
      }
    }
    if (event.commandIsHeld || event.optionIsHeld) {
      // Without a selection the erase runs back from the caret to the start of its line (command)
      // or of the previous word (option). When the caret is already there, start equals end and
      // nothing goes.
      if (s.selectionRange.from == s.selectionRange.to) {
        std::int32_t start = s.cursorPosition;
        if (event.commandIsHeld) {
          if (!shaped.lines.empty()) start = graphemeOf(shaped.lines[static_cast<std::size_t>(caretLine())].textStart);
        } else {
          start = text::findStartOfPreviousWord(s.cursorPosition, shaped);
        }
        const std::int32_t end = std::min(s.cursorPosition, maxIndex());
        if (start < end) eraseBytes(byteOf(start), byteOf(end));
      } else {
        eraseBytes(byteOf(s.selectionRange.from), byteOf(s.selectionRange.to));
      }
      signalState();
      placeholderRule();
      return;
    }
    deleteAtCursor(-1);
  }

  void enter(const inputs::KeyboardKeyEvent& event) {
    if (event.shiftIsHeld) {
      insertAtCursor(event.characters);
      return;
    }
    const std::int32_t byte = byteOf(std::clamp(state().cursorPosition, 0, maxIndex()));
    const std::string text = textComponent().text;
    const std::int32_t paragraph = paragraphOf(text, byte);
    if (const auto* entry = listEntry(textComponent(), paragraph)) {
      // Copied out because `entry` points into the vector that the steps below change.
      const text::ListStyle style = entry->listStyle;
      const std::int32_t level = entry->indentLevel;
      // Without an earlier newline rfind gives npos, and npos + 1 wraps to 0, the start of the
      // text. In "ab\ncd" with the caret at byte 4, the newline at 2 gives 3.
      const auto start = static_cast<std::size_t>(isAtParagraphStart(text, byte) ? byte : text.rfind('\n', byte - 1) + 1);
      const bool empty = start >= text.size() || text[start] == '\n';
      // Enter on an empty item inserts no newline but steps out of the list by one level. From
      // level 2 it goes to 1, then 0, and the third press removes the entry.
      if (empty) {
        changeParagraphs([&](designblocks::Text& t) {
          if (level < 1) {
            std::erase_if(t.paragraphOverrides, [&](const auto& e) { return e.paragraphIndex == paragraph; });
          } else {
            listEntry(t, paragraph)->indentLevel = level - 1;
          }
        });
        return;
      }
      insertAtCursor("\n");
      changeParagraphs([&](designblocks::Text& t) {
        // Entries name their paragraph by number, so later numbers go up by one to make room for
        // the new item: an entry for paragraph 2 becomes 3 when the caret is in 1.
        for (auto& e : t.paragraphOverrides) {
          if (e.paragraphIndex > paragraph) ++e.paragraphIndex;
        }
        auto next = std::find_if(t.paragraphOverrides.begin(), t.paragraphOverrides.end(),
                                 [&](const auto& e) { return e.paragraphIndex == paragraph + 1; });
        // An entry that already carries the new item's number is reused, so the paragraph does not
        // get a second one.
        if (next != t.paragraphOverrides.end()) {
          next->listStyle = style;
          next->indentLevel = level;
        } else {
          t.paragraphOverrides.push_back({style, level, std::nullopt, paragraph + 1, std::nullopt});
        }
      });
      return;
    }
    insertAtCursor("\n");
    // The same renumbering for a plain paragraph; the new paragraph gets no entry of its own.
    reg().patch<designblocks::Text>(block, [&](designblocks::Text& t) {
      for (auto& e : t.paragraphOverrides) {
        if (e.paragraphIndex > paragraph) ++e.paragraphIndex;
      }
    });
  }

  void indent(const inputs::KeyboardKeyEvent& event) {
    const std::int32_t byte = byteOf(std::clamp(state().cursorPosition, 0, maxIndex()));
    const std::string& text = textComponent().text;
    const std::int32_t paragraph = paragraphOf(text, byte);
    // Outside a list, or away from the start of the paragraph, the key has no effect.
    if (listEntry(textComponent(), paragraph) == nullptr || !isAtParagraphStart(text, byte)) return;
    changeParagraphs([&](designblocks::Text& t) {
      auto* entry = listEntry(t, paragraph);
      // The level stops at both ends: 4 stays 4, and with shift 0 stays 0.
      entry->indentLevel = event.shiftIsHeld ? std::max(entry->indentLevel - 1, 0)
                                             : std::min(entry->indentLevel + 1, kMaxListLevel);
    });
  }

  void characters(const inputs::KeyboardKeyEvent& event) {
    const TextEditingState s = state();
    if (event.characters == " " && settings.features.enableAutomaticEnumerations &&
        s.selectionRange.from == s.selectionRange.to) {
      const std::int32_t byte = byteOf(std::clamp(s.cursorPosition, 0, maxIndex()));
      const std::string& text = textComponent().text;
      const std::size_t start = byte <= 0 ? 0 : text.rfind('\n', static_cast<std::size_t>(byte - 1)) + 1;
      // The marker must be all there is between the paragraph's start and the caret: "1." starts a
      // list, "a 1." does not.
      const std::string before = text.substr(start, static_cast<std::size_t>(byte) - start);
      std::optional<text::ListStyle> style;
      if (before == "*" || before == "-" || before == "+") style = text::ListStyle::Unordered;
      if (before == "1.") style = text::ListStyle::Ordered;
      if (style) {
        // Worked out before the erase, since `text` refers to the live string. The markers hold no
        // newline, so the number still fits afterwards.
        const std::int32_t paragraph = paragraphOf(text, byte);
        eraseBytes(static_cast<std::int32_t>(start), byte);
        changeParagraphs([&](designblocks::Text& t) {
          // Searches all entries, including those with list style None that listEntry() passes
          // over, so an existing entry is turned into a list instead of being doubled. The typed
          // space itself is not inserted.
          auto entry = std::find_if(t.paragraphOverrides.begin(), t.paragraphOverrides.end(),
                                    [&](const auto& e) { return e.paragraphIndex == paragraph; });
          if (entry != t.paragraphOverrides.end()) {
            entry->listStyle = *style;
            entry->indentLevel = 0;
          } else {
            t.paragraphOverrides.push_back({*style, 0, std::nullopt, paragraph, std::nullopt});
          }
        });
        return;
      }
    }
    insertAtCursor(event.characters);
  }

  void handle(const inputs::KeyboardKeyEvent& event) {
    // Events with neither a handled key nor characters, such as a modifier pressed alone, end here
    // before any state is read.
    if (event.key != KeyboardKey::ArrowLeft && event.key != KeyboardKey::ArrowRight &&
        event.key != KeyboardKey::ArrowUp && event.key != KeyboardKey::ArrowDown &&
        event.key != KeyboardKey::Backspace && event.key != KeyboardKey::Enter && event.key != KeyboardKey::Delete &&
        event.key != kIndentKey && event.characters.empty()) {
      return;
    }
    // Keys are ignored while a composition is open; the event still loses its tag in the caller.
    if (state().compositionRange) return;
    switch (event.key) {
      case KeyboardKey::ArrowLeft: horizontal(event, false); break;
      case KeyboardKey::ArrowRight: horizontal(event, true); break;
      case KeyboardKey::ArrowUp: vertical(event, false); break;
      case KeyboardKey::ArrowDown: vertical(event, true); break;
      case KeyboardKey::Backspace: backspace(event); break;
      case KeyboardKey::Delete: deleteAtCursor(0); break;
      case KeyboardKey::Enter: enter(event); break;
      default:
        if (event.key == kIndentKey) indent(event);
        else characters(event);
    }
  }
};

}  // namespace

void handleTextKeyboardInput(entities::MainEntitiesService& main, entities::SceneEntitiesService& scene,
                             assets::AssetRegistry* assets, text::ITextService* textService, ecs::Entity block,
                             const text::ShapedTextBlock& shaped, const settings::QORSettings& settings) {
  // Collected first, because the loop below removes CommittedTag, one of the components this view
  // iterates over.
  std::vector<ecs::Entity> events;
  for (const ecs::Entity entity : main.registry.view<inputs::KeyboardKeyEvent, commands::CommittedTag>()) {
    events.push_back(entity);
  }
  if (events.empty()) return;
  // Without caret positions the table becomes {0}, which keeps maxIndex() at 0 and the clamps
  // valid.
  TextKeyboardStep step{scene, assets, textService, block, shaped, settings,
                        shaped.caretPositions.empty() ? std::vector<std::int32_t>{0} : shaped.caretPositions,
                        shaped.caretLines()};
  for (const ecs::Entity entity : events) {
    const inputs::KeyboardKeyEvent event = main.registry.get<inputs::KeyboardKeyEvent>(entity);
    step.handle(event);
    main.registry.remove<commands::CommittedTag>(entity);
  }
}

}  // namespace qor::editor
