// The room: its pieces, the stored levels, the upgrade buttons on the real layout, the
// camera's glide and the drag that pans the room view.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_layout.h"
#include "game/house/house_system.h"
#include "game/house/house_system_data.h"
#include "game/house/house_system_texture.h"
#include "game/house/item_equip.h"
#include "game/house/item_mesh.h"
#include "game/house/item_texture.h"
#include "game/house/scroll_camera.h"
#include "game/house/tween_cam.h"
#include "game/player_data/profile.h"
#include "game/ui/ui_room.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

// The tests call MakeRoom first and OpenScreen second, because OpenScreen hands `hs` the upgrade
// events and `hs` is null until then.
class Room : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    MakeGameManager(3);
    ui.SetScreenSize(1280, 720);
  }

  /// A piece with `looks` models, one child object each.
  ItemMesh* MakeMesh(engine::GameObject* parent, int looks) {
    // The name takes the parent's child count before the new child joins it, so pieces under one
    // parent are called Piece0, Piece1 and so on.
    auto* go = engine::GameObject::Create("Piece" + std::to_string(parent->transform()->childCount()), parent->transform());
    auto* m = go->AddComponent<ItemMesh>();
    for (int i = 0; i < looks; ++i) m->meshesList.push_back(engine::GameObject::Create("Look" + std::to_string(i), go->transform()));
    return m;
  }
  /// The room: piece 0 has `looks0` models, the others three; the pictures match the pieces.
  HouseSystem* MakeRoom(int looks0 = 3) {
    // The pieces and pictures go in between BeginBuild and EndBuild, and the single Step then lets
    // Start run on a complete room. Levels a test wants to see restored must be stored before this
    // call.
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("HouseSystem");
    hs = go->AddComponent<HouseSystem>();
    for (int i = 0; i < UiRoom::ITEM_COUNT; ++i) hs->ItemRooms.push_back(MakeMesh(go, i == 0 ? looks0 : 3));
    for (int i = 0; i < UiRoom::ITEM_COUNT; ++i)
      texture.itemTextures.push_back({std::vector<HouseSprite>(static_cast<size_t>(i == 0 ? looks0 : 3), HouseSprite{"x", {}})});
    // The two colours differ fully in blue, 0 against 1, and the offer test relies on that channel
    // alone to tell a coin background from a video one.
    texture.UIBackground = {engine::Color(1, 0.6f, 0, 1), engine::Color(0, 0, 1, 1)};
    hs->houseSystemTexture = &texture;
    rt->EndBuild(go);
    rt->Step(1.0f / 60);
    return hs;
  }
  void OpenScreen() {
    std::string e;
    auto c = engine::LoadCanvasFile(std::string(HH_CONTENT_DIR) + "/ui/UiRoom.json", e);
    ASSERT_TRUE(c) << e;
    room.Attach(*ui.Add(std::move(c)));
    ASSERT_TRUE(room.Rect()->errors.empty());
    // Without this link a purchase would still go through the button, but no piece would change
    // its look.
    for (UIItem& item : room.UIItems) hs->Listen(item.EventUpgradeItem);
    room.Show(true, true);
  }
  // Gives the index of the active look, or -1 when none is active. A second active look fails the
  // test, so a piece that forgets to hide its old look is caught by every caller.
  int Shown(ItemMesh* m) {
    int shown = -1;
    for (size_t i = 0; i < m->meshesList.size(); ++i)
      if (m->meshesList[i]->activeSelf()) {
        EXPECT_EQ(shown, -1) << "two looks shown";
        shown = static_cast<int>(i);
      }
    return shown;
  }
  Profile& Coins() { return *gm->GetProfile(); }

  engine::UiSystem ui;
  HouseSystemTexture texture;
  HouseSystem* hs = nullptr;
  UiRoom room;
};

