/*
 * Runs the window for writing goods off the trading hall, where the chosen kind decides how lines
 * may be entered. Kinds kept by marks refuse the fill commands and take scans; the sale kind takes
 * both and also shows sums. Lines travel as TAcsRows between the grid and the functions that fill,
 * import, correct and check them. FormShow reads the settings and the document, reply_ caches the
 * register rests until FormClose, and Save runs CheckDocument before writing. kindIndex_ remembers
 * the last accepted kind so that a refused change can be undone.
 */
#include "egais/hall/forms/awr_egais.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/hall/awr_egais.h"
#include "egais/hall/awr_settings.h"
#include "egais/egais_refs.h"
#include "egais/hall/forms/awr_settings.h"
#include "egais/hall/forms/tts_egais.h"
#include "egais/marks.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

const QString kByScannerOnly =
    QStringLiteral("С этим видом списания необходимо заносить бутылки только двухмерным сканером!");

}  // namespace

// One instance serves successive documents, so Id, AsCopy and the cached flags carry over unless
// FormShow or FormClose resets them.
TFormAWR_egais* FormAWR_egais() {
  static TFormAWR_egais* form = new TFormAWR_egais();
  return form;
}

// Builds the controls first and connects them afterwards, since the helpers fill in the widget
// pointers that the connections use.
TFormAWR_egais::TFormAWR_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormAWR_egais"));
  setWindowTitle(QStringLiteral("Акт списания из торгового зала"));
  auto* root = new QVBoxLayout(this);
  AddRows(root, {FieldEdit("edNum", QStringLiteral("Номер"), 110, edNum), FieldDate("edDate", QStringLiteral("от"), edDate),
                 FieldCombo("cbType", QStringLiteral("Вид:"), AwrWriteOffKinds(), cbType), Stretch(), NextRow(),
                 FieldEdit("edNote", QStringLiteral("Примечание:"), 0, edNote), NextRow(),
                 Button("btnAdd", QStringLiteral("Добавить"), btnAdd), Button("btnAdd1", QStringLiteral("Добавить все"), btnAdd1),
                 Button("btnFill", QStringLiteral("Заполнить расхождениями"), btnFill),
                 Button("btnFill1", QStringLiteral("Заполнить продажами"), btnFill1),
                 Button("btnImport", QStringLiteral("Импорт"), btnImport),
                 Button("btnCorrect", QStringLiteral("Корректировать"), btnCorrect), Stretch(),
                 Button("btnSet", QStringLiteral("Настройки"), btnSet), NextRow(),
                 Button("btnDelete", QStringLiteral("Удалить"), btnDelete), Button("btnFind", QStringLiteral("Найти"), btnFind),
                 Tool("SpeedButton1", QStringLiteral("Найти ниже"), SpeedButton1, QStringLiteral("Найти ниже"),
                      QStringLiteral("find_next")),
                 Stretch(),
                 Tool("btnBC_input", QStringLiteral("Добавить по штрихкоду"), btnBC_input,
                      QStringLiteral("Добавить по штрихкоду"), QStringLiteral("barcode1")),
                 Tool("btnInfo", QStringLiteral("Подсказка"), btnInfo, QStringLiteral("Подсказка"), QStringLiteral("q"))});
  // The zero widths stand for the alccode and mark columns, hidden just below. The last column has
  // no caption because it shows the mark picture.
  grid = MakeLinesGrid(this, {QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Вид"),
                              QStringLiteral("Объем"), QStringLiteral("Количество"), QStringLiteral("Alccode"),
                              QStringLiteral("Mark"), QStringLiteral("Сумма"), QString()},
                       {40, 420, 50, 70, 100, 0, 0, 100, 25}, asName);
  grid->setColumnHidden(asAlccode, true);
  grid->setColumnHidden(asMark, true);
  ShowMarkPictures(grid, asPic, asMark);
  root->addWidget(grid, 1);
  SetFind(grid, {asName}, {asAlccode});
  PanelInfo = AddProductPanel(root, {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6});
  AddRows(root, {Stretch(), OkButton(btnOk), SendButton(btnSend), CloseButton("btnClose", btnClose)});

  connect(cbType, &QComboBox::activated, this, &TFormAWR_egais::cbTypeChange);
  connect(btnAdd, &QPushButton::clicked, this, &TFormAWR_egais::btnAddClick);
  connect(btnAdd1, &QPushButton::clicked, this, &TFormAWR_egais::btnAdd1Click);
  connect(btnFill, &QPushButton::clicked, this, &TFormAWR_egais::btnFillClick);
  connect(btnFill1, &QPushButton::clicked, this, &TFormAWR_egais::btnFill1Click);
  connect(btnImport, &QPushButton::clicked, this, &TFormAWR_egais::btnImportClick);
  connect(btnCorrect, &QPushButton::clicked, this, &TFormAWR_egais::btnCorrectClick);
  connect(btnSet, &QPushButton::clicked, this, &TFormAWR_egais::btnSetClick);
  connect(btnDelete, &QPushButton::clicked, this, &TFormAWR_egais::btnDeleteClick);
  connect(btnFind, &QPushButton::clicked, this, &TFormAWR_egais::btnFindClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFormAWR_egais::SpeedButton1Click);
  connect(btnBC_input, &QToolButton::clicked, this, &TFormAWR_egais::btnBC_inputClick);
  connect(btnInfo, &QToolButton::clicked, this, [] { ShowHintPage(23, true); });
  TrackChanges({edNum, edDate, edNote, cbType}, grid);
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { ShowInfo(); });
  connect(grid, &QTableWidget::cellClicked, this, &TFormAWR_egais::ShowMark);
  // The product's card opens on a double click; typing edits the cell.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == asName) OpenStoredProductCard(Utm, CellOf(grid, row, asAlccode));
  });

  infoRow_ = -2;  // no product panel before the first showing has filled the lines
  resize(980, 600);
  TSettingsForms::LoadFormSize(this);
}

