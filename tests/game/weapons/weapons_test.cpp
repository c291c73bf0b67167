// Weapon logic: the factory, the hunter's corridor and arrows, cone kills, the bite and
// smashed props with their key.
#include "game/game/template_storage.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

// Arms characters by role, drives their weapons by hand through sweeps, updates and attack frames,
// and checks who dies, turns or stays untouched. An update or a draw refreshes what a weapon sees,
// and OnAttackFrame then does the harm, without waiting for an animation. Effects that take time,
// such as arrows in flight, a bitten human's change or a freeze, move on only as the runtime is
// stepped, so those tests step to just before and just after the expected moment.
template <class T>
bool Is(Weapon* w) {
  return dynamic_cast<T*>(w) != nullptr;
}

TEST_F(WeaponsWorld, FactoryGivesEachRoleItsWeapon) {
  MakeWorld();
  struct Row {
    Role role;
    bool (*check)(Weapon*);
  } rows[] = {{Role::Sword, Is<SwordWeapon>},
              {Role::Hunter, Is<RectangleFOVWeapon>},
              {Role::Monster, Is<ZombieWeapon>},
              {Role::Bat, Is<BatWeapon>}};
  for (const Row& r : rows) {
    Character* c = Make(RoleName(r.role).data(), {}, r.role);
    EXPECT_TRUE(r.check(c->GetWeapon())) << RoleName(r.role);
  }
  // Starts out armed, so that the null weapon below shows the role change took the sword away.
  Character* h = Make("Human", {}, Role::Sword);
  h->SetRole(Role::Human);
  EXPECT_EQ(h->GetWeapon(), nullptr);
  // A role without a weapon of its own falls back to the plain cone when it has a cone record.
  WeaponGeometry::Set(Role::Human, std::make_shared<ConeFOVData>());
  auto plain = MakeWeapon(h);
  ASSERT_NE(plain, nullptr);
  const Weapon& made = *plain;
  // The exact type is compared because Is would also accept a derived weapon; the sword's, for
  // one, is a ConeFOVWeapon too.
  EXPECT_TRUE(typeid(made) == typeid(ConeFOVWeapon));
}

TEST_F(WeaponsWorld, WrongRecordsLeaveTheRoleUnarmedWithTheAuthoredMessages) {
  MakeWorld();
  // Each role gets the other's kind of record. They have to be in place before the characters are
  // made, since a character is armed from its role's record at that point.
  WeaponGeometry::Set(Role::Hunter, std::make_shared<ConeFOVData>());
  WeaponGeometry::Set(Role::Sword, std::make_shared<RectangleFOVData>());
  Character* hunter = Make("Hunter", {}, Role::Hunter);
  Character* sword = Make("Sword", {}, Role::Sword);
  EXPECT_EQ(hunter->GetWeapon(), nullptr);
  EXPECT_EQ(sword->GetWeapon(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, " should have a RectangleFOVData. Wrong data is applied?"));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, " should have a ConeFOVData. Wrong data is applied? Role: "));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, ". Skin: "));
}

TEST_F(WeaponsWorld, ConeKillsAMonsterBehindAWallOnceAPropStartedTheAttack) {
  MakeWorld();
  Character* sword = MakeArmed("Sword", {}, Role::Sword);
  Character* monster = MakeArmed("Monster", {1.5f, 0, 2.5f}, Role::Monster);
  Wall({1.5f, 1, 1.5f}, {1.2f, 3, 0.2f});
  // The rays cannot find the hidden monster, so the prop is what gives the update a reason to
  // start the attack.
  Prop({-1, 1, 2});
  rt->Step(0.01f);
  auto* w = static_cast<ConeFOVWeapon*>(sword->GetWeapon());
  w->OnUpdate();
  EXPECT_TRUE(w->GetFieldOfView().Characters().empty()) << "the wall hides it";
  ASSERT_EQ(w->GetFieldOfView().BreakableObjectsInView().size(), 1u);
  EXPECT_TRUE(sword->IsAttacking());
  // The attack frame does not go by the list of seen characters, which is empty here, so a monster
  // within reach dies even behind the wall. It also ends the attack.
  w->OnAttackFrame();
  EXPECT_FALSE(sword->IsAttacking());
  EXPECT_FALSE(monster->IsAlive());
  EXPECT_EQ(static_cast<CountingRagdoll*>(monster->ragdollController)->onCount, 1);
}

