#pragma once
// The pooled record behind every tween handle. Game code never touches it directly: it is
// reached through Tween / Sequence handles, which check the record is still the same tween.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/tween/ease.h"

namespace engine {

enum class LoopType : uint8_t {
  Restart,      ///< each loop starts again from the start value
  Yoyo,         ///< every other loop plays backwards
  Incremental,  ///< each loop continues from where the last ended (sequences: as Restart)
};

enum class RotateMode : uint8_t {
  Fast,           ///< shortest way to the target rotation (never beyond 180 degrees)
  FastBeyond360,  ///< interpolates the Euler angles, so 720 on y makes two full turns
  WorldAxisAdd,   ///< adds the Euler angles around world axes (full turns kept)
  LocalAxisAdd,   ///< adds the Euler angles around local axes (full turns kept)
};

enum class PathType : uint8_t {
  Linear,      ///< straight segments, constant speed along the path
  CatmullRom,  ///< smooth curve through the waypoints, speed per segment by its length
};

namespace detail {

enum class TweenKind : uint8_t {
  Callback,  // nothing to move: delayed calls
  Float, Int, Vector2, Vector3, Color,
  Position, LocalPosition, Rotation, LocalRotation, LookAt, Scale,
  PunchPosition, PunchScale, PunchRotation, Jump, Path, LocalPath,
  Sequence,
};

inline constexpr uint32_t NO_SLOT = 0xffffffffu;

/// One entry of a sequence timeline: a nested tween or a callback.
struct SequenceItem {
  float time = 0;            ///< start on the sequence's timeline, seconds [Limit: >= 0]
  uint32_t slot = NO_SLOT;   ///< nested tween's pool slot; NO_SLOT for a callback
  uint32_t serial = 0;       ///< nested tween's serial when it was added
  std::function<void()> callback;
};

struct TweenCore {
  // Identity and ownership.
  uint32_t slot = 0;                 ///< index in the pool
  uint32_t serial = 0;               ///< unique per created tween; 0 = free record
  TweenKind kind = TweenKind::Callback;
  uint32_t parentSlot = NO_SLOT;     ///< owning sequence, NO_SLOT when top level
  uint32_t parentSerial = 0;         ///< owning sequence's serial

  // State.
  bool alive = false;                ///< false once killed (the record waits to be recycled)
  bool playing = true;               ///< not paused
  bool captured = false;             ///< start values read
  bool started = false;              ///< OnStart fired
  bool completed = false;            ///< reached the end of its last loop
  double position = 0;               ///< seconds played after the delay, all loops [Limit: >= 0]
  int completedLoops = 0;            ///< loops finished so far [Limit: >= 0]
  uint32_t resetCount = 0;           ///< bumped by Rewind/Restart so callbacks can tell

  // Options.
  float duration = 0;                ///< one loop, seconds (units per second until start when speed based) [Limit: >= 0]
  float delay = 0;                   ///< seconds before the first start [Limit: >= 0]
  float delayLeft = 0;               ///< seconds of delay still to wait [Limit: >= 0]
  float timeScale = 1;               ///< this tween's own speed factor [Limit: >= 0]
  float overshoot = DEFAULT_OVERSHOOT;  ///< Back ease overshoot
  int loops = 1;                     ///< -1 for endless [Limit: -1 or >= 1]
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool autoKill = true;              ///< killed on completion
  bool unscaled = false;             ///< advanced by unscaled time
  bool relative = false;             ///< end value read as an offset from the start value
  bool speedBased = false;           ///< duration read as units (or degrees) per second
  bool hasLink = false;              ///< killed silently once `link` is gone
  Handle link;                       ///< engine object whose life bounds the tween
  const void* target = nullptr;      ///< key for Tweens::Kill / IsTweening
  int id = 0;                        ///< key for Tweens::KillById (0 = none)

  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill, onRewind;

  // Values (which ones are used depends on `kind`).
  Ref<Transform> transform;
  int axis = -1;                     ///< -1 all axes, 0..2 a single axis
  RotateMode rotateMode = RotateMode::Fast;
  Vector3 vStart, vEnd, vParam;      ///< start, end and kind parameter (punch, look-at up)
  Color cStart, cEnd;
  Quaternion qStart, qEnd;
  bool hasPresetStart = false;       ///< start given by the caller (virtual floats)
  std::function<float()> getFloat;
  std::function<void(float)> setFloat;
  std::function<int()> getInt;
  std::function<void(int)> setInt;
  std::function<Vector2()> getVector2;
  std::function<void(Vector2)> setVector2;
  std::function<Vector3()> getVector3;
  std::function<void(Vector3)> setVector3;
  std::function<Color()> getColor;
  std::function<void(Color)> setColor;
  int vibrato = 10;                  ///< punch oscillations [Limit: >= 1]
  float elasticity = 1;              ///< punch swing back past the start [Limit: 0..1]
  float jumpPower = 0;               ///< jump height above the straight line, units
  int numJumps = 1;                  ///< hops [Limit: >= 1]
  std::vector<Vector3> waypoints;    ///< path as given (start excluded)
  std::vector<Vector3> pathPoints;   ///< path with the start position first
  std::vector<float> pathLengths;    ///< cumulative length at each path point
  PathType pathType = PathType::Linear;
  bool pathClosed = false;           ///< path returns to its start
  bool orientToPath = false;         ///< faces along the path while moving

  // Sequence timeline.
  std::vector<SequenceItem> items;
  float lastAppendTime = 0;          ///< where Join places a tween
  bool loopStartPending = true;      ///< items at the loop's first instant still to run
};

}  // namespace detail
}  // namespace engine
