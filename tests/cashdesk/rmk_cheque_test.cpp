// The cash workplace's cheque: parked cheques that survive a killed program,
// the cheque tabs, the totals, the operation dispatch and the input modes,
// and the screen keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <csignal>

#include "cashdesk/cheque_items.h"
#include "core/misc.h"
#include "core/sound.h"
#include "cashdesk/forms/markirovka_info.h"
#include "core/forms/query_model.h"
#include "refbooks/forms/goodschoice.h"
#include "rmk_fixture.h"

namespace {

const char* const kChildFolder = "ZORNY_TEST_CHEQUE_FOLDER";

class RecordingSound : public TSoundOutput {
 public:
  int beeps = 0, exclamations = 0;
  void Exclamation() override { ++exclamations; }
  void PlayWave(const QByteArray&) override { ++beeps; }
};

// Adds a position as the goods routines do: cells, sum, parked at once.
void AddPosition(TFormRMK& form, const QString& name, const QString& quantity, const QString& price) {
  TChequeModel& c = *form.ActiveCheque;
  const int row = c.GridRowCount();
  c.SetCell(row, ccNumber, QString::number(row));
  c.SetCell(row, ccName, name);
  c.SetCell(row, ccQuantity, quantity);
  c.SetCell(row, ccPrice, price);
  c.SetCell(row, ccGoodsKind, "1");
  form.RecalcRowSum(row);
  form.ParkRows(row);
}

int ParkedCount(const QString& where = "1") {
  return dm->GetFirstValue("SELECT count(*) FROM rmk_grid WHERE " + where, QString()).toInt();
}

// Sets the large page aside: these tests work on the normal one.
struct NormalPage {
  NormalPage() { TSettings::SetValue(kSettingRmkResolution, "0"); }
};

// The offscreen screen is small, which hides the top panel; on a large
// window the normal totals display is shown.
void LargeWindow(TFormRMK& form) {
  form.setWindowState(Qt::WindowNoState);
  form.resize(1280, 1024);
  ASSERT_FALSE(form.PanelTop->isHidden());
}

}  // namespace

// Run only as the child of KilledWorkplaceKeepsItsCheque: builds a cheque of
// three positions in the parent's database, then dies without any clean-up.
TEST(RmkCheque, ChildBuildsAChequeAndIsKilled) {
  const QString folder = qEnvironmentVariable(kChildFolder);
  if (folder.isEmpty()) GTEST_SKIP() << "run by KilledWorkplaceKeepsItsCheque";
  InitMisc(folder);
  Tdm db;
  dm = &db;
  ASSERT_TRUE(db.DataModuleCreate());
  TSettings::SetValue(kSettingRmkResolution, "0");
  TSettings::SetValue(kSettingRmkShowMarkirovkaInfo, "0");  // no one answers the notice here
  RegisterList().Add(std::make_unique<TFakeFR>());
  TFormRMK form;
  form.OpenedFromMain = true;
  form.show();
  AddPosition(form, "Водка \"Пшеничная\" 0,5 л", "1", "459.90");
  AddPosition(form, "Хлеб Бородинский", "2", "54");
  AddPosition(form, "Сыр Российский весовой", "0,350", "720");
  form.SetInputMode(2);
  std::raise(SIGKILL);
}

TEST(RmkCheque, KilledWorkplaceKeepsItsCheque) {
  Workplace w;
  NormalPage n;
  w.p.db->Commit();  // nothing of ours holds the file while the child writes
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildFolder, w.p.Folder());
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RmkCheque.ChildBuildsAChequeAndIsKilled"});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

  OpenedForm f;
  EXPECT_EQ(f.form.InputMode, 2);
  const TChequeModel& c = *f.form.ActiveCheque;
  ASSERT_EQ(c.GridRowCount(), 4);
  EXPECT_EQ(c.Cell(1, ccName), "Водка \"Пшеничная\" 0,5 л");
  EXPECT_EQ(c.Cell(2, ccSum), "108,00");
  EXPECT_EQ(c.Cell(3, ccQuantity), "0,350");
  EXPECT_EQ(c.Cell(3, ccSum), "252,00");
  EXPECT_EQ(f.form.GetChequeTotal(), *TDecimal::Parse("819.90"));
}

