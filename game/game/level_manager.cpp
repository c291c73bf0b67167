/*
 * Runs one level from scene load to result. Start picks the sky, subscribes to the character
 * notifications, prepares props and pick-ups and then reports to the game manager; StartLevel
 * settles the player's role and difficulty, places the characters and schedules the weapon
 * pickers. Role changes and deaths adjust the two side counts and then run CheckGameResult, which
 * may call EndGame. The result field gates that path: once it leaves NotDecided, further checks
 * return at once until Revive or a new set-up reopens it. OnDestroy hands characters and pick-ups
 * back to the game manager's pools.
 */
#include "game/game/level_manager.h"

#include "engine/content/settings.h"

#include "game/level_objects/breakable_object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "game/characters/character.h"
#include "game/characters/skin_changer.h"
#include "game/collectibles/collectible.h"
#include "game/collectibles/collectible_spawners.h"
#include "game/foundation/list_ulti.h"
#include "game/game/characters_container.h"
#include "game/game/collectible_container.h"
#include "game/game/game_manager.h"
#include "game/game/level_difficulty.h"
#include "game/game/level_nav.h"
#include "game/game/template_storage.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "game/ui/ui_controller.h"
#include "game/weapons/weapon_picker_manager.h"

namespace game {

LevelManager* LevelManager::Instance = nullptr;

void LevelManager::Awake() {
  if (mapCamera) mapCamera->gameObject()->SetActive(false);
  Instance = this;
}

// Unknown names cost a warning, and a sky named twice is kept once so that its odds do not double.
// If no name is left, every environment of the store becomes a candidate.
void LevelManager::ApplySky() {
  TemplateStorage* store = TemplateStorage::Instance;
  if (!store || store->MapEnvironments.empty()) return;
  std::vector<std::string> wanted = skyNames;
  if (!skyName.empty()) wanted.push_back(skyName);
  std::vector<const MapEnvironment*> candidates;
  for (const std::string& name : wanted) {
    const MapEnvironment* found = nullptr;
    // The search does not stop at a match, so of two environments with the same name the later one
    // wins.
    for (auto& e : store->MapEnvironments)
      if (e.skybox == name) found = &e;
    if (!found)
      engine::Log::Warning("Level sky '" + name + "' is not a map environment; it is left out");
    else if (std::find(candidates.begin(), candidates.end(), found) == candidates.end())
      candidates.push_back(found);
  }
  if (candidates.empty())
    for (auto& e : store->MapEnvironments) candidates.push_back(&e);
  // One sky stays fixed without a draw; a choice draws from the seeded generator, so a
  // seeded run sees the same skies every time.
  const MapEnvironment* env = candidates.front();
  // The index relies on Range leaving out its upper bound: three candidates give 0, 1 or 2.
  if (candidates.size() > 1)
    env = candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
  engine::RenderSettings::skybox = engine::Material::CreateSky(env->topColor, env->horizonColor, env->bottomColor);
  engine::RenderSettings::fogColor = env->horizonColor;
}

void LevelManager::Start() {
  ApplySky();
  // Subscribed before the game manager hears of the level, so a role change or death raised during
  // that call is already counted.
  roleChangedSub = Character::OnRoleChanged.Subscribe([this](Character* c, Role r) { OnCharacterRoleChanged(c, r); });
  dieSub = Character::OnDie.Subscribe([this](Character* c, Character* k) { OnCharacterDie(c, k); });
  // Has to come before the announcement: it zeroes the counts and the result, and would wipe those
  // of a level started from within OnLevelFinishedLoading.
  SetUpEnvironment();
  if (GameManager::Instance) GameManager::Instance->OnLevelFinishedLoading(this);
  if (GameManager::Instance && GameManager::Instance->uiController)
    GameManager::Instance->uiController->ShowHideButton(true);
}

void LevelManager::SetUpEnvironment() {
  zombieCount = humanCount = 0;
  result = LevelResult::NotDecided;
  SpawnCollectibles();
  // A replayed level finds its props whole again.
  breakableObjects.clear();
  for (engine::GameObject* root : gameObject()->scene()->GetRootGameObjects())
    for (BreakableObject* b : root->GetComponentsInChildren<BreakableObject>(true)) {
      breakableObjects.emplace_back(b);
      b->Reset();
    }
}

// Pick-ups come from the configured manager, else from one found or made on the "Markers" root,
// else from the scene's own objects.
void LevelManager::SpawnCollectibles() {
  collectibles.clear();
  if (!collectibleSpawnerManager) {
    // A level map carries its pick-up spots as markers: they get a manager of their own.
    for (engine::GameObject* root : gameObject()->scene()->GetRootGameObjects()) {
      if (root->name != "Markers") continue;
      // Kept in the field, so a second set-up skips this search and does not add the marker
      // spawners again.
      collectibleSpawnerManager = root->GetComponent<CollectibleSpawnerManager>();
      if (!collectibleSpawnerManager) collectibleSpawnerManager = root->AddComponent<CollectibleSpawnerManager>();
      collectibleSpawnerManager->AddMarkerSpawners();
      break;
    }
  }
  if (collectibleSpawnerManager) {
    for (Collectible* c : collectibleSpawnerManager->GetCollectibles())
      if (c) collectibles.emplace_back(c);  // failed placements leave empty slots
  } else {
    // Pick-ups placed in the level scene itself.
    for (engine::GameObject* root : gameObject()->scene()->GetRootGameObjects()) {
      auto found = root->GetComponentsInChildren<Collectible>(true);
      collectibles.insert(collectibles.end(), found.begin(), found.end());
    }
  }
  GameManager* gm = GameManager::Instance;
  for (Collectible* c : Collectibles()) {
    const CollectibleParameter* p = c->Parameters();
    // A pick-up without parameters counts as having no delay and appears at once.
    if (p && p->delayFirstSpawnTime > 0)
      c->DelayedSpawn(p->delayFirstSpawnTime);
    else
      c->Respawn();
    // Where the player data says the key is already taken, the key is collected straight after its
    // spawn call, with nobody as the collector.
    if (c->IsKeyCollectible() && gm && gm->GetDataLevel().isKeyCollected) c->GetCollected(nullptr);
  }
}

void LevelManager::OnDestroy() {
  // Both subscriptions go first, so that nothing the characters raise on their way back to the
  // pool can change the counts or end the level.
  roleChangedSub.Reset();
  dieSub.Reset();
  GameManager* gm = GameManager::Instance;
  // At shutdown the characters and pick-ups may already be freed: the Refs skip those.
  for (Character* c : Characters())
    if (gm && gm->CharacterPool()) gm->CharacterPool()->ReturnCharacter(c);
  characters.clear();
  player = nullptr;
  for (Collectible* c : Collectibles())
    if (gm && gm->CollectiblePool()) gm->CollectiblePool()->ReturnCollectible(c);
  collectibles.clear();
  breakableObjects.clear();
  isKeyRequestAccepted = false;
  // Cleared only while it still points here: a following level may have put itself in Instance
  // before this one is destroyed.
  if (Instance == this) Instance = nullptr;
}

bool LevelManager::IsSpecialLevel() const {
  return GameManager::Instance && GameManager::Instance->GetDataLevel().levelType == LevelType::Bonus;
}

// The choice closes once ConfigPlayerRole has drawn a role, because the draw sets
// isForcePlayerRole.
bool LevelManager::IsPlayerRoleChoosable() const { return characterProperty.size() >= 2 && !isForcePlayerRole; }

// The order matters. The role decides play time and difficulty, the characters must exist before
// EmitLevelStart lists them, and the picker manager must be found before it is handed to the
// waiting routine.
void LevelManager::StartLevel() {
  playerRole = ConfigPlayerRole();
  ConfigLevelDifficulty(playerRole);
  SpawnCharacters(playerRole);
  EmitLevelStart();
  SetUpWeaponPickers();
  float wait = levelDifficulty ? levelDifficulty->WeaponSpawnTime() : 0.0f;
  // A routine of the level, so EndGame cancels a spawn still waiting.
  StartRoutine([](float seconds, engine::Ref<WeaponPickerManager> pickers) -> engine::Routine {
    // Both values are parameters and not captures: a coroutine copies its parameters into its own
    // frame, while captures would die with the temporary lambda. The Ref is tested after the wait
    // because the manager may be gone by then.
    co_await engine::WaitForSeconds{seconds};
    if (pickers) pickers->Spawn();
  }(wait, weaponPickerManager));
}

void LevelManager::SetUpWeaponPickers() {
  if (weaponPickerManager) return;
  // A level map carries its weapon spots as markers: they get a manager of their own.
  for (engine::GameObject* root : gameObject()->scene()->GetRootGameObjects()) {
    if (root->name != "Markers") continue;
    weaponPickerManager = root->GetComponent<WeaponPickerManager>();
    if (!weaponPickerManager) weaponPickerManager = root->AddComponent<WeaponPickerManager>();
    weaponPickerManager->AddMarkerSpawners();
    // Roles already configured win; an empty list is filled to suit the number of spawners, so
    // this has to follow AddMarkerSpawners.
    if (weaponPickerManager->roles.empty())
      weaponPickerManager->roles =
          WeaponPickerManager::MarkerRoles(static_cast<int>(weaponPickerManager->WeaponPickerSpawners().size()));
    break;
  }
}

// Draws at most once, since the draw marks the role as forced and later calls return the same one.
// With a chance of 0.4, a draw of 0.25 gives Monster and 0.4 or more gives Human.
Role LevelManager::ConfigPlayerRole() {
  if (isForcePlayerRole) return playerRole;
  float r = engine::Random::value();
  isForcePlayerRole = true;
  float chance = GameManager::Instance ? GameManager::Instance->playerChanceToBeZombie : 0.4f;
  playerRole = r < chance ? Role::Monster : Role::Human;
  // Weapon index 0 replaces an earlier choice for a drawn monster; a forced role leaves the index
  // as it is.
  if (playerRole == Role::Monster) playerWeaponIndex = 0;
  return playerRole;
}

void LevelManager::ConfigLevelDifficulty(Role role) {
  // A monster player gets half as much time again: a levelTime of 60 becomes 90 seconds.
  gameTime = levelTime * (role == Role::Monster ? 1.5f : 1.0f);
  GameManager* gm = GameManager::Instance;
  // The override serves either role. With neither an override nor a game manager, levelDifficulty
  // keeps its former value.
  if (overrideLevelDifficulty)
    levelDifficulty = overrideLevelDifficulty;
  else if (gm)
    levelDifficulty = role == Role::Monster ? gm->zombieLevelDifficulty : gm->humanLevelDifficulty;
  if (gameTime < 0) {
    gameTime = 0;
    CheckGameResult();
  }
}

void LevelManager::SpawnCharacters(Role role) {
  GameManager* gm = GameManager::Instance;
  if (!gm || !gm->CharacterPool()) {
    engine::Log::Error("LevelManager: no game manager to take characters from");
    return;
  }
  // The number of monsters wanted, the player included. For a monster player it is a quarter of
  // the configured ones, rounded up: 5 gives 2, the player and one more.
  int k = 0;
  for (auto& p : characterProperty)
    if (p.role == Role::Monster) k += p.amount;
  if (role == Role::Monster) k = static_cast<int>(std::ceil(k * 0.25));

  std::vector<CharacterPosition> working = characterPositions;
  if (gm->GetDataLevel().displayLevel > 1) ListUlti::Shuffle(working);
  totalCharacter = 0;
  for (auto& p : characterProperty) totalCharacter += p.amount;
  // Everyone counts as human at first, and each change to Monster moves one across in
  // OnCharacterRoleChanged. Ten characters with two monsters end at 8 and 2.
  humanCount = totalCharacter;
  if (totalCharacter <= 0) return;
  if (static_cast<int>(working.size()) < totalCharacter) {
    // Content error: every character needs its own position. Place the extra ones on the
    // last position rather than reading past the list.
    engine::Log::Error("Level has fewer character positions than characters");
    if (working.empty()) working.push_back(CharacterPosition{});
    while (static_cast<int>(working.size()) < totalCharacter) working.push_back(working.back());
  }
  std::vector<CharacterPosition> picked = ListUlti::GetRandom(working, totalCharacter);

  // Sized up front so that a character keeps the slot of its index; a slot stays null when the
  // pool has no character to give.
  characters.assign(static_cast<size_t>(totalCharacter), nullptr);
  int monsters = 0;
  Character* me = gm->CharacterPool()->GetCharacter(role, true);
  player = me;
  if (!me) return;
  me->gameObject()->name = "Player";
  // Stored before its role is given, so the count hears it as one of this level's own.
  characters[0] = me;
  SetUpCharacter(me, picked[0], true);
  AssignRole(me, role, true, monsters);
  for (int i = 1; i < totalCharacter; ++i) {
    // Monsters are placed first, until k is reached. The remaining slots become Human, whatever
    // other role their group names.
    Role r = monsters < k ? Role::Monster : Role::Human;
    Character* c = gm->CharacterPool()->GetCharacter(r, false);
    if (!c) continue;
    c->gameObject()->name = (r == Role::Monster ? "Monster " : "Human ") + std::to_string(i);
    characters[static_cast<size_t>(i)] = c;
    SetUpCharacter(c, picked[static_cast<size_t>(i)], false);
    AssignRole(c, r, false, monsters);
  }
}

void LevelManager::SetUpCharacter(Character* c, const CharacterPosition& at, bool isPlayerCharacter) {
  engine::Vector3 p = at.Position();
  c->BeginReTransform();
  // Starts as the asked point, because the character is placed at `found` even when no walkable
  // point turns up.
  engine::Vector3 found = p;
  if (!LevelNav::SamplePosition(p, 30.0f, found)) {
    // The crash reporter's log line: found point, the asked point and the character's name.
    engine::Log::Warning(found.ToString() + " " + p.ToString() + " " + c->gameObject()->name);
  }
  // Through the character, so its navigation agent is warped along.
  c->SetPosition(found);
  // A position that knows its open side (a map's spawn next to a wall) faces into the open.
  float facing = at.HasFacing() ? at.facing : (isPlayerCharacter ? 0.0f : 180.0f);
  // Without a known open side the player looks along +z and the others face the opposite way.
  c->transform()->set_rotation(engine::Quaternion::Euler(0, facing, 0));
  c->EndReTransform();
  c->gameObject()->SetActive(true);
  c->Renew(true);
}

void LevelManager::AssignRole(Character* c, Role role, bool isPlayerCharacter, int& monstersAssigned) {
  // The weapon model goes into the hand first: an armed role attacks only with one there.
  if (SkinChanger* skin = c->skinChanger) {
    // A negative index means no weapon was chosen, and the skin changer picks by role alone.
    if (isPlayerCharacter && playerWeaponIndex >= 0)
      skin->ChangeWeapon(playerWeaponIndex, role);
    else
      skin->ChangeWeapon(role);
  }
  c->SetRole(role);
  // Feeds back into SpawnCharacters, which compares this count with the number wanted before it
  // picks the next role.
  if (role == Role::Monster) ++monstersAssigned;
}

void LevelManager::EmitLevelStart() {
  GameManager* gm = GameManager::Instance;
  engine::EventLog::Fields list = engine::EventLog::Fields::array();
  for (Character* c : Characters()) {
    list.push_back({{"name", c->gameObject()->name}, {"role", std::string(RoleName(c->GetRole()))}, {"player", c->IsPlayer()},
                    {"skin", c->skinChanger ? static_cast<int>(c->skinChanger->GetSkin()) : -1}});
  }
  // The conditional yields a temporary in both cases; binding it to a const reference keeps it
  // alive to the end of the function.
  const DataLevel& d = gm ? gm->GetDataLevel() : DataLevel{};
  engine::EventLog::Emit("level_start", {{"level", d.level},
                                         {"level_type", std::string(LevelTypeName(d.levelType))},
                                         {"display_level", d.displayLevel},
                                         {"player_role", std::string(RoleName(playerRole))},
                                         {"game_time", gameTime},
                                         {"characters", list}});
}

bool LevelManager::IsOwnCharacter(const Character* c) const {
  return c && std::find(characters.begin(), characters.end(), c) != characters.end();
}

// The notifications are class-wide: characters of a level being unloaded (renewed by the
// end-game exit) are heard too, and are not counted here.
void LevelManager::OnCharacterRoleChanged(Character* c, Role role) {
  // Besides skipping roles that move no count, the early return keeps a level still placing its
  // humans, with zombieCount at 0, from being judged as over.
  if (role != Role::Monster || !IsOwnCharacter(c)) return;
  ++zombieCount;
  --humanCount;
  CheckGameResult();
}

void LevelManager::OnCharacterDie(Character* c, Character*) {
  if (!IsOwnCharacter(c)) return;
  // The role held at death decides which side shrinks, so a human who was turned earlier is taken
  // from the monsters.
  if (c->GetRole() == Role::Monster)
    --zombieCount;
  else
    --humanCount;
  CheckGameResult();
}

void LevelManager::CountCharacters() {
  zombieCount = humanCount = 0;
  for (Character* c : Characters()) {
    if (!c->IsAlive()) continue;
    if (c->GetRole() == Role::Monster)
      ++zombieCount;
    else
      ++humanCount;
  }
}

// The order ranks the outcomes: the player's own fate, then a side that is gone, then the clock.
// Running out of time favours the human side.
void LevelManager::CheckGameResult() {
  if (result != LevelResult::NotDecided) return;
  Character* me = player.Get();
  // Nothing is decided without a player. ConfigLevelDifficulty can get here before SpawnCharacters
  // has placed one.
  if (!me) return;
  bool monsterPlayer = playerRole == Role::Monster;
  // The player loses by dying, or by being a Monster now after starting on the human side.
  if (!(me->IsAlive() && (me->GetRole() != Role::Monster || monsterPlayer))) {
    EndGame(LevelResult::Lose);
    return;
  }
  if (humanCount == 0) {
    EndGame(monsterPlayer ? LevelResult::Win : LevelResult::Lose);
    return;
  }
  if (zombieCount == 0) {
    EndGame(monsterPlayer ? LevelResult::Lose : LevelResult::Win);
    return;
  }
  // Time up means exactly 0, so a clock that passes below it has to be clamped first, as
  // ConfigLevelDifficulty does.
  if (gameTime == 0) EndGame(monsterPlayer ? LevelResult::Lose : LevelResult::Win);
}

void LevelManager::EndGame(LevelResult levelResult) {
  if (result != LevelResult::NotDecided) return;
  if (Character* me = player.Get()) {
    // Revive puts the player back here. The point is snapped to walkable ground, and the raw
    // position is kept when none is found.
    engine::Vector3 p = me->transform()->position();
    engine::Vector3 snapped = p;
    playerDiePose = LevelNav::SamplePosition(p, 1e6f, snapped) ? snapped : p;
  }
  // Set before the game manager is told, so that a check or a second EndGame raised from that call
  // returns at once.
  result = levelResult;
  StopAllRoutines();
  if (weaponPickerManager) weaponPickerManager->StopSpawning();
  if (GameManager::Instance) GameManager::Instance->EndCurrentLevel();
}

void LevelManager::Revive() {
  if (Character* me = player.Get()) me->transform()->set_position(playerDiePose);
  playerWeaponIndex = -1;
  // Counts afresh from the living instead of adjusting. A player still dead at this point is left
  // out, and the next check would end the level again.
  CountCharacters();
  result = LevelResult::NotDecided;
  // With the clock at 0 a monster player would lose at the next check; the extra 15 seconds
  // prevent that. A human player wins on time and needs none.
  if (playerRole == Role::Monster && gameTime == 0) gameTime += 15;
}

bool LevelManager::RequestKeySpawn() {
  // While a grant holds, requests are refused without using up a random draw.
  if (isKeyRequestAccepted) return false;
  if (engine::Random::Range(0, 100) < 30) {
    isKeyRequestAccepted = true;
    return true;
  }
  return false;
}

void LevelManager::CheckTimeShowAdInter() {
  // The mid-level interstitial arrives with the ad services; the count is kept.
  if (!adsInMiddle) return;
  // Adds one frame's time a call, so it is meant to be called once a frame.
  timeShowAd += engine::Time::deltaTime();
  if (timeShowAd > 20) {
    // Puts the next request 1020 seconds away. The turn is used up even when the setting or a
    // missing controller keeps the popup from opening.
    timeShowAd = -1000;
    // The remote switch, read through the run's settings until the remote configuration answers.
    GameManager* gm = GameManager::Instance;
    if (engine::Settings::GetBool("config_show_ads_inter", true) && gm && gm->uiController) gm->uiController->OpenInterShowPopup();
  }
}

}  // namespace game
