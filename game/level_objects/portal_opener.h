#pragma once
// Two doors over a hiding spot that swing open and shut on request. A close request that
// arrives while the doors are still swinging open is kept and carried out once the opening
// ends, so a quick "open, close in a moment" never leaves the doors standing open.
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/routine/routine.h"

namespace game {

class PortalOpener : public engine::Behaviour {
 public:
  /// Local z angle of an open door, degrees (left door negative).
  static constexpr float OPEN_ANGLE = 179.0f;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  void Open() { Open(0.0f); }
  /// Opens after `time` seconds; a request within `openTime` of the last opening only
  /// refreshes the opening's time.
  void Open(float time);
  void Close() { Close(0.0f); }
  /// Closes after `time` seconds (dropped when the portal is disabled first). Arriving while
  /// the doors open, the close waits for the opening to end.
  void Close(float time);
  /// Swings open now and shut again 0.1 s after it is fully open (a performer jumping through).
  void OpenAndClose() {
    Open();
    Close(OpenTime() + 0.1f);
  }
  bool IsOpenning() const;
  bool IsOpen() const { return isOpen; }
  bool IsClosePending() const { return closePending; }
  float OpenTime() const { return openTime; }

  engine::GameObject* leftDoor = nullptr;   ///< turned about its local z axis
  engine::GameObject* rightDoor = nullptr;
  float openTime = 0.5f;  ///< door swing, seconds [Limit: > 0]
  /// Makes the frame and two doors from primitives when the portal has no doors of its own.
  bool buildModel = true;
  float size = 2.0f;      ///< width of the opening the built doors cover, units

  template <class V>
  void Fields(V& v) {
    v("leftDoor", leftDoor);
    v("rightDoor", rightDoor);
    v("openTime", openTime);
    v("buildModel", buildModel);
    v("size", size);
  }

 private:
  void DoOpen();
  void DoClose();
  void BuildModel();
  engine::Routine After(float time, bool open);

  float lastOpenTime = -1e9f;
  bool isOpen = false;
  bool closePending = false;
};

}  // namespace game
