// Sweeps answered from the shapes near the viewer find what sweeps casting every ray through
// the physics world find: the same targets, props and (within a small tolerance) hit
// distances, frame by frame, over shipped normal levels played by their own characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/characters/sight_caster.h"
#include "sight_level_run.h"
#include "sight_sweep_record.h"

namespace game {
namespace {

/// How far apart the two may place a hit: the physics world's ray stops within about three
/// centimetres of the surface, farther along a slanting one.
constexpr float DISTANCE_TOLERANCE = 0.15f;


class ShapeRays : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  // Both switches are static and outlive a test, so they are put back even when a run stops at a
  // failed assert.
  void TearDown() override {
    FieldOfView::SetShapeRays(true);
    FieldOfView::SetConesDrawn(true);
  }
};

TEST_P(ShapeRays, FindTheTargetsAndDistancesEveryRayThroughThePhysicsWorldFinds) {
  auto [level, seed] = GetParam();
  engine::LogCapture quiet;
  FieldOfView::SetConesDrawn(true);  // every ray cast, none skipped

  int sweeps = 0, seeing = 0, blocked = 0;
  long rays = 0;
  float worst = 0;
  // The caster's counters are running totals for the whole process, so each is read before play
  // and subtracted afterwards; without this, earlier runs would be counted again.
  uint64_t shapes0 = SightCaster::ShapeAnswers(), tries0 = SightCaster::ObjectTries(),
           world0 = SightCaster::WorldAnswers(), skipped0 = SightCaster::SkippedTries();
  constexpr int SHAPES = static_cast<int>(SightCaster::Shape::COUNT);
  uint64_t byShape0[SHAPES], hitsByShape0[SHAPES], geometry0[SHAPES];
  for (int s = 0; s < SHAPES; ++s) {
    geometry0[s] = SightCaster::GeometryAnswers(static_cast<SightCaster::Shape>(s));
    byShape0[s] = SightCaster::ObjectTries(static_cast<SightCaster::Shape>(s));
    hitsByShape0[s] = SightCaster::ObjectTryHits(static_cast<SightCaster::Shape>(s));
  }
  SightLevelRun run;
  int frames = run.Play(level, static_cast<uint32_t>(seed), [&](Character* c, FieldOfView& fov, int i) {
    // Both sweeps run on the same viewer within one visit, with no step of the runtime between
    // them, so a difference comes from the way of casting and not from movement.
    SweepRecord world = SweepWith(fov, false);
    SweepRecord shapes = SweepWith(fov, true);
    ++sweeps;
    const std::string where = c->gameObject()->name + " at frame " + std::to_string(i);
    // A failed assert here leaves only this lambda; Play sees the fatal failure after the visit
    // and stops the level.
    ASSERT_EQ(shapes.characters, world.characters) << where;
    ASSERT_EQ(shapes.props, world.props) << where;
    // Equal sizes are required first because the loop indexes both lists by the world's count.
    ASSERT_EQ(shapes.distances.size(), world.distances.size()) << where;
    for (size_t k = 0; k < world.distances.size(); ++k) {
      // Distances of 2.50 and 2.62 give a gap of 0.12 and pass; 2.50 and 2.70 give 0.20 and stop
      // the run.
      float gap = std::fabs(shapes.distances[k] - world.distances[k]);
      ASSERT_LE(gap, DISTANCE_TOLERANCE) << where << ", ray " << k;
      worst = std::max(worst, gap);
      // Counts a ray as stopped when its distance falls short of the view distance: with a view
      // distance of 4, 2.8 counts and 4 does not.
      blocked += world.distances[k] < fov.ViewDistance();
    }
    rays += static_cast<long>(world.distances.size());
    seeing += !world.characters.empty() || !world.props.empty();
  });
  // Ends the test after a mismatch, before totals from a half-played level are judged. A content
  // error is not fatal, so it still reaches the summary below.
  ASSERT_FALSE(HasFatalFailure());
  uint64_t byShapes = SightCaster::ShapeAnswers() - shapes0, byWorld = SightCaster::WorldAnswers() - world0,
           tries = SightCaster::ObjectTries() - tries0;
  RecordProperty("frames", frames);
  RecordProperty("sweeps", sweeps);
  RecordProperty("rays", static_cast<int>(rays));
  RecordProperty("blocked", blocked);
  RecordProperty("byShapes", static_cast<int>(byShapes));
  RecordProperty("byWorld", static_cast<int>(byWorld));
  std::printf("level %d seed %d: %d frames, %d sweeps, %ld rays (%d blocked), %d sweeps seeing; %llu by shapes "
              "(%llu single-object tests, %llu left out behind a nearer answer), %llu by the world; worst gap %.4f\n",
              level, seed, frames, sweeps, rays, blocked, seeing, static_cast<unsigned long long>(byShapes),
              static_cast<unsigned long long>(tries),
              static_cast<unsigned long long>(SightCaster::SkippedTries() - skipped0),
              static_cast<unsigned long long>(byWorld), worst);
  // Indexed by the caster's Shape value, so the order must follow that enum. A shape added before
  // COUNT without a name here would leave a null entry to be printed.
  static const char* const NAMES[SHAPES] = {"sphere", "capsule", "box", "compound", "mesh", "other"};
  std::printf("  by shape: answered by geometry / single-object tests (met):");
  for (int s = 0; s < SHAPES; ++s) {
    auto shape = static_cast<SightCaster::Shape>(s);
    std::printf(" %s %llu / %llu (%llu)", NAMES[s],
                static_cast<unsigned long long>(SightCaster::GeometryAnswers(shape) - geometry0[s]),
                static_cast<unsigned long long>(SightCaster::ObjectTries(shape) - byShape0[s]),
                static_cast<unsigned long long>(SightCaster::ObjectTryHits(shape) - hitsByShape0[s]));
  }
  std::printf("\n");
  // At 60 steps a second this asks for more than ten seconds in play. Together with the next two
  // checks it keeps the comparison from passing on empty or unobstructed sweeps.
  EXPECT_GT(frames, 600) << "the level should have been played";
  EXPECT_GT(seeing, 0) << "the frames should include sweeps that see someone";
  EXPECT_GT(blocked, 0) << "the frames should include rays that something stops";
  EXPECT_GT(byShapes, byWorld) << "most rays should be answered by the shapes";
  // Checked apart from the total above, which also grows when single-object tests do the work and
  // so would not show that geometry had stopped answering for these two shapes.
  for (auto shape : {SightCaster::Shape::Box, SightCaster::Shape::Capsule})
    EXPECT_GT(SightCaster::GeometryAnswers(shape), geometry0[static_cast<int>(shape)])
        << NAMES[static_cast<int>(shape)] << "s should be answered by geometry too";
}

// Three levels by three seeds make nine runs; the pair (2, 3) is named Level2Seed3.
INSTANTIATE_TEST_SUITE_P(NormalLevels, ShapeRays,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Values(1, 2, 3)),
                         [](const auto& info) {
                           return "Level" + std::to_string(std::get<0>(info.param)) + "Seed" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace game
