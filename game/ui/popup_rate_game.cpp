/*
 * Runs the rating prompt as a swap between two buttons. Show empties the stars and offers only the
 * decline button; the first star click replaces it with confirm, and later clicks just change the
 * rating. Confirm reads the rating kept in star and either closes the popup or first passes the
 * configured address to OpenReview. OnCreate must have run before the others, since they use the
 * widget pointers it stores.
 */
#include "game/ui/popup_rate_game.h"

#include <spawn.h>
#include <sys/wait.h>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "game/sound/sound_manager.h"
#include "game/ui/waiting_canvas.h"

extern char** environ;

namespace game {

PopupRateGame* PopupRateGame::Instance = nullptr;

void PopupRateGame::OnCreate() {
  btnConfirm = &Button("btnConfirm");
  btnNoThanks = &Button("btnNoThanks");
  for (int i = 0; i < 5; ++i) {
    listBtnStar[static_cast<size_t>(i)] = &Button("star" + std::to_string(i));
    listImgStar[static_cast<size_t>(i)] = &Text("star" + std::to_string(i) + "Image");
    // The button sound comes from OnClickStar itself.
    starSubs_.push_back(listBtnStar[static_cast<size_t>(i)]->onClick.Subscribe([this, i] { OnClickStar(i + 1); }));
  }
  OnClick(*btnConfirm, [this] { Confirm(); });
  // Subscribed directly, like the stars, because Hide plays the button sound itself.
  starSubs_.push_back(btnNoThanks->onClick.Subscribe([this] { Hide(); }));
}

void PopupRateGame::Show() {
  star = 0;
  for (engine::Widget* w : listImgStar) w->text = EMPTY_STAR;
  UICanvas::Show(true, true);
  // Confirm stays hidden until a star is picked, so a click on it never finds star at 0.
  btnConfirm->SetActive(false);
  btnNoThanks->SetActive(true);
}

void PopupRateGame::OnClickStar(int index) {
  star = index;
  // The index counts from 1 and the loop from 0: index 3 fills stars 0, 1 and 2 and empties 3 and
  // 4, so a lower second choice also clears the extra ones.
  for (int i = 0; i < 5; ++i) listImgStar[static_cast<size_t>(i)]->text = i < index ? FULL_STAR : EMPTY_STAR;
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
  btnConfirm->SetActive(true);
  btnNoThanks->SetActive(false);
}

void PopupRateGame::Confirm() {
  if (star < 5) {
    UICanvas::Show(false, true);
    return;
  }
  ++reviewsRequested;
  WaitingCanvas::ShowWaiting();
  OpenReview(engine::Settings::GetString("reviewUrl", ""));
  WaitingCanvas::HideWaiting();
  UICanvas::Show(false, true);
}

void PopupRateGame::Hide() {
  UICanvas::Show(false, true);
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
}

bool OpenReview(const std::string& url) {
  if (url.empty()) {
    engine::Log::Info("review: the in-app review is asked for (no store page in this build)");
    return true;
  }
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    engine::Log::Warning("review: refusing to open '" + url + "', which is not a web address");
    return false;
  }
  engine::Log::Info("review: opening " + url);
  // With outside links off, the logged request still counts as made, hence true.
  if (!engine::Settings::GetBool("openExternalLinks", false)) return true;
  // An argument vector, never a shell: the address cannot run anything.
  std::string prog = "xdg-open", arg = url;
  // The spawn call wants writable char pointers, so both strings are local copies; the null ends
  // the list.
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    engine::Log::Warning("review: xdg-open could not be started");
    return false;
  }
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
}

}  // namespace game