TEST(RmkCheque, ParkedChequeEdgeCases) {
  {
    // One cheque configured: records an earlier configuration left for cheque 3 are its own.
    Workplace w;
    NormalPage n;
    w.p.db->ExecSQL("INSERT INTO rmk_grid (cheque, row, col, value) VALUES (3, 1, 1, 'Пиво светлое'), "
                    "(3, 1, 2, '2'), (3, 1, 6, '180,00'), (3, 1, 4, '10%'), (3, 1, 40, 'лишнее')",
                    true);
    OpenedForm f;
    LargeWindow(f.form);
    EXPECT_EQ(f.form.InputMode, 2);
    EXPECT_EQ(f.form.ActiveCheque->Cell(1, ccName), "Пиво светлое");
    EXPECT_FALSE(f.form.Grid1->isColumnHidden(ccDiscount));  // a discount shows its column
    EXPECT_EQ(f.form.Grid1->horizontalHeader()->sectionSize(ccDiscount), 80);
    EXPECT_FALSE(f.form.ReturnCheque);
    // An added position is parked under the number in use, the old ones stay the cheque's.
    AddPosition(f.form, "Чипсы", "1", "99,9");
    EXPECT_EQ(ParkedCount("cheque=1 AND row=2"), 17);
    EXPECT_EQ(f.form.ActiveCheque->Cell(2, ccSum), "99,90");
    // Re-parking a position replaces its records.
    f.form.ActiveCheque->SetCell(2, ccQuantity, "3");
    f.form.RecalcRowSum(2);
    f.form.ParkRows(2);
    EXPECT_EQ(ParkedCount("row=2"), 17);
    EXPECT_EQ(w.p.db->GetFirstValue("SELECT value FROM rmk_grid WHERE row=2 AND col=6", QString()), "299,70");
    f.form.ShowChange(TDecimal::FromInt(1000));
    EXPECT_EQ(f.form.stRaschet->text(), "Дано: 1 000,00 Сдача: 520,30");
    // Mode 1 keeps the closed cheque on the screen and deletes its records.
    f.form.SetInputMode(1);
    EXPECT_EQ(ParkedCount(), 0);
    EXPECT_EQ(f.form.ActiveCheque->GridRowCount(), 3);
    // Mode 0 empties the grid too.
    AddPosition(f.form, "Спички", "1", "5");
    f.form.SetInputMode(0);
    EXPECT_EQ(ParkedCount(), 0);
    EXPECT_EQ(f.form.ActiveCheque->GridRowCount(), 1);
    EXPECT_TRUE(f.form.Grid1->isColumnHidden(ccDiscount));
    EXPECT_EQ(f.form.lbItogo->text(), "0,00");
  }
  {
    // The return marker alone is a cheque: a return with no position yet.
    Workplace w;
    NormalPage n;
    w.p.db->ExecSQL("INSERT INTO rmk_grid (row, cheque) VALUES (-1, 1)", true);
    OpenedForm f;
    EXPECT_EQ(f.form.InputMode, 2);
    EXPECT_EQ(f.form.ActiveCheque->GridRowCount(), 1);
    EXPECT_TRUE(f.form.ReturnCheque);
    EXPECT_TRUE(f.form.stVozvrat1->isVisible());
    EXPECT_TRUE(f.form.LoadParkedCheque());
    f.form.SetReturnMode(false);
    EXPECT_EQ(ParkedCount(), 0);
    EXPECT_FALSE(f.form.stVozvrat1->isVisible());
    f.form.SetReturnMode(true);
    f.form.SetReturnMode(true);
    EXPECT_EQ(ParkedCount("row=-1"), 1);
    f.form.SetInputMode(0);  // the return ends with the cheque
    EXPECT_FALSE(f.form.ReturnCheque);
    EXPECT_EQ(ParkedCount(), 0);
    EXPECT_FALSE(f.form.LoadParkedCheque());
  }
}

