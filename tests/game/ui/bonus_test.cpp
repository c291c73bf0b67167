// The bonus buttons of play on their real layout, over a game with a level, tapped as a
// player taps them.
#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/render/render_settings.h"
#include "engine/ui/ui_layout.h"
#include "game/characters/collector.h"
#include "game/game/content_registration.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/ad_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/rotation_joystick.h"
#include "game/ui/ui_bonus.h"
#include "level_fixture.h"
#include "screen_test_support.h"

namespace game::testing {
namespace {

using Tap = engine::UiSystem::TapResult;

// Puts the popup and the bonus screen over a level. Make builds the level and connects the
// buttons, Play brings it into the game, and Run lets time pass.
class Bonuses : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    engine::RenderSettings::Reset();
    ui.SetScreenSize(1280, 720);
    // Attached before any button can be pressed, since a press without a video shows its message
    // here.
    popup.Attach(*Load("PopupDialogCanvas"));
  }
  void TearDown() override {
    // Render settings and the test ads are global, so they are reset before the level is taken
    // down and cannot reach the next test.
    engine::RenderSettings::Reset();
    ResetTestAds();
    LevelFixture::TearDown();
  }
  engine::Canvas* Load(const std::string& screen) {
    engine::Canvas* c = LoadScreenLayout(ui, screen);
    EXPECT_TRUE(c && c->errors.empty());
    return c;
  }
  /// A level with the bonus screen attached to its states, then the ad stand-in.
  void Make(Role playerRole = Role::Human, bool videos = true) {
    // The role is set on the level before play begins, because it decides whether the weapon is
    // offered.
    MakeLevel<LevelManager>(3, 1, 60, LevelType::NormalLevel, [&](LevelManager* l) { l->playerRole = playerRole; });
    bonus.Attach(*Load("UiBonus"));
    // The buttons slide in and out on state changes, so the screen has to be connected before the
    // level is started.
    bonus.Setup(gm->GameStateController());
    ads = MakeTestAds(*rt, [this] { Step(); }, videos);
  }
  // Steps the game and the bonus screen together. Step alone does not update the screen, so slides
  // and the eye's countdown advance only through here.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      Step();
      bonus.OnUpdate(1.0f / 60);
    }
  }
  void Play() {
    gm->StartCurrentLevel();
    StepUntil(GameState::IN_GAME);
    Run(0.5f);  // the slide-in is done
  }
  Collector* PlayerCollector() { return level->Player()->GetCollector(); }
  engine::UiSystem ui;
  PopupDialogCanvas popup;
  UiBonus bonus;
  AdManager* ads = nullptr;
};

TEST_F(Bonuses, OutOfSightInTheLobbyInBeforePlayAndAfterAReviveOutWhenTheLevelEnds) {
  Make();
  EXPECT_EQ(ui.Tap("UiBonus/btnInvisible"), Tap::Hidden);
  Play();
  for (Bonus* b : std::initializer_list<Bonus*>{&bonus.eye, &bonus.invisible, &bonus.stealth, &bonus.weapon}) {
    EXPECT_TRUE(b->IsShown()) << b->GetId();
    // Standing exactly at showX means the slide-in has ended.
    EXPECT_FLOAT_EQ(b->rectTransform->anchoredPosition.x, b->showX) << b->GetId();
    EXPECT_FALSE(b->Badge()->activeSelf()) << b->GetId() << ": never used, so free";
  }
  EXPECT_TRUE(bonus.labels.front().textUGUI->activeSelf()) << "labelled in play";
  level->EndGame(LevelResult::Lose);
  // Time for the buttons to slide out; until then a tap could still find them on the screen.
  Run(0.5f);
  EXPECT_FALSE(bonus.labels.front().textUGUI->activeSelf());
  for (const char* path : {"UiBonus/btnEye", "UiBonus/btnInvisible", "UiBonus/btnStealth", "UiBonus/btnWeapon"})
    EXPECT_EQ(ui.Tap(path), Tap::Hidden) << path;
  // A revive brings them back for the rest of the level.
  gm->Revive();
  ASSERT_EQ(State(), GameState::REVIVE);
  Run(0.5f);
  EXPECT_TRUE(bonus.stealth.IsShown());
  EXPECT_EQ(ui.Tap("UiBonus/btnStealth"), Tap::Clicked);
}

