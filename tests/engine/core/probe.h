#pragma once
// A behaviour that writes every lifecycle call into a shared journal, with optional hooks so a
// test can act from inside a callback.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace coretest {

struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& s) { lines.push_back(s); }
  std::string Join() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
  int Count(const std::string& s) const {
    int n = 0;
    for (const auto& l : lines) n += l == s;
    return n;
  }
  void Clear() { lines.clear(); }
};

class Probe : public engine::Behaviour {
 public:
  using Hook = std::function<void(Probe&)>;
  Journal* journal = nullptr;
  std::string label = "p";
  int value = 0;              ///< a field set after AddComponent, read back in Awake
  int valueSeenInAwake = -1;  ///< what Awake saw of `value`
  Hook onAwake, onEnable, onStart, onUpdate, onLateUpdate, onFixedUpdate, onDisable, onDestroy;

  void Awake() override {
    valueSeenInAwake = value;
    Note("Awake", onAwake);
  }
  void OnEnable() override { Note("OnEnable", onEnable); }
  void Start() override { Note("Start", onStart); }
  void Update() override { Note("Update", onUpdate); }
  void LateUpdate() override { Note("LateUpdate", onLateUpdate); }
  void FixedUpdate() override { Note("FixedUpdate", onFixedUpdate); }
  void OnDisable() override { Note("OnDisable", onDisable); }
  void OnDestroy() override { Note("OnDestroy", onDestroy); }

 private:
  void Note(const char* what, const Hook& hook) {
    if (journal) journal->Add(label + "." + what);
    if (hook) hook(*this);
  }
};

/// Adds a probe; building around it so the label and journal are set before Awake runs.
inline Probe* AddProbe(engine::GameObject* go, Journal& j, const std::string& label) {
  auto* rt = engine::Runtime::Current();
  rt->BeginBuild();
  auto* p = go->AddComponent<Probe>();
  p->journal = &j;
  p->label = label;
  rt->EndBuild(go);
  return p;
}

}  // namespace coretest
