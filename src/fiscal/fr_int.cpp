/*
 * Holds the device-independent part of the fiscal registers: shared cheque logic, the owning list,
 * the makers by kind and the stored list. LoadFRList reads the rows, has MakeFR build each
 * register through its kind's maker and gives it to RegisterList, so makers have to be plugged in
 * before loading. SaveFRList writes the list back, and the category setters keep each register's
 * flag and its stored setting equal. Pointers taken from the list end with Remove, Replace or
 * Clear, which move the change counter.
 */
#include "fiscal/fr_int.h"

#include <QHash>

#include "core/misc_codes.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "fiscal/atol.h"
#include "fiscal/demo_fr.h"
#include "platform/driver_object.h"
#include "services/input_value.h"

bool IsSingleRegisterName(const QString& name) {
  return name == kShtrihFrName || name == kVikiFrName || name == kAtolFrName;
}

// ---------------------------------------------------------------------------
// TFR

TFR::~TFR() = default;

void TFR::SetCashier(const QString& text) { Cashier = text; }

// The text is copied before the member is cleared, so a second call returns an empty text until
// another failure is kept.
QString TFR::GetErrorText() {
  QString text = ErrorText;
  ErrorText.clear();
  return text;
}

QString TFR::GetTimePrefix() {
  // The time is read once, so all three parts belong to the same moment. 9:05:07 gives
  // "09:05:07:".
  const QTime time = GetTime();
  return QStringLiteral("%1:%2:%3:")
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QList<TChequeItem> TFR::ChequeItems(bool byRegister) const {
  QList<TChequeItem> items;
  for (const TChequeItem& item : Items)
    if (!item.cancelled && (!byRegister || item.registerName == Name)) items << item;
  return items;
}

// Positions with "", "1", "1" pass with "1", since an empty value leaves the search open. With
// "1", "" the second is refused and its row goes into the message; taxSystem then still holds "1".
bool TFR::ChequeTaxSystem(const QList<TChequeItem>& items, QString& taxSystem) {
  taxSystem.clear();
  for (const TChequeItem& item : items) {
    if (taxSystem.isEmpty()) {
      taxSystem = item.taxSystem;
    } else if (item.taxSystem != taxSystem) {
      SetErrorText(QStringLiteral("В чеке товары с разными системами налогообложения. Пробейте позицию в строке %1 "
                                  "другим чеком!")
                       .arg(item.row));
      return false;
    }
  }
  return true;
}

// An excise mark takes precedence: the marking code is looked at only when there is none. When
// marks are not to be sent, the result still has exciseMark set but an empty value, so the caller
// can tell this from a position without a mark. A code of an unexpected kind also leaves the value
// empty.
TProductCode ChequeItemProductCode(const TChequeItem& item, bool sendExciseMarks) {
  TProductCode code;
  if (!item.exciseMark.isEmpty()) {
    code.exciseMark = true;
    if (!sendExciseMarks) return code;
    switch (GetCodeKind(item.exciseMark)) {
      case ckExciseOld: code.value = BuildMark68CodeTag(item.exciseMark); break;
      case ckExciseNew: code.value = BuildMark150CodeTag(item.exciseMark); break;
      default: break;
    }
  } else if (!item.markingCode.isEmpty()) {
    switch (GetCodeKind(item.markingCode)) {
      case ckPackMark: code.value = BuildPackCodeTag(item.markingCode); break;
      case ckGS1: code.value = BuildDataMatrixCodeTag(item.markingCode); break;
      default: break;
    }
  }
  return code;
}

// ---------------------------------------------------------------------------
// The register list

TRegisterList::~TRegisterList() { Clear(); }

TFR* TRegisterList::Add(std::unique_ptr<TFR> fr) {
  items_ << fr.release();
  ++changes_;
  return items_.last();
}

// The index must be valid. The old register is freed when old goes out of scope, after the new one
// is in place and the counter has moved.
TFR* TRegisterList::Replace(int index, std::unique_ptr<TFR> fr) {
  // Taken out first, so a register's destructor never sees itself listed.
  std::unique_ptr<TFR> old(std::exchange(items_[index], fr.release()));
  ++changes_;
  return items_[index];
}

void TRegisterList::Remove(int index) {
  // takeAt removes the entry first; the register is freed at the end of the function, when it is
  // no longer listed.
  std::unique_ptr<TFR> old(items_.takeAt(index));
  ++changes_;
}

void TRegisterList::Clear() {
  // Clearing an empty list frees nothing, so the counter stays as it is.
  if (items_.isEmpty()) return;
  // Emptied first, so a register's destructor never sees itself listed.
  const QList<TFR*> items = std::exchange(items_, {});
  ++changes_;
  qDeleteAll(items);
}

TRegisterList& RegisterList() {
  // Built on first use, so it is ready whenever it is first asked for; its destructor frees the
  // remaining registers at program exit.
  static TRegisterList list;
  return list;
}

void ClearFRList() { RegisterList().Clear(); }

namespace {

// An object is made and released at once: a driver that is there but cannot
// make its objects is as good as none, and says so here rather than later.
bool CanMakeDriverObject(const QString& progId) {
  if (!CanCreateDriverObject(progId)) return false;
  try {
    return CreateDriverObject(progId) != nullptr;
  } catch (...) {
    // Any exception from making the object counts as a missing driver, so callers need no handler
    // of their own.
    return false;
  }
}

}  // namespace

bool IsShtrihDriverInstalled() { return CanMakeDriverObject(QStringLiteral("Addin.DrvFR")); }

// Both flags stay false until IsAtolDriverInstalled runs, and each call sets them anew.
bool Fptr10Installed = false;
bool FprnM45Installed = false;

bool IsAtolDriverInstalled() {
  Fptr10Installed = CanMakeDriverObject(kAtol10ProgId);
  FprnM45Installed = CanMakeDriverObject(kAtol8ProgId);
  // The two drivers are probed in separate statements, because a single || expression would skip
  // the second once the first is found and leave its flag stale.
  return Fptr10Installed || FprnM45Installed;
}

namespace {

// The local static lets a maker be registered at any time, even during the start-up of another
// source file.
QHash<QString, TFRMaker>& FRMakers() {
  // The demo register needs no device, so it is always there.
  static QHash<QString, TFRMaker> makers{
      {kDemoFrKind, [](const QString& name) { return std::make_unique<TDemoFR>(name); }}};
  return makers;
}

}  // namespace

void SetFRMaker(const QString& kind, TFRMaker maker) {
  if (maker)
    FRMakers().insert(kind, std::move(maker));
  else
    FRMakers().remove(kind);
}

bool HasFRMaker(const QString& kind) { return FRMakers().contains(kind); }

TFRMaker GetFRMaker(const QString& kind) { return FRMakers().value(kind); }

std::unique_ptr<TFR> MakeFR(const QString& kind, const QString& name) {
  // An unknown kind yields an empty function, which leads to a null result. A maker may itself
  // return null, so Kind is set only on a real object.
  const TFRMaker maker = FRMakers().value(kind);
  std::unique_ptr<TFR> fr = maker ? maker(name) : nullptr;
  if (fr) fr->Kind = kind;
  return fr;
}

// For Shtrih-M and ATOL each call creates and releases driver objects, so the answer is current
// but not free of cost.
bool IsFRKindInstalled(const QString& kind) {
  if (kind == kShtrihFrName && !IsShtrihDriverInstalled()) return false;
  if (kind == kAtolFrName && !IsAtolDriverInstalled()) return false;
  return HasFRMaker(kind);
}

QString FRKindCaption(const QString& kind) {
  if (kind == kShtrihFrName) return QStringLiteral("Штрих-М");
  if (kind == kAtolFrName) return QStringLiteral("Атол");
  if (kind == kVikiFrName) return QStringLiteral("Viki Print");
  return QString();
}

void LoadFRList() {
  ClearFRList();
  // The cast sorts places as numbers, so 10 follows 2, where a text order would put it first.
  // Equal numbers fall back to the text.
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT subsection, name FROM settings WHERE section=\"%s\" ORDER BY CAST(value AS INTEGER), value"),
      {kFrListSection});
  for (; !q->Eof(); q->Next()) {
    const QString kind = q->FieldByName(QStringLiteral("subsection")).AsString();
    if (!IsSingleRegisterName(kind)) continue;
    if (std::unique_ptr<TFR> fr = MakeFR(kind, q->FieldByName(QStringLiteral("name")).AsString()))
      RegisterList().Add(std::move(fr));
  }
}

void SaveFRList() {
  // The section is emptied first, or the rows of registers no longer listed would come back with
  // the next load.
  TSettings::DeleteSection(kFrListSection, QString());
  for (int i = 0; i < RegisterList().Count(); ++i) {
    const TFR* fr = RegisterList()[i];
    // The place is the index in the whole list, so skipped kinds leave gaps: ATOL, WP, VIKI is
    // stored as 0 and 2. Loading needs only the order.
    if (IsSingleRegisterName(fr->Kind)) TSettings::SetValue(kFrListSection, fr->Kind, fr->Name, QString::number(i));
  }
}

namespace {

// The flag and its key must name the same category, since the object and the setting are written
// side by side. With three registers and the second chosen, the flags become false, true, false; a
// null choice switches the category off for all.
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
  // Names are collected in list order, so the index of the answer is also the index in
  // RegisterList.
  for (const TFR* fr : RegisterList()) names << fr->Name;
  return AskChoice(QStringLiteral("ChooseRegister"), names, prompt,
                   DefaultChoiceIndex(names, defaultName));
}