TEST(RmkCheque, TotalsOfBothDisplays) {
  Workplace w;
  NormalPage n;
  OpenedForm f;
  LargeWindow(f.form);
  AddPosition(f.form, "Коньяк", "1", "1050");
  AddPosition(f.form, "Вино", "1", "50");
  f.form.ActiveCheque->SetCell(2, ccStorno, "1");  // cancelled: not counted
  EXPECT_TRUE(f.form.IsStornoRow(2));
  EXPECT_FALSE(f.form.IsStornoRow(1));
  EXPECT_FALSE(f.form.IsStornoRow(3));
  EXPECT_EQ(f.form.GetChequeTotal(), TDecimal::FromInt(1050));
  f.form.ActiveCheque->SetCell(1, ccPrice, "1000");
  f.form.Grid1->setCurrentIndex(QModelIndex());
  f.form.RecalcRowSum(0);  // no row given: the selected one, none
  EXPECT_EQ(f.form.ActiveCheque->Cell(1, ccSum), "1 050,00");
  f.form.Grid1->selectRow(0);
  f.form.RecalcRowSum(7);
  EXPECT_EQ(f.form.ActiveCheque->Cell(1, ccSum), "1 000,00");
  f.form.ActiveCheque->SetCell(1, ccPrice, "");
  f.form.RecalcRowSum(1);
  EXPECT_EQ(f.form.ActiveCheque->Cell(1, ccSum), "?");
  f.form.ActiveCheque->SetCell(1, ccPrice, "1000");
  f.form.RecalcRowSum(1);

  f.form.ShowChange(TDecimal::FromInt(1000));
  EXPECT_EQ(f.form.lbItogo->text(), "1 000,00");
  EXPECT_EQ(f.form.stRaschet->text(), "Дано: 1 000,00 Без сдачи");
  EXPECT_FALSE(f.form.stRaschet->isHidden());
  // The short display: the top panel hidden on a small screen.
  f.form.PanelTop->hide();
  f.form.ShowChange(TDecimal::FromInt(1000));
  EXPECT_EQ(f.form.stNames1->text(), "Итого:\nДано:");
  EXPECT_EQ(f.form.stItogo1->text(), "1 000,00\n1 000,00");
  EXPECT_FALSE(f.form.PanelItogoShort1->isHidden());
  f.form.ResetTotals();
  EXPECT_TRUE(f.form.PanelItogoShort1->isHidden());
  EXPECT_EQ(f.form.stItogo1->text(), "");
  EXPECT_EQ(f.form.lbItogo->text(), "0,00");
}

// Stored prices, new and as older versions kept them, are figures in the
// goods chooser (F4) and in the cheque grid, never split at a group blank;
// the cheque keeps the stored number text and a word stays as it is.
TEST(RmkCheque, PricesAreShownAsFigures) {
  Workplace w;
  NormalPage n;
  dm->ExecSQL("INSERT INTO goods (id, name, code, price, not_alco) VALUES (1, 'Коньяк', '1', '1240.50', 1),"
              "(2, 'Хлеб', '2', '45', 1), (3, 'Сок', '3', '150.5', 1), (4, 'Кофе', '4', '1 099,90', 1),"
              "(5, 'Чай', '5', 'свободная', 1)",
              true);
  const struct {
    const char* goods;
    const char* chooser;  // what the chooser shows
    const char* grid;     // what the cheque grid shows
    const char* cell;     // what the cheque keeps
  } cases[] = {{"1", "1 240,50", "1 240,50", "1240.50"}, {"2", "45,00", "45,00", "45"},
               {"3", "150,50", "150,50", "150.5"},       {"4", "1 099,90", "1 099,90", "1099.90"},
               {"5", "свободная", "", ""}};
  OpenedForm f;
  QHash<QString, QString> chooserPrices;  // by goods id
  QString chosen;
  const auto previous = DialogExec;
  DialogExec = [&](QDialog& d) {
    auto* chooser = qobject_cast<TFormGoodsChoice*>(&d);
    if (!chooser) return previous(d);
    chooser->show();
    const TQueryModel* m = chooser->Model;
    for (int r = 0; r < m->rowCount(); ++r)
      chooserPrices[m->Query().FieldValue(r, "id").toString()] =
          m->data(m->index(r, m->ColumnOf("price")), Qt::DisplayRole).toString();
    chooser->hide();
    chooser->ChosenGoods = dm->GetGoods(chosen);
    return int(QDialog::Accepted);
  };
  for (const auto& c : cases) {
    chosen = c.goods;
    f.form.OpChooseGoods();
  }
  DialogExec = previous;
  const QAbstractItemModel* grid = f.form.ActiveGrid->model();
  ASSERT_EQ(grid->rowCount(), int(std::size(cases)));
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.goods);
    EXPECT_EQ(chooserPrices.value(c.goods), Shown(c.chooser));
    EXPECT_EQ(grid->data(grid->index(row, ccPrice)).toString(), Shown(c.grid));
    EXPECT_EQ(f.form.ActiveCheque->Cell(++row, ccPrice), c.cell);
  }
}

