// The document editor's automatic filling and line import (the rules live
// in refbooks/docedit_fill).
#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>

#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "refbooks/docedit_fill.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/docimpsettings.h"
#include "services/input_value.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "services/forms/hint.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"

// The rows go to AutoFillDoc as a copy of the grid. Only when it returns true is the grid
// rewritten and marked modified; otherwise the lines stay as they were. The total and the info
// panel are refreshed either way.
void TFormDocEdit::btnAutoClick() {
  TDocFillArgs a;
  a.tip = Tip;
  a.org = Org.ID;
  a.podr = CurrentPodrId();
  // A new document passes an empty id, whatever DocId holds at that moment.
  a.docId = NewDoc ? QString() : DocId;
  a.date = DateToUnix(edDate->date());
  a.settings = DocSettings;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  TDocRows rows = Rows();
  if (AutoFillDoc(a, rows)) {
    SetRows(rows);
    GridModified = true;
    if (!rows.isEmpty()) SelectLine(0);
  }
  ShowTotal();
  gridSelection();
}

void TFormDocEdit::btnAutoInfoClick() {
  if (Tip == DocSale || Tip == DocOtherIncome || Tip == DocOtherOutcome) ShowHintPage(7, true);
  else if (Tip == DocTransfer) ShowHintPage(9, true);
  else if (Tip == DocCorrection) ShowHintPage(17, true);
}

// The stored layout is checked before a file is asked for, so unusable settings end in a message
// and not in a half-done import.
void TFormDocEdit::btnImportClick() {
  const TDocImportSettings s = LoadDocImportSettings();
  const QString refusal = DocImportRefusal(s);
  if (!refusal.isEmpty()) {
    ShowMsg(refusal);
    return;
  }
  const QString path = OpenFileName(QStringLiteral("Импорт"), QString());
  if (path.isEmpty()) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  ClearMessages();
  TDocRows rows = Rows();
  const int before = int(rows.size());
  if (!ImportDocLines(path, s, rows)) return;
  // Success is judged by the row count. With 5 rows before and 8 after, the grid is rewritten and
  // row 7, the last one, is selected; with an equal count it is left alone.
  if (rows.size() > before) {
    SetRows(rows);
    GridModified = true;
    SelectLine(int(rows.size()) - 1);
  }
  ShowTotal();
  gridSelection();
  // Drops the hourglass now, not at the end of the function, so it is gone before the messages are
  // shown.
  cursor.reset();
  ShowMessages(QString());
}

void TFormDocEdit::btnImport1Click() {
  TFormDocImpSettings dlg(this);
  ExecDialog(dlg);
}