TEST_F(WeaponsWorld, RefusedKillLeavesTheVictimUntouched) {
  MakeWorld();
  Character* sword = MakeArmed("Sword", {}, Role::Sword);
  Character* monster = MakeArmed("Monster", {0, 0, 2}, Role::Monster);
  rt->Step(0.01f);
  sword->SetCanKill(false);  // the owner may not kill: Kill refuses
  auto* w = static_cast<SwordWeapon*>(sword->GetWeapon());
  EXPECT_FALSE(w->Execute(monster));
  EXPECT_TRUE(monster->IsAlive());
  // The ragdoll may be switched on only once the kill is accepted; doing it earlier would drop a
  // victim that is still alive.
  EXPECT_EQ(static_cast<CountingRagdoll*>(monster->ragdollController)->onCount, 0);
}

TEST_F(WeaponsWorld, CorridorShootsWhatItsRaysReachAndNotBehindAWall) {
  MakeWorld();
  Character* hunter = MakeArmed("Hunter", {}, Role::Hunter);
  Character* open = MakeArmed("Open", {0.3f, 0, 6}, Role::Monster);
  Character* hidden = MakeArmed("Hidden", {-5, 0, 6}, Role::Monster);
  open->gameObject()->layer = Layer::Player;
  hidden->gameObject()->layer = Layer::Player;
  rt->Step(0.01f);
  auto* w = static_cast<RectangleFOVWeapon*>(hunter->GetWeapon());
  w->OnUpdate();
  ASSERT_EQ(w->Characters().size(), 1u);
  EXPECT_EQ(w->Characters()[0], open);
  EXPECT_FALSE(hunter->IsAttacking()) << "the attack reacts to the previous sweep";
  // Unlike the cone, which sweeps and starts its attack in one update, the corridor needs two: the
  // first finds the monster and the second acts on that find.
  w->OnUpdate();
  EXPECT_TRUE(hunter->IsAttacking());
  w->OnAttackFrame();
  EXPECT_FALSE(open->IsAlive());
  // Those shot at are remembered in a set of their own, which outlasts the sweep that found them.
  EXPECT_TRUE(w->TargetedCharacters().count(open));

  // Now the other monster stands in the corridor behind a wall.
  hidden->transform()->set_position({0, 0, 6});
  Wall({0, 1, 3}, {4, 3, 0.2f});
  rt->Step(0.01f);
  // Draw sweeps again without going through an update. The monster now stands in the middle of the
  // corridor, so only the wall can keep it off the list.
  w->Draw();
  EXPECT_TRUE(w->Characters().empty());
  // A revived monster already shot at is never taken again by this weapon.
  open->Revive();
  open->SetRole(Role::Monster);
  EXPECT_TRUE(w->TargetedCharacters().count(open));
}

TEST_F(WeaponsWorld, PlayerCorridorIsTwoUnitsLonger) {
  MakeWorld();
  Character* ai = MakeArmed("AI", {}, Role::Hunter);
  Character* player = Make("Player", {}, Role::Hunter, true);
  auto* a = static_cast<RectangleFOVWeapon*>(ai->GetWeapon());
  auto* p = static_cast<RectangleFOVWeapon*>(player->GetWeapon());
  // Size() holds the corridor's width in x and its length in y.
  EXPECT_FLOAT_EQ(p->Size().y, a->Size().y + 2.0f);
  std::vector<std::pair<engine::Vector3, engine::Vector3>> rays;
  a->RayPoints(rays);
  // One ray straight ahead at index 0 and seven fan rays after it, so fan ray k has index k. Each
  // pair holds a start and an end in the viewer's space, which equals world space here because the
  // hunter stands unturned at the origin.
  ASSERT_EQ(rays.size(), 8u);
  float w = a->Size().x, l = a->Size().y;
  EXPECT_NEAR(rays[0].second.z, l, 1e-4f);
  EXPECT_NEAR(rays[1].second.x, -w / 2, 1e-4f);  // 180°: the far edge's left end
  EXPECT_NEAR(rays[7].first.x, w / 2, 1e-4f);    // the seventh fan ray starts at the right corner
  EXPECT_GT(rays[7].second.z, l);                // and stops short of 0°
}

TEST_F(WeaponsWorld, MissedArrowShrinksAwayAndGoesBackToThePool) {
  MakeWorld();
  Character* hunter = MakeArmed("Hunter", {}, Role::Hunter);
  rt->Step(0.01f);
  auto* w = static_cast<RectangleFOVWeapon*>(hunter->GetWeapon());
  // Nothing stands in the corridor, yet the attack frame still lets an arrow go; with no target it
  // has to end its own flight.
  w->OnAttackFrame();
  ASSERT_EQ(arrowPrefab.built.size(), 1u);
  engine::GameObject* arrow = arrowPrefab.built[0];
  EXPECT_TRUE(arrow->activeSelf());
  StepSeconds(0.35f, 0.05f);
  EXPECT_FALSE(arrow->activeSelf());
  // The list counts arrows built, not arrows shot, so it stays at one only if the second shot
  // takes the first arrow back out of the pool. That arrow must have been returned by then.
  w->OnAttackFrame();
  EXPECT_EQ(arrowPrefab.built.size(), 1u) << "the pooled arrow is reused";
  EXPECT_TRUE(arrow->activeSelf());
}