// The unique_ptr members need the complete TNode and TScanner types, which the includes of this
// source provide.
TFormAWR_egais::~TFormAWR_egais() = default;

TAcsRows TFormAWR_egais::Rows() const { return GridRows(grid, asCount); }

void TFormAWR_egais::SetRows(const TAcsRows& rows) {
  SetLines(grid, rows, asCount, {asNum, asCapacity, asAlccode, asMark, asPic});
}

// Loads a stored act, copies one or starts a new one, then applies the kind and the read-only
// state. The kind has to be set before ApplyKind and the lines filled before the final ShowInfo.
void TFormAWR_egais::FormShow() {
  BeginShow(grid);
  reply_.reset();
  doubleControl_ = TSettings::GetBool(kSettingEgaisDoubleControl, false);
  onlyBeer_ = TSettings::GetBool(kSettingReg2OnlyBeer, false);
  const QString org = Utm ? Utm->Org.ID : QString(), podr = Utm ? Utm->PodrId : QString();
  if (!Id.isEmpty()) {
    const TAcsStored doc = ReadStoredWriteOffShop(Id);
    // A copy keeps the note, kind and lines but gets a new number and today's date. Clearing Id
    // makes Save treat it as a new act, and the status of the source is not taken over, so a copy
    // of a closed act can be edited.
    if (AsCopy) {
      edNum->setText(NextChargeOnNumber(org, podr, ttsWriteOff));
      edDate->setDate(QDate::currentDate());
      edNum->setFocus();
      Id.clear();
    } else {
      // Status 3 means viewing: the inputs are locked and no scanner is attached.
      readOnly_ = doc.Status == QLatin1String("3");
      edNum->setText(doc.Num);
      edDate->setDate(UnixToDate(doc.Date));
    }
    edNote->setText(doc.Note);
    cbType->setCurrentIndex(cbType->findText(doc.Kind));
    SetRows(doc.Rows);
  } else {
    ClearInputs(this);
    edNum->setText(NextChargeOnNumber(org, podr, ttsWriteOff));
    edDate->setDate(QDate::currentDate());
    cbType->setCurrentIndex(kAwrSaleKindIndex);
    edNum->setFocus();
  }
  // Taken after the index is set, so the first change by the user is compared with the kind the
  // act was opened with.
  kindIndex_ = cbType->currentIndex();
  saleByMarks_ = TSettings::GetBool(kSettingAwrSaleMark, true);
  // Lets the first sales fill of this showing purge once more.
  unregPurged_ = false;

  for (QWidget* w : std::initializer_list<QWidget*>{cbType, btnDelete, btnAdd, btnFill, btnImport, btnCorrect})
    w->setEnabled(!readOnly_);
  // Needs both an editable act and the setting that permits writing off the whole register.
  btnAdd1->setVisible(!readOnly_ && TSettings::GetBool(kSettingReg2TotalWriteOff, false));
  for (QWidget* w : std::initializer_list<QWidget*>{btnOk, btnSend, btnBC_input}) w->setVisible(!readOnly_);
  ApplyReadOnly({edNum, edDate, edNote}, grid,
                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
  ApplyKind();
  if (!readOnly_)
    scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedMark(code); });
  EndShow(grid, asName);
  // The value -2 set by the constructor and FormClose holds the product panel back while lines are
  // loading. With -1 no row counts as shown, so the unforced ShowInfo below fills the panel.
  infoRow_ = -1;
  ShowInfo();
  ShowHintPage(22, false);
}