TEST_F(Room, EachKindOfPieceShowsItsLevelAndRefusesOnesItLacks) {
  rt->BeginBuild();
  auto* root = engine::GameObject::Create("Root");
  ItemMesh* mesh = MakeMesh(root, 3);
  auto* equipGo = engine::GameObject::Create("Lamp", root->transform());
  auto* equip = equipGo->AddComponent<ItemEquip>();
  auto* texGo = engine::GameObject::Create("Floor", root->transform());
  auto* r = texGo->AddComponent<engine::MeshRenderer>();
  r->primitiveName = "Cube";
  auto* tex = texGo->AddComponent<ItemTexture>();
  tex->textureList = {{"solid", engine::Color(1, 0, 0, 1)}, {"solid", engine::Color(0, 1, 0, 1)}, {"checker"}};
  rt->EndBuild(root);

  mesh->SetLevel(2);
  EXPECT_EQ(Shown(mesh), 2);
  EXPECT_EQ(mesh->GetMaxLevel(), 2);
  // With three looks the valid levels are 0 to 2, so 3 is one past the end and -1 one before the
  // start. The log is cleared on each pass so that the warning for 3 cannot pass for the one for
  // -1.
  for (int bad : {3, -1}) {
    log.Clear();
    mesh->SetLevel(bad);
    EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "Upgrade level invalid")) << bad;
    EXPECT_EQ(Shown(mesh), 2) << bad;
    EXPECT_EQ(mesh->level, 2);
  }

  // This kind of piece has no list of looks: level 0 switches its own object off and level 1
  // switches it on, hence a maximum of 1.
  EXPECT_EQ(equip->GetMaxLevel(), 1);
  equip->SetLevel(0);
  EXPECT_FALSE(equipGo->activeSelf());
  equip->SetLevel(1);
  EXPECT_TRUE(equipGo->activeSelf());

  EXPECT_EQ(tex->GetMaxLevel(), 2);
  tex->SetLevel(1);
  ASSERT_NE(tex->CurrentTexture(), nullptr);
  // Level 1 is the green entry. Level 0 is red with a green channel of 0, so this one channel
  // tells the two apart.
  EXPECT_FLOAT_EQ(tex->CurrentTexture()->GetPixel(0, 0).g, 1.0f);
  // The first operand guards against a renderer with no shared material. A texture set on that
  // material would reach other renderers that use it, so the piece has to keep its texture to
  // itself.
  EXPECT_FALSE(r->sharedMaterial() && r->sharedMaterial()->GetTexture("_MainTex")) << "the shared material stays untouched";
  // Three textures make 3 the first level past the end, and the green of level 1 must stay.
  tex->SetLevel(3);
  EXPECT_FLOAT_EQ(tex->CurrentTexture()->GetPixel(0, 0).g, 1.0f);
}

TEST_F(Room, AStoredLevelPastThePieceShowsItsLastLookWithAWarningAndIsKept) {
  // Each piece has three looks, so on display 7 falls back to 2 and -4 to 0, while 1 is in range
  // and shown as it is.
  HouseSystemData::SetItemLevel(0, 7);
  HouseSystemData::SetItemLevel(1, 1);
  HouseSystemData::SetItemLevel(2, -4);
  MakeRoom();  // Start runs Init
  auto* bed = static_cast<ItemMesh*>(hs->ItemRooms[0]);
  EXPECT_EQ(Shown(bed), 2);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "ItemRoom0 = 7"));
  EXPECT_EQ(Shown(static_cast<ItemMesh*>(hs->ItemRooms[1])), 1);
  EXPECT_EQ(Shown(static_cast<ItemMesh*>(hs->ItemRooms[2])), 0);
  EXPECT_EQ(HouseSystemData::GetItemLevel(0), 7) << "the stored value stays for a room that has the look";
  EXPECT_EQ(HouseSystemData::GetItemLevel(2), -4);
  // Already at its last look: an upgrade changes nothing.
  hs->HouseSystem_EventUpgradeItem(0);
  EXPECT_EQ(Shown(bed), 2);
  EXPECT_EQ(HouseSystemData::GetItemLevel(0), 7);
  // An unknown id is reported, not followed.
  log.Clear();
  // Ids run from 0 to ITEM_COUNT - 1, which makes ITEM_COUNT the smallest id that is too large.
  hs->HouseSystem_EventUpgradeItem(UiRoom::ITEM_COUNT);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "no piece with id"));
}

