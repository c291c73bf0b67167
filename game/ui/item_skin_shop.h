#pragma once
// One catalogue entry in a shop tab: its picture (tapped to preview) and the five action
// buttons, of which its stored state shows the ones that apply. The widgets are found by the
// item's name in the layout: NAME_btnView, NAME_icon, NAME_btnSpin, NAME_btnCoin,
// NAME_btnVideo, NAME_btnRemove, NAME_btnUse, NAME_txtCoin, NAME_txtVideo.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "game/game/game_types.h"
#include "game/player_data/data_shop.h"

namespace game {

class ShopCharacter;

/// Index of an item's action button.
enum class TypeButtonBehavior : int32_t { SPIN = 0, UNLOCK_BY_COIN = 1, UNLOCK_BY_VIDEO = 2, REMOVE = 3, USE = 4 };

class ItemSkinShop {
 public:
  virtual ~ItemSkinShop() = default;
  /// Finds the item's widgets in `canvas` by `name` and attaches its taps.
  void Bind(engine::Canvas& canvas, const std::string& name, ShopCharacter* shop);

  virtual void Init(const DataShop& data);
  virtual void OnClickBtnView() = 0;
  virtual void OnClickBtnBehaviour(int idBehaviour);
  /// A rewarded video was watched for this item (the amount is not read).
  void OnRewardedVideo(int amount);
  /// Runs the video routine, if one is waiting for its answer.
  void Update(float dt);

  virtual TypeEquipment Type() const = 0;
  const DataShop& Data() const { return dataShop; }
  bool VideoRoutineRunning() const { return routineRunning_; }
  /// Whether the action button of `b` is shown now.
  bool Shows(TypeButtonBehavior b) const { return listBtnBehavior[static_cast<size_t>(b)]->activeSelf(); }

  engine::Widget* root = nullptr;  ///< the item's own widget, where the not-enough-coins notice goes
  engine::Widget* icon = nullptr;
  std::array<engine::Widget*, 5> listBtnBehavior{};
  engine::Widget* btnView = nullptr;
  engine::Widget* txtVideo = nullptr;
  engine::Widget* txtCoin = nullptr;
  engine::Widget* imgBg = nullptr;
  DataShop dataShop;
  ShopCharacter* shopCharacter = nullptr;

 protected:
  virtual const std::string* IconOf(int id) const = 0;
  virtual std::string VideoText(int watched, int needed) const { return "Get " + std::to_string(watched) + "/" + std::to_string(needed); }
  virtual std::string Placement() const = 0;
  virtual std::string CoinReason() const = 0;
  virtual void Remove() = 0;
  virtual void Use() = 0;

 private:
  void StartVideoRoutine();
  void EndVideoRoutine();
  std::vector<engine::Subscription> subs_;
  /// Answers that arrive after the item is gone find this expired and pay nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool routineRunning_ = false;
  RewardAdStatus status_ = RewardAdStatus::NoVideoNoInterstitialReward;
  float elapsed_ = 0, sinceTry_ = 0;
};

}  // namespace game
