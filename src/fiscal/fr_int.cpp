#include "fiscal/fr_int.h"

#include <QAbstractItemModel>

#include "core/misc_numbers.h"
#include "core/settings.h"
#include "services/input_value.h"

bool IsSingleRegisterName(const QString& name) {
  return name == kShtrihFrName || name == kVikiFrName || name == kAtolFrName;
}

// ---------------------------------------------------------------------------
// TFR

TFR::~TFR() = default;

void TFR::SetCashier(const QString& text) { Cashier = text; }

QString TFR::GetErrorText() {
  QString text = ErrorText;
  ErrorText.clear();
  return text;
}

QString TFR::GetTimePrefix() {
  const QTime time = GetTime();
  return QStringLiteral("%1:%2:%3:")
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QList<TChequeItem> TFR::ChequeItems(bool byRegister) const {
  QList<TChequeItem> items;
  if (!Grid) return items;
  auto cell = [this](int row, int column) {
    return Grid->data(Grid->index(row, column)).toString();
  };
  for (int row = 0; row < Grid->rowCount(); ++row) {
    if (cell(row, ccStorno) == u"1") continue;
    if (byRegister && cell(row, ccRegister) != Name) continue;
    TChequeItem item;
    if (!TryTextToFloat(cell(row, ccQuantity), item.quantity) || !TryTextToFloat(cell(row, ccPrice), item.price))
      continue;
    item.row = row;
    item.name = cell(row, ccName);
    item.vat = cell(row, ccVat).toInt();  // empty is "0"
    item.exciseMark = cell(row, ccExciseMark);
    item.markingCode = cell(row, ccMarkingCode);
    item.goodsKind = cell(row, ccGoodsKind);
    item.taxSystem = cell(row, ccTaxSystem);
    items << item;
  }
  return items;
}

// ---------------------------------------------------------------------------
// The register list

TRegisterList::~TRegisterList() { Clear(); }

TFR* TRegisterList::Add(std::unique_ptr<TFR> fr) {
  items_ << fr.release();
  return items_.last();
}

void TRegisterList::Clear() {
  // Emptied first, so a register's destructor never sees itself listed.
  const QList<TFR*> items = std::exchange(items_, {});
  qDeleteAll(items);
}

TRegisterList& RegisterList() {
  static TRegisterList list;
  return list;
}

void ClearFRList() { RegisterList().Clear(); }

namespace {

void SetCategoryFR(const TFR* chosen, bool TFR::*flag, const QString& key) {
  for (TFR* fr : RegisterList()) {
    TSettings::SetBool(kFrSection, fr->Name, key, fr == chosen);
    fr->*flag = fr == chosen;
  }
}

}  // namespace

void SetAlcoFR(TFR* fr) { SetCategoryFR(fr, &TFR::ALCO, FrKey::ALCO); }
void SetTabaccoFR(TFR* fr) { SetCategoryFR(fr, &TFR::TABACCO, FrKey::TABACCO); }
void SetPivoFR(TFR* fr) { SetCategoryFR(fr, &TFR::PIVO, FrKey::PIVO); }
void SetDefaultFR(TFR* fr) { SetCategoryFR(fr, &TFR::DEFAULT, FrKey::DEFAULT); }

int ChooseRegister(const QString& prompt, const QString& defaultName) {
  QStringList names;
  for (const TFR* fr : RegisterList()) names << fr->Name;
  return AskChoice(QStringLiteral("ChooseRegister"), names, prompt,
                   DefaultChoiceIndex(names, defaultName));
}