TEST_F(Room, CoinsUpgradeOneLookAtATimeAndTheButtonStopsAtTheLast) {
  MakeRoom(4);  // four pictures: levels 1, 2 and 3 can be bought
  OpenScreen();
  Coins().AddGold(5000);
  UIItem& bed = room.UIItems[0];
  for (int level = 1; level <= 3; ++level) {
    int before = Coins().GetGold();
    // The purchase is called directly, since chance decides whether the button offers coins or a
    // video. The checks below follow it through the profile, the stored level and the visible
    // look.
    bed.BuyWithCoin();
    EXPECT_EQ(Coins().GetGold(), before - 500);
    EXPECT_EQ(HouseSystemData::GetItemLevel(0), level);
    EXPECT_EQ(Shown(static_cast<ItemMesh*>(hs->ItemRooms[0])), level);
  }
  // Three purchases take 1500 of the 5000 coins added, so the button is off for want of a further
  // look and not for want of coins.
  EXPECT_FALSE(bed.buyBtn->interactable);
  EXPECT_FALSE(bed.CoinOffered());
  EXPECT_FALSE(bed.VideoOffered());
  EXPECT_EQ(ui.Tap("UiRoom/item0"), engine::UiSystem::TapResult::NotInteractable);
  // The other buttons were drawn anew and still offer their pieces.
  EXPECT_TRUE(room.UIItems[1].buyBtn->interactable);
}

TEST_F(Room, ThePriceIsNeverTakenWithoutTheCoins) {
  MakeRoom();
  OpenScreen();
  // One coin short of the price of 500: neither the purse nor the stored level may move.
  Coins().AddGold(499);
  room.UIItems[1].BuyWithCoin();
  EXPECT_EQ(Coins().GetGold(), 499);
  EXPECT_EQ(HouseSystemData::GetItemLevel(1), 0);
  EXPECT_TRUE(room.UIItems[1].VideoOffered());
}

TEST_F(Room, BelowFiveHundredCoinsTheVideoIsOfferedFromThereAboutHalfTheTimeCoins) {
  MakeRoom();
  OpenScreen();
  // A fair draw gives 200 coin offers in 400 with a standard deviation of 10, so the range 140 to
  // 260 leaves six deviations on each side and chance will hardly ever fail the test. Below 500
  // coins there is no draw to allow for, and both limits are 0.
  struct Case {
    int gold;
    int minCoin, maxCoin;  // of 400 draws
  } cases[] = {{0, 0, 0}, {499, 0, 0}, {500, 140, 260}, {3000, 140, 260}};
  for (const Case& c : cases) {
    // Adds only the difference, so the purse holds exactly the amount of the case; going from 499
    // to 500 adds a single coin.
    Coins().AddGold(c.gold - Coins().GetGold());
    int coin = 0;
    for (int i = 0; i < 400; ++i) {
      // Init makes a new draw each time. The modulo walks through all the items, so the share is
      // measured over the whole screen and not on one button.
      room.UIItems[i % UiRoom::ITEM_COUNT].Init(i % UiRoom::ITEM_COUNT);
      const UIItem& item = room.UIItems[i % UiRoom::ITEM_COUNT];
      // Exactly one of the two offers stands at any time, never both and never neither.
      EXPECT_NE(item.CoinOffered(), item.VideoOffered());
      EXPECT_EQ(item.background->color.b, item.CoinOffered() ? 0.0f : 1.0f);
      coin += item.CoinOffered();
    }
    EXPECT_GE(coin, c.minCoin) << c.gold;
    EXPECT_LE(coin, c.maxCoin) << c.gold;
  }
}

