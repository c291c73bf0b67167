// Lifecycle order, activation and component queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/engine/core/probe.h"

using namespace engine;
using coretest::AddProbe;
using coretest::Journal;
using coretest::Probe;

namespace {

constexpr float FIXED = 0.02f;  // one frame of exactly one fixed step

// Constructing rt makes it the current runtime, which is how GameObject::Create finds it without
// being handed it. Members are destroyed in reverse order, so j has to stay declared above rt.
class Lifecycle : public ::testing::Test {
 protected:
  Journal j;  // outlives the runtime, whose teardown still reports OnDisable/OnDestroy
  Runtime rt;
};

TEST_F(Lifecycle, FirstFramesRunInEngineOrder) {
  auto* go = GameObject::Create("a");
  AddProbe(go, j, "a");
  // Awake and OnEnable have already run by the time AddProbe returns, with no frame stepped. Start
  // is held back until the first Step, where it comes ahead of the first FixedUpdate.
  EXPECT_EQ(j.Join(), "a.Awake a.OnEnable");
  j.Clear();
  rt.Step(FIXED);
  EXPECT_EQ(j.Join(), "a.Start a.FixedUpdate a.Update a.LateUpdate");
  j.Clear();
  rt.Step(FIXED);
  EXPECT_EQ(j.Join(), "a.FixedUpdate a.Update a.LateUpdate");
  j.Clear();
  rt.Step(0.001f);  // too short for a fixed step
  EXPECT_EQ(j.Join(), "a.Update a.LateUpdate");
}

TEST_F(Lifecycle, PlainAddComponentAwakesAtOnceOnAnActiveObject) {
  auto* go = GameObject::Create("a");
  auto* p = go->AddComponent<Probe>();
  // valueSeenInAwake reads -1 until Awake has run and then holds what value was at that moment. A
  // 0 therefore proves that Awake ran inside AddComponent, before a caller could set any field.
  EXPECT_EQ(p->valueSeenInAwake, 0);
  EXPECT_TRUE(p->isActiveAndEnabled());
  auto* hidden = GameObject::Create("b");
  hidden->SetActive(false);
  auto* q = hidden->AddComponent<Probe>();
  EXPECT_EQ(q->valueSeenInAwake, -1);  // no Awake until the object is active
  EXPECT_FALSE(q->isActiveAndEnabled());
}

TEST_F(Lifecycle, DisabledBehaviourAwakesButDoesNotStartOrUpdate) {
  auto* go = GameObject::Create("a");
  go->SetActive(false);
  auto* p = AddProbe(go, j, "a");
  // Disabling must come before the activation below: an enabled behaviour would get OnEnable
  // together with its Awake, and the journal would not show the two apart.
  p->set_enabled(false);
  go->SetActive(true);
  EXPECT_EQ(j.Join(), "a.Awake");
  rt.Step(FIXED);
  rt.Step(FIXED);
  EXPECT_EQ(j.Join(), "a.Awake");
  // OnEnable fires inside this call, while Start still waits for the next Step, although two
  // frames have passed since Awake.
  p->set_enabled(true);
  EXPECT_EQ(j.Join(), "a.Awake a.OnEnable");
  j.Clear();
  rt.Step(FIXED);
  EXPECT_EQ(j.Join(), "a.Start a.FixedUpdate a.Update a.LateUpdate");
}

TEST_F(Lifecycle, EnableAndActivationTogglesPairUpAndAwakeStartRunOnce) {
  auto* go = GameObject::Create("a");
  auto* p = AddProbe(go, j, "a");
  rt.Step(FIXED);
  // Drops the first Awake, OnEnable and Start, so the zero counts further down prove that none of
  // the toggles repeats Awake or Start.
  j.Clear();
  p->set_enabled(false);
  p->set_enabled(false);  // no second OnDisable
  rt.Step(FIXED);
  EXPECT_EQ(j.Join(), "a.OnDisable");
  p->set_enabled(true);
  go->SetActive(false);
  go->SetActive(false);
  rt.Step(FIXED);
  go->SetActive(true);
  rt.Step(FIXED);
  // The frames stepped while the behaviour was disabled, or its object inactive, add nothing. The
  // three passes at the end come from the last Step alone, and the repeated set_enabled and
  // SetActive calls leave no trace.
  EXPECT_EQ(j.Join(), "a.OnDisable a.OnEnable a.OnDisable a.OnEnable a.FixedUpdate a.Update a.LateUpdate");
  EXPECT_EQ(j.Count("a.Awake"), 0);
  EXPECT_EQ(j.Count("a.Start"), 0);
  // Disabling while the object is inactive is silent; re-activation then skips OnEnable.
  j.Clear();
  // The single OnDisable comes from this call. By the time the behaviour itself is disabled it is
  // already off, and switching the object on again does not override its own disabled flag.
  go->SetActive(false);
  p->set_enabled(false);
  go->SetActive(true);
  EXPECT_EQ(j.Join(), "a.OnDisable");
}

TEST_F(Lifecycle, StartRunsBeforeTheFirstFixedUpdateEvenWithoutAnUpdate) {
  auto* go = GameObject::Create("a");
  AddProbe(go, j, "a");
  j.Clear();
  // A frame of 0.04 s holds two fixed steps of 0.02 s. Start runs once, ahead of both, and Update
  // and LateUpdate still run once for the whole frame.
  rt.Step(FIXED * 2);
  EXPECT_EQ(j.Join(), "a.Start a.FixedUpdate a.FixedUpdate a.Update a.LateUpdate");
}

// Behaviours with only some passes of their own: the frame skips the passes they leave to the
// base, and never the ones they (or a type between) override.
struct PassJournal : Behaviour {
  Journal* j = nullptr;
  std::string label;
  void Note(const char* what) { j->Add(label + "." + what); }
};
struct LateOnly : PassJournal {
  void Start() override { Note("Start"); }
  void LateUpdate() override { Note("LateUpdate"); }
};
struct FixedOnly : PassJournal {
  void FixedUpdate() override { Note("FixedUpdate"); }
};
// Inherits FixedUpdate from the type between it and the base and adds Update. It guards against a
// check that looks only at the most derived type and would then skip the inherited pass.
struct FixedThenUpdate : FixedOnly {
  void Update() override { Note("Update"); }
};

TEST_F(Lifecycle, PassesLeftToTheBaseAreSkippedAndOwnOnesStillRun) {
  // The fields are set after AddComponent has already run the wake-up callbacks. That is early
  // enough here, because these types record nothing before Start.
  auto add = [&](auto* b, const char* label) {
    b->j = &j;
    b->label = label;
  };
  add(GameObject::Create("l")->AddComponent<LateOnly>(), "l");
  add(GameObject::Create("f")->AddComponent<FixedOnly>(), "f");
  add(GameObject::Create("u")->AddComponent<FixedThenUpdate>(), "u");
  auto* plain = GameObject::Create("p")->AddComponent<Behaviour>();
  plain->Update();  // a direct call to a base pass does nothing, as before
  for (int frame = 0; frame < 3; ++frame) {
    j.Clear();
    rt.Step(FIXED);
    // A pass goes through all behaviours before the next pass begins, so l.LateUpdate comes last
    // although l was made first. Only frame 0 has l.Start; the plain Behaviour on p adds no line
    // in any frame.
    EXPECT_EQ(j.Join(), frame == 0 ? "l.Start f.FixedUpdate u.FixedUpdate u.Update l.LateUpdate"
                                   : "f.FixedUpdate u.FixedUpdate u.Update l.LateUpdate")
        << "frame " << frame;
  }
}

TEST_F(Lifecycle, BuildDefersAwakeUntilFieldsAreSet) {
  // Between BeginBuild and EndBuild, new components get no Awake even on active objects. That
  // leaves time to set journal, label and value, which Awake would otherwise see at their
  // defaults.
  rt.BeginBuild();
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child", root->transform());
  auto* hidden = GameObject::Create("hidden", root->transform());
  hidden->SetActive(false);
  auto* rp = root->AddComponent<Probe>();
  auto* cp = child->AddComponent<Probe>();
  auto* hp = hidden->AddComponent<Probe>();
  for (auto [p, label] : {std::pair{rp, "r"}, std::pair{cp, "c"}, std::pair{hp, "h"}}) {
    p->journal = &j;
    p->label = label;
    p->value = 7;
  }
  EXPECT_TRUE(j.lines.empty());
  rt.EndBuild(root);
  // The parent wakes before its child, and each gets Awake and OnEnable as a pair before the next
  // one's turn. The inactive object is passed over and wakes at once when it is activated after
  // the build.
  EXPECT_EQ(j.Join(), "r.Awake r.OnEnable c.Awake c.OnEnable");
  EXPECT_EQ(rp->valueSeenInAwake, 7);
  EXPECT_EQ(cp->valueSeenInAwake, 7);
  hidden->SetActive(true);
  EXPECT_EQ(hp->valueSeenInAwake, 7);
  EXPECT_EQ(j.Join(), "r.Awake r.OnEnable c.Awake c.OnEnable h.Awake h.OnEnable");
}

TEST_F(Lifecycle, NestedBuildsRunAtTheOutermostEnd) {
  rt.BeginBuild();
  auto* a = GameObject::Create("a");
  auto* pa = a->AddComponent<Probe>();
  pa->journal = &j;
  rt.BeginBuild();
  auto* b = GameObject::Create("b");
  auto* pb = b->AddComponent<Probe>();
  pb->journal = &j;
  pb->label = "b";
  // The inner end only closes its own level, so b keeps waiting although it was named here. It
  // wakes with the outer EndBuild(a), even though b is not a child of a.
  rt.EndBuild(b);
  EXPECT_TRUE(j.lines.empty());
  rt.EndBuild(a);
  EXPECT_EQ(j.Count("p.Awake"), 1);
  EXPECT_EQ(j.Count("b.Awake"), 1);
  EXPECT_FALSE(rt.building());
}

TEST_F(Lifecycle, ComponentAddedDuringABuildToAnExistingObjectAwakesAtTheEnd) {
  auto* host = GameObject::Create("host");
  rt.BeginBuild();
  auto* p = host->AddComponent<Probe>();
  p->journal = &j;
  p->value = 3;
  // There is no new tree to name, so the root is null. The component added to the existing host
  // was still remembered as waiting, and wakes here with value already 3.
  rt.EndBuild(nullptr);
  EXPECT_EQ(j.Join(), "p.Awake p.OnEnable");
  EXPECT_EQ(p->valueSeenInAwake, 3);
}

TEST_F(Lifecycle, LiveObjectsToggledDuringABuildKeepTheirCallbacks) {
  auto* live = GameObject::Create("live");
  auto* lp = AddProbe(live, j, "live");
  auto* sleeper = GameObject::Create("sleeper");
  sleeper->SetActive(false);
  auto* sp = AddProbe(sleeper, j, "sleeper");
  sp->value = 4;
  j.Clear();
  rt.BeginBuild();
  // A build holds back only first wake-ups. The live probe has had its Awake, so its OnDisable and
  // OnEnable run straight away, while the sleeper's activation below is recorded but stays silent
  // until EndBuild.
  live->SetActive(false);
  EXPECT_EQ(j.Join(), "live.OnDisable");
  live->SetActive(true);
  sleeper->SetActive(true);  // never awoken: waits for the end of the build
  EXPECT_EQ(j.Join(), "live.OnDisable live.OnEnable");
  rt.EndBuild(nullptr);
  EXPECT_EQ(j.Join(), "live.OnDisable live.OnEnable sleeper.Awake sleeper.OnEnable");
  EXPECT_TRUE(lp->isActiveAndEnabled());
  EXPECT_EQ(sp->valueSeenInAwake, 4);
}

TEST_F(Lifecycle, BehaviourMadeDuringUpdateStartsNextFrame) {
  auto* go = GameObject::Create("spawner");
  auto* spawner = AddProbe(go, j, "s");
  spawner->onUpdate = [&](Probe& self) {
    self.onUpdate = nullptr;
    AddProbe(GameObject::Create("late"), j, "n");
  };
  rt.Step(FIXED);
  // Leaves only the second frame in the journal. There n.Start comes after s.FixedUpdate: a
  // behaviour starts just before its own first FixedUpdate, not in a round of Starts ahead of
  // everyone's passes.
  j.Clear();
  rt.Step(FIXED);
  // Made in the first frame's Update: awake at once, but no LateUpdate in that frame.
  EXPECT_EQ(j.Join(), "s.FixedUpdate n.Start n.FixedUpdate s.Update n.Update s.LateUpdate n.LateUpdate");
}

TEST_F(Lifecycle, BehaviourMadeDuringUpdateSkipsTheRestOfThatFrame) {
  auto* go = GameObject::Create("spawner");
  auto* spawner = AddProbe(go, j, "s");
  spawner->onUpdate = [&](Probe& self) {
    self.onUpdate = nullptr;
    AddProbe(GameObject::Create("late"), j, "n");
  };
  j.Clear();
  rt.Step(FIXED);
  // n.Awake and n.OnEnable land between s.Update and s.LateUpdate because they run inside the
  // spawner's Update. Nothing more of n follows, so behaviours added during a frame must not join
  // its remaining passes.
  EXPECT_EQ(j.Join(), "s.Start s.FixedUpdate s.Update n.Awake n.OnEnable s.LateUpdate");
}

// Each pass calls its behaviours in the order they woke, whatever comes and goes between
// frames and inside a pass: one destroyed by another's Update is not called, a disabled one
// keeps its place for when it is enabled again, a new one joins at the end.
TEST_F(Lifecycle, PassesKeepWakeOrderWhileBehavioursComeAndGo) {
  std::vector<Probe*> p;
  for (const char* label : {"a", "b", "c", "d"}) {
    p.push_back(AddProbe(GameObject::Create(label), j, label));
    auto* late = GameObject::Create("late")->AddComponent<LateOnly>();  // between them, no Update
    late->j = &j;
    late->label = std::string(label) + "L";
  }
  rt.Step(FIXED);
  auto frame = [&] {
    j.Clear();
    rt.Step(FIXED);
    std::string out;
    // The leading dot matters: ".Update" does not match "a.FixedUpdate", so fixed passes, Start
    // and the enable callbacks are all filtered out.
    for (auto& line : j.lines)
      if (line.find(".Update") != std::string::npos || line.find(".LateUpdate") != std::string::npos)
        out += (out.empty() ? "" : " ") + line;
    return out;
  };
  EXPECT_EQ(frame(), "a.Update b.Update c.Update d.Update a.LateUpdate aL.LateUpdate b.LateUpdate bL.LateUpdate "
                     "c.LateUpdate cL.LateUpdate d.LateUpdate dL.LateUpdate");
  // Removes c while the Update pass is still walking the list. The pass must neither call c nor
  // skip d, which comes right after it. cL survives because it sits on an object of its own.
  p[1]->onUpdate = [&](Probe& self) {
    self.onUpdate = nullptr;
    rt.DestroyImmediate(p[2]->gameObject());
  };
  p[0]->set_enabled(false);
  EXPECT_EQ(frame(), "b.Update d.Update aL.LateUpdate b.LateUpdate bL.LateUpdate cL.LateUpdate d.LateUpdate dL.LateUpdate");
  p[0]->set_enabled(true);
  AddProbe(GameObject::Create("e"), j, "e");
  // This frame goes unchecked and lets e get its first frame over with. The next one must show a
  // back in its old place ahead of aL, not behind the newcomer e.
  frame();
  EXPECT_EQ(frame(), "a.Update b.Update d.Update e.Update a.LateUpdate aL.LateUpdate b.LateUpdate bL.LateUpdate "
                     "cL.LateUpdate d.LateUpdate dL.LateUpdate e.LateUpdate");
}

// ---- activation ----

TEST_F(Lifecycle, ActiveSelfAndActiveInHierarchyStaySeparate) {
  auto* root = GameObject::Create("root");
  auto* mid = GameObject::Create("mid", root->transform());
  auto* leaf = GameObject::Create("leaf", mid->transform());
  auto* lp = AddProbe(leaf, j, "leaf");
  struct Step {
    GameObject* target;
    bool active;
    bool leafSelf, leafHierarchy;
  };
  // The steps build on each other. After the third, root is on again but mid is still off, so leaf
  // stays inactive in the hierarchy. Only the last step has all three on.
  const Step steps[] = {{root, false, true, false}, {mid, false, true, false}, {root, true, true, false},
                        {leaf, false, false, false}, {mid, true, false, false}, {leaf, true, true, true}};
  for (const auto& s : steps) {
    s.target->SetActive(s.active);
    SCOPED_TRACE(s.target->name + (s.active ? " on" : " off"));
    EXPECT_EQ(leaf->activeSelf(), s.leafSelf);
    EXPECT_EQ(leaf->activeInHierarchy(), s.leafHierarchy);
    EXPECT_EQ(lp->isActiveAndEnabled(), s.leafHierarchy);
  }
  // Six steps give just two changes of the effective state: off at the first and on at the last.
  // The four between flip flags without a callback, since leaf was inactive before and after each.
  EXPECT_EQ(j.Join(), "leaf.Awake leaf.OnEnable leaf.OnDisable leaf.OnEnable");
}

TEST_F(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
  auto* off = GameObject::Create("off");
  off->SetActive(false);
  auto* go = GameObject::Create("go");
  AddProbe(go, j, "go");
  j.Clear();
  // Neither object's own flag changes here. Moving under an inactive parent is enough to run
  // OnDisable, and moving back out runs OnEnable.
  go->transform()->SetParent(off->transform());
  EXPECT_TRUE(go->activeSelf());
  EXPECT_FALSE(go->activeInHierarchy());
  go->transform()->SetParent(nullptr);
  EXPECT_TRUE(go->activeInHierarchy());
  EXPECT_EQ(j.Join(), "go.OnDisable go.OnEnable");
  // A child made under an inactive parent waits for it.
  auto* child = GameObject::Create("child", off->transform());
  auto* cp = AddProbe(child, j, "child");
  EXPECT_EQ(cp->valueSeenInAwake, -1);
  off->SetActive(true);
  EXPECT_EQ(j.Count("child.Awake"), 1);
}

TEST_F(Lifecycle, SetActiveFromInsideCallbacksLeavesAConsistentState) {
  struct Case {
    const char* name;
    std::function<void(Probe&, GameObject* parent)> arm;
    bool expectActive;
  };
  const Case cases[] = {
      {"OnEnable deactivates itself",
       [](Probe& p, GameObject*) { p.onEnable = [](Probe& s) { s.gameObject()->SetActive(false); }; }, false},
      {"OnEnable deactivates the parent",
       [](Probe& p, GameObject* parent) { p.onEnable = [parent](Probe&) { parent->SetActive(false); }; }, false},
      {"Awake disables the behaviour",
       [](Probe& p, GameObject*) { p.onAwake = [](Probe& s) { s.set_enabled(false); }; }, true},
      {"OnEnable toggles twice",
       [](Probe& p, GameObject*) {
         p.onEnable = [](Probe& s) {
           s.onEnable = nullptr;
           s.gameObject()->SetActive(false);
           s.gameObject()->SetActive(true);
         };
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal local;
    auto* parent = GameObject::Create("parent");
    auto* go = GameObject::Create("go", parent->transform());
    // Keeps AddProbe from waking the probe, so the case can install its hook before the first
    // Awake and OnEnable happen in SetActive(true) below.
    go->SetActive(false);
    auto* p = AddProbe(go, local, "p");
    c.arm(*p, parent);
    go->SetActive(true);
    // When Awake disables the behaviour, the object itself stays active, so true is expected here
    // although the probe never gets OnEnable and its balance is 0. The double toggle gives two
    // OnEnable and one OnDisable, a balance of 1.
    EXPECT_EQ(go->activeInHierarchy(), c.expectActive);
    // Every OnEnable is matched by an OnDisable unless it is still enabled and active.
    int balance = local.Count("p.OnEnable") - local.Count("p.OnDisable");
    EXPECT_EQ(balance, p->isActiveAndEnabled() ? 1 : 0);
    EXPECT_EQ(local.Count("p.Awake"), 1);
    rt.Step(FIXED);
    EXPECT_EQ(local.Count("p.Update"), p->isActiveAndEnabled() ? 1 : 0);
    // The local journal ends with this iteration, so the probe lets go of it first. Destroying the
    // parent then takes go along, and the next case begins without leftovers.
    p->journal = nullptr;
    Runtime::Current()->DestroyImmediate(parent);
  }
}

TEST_F(Lifecycle, OnDisableReactivatingDuringDeactivationIsSafe) {
  auto* go = GameObject::Create("go");
  auto* p = AddProbe(go, j, "p");
  // The hook runs while SetActive(false) is still at work, so the activation is nested inside the
  // deactivation. The inner call must win: two OnEnable and one OnDisable leave a balance of 1.
  p->onDisable = [](Probe& s) {
    s.onDisable = nullptr;
    s.gameObject()->SetActive(true);
  };
  go->SetActive(false);
  EXPECT_TRUE(go->activeSelf());
  EXPECT_TRUE(go->activeInHierarchy());
  EXPECT_TRUE(p->isActiveAndEnabled());
  EXPECT_EQ(j.Count("p.OnEnable") - j.Count("p.OnDisable"), 1);
}

TEST_F(Lifecycle, ApplicationCallbacksReachEveryAwokenBehaviour) {
  struct AppProbe : Behaviour {
    std::string seen;
    void OnApplicationPause(bool p) override { seen += p ? "P" : "p"; }
    void OnApplicationFocus(bool f) override { seen += f ? "F" : "f"; }
    void OnApplicationQuit() override { seen += "Q"; }
  };
  auto* a = GameObject::Create("a")->AddComponent<AppProbe>();
  rt.SetPaused(true);
  rt.SetFocus(false);
  rt.Quit();
  rt.Quit();
  // A capital stands for true and a small letter for false; the second Quit adds nothing. No frame
  // was stepped, so these callbacks need only Awake, not Start.
  EXPECT_EQ(a->seen, "PfQ");
  EXPECT_TRUE(rt.isQuitting());
}

// ---- queries ----

TEST_F(Lifecycle, ComponentQueriesRespectActivityAndPendingDestroy) {
  struct Marker : Behaviour {};
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child", root->transform());
  auto* grand = GameObject::Create("grand", child->transform());
  auto* m = grand->AddComponent<Marker>();
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), m);
  // The upward search begins at the component's own object, so it finds grand's transform and not
  // child's. GetComponent, by contrast, looks at one object only, which is why child has no
  // Marker.
  EXPECT_EQ(m->GetComponentInParent<Transform>(), grand->transform());
  EXPECT_EQ(grand->GetComponentInParent<Marker>(), m);
  EXPECT_EQ(child->GetComponent<Marker>(), nullptr);
  // Switching off the object in the middle hides the marker below it from the default queries,
  // though grand's own flag is still on. Passing true includes inactive objects.
  child->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(true), m);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 0u);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 1u);
  EXPECT_TRUE(FindObjectsOfType<Marker>().empty());
  EXPECT_EQ(FindObjectOfType<Marker>(true), m);
  child->SetActive(true);
  EXPECT_EQ(FindObjectOfType<Marker>(), m);
  Object::Destroy(m);
  EXPECT_EQ(grand->GetComponent<Marker>(), nullptr);  // already hidden before the frame ends
  EXPECT_TRUE(FindObjectsOfType<Marker>().empty());
}

}  // namespace