TEST_F(Bonuses, AMonsterPlayerIsNotOfferedTheWeapon) {
  Make(Role::Monster);
  Play();
  EXPECT_FALSE(bonus.weapon.IsShown());
  EXPECT_EQ(ui.Tap("UiBonus/btnWeapon"), Tap::Hidden);
  EXPECT_TRUE(bonus.stealth.IsShown());
}

TEST_F(Bonuses, TheFirstPressIsFreeGivesTheBonusAndMarksItUsed) {
  // Each function looks at the player when it is called, after the tap, not when the list is made.
  // The eye is not in the list, which is why its bonus is still unused at the end.
  const std::pair<const char*, std::function<bool()>> cases[] = {
      {"UiBonus/btnInvisible",
       [this] {
         return PlayerCollector()->GetResource(CollectibleType::Invisible) > 0 &&
                PlayerCollector()->GetResource(CollectibleType::ReduceDetectRange) >= InvisibleBonusUI::UNLIMITED_RANGE;
       }},
      {"UiBonus/btnStealth", [this] { return PlayerCollector()->GetResource(CollectibleType::Stealth) > 0; }},
      {"UiBonus/btnWeapon",
       [this] {
         // The player began as a Human, so any of these three roles can only have come from the
         // bonus.
         Role r = level->Player()->GetRole();
         return r == Role::Bat || r == Role::Sword || r == Role::Hunter;
       }},
  };
  Make();
  Play();
  for (auto& [path, applied] : cases) {
    ASSERT_EQ(ui.Tap(path), Tap::Clicked) << path;
    EXPECT_TRUE(applied()) << path;
    Run(0.5f);
    EXPECT_EQ(ui.Tap(path), Tap::Hidden) << path << ": used, it slides out";
  }
  EXPECT_TRUE(PlayerDataManager::GetBonus("invisible"));
  EXPECT_TRUE(PlayerDataManager::GetBonus("stealth"));
  EXPECT_TRUE(PlayerDataManager::GetBonus("weapon"));
  EXPECT_FALSE(PlayerDataManager::GetBonus("Eye"));
}

TEST_F(Bonuses, ALaterPressWaitsForTheVideoAndWithoutOneGivesNothing) {
  // Marked as used before the screen is made, so even the first press of this test has to be paid
  // for with a video.
  PlayerDataManager::SetBonus("stealth");
  Make(Role::Human, false);
  Play();
  EXPECT_TRUE(bonus.stealth.Badge()->activeSelf());
  ASSERT_EQ(ui.Tap("UiBonus/btnStealth"), Tap::Clicked);
  EXPECT_TRUE(popup.IsShow());
  EXPECT_EQ(popup.text->text, "No Video!");
  // Time passes to show that the refused press does not pay out later and leaves no wait behind
  // that would block the next one.
  Run(1);
  EXPECT_EQ(PlayerCollector()->GetResource(CollectibleType::Stealth), 0);
  EXPECT_FALSE(bonus.stealth.IsWaitingForReward());

  // Hidden here so that the last check can tell whether the second attempt brought it up again.
  popup.Hide();
  SetTestVideos(ads, true);
  Step();
  ASSERT_EQ(ui.Tap("UiBonus/btnStealth"), Tap::Clicked);
  ui.Tap("UiBonus/btnStealth");  // a second press while the video plays asks for no second one
  // Nothing is given at the press: the reward has to wait until the video has ended.
  EXPECT_EQ(PlayerCollector()->GetResource(CollectibleType::Stealth), 0);
  RotationJoystick::isPointerDown = true;  // a finger was looking round when the video began
  Run(0.6f);
  EXPECT_GT(PlayerCollector()->GetResource(CollectibleType::Stealth), 0);
  EXPECT_FALSE(RotationJoystick::isPointerDown);
  EXPECT_FALSE(popup.IsShow());
}