TEST_F(Room, TheGlideEndsInTheRoomViewWithItsCameraAndComesBack) {
  rt->BeginBuild();
  auto* camGo = engine::GameObject::Create("MainCamera");
  auto* cam = camGo->AddComponent<engine::Camera>();
  auto* tween = camGo->AddComponent<TweenCam>();
  auto* view = engine::GameObject::Create("RoomView");
  auto* ortho = engine::GameObject::Create("OrthoCam", view->transform());
  ortho->SetActive(false);
  rt->EndBuild(camGo);
  camGo->transform()->set_position({0, 10, -10});
  view->transform()->set_position({0, 6, 500});
  view->transform()->set_eulerAngles({30, 0, 0});
  // The tween is given only its end. The starting pose comes from the camera itself, placed above
  // before StartTween, and the way back must return to it.
  tween->TweenEnd = view->transform();
  tween->orthoCam = ortho;
  tween->orthoSize = 4;

  tween->StartTween();
  EXPECT_TRUE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 4);
  tween->Step(0.3f);  // half-way: 0.6 of 1.2 s
  // The z coordinate runs from -10 to 500, a span of 510, so half-way is -10 + 255 = 245.
  EXPECT_NEAR(camGo->transform()->position().z, -10 + 510 * 0.5f, 0.01f);
  EXPECT_NEAR(cam->fieldOfView, 75, 0.01f);
  EXPECT_FALSE(ortho->activeSelf());
  // This step goes beyond the end of the glide, and the camera must still stop exactly at the
  // view. Only now may the room's own camera come on; at half-way it was still off.
  tween->Step(0.7f);
  EXPECT_EQ(tween->GetPhase(), TweenCam::Phase::InRoom);
  EXPECT_NEAR((camGo->transform()->position() - view->transform()->position()).magnitude(), 0, 1e-3f);
  EXPECT_TRUE(ortho->activeSelf());
  EXPECT_NEAR((ortho->transform()->position() - view->transform()->position()).magnitude(), 0, 1e-3f);

  // The room's camera goes off and perspective returns at the call itself, before any Step, so the
  // whole way back is seen through the gliding camera.
  tween->StartTweenBack();
  EXPECT_FALSE(ortho->activeSelf());
  EXPECT_FALSE(cam->orthographic);
  tween->Step(0.5f);
  EXPECT_NEAR(camGo->transform()->position().z, -10 + 510 * 0.5f, 0.01f);
  tween->Step(0.6f);
  EXPECT_EQ(tween->GetPhase(), TweenCam::Phase::Lobby);
  EXPECT_NEAR((camGo->transform()->position() - engine::Vector3(0, 10, -10)).magnitude(), 0, 1e-3f);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
}

// The pointer handlers are called directly on a bare runtime, so no screen, canvas or game manager
// takes part.
TEST(ScrollCamera, ADragMovesTheViewAgainstThePointerWithinItsBounds) {
  engine::Runtime rt;
  rt.BeginBuild();
  auto* parent = engine::GameObject::Create("RoomView");
  auto* go = engine::GameObject::Create("OrthoCam", parent->transform());
  auto* s = go->AddComponent<ScrollCamera>();
  rt.EndBuild(parent);
  // At 0.01 units a pixel, a drag of 100 pixels moves the view by 1 unit. The bounds are full
  // sizes, so 8 by 2 allows x from -4 to 4 and y from -1 to 1: the 500 pixel drag asks for 5 and
  // gets 4, the 600 pixel one asks for 6 and gets 1.
  s->velocity = 0.01f;
  s->CameraBound = {8, 2};
  struct Case {
    engine::Vector2 from, to;
    engine::Vector3 expected;
  } cases[] = {
      {{500, 300}, {600, 300}, {-1, 0, 0}},    // right drag: the view goes left
      {{500, 300}, {500, 250}, {0, -0.5f, 0}},  // up the screen: the view goes down
      {{500, 300}, {0, 300}, {4, 0, 0}},       // clamped to half the width
      {{500, 300}, {500, 900}, {0, 1, 0}},     // and half the height
  };
  for (const Case& c : cases) {
    // The view starts at a depth of 3 while every expected position has 0 there, so each case also
    // checks that a drag puts the local z back to 0.
    go->transform()->set_localPosition({0, 0, 3});
    s->OnPointerDown(c.from);
    s->OnDrag(c.to);
    engine::Vector3 p = go->transform()->localPosition();
    EXPECT_NEAR((p - c.expected).magnitude(), 0, 1e-4f) << c.to.x << "," << c.to.y;
  }
  // Each drag step moves from the last position, not the press.
  go->transform()->set_localPosition({});
  s->OnPointerDown({100, 100});
  s->OnDrag({150, 100});
  s->OnDrag({200, 100});
  // Two steps of 50 pixels give -0.5 each. Measured from the press, the second would count 100
  // pixels and the view would end at -1.5.
  EXPECT_NEAR(go->transform()->localPosition().x, -1, 1e-4f);
}

}  // namespace
}  // namespace game::testing