// AsCopy is cleared here because the window is shared; left set, it would turn the next opening of
// a stored act into a copy. Dropping the scanner stops codes from reaching a closed act.
void TFormAWR_egais::FormClose() {
  closed_ = true;
  scanner_.reset();
  infoRow_ = -2;
  reply_.reset();
  AsCopy = false;
}

// Sales are the source of both the fill button and the sum column, so they follow the sale kind.
// FormShow and cbTypeChange both call this, as setting the index from code raises no activated
// signal.
void TFormAWR_egais::ApplyKind() {
  const bool sale = cbType->currentIndex() == kAwrSaleKindIndex;
  btnFill1->setEnabled(!readOnly_ && sale);
  grid->setColumnHidden(asSum, !sale);
}

void TFormAWR_egais::cbTypeChange() {
  const int index = cbType->currentIndex();
  // The table is cleared only when the change crosses between kinds by marks and the others,
  // because lines entered under one rule do not fit the other. Within a group the lines stay.
  if (AwrKindByMarks(index) != AwrKindByMarks(kindIndex_) && grid->rowCount() > 0) {
    if (!AskYesNo(QStringLiteral("Для изменения нужно очистить таблицу. Продолжить?"))) {
      // Restoring the index from code does not emit activated, so the handler does not run again.
      cbType->setCurrentIndex(kindIndex_);
      return;
    }
    grid->setRowCount(0);
    gridChanged_ = true;
    ShowInfo(true);
  }
  kindIndex_ = index;
  ApplyKind();
  modified_ = true;
}

void TFormAWR_egais::ShowInfo(bool force) {
  std::unique_ptr<TNode> card;
  if (ShowLineProduct(grid, asAlccode, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}, force, card))
    CompleteLine(grid, asKind, asCapacity, *card);
}

// Puts the mark into an input box where it can be read or copied. The returned text is dropped, so
// editing it there changes nothing.
void TFormAWR_egais::ShowMark(int row, int col) {
  const QString mark = CellOf(grid, row, asMark);
  if (col == asPic && !mark.isEmpty()) (void)InputText(QStringLiteral("Марка"), mark);
}

// The cached reply is returned first, so several fills in one showing work on the same rests. A
// null Utm without a reply gives false.
bool TFormAWR_egais::GetReply() { return reply_ || (Utm && Utm->AskRestsReg2(reply_)); }

// Guards the commands that add goods without scanning bottles; the refusal message is shown here,
// so callers simply return.
bool TFormAWR_egais::FillAllowed() {
  if (!AwrKindByMarks(cbType->currentIndex())) return true;
  ShowMsg(kByScannerOnly);
  return false;
}

