/*
 * Swaps the level's render look for the eye's and counts down to swapping it back. Apply captures
 * the current look and starts the clock, OnUpdate runs it, and SwitchBack restores the capture;
 * Show then makes the button ready again.
 */
#include "game/level_objects/eye_bonus.h"

#include <cstdio>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace game {

EyeBonus::~EyeBonus() {
  // A screen torn down mid-eye leaves the level's look, not the eye's.
  if (isActive) SwitchBack();
}

void EyeBonus::Bind(engine::Widget& icon, engine::Widget& timeText) {
  imgIcon = &icon;
  txtTime = &timeText;
  txtTime->SetActive(false);
  if (engine::ContentDatabase* db = engine::ContentDatabase::Current())
    eyeAsset = db->GetAsset<engine::RenderSettingsAsset>(EYE_ASSET_ID);
}

void EyeBonus::Apply() {
  // Capturing again while the eye is open would save the eye's look as the level's, so a repeated
  // Apply only restarts the clock.
  if (!isActive) {
    defaultAsset = engine::RenderSettingsAsset::Capture();
    if (eyeAsset)
      eyeAsset->Apply();
    else
      engine::Log::Error(std::string("EyeBonus: the eye look '") + EYE_ASSET_ID + "' is missing from content/data");
    isActive = true;
  }
  time = DURATION;
  counting_ = true;
  if (imgIcon) imgIcon->color = {0.2f, 0.2f, 0.2f, 1};
  if (engine::Widget* badge = Badge()) badge->SetActive(false);
  if (txtTime) txtTime->SetActive(true);
  if (button) button->interactable = false;
}

void EyeBonus::SwitchBack() {
  if (defaultAsset) defaultAsset->Apply();
  defaultAsset.reset();
  isActive = false;
  counting_ = false;
}

void EyeBonus::OnUpdate(float) {
  if (!counting_) return;
  // Game time: a paused game holds the eye open.
  if (time > 0) {
    char text[16];
    // Rounded to whole seconds: 9.6 reads "10" and 0.4 reads "0".
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(time));
    if (txtTime) txtTime->text = text;
    time -= engine::Time::deltaTime();
    return;
  }
  SwitchBack();
  Show();
}

void EyeBonus::Show() {
  Bonus::Show();
  // Apply hid the badge; this brings it back if the next press needs a video.
  RefreshAdsRequirement();
  if (imgIcon) imgIcon->color = engine::Color::white();
  if (txtTime) txtTime->SetActive(false);
  if (button) button->interactable = true;
}

void EyeBonus::OnEnd() {
  // This stops the countdown too, otherwise OnUpdate would slide the button back in after the
  // level ended.
  if (isActive) SwitchBack();
  Hide();
}

}  // namespace game
