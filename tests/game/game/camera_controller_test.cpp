// The camera rig: boom length, the wall pull-in, the start-of-level move and the pull-out.
#include "engine/physics/collider.h"
#include "engine/render/renderers.h"
#include "level_fixture.h"

namespace game::testing {
namespace {

using CameraRig = LevelFixture;

TEST_F(CameraRig, BoomLengthFollowsTheEyeHeight) {
  MakeLevel(2, 1, 60);
  EXPECT_FLOAT_EQ(cameraRig->BoomLength(1.6f), 7.2f);
  EXPECT_FLOAT_EQ(cameraRig->BoomLength(5.0f), 8.2f);
}

TEST_F(CameraRig, FirstPersonBoomIsPulledInFrontOfAWall) {
  MakeLevel(2, 1, 60);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  Character* player = level->Player();
  player->SetPerspective(Perspective::FirstPerson);
  player->transform()->set_position({0, 0, 0});
  cameraRig->transform()->set_rotation(engine::Quaternion::identity());
  cameraRig->forceThirdPersonCamera = false;
  cameraRig->isFollowing = true;
  cameraRig->LateUpdate();
  engine::Vector3 eye = player->perspectiveCamera->transform()->position();
  EXPECT_NEAR(cameraRig->transform()->position().z, eye.z - 7.2f, 1e-3f);
  EXPECT_EQ(cameraRig->State(), CameraState::FirstPerson);

  auto* wall = engine::GameObject::Create("Wall");
  wall->transform()->set_position({0, 1.5f, -3.5f});
  wall->AddComponent<engine::BoxCollider>()->set_size({10, 3, 1});
  Step();
  cameraRig->LateUpdate();
  // One unit in front of the wall's face at z = -3.
  EXPECT_NEAR(cameraRig->transform()->position().z, -2.0f, 1e-2f);
}

TEST_F(CameraRig, AFigureTheWallPullsTheCameraIntoIsHiddenFromTheCameraOnly) {
  MakeLevel(2, 1, 60);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  Character* player = level->Player();
  player->SetPerspective(Perspective::FirstPerson);
  player->transform()->set_position({0, 0, 0});
  auto part = [&](const char* name, engine::Transform* parent) {
    auto* go = engine::GameObject::Create(name, parent);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->primitiveName = "Sphere";
    return r;
  };
  engine::MeshRenderer* head = part("Head", player->transform());
  engine::MeshRenderer* hat = part("Hat", head->transform());
  auto* fov = engine::GameObject::Create("FOV", player->transform());
  player->fovMeshObject = fov;
  engine::MeshRenderer* cone = part("Cone", fov->transform());
  cameraRig->transform()->set_rotation(engine::Quaternion::identity());
  cameraRig->forceThirdPersonCamera = false;
  cameraRig->isFollowing = true;

  struct Case {
    const char* what;
    float wallFaceZ;  ///< the wall behind the eye; the camera stops a unit in front of it
    bool hidden;
  };
  // The figure is 2 tall (no capsule): hidden while the camera is nearer than 2 to its axis.
  const Case cases[] = {{"no wall", -100, false},        {"camera 3 off", -4, false},
                        {"camera 2.2 off", -3.2f, false}, {"camera 1.8 off", -2.8f, true},
                        {"camera 0.2 off", -1.2f, true},  {"wall gone", -100, false}};
  for (const Case& c : cases) {
    auto* wall = engine::GameObject::Create("Wall");
    wall->transform()->set_position({0, 1.5f, c.wallFaceZ - 0.5f});
    wall->AddComponent<engine::BoxCollider>()->set_size({10, 3, 1});
    Step();
    cameraRig->LateUpdate();
    EXPECT_EQ(cameraRig->IsTargetFigureHidden(), c.hidden) << c.what;
    EXPECT_EQ(head->shadowsOnly, c.hidden) << c.what;
    EXPECT_EQ(hat->shadowsOnly, c.hidden) << c.what;
    EXPECT_TRUE(head->enabled() && hat->enabled()) << c.what << ": still casting its shadow";
    EXPECT_FALSE(cone->shadowsOnly) << c.what << ": the view mesh stays";
    engine::Object::Destroy(wall);
    Step();
  }
  // Leaving the first-person follow shows it again.
  auto* wall = engine::GameObject::Create("Wall");
  wall->transform()->set_position({0, 1.5f, -1.7f});
  wall->AddComponent<engine::BoxCollider>()->set_size({10, 3, 1});
  Step();
  cameraRig->LateUpdate();
  ASSERT_TRUE(head->shadowsOnly);
  cameraRig->SetFollow(false);
  Step();
  EXPECT_FALSE(head->shadowsOnly);
}

TEST_F(CameraRig, StartOfLevelMoveRunsOnceAndHandsOverToFirstPerson) {
  MakeLevel(2, 1, 60);
  gm->StartCurrentLevel();
  StepUntil(GameState::PRE_START_GAME);
  Character* player = level->Player();
  EXPECT_EQ(cameraRig->State(), CameraState::ThirdPerson_MovingIn);
  EXPECT_TRUE(cameraRig->forceThirdPersonCamera);
  EXPECT_FALSE(player->CanMove());
  Step(45);  // 0.75 s: still third person
  EXPECT_EQ(player->perspectiveCamera->perspective, Perspective::ThirdPerson);
  Step(6);  // past 0.8 s: the eye is first person, the scripted move goes on
  EXPECT_EQ(player->perspectiveCamera->perspective, Perspective::FirstPerson);
  EXPECT_EQ(cameraRig->State(), CameraState::ThirdPerson_MovingIn);
  Step(36);  // past 1.4 s
  EXPECT_FALSE(cameraRig->forceThirdPersonCamera);
  EXPECT_TRUE(player->CanMove());
  EXPECT_TRUE(ui->tutHandShown);
  Step();
  EXPECT_EQ(cameraRig->State(), CameraState::FirstPerson);
}

TEST_F(CameraRig, PullOutOnceWhenTheResultIsDecided) {
  MakeLevel(2, 1, 3.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::END_GAME);
  EXPECT_EQ(cameraRig->State(), CameraState::ThirdPerson_MovingOut);
  Step(70);
  engine::Vector3 p = level->Player()->transform()->position();
  engine::Vector3 cam = cameraRig->transform()->position();
  engine::Vector3 off = cameraRig->positionOffsetIngame;
  EXPECT_NEAR(cam.x, p.x + off.x, 1e-2f);
  EXPECT_NEAR(cam.y, cameraRig->groundY + off.y, 1e-2f);
  EXPECT_NEAR(cam.z, p.z + off.z - 3.0f, 1e-2f);
  EXPECT_NEAR(cameraRig->transform()->eulerAngles().x, 60.0f, 0.5f);
}

TEST_F(CameraRig, FollowingWithoutATargetIsReported) {
  MakeLevel(2, 1, 60);
  cameraRig->SetTargetFollow(nullptr);
  log.Clear();
  cameraRig->SetFollow(true);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "SetTargetFollow must be called first!"));
}

