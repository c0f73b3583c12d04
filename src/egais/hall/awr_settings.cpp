/*
 * Carries the write-off settings between their stored keys and a TAwrSettings, refuses sets that
 * can't be used, and reads and deletes the cash desk's marks in unreg_marks. Load and Save mirror
 * each other, so a new setting has to go into both under the same key. The two code lists take a
 * path of their own, as numbered rows of a subsection. Save doesn't call CheckAwrSettings, so the
 * caller has to check first.
 */
#include "egais/hall/awr_settings.h"

#include <QSet>
#include <algorithm>

#include "core/datamodule.h"
#include "core/ref_codes.h"
#include "egais/views/rests_view.h"  // kSettingAwrSalePrice
#include "utm/utm_marks.h"

// The position is the kind's index: kAwrSaleKindIndex, 8, has to go on pointing at the last entry,
// and that text has to match kAwrSaleKind, which the write-off by marks compares with.
QStringList AwrWriteOffKinds() {
  return {QStringLiteral("Пересортица"), QStringLiteral("Недостача"), QStringLiteral("Уценка"),
          QStringLiteral("Порча"),       QStringLiteral("Потери"),    QStringLiteral("Проверки"),
          QStringLiteral("Арест"),       QStringLiteral("Иные цели"), QStringLiteral("Реализация")};
}

// A column not used is 0 and so can't win: with Kol 3, Marka 5 and the others 0 the result is 5,
// the fewest fields an import line may have.
int TAwrImportLayout::MaxColumn() const { return std::max({Kol, Alc, Bar, Kod, Marka, Sum}); }

// Names are row numbers kept as text, so they are sorted as numbers here: as text, 10 would stand
// before 2. A name that is no number counts as 0 and goes first; equal numbers keep the order of
// the query.
QStringList LoadAwrCodeList(const QString& subsection) {
  TQueryPtr q = dm->OpenSQLFmt("SELECT name, value FROM settings WHERE section=\"%s\" AND subsection=\"%s\"",
                               {QString::fromLatin1(kAwrSection), subsection});
  QList<std::pair<int, QString>> rows;
  for (; !q->Eof(); q->Next()) rows.append({q->Field(0).AsString().toInt(), q->Field(1).AsString()});
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList codes;
  for (const auto& row : rows) codes << row.second;
  return codes;
}

TAwrImportLayout LoadAwrImportLayout() {
  TAwrImportLayout l;
  l.Delimiter = TSettings::GetValue(kSettingAwrImportDelimiter, QStringLiteral(";"));
  l.Kol = TSettings::GetInt(kSettingAwrImportKol, 0);
  l.Alc = TSettings::GetInt(kSettingAwrImportAlc, 0);
  l.Bar = TSettings::GetInt(kSettingAwrImportBar, 0);
  l.Kod = TSettings::GetInt(kSettingAwrImportKod, 0);
  l.Marka = TSettings::GetInt(kSettingAwrImportMarka, 0);
  l.Sum = TSettings::GetInt(kSettingAwrImportSum, 0);
  l.UseSprPrice = TSettings::GetBool(kSettingAwrImportUseSprPrice, false);
  return l;
}

TAwrSettings TAwrSettings::Load() {
  TAwrSettings s;
  s.ForbiddenCodes = LoadAwrCodeList(QString::fromLatin1(kAwrForbiddenCodes));
  s.FilterVariant = TSettings::GetInt(kSettingAwrCodesFilterVariant, 0);
  s.Codes = LoadAwrCodeList(QString::fromLatin1(kAwrCodes));
  s.SaleMark = TSettings::GetBool(kSettingAwrSaleMark, true);
  s.PeriodVariant = TSettings::GetInt(kSettingAwrPeriodVariant, 0);
  s.SalePrice = TSettings::GetBool(kSettingAwrSalePrice, false);
  s.Import = TSettings::GetBool(kSettingAwrImport, false);
  s.Layout = LoadAwrImportLayout();
  s.CorrectClean = TSettings::GetBool(kSettingAwrCorrectClean, false);
  return s;
}

namespace {

void SaveCodeList(const char* subsection, const QStringList& codes) {
  const QString sub = QString::fromLatin1(subsection);
  // The old rows go first: saving 2 codes over 5 would otherwise leave rows 3 to 5 in the list at
  // the next load.
  TSettings::DeleteSection(QString::fromLatin1(kAwrSection), sub);
  for (int i = 0; i < codes.size(); ++i)
    TSettings::SetValue(QString::fromLatin1(kAwrSection), sub, QString::number(i + 1), codes[i]);
}

}  // namespace

