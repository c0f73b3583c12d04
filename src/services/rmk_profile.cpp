/*
 * Reads one rmk_rights row into a TRmkProfile and writes it back through prepared statements. An
 * empty Id chooses the insert, which fills it in, so saving the same object again updates that
 * row.
 */
#include "services/rmk_profile.h"

#include <cmath>

#include "core/datamodule.h"
#include "core/misc_numbers.h"

const QStringList& RmkRightCaptions() {
  static const QStringList captions = {"Создание товаров", "Изменение цен",    "Внесение",
                                       "Выплата",          "X-отчет",          "Z-отчет",
                                       "Настройки кнопки", "Переход в основной режим", "Оплата картой",
                                       "Отмена чека"};
  return captions;
}

bool LoadRmkProfile(const QString& id, TRmkProfile& profile) {
  qint64 number = 0;
  if (!TryStrToInt64(id, number)) return false;
  TPreparedSQL q(*dm, QStringLiteral("SELECT name, i1, f1 FROM rmk_rights WHERE id=?"));
  q.Open({number});
  if (!q.Next()) return false;
  // The profile is filled only once a row is found; on False the caller's values are unchanged.
  profile.Id = QString::number(number);
  profile.Name = q.Text(0);
  profile.Deny = int(q.Int64(1));
  profile.MaxSum = q.Double(2);
  return true;
}

void SaveRmkProfile(TRmkProfile& profile) {
  // Rounds in kopecks: 10.126 becomes 1012.6, then 1013, then 10.13. Only the row gets this value;
  // profile.MaxSum keeps the unrounded one.
  const double sum = std::round(profile.MaxSum * 100) / 100;
  TUnitOfWork work;
  if (!profile.Id.isEmpty()) {
    TPreparedSQL(*dm, QStringLiteral("UPDATE rmk_rights SET name=?, i1=?, f1=? WHERE id=?"))
        .Exec({profile.Name, profile.Deny, sum, profile.Id.toLongLong()});
  } else {
    TPreparedSQL(*dm, QStringLiteral("INSERT INTO rmk_rights (name, i1, f1) VALUES (?, ?, ?)"))
        .Exec({profile.Name, profile.Deny, sum});
    profile.Id = dm->GetLastInsertId();
  }
  work.Commit();
}
