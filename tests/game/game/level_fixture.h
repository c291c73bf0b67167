#pragma once
// A game manager with a level present: character templates made in code, a level manager
// announced to the game manager, and a frame stepper.
#include <functional>

#include "engine/core/prefab.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/characters/character_parts.h"
#include "game/game/game_fsm.h"
#include "game/game/level_manager.h"
#include "game/player_data/profile.h"
#include "game/sound/sound_manager.h"
#include "game/ui/ui_controller.h"
#include "game_fixture.h"

namespace game::testing {

class CharacterPrefab : public engine::Prefab {
 public:
  explicit CharacterPrefab(std::string id) { id_ = std::move(id); }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id_, parent);
    auto* eye = engine::GameObject::Create("Eye", go->transform());
    eye->transform()->set_localPosition({0, 1.6f, 0});
    eye->AddComponent<PerspectiveCamera>();
    go->AddComponent<Character>();
    return go;
  }
};

class LevelFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    for (int i = 0; i < 4; ++i) prefabs.push_back(std::make_unique<CharacterPrefab>("t" + std::to_string(i)));
  }

  /// Game manager, UI, sound and one level with `humans` + `monsters` and a time; the level's
  /// controller is `L`, and `configure` sees it before its first frame.
  template <class L = LevelManager>
  void MakeLevel(int humans, int monsters, float levelTime, LevelType type = LevelType::NormalLevel,
                 const std::function<void(L*)>& configure = nullptr) {
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("GameManager");
    pdm = go->AddComponent<PlayerDataManager>();
    gm = go->AddComponent<GameManager>();
    ui = go->AddComponent<UiController>();
    sound = go->AddComponent<SoundManager>();
    auto* camGo = engine::GameObject::Create("MainCamera");
    cameraRig = camGo->AddComponent<CameraController>();
    gm->mainCamera = cameraRig;
    gm->playerDataManager = pdm;
    gm->uiController = ui;
    gm->normalLevelCountOverride = 10;
    for (auto& p : prefabs) gm->characterTemplates.push_back(p.get());
    auto* lgo = engine::GameObject::Create("Level");
    L* made = lgo->AddComponent<L>();
    level = made;
    level->levelTime = levelTime;
    level->characterProperty = {{Role::Human, humans}, {Role::Monster, monsters}};
    level->isForcePlayerRole = true;  // no role popup in these tests
    level->playerRole = Role::Human;
    for (int i = 0; i < humans + monsters; ++i)
      level->characterPositions.push_back({engine::Vector3(static_cast<float>(i), 0, 0)});
    if (configure) configure(made);
    rt->EndBuild(go);
    rt->QueueAwake(lgo);
    rt->QueueAwake(cameraRig->gameObject());
    rt->BeginBuild();
    rt->EndBuild(nullptr);
    // The record's kind decides the tutorial shortcut.
    gm->GetDataLevel().levelType = type;
    // First frame: Start runs; the level announces itself and the machine enters the lobby.
    // The game manager's own Start asks for a level scene, which this test world has not got.
    Step();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) rt->Step(1.0f / 60.0f);
  }
  GameState State() { return gm->GameStateController()->CurrentGameState(); }
  void StepUntil(GameState s, int maxFrames = 60 * 200) {
    for (int i = 0; i < maxFrames && State() != s; ++i) Step();
    ASSERT_EQ(State(), s);
  }

  std::vector<std::unique_ptr<CharacterPrefab>> prefabs;
  LevelManager* level = nullptr;
  UiController* ui = nullptr;
  SoundManager* sound = nullptr;
  CameraController* cameraRig = nullptr;
};

}  // namespace game::testing
