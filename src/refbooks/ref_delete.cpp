/*
 * Deletes one reference row by id together with its dependent rows. Each public function only
 * supplies the table and column pairs, dependents first, and the text for a refusal.
 */
#include "refbooks/ref_delete.h"

#include <initializer_list>
#include <utility>

#include "core/datamodule.h"
#include "core/misc.h"

namespace {

// Runs "DELETE FROM table WHERE column=id" for each pair as one unit of work,
// committed after the last; a refusal undoes the pairs before it too.
bool DeleteAll(const QString& id, std::initializer_list<std::pair<const char*, const char*>> steps,
               const QString& refusal) {
  bool ok = false;
  const qint64 n = id.toLongLong(&ok);
  // An empty or non-numeric id ends here with false and no message, before any transaction is
  // opened.
  if (!ok) return false;
  QString message;
  TUnitOfWork work;
  for (const auto& [table, column] : steps) {
    if (!dm->ExecDelete(dm->FormatSQL("DELETE FROM %s WHERE %s=%s",
                                      {SqlArg::Trusted(QString::fromLatin1(table)),
                                       SqlArg::Trusted(QString::fromLatin1(column)), n}),
                        message, false)) {
      // Text left in message by ExecDelete wins over the page's own wording; returning before
      // Commit is what undoes the earlier steps.
      ShowMsg(message.isEmpty() ? refusal : message);
      return false;
    }
  }
  work.Commit();
  return true;
}

}  // namespace

bool DeletePostav(const QString& id) {
  return DeleteAll(id, {{"postav_lic", "postav"}, {"postav", "id"}},
                   QStringLiteral("Этот поставщик используется в поставках или декларациях. Удаление невозможно!"));
}

bool DeleteProizv(const QString& id) {
  return DeleteAll(id, {{"proizv", "id"}},
                   QStringLiteral("На этого производителя есть ссылки в декларациях или товарах. Удаление невозможно!"));
}

bool DeleteGoods(const QString& id) {
  // For id 12: goods_rekv and rests lose their rows with goods=12, then goods loses id=12, last
  // because the others refer to it.
  return DeleteAll(id, {{"goods_rekv", "goods"}, {"rests", "goods"}, {"goods", "id"}},
                   QStringLiteral("Существуют документы с этим товаром. Удаление невозможно!"));
}
