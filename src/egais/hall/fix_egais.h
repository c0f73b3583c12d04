#pragma once
// The fixation of marks on form-2 lots and its release, read back from the
// stored act (utm_mu kinds 0 and 2). Its window is forms/fix_egais.
#include <QDateTime>
#include <QString>

#include "utm/utm_int.h"

struct TFixAct {
  QString Num, Note;
  QDateTime Date;
  int Kind = 0;
  TFixBarCodeItems Items;
};

// Raises "Акт фиксации не найден в базе данных. Id:" for a missing row and
// "Неверный идентификатор акта фиксации. Id:" for a row of another kind.
TFixAct ReadFixAct(const QString& id);
// The caption of a kind; raises "Неверный вид акта фиксации:" for a kind
// other than 0 and 2.
QString FixActCaption(int kind);
