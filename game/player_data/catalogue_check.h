#pragma once
// Cross-checks the catalogue and reward tables after content loads. A record that names an item
// the icon catalogue lacks, or carries a value no screen can honour, is logged as an error
// (naming the table and the record) and dropped, so no screen ever indexes past a list.
#include <string>

namespace game {

class DataTexture;
class DataShopSkin;
class DataLuckyWheel;
class DataRewardEndGame;
class DataNotification;

class CatalogueCheck {
 public:
  /// Any pointer may be null (that table is not checked; without `icons` item records are
  /// kept unchecked). Returns how many records were dropped.
  static int Check(const DataTexture* icons, DataShopSkin* shop, DataLuckyWheel* wheel, DataRewardEndGame* rewards,
                   DataNotification* notification);
};

}  // namespace game