TEST_F(WeaponsWorld, ArrowReachingAPropAlreadyGoneDoesNothing) {
  MakeWorld();
  BakeFloor();
  Character* hunter = MakeArmed("Hunter", {}, Role::Hunter);
  engine::GameObject* crate = Prop({0, 1, 5});
  rt->Step(0.01f);
  auto* w = static_cast<RectangleFOVWeapon*>(hunter->GetWeapon());
  w->Draw();
  ASSERT_EQ(w->BreakableObjects().size(), 1u);
  w->OnAttackFrame();
  // Removed after the arrow has left and before it arrives. At 50 units per second the 5 units
  // take about 0.1 s, so the 0.3 s below covers the arrival at an empty spot, which must neither
  // ask for a key nor drop one.
  engine::Object::Destroy(crate);
  StepSeconds(0.3f);
  EXPECT_EQ(keysDropped, 0);
  EXPECT_FALSE(level->isKeyRequestAccepted);
}

TEST_F(WeaponsWorld, SmashedPropsDropAtMostOneKeyALevel) {
  MakeWorld();
  BakeFloor();
  Character* sword = MakeArmed("Sword", {}, Role::Sword);
  auto* w = static_cast<ConeFOVWeapon*>(sword->GetWeapon());
  // Each smashed prop asks for the key (granted 30 % of the time, once a level).
  for (int round = 0; round < 25; ++round) {
    // Held as Ref so that Exists can still be asked after the object is gone, which a bare pointer
    // would not allow.
    engine::Ref<engine::GameObject> a = Prop({-0.6f, 1, 2});
    engine::Ref<engine::GameObject> b = Prop({0.6f, 1, 2});
    rt->Step(0.01f);
    w->GetFieldOfView().DrawFieldOfView();
    ASSERT_EQ(w->GetFieldOfView().BreakableObjectsInView().size(), 2u) << round;
    w->OnAttackFrame();
    rt->Step(0.01f);
    ASSERT_FALSE(engine::Exists(a));
    ASSERT_FALSE(engine::Exists(b));
    // Checked every round, so a second key is reported in the round that dropped it.
    ASSERT_LE(keysDropped, 1) << round;
  }
  EXPECT_TRUE(level->isKeyRequestAccepted);
  EXPECT_EQ(keysDropped, 1);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Info, "Request key"));
}

TEST_F(WeaponsWorld, BiteTurnsAHumanIntoAMonsterAfterItsTransformationAndNeverAMonster) {
  MakeWorld();
  Character* monster = MakeArmed("Zombie", {}, Role::Monster);
  Character* human = MakeArmed("Human", {0, 0, 1.5f}, Role::Sword);
  // Stands nearer than the human, about 1.24 units against 1.5, so it is spared for its role and
  // not for its distance.
  Character* other = MakeArmed("Other", {0.3f, 0, 1.2f}, Role::Monster);
  rt->Step(0.01f);
  auto* w = static_cast<ZombieWeapon*>(monster->GetWeapon());
  EXPECT_FALSE(w->CanKill(other));
  EXPECT_TRUE(w->CanKill(human));
  w->OnAttackFrame();
  EXPECT_TRUE(human->IsAlive());
  EXPECT_TRUE(other->IsAlive());
  EXPECT_EQ(other->GetZombieState(), ZombieState::Human) << "a monster is never bitten";
  EXPECT_EQ(human->GetZombieState(), ZombieState::Transforming);
  // 1 s fall, 1 s as a fallen monster, then the extra 2 s getting up.
  StepSeconds(0.95f, 0.05f);
  EXPECT_EQ(human->GetRole(), Role::Sword);
  StepSeconds(0.1f, 0.05f);
  EXPECT_EQ(human->GetRole(), Role::Monster);
  StepSeconds(2.8f, 0.05f);
  EXPECT_NE(human->GetZombieState(), ZombieState::Zombie);
  StepSeconds(0.2f, 0.05f);
  EXPECT_EQ(human->GetZombieState(), ZombieState::Zombie);
  EXPECT_TRUE(human->CanMove());
  EXPECT_TRUE(Is<ZombieWeapon>(human->GetWeapon()));
}

