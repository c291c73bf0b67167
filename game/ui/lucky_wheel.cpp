/*
 * Runs the wheel screen: Init rereads the stored spin state into the widgets, a click or a paid
 * video starts a spin, and OnUpdate turns the wheel until OnCompleteRotate pays the drawn slot and
 * calls Init again. The prize is drawn when the spin starts, so the animation only travels to a
 * known angle. While spinning_ is set or a video is pending, clicks are refused and both buttons
 * stay off; videos that pay during a spin are queued. Spin counts and the time of the last free
 * spin are kept through PlayerDataManager, so the wait can be worked out afresh at each Init.
 */
#include "game/ui/lucky_wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/storage/player_prefs.h"
#include "engine/tween/ease.h"
#include "game/foundation/helper.h"
#include "game/game/game_manager.h"
#include "game/player_data/data_lucky_wheel.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"
#include "game/sound/sound_manager.h"
#include "game/services/notification_manager.h"
#include "game/ui/reward_claim.h"
#include "game/ui/ui_controller.h"

namespace game {

namespace {
constexpr float PI = 3.14159265358979f;
// Both the lookup in OnCreate and the index arithmetic in LayoutWheel depend on this number.
constexpr int SPOKE_DOTS = 4;

// Null before the game manager exists; callers then fall back to a default or skip the step.
PlayerDataManager* Pdm() {
  GameManager* gm = GameManager::Instance;
  return gm ? gm->GetPlayerDataManager() : nullptr;
}

Profile* Prof() {
  GameManager* gm = GameManager::Instance;
  return gm ? gm->GetProfile() : nullptr;
}

// Brings an angle into 0 up to 360. fmod keeps the sign of its input, so -2115 first gives -315
// and then 45.
float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360.0f : a;
}

// Angles start at the right and grow counter-clockwise, so 90 degrees is the top of the circle.
void PlaceOnCircle(engine::Widget* w, float radius, float degrees) {
  if (!w) return;
  float a = degrees * PI / 180.0f;
  w->rect.anchoredPosition = {radius * std::cos(a), radius * std::sin(a)};
}
}  // namespace

void LuckyWheel::OnCreate() {
  wheel = &W("wheel", engine::WidgetKind::Group);
  btnFreeSpin = &Button("btnFreeSpin");
  btnVideoSpin = &Button("btnVideoSpin");
  btnClose = &Button("btnClose");
  for (int i = 0; i < NUMBER_PIECE_OF_WHEEL; ++i) {
    std::string n = std::to_string(i);
    listItemRewards[i].Bind(W("slot" + n, engine::WidgetKind::Group), Text("iconReward" + n), Text("txtNumberCoin" + n));
    // The dots go in spoke by spoke, because LayoutWheel tells spoke and dot apart by list
    // position alone. The layout therefore needs all four dots of a spoke, or the later ones would
    // take the wrong places.
    for (int k = 0; k < SPOKE_DOTS; ++k)
      if (engine::Widget* s = canvas_->Find("spoke" + n + "_" + std::to_string(k))) spokes_.push_back(s);
  }
  // Markers must be numbered from 0 without a gap: the first missing number ends the search.
  for (int i = 0; engine::Widget* item = canvas_->Find("itemFree" + std::to_string(i)); ++i) listItemFreeSpin.push_back(item);
  txtNumberDaily = &Text("txtNumberDaily");
  rectPointNumberWatchVideoSpin = &W("rectPointNumberWatchVideoSpin", engine::WidgetKind::Group);
  txtNumberWatchVideo = &Text("txtNumberWatchVideo");
  imgBarProcessWatchVideo = &Image("imgBarProcessWatchVideo");
  txtFreeSpin = &Text("txtFreeSpin");
  objClockFreeSpin = &W("objClockFreeSpin", engine::WidgetKind::Group);
  txtClockFreeSpin = &Text("txtClockFreeSpin");
  // The width from the layout replaces the default when there is one; the bar's pointer and
  // markers are placed in proportion to it.
  if (imgBarProcessWatchVideo->rect.sizeDelta.x > 0) WidthBar = imgBarProcessWatchVideo->rect.sizeDelta.x;
  OnClick(*btnFreeSpin, [this] { OnClickFreeSpin(); });
  OnClick(*btnVideoSpin, [this] { OnClickVideoSpin(); });
  OnClick(*btnClose, [this] { OnBackPressed(); });
  LayoutWheel();
}

