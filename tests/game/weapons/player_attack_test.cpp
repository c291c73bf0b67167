// The player's strike by hand: only while held in place, on letting go of the screen, and
// never at the end of a look drag.
#include "engine/input/input.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

using engine::Input;

class PlayerAttack : public WeaponsWorld {
 protected:
  void TearDown() override {
    Input::Reset();
    WeaponsWorld::TearDown();
  }
  /// One frame of pointer input: pressed down at (400, 300), or let go after moving by `drag`.
  void Pointer(bool down, engine::Vector2 drag = {}) {
    Input::FeedMousePosition(engine::Vector2{400, 300} + drag);
    Input::FeedMouseButton(0, down);
    Input::NewFrame(now += 0.02f);
  }
  float now = 0;
};

TEST_F(PlayerAttack, HeldInPlaceThePlayerStrikesOnATapsRelease) {
  struct Case {
    const char* what;
    bool canMove, canKill;
    engine::Vector2 drag;  ///< pointer travel before it is let go
    bool release;
    bool attacks;
  };
  const Case cases[] = {
      {"held, tap", false, true, {}, true, true},
      {"held, tap with a wobble", false, true, {4, 3}, true, true},
      {"held, only pressed", false, true, {}, false, false},
      {"held, end of a look drag", false, true, {120, 0}, true, false},
      {"held, cannot kill", false, false, {}, true, false},
      {"free to move, tap", true, true, {}, true, false},
  };
  MakeWorld();
  for (const Case& c : cases) {
    Input::Reset();
    Character* player = MakeArmed(c.what, {0, 0, -20}, Role::Sword);
    player->SetPlayer(true);
    player->SetCanMove(c.canMove);
    player->SetCanKill(c.canKill);
    Pointer(true);
    player->DoRoleAction();
    EXPECT_FALSE(player->IsAttacking()) << c.what << ": not on the press";
    if (c.release) Pointer(false, c.drag);
    player->DoRoleAction();
    EXPECT_EQ(player->IsAttacking(), c.attacks) << c.what;
    player->gameObject()->SetActive(false);
  }
}

TEST_F(PlayerAttack, AScriptedReleaseIsATap) {
  MakeWorld();
  Character* player = MakeArmed("Player", {0, 0, -20}, Role::Sword);
  player->SetPlayer(true);
  player->SetCanMove(false);
  Input::FeedRelease();
  Input::NewFrame(0.02f);
  player->DoRoleAction();
  EXPECT_TRUE(player->IsAttacking());
  EXPECT_EQ(player->Animator().TriggerCount("Attack"), 1);
}

}  // namespace
}  // namespace game::testing
