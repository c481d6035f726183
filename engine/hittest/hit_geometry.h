// A block's hit geometry, asked for where it is read. The geometry waits to
// be built until something reads it (pending_hit_test_data.h); asking here
// builds what is pending first, so no reader depends on another having
// asked before it. Null for a block that carries none (not framed,
// generated, a camera, or of a type that builds none). The answer stands
// until the scene registry next changes.
//
// The geometry follows the frames, the laid-out texts and the notes of the
// hit-test data systems, so it is asked with the proof that those ran: the
// witness of a pass that brought the scene up to date, for code outside a
// pass. A system of a pass that the schedule runs after the hit-test data
// systems (the selection outlines, the handles, the frame's gizmos) asks
// with hitGeometryInPass: the pass it runs in stands for the witness, which
// exists only once the pass has ended.
//
// Only the hit-test systems, the block types that build the geometry and
// this reader take it from the registry (scripts/check_layers.sh).
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/up_to_date.h"
#include "engine/model/hittest/hittest_components.h"

namespace qor::hittest {

const HitTestData* hitGeometry(const entities::UpToDate& fresh, core::ServiceRegistry& services, ecs::Entity block);

const HitTestData* hitGeometryInPass(core::ServiceRegistry& services, ecs::Entity block);

// The geometry of a text block, asked for in a pass as hitGeometryInPass
// is: a text's geometry reads none of another block's, so only the text is
// built when it is pending, and the geometry of the rest of the scene waits
// for its own reader.
const HitTestData* textHitGeometryInPass(core::ServiceRegistry& services, ecs::Entity text);

}  // namespace qor::hittest
