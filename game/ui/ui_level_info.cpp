/*
 * Turns the current level's figures into the widgets of the play bar and animates them. UpdateUI
 * pulls the counts and the time from the level, while OnUpdate only moves the fill and the punch,
 * so new figures appear when a caller runs UpdateUI or one of its two parts. OnCreate has to come
 * first, as it finds the widgets the rest write to.
 */
#include "game/ui/ui_level_info.h"

#include <cmath>
#include <cstdio>

#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/sound/sound_manager.h"

namespace game {

void UILevelInfo::OnCreate() {
  timeTxt = &Text("timeTxt");
  humanCountTxt = &Text("humanCountTxt");
  zombieCountTxt = &Text("zombieCountTxt");
  percentageDisplay.Bind(Image("percentageDisplay"));
}

std::string UILevelInfo::FormatTime(float seconds) {
  // NaN, infinity and negative times read as 00:00. Minutes stop at 99, so 6125 s gives 99:05.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  int s = static_cast<int>(seconds);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", std::min(s / 60, 99), s % 60);
  return buf;
}

float UILevelInfo::HumanShare(int humans, int monsters) {
  int total = humans + monsters;
  return total > 0 ? static_cast<float>(humans) / total : 0.0f;
}

void UILevelInfo::UpdateCharacterCount(const LevelManager& level) {
  humanCountTxt->text = std::to_string(level.HumanCount());
  zombieCountTxt->text = std::to_string(level.ZombieCount());
  percentageDisplay.SetValue(HumanShare(level.HumanCount(), level.ZombieCount()), 1);
}

void UILevelInfo::UpdateTime(const LevelManager& level) {
  std::string t = FormatTime(level.GameTime());
  // Compared before the text is overwritten, so the punch and its sound come once per new text,
  // not once per call.
  bool changed = t != timeTxt->text;
  timeTxt->text = t;
  if (level.GameTime() < RED_BELOW_SECONDS) {
    timeTxt->color = {0.95f, 0.2f, 0.2f, 1};
    if (changed) {
      punch_ = 0.2f;
      ++timePunches;
      if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundOverTime();
    }
  } else {
    timeTxt->color = engine::Color::white();
  }
}

void UILevelInfo::UpdateUI() {
  GameManager* gm = GameManager::Instance;
  LevelManager* level = gm ? gm->CurrentLevelManager() : nullptr;
  if (!level) return;
  UpdateCharacterCount(*level);
  UpdateTime(*level);
}

void UILevelInfo::OnUpdate(float dt) {
  percentageDisplay.Step(dt);
  // The punch: up to 1.2 times and back within 0.2 s.
  if (punch_ > 0) punch_ = std::max(0.0f, punch_ - dt);
  // The sine is 0 at both ends of the punch and 1 halfway: 0.1 s left gives scale 1.2, none left
  // gives 1.
  float s = 1 + 0.2f * std::sin(punch_ / 0.2f * 3.14159265f);
  timeTxt->rect.scale = {s, s};
}

}  // namespace game