TEST_F(Bonuses, AVideoThatPaysAfterPlayEndedGivesNothing) {
  PlayerDataManager::SetBonus("invisible");
  Make();
  Play();
  ASSERT_EQ(ui.Tap("UiBonus/btnInvisible"), Tap::Clicked);
  level->EndGame(LevelResult::Lose);
  // The test above is paid within 0.6 s, so after a full second the video has ended and its reward
  // was dropped.
  Run(1);
  EXPECT_EQ(PlayerCollector()->GetResource(CollectibleType::Invisible), 0);
}

class EyeBonuses : public Bonuses {
 protected:
  void SetUp() override {
    Bonuses::SetUp();
    eyeLook.revealLayers = {9};
    eyeLook.fogColor = {0.1f, 0.1f, 0.2f, 1};
  }
  engine::RenderSettingsAsset eyeLook;
  // Differs from the eye's fog, so a look that was not restored cannot pass for the level's own.
  const engine::Color levelFog{0.9f, 0.5f, 0.3f, 1};
};

TEST_F(EyeBonuses, TenSecondsOfTheEyeLookThenTheLevelsOwnAndTheButtonBack) {
  Make();
  bonus.eye.eyeAsset = &eyeLook;
  Play();
  // Set once play has begun, just before the press: the eye has to remember the look it finds at
  // that moment, not one from when the screen was made.
  engine::RenderSettings::fogColor = levelFog;  // the level's own sky and fog
  ASSERT_EQ(ui.Tap("UiBonus/btnEye"), Tap::Clicked);
  // The asset lists layer numbers while the setting is a bit mask, so {9} becomes 1 << 9 = 512.
  EXPECT_EQ(engine::RenderSettings::revealLayers, 1u << 9);
  EXPECT_EQ(engine::RenderSettings::fogColor, eyeLook.fogColor);
  // While the eye is open the button stays in sight with its countdown but takes no press.
  EXPECT_EQ(ui.Tap("UiBonus/btnEye"), Tap::NotInteractable);
  Run(0.1f);
  // With about 9.9 s left the label reads 10, and with about 4.9 s left it reads 5: the fraction
  // is not simply cut off.
  EXPECT_EQ(bonus.eye.txtTime->text, "10");
  EXPECT_TRUE(bonus.eye.txtTime->activeInHierarchy());
  Run(5);
  EXPECT_EQ(bonus.eye.txtTime->text, "5");
  Run(5);
  EXPECT_EQ(engine::RenderSettings::revealLayers, 0u);
  EXPECT_EQ(engine::RenderSettings::fogColor, levelFog);
  EXPECT_FALSE(bonus.eye.txtTime->activeSelf());
  EXPECT_TRUE(bonus.eye.Badge()->activeSelf()) << "the next press wants a video";
  EXPECT_EQ(bonus.eye.imgIcon->color, engine::Color::white());
  EXPECT_EQ(ui.Tap("UiBonus/btnEye"), Tap::Clicked);
}

TEST_F(EyeBonuses, EndingTheLevelWithTheEyeOpenRestoresTheLookAtOnce) {
  Make();
  bonus.eye.eyeAsset = &eyeLook;
  Play();
  engine::RenderSettings::fogColor = levelFog;
  ASSERT_EQ(ui.Tap("UiBonus/btnEye"), Tap::Clicked);
  Run(2);
  level->EndGame(LevelResult::Win);
  // No Run comes between the end of the level and these checks, so the look has to be restored by
  // the state change itself and not by the next update.
  EXPECT_EQ(engine::RenderSettings::revealLayers, 0u);
  EXPECT_EQ(engine::RenderSettings::fogColor, levelFog);
  EXPECT_FALSE(bonus.eye.isActive);
}

class BonusContent : public GameFixture {};

TEST_F(BonusContent, TheEyeLookShipsAndRevealsCharactersOfBothSides) {
  RegisterGameContent();
  engine::ContentDatabase db;
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  auto* eye = db.GetAsset<engine::RenderSettingsAsset>(EyeBonus::EYE_ASSET_ID);
  ASSERT_NE(eye, nullptr);
  // 9 and 13 are the layers that human and monster bodies are put on; without one of them that
  // side would stay hidden.
  EXPECT_EQ(eye->revealLayers, (std::vector<int>{9, 13}));
  EXPECT_GT(eye->revealColor.a, 0);
  EXPECT_EQ(db.errorCount, 0);
}

}  // namespace
}  // namespace game::testing