// A table set on the screen itself wins over the manager's. The result may be null.
const DataLuckyWheel* LuckyWheel::Data() const {
  if (dataLuckyWheel) return dataLuckyWheel;
  PlayerDataManager* p = Pdm();
  return p ? p->dataLuckyWheel : nullptr;
}

const DataTexture* LuckyWheel::Icons() const {
  if (dataTexture) return dataTexture;
  PlayerDataManager* p = Pdm();
  return p ? p->dataTextureIcon : nullptr;
}

// Slots that are both drawn and winnable: a table of 10 gives 8, a table of 5 gives 5, no table
// gives 0. StartRotateWheel draws within this number, so a spin can't stop on a hidden slot.
int LuckyWheel::Slots() const {
  const DataLuckyWheel* d = Data();
  return d ? std::min(static_cast<int>(d->ListDataRewrds.size()), NUMBER_PIECE_OF_WHEEL) : 0;
}

namespace {
// Without a manager the stored count is read directly, and a player with no stored count gets the
// table's daily allowance.
int DailySpinsLeft(const DataLuckyWheel* d) {
  if (PlayerDataManager* p = Pdm()) return p->GetNumberWatchDailyVideo();
  return engine::PlayerPrefs::GetInt(std::string(PlayerDataManager::KEY_NUMBER_WATCH_DAILY_VIDEO),
                                     d ? d->NumberSpinDaily : 0);
}
}  // namespace

// The base call comes first because it settles isShow, which decides whether the screen needs
// filling.
void LuckyWheel::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  if (isShow) Init();
}

// Safe to repeat: it runs on opening, after each finished spin and when a video request ends
// without a reward. The countdown is stopped first and SetupFreeSpinWait starts it again if there
// is still time to wait.
void LuckyWheel::Init() {
  isCoutdown = false;
  const DataLuckyWheel* d = Data();
  int slots = Slots();
  if (d && static_cast<int>(d->ListDataRewrds.size()) != NUMBER_PIECE_OF_WHEEL)
    engine::Log::Error("LuckyWheel: the wheel table has " + std::to_string(d->ListDataRewrds.size()) +
                       " slots, the wheel " + std::to_string(NUMBER_PIECE_OF_WHEEL) + "; only the first " +
                       std::to_string(slots) + " are drawn and won");
  for (int i = 0; i < NUMBER_PIECE_OF_WHEEL; ++i) {
    if (i < slots) listItemRewards[i].Init(d->ListDataRewrds[static_cast<size_t>(i)], Icons());
    listItemRewards[i].root->SetActive(i < slots);
  }
  btnFreeSpin->interactable = PlayerDataManager::GetFreeSpin();
  SetupFreeRewards();
  // This may switch the free button on when the wait has run out, so it has to come before the
  // check below that turns both buttons off during a spin or video.
  SetupFreeSpinWait();
  // The new day's allowance is stored before the count is read below; otherwise the screen would
  // open with yesterday's number.
  if (Helper::CheckNewDay(PlayerDataManager::GetTimeLoginSpinVideo())) {
    PlayerDataManager::SetNumberWatchDailyVideo(d ? d->NumberSpinDaily : 0);
    PlayerDataManager::SetTimeLoginSpinVideo(engine::Clock::Now().ToString());
  }
  int left = DailySpinsLeft(d);
  txtNumberDaily->text = std::to_string(left);
  btnVideoSpin->interactable = left > 0;
  // A spin still turning (the screen was closed and opened again) keeps both buttons off.
  if (spinning_ || video_.Active()) btnFreeSpin->interactable = btnVideoSpin->interactable = false;
  LayoutWheel();
}

