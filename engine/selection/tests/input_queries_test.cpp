// Clicks are counted from the input history: in time (500 ms) and in place
// (30 px, 60 px for touch) of the click that follows; a gesture or a drag
// at the newest entry makes no click.
#include <gtest/gtest.h>

#include <vector>

#include "engine/selection/input_queries.h"

namespace qor::inputs {
namespace {

// One history entry of the left button: its state, the time in milliseconds and the x position in
// pixels; y stays 0.
struct Step {
  bool down;
  double time;
  float x = 0.0f;
  bool touch = false;
};

// A history that starts with the zeroed entry, as the input state does.
InputState historyOf(const std::vector<Step>& steps) {
  InputState state;
  for (const Step& s : steps) {
    // Copying the newest entry leaves the fields a step does not name, such as dragActive, as they
    // were.
    InputHistoryEntry e = state.history.back();
    e.buttonStates[0] = s.down ? ButtonState::Down : ButtonState::Up;
    e.timestamp = s.time;
    e.position = {s.x, 0.0f};
    e.isTouch = s.touch;
    state.history.push_back(e);
  }
  return state;
}

TEST(InputQueries, ClicksNeedTimeAndPlace) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool clickRelease;
    bool doubleRelease;
  } cases[] = {
      {"press and release", {{true, 1000}, {false, 1100}}, true, false},
      {"release 600 ms after the press", {{true, 1000}, {false, 1600}}, false, false},
      {"40 px between press and release", {{true, 1000, 0.0f}, {false, 1100, 40.0f}}, false, false},
      {"the same by touch", {{true, 1000, 0.0f, true}, {false, 1100, 40.0f, true}}, true, false},
      {"double click", {{true, 1000}, {false, 1100}, {true, 1250}, {false, 1350}}, true, true},
      {"triple click", {{true, 1000}, {false, 1100}, {true, 1250}, {false, 1350}, {true, 1500}, {false, 1600}}, true,
       false},
      {"second click too late", {{true, 1000}, {false, 1100}, {true, 1700}, {false, 1800}}, true, false},
  };
  // isClickRelease asks whether the newest entry completes a click, isDoubleClickRelease whether
  // it completes exactly the second, so the triple click passes only the first. The 40 px cases
  // lie between the mouse radius of 30 and the touch radius of 60. In the late case even the gap
  // from 1100 to 1700 is 600 ms, over the 500 allowed.
  for (const auto& c : cases) {
    const InputState state = historyOf(c.steps);
    EXPECT_EQ(isClickRelease(state), c.clickRelease) << c.name;
    EXPECT_EQ(isDoubleClickRelease(state), c.doubleRelease) << c.name;
  }
}

TEST(InputQueries, PressesCountWhileMovesHeldInPlaceDoNotBreakThem) {
  // The three held entries from 1000 to 1040 are one press that drifts 10 px; the release at 1100
  // ends it and the entry at 1200 is the second press.
  InputState state = historyOf({{true, 1000}, {true, 1020, 5.0f}, {true, 1040, 10.0f}, {false, 1100}, {true, 1200}});
  EXPECT_EQ(countClicks(state, ButtonState::Down), 2u);
  EXPECT_TRUE(isDoubleClickPress(state));
  EXPECT_FALSE(isSingleClickPress(state));
  // The flag on the newest entry alone brings the count to 0, though the presses before it are
  // unchanged.
  state.history.back().dragActive = true;
  EXPECT_EQ(countClicks(state, ButtonState::Down), 0u);
}

TEST(InputQueries, ASingleEntryHasNoEdgeAndTouchLooksAtTheThreeNewest) {
  InputState single;
  // The only entry is turned to Down, so there is no earlier state to compare with: no press edge,
  // yet the count is 1.
  single.history.back().buttonStates[0] = ButtonState::Down;
  EXPECT_FALSE(isClickPress(single));
  EXPECT_EQ(countClicks(single, ButtonState::Down), 1u);

  // The touch is the fourth newest entry here; with one step fewer, below, it is the third newest
  // and counts.
  InputState state = historyOf({{true, 0, 0, true}, {false, 10}, {true, 20}, {false, 30}});
  EXPECT_FALSE(isTouchInput(state));
  state = historyOf({{true, 0, 0, true}, {false, 10}, {true, 20}});
  EXPECT_TRUE(isTouchInput(state));
}

TEST(InputQueries, AFlickIsAFastLongEnoughDragEndedByARelease) {
  // Held samples every 25 ms over 100 ms, then the release.
  const auto flick = [](float distance, double duration) {
    std::vector<Step> steps;
    for (int i = 0; i <= 4; ++i) steps.push_back({true, 1000.0 + duration * i / 4.0, distance * static_cast<float>(i) / 4.0f});
    // The release comes 10 ms later at the same place. The motion is measured from the newest held
    // entry, so the pause does not slow it: -60 px in 100 ms is -600 px/s, not about -545.
    steps.push_back({false, 1000.0 + duration + 10.0, distance});
    return historyOf(steps);
  };
  const InputState quick = flick(-60.0f, 100.0);
  EXPECT_NEAR(getDragVelocity(quick, 0), -600.0f, 1e-3f);
  EXPECT_EQ(getSwipeDirection(quick, 0), 1);
  EXPECT_EQ(getSwipeDirection(quick, 1), 0);
  EXPECT_EQ(getSwipeDirection(quick, 2), 1);
  // 6 px is too short and, at 60 px/s, too slow; the next case is long enough, but 60 px in 400 ms
  // is only 150 px/s.
  EXPECT_EQ(getSwipeDirection(flick(-6.0f, 100.0), 0), 0);
  EXPECT_EQ(getSwipeDirection(flick(-60.0f, 400.0), 0), 0);
  InputState held = quick;
  // Without the release the newest entry is still held, and the velocity reads 0.
  held.history.pop_back();
  EXPECT_EQ(getDragVelocity(held, 0), 0.0f);
  EXPECT_FALSE(computeDragMotion(historyOf({{true, 0}})).has_value());
}

}  // namespace
}  // namespace qor::inputs