void TFormAWR_egais::btnAddClick() {
  if (!FillAllowed() || !GetReply()) return;
  TNode* rests = reply_->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2"));
  // Mode 3 is for sales written off by marks. In that mode the picked rows carry two more values
  // behind the usual columns: the mark at tcCount and the price at tcCount + 1.
  const int mode = cbType->currentIndex() == kAwrSaleKindIndex && saleByMarks_ ? 3 : 1;
  TTtsRows picked;
  if (!rests || !TtsWindows().PickReg2Rests || !TtsWindows().PickReg2Rests(Utm, *rests, mode, picked)) return;
  TAcsRows rows = Rows();
  for (const QStringList& p : picked) {
    QStringList line{QString::number(rows.size() + 1), p.value(tcName), p.value(tcKind), p.value(tcCapacity),
                     p.value(tcQuantity), p.value(tcAlccode), QString(), QString(), QString()};
    if (mode == 3) {
      line[asMark] = p.value(tcCount);
      double quantity = 0, price = 0;
      // The sum stays empty unless both numbers parse; a quantity of 2 at a price of 150.5 gives
      // 301.
      if (TryTextToFloat(line[asQuantity], quantity) && TryTextToFloat(p.value(tcCount + 1), price))
        line[asSum] = FloatToStrG(quantity * price);
    }
    rows.append(line);
  }
  SetRows(rows);
  ShowInfo(true);
}

void TFormAWR_egais::btnAdd1Click() {
  // The register is asked before the second question, so declining to drop the current lines still
  // leaves a reply cached for later commands.
  if (!FillAllowed() || !AskYesNo(QStringLiteral("Заполнить всеми остатками регистра 2?")) || !GetReply()) return;
  if (grid->rowCount() > 0 && !AskYesNo(QStringLiteral("Текущие данные будут удалены. Продолжить?"))) return;
  SetRows(AwrAllRestsLines(*reply_, TAwrSettings::Load()));
  ShowInfo(true);
}

void TFormAWR_egais::btnFillClick() {
  if (!FillAllowed() ||
      !AskYesNo(grid->rowCount() == 0
                    ? QStringLiteral("Заполнить на основании расхождения текущих остатков в программе и остатков регистра 2?")
                    : QStringLiteral("Заполнить на основании расхождения текущих остатков в программе и остатков "
                                     "регистра 2? Текущие данные будут удалены!")) ||
      !GetReply())
    return;
  if (onlyBeer_) ShowMsg(QStringLiteral("В соответствии с настройками будет учитываться только пиво!"));
  TAcsRows rows;
  bool marksLeftOut = false;
  // The list is filled through a reference, so after an exception it holds the lines built so far.
  // They are shown before the error, and the closing messages are skipped.
  try {
    AwrDifferenceLines(*reply_, TAwrSettings::Load(), Utm->Org.ID, Utm->PodrId, onlyBeer_,
                       cbType->currentIndex() == kAwrSaleKindIndex && saleByMarks_, rows, marksLeftOut);
  } catch (const std::exception& error) {
    SetRows(rows);
    ShowErrorMsg(ExceptionMessage(error));
    return;
  }
  SetRows(rows);
  if (marksLeftOut)
    ShowMsg(QStringLiteral("Расхождения по товарам с акцизными марками не включены в документ, так как для "
                           "Реализации включен режим списания по акцизным маркам. Изменить это можно в настройках"));
  ShowInfo(true);
  ShowMsg(QStringLiteral("Обработаны только товары с заполненным Alccode и неотрицательными остатками!"));
}

// The grid is replaced at the end, so cancelling a question or a date leaves the current lines
// alone.
void TFormAWR_egais::btnFill1Click() {
  if (cbType->currentIndex() != kAwrSaleKindIndex || !FillAllowed() ||
      !AskYesNo(grid->rowCount() == 0 ? QStringLiteral("Заполнить на основании продаж?")
                                      : QStringLiteral("Заполнить на основании продаж? Текущие данные будут удалены!")))
    return;
  if (onlyBeer_) ShowMsg(QStringLiteral("В соответствии с настройками будет учитываться только пиво!"));
  const TAwrSettings s = TAwrSettings::Load();
  QDate first, last;
  // Variants 0 and 1 are single days, today and yesterday, with both ends equal. Variant 2 asks
  // for the two dates, and any other value passes null dates on to AwrSalesLines.
  switch (s.PeriodVariant) {
    case 0:
      first = last = QDate::currentDate();
      break;
    case 1:
      first = last = QDate::currentDate().addDays(-1);
      break;
    case 2:
      // A cancelled date ends the fill: no period means no sales to take.
      first = InputDate(QStringLiteral("Дата начала"));
      if (first.isNull()) return;
      last = InputDate(QStringLiteral("Дата окончания"));
      if (last.isNull()) return;
      break;
    default:
      break;
  }
  ClearMessages();
  const QString org = Utm ? Utm->Org.ID : QString(), podr = Utm ? Utm->PodrId : QString();
  // The reply is passed as it stands and may be null, because this fill does not request the rests
  // itself.
  TAcsRows rows = AwrSalesLines(first, last, s, org, podr, onlyBeer_, saleByMarks_, Utm, reply_.get());
  if (!onlyBeer_ && saleByMarks_) {
    // Purged at most once per showing and before the unregistered marks are added, so repeated
    // fills do not repeat the work.
    if (!unregPurged_ && Utm) Utm->PurgeUnregMarks(org, podr);
    unregPurged_ = true;
    AddAwrUnregMarkLines(rows, org, podr);
  }
  SetRows(rows);
  ShowInfo(true);
  ShowMessages(QString());
}