TEST(RmkCheque, ChequeTabs) {
  Workplace w;
  NormalPage n;
  TSettings::SetInt(kSettingRmkCheqNum, 3);
  w.p.db->ExecSQL("INSERT INTO rmk_grid (cheque, row, col, value) VALUES (2, 1, 1, 'Шампанское'), (2, 1, 6, '399,00')",
                  true);
  OpenedForm f;
  LargeWindow(f.form);
  QTabBar* tabs = f.form.pcCheque1;
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_FALSE(f.form.PanelCheque1->isHidden());
  EXPECT_EQ(tabs->tabText(2), "Чек 3");
  EXPECT_EQ(tabs->tabData(2).toInt(), 3);
  EXPECT_TRUE(tabs->tabIcon(0).isNull());
  EXPECT_FALSE(tabs->tabIcon(1).isNull());  // the parked cheque
  EXPECT_EQ(f.form.InputMode, 0);
  EXPECT_EQ(f.form.CurrentCheque, 1);

  // A position parks under its cheque's number and marks its tab.
  AddPosition(f.form, "Сок", "1", "120");
  EXPECT_FALSE(tabs->tabIcon(0).isNull());
  EXPECT_EQ(ParkedCount("cheque=1"), 17);

  tabs->setCurrentIndex(1);
  EXPECT_EQ(f.form.CurrentCheque, 2);
  EXPECT_EQ(f.form.InputMode, 2);
  EXPECT_EQ(f.form.ActiveCheque->Cell(1, ccName), "Шампанское");
  EXPECT_EQ(f.form.lbItogo->text(), "399,00");

  // During a payment the tab stays.
  f.form.SetInputMode(3);
  w.p.ui.Clear();
  tabs->setCurrentIndex(0);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(f.form.CurrentCheque, 2);
  EXPECT_EQ(f.form.LabelInfo->text(), "Расчет наличными\nВведите сумму оплаты для расчета сдачи\n");
  EXPECT_TRUE(w.p.ui.Texts().isEmpty());

  f.form.SetInputMode(2);
  tabs->setCurrentIndex(2);
  EXPECT_EQ(f.form.ActiveCheque->GridRowCount(), 1);
  EXPECT_TRUE(tabs->tabIcon(2).isNull());
  tabs->setCurrentIndex(0);
  EXPECT_EQ(f.form.ActiveCheque->Cell(1, ccName), "Сок");
  // Emptying cheque 1 leaves cheque 2 alone.
  f.form.SetInputMode(0);
  EXPECT_TRUE(tabs->tabIcon(0).isNull());
  EXPECT_EQ(ParkedCount(), 2);
}

// The operations act on the grid's current position, so it stays the one
// shown highlighted: a click under the positions or Ctrl+click on the
// highlighted one takes nothing away.
TEST(RmkCheque, TheCurrentPositionStaysHighlighted) {
  Workplace w;
  NormalPage n;
  OpenedForm f;
  LargeWindow(f.form);
  AddPosition(f.form, "Сок", "1", "120");
  AddPosition(f.form, "Хлеб", "1", "45");
  QTableView* grid = f.form.ActiveGrid;
  QWidget* area = grid->viewport();
  const QPoint first(5, grid->rowViewportPosition(0) + grid->rowHeight(0) / 2);
  ASSERT_LT(grid->rowAt(area->height() - 5), 0);  // room under the positions
  for (bool ctrl : {false, true}) {
    QTest::mouseClick(area, Qt::LeftButton, {}, first);
    QTest::mouseClick(area, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                      ctrl ? first : QPoint(5, area->height() - 5));
    EXPECT_EQ(grid->currentIndex().row(), 0) << ctrl;
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, {})) << ctrl;
  }
}