TEST_F(CameraRig, APlayerFreedWithItsLevelIsDroppedNotRead) {
  // A level change frees the old level's characters while the rig still follows the player:
  // every frame until the next level names a new target, the rig must not touch the old one.
  MakeLevel(2, 1, 60);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  Character* player = level->Player();
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(cameraRig->Target(), player);
  ASSERT_TRUE(cameraRig->IsFollowing());
  engine::Ref<Character> playerRef = player;
  engine::Ref<LevelManager> levelRef = level;
  engine::Object::Destroy(level->gameObject());  // hands its characters back: they are freed too
  Step();
  ASSERT_FALSE(levelRef);
  ASSERT_FALSE(playerRef) << "the fixture must free the player for this test to mean anything";
  engine::Vector3 before = cameraRig->transform()->position();
  Step(5);
  EXPECT_EQ(cameraRig->Target(), nullptr);
  EXPECT_EQ(cameraRig->transform()->position(), before) << "nothing left to follow";
  log.Clear();
  cameraRig->SetFollow(true);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "SetTargetFollow must be called first!"));
}

TEST_F(CameraRig, TheLevelsListsDropFreedCharacters) {
  MakeLevel(3, 1, 60);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  std::vector<Character*> all = level->Characters();
  ASSERT_EQ(all.size(), 4u);
  Character* player = level->Player();
  Character* other = all[1] == player ? all[2] : all[1];
  engine::Object::Destroy(other->gameObject());
  engine::Object::Destroy(player->gameObject());
  Step();
  EXPECT_EQ(level->Player(), nullptr);
  std::vector<Character*> left = level->Characters();
  EXPECT_EQ(left.size(), 2u);
  for (Character* c : left) {
    EXPECT_NE(c, nullptr);
    EXPECT_TRUE(c->IsAlive());
  }
  // Counting and deciding walk the lists: they must skip the freed entries, not read them.
  level->CountCharacters();
  EXPECT_EQ(level->HumanCount() + level->ZombieCount(), 2);
  level->CheckGameResult();
  Step(3);
}

}  // namespace
}  // namespace game::testing