void TFormAWR_egais::btnImportClick() {
  // Asked before the file dialog, so the user does not choose a file for an import that cannot
  // run.
  const QString refusal = AwrShopImportRefusal();
  if (!refusal.isEmpty()) {
    ShowMsg(refusal);
    return;
  }
  const QString fileName =
      OpenFileName(QStringLiteral("Импорт"), QStringLiteral("Текстовые файлы (*.txt *.csv);;Все файлы (*)"));
  if (fileName.isEmpty()) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  ClearMessages();
  TAcsRows rows = Rows();
  QString message;
  if (!ImportWriteOffShop(rows, fileName, message)) {
    // The hourglass is released before the message box opens, as the guard would otherwise hold it
    // until the method returns.
    cursor.reset();
    ShowMsg(message);
    return;
  }
  // The grid is rebuilt only if the import added lines; an unsuccessful one has already returned
  // without touching it.
  if (rows.size() > grid->rowCount()) SetRows(rows);
  cursor.reset();
  ShowInfo(true);
  ShowMessages(QString());
}

void TFormAWR_egais::btnCorrectClick() {
  ClearMessages();
  if (grid->rowCount() == 0) {
    ShowMsg(QStringLiteral("Не заполнена табличная часть!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Произвести корректировку?"))) return;
  const bool clean = TSettings::GetBool(kSettingAwrCorrectClean, false);
  if (!GetReply()) return;
  TAcsRows rows = Rows();
  // As in btnFillClick, an exception leaves the lines as far as they were corrected, and these are
  // put into the grid before the error is shown.
  try {
    CorrectWriteOffShop(rows, *reply_, clean);
  } catch (const std::exception& error) {
    SetRows(rows);
    ShowErrorMsg(ExceptionMessage(error));
    return;
  }
  SetRows(rows);
  ShowInfo(true);
  ShowMessages(QString());
}

void TFormAWR_egais::btnSetClick() {
  ShowAwrSettings(Utm, 1);
  // The dialog can change this setting while the act is open, so it is read again for the next
  // fill or pick.
  saleByMarks_ = TSettings::GetBool(kSettingAwrSaleMark, true);
}

void TFormAWR_egais::btnBC_inputClick() {
  const int kind = cbType->currentIndex();
  AddScannedMark(InputText(AwrKindByMarks(kind) || kind == kAwrSaleKindIndex
                               ? QStringLiteral("Сканируйте марку")
                               : QStringLiteral("Сканируйте марку или занесите Alccode"),
                           QString()));
}

