#include "engine/selection/input_queries.h"

#include <gtest/gtest.h>

#include "engine/model/inputs/input_state.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::inputs {
namespace {

// Only the newest entry counts: an older one with the opposite keys is
// left in the history in front of it.
TEST(MarqueeMoveOverride, CommandWithoutShiftWhileBodiesStartARubberBand) {
  struct Case {
    bool setting;
    bool command;
    bool shift;
    bool expected;
  };
  const Case cases[] = {
      {true, true, false, true},   {true, true, true, false},   {true, false, false, false},
      {true, false, true, false},  {false, true, false, false}, {false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " command " << c.command << " shift " << c.shift);
    settings::QORSettings settings;
    settings.page.marqueeSelectOnBodyDrag = c.setting;
    InputState input;
    input.history.front().commandIsHeld = !c.command;
    input.history.front().shiftIsHeld = !c.shift;
    InputHistoryEntry newest;
    newest.commandIsHeld = c.command;
    newest.shiftIsHeld = c.shift;
    input.history.push_back(newest);
    EXPECT_EQ(isMarqueeMoveOverrideActive(settings, input), c.expected);
  }
}

}  // namespace
}  // namespace qor::inputs