// Draws the bar and hands out rewards whose spin count has been reached. Five spins fill 5 / 20 =
// 0.25 of it, which puts the pointer at 191.75 on a bar 767 wide; from 20 spins on it stays full.
void LuckyWheel::SetupFreeRewards() {
  const DataLuckyWheel* d = Data();
  int count = PlayerDataManager::GetNumberWatchVideoSpin();
  float x = std::min(static_cast<float>(count) / SPINS_FOR_FULL_BAR, 1.0f);
  imgBarProcessWatchVideo->fillAmount = x;
  rectPointNumberWatchVideoSpin->rect.anchoredPosition = {x * WidthBar, 55};
  txtNumberWatchVideo->text = std::to_string(count);
  size_t rewards = d ? d->ListDataReceiveFrees.size() : 0;
  if (d && rewards > listItemFreeSpin.size())
    engine::Log::Error("LuckyWheel: the wheel table has " + std::to_string(rewards) + " free rewards, the bar " +
                       std::to_string(listItemFreeSpin.size()) + " markers; the others are not offered");
  for (size_t i = 0; i < listItemFreeSpin.size(); ++i) {
    engine::Widget* item = listItemFreeSpin[i];
    item->SetActive(i < rewards);
    if (i >= rewards) continue;
    const RewardEndGame& r = d->ListDataReceiveFrees[i];
    bool reached = PlayerDataManager::GetUnlockSkin(r.Type, r.Id);
    // The unlock flag doubles as the record that this reward was given, so later calls don't open
    // the popup again.
    if (!reached && count >= r.NumberWin) {
      // Unlocked before the popup is claimed: claiming an owned item pays its coins.
      PlayerDataManager::SetUnlockSkin(r.Type, r.Id);
      OpenReward(RewardEndGame{r.Type, r.Id, r.NumberWin, 1000});
      reached = true;
    }
    std::string n = std::to_string(i);
    if (engine::Widget* bg = item->Find("bgFree" + n)) bg->color = reached ? engine::Color(1, 0.8f, 0.2f, 1) : engine::Color(0.45f, 0.45f, 0.5f, 1);
    if (engine::Widget* t = item->Find("txtNumberSpin" + n)) t->text = std::to_string(r.NumberWin);
    if (engine::Widget* icon = item->Find("iconFree" + n)) {
      const DataTexture* icons = Icons();
      // A reached reward shows the coin in place of its own picture.
      const std::string* glyph = icons ? (reached ? &icons->IconCoin : icons->GetIcon(r.Type, r.Id)) : nullptr;
      icon->text = glyph ? *glyph : "";
    }
    float along = std::min(static_cast<float>(r.NumberWin) / SPINS_FOR_FULL_BAR, 1.0f);
    item->rect.anchoredPosition = {along * WidthBar, 10};
  }
}

// Chooses between the "free" label and the clock. The wait can be over while the stored flag is
// still false, so the time left is checked as well as the flag.
void LuckyWheel::SetupFreeSpinWait() {
  auto showClock = [this](bool counting) {
    objClockFreeSpin->SetActive(counting);
    txtFreeSpin->SetActive(!counting);
    if (counting) txtClockFreeSpin->text = ClockText(totalTimeReset);
  };
  if (PlayerDataManager::GetFreeSpin()) {
    showClock(false);
    return;
  }
  totalTimeReset = static_cast<float>(FreeSpinWaitLeft());
  if (totalTimeReset <= 0) {
    totalTimeReset = 0;
    showClock(false);
    btnFreeSpin->interactable = true;
    return;
  }
  isCoutdown = true;
  showClock(true);
}

// An hour after the last free spin, 25200 - 3600 = 21600 seconds remain. The result comes from the
// stored time, so time spent with the game closed counts too.
int LuckyWheel::FreeSpinWaitLeft() {
  if (PlayerDataManager::GetFreeSpin()) return 0;
  auto stamp = engine::DateTime::Parse(PlayerDataManager::GetTimeLoginSpinFreeWheel());
  if (!stamp || !stamp->IsValid()) {
    engine::Log::Warning("LuckyWheel: the stored time of the last free spin is unreadable; the free spin is offered");
    return 0;
  }
  int64_t elapsed = engine::Clock::Now().ToSeconds() - stamp->ToSeconds();
  // A clock set back before the last spin still waits no longer than the full 7 hours.
  return static_cast<int>(std::clamp<int64_t>(FREE_SPIN_WAIT - elapsed, 0, FREE_SPIN_WAIT));
}

