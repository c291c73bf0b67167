/*
 * Puts the handle calls into effect by looking up the tween's TweenCore afresh each time, so a
 * handle holds no pointer that could go stale. Queries compute their answers from that core, while
 * options write to it directly. Kill, Complete and the building of sequences are passed on to
 * TweenSystem. The Sequence methods mainly choose the time at which a child, gap or callback goes
 * on the timeline.
 */
#include "engine/tween/tween.h"

#include <limits>

#include "engine/core/log.h"

namespace engine {

using detail::TweenCore;

// Serial 0 belongs to a default-built handle and names no tween. Callers must handle null, which
// also comes back when there is no TweenSystem.
detail::TweenCore* TweenHandle::Core() const {
  if (serial_ == 0) return nullptr;
  TweenSystem* s = TweenSystem::Find();
  return s ? s->Resolve(slot_, serial_) : nullptr;
}

bool TweenHandle::IsPlaying() const {
  const TweenCore* c = Core();
  if (!c || c->completed) return false;
  // A nested tween's own playing flag is not consulted. The question climbs through the parents to
  // the outermost sequence, so pausing that one makes all its children answer false.
  if (c->parentSlot != detail::NO_SLOT) {
    const TweenCore* p = TweenSystem::Find()->Resolve(c->parentSlot, c->parentSerial);
    return p && TweenHandle(p->slot, p->serial).IsPlaying();
  }
  return c->playing;
}

bool TweenHandle::IsComplete() const {
  const TweenCore* c = Core();
  return c && c->completed;
}

float TweenHandle::Duration(bool includeLoops) const {
  const TweenCore* c = Core();
  if (!c) return 0.0f;
  if (!includeLoops) return c->duration;
  return c->loops < 0 ? std::numeric_limits<float>::infinity() : c->duration * static_cast<float>(c->loops);
}

// position runs on across loops. With a duration of 2, a position of 5 and 2 completed loops, the
// current loop is at 1. A completed tween answers its full duration, because subtracting all its
// loops would leave 0.
float TweenHandle::Elapsed(bool includeLoops) const {
  const TweenCore* c = Core();
  if (!c) return 0.0f;
  if (includeLoops || c->duration <= 0.0f) return static_cast<float>(c->position);
  if (c->completed) return c->duration;
  return static_cast<float>(c->position - static_cast<double>(c->completedLoops) * c->duration);
}

float TweenHandle::ElapsedPercentage(bool includeLoops) const {
  const float d = Duration(includeLoops);
  if (!IsActive()) return 0.0f;
  // Zero and endless durations cannot be divided by, so these answer 1 only when complete and 0
  // otherwise.
  if (d <= 0.0f || d == std::numeric_limits<float>::infinity()) return IsComplete() ? 1.0f : 0.0f;
  return Elapsed(includeLoops) / d;
}

int TweenHandle::CompletedLoops() const {
  const TweenCore* c = Core();
  return c ? c->completedLoops : 0;
}

float TweenHandle::Delay() const {
  const TweenCore* c = Core();
  return c ? c->delay : 0.0f;
}

void TweenHandle::Kill(bool complete) const {
  if (TweenCore* c = Core()) TweenSystem::Find()->Kill(*c, complete);
}

// A nested tween ignores this, since its sequence drives it, while Kill above accepts one.
void TweenHandle::Complete() const {
  if (TweenCore* c = Core(); c && c->parentSlot == detail::NO_SLOT) TweenSystem::Find()->Complete(*c);
}

// A negative or NaN delay becomes 0. Once the start values are captured the wait is over, so a
// change could no longer take effect.
template <class Self>
Self TweenOptions<Self>::SetDelay(float seconds) const {
  if (auto* c = Core()) {
    if (c->captured) {
      Log::Warning("Tween.SetDelay: the tween has already started; ignored");
    } else {
      c->delay = seconds > 0.0f ? seconds : 0.0f;
      // A nested tween's delay is its place on the timeline, not a wait of its own.
      c->delayLeft = c->parentSlot == detail::NO_SLOT ? c->delay : 0.0f;
    }
  }
  return Me();
}

// Values below -1 are read as -1. The sequence needs a finite length for each child, so an endless
// child is cut to one play.
template <class Self>
Self TweenOptions<Self>::SetLoops(int loops, LoopType type) const {
  if (auto* c = Core()) {
    if (loops == 0) loops = 1;
    if (loops < -1) loops = -1;
    if (loops < 0 && c->parentSlot != detail::NO_SLOT) {
      Log::Warning("Tween.SetLoops: a nested tween cannot loop forever; it plays once");
      loops = 1;
    }
    c->loops = loops;
    c->loopType = type;
  }
  return Me();
}

// Stores a handle rather than the pointer, so the object's end can be noticed later. Passing null
// removes the link.
template <class Self>
Self TweenOptions<Self>::SetLink(const Object* obj) const {
  if (auto* c = Core()) {
    c->hasLink = obj != nullptr;
    c->link = obj ? obj->GetHandle() : Handle{};
  }
  return Me();
}

// The three bodies above are visible only here, so each handle type built on TweenOptions needs
// its own line or calls to them will not link.
template class TweenOptions<Tween>;
template class TweenOptions<Sequence>;

// ---- sequences ----

namespace {
TweenCore* SequenceCore(const TweenHandle& h, uint32_t slot, uint32_t serial) {
  (void)h;
  TweenSystem* s = TweenSystem::Find();
  TweenCore* c = s ? s->Resolve(slot, serial) : nullptr;
  // A Sequence can be built from any slot and serial, so the kind is checked before timeline
  // fields are used.
  return c && c->kind == detail::TweenKind::Sequence ? c : nullptr;
}
TweenCore* ChildCore(const TweenHandle& t) {
  TweenSystem* s = TweenSystem::Find();
  TweenCore* c = s ? s->Resolve(t.slot(), t.serial()) : nullptr;
  if (!c) Log::Warning("Sequence: the tween to add is not active; ignored");
  return c;
}
}  // namespace

// The current duration is the child's start: on a 2 second timeline it begins at 2.
Sequence Sequence::Append(const TweenHandle& t) const {
  TweenCore* s = SequenceCore(*this, slot_, serial_);
  TweenCore* c = s ? ChildCore(t) : nullptr;
  if (c) TweenSystem::Find()->AddToSequence(*s, *c, s->duration, true);
  return *this;
}

Sequence Sequence::Prepend(const TweenHandle& t) const {
  TweenCore* s = SequenceCore(*this, slot_, serial_);
  TweenCore* c = s ? ChildCore(t) : nullptr;
  // A child that will be refused must not open a gap first, so these cases go straight to
  // AddToSequence for its warning.
  if (!c || c == s || s->captured || c->parentSlot != detail::NO_SLOT || c->captured) {
    if (c) TweenSystem::Find()->AddToSequence(*s, *c, 0.0f, false);  // reports why it is refused
    return *this;
  }
  TweenSystem* sys = TweenSystem::Find();
  const float span = detail::NestedSpan(*c);
  // Room is made before the child goes in at 0. In the other order the child would be shifted
  // along with the rest. With a span of 1.5, an entry at 0.5 moves to 2.
  sys->AddInterval(*s, span, true);
  sys->AddToSequence(*s, *c, 0.0f, false);
  return *this;
}

// Uses the start time of the last append, not the end of the timeline, so both run side by side.
Sequence Sequence::Join(const TweenHandle& t) const {
  TweenCore* s = SequenceCore(*this, slot_, serial_);
  TweenCore* c = s ? ChildCore(t) : nullptr;
  if (c) TweenSystem::Find()->AddToSequence(*s, *c, s->lastAppendTime, false);
  return *this;
}

Sequence Sequence::Insert(float seconds, const TweenHandle& t) const {
  TweenCore* s = SequenceCore(*this, slot_, serial_);
  TweenCore* c = s ? ChildCore(t) : nullptr;
  if (c) TweenSystem::Find()->AddToSequence(*s, *c, seconds, false);
  return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
  if (TweenCore* s = SequenceCore(*this, slot_, serial_)) TweenSystem::Find()->AddInterval(*s, seconds, false);
  return *this;
}

Sequence Sequence::PrependInterval(float seconds) const {
  if (TweenCore* s = SequenceCore(*this, slot_, serial_)) TweenSystem::Find()->AddInterval(*s, seconds, true);
  return *this;
}

// The callback is placed at the duration as it stands now, so tweens appended later play after it.
Sequence Sequence::AppendCallback(std::function<void()> cb) const {
  if (TweenCore* s = SequenceCore(*this, slot_, serial_))
    TweenSystem::Find()->AddCallback(*s, s->duration, std::move(cb), false);
  return *this;
}

Sequence Sequence::PrependCallback(std::function<void()> cb) const {
  if (TweenCore* s = SequenceCore(*this, slot_, serial_)) TweenSystem::Find()->AddCallback(*s, 0.0f, std::move(cb), true);
  return *this;
}

Sequence Sequence::InsertCallback(float seconds, std::function<void()> cb) const {
  if (TweenCore* s = SequenceCore(*this, slot_, serial_))
    TweenSystem::Find()->AddCallback(*s, seconds, std::move(cb), false);
  return *this;
}

}  // namespace engine