// Shared by the scanner and the manual input. Refuses kinds that take no marks, texts too short
// for one, marks of the newer form and bottles already listed; what passes becomes a line of its
// own with quantity 1.
void TFormAWR_egais::AddScannedMark(const QString& text) {
  if (readOnly_) return;
  const int kind = cbType->currentIndex();
  if (!AwrKindByMarks(kind) && kind != kAwrSaleKindIndex) {
    ShowMsg(QStringLiteral("Для подбора товаров нажмите кнопку Добавить!"));
    return;
  }
  if (text.size() < 68) {
    ShowMsg(QStringLiteral("Для занесения акцизных товаров необходимо сканировать марку. Для других товаров нажмите "
                           "кнопку Добавить"));
    return;
  }
  if (IsMark150(text)) {
    ShowMsg(QStringLiteral("Продукция с новыми марками списывается документом Списание на закладке Марочный учет!"));
    return;
  }
  // The layout is corrected before the comparison, because the lines added here hold corrected
  // marks and a raw text could miss its duplicate.
  const QString mark = FixMarkLayout(text);
  const QString alccode = GetMarkAlccode(mark);
  for (int r = 0; r < grid->rowCount(); ++r)
    if (CellOf(grid, r, asMark) == mark) {
      ShowMsg(QStringLiteral("Эта бутылка уже занесена в строку ") + QString::number(r + 1));
      return;
    }
  QString name = GetAlccodeName(alccode);
  // An unknown product is still accepted, with its alccode standing in for the name.
  if (name.isEmpty()) name = alccode;
  TAcsRows rows = Rows();
  // Kind and capacity stay empty here; ShowInfo completes them when the product card is found.
  rows.append({QString::number(rows.size() + 1), name, QString(), QString(), QStringLiteral("1"), alccode, mark,
               QString(), QString()});
  SetRows(rows);
  grid->setCurrentCell(grid->rowCount() - 1, asName);
  ShowInfo(true);
}

void TFormAWR_egais::btnDeleteClick() {
  const int r = HighlightedRow(grid);
  if (r < 0 || r >= grid->rowCount() || !AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), r + 1)) return;
  grid->removeRow(r);
  RenumberLines(grid, asNum, r);
  gridChanged_ = true;
  // Row r may now hold a different product under the same index, so the remembered row is
  // forgotten before the panel is refreshed.
  infoRow_ = -1;
  ShowInfo(true);
}

void TFormAWR_egais::btnFindClick() { FindInLines(true); }

void TFormAWR_egais::SpeedButton1Click() { FindInLines(false); }

// Checks a copy of the lines and reports the first obstacle by message, row and input to focus.
// The corrected row numbers are written to the grid in either case.
bool TFormAWR_egais::CheckDocument() {
  TAcsRows rows = Rows();
  QString focus;
  int row = -1;
  const QString error = CheckWriteOffShop(edNum->text(), edDate->date(), cbType->currentIndex(), rows,
                                          doubleControl_, Utm, focus, row);
  // The former value is put back instead of false, so a call made during another filling does not
  // end that one's guard.
  const bool wasFilling = filling_;
  filling_ = true;
  for (int r = 0; r < rows.size(); ++r)
    if (QTableWidgetItem* item = grid->item(r, asNum)) item->setText(rows[r][asNum]);
  filling_ = wasFilling;
  if (error.isEmpty()) return true;
  ShowMsg(error);
  if (row >= 0) grid->setCurrentCell(row, asName);
  // An empty focus must not reach findChild, which would match any child widget.
  if (QWidget* w = focus.isEmpty() ? nullptr : findChild<QWidget*>(focus)) w->setFocus();
  return false;
}

// Stores the reply's products, checks, writes the act and then asks for missing product cards. Id
// and the change flags are updated only after a successful write, so a failed save can be
// repeated.
bool TFormAWR_egais::Save() {
  if (!Utm) return false;
  if (reply_)
    if (TNode* products = reply_->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:Products")))
      (void)Utm->StoreProduct(*products, QStringLiteral("rst:ShopPosition"), false);
  if (!CheckDocument()) return false;
  // Read after CheckDocument, so the stored lines carry the numbers it has just put into the grid.
  const TAcsRows rows = Rows();
  QStringList alccodes;
  for (const QStringList& row : rows) alccodes << row[asAlccode];
  DropUnreadableCards(alccodes);
  ClearMessages();
  QString id = Id;
  if (!Utm->SaveActWriteOffShop(id, edNum->text(), cbType->currentText(), edNote->text(),
                                QDateTime(edDate->date(), QTime()), rows, false)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Id = id;
  modified_ = gridChanged_ = false;
  // Skipped when the act is to be sent on closing; the save itself counts as successful either
  // way.
  if (!SendOnClose) QueryMissingProducts(*Utm, alccodes);
  return true;
}