TEST(RmkCheque, OperationDispatch) {
  Workplace w;
  NormalPage n;
  RecordingSound sound;
  TSoundOutput* previous = SetSoundOutput(&sound);
  TSettings::SetValue("RMK", "", "PLAY_SOUND", "1");
  TSettings::SetValue("RMK", "", "SCANNER_OFF", "1");  // typed keys go straight on
  OpenedForm f;
  QLineEdit* edit = f.form.Edit1;

  // Hotkeys run their operation and never reach the input line.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* call;
  } hotkeys[] = {{112, Qt::AltModifier, "CashIncome 5"}, {121, Qt::ShiftModifier, "ZReport"}};
  for (const auto& h : hotkeys) {
    edit->setText("5");
    w.p.ui.answers = {1};
    int key = h.key;
    f.form.FormKeyDown(key, h.modifiers);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.fr->calls.value(f.fr->calls.size() - 1), h.call);
  }
  // Through the window the form sees a key before the input line: Backspace
  // is an operation too, and a letter typed first becomes a capital.
  f.form.SetInputMode(2);
  edit->setText("12");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "1");
  edit->clear();
  for (const auto& [qtKey, text] : {std::pair{0x42f, "я"}, std::pair{0x414, "д"}}) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString::fromUtf8(text));
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text(), "Яд");

  // Buttons: below tag 20 they beep.
  edit->clear();
  sound.beeps = 0;
  f.form.ProgramButtonClick(10);
  EXPECT_EQ(edit->text(), ".");
  EXPECT_EQ(sound.beeps, 1);
  f.form.ProgramButtonClick(20);  // refused with an open cheque, and silent
  EXPECT_EQ(sound.beeps, 1);
  f.form.ButtonNumClick(7);
  EXPECT_EQ(edit->text(), ".7");
  EXPECT_EQ(sound.beeps, 2);

  // Backspace at position 0 deletes nothing; in the middle the character before.
  edit->setText("123");
  edit->setCursorPosition(0);
  f.form.OpBackspace();
  EXPECT_EQ(edit->text(), "123");
  edit->setCursorPosition(2);
  f.form.OpBackspace();
  EXPECT_EQ(edit->text(), "13");
  EXPECT_EQ(edit->cursorPosition(), 1);
  f.form.InsertInputText("ж");
  EXPECT_EQ(edit->text(), "1ж3");
  EXPECT_EQ(edit->cursorPosition(), 2);

  // Esc: the text first, then, in mode 8 with nothing typed, back to the cheque.
  f.form.NamedBarcode = "4600000000015";
  f.form.SetInputMode(8);
  EXPECT_EQ(f.form.LabelInfo->text(), "Введите наименование товара с штрихкодом 4600000000015\nи нажмите Enter");
  edit->setText("Хлеб");
  f.form.OpClear();
  EXPECT_EQ(f.form.InputMode, 8);
  f.form.OpClear();
  EXPECT_EQ(f.form.InputMode, 2);
  EXPECT_EQ(f.form.NamedBarcode, "");

  // A first letter is a capital, except for the buyer's address.
  for (const auto& [mode, typed] : {std::pair{0, "А"}, std::pair{5, "а"}}) {
    f.form.SetInputMode(mode);
    edit->clear();
    QString ch = "а";
    f.form.Edit1UTF8KeyPress(edit, ch);
    EXPECT_EQ(ch, typed) << mode;
  }
  f.form.SetInputMode(0);
  edit->setText("А");
  QString ch = "б";
  f.form.Edit1UTF8KeyPress(edit, ch);
  EXPECT_EQ(ch, "б");  // only the first

  // Button set-up: a letter alone is refused, a taken combination too, the
  // operation's own key and a free one are accepted.
  w.p.ui.Clear();
  w.p.ui.answers = {1};
  f.form.ToggleButtonSetup();
  f.form.ProgramButtonClick(27);  // СКИДКА, Ctrl+F9
  ASSERT_EQ(f.form.InputMode, 13);
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* refusal;  // empty: accepted
  } setup[] = {
      {65, Qt::NoModifier, "Нельзя использовать эту клавишу для операций! Выберите другую клавишу или их сочетание!"},
      {65, Qt::ShiftModifier, "Нельзя использовать это сочетание клавиш для операций! Выберите другую клавишу или их сочетание!"},
      {113, Qt::NoModifier, "Эта клавиша уже используется! Выберите другую клавишу или их сочетание!"},
      {112, Qt::AltModifier, "Это сочетание клавиш уже используется! Выберите другую клавишу или их сочетание!"},
      {120, Qt::ControlModifier, ""},
      {65, Qt::ControlModifier, ""},
  };
  for (const auto& s : setup) {
    w.p.ui.Clear();
    if (f.form.InputMode != 13) {
      f.form.ToggleButtonSetup();
      f.form.ProgramButtonClick(27);
    }
    int key = s.key;
    f.form.FormKeyDown(key, s.modifiers);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(w.p.ui.Texts().join("|"), QString::fromUtf8(s.refusal)) << s.key;
    EXPECT_EQ(f.form.InputMode, *s.refusal ? 13 : 0) << s.key;
  }
  EXPECT_EQ(TSettings::GetValue("RMK", "KEY", "СКИДКА", ""), "65");
  EXPECT_EQ(TSettings::GetValue("RMK", "SHIFT", "СКИДКА", ""), "4");
  // A digit button is not an operation to set up.
  f.form.ToggleButtonSetup();
  w.p.ui.Clear();
  f.form.ButtonNumClick(3);
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Эта кнопка не настраивается!"});
  f.form.SetInputMode(0);
  SetSoundOutput(previous);
}

