// Resource and parameter equality: what the collector's stacks and the collectible pool key by.
#include <gtest/gtest.h>

#include "game/collectibles/collectible_parameter.h"

namespace game::testing {
namespace {

using T = CollectibleType;

// Each row repeats the base (kind, amount 3, duration 5, stack limit 1) and changes at most one
// field, so a failing row names the field at fault. Durations 99 and -1 still compare equal to 5.
TEST(CollectibleResourceTest, EqualityIgnoresDurationOnly) {
  const CollectibleResource base(T::Speed, 3, 5, 1);
  struct Case {
    const char* what;
    CollectibleResource other;
    bool equal;
  } cases[] = {
      {"same", {T::Speed, 3, 5, 1}, true},
      {"other duration", {T::Speed, 3, 99, 1}, true},
      {"for ever", {T::Speed, 3, -1, 1}, true},
      {"other kind", {T::Shield, 3, 5, 1}, false},
      {"other amount", {T::Speed, 4, 5, 1}, false},
      {"other stack limit", {T::Speed, 3, 5, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(base == c.other, c.equal);
    if (c.equal) {
      // Equal values must share a hash or a hashed lookup would miss them. Unequal values may
      // collide, so their hashes are not compared.
      EXPECT_EQ(base.Hash(), c.other.Hash());
    }
  }
}

// Pins the meaning of the defaults: a negative duration lasts for ever, and a stack limit of 0
// means no limit.
TEST(CollectibleResourceTest, DefaultsAreOneGoldForEverWithoutLimit) {
  CollectibleResource r;
  EXPECT_EQ(r.Type(), T::Gold);
  EXPECT_EQ(r.Amount(), 1.0f);
  EXPECT_LT(r.TimeEffective(), 0.0f);
  EXPECT_EQ(r.MaxStack(), 0);
}

// Builds a parameter in one expression so that the tables below can hold them by value. The
// defaults give a pick-up with no first delay and no respawn that is not limited to the player.
CollectibleParameter Param(std::vector<CollectibleResource> res, float delay = 0, bool respawn = false,
                           float respawnTime = 5, bool onlyPlayer = false) {
  CollectibleParameter p;
  p.containedResourses = std::move(res);
  p.delayFirstSpawnTime = delay;
  p.canRespawn = respawn;
  p.respawnTime = respawnTime;
  p.isOnlyPlayer = onlyPlayer;
  return p;
}

// Resources are compared entry by entry in list order, so {key, gold} differs from {gold, key}.
// Each entry uses the resource's own equality, which is why a key lasting 30 equals one lasting
// -1, while 11 gold differs from 10.
TEST(CollectibleParameterTest, EqualityComparesDelayResourcesAndRespawnButNotPlayerOnly) {
  const CollectibleResource gold(T::Gold, 10, -1, 0), key(T::Key, 1, -1, 0);
  const CollectibleParameter base = Param({gold, key}, 2, true, 4);
  struct Case {
    const char* what;
    CollectibleParameter other;
    bool equal;
  } cases[] = {
      {"same", Param({gold, key}, 2, true, 4), true},
      {"player only differs", Param({gold, key}, 2, true, 4, true), true},
      {"resource duration differs", Param({gold, {T::Key, 1, 30, 0}}, 2, true, 4), true},
      {"other delay", Param({gold, key}, 3, true, 4), false},
      {"no respawn", Param({gold, key}, 2, false, 4), false},
      {"other respawn time", Param({gold, key}, 2, true, 6), false},
      {"fewer resources", Param({gold}, 2, true, 4), false},
      {"order swapped", Param({key, gold}, 2, true, 4), false},
      {"other amount", Param({{T::Gold, 11, -1, 0}, key}, 2, true, 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(base == c.other, c.equal);
    if (c.equal) {
      EXPECT_EQ(base.Hash(), c.other.Hash());
    }
  }
}

// The key may stand anywhere in the list: here it is the second entry, behind gold. An empty list
// is a valid input and holds no key. The text joins the kind names with a plus sign in list order.
TEST(CollectibleParameterTest, KeyPickupIsOneHoldingAnyKey) {
  EXPECT_FALSE(Param({{T::Gold, 1, -1, 0}}).IsKeyCollectible());
  EXPECT_TRUE(Param({{T::Gold, 1, -1, 0}, {T::Key, 1, -1, 0}}).IsKeyCollectible());
  EXPECT_FALSE(Param({}).IsKeyCollectible());
  EXPECT_EQ(Param({{T::Gold, 1, -1, 0}, {T::Key, 1, -1, 0}}).Text(), "Gold+Key");
}

}  // namespace
}  // namespace game::testing
