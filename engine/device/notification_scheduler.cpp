/*
 * Keeps a list of timed notifications in one process-wide state and mirrors it to PlayerPrefs as
 * JSON. Calls that use the entries load the saved list on first need, and those that change it
 * write the whole list back. DeliverDue must be called regularly, since there is no timer here; it
 * passes due entries to the presenter, the desktop or the log. Channels are not saved, so each run
 * registers them before sending.
 */
#include "engine/device/notification_scheduler.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/storage/player_prefs.h"

namespace engine {
namespace {

struct Entry {
  int id = 0;
  std::string channel;
  LocalNotification n;
  bool delivered = false;
};

struct State {
  bool loaded = false;
  int nextId = 1;
  std::vector<Entry> entries;
  std::vector<NotificationChannel> channels;
  std::function<void(const LocalNotification&, const std::string&)> presenter;
};

// A function-local static is built on first use, so callers running during static initialization
// find it ready.
State& S() {
  static State s;
  return s;
}

void Load() {
  State& s = S();
  if (s.loaded) return;
  // Set before reading, so an unreadable save is reported once and not parsed again on each call.
  s.loaded = true;
  s.entries.clear();
  s.nextId = 1;
  std::string text = PlayerPrefs::GetString(NotificationScheduler::SAVE_KEY, "");
  if (text.empty()) return;
  // The false argument turns off exceptions; bad text gives a discarded value, tested next.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Warning("notifications: the saved schedule cannot be read; starting with none");
    return;
  }
  // Ids stay above 0 because SendNotification answers 0 for failure.
  s.nextId = std::max(1, j.value("nextId", 1));
  if (!j.contains("items") || !j["items"].is_array()) return;
  for (auto& it : j["items"]) {
    if (!it.is_object()) continue;
    Entry e;
    e.id = it.value("id", 0);
    e.channel = it.value("channel", "");
    e.n.title = it.value("title", "");
    e.n.text = it.value("text", "");
    e.n.smallIcon = it.value("smallIcon", "");
    e.n.largeIcon = it.value("largeIcon", "");
    e.delivered = it.value("delivered", false);
    auto t = DateTime::Parse(it.value("fireTime", ""));
    if (e.id <= 0 || !t) continue;
    e.n.fireTime = *t;
    // Guards against reusing an id when the saved counter lags: a counter of 3 with an item of id
    // 7 gives 8.
    s.nextId = std::max(s.nextId, e.id + 1);
    s.entries.push_back(std::move(e));
  }
}

void Save() {
  State& s = S();
  // Delivered ones are only kept so their status can be asked; the oldest go first.
  while (s.entries.size() > NotificationScheduler::MAX_KEPT) {
    // With 65 entries of which the third is the first delivered, the third is dropped. The
    // fallback to begin() keeps erase away from end().
    auto it = std::find_if(s.entries.begin(), s.entries.end(), [](const Entry& e) { return e.delivered; });
    s.entries.erase(it == s.entries.end() ? s.entries.begin() : it);
  }
  nlohmann::json items = nlohmann::json::array();
  for (const Entry& e : s.entries)
    items.push_back({{"id", e.id}, {"channel", e.channel}, {"title", e.n.title}, {"text", e.n.text},
                     {"smallIcon", e.n.smallIcon}, {"largeIcon", e.n.largeIcon},
                     {"fireTime", e.n.fireTime.ToString()}, {"delivered", e.delivered}});
  nlohmann::json j = {{"nextId", s.nextId}, {"items", std::move(items)}};
  // The replace handler swaps invalid UTF-8 in a title or text for a replacement character, where
  // the default would throw.
  PlayerPrefs::SetString(NotificationScheduler::SAVE_KEY, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The pointer leads into the vector, so use it before anything adds or removes entries.
Entry* Find(int id) {
  Load();
  for (Entry& e : S().entries)
    if (e.id == id) return &e;
  return nullptr;
}

bool KnownChannel(const std::string& id) {
  for (const auto& c : S().channels)
    if (c.id == id) return true;
  return false;
}

}  // namespace

// Registering an id again overwrites its settings in place, so ids stay unique.
void NotificationScheduler::RegisterChannel(const NotificationChannel& channel) {
  auto& cs = S().channels;
  for (auto& c : cs)
    if (c.id == channel.id) {
      c = channel;
      return;
    }
  cs.push_back(channel);
}

const std::vector<NotificationChannel>& NotificationScheduler::Channels() { return S().channels; }

int NotificationScheduler::SendNotification(const LocalNotification& n, const std::string& channel) {
  Load();
  if (!KnownChannel(channel)) {
    Log::Warning("notifications: no channel '" + channel + "' is registered");
    return 0;
  }
  State& s = S();
  // With nextId at 5 the entry takes 5 and the counter moves to 6, hence the minus one in the
  // return.
  Entry e{s.nextId++, channel, n, false};
  s.entries.push_back(std::move(e));
  Save();
  return s.nextId - 1;
}

NotificationStatus NotificationScheduler::CheckScheduledNotificationStatus(int id) {
  const Entry* e = Find(id);
  if (!e) return NotificationStatus::Unknown;
  return e->delivered ? NotificationStatus::Delivered : NotificationStatus::Scheduled;
}

void NotificationScheduler::UpdateScheduledNotification(int id, const LocalNotification& n, const std::string& channel) {
  Entry* e = Find(id);
  // A delivered entry is left as it was shown. For a pending one, an unknown channel keeps the old
  // channel while the content still changes.
  if (!e || e->delivered) return;
  e->n = n;
  if (KnownChannel(channel)) e->channel = channel;
  Save();
}

void NotificationScheduler::CancelNotification(int id) {
  Load();
  auto& es = S().entries;
  auto it = std::remove_if(es.begin(), es.end(), [id](const Entry& e) { return e.id == id; });
  if (it == es.end()) return;
  es.erase(it, es.end());
  Save();
}

int NotificationScheduler::DeliverDue() {
  Load();
  State& s = S();
  DateTime now = Clock::Now();
  int shown = 0;
  for (Entry& e : s.entries) {
    // A fire time equal to now counts as due.
    if (e.delivered || e.n.fireTime > now) continue;
    e.delivered = true;
    ++shown;
    if (s.presenter) {
      s.presenter(e.n, e.channel);
      continue;
    }
    std::string why;
    if (!ShowDesktopNotification(e.n.title, e.n.text, &why))
      Log::Info("notification (" + e.channel + "): " + e.n.title + " — " + e.n.text + " [" + why + "]");
  }
  // Saving waits until the loop is over, because Save may erase entries and would invalidate the
  // iteration.
  if (shown > 0) Save();
  return shown;
}

void NotificationScheduler::SetPresenter(std::function<void(const LocalNotification&, const std::string&)> presenter) {
  S().presenter = std::move(presenter);
}

// The presenter survives a reload, but channels must be registered again before the next send.
void NotificationScheduler::Reload() {
  S().loaded = false;
  S().channels.clear();
  Load();
}

int NotificationScheduler::Count() {
  Load();
  return static_cast<int>(S().entries.size());
}

}  // namespace engine
