// The cash rights profile editor: what it stores, how it reopens a profile,
// its refusals and its question on cancelling; opened from the user editor.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "services/forms/rmkrights.h"
#include "services/forms/useredit.h"
#include "services/rmk_profile.h"
#include "services/users.h"
#include "support/test_env.h"

namespace {

// Takes the direct children of the group alone, so a check box nested deeper would not be counted
// as a right.
QList<QCheckBox*> Items(TFormRMKRights& f) {
  return f.cbRights->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
}

// Uses click, which toggles and sends the signals a user's click would; a box already ticked would
// be cleared. A caption that matches no box is passed over silently.
void Tick(TFormRMKRights& f, const QStringList& captions) {
  for (QCheckBox* item : Items(f))
    if (captions.contains(item->text())) item->click();
}

// Joins the stored row as name|i1|f1. The doubled percent sign survives the formatting of the
// query and reaches SQL as %.2f, so 1234.567 is compared as 1234.57. A missing row gives an empty
// string.
QString Row(Tdm& db, const QString& id) {
  return db.GetFirstValueFmt("SELECT name || '|' || i1 || '|' || printf('%%.2f', f1) FROM rmk_rights WHERE id=%s",
                             {id}, QString());
}

}  // namespace

TEST(RmkRights, EditorCases) {
  // The forbidden operations add up as bits in i1: Внесение is 4 and Выплата 8, together 12, and
  // Отмена чека is 512. The answers to the question on cancelling are 1 to save, 2 to drop the
  // change and 3 to stay in the editor.
  const struct {
    const char* what;
    QString name;
    QStringList ticked;
    bool limit;
    QString sum;
    bool cancel;            // "Отмена" in place of "ОК"
    QList<int> answers;     // to the question on cancelling
    QStringList texts;
    bool closed;
    QString stored;         // name|i1|f1, empty: nothing stored
  } cases[] = {
      {"two operations forbidden", "Кассир", {"Внесение", "Выплата"}, false, "", false, {}, {}, true, "Кассир|12|0.00"},
      {"a limit", "Старший", {}, true, "5000", false, {}, {}, true, "Старший|0|5000.00"},
      {"a limit with a comma", "Старший", {}, true, "1234,567", false, {}, {}, true, "Старший|0|1234.57"},
      {"a limit below one rouble", "Ученик", {}, true, "0.5", false, {},
       {"Неверная максимальная сумма!", "Не удалось записать данные!"}, false, ""},
      {"a limit that is no number", "Ученик", {}, true, "много", false, {},
       {"Неверная максимальная сумма!", "Не удалось записать данные!"}, false, ""},
      {"no name", "", {"Внесение"}, false, "", false, {}, {"Не указано имя!", "Не удалось записать данные!"}, false,
       ""},
      {"cancel after a change, saved", "Кассир", {"Отмена чека"}, false, "", true, {1}, {"Сохранить изменения?"},
       true, "Кассир|512|0.00"},
      {"cancel after a change, not saved", "Кассир", {"Отмена чека"}, false, "", true, {2},
       {"Сохранить изменения?"}, true, ""},
      {"cancel after a change, stay", "Кассир", {"Отмена чека"}, false, "", true, {3}, {"Сохранить изменения?"},
       false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new program for each case, so the table starts empty and the count of 0 means that this
    // case stored nothing. It is declared before the form and so outlives it.
    TTestProgram p;
    p.ui.answers = c.answers;
    TFormRMKRights f;
    bool closed = false;
    // The form is never shown here, so closing is seen through the finished signal and not through
    // visibility.
    QObject::connect(&f, &QDialog::finished, [&closed] { closed = true; });
    f.FormShow();
    EXPECT_EQ(f.windowTitle(), "Добавление настройки прав");
    EXPECT_FALSE(f.edMaxSum->isEnabled());
    f.edName->setText(c.name);
    Tick(f, c.ticked);
    if (c.limit) {
      f.cbMaxSum->click();
      EXPECT_TRUE(f.edMaxSum->isEnabled());
      f.edMaxSum->setText(c.sum);
    }
    (c.cancel ? f.btnCancel : f.btnOk)->click();
    EXPECT_EQ(p.ui.Texts(), c.texts);
    EXPECT_EQ(closed, c.closed);
    if (c.stored.isEmpty()) {
      EXPECT_EQ(p.db->GetFirstValue("SELECT count(*) FROM rmk_rights", ""), "0");
    } else {
      EXPECT_EQ(Row(*p.db, f.ID), c.stored);
      // Holds for the cancel case as well: Отмена followed by the answer to save must end as
      // accepted, like ОК.
      EXPECT_EQ(f.result(), QDialog::Accepted);
    }
  }
}

TEST(RmkRights, ReopenedProfile) {
  TTestProgram p;
  // Bits 2 and 9 make 4 + 512 = 516. The id starts empty and is filled in by the save, which is
  // why it can be used to open the editor below.
  TRmkProfile profile{QString(), "Старший", 1 << 2 | 1 << 9, 5000};
  SaveRmkProfile(profile);
  // Stored directly, since the editor itself refuses a limit of 0.5.
  TRmkProfile small{QString(), "Ученик", 0, 0.5};
  SaveRmkProfile(small);

  TFormRMKRights f;
  // The id must be set before FormShow, which uses it to choose between adding and editing.
  f.ID = profile.Id;
  f.FormShow();
  EXPECT_EQ(f.windowTitle(), "Редактирование настройки Старший");
  EXPECT_EQ(f.edName->text(), "Старший");
  EXPECT_TRUE(f.cbMaxSum->isChecked());
  EXPECT_TRUE(f.edMaxSum->isEnabled());
  EXPECT_EQ(f.edMaxSum->text(), "5000");
  EXPECT_EQ(GetCheckGroupBits(f.cbRights), 1 << 2 | 1 << 9);
  // Nothing changed: closing asks nothing.
  f.btnCancel->click();
  EXPECT_TRUE(p.ui.Texts().isEmpty());

  // A sum stored below one rouble by an earlier version reopens as no limit.
  TFormRMKRights g;
  g.ID = small.Id;
  g.FormShow();
  EXPECT_FALSE(g.cbMaxSum->isChecked());
  EXPECT_FALSE(g.edMaxSum->isEnabled());
  g.edName->setText("Ученик 2");
  g.btnOk->click();
  EXPECT_EQ(g.ID, small.Id);
  // Saving with the limit unticked replaces the old 0.5 with 0, and the count below shows that the
  // row was updated and not added again.
  EXPECT_EQ(Row(*p.db, small.Id), "Ученик 2|0|0.00");
  EXPECT_EQ(p.db->GetFirstValue("SELECT count(*) FROM rmk_rights", ""), "2");
}

// The user card's "Добавить новую настройку" opens the editor; the saved
// profile becomes the user's choice in the card.
TEST(RmkRights, OpenedFromTheUserCard) {
  TTestProgram p;
  UseMinimalPasswordHashLimits();
  TFormUserEdit card;
  card.FormShow();
  // Stands in for the modal run: the editor is filled and confirmed in code, and any other dialog
  // is answered as cancelled. FormShow is called by hand because the dialog is never shown.
  DialogExec = [](QDialog& d) {
    auto* editor = qobject_cast<TFormRMKRights*>(&d);
    if (!editor) return int(QDialog::Rejected);
    editor->FormShow();
    editor->edName->setText("Кассир");
    Tick(*editor, {"Внесение"});
    editor->btnOk->click();
    return editor->result();
  };
  const int add = card.cbRMK->findText("Добавить новую настройку");
  ASSERT_GE(add, 0);
  card.cbRMK->setCurrentIndex(add);
  // Changing the index from code does not send activated, which Qt keeps for a user's choice, so
  // it is emitted here.
  Q_EMIT card.cbRMK->activated(add);
  // There is no fixture to restore the global handler, so it is done as soon as the editor has
  // been used.
  DialogExec = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(card.cbRMK->currentText(), "Кассир");
  EXPECT_EQ(Row(*p.db, card.RmkRightsId), "Кассир|4|0.00");
}
