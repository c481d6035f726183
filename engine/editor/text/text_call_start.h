// Where a text call of the facade starts: the block is checked (unknown,
// then the scope when not empty, then not a text block; a refused call runs
// nothing), the scene is brought up to date once (also in playback and with
// implicit updates off), so that earlier edits, queued text edit commands
// and synchronised changes have reached the block, and the text is read
// after that pass with its witness. A text call asks for the pass here, once;
// nothing it calls below runs it again. It reads nothing laid out: in its
// pass a block restyled by earlier text calls keeps its layout for the
// next pass (designblocks/blocks/text/text_restyling.h), so that a run of
// such calls lays a long text out once, not once each.
//
// A change that the property synchronisation replays on another block is a
// text call made inside the synchronisation's own pass, which does not nest:
// it reads the text as that pass has it, with no pass of its own.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/editor/text/text_range_context.h"
#include "engine/entities/up_to_date.h"
#include "engine/result/result.h"

namespace qor::editor {

Result<TextRangeContext> startTextCall(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                       std::int32_t to, const std::string& scope);
// As startTextCall, for a call that changes the block's runs alone, which
// reads and changes the text where the block keeps it (storedText,
// editStoredText) rather than a copy.
Result<TextRangeView> startTextRunsCall(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                        std::int32_t to, const std::string& scope);

// A call that reads what the systems lay out besides the text (its shaped
// lines, where they are drawn) keeps the witness of its one pass for those
// reads. It is never a replayed change: it asks for the pass in every case.
struct LaidOutTextCall {
  entities::UpToDate fresh;
  TextRangeContext context;
};
Result<LaidOutTextCall> startLaidOutTextCall(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                             std::int32_t to, const std::string& scope);

}  // namespace qor::editor