// Seconds are cut off, not rounded: 25199 gives 6 hours and 59 minutes. Negative time counts as
// zero.
std::string LuckyWheel::ClockText(float secondsLeft) {
  int t = std::max(0, static_cast<int>(secondsLeft));
  return Helper::FormatTimeIgnorSecond(t / 3600, t % 3600 / 60, true);
}

// Subtracting the angle already past the slot lands the wheel exactly on it. From 100 degrees to
// slot 1 (45 degrees), past is 55 and the target is 100 - 2160 - 55 = -2115, which wraps to 45.
float LuckyWheel::SpinTarget(float from, int slot) {
  float past = Wrap360(from - 360.0f / NUMBER_PIECE_OF_WHEEL * static_cast<float>(slot));
  return from - 360.0f * FULL_TURNS - past;
}

// Moves each slot and dot around the centre instead of rotating the group, so it must run after
// each change of wheelAngle.
void LuckyWheel::LayoutWheel() {
  if (!wheel) return;
  float radius = wheel->rect.sizeDelta.x * 0.5f;
  const float step = 360.0f / NUMBER_PIECE_OF_WHEEL;
  // Slot i sits at the top when the wheel stands at i slots' angle, under the pointer.
  for (int i = 0; i < NUMBER_PIECE_OF_WHEEL; ++i)
    PlaceOnCircle(listItemRewards[i].root, radius * 0.66f, 90.0f - step * static_cast<float>(i) + wheelAngle);
  // Spokes lie halfway between slots. Dot 6 is spoke 1, dot 2: with the wheel at 0 it sits at 90 -
  // 67.5 = 22.5 degrees, 0.64 of the radius out.
  for (size_t s = 0; s < spokes_.size(); ++s) {
    int i = static_cast<int>(s) / SPOKE_DOTS, k = static_cast<int>(s) % SPOKE_DOTS;
    PlaceOnCircle(spokes_[s], radius * (0.3f + 0.17f * static_cast<float>(k)),
                  90.0f - step * (static_cast<float>(i) + 0.5f) + wheelAngle);
  }
}

void LuckyWheel::OnClickFreeSpin() {
  // An empty table is refused here, before the free spin is marked as used and its wait begins.
  if (spinning_ || video_.Active() || Slots() == 0) return;
  PlayerDataManager::SetFreeSpin(false);
  PlayerDataManager::SetTimeLoginSpinFreeWheel(engine::Clock::Now().ToString());
  StartRotateWheel(true);
  totalTimeReset = FREE_SPIN_WAIT;
  isCoutdown = true;
  // Restarts the tick, so the first second of the wait is a whole one.
  time = 0;
  objClockFreeSpin->SetActive(true);
  txtFreeSpin->SetActive(false);
  txtClockFreeSpin->text = ClockText(totalTimeReset);
  // The player hears when the next free spin is there.
  if (NotificationManager* n = NotificationManager::Instance()) n->SendNotiLuckyWheel();
}

void LuckyWheel::OnClickVideoSpin() {
  if (spinning_ || video_.Active() || DailySpinsLeft(Data()) <= 0) return;
  // Until the video answers, neither button starts another spin.
  btnFreeSpin->interactable = btnVideoSpin->interactable = false;
  // If the request ends without a reward, Init gives the buttons back according to the current
  // counts.
  video_.Start(PLACEMENT, [this](int amount) { OnVideoReward(amount); }, [this] { Init(); });
}

// A positive amount earns its spin even if the screen has been closed since.
void LuckyWheel::OnVideoReward(int amount) {
  if (amount <= 0 && !isShow) return;
  if (spinning_) ++queuedVideoSpins_;
  else StartRotateWheel(false);
}

// Draws the prize, fixes the target angle and books the spin; OnUpdate does the turning.
void LuckyWheel::StartRotateWheel(bool isFree) {
  int slots = Slots();
  if (slots == 0) {
    engine::Log::Error("LuckyWheel: the wheel table has no slot to spin to");
    return;
  }
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundSpin();
  btnFreeSpin->interactable = btnVideoSpin->interactable = false;
  slotWheel = Data()->GetIdLuckyWheel() % slots;
  // Starting from a wrapped angle stops the value growing by six turns a spin, which would cost
  // float precision.
  spinFrom_ = Wrap360(wheelAngle);
  wheelAngle = spinFrom_;
  angleTarget = SpinTarget(spinFrom_, slotWheel);
  spinning_ = true;
  spinElapsed_ = 0;
  // Video spins use up the daily allowance when they start; free spins leave it alone.
  if (!isFree) {
    int left = std::max(0, DailySpinsLeft(Data()) - 1);
    PlayerDataManager::SetNumberWatchDailyVideo(left);
    txtNumberDaily->text = std::to_string(left);
  }
  // Both kinds count towards the bar. A reward reached by this spin is offered by the Init that
  // follows the stop.
  PlayerDataManager::SetNumberWatchVideoSpin(PlayerDataManager::GetNumberWatchVideoSpin() + 1);
}