TEST(RmkCheque, ModePromptsAndSideEffects) {
  Workplace w;
  NormalPage n;
  TSettings::SetValue("RMK", "", "QUERY_MARKS", "1");
  TKeyboardLayouts layouts;
  SetKeyboardLayouts(&layouts);
  OpenedForm f;
  const char* const prompts[] = {
      "Сканируйте штрихкод\nили введите название товара, код или штрихкод и нажмите Enter",
      "Сканируйте штрихкод\nили введите название товара, код или штрихкод и нажмите Enter",
      "Занесите следующий товар\nили укажите способ оплаты для печати чека",
      "Расчет наличными\nВведите сумму оплаты для расчета сдачи\n",
      "Не удалось зарегистрировать продажу в ЕГАИС\nоткорректируйте чек или отмените его",
      "Введите адрес почты или телефон покупателя\nи нажмите Enter",
      "Введите цену товара\nи нажмите Enter",
      "Введите количество товара\nи нажмите Enter",
      "Введите наименование товара с штрихкодом 2000000000015\nи нажмите Enter",
      "Введите цифровой код для быстрого набора этого товара в дальнейшем\nи нажмите Enter",
      "Сканируйте акцизную марку\n",
      "Сканируйте акцизную марку\nили еще раз нажмите кнопку для отмены",
      "Режим настройки клавиатуры\nКликните мышью кнопку на экране с названием настраиваемой операции",
      "Нажмите клавишу или сочетание клавиш на клавиатуре для операции\nЧЕК ВОЗВРАТА",
      "Сканируйте штрихкод бутылки\n",
      "Сканируйте акцизную марку\nдля последующего списания из остатков ЕГАИС или еще раз нажмите кнопку Марка для отмены",
      "Введите процент скидки и нажмите Enter\nили еще раз нажмите кнопку Скидка для отмены",
  };
  LargeWindow(f.form);
  AddPosition(f.form, "Кефир", "1", "85");
  f.form.ConfiguredOperation = 3;
  for (int mode = 0; mode <= 16; ++mode) {
    f.form.NamedBarcode = "2000000000015";
    f.form.Edit1->setText("ввод");
    f.form.SetInputMode(mode);
    EXPECT_EQ(f.form.LabelInfo->text(), QString::fromUtf8(prompts[mode])) << mode;
    EXPECT_EQ(f.form.LabelInfoShort1->text(), f.form.LabelInfo->text()) << mode;
    EXPECT_EQ(f.form.Edit1->text(), "") << mode;  // a new mode empties the line
    if (mode == 0) AddPosition(f.form, "Кефир", "1", "85");
  }
  // Side effects beyond the prompt.
  f.form.SetInputMode(2);
  EXPECT_EQ(f.form.lbItogo->text(), "85,00");
  f.form.SetInputMode(5);
  EXPECT_EQ(layouts.Active(), 1033);
  f.form.SetInputMode(8);
  EXPECT_EQ(layouts.Active(), 1049);
  f.form.SetInputMode(12);
  EXPECT_EQ(f.form.lbItogo->text(), "0,00");
  f.form.SetInputMode(2);
  f.form.CustomerContact = "buyer@example.ru";
  f.form.SetInputMode(1);
  EXPECT_EQ(f.form.CustomerContact, "");
  EXPECT_EQ(f.form.ActiveCheque->GridRowCount(), 2);
  EXPECT_EQ(ParkedCount(), 0);
  layouts.Activate(1033);
  f.form.SetInputMode(0);
  EXPECT_EQ(layouts.Active(), 1049);
  EXPECT_EQ(f.form.ActiveCheque->GridRowCount(), 1);
  // Without mark queries the excise prompt has no line break.
  TSettings::SetValue("RMK", "", "QUERY_MARKS", "0");
  f.form.ApplySettings();
  f.form.SetInputMode(10);
  EXPECT_EQ(f.form.LabelInfo->text(), "Сканируйте акцизную марку");
  SetKeyboardLayouts(nullptr);
}

