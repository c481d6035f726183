/*
 * Builds the text, runs and colours that layout and drawing read, working on a copy so that the
 * stored Text keeps its own content. The order matters: variables change byte positions, so they
 * are substituted before the runs are split by font, and letter cases come last, moving the split
 * runs along as lengths change. Run bounds are byte offsets into the text of the current stage.
 * textFontsPending and textFontsReady ask the font source about the fonts that came out.
 */
#include "engine/designblocks/blocks/text/text_resolution.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_fill_color.h"
#include "engine/designblocks/blocks/text/text_font_fallback.h"
#include "engine/designblocks/blocks/text/text_run_bounds.h"
#include "engine/designblocks/blocks/text/text_run_shifts.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/text_case.h"
#include "engine/text/text_service.h"
#include "engine/text/text_variables.h"

namespace qor::designblocks {

namespace {

// Each run split by `split` over its bytes of `text`.
template <typename Split>
std::vector<TextRunProps> splitRuns(const std::string& text, const std::vector<TextRunProps>& runs, Split&& split) {
  std::vector<TextRunProps> out;
  for (const TextRunProps& run : runs) {
    // The view is made without a bounds check, so the runs must already lie within `text`;
    // resolveTextData clamps them before it splits. The pieces replace the run, so `split` has to
    // return pieces for all of its bytes.
    const std::string_view bytes(text.data() + run.runStart, std::size_t(run.runEnd - run.runStart));
    for (TextRunProps& piece : split(bytes, run)) out.push_back(std::move(piece));
  }
  return out;
}

const settings::QORSettings* settingsOf(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return nullptr;
  return &settings::getSettings(main->registry);
}

}  // namespace

ResolvedTextData resolveTextData(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const Text& props = reg.get<Text>(block);
  const types::FillColor fill = resolveTextFillColor(entities, block);

  ResolvedTextData resolved;
  if (const auto* background = std::as_const(reg).tryGet<types::BackgroundColor>(block); background != nullptr && background->enabled) {
    resolved.backgroundColor = background->color;
  }
  const bool editing = reg.allOf<editor::TextIsBeingEditedTag>(block);

  // Variables; references stay as written (and atomic) while editing.
  resolved.runs = props.textRuns;
  // Clamped against the written text first, because the references found below have their
  // positions in that text; the clamp after substitution uses the new length.
  clampTextRuns(resolved.runs, std::int32_t(props.text.size()));
  if (const auto* variables = services.getService<templates::TemplateStringsService>()) {
    // Values go in only while the shown text keeps to the text limit.
    const settings::QORSettings* limits = settingsOf(services);
    // A limit of zero or less, or missing settings, counts as no limit.
    const std::size_t maxLength = limits != nullptr && limits->text.maxLength > 0 ? std::size_t(limits->text.maxLength)
                                                                                   : std::numeric_limits<std::size_t>::max();
    templates::TextVariableResult substituted =
        templates::resolveTextVariables(*variables, props.text, {}, !editing, maxLength);
    resolved.text = std::move(substituted.text);
    moveRunsOverReferences(resolved.runs, resolved.atomicRanges, substituted.references);
  } else {
    resolved.text = props.text;
  }
  const auto length = std::int32_t(resolved.text.size());
  clampTextRuns(resolved.runs, length);

  // Fonts for every character.
  const settings::QORSettings* settings = settingsOf(services);
  auto* textService = services.getService<text::ITextService>();
  if (settings != nullptr && textService != nullptr) {
    // Text without runs gets one that spans it all, or the splits below would have nothing to
    // assign fonts to.
    if (resolved.runs.empty()) {
      TextRunProps whole;
      whole.runEnd = length;
      resolved.runs.push_back(whole);
    }
    const auto table = fontLookupTable();
    resolved.runs = splitRuns(resolved.text, resolved.runs, [&](std::string_view bytes, const TextRunProps& run) {
      return applyFontFallback(services, *textService, bytes, run, table, props, *settings);
    });
    const std::string emojiFont = settings::getDefaultEmojiFontFileUri(*settings);
    // Works on the runs the fallback split returned, so the emoji step sees the fonts already
    // chosen there.
    resolved.runs = splitRuns(resolved.text, resolved.runs, [&](std::string_view bytes, const TextRunProps& run) {
      return applyEmojiFont(services, *textService, bytes, run, emojiFont, settings->forceSystemEmojis, props);
    });
  }

  // Letter cases. A change in byte length moves the end of its run and
  // everything after it, so that later runs keep their characters.
  for (std::size_t i = 0; i < resolved.runs.size(); ++i) {
    // If a run over bytes 4 to 9 grows from 5 to 7 bytes, delta is 2: it ends at 11, and a run
    // that began at 9 now begins at 11. `bytes` looks into resolved.text, so its characters must
    // not be read after the replace.
    TextRunProps& run = resolved.runs[i];
    if (run.textCase == text::TextCase::Normal || run.runEnd <= run.runStart) continue;
    const std::string_view bytes(resolved.text.data() + run.runStart, std::size_t(run.runEnd - run.runStart));
    std::string changed = text::applyTextCase(bytes, run.textCase);
    const auto delta = std::int32_t(changed.size()) - std::int32_t(bytes.size());
    resolved.text.replace(std::size_t(run.runStart), bytes.size(), changed);
    shiftAfterRunChange(resolved.runs, resolved.atomicRanges, i, delta);
  }

  // With the fill off, no run may keep a colour of its own that would override the block's state.
  if (!fill.enabled) {
    for (TextRunProps& run : resolved.runs) run.color.reset();
  }
  resolved.fillEnabled = fill.enabled;
  resolved.fillColor = fill.value;
  resolved.clipLinesOutsideOfFrame = props.clipLinesOutsideOfFrame;
  return resolved;
}

// Variations of a font share its base URI, so the request is made for that part alone. An empty
// URI counts as not pending, and a run without a font is skipped.
bool textFontsPending(core::ServiceRegistry& services, const Text& props, const ResolvedTextData& resolved) {
  auto* fonts = services.getService<text::FontSource>();
  if (fonts == nullptr) return false;
  auto pending = [&](const std::string& uri) {
    return !uri.empty() &&
           fonts->requestFont(services, text::parseFontVariationUri(uri).baseUri, false) == text::FontDataState::Pending;
  };
  if (pending(props.fontFileUri)) return true;
  for (const TextRunProps& run : resolved.runs) {
    if (run.font && pending(*run.font)) return true;
  }
  return false;
}

// Not the opposite of textFontsPending: without a font source, or with an empty font URI on the
// block and nothing loading, both are false. A single run without a font is enough for false.
bool textFontsReady(core::ServiceRegistry& services, const Text& props, const ResolvedTextData& resolved) {
  auto* fonts = services.getService<text::FontSource>();
  if (fonts == nullptr) return false;
  auto ready = [&](const std::string& uri) {
    return !uri.empty() &&
           fonts->requestFont(services, text::parseFontVariationUri(uri).baseUri, false) == text::FontDataState::Ready;
  };
  if (!ready(props.fontFileUri)) return false;
  for (const TextRunProps& run : resolved.runs) {
    if (!run.font || !ready(*run.font)) return false;
  }
  return true;
}

}  // namespace qor::designblocks
