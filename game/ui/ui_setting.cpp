/*
 * Ties the settings panel to the stored music and sound flags. A button flips the stored value,
 * the change goes through GameManager when there is one, and RestoreSettings redraws both rows
 * from the store. Open and Close pair the panel's visibility with the game's pause, which a bare
 * Show does not do.
 */
#include "game/ui/ui_setting.h"

#include "game/game/game_manager.h"
#include "engine/content/settings.h"
#include "game/player_data/player_data_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/popup_rate_game.h"

namespace game {

void UISetting::OnCreate() {
  btnMusic = &Button("btnMusic");
  bgMusic = &Image("bgMusic");
  txtMusic = &Text("txtMusic");
  btnSound = &Button("btnSound");
  bgSound = &Image("bgSound");
  txtSound = &Text("txtSound");
  btnRateUs = &Button("btnRateUs");
  btnCloseSetting = &Button("btnCloseSetting");
  OnClick(*btnMusic, [this] { ToggleMusic(); });
  OnClick(*btnSound, [this] { ToggleSound(); });
  OnClick(*btnRateUs, [this] { Rate(); });
  OnClick(*btnCloseSetting, [this] { Close(); });
  RestoreSettings();
}

void UISetting::RestoreSettings() {
  bool music = PlayerDataManager::GetMusicSetting(), sound = PlayerDataManager::GetSoundSetting();
  txtMusic->text = music ? "音乐: 开" : "音乐: 关";
  // The background marks the off state, so it is active while music is off.
  bgMusic->SetActive(!music);
  txtSound->text = sound ? "声音: 开" : "声音: 关";
  bgSound->SetActive(!sound);
}

void UISetting::ToggleMusic() { SetMusic(!PlayerDataManager::GetMusicSetting()); }
void UISetting::ToggleSound() { SetSound(!PlayerDataManager::GetSoundSetting()); }

void UISetting::SetMusic(bool isOn) {
  if (GameManager::Instance) GameManager::Instance->ToggleMusic(isOn);
  else PlayerDataManager::SetMusicSetting(isOn);
  // Read back from the store rather than taken from isOn, so the label shows what was saved.
  RestoreSettings();
}

void UISetting::SetSound(bool isOn) {
  if (GameManager::Instance) GameManager::Instance->ToggleSound(isOn);
  else PlayerDataManager::SetSoundSetting(isOn);
  RestoreSettings();
}

bool UISetting::Rate() {
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
  return OpenReview(engine::Settings::GetString("reviewUrl", ""));
}

void UISetting::Open() {
  // Redrawn before showing, as the stored flags may have changed while the panel was closed.
  RestoreSettings();
  Show(true, true);
  if (GameManager::Instance) GameManager::Instance->Pause();
}

void UISetting::Close() {
  Show(false, true);
  if (GameManager::Instance) GameManager::Instance->Resume();
}

}  // namespace game