TEST(RmkCheque, ScreenKeyboard) {
  Workplace w;
  NormalPage n;
  TKeyboardLayouts layouts;
  SetKeyboardLayouts(&layouts);
  OpenedForm f;
  auto key = [&f](int tag) { return f.form.PanelKeyboard->findChild<QPushButton*>(QString("PanelKeyboardKey%1").arg(tag)); };
  auto big = [&f](int tag) { return f.form.PanelKeyboard1->findChild<QPushButton*>(QString("PanelKeyboard1Key%1").arg(tag)); };
  EXPECT_EQ(f.form.KeyboardState, 3);
  EXPECT_EQ(key(1)->text(), "й");
  EXPECT_EQ(big(31)->text(), "ю");
  EXPECT_EQ(f.form.btnLayout->text(), "ENG");
  EXPECT_EQ(f.form.btnCapsLock->text(), "Aa");
  EXPECT_EQ(f.form.Button57->text(), "Ввод");
  const struct {
    void (TFormRMK::*press)();
    int state;
    const char *first, *layoutCaption;
    int system;
  } steps[] = {
      {&TFormRMK::btnLayoutClick, 1, "q", "!?#", 1033},
      {&TFormRMK::btnLayoutClick, 5, "[", "РУС", 1033},
      {&TFormRMK::btnCapsLockClick, 4, "[", "РУС", 1033},
      {&TFormRMK::btnCapsLockClick, 5, "[", "РУС", 1033},
      {&TFormRMK::btnLayoutClick, 3, "й", "ENG", 1049},
      {&TFormRMK::btnCapsLockClick, 2, "Й", "ENG", 1049},
      {&TFormRMK::btnLayoutClick, 0, "Q", "!?#", 1033},
      {&TFormRMK::btnLayoutClick, 4, "[", "РУС", 1033},
  };
  for (const auto& s : steps) {
    (f.form.*s.press)();
    f.form.Timer1Timer();  // the clock leaves the state as the buttons set it
    EXPECT_EQ(f.form.KeyboardState, s.state);
    EXPECT_EQ(key(1)->text(), s.first) << s.state;
    EXPECT_EQ(big(1)->text(), s.first) << s.state;
    EXPECT_EQ(f.form.btnLayout->text(), s.layoutCaption) << s.state;
    EXPECT_EQ(f.form.btnLayout1->text(), s.layoutCaption) << s.state;
    EXPECT_EQ(layouts.Active(), s.system) << s.state;
  }
  // A key types its character at the cursor; "&" is a character, not a mnemonic.
  f.form.Edit1->setText("ab");
  f.form.Edit1->setCursorPosition(1);
  key(30)->click();
  EXPECT_EQ(f.form.Edit1->text(), "a&b");
  EXPECT_EQ(key(30)->text(), "&&");
  // The clock follows the system layout and Caps Lock in the letter states.
  f.form.btnLayoutClick();  // symbols to Russian
  layouts.Activate(1033);
  f.form.Timer1Timer();
  EXPECT_EQ(f.form.KeyboardState, 0);  // Caps Lock still on
  layouts.ToggleCapsLock();
  f.form.Timer1Timer();
  EXPECT_EQ(f.form.KeyboardState, 1);
  SetKeyboardLayouts(nullptr);
}

