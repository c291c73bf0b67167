#pragma once
// The movement behaviour machine of one character: behaviours joined by condition-guarded
// transitions. Each tick the active behaviour may hand over, and whichever behaviour is
// active afterwards moves the character in that same tick.
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/math.h"

namespace engine {
class CharacterController;
}

namespace game {

class Character;
class Transition;

/// What a character moves through.
class IMovable {
 public:
  virtual ~IMovable() = default;
  engine::Event<Character*> OnStandingStill;  ///< the character stood still this tick
  engine::Event<Character*> OnMoving;         ///< the character moved this tick
  /// One tick.
  virtual void Move() = 0;
};

class CharacterBehaviour {
 public:
  explicit CharacterBehaviour(Character* owner) : character(owner) {}
  virtual ~CharacterBehaviour();
  CharacterBehaviour(const CharacterBehaviour&) = delete;
  CharacterBehaviour& operator=(const CharacterBehaviour&) = delete;

  Character* GetCharacter() const { return character; }
  std::vector<std::unique_ptr<Transition>>& Transitions() { return transitions; }
  /// Appends an outgoing transition; conditions are asked in the order added.
  Transition* AddTransition(std::unique_ptr<Transition> t);

  /// Entered through a transition.
  virtual void OnStart() {}
  /// Left through a transition.
  virtual void OnExit() {}
  /// The behaviour to run this tick: the end of the first transition whose condition holds
  /// (after this one's OnExit and that one's OnStart), or this one.
  CharacterBehaviour* GetNextBehaviour();

 protected:
  Character* character;
  std::vector<std::unique_ptr<Transition>> transitions;
};

class MoveBehaviour : public CharacterBehaviour {
 public:
  explicit MoveBehaviour(Character* owner);

  engine::Event<Character*> OnStandingStill;
  engine::Event<Character*> OnMoving;

  /// A point or a velocity, depending on the behaviour.
  virtual engine::Vector3 GetNextPosition() = 0;
  /// One tick; the base stores the owner's position in previousPosition.
  virtual void Move();
  /// Reports this tick's movement: events, smoke and the Run bool.
  void SetMovingState(bool isMoving);
  /// A smoke puff at `position`, at most one per TIME_PRODUCE_SMOKE_WHEN_MOVING while moving.
  void SpawnSmoke(engine::Vector3 position);

  engine::CharacterController* characterController = nullptr;  ///< the owner's controller, or none
  float lastProducedSmokeTime;                                  ///< seconds of game time; lowest float while still
  engine::Vector3 previousPosition;                             ///< owner's position at the start of this move
};

class Transition {
 public:
  Transition(CharacterBehaviour* from, CharacterBehaviour* to) : start(from), end(to) {}
  virtual ~Transition() = default;
  CharacterBehaviour* Start() const { return start; }
  CharacterBehaviour* End() const { return end; }
  virtual bool IsConditionFullfilled() = 0;

 protected:
  CharacterBehaviour* start;
  CharacterBehaviour* end;
};

class MoverFSM : public IMovable {
 public:
  /// Builds the behaviour set for the owner's role and player flag; element 0 starts.
  explicit MoverFSM(Character* owner);
  /// A machine over given behaviours (tests, special movers); element 0 starts.
  MoverFSM(Character* owner, std::vector<std::unique_ptr<MoveBehaviour>> behaviours);
  ~MoverFSM() override;

  void Move() override;

  MoveBehaviour* ActiveMoveBehaviour() const { return activeMoveBehaviour; }
  const std::vector<MoveBehaviour*>& MoveBehaviours() const { return moveBehaviours; }

  /// Builds the behaviours of a character: the listed ones first, then any reachable only
  /// through transitions (owned here too).
  static std::vector<std::unique_ptr<MoveBehaviour>> GetMoveBehaviours(Character* owner, size_t& listed);
  /// The player under its own control (a zombie of a level not played as the monster walks by itself).
  static bool SteeredByHand(const Character* owner);

 private:
  void Adopt(std::vector<std::unique_ptr<MoveBehaviour>> behaviours, size_t listed);

  Character* character;
  std::vector<MoveBehaviour*> moveBehaviours;
  MoveBehaviour* activeMoveBehaviour = nullptr;
  std::vector<std::unique_ptr<MoveBehaviour>> owned_;
  std::vector<engine::Subscription> relays_;
};

}  // namespace game
