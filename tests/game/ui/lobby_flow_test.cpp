// The lobby's screens opened and left with taps, as a player moves between them: what stays on
// screen behind each one.
#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "game/game/content_registration.h"
#include "game/ui/ui_room.h"
#include "game/ui/ui_controller.h"
#include "game/ui/ui_main_lobby.h"
#include "game/ui/ui_upgrade.h"
#include "level_fixture.h"

namespace game::testing {
namespace {

using Tap = engine::UiSystem::TapResult;

class LobbyFlow : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    RegisterGameContent();
    std::string error;
    ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
    ui.SetScreenSize(1280, 720);
    MakeLevel(3, 1, 60);
    ASSERT_NE(LevelFixture::ui->UiRoomScreen, nullptr);
    ASSERT_NE(LevelFixture::ui->Upgrade, nullptr);
    LevelFixture::ui->OpenMainLobby(true);
    LevelFixture::ui->ShowUpgradePanel(true);
  }
  engine::ContentDatabase db;
  engine::UiSystem ui;
};

TEST_F(LobbyFlow, TheUpgradePanelStepsAsideWhileTheRoomIsOpenAndComesBackWithTheLobby) {
  UiController& c = *LevelFixture::ui;
  ASSERT_TRUE(c.Upgrade->IsShow());
  ASSERT_EQ(ui.Tap("UiMainLobby/btnRoom"), Tap::Clicked);
  EXPECT_TRUE(c.UiRoomScreen->IsShow());
  EXPECT_FALSE(c.Upgrade->IsShow());
  EXPECT_EQ(ui.Tap("UIUpgrade/itemSpeed_btnAction"), Tap::Hidden);
  // A state change in the lobby asks for the panel again: it still waits for the room.
  c.ShowUpgradePanel(true);
  EXPECT_FALSE(c.Upgrade->IsShow());
  ASSERT_EQ(ui.Tap("UiRoom/btnBack"), Tap::Clicked);
  EXPECT_FALSE(c.UiRoomScreen->IsShow());
  EXPECT_TRUE(c.UiMainLobbyScreen->IsShow());
  EXPECT_TRUE(c.Upgrade->IsShow());
}

}  // namespace
}  // namespace game::testing