void TAwrSettings::Save() const {
  // Opened before the first write, so that the deletion of the old code lists belongs to the batch
  // too; Commit has to stay the last step.
  TSettingsBatch batch;
  SaveCodeList(kAwrForbiddenCodes, ForbiddenCodes);
  TSettings::SetInt(kSettingAwrCodesFilterVariant, FilterVariant);
  SaveCodeList(kAwrCodes, Codes);
  TSettings::SetBool(kSettingAwrSaleMark, SaleMark);
  TSettings::SetBool(kSettingAwrSalePrice, SalePrice);
  TSettings::SetInt(kSettingAwrPeriodVariant, PeriodVariant);
  TSettings::SetBool(kSettingAwrImport, Import);
  TSettings::SetBool(kSettingAwrCorrectClean, CorrectClean);
  if (Import) {
    TSettings::SetValue(kSettingAwrImportDelimiter, Layout.Delimiter);
    TSettings::SetInt(kSettingAwrImportKol, Layout.Kol);
    TSettings::SetInt(kSettingAwrImportAlc, Layout.Alc);
    TSettings::SetInt(kSettingAwrImportBar, Layout.Bar);
    TSettings::SetInt(kSettingAwrImportKod, Layout.Kod);
    TSettings::SetInt(kSettingAwrImportMarka, Layout.Marka);
    TSettings::SetInt(kSettingAwrImportSum, Layout.Sum);
    TSettings::SetBool(kSettingAwrImportUseSprPrice, Layout.UseSprPrice);
  }
  batch.Commit();
}

QString CheckAwrSettings(const TAwrSettings& s, QString& focus, int& row) {
  focus.clear();
  row = 0;
  // The kinds are checked just for variants 1 and 2. An empty list comes back with no focus and
  // row 0, as there is no line to point to.
  if (s.FilterVariant == 1 || s.FilterVariant == 2) {
    if (s.Codes.isEmpty()) return QStringLiteral("Не выбраны виды товаров!");
    for (int i = 0; i < s.Codes.size(); ++i)
      if (!IsDeclKindCode(s.Codes[i])) {
        focus = QStringLiteral("Grid2");
        row = i + 1;
        return QString::asprintf("Неверный код вида в строке %d!", row);
      }
  }
  if (s.Import) {
    if (s.Layout.Delimiter.isEmpty()) {
      focus = QStringLiteral("edDiv");
      return QStringLiteral("Не указан разделитель полей!");
    }
    if (s.Layout.Kol == 0 && s.Layout.Marka == 0) {
      focus = QStringLiteral("udKol");
      return QStringLiteral("Не указан номер колонки количества!");
    }
    if (s.Layout.Alc == 0 && s.Layout.Bar == 0 && s.Layout.Kod == 0 && s.Layout.Marka == 0)
      return QStringLiteral("Не указана ни одна из колонок идентификатора товара!");
  }
  return QString();
}

QList<TUnregMark> LoadUnregMarks(const QString& orgId, const QString& podrId, bool newestFirst) {
  // IS matches NULL as well as a value, so one statement serves with and without a subdivision; =
  // would find no row where the column is NULL. The join turns the mark's id into its text, and a
  // mark with no row in new_marks drops out.
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT unreg_marks.date AS date, new_marks.marka AS marka, new_marks.alccode AS alccode, unreg_marks.price AS "
      "price FROM unreg_marks INNER JOIN new_marks ON unreg_marks.marka=new_marks.id WHERE unreg_marks.org IS %s AND "
      "unreg_marks.podr IS %s%s",
      {NullIfEmpty(orgId), NullIfEmpty(podrId),
       SqlArg::Trusted(newestFirst ? QStringLiteral(" ORDER BY unreg_marks.date desc") : QString())});
  QList<TUnregMark> marks;
  for (; !q->Eof(); q->Next())
    marks.append({q->Field(0).AsLargeInt(), q->Field(1).AsString(), q->Field(2).AsString(), q->Field(3).AsString()});
  return marks;
}

void DeleteUnregMark(const QString& orgId, const QString& podrId, const QString& mark) {
  dm->ExecSQLFmt("DELETE FROM unreg_marks WHERE org IS %s AND podr IS %s AND marka=%s",
                 {NullIfEmpty(orgId), NullIfEmpty(podrId), MarkIdValue(mark)}, true);
}