TEST_F(WeaponsWorld, BittenPlayerFreezesBothAndTheAttackerMovesAgainAfterPointSixRealSeconds) {
  MakeWorld();
  Character* monster = MakeArmed("Zombie", {}, Role::Monster);
  Character* player = Make("Player", {0, 0, 1.5f}, Role::Human, true);
  Arm(player);
  level->characters.push_back(player);
  rt->Step(0.01f);
  static_cast<ZombieWeapon*>(monster->GetWeapon())->OnAttackFrame();
  EXPECT_FALSE(player->CanMove());
  EXPECT_FALSE(monster->CanMove());
  // The freeze is checked at 0.5 s and again at 0.65 s, on either side of the 0.6 s after which
  // the attacker is let go.
  StepSeconds(0.5f, 0.05f);
  EXPECT_FALSE(monster->CanMove());
  StepSeconds(0.15f, 0.05f);
  EXPECT_TRUE(monster->CanMove());
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST_F(WeaponsWorld, BiteBleedsAtTheBittenBoneAndAMissingBoneOnlyCostsTheBlood) {
  MakeWorld();
  rt->BeginBuild();
  auto* storeGo = engine::GameObject::Create("Templates");
  auto* store = storeGo->AddComponent<TemplateStorage>();
  rt->EndBuild(storeGo);
  // The storage keeps only the address of this local, so it has to live until the last bite is
  // done.
  SimplePrefab blood{"blood"};
  store->BloodController = &blood;
  Character* monster = MakeArmed("Zombie", {}, Role::Monster);
  Character* a = MakeArmed("A", {-0.4f, 0, 1.5f}, Role::Human);
  Character* b = MakeArmed("B", {0.4f, 0, 1.5f}, Role::Human);
  // Renaming the bone leaves this victim without the body the bite looks for, while the other
  // victim keeps its own.
  b->ragdollController->transform()->GetChild(0)->gameObject()->name = "Bone.001";  // no Bone.002
  rt->Step(0.01f);
  static_cast<ZombieWeapon*>(monster->GetWeapon())->OnAttackFrame();
  // One attack frame bites both humans but only one bleeds. The missing bone is logged and its
  // blood left out, and the bite itself still goes through, as the two states at the end show.
  ASSERT_EQ(blood.built.size(), 1u);
  EXPECT_EQ(blood.built[0]->transform()->parent()->gameObject()->name, "Bone.002");
  EXPECT_EQ(blood.built[0]->transform()->parent()->root(), a->transform());
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "no body named Bone.002"));
  EXPECT_EQ(a->GetZombieState(), ZombieState::Transforming);
  EXPECT_EQ(b->GetZombieState(), ZombieState::Transforming);
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST_F(WeaponsWorld, ArrowFliesSticksInTheBodyPushesItAndLeavesAfterThreeSeconds) {
  MakeWorld();
  Character* hunter = MakeArmed("Hunter", {}, Role::Hunter);
  Character* monster = MakeArmed("Monster", {0, 0, 6}, Role::Monster);
  monster->gameObject()->layer = Layer::Player;
  rt->Step(0.01f);
  auto* w = static_cast<RectangleFOVWeapon*>(hunter->GetWeapon());
  // The shot needs a sweep first, since the arrow goes to what the last one found.
  w->Draw();
  w->OnAttackFrame();
  EXPECT_FALSE(monster->IsAlive()) << "the kill comes first; the arrow is its consequence";
  ASSERT_EQ(arrowPrefab.built.size(), 1u);
  engine::GameObject* arrow = arrowPrefab.built[0];
  auto* rag = static_cast<CountingRagdoll*>(monster->ragdollController);
  EXPECT_EQ(rag->onCount, 0) << "still in flight";
  // The 6 units take 0.12 s, so 0.2 s includes the hit. The ragdoll is switched on only when the
  // arrow arrives, although the monster has been dead since the attack frame.
  StepSeconds(0.2f, 0.02f);  // about 6 units at 50 per second
  EXPECT_EQ(rag->onCount, 1);
  // Hanging the arrow under the bone makes it move with the falling body.
  EXPECT_EQ(arrow->transform()->parent()->gameObject()->name, "Bone.002");
  // Counted from the hit at about 0.12 s, the three seconds are over at 3.12 s; the steps reach
  // 3.6 s, which leaves nearly half a second to spare.
  StepSeconds(3.4f, 0.05f);
  EXPECT_FALSE(arrow->activeSelf()) << "back in the pool";
}

}  // namespace
}  // namespace game::testing
