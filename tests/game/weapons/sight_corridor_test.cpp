// The hunter's corridor that leaves uncast the rays passing no collider that could be a target
// or a prop finds what casting all eight rays finds: the same targets and the same props at
// the same points, frame by frame, over shipped normal levels played by their own characters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "sight_level_run.h"

namespace game {
namespace {

struct Corridor {
  std::vector<Character*> characters;
  std::map<engine::GameObject*, engine::Vector3> props;
};

Corridor Sweep(RectangleFOVWeapon& w, bool everyRay) {
  RectangleFOVWeapon::SetCastEveryRay(everyRay);
  w.Draw();
  return {w.Characters(), w.BreakableObjects()};
}

class CorridorRays : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { RectangleFOVWeapon::SetCastEveryRay(false); }
};

TEST_P(CorridorRays, LeavingOutRaysNearNoTargetFindsWhatEveryRayFinds) {
  engine::LogCapture quiet;
  int sweeps = 0, seeing = 0;
  uint64_t skipped0 = RectangleFOVWeapon::SkippedRays();
  SightLevelRun run;
  int frames = run.PlayCorridors(GetParam(), 2, [&](Character* c, RectangleFOVWeapon& w, int i) {
    Corridor all = Sweep(w, true);
    Corridor some = Sweep(w, false);
    const std::string where = c->gameObject()->name + " at frame " + std::to_string(i);
    ASSERT_EQ(some.characters, all.characters) << where;
    ASSERT_EQ(some.props.size(), all.props.size()) << where;
    for (const auto& [prop, point] : all.props) {
      auto it = some.props.find(prop);
      ASSERT_NE(it, some.props.end()) << where;
      EXPECT_EQ(it->second, point) << where;
    }
    ++sweeps;
    seeing += !all.characters.empty() || !all.props.empty();
  });
  ASSERT_FALSE(HasFatalFailure());
  uint64_t skipped = RectangleFOVWeapon::SkippedRays() - skipped0;
  std::printf("level %d: %d frames, %d corridor sweeps, %d seeing, %llu rays left uncast\n", GetParam(), frames, sweeps,
              seeing, static_cast<unsigned long long>(skipped));
  EXPECT_GT(sweeps, 0) << "the level should have hunters";
  EXPECT_GT(skipped, 0u) << "some rays should have passed nothing that could be seen";
  EXPECT_GT(seeing, 0) << "some sweeps should have seen a target or a prop";
}

INSTANTIATE_TEST_SUITE_P(NormalLevels, CorridorRays, ::testing::Values(2, 3));

}  // namespace
}  // namespace game