TEST(RmkCheque, GridSizingAndScreenVariants) {
  Workplace w;
  NormalPage n;
  OpenedForm f;
  QTableView* g = f.form.Grid1;
  g->resize(800, 300);
  QHeaderView* h = g->horizontalHeader();
  h->resizeSection(ccNumber, 77);
  h->resizeSection(ccQuantity, 100);
  h->resizeSection(ccPrice, 150);
  h->resizeSection(ccSum, 150);
  f.form.GridResize(g);
  EXPECT_EQ(h->sectionSize(ccName), 340);
  EXPECT_EQ(h->height(), 50);
  for (int col = 0; col < kChequeColumns; ++col)
    EXPECT_EQ(g->isColumnHidden(col), col == ccDiscount || col == ccVat || col > ccSum) << col;
  EXPECT_EQ(f.form.Grid2->horizontalHeader()->sectionSize(ccSum), 150);
  f.form.ShowDiscountColumn(true);
  EXPECT_EQ(h->sectionSize(ccDiscount), 80);
  EXPECT_EQ(f.form.Grid2->horizontalHeader()->sectionSize(ccDiscount), 120);
  EXPECT_EQ(h->sectionSize(ccName), 260);

  // Variants: the working references follow the page; any other value changes nothing.
  f.form.SelectScreenVariant(2);
  EXPECT_EQ(f.form.Notebook1->currentIndex(), 1);
  EXPECT_EQ(f.form.ActiveCheque, f.form.Cheque2);
  EXPECT_EQ(f.form.ActiveChequeTabs, f.form.pcCheque2);
  f.form.SetReturnMode(true);
  EXPECT_FALSE(f.form.stVozvrat2->isHidden());
  f.form.SelectScreenVariant(3);
  EXPECT_EQ(f.form.ActiveGrid, f.form.Grid2);
  f.form.SelectScreenVariant(1);
  EXPECT_EQ(f.form.ActiveGrid, f.form.Grid1);
  EXPECT_EQ(f.form.ActiveEdit, f.form.Edit1);
  EXPECT_FALSE(f.form.stVozvrat1->isHidden());  // the return shows on the page now shown
  EXPECT_TRUE(f.form.stVozvrat2->isHidden());
}

TEST(RmkCheque, RowsOfTheRegisters) {
  Workplace w;
  NormalPage n;
  OpenedForm f(frList);
  auto* second = RegisterList().Add(std::make_unique<TFakeFR>("KASSA2"));
  f.fr->Name = "KASSA1";
  f.form.DefaultFR = f.fr;
  f.form.ActiveCheque->SetCell(1, ccRegister, "KASSA2");
  f.form.ActiveCheque->SetCell(2, ccRegister, "");
  EXPECT_FALSE(f.form.IsRowOfRegister(0, 1));
  EXPECT_TRUE(f.form.IsRowOfRegister(1, 1));
  EXPECT_TRUE(f.form.IsRowOfRegister(0, 2));  // the default register's
  EXPECT_FALSE(f.form.IsRowOfRegister(1, 2));
  (void)second;
  f.form.FrType = frDemo;
  EXPECT_TRUE(f.form.IsRowOfRegister(1, 1));
}
