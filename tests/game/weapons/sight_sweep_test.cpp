// The sweep that casts no rays when nothing in reach could be seen gives the same targets as
// the full sweep, frame by frame, over shipped normal levels played by their own characters.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "sight_level_run.h"

namespace game {
namespace {

// Plays levels and sweeps each field of view it is handed twice at the same moment, first with
// cones undrawn and then drawn, and requires both sweeps to list the same targets. Each result is
// copied into a Seen because the second sweep reuses the same FieldOfView, and the comparison
// covers order as well as membership.
struct Seen {
  std::vector<Character*> characters;
  std::vector<engine::GameObject*> breakables;
  bool operator==(const Seen&) const = default;
};

Seen Sweep(FieldOfView& fov, bool drawn) {
  FieldOfView::SetConesDrawn(drawn);
  fov.DrawFieldOfView();
  Seen s;
  s.characters = fov.Characters();
  for (auto& b : fov.BreakableObjectsInView()) s.breakables.push_back(b.Get());
  return s;
}

class SightSweep : public ::testing::TestWithParam<int> {
 protected:
  // The flag is static and so outlives the test; a run that stops early must not leave it off for
  // later tests.
  void TearDown() override { FieldOfView::SetConesDrawn(true); }
};

TEST_P(SightSweep, SkippingEmptyConesFindsTheSameTargetsAsCastingEveryRay) {
  engine::LogCapture quiet;
  int skipped = 0, swept = 0, targetsSeen = 0, propsSeen = 0;
  SightLevelRun run;
  int frames = run.Play(GetParam(), 3, [&](Character* c, FieldOfView& fov, int i) {
    // The undrawn sweep comes first because LastSweepCastRays, read next, must describe it and not
    // the full one.
    Seen lazy = Sweep(fov, false);
    (fov.LastSweepCastRays() ? swept : skipped) += 1;
    Seen full = Sweep(fov, true);
    ASSERT_EQ(lazy, full) << c->gameObject()->name << " at frame " << i;
    targetsSeen += !full.characters.empty();
    propsSeen += !full.breakables.empty();
  });
  // A failed ASSERT in the callback only leaves the callback, so the test has to stop itself here.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(skipped, 0) << "some sweeps should have had nothing in reach";
  EXPECT_GT(swept, 0) << "some sweeps should have had something in reach";
  RecordProperty("frames", frames);
  RecordProperty("skipped", skipped);
  RecordProperty("swept", swept);
  RecordProperty("targets", targetsSeen);
  RecordProperty("props", propsSeen);
  EXPECT_GT(frames, 600) << "the level should have been played";
  EXPECT_GT(targetsSeen, 0) << "the frames should include sweeps that see someone";
  if (GetParam() == 2) {
    EXPECT_GT(propsSeen, 0) << "level 2's pot should be seen";
  }
}

INSTANTIATE_TEST_SUITE_P(NormalLevels, SightSweep, ::testing::Values(1, 2));

}  // namespace
}  // namespace game