void LuckyWheel::OnCompleteRotate() {
  const DataLuckyWheel* d = Data();
  if (d && slotWheel >= 0 && slotWheel < static_cast<int>(d->ListDataRewrds.size())) {
    const DataRewardLuckyWheel& r = d->ListDataRewrds[static_cast<size_t>(slotWheel)];
    auto pay = [](int coins) {
      if (Profile* p = Prof()) p->AddGold(coins, "lucky_wheel");
      if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundReward();
    };
    switch (r.Type) {
      case TypeGift::GOLD: pay(r.Amount); break;
      case TypeGift::HAT:
      case TypeGift::SKIN:
      case TypeGift::PET: {
        TypeEquipment type = r.Type == TypeGift::HAT    ? TypeEquipment::HAT
                             : r.Type == TypeGift::SKIN ? TypeEquipment::SKIN
                                                        : TypeEquipment::PET;
        // An item the player already owns is replaced by its coin value.
        if (PlayerDataManager::GetUnlockSkin(type, r.IdType)) {
          pay(r.NumberCoinReplace);
        } else {
          // The popup first, so it shows the item won; then the item is the player's.
          OpenReward(RewardEndGame{type, r.IdType, 0, 0});
          PlayerDataManager::SetUnlockSkin(type, r.IdType);
        }
        break;
      }
    }
  }
  // Refreshes buttons, counts and bar now that spinning_ is clear.
  Init();
}

// With no UI controller to show the popup, the reward is claimed at once.
void LuckyWheel::OpenReward(const RewardEndGame& reward) {
  GameManager* gm = GameManager::Instance;
  if (UiController* ui = gm ? gm->GetUiController() : nullptr) ui->OpenPopupReward(reward, TypeDialogReward::LUCKY_WHEEL);
  else ClaimReward(reward);
}

void LuckyWheel::OnUpdate(float dt) {
  if (spinning_) {
    spinElapsed_ += dt;
    float u = std::min(spinElapsed_ / TIME_ROTATE, 1.0f);
    // Halfway through the 3 seconds the easing gives 0.5, so a spin from 100 to -2115 stands at
    // -1007.5.
    wheelAngle = spinFrom_ + (angleTarget - spinFrom_) * engine::Evaluate(engine::Ease::InOutCubic, u);
    LayoutWheel();
    if (u >= 1.0f) {
      // Cleared before OnCompleteRotate, because its Init would otherwise keep the buttons off.
      spinning_ = false;
      wheelAngle = Wrap360(angleTarget);
      LayoutWheel();
      OnCompleteRotate();
      // One queued video is played per finished spin. It starts after Init, so its own button lock
      // is the last word.
      if (queuedVideoSpins_ > 0) {
        --queuedVideoSpins_;
        StartRotateWheel(false);
      }
    }
  }
  video_.Step(dt);
  // The free-spin countdown goes on while the screen is closed.
  if (!isShow && !isCoutdown) return;
  time += dt;
  // Sixty frames of 1/60 s add up to a hair under 1 in floats; they make a second all the same.
  if (time + 1e-4f < 1.0f) return;
  time = 0;
  if (!isCoutdown) return;
  totalTimeReset -= 1;
  txtClockFreeSpin->text = ClockText(totalTimeReset);
  if (totalTimeReset <= 0) {
    isCoutdown = false;
    objClockFreeSpin->SetActive(false);
    txtFreeSpin->SetActive(true);
    // If a spin or video is in the way, the Init that follows it works out the wait again and
    // enables the button.
    if (!spinning_ && !video_.Active()) btnFreeSpin->interactable = true;
  }
}

}  // namespace game
