/*
 * Builds, checks and sends one cheque at a time, or shows a stored one read-only. An opener sets
 * the form's inputs and runs it; FormShow then loads the stored lines or starts an empty cheque
 * with a scanner. InputMode drives the entry: codes go to ProcessCode, which fills grid lines and
 * picks the next mode through SetInputMode, and that may ask for another code at once. The grid
 * holds the lines, and Lines reads them back for sending. One form object serves the whole run, so
 * state left by the last cheque has to be reset on opening.
 */
#include "egais/cheques/forms/cheque_egais.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/dbase.h"
#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "core/sound.h"
#include "egais/egais_refs.h"
#include "egais/cheques/forms/cheque_settings.h"
#include "egais/cheques/forms/egais_slip.h"
#include "egais/marks.h"
#include "services/errorreport.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/program_settings.h"
#include "services/scanner.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

bool TFormChequeEgais::SeparateInputOffered = false;
std::function<bool(const QString&, const QString&, const QString&, TGoods&)> TFormChequeEgais::ChooseGoods;

namespace {

// Indexed by InputMode: 0 waits for the cheque number, 1 for a barcode, 2 for a mark, 3 for a
// price, 4 for the next barcode while the price can still be changed. A new mode needs its prompt
// here, as SetInputMode reads the array by mode.
const QString kPrompts[5] = {QStringLiteral("Укажите номер чека и нажмите Enter"),
                             QStringLiteral("Сканируйте штрихкод"), QStringLiteral("Сканируйте марку"),
                             QStringLiteral("Укажите цену"), QStringLiteral("Сканируйте следующий штрихкод")};
const QString kNumberTaken =
    QStringLiteral("Чек с таким номером за текущую дату уже зарегистрирован. Измените номер чека");
const QString kSaleTime = QStringLiteral("Запрещено регистрировать продажу в это время!");
const char* const kDateFormat = "dd.MM.yyyy HH:mm";

void SetLabelColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& hint, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setText(text);
  return b;
}

QSpinBox* MakeUpDown(QWidget* parent, const char* name, const char* editName) {
  auto* ud = new QSpinBox(parent);
  ud->setObjectName(QString::fromLatin1(name));
  ud->setRange(1, 10000);
  ud->setMinimumWidth(110);
  // The number is typed in the up-down's own edit, which carries the edit's name.
  auto* edit = ud->findChild<QLineEdit*>();
  edit->setObjectName(QString::fromLatin1(editName));
  return ud;
}

}  // namespace

TFormChequeEgais::TFormChequeEgais(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormChequeEgais"));
  setWindowTitle(QStringLiteral("Чек ЕГАИС"));
  auto* root = new QVBoxLayout(this);

  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("Номер чека"), this));
  udCheque = MakeUpDown(this, "udCheque", "Edit1");
  Edit1 = udCheque->findChild<QLineEdit*>();
  head->addWidget(udCheque);
  head->addWidget(new QLabel(QStringLiteral("Номер смены"), this));
  udShift = MakeUpDown(this, "udShift", "Edit2");
  Edit2 = udShift->findChild<QLineEdit*>();
  head->addWidget(udShift);
  head->addWidget(new QLabel(QStringLiteral("от"), this));
  Edit3 = new QLineEdit(this);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  Edit3->setMinimumWidth(140);
  head->addWidget(Edit3);
  stVozvrat = new QLabel(QStringLiteral("Возврат"), this);
  stVozvrat->setObjectName(QStringLiteral("stVozvrat"));
  QFont bold = stVozvrat->font();
  bold.setBold(true);
  stVozvrat->setFont(bold);
  SetLabelColor(stVozvrat, Qt::red);
  head->addWidget(stVozvrat);
  head->addStretch(1);
  btnBC_set = MakeToolButton(this, "btnBC_set", QStringLiteral("Настройки сканера"), QStringLiteral("Сканер"));
  btnPrinter_Set = MakeToolButton(this, "btnPrinter_Set", QStringLiteral("Настройки квитанции"), QStringLiteral("Квитанция"));
  btnBC_input = MakeToolButton(this, "btnBC_input", QStringLiteral("Ввести штрихкод"), QStringLiteral("Ввести штрихкод"));
  for (QToolButton* b : {btnBC_input, btnBC_set, btnPrinter_Set}) head->addWidget(b);
  root->addLayout(head);

  PanelInfo = new QFrame(this);
  PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
  auto* info = new QHBoxLayout(PanelInfo);
  info->setContentsMargins(4, 4, 4, 4);
  Label6 = new QLabel(PanelInfo);
  Label6->setObjectName(QStringLiteral("Label6"));
  QFont big = Label6->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  Label6->setFont(big);
  info->addWidget(Label6);
  root->addWidget(PanelInfo);

  auto* middle = new QHBoxLayout;
  Grid = new QTableWidget(0, gcCount, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Штрихкод"), QStringLiteral("Цена"),
                                   QStringLiteral("Объем"), QStringLiteral("Марка"), QStringLiteral("id"),
                                   QStringLiteral("Старая цена")});
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setColumnWidth(gcName, 466);
  Grid->setColumnWidth(gcBarcode, 140);
  Grid->setColumnWidth(gcPrice, 80);
  ShowPriceColumns(Grid, {gcPrice, gcOldPrice});  // the cells keep the stored texts the cheque sends
  for (int c : {gcVolume, gcMark, gcId, gcOldPrice}) Grid->setColumnHidden(c, true);
  // Line numbers stand in the vertical header, as column 0 of a string grid.
  middle->addWidget(Grid, 1);

  PanelPrice = new QFrame(this);
  PanelPrice->setObjectName(QStringLiteral("PanelPrice"));
  auto* pl = new QVBoxLayout(PanelPrice);
  LabelPrice = new QLabel(QStringLiteral("Цена"), PanelPrice);
  LabelPrice->setObjectName(QStringLiteral("LabelPrice"));
  LabelPrice->setFont(big);
  edPrice = new QLineEdit(PanelPrice);
  edPrice->setObjectName(QStringLiteral("edPrice"));
  edPrice->setFont(big);
  pl->addWidget(LabelPrice);
  pl->addWidget(edPrice);
  auto* keys = new QGridLayout;
  const QStringList captions = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", "<-", "C"};
  for (int i = 0; i < captions.size(); ++i) {
    auto* key = new QPushButton(captions[i], PanelPrice);
    key->setObjectName(QStringLiteral("btnKey%1").arg(i));
    key->setFocusPolicy(Qt::NoFocus);
    key->setMinimumSize(48, 40);
    keys->addWidget(key, i / 3, i % 3);
    const QString caption = captions[i];
    connect(key, &QPushButton::clicked, this, [this, caption] {
      // The keys change only the text; textChanged then runs edPriceChange as typing does. chopped
      // must not be asked for more characters than there are, so on an empty edit qMin makes it
      // remove 0.
      if (caption == QLatin1String("<-"))
        edPrice->setText(edPrice->text().chopped(qMin<qsizetype>(1, edPrice->text().size())));
      else if (caption == QLatin1String("C"))
        edPrice->clear();
      else
        edPrice->setText(edPrice->text() + caption);
      edPrice->setCursorPosition(int(edPrice->text().size()));
    });
  }
  pl->addLayout(keys);
  pl->addStretch(1);
  middle->addWidget(PanelPrice);
  root->addLayout(middle, 1);

  auto* bottom = new QHBoxLayout;
  btnDel = MakeNamedButton(this, "btnDel", QStringLiteral("Убрать выделенную"));
  btnSend = MakeNamedButton(this, "btnSend", QStringLiteral("Зарегистрировать (Ctrl+Enter)"));
  btnClose = MakeNamedButton(this, "btnClose", QStringLiteral("Закрыть"));
  for (QPushButton* b : {btnSend, btnClose, btnDel}) b->setAutoDefault(false);
  bottom->addWidget(btnDel);
  bottom->addStretch(1);
  bottom->addWidget(btnSend);
  bottom->addWidget(btnClose);
  root->addLayout(bottom);

  connect(btnSend, &QPushButton::clicked, this, &TFormChequeEgais::btnSendClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDel, &QPushButton::clicked, this, &TFormChequeEgais::btnDelClick);
  connect(btnBC_input, &QToolButton::clicked, this, &TFormChequeEgais::btnBC_inputClick);
  connect(btnBC_set, &QToolButton::clicked, this, [] { ShowScannerSetup(true, false); });
  connect(btnPrinter_Set, &QToolButton::clicked, this, &TFormChequeEgais::btnPrinter_SetClick);
  connect(edPrice, &QLineEdit::textChanged, this, &TFormChequeEgais::edPriceChange);
  connect(Edit3, &QLineEdit::editingFinished, this, &TFormChequeEgais::Edit3Exit);
  // Keeps the price panel on the selected line. The row is -1 when no cell is current, for example
  // in an emptied grid.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (!PanelPrice->isHidden() && row >= 0) edPrice->setText(Cell(row, gcPrice));
  });
  Edit1->installEventFilter(this);

  resize(1000, 560);
  TSettingsForms::LoadFormSize(this);
}

TFormChequeEgais::~TFormChequeEgais() {
  if (WasShown) TSettingsForms::SaveFormSize(this);
}

QString TFormChequeEgais::Cell(int row, int col) const {
  const QTableWidgetItem* item = Grid->item(row, col);
  return item ? item->text() : QString();
}

// Cell texts are written through here so that Modified is set with them and CanClose knows to ask.
// A new row has no items, so the first write creates one, which the table then owns.
void TFormChequeEgais::SetCell(int row, int col, const QString& text) {
  QTableWidgetItem* item = Grid->item(row, col);
  if (!item) Grid->setItem(row, col, item = new QTableWidgetItem);
  item->setText(text);
  Modified = true;
}

QList<TChequeEgaisLine> TFormChequeEgais::Lines() const {
  QList<TChequeEgaisLine> lines;
  for (int r = 0; r < Grid->rowCount(); ++r)
    lines.append({Cell(r, gcName), Cell(r, gcBarcode), Cell(r, gcPrice), Cell(r, gcVolume), Cell(r, gcMark),
                  Cell(r, gcId), Cell(r, gcOldPrice)});
  return lines;
}

void TFormChequeEgais::ShowLine(int row, const TChequeEgaisLine& line) {
  // The array is indexed by the gc column numbers, so its order must follow the enum: gcName is 0
  // and gcOldPrice is 6.
  const QString cells[gcCount] = {line.Name, line.Barcode, line.Price, line.Volume, line.Mark, line.Id, line.OldPrice};
  for (int c = 0; c < gcCount; ++c) SetCell(row, c, cells[c]);
}

void TFormChequeEgais::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored. Running FormShow then would empty the cheque being built.
  if (!event->spontaneous()) {
    FormShow();
    FormActivate();
  }
}

void TFormChequeEgais::ShowDate() { Edit3->setText(ChequeDate.toString(QString::fromLatin1(kDateFormat))); }

void TFormChequeEgais::FormShow() {
  WasShown = true;
  closing_ = false;
  if (!StoredCheque()) {
    if (!IsScannerConfigured()) ShowScannerSetup(true, false);
    if (!IsSlipPrinterConfigured()) {
      ShowErrorMsg(QStringLiteral("Необходимо настроить параметры принтера квитанций!"));
      TFormChequeSettings settings(this);
      ExecDialog(settings);
    }
  }
  DoubleControl = TSettings::GetBool(kSettingEgaisDoubleControl, false);
  CheckMarksOnBalance = TSettings::GetBool(kSettingEgaisCheckMu, false);
  AskChequeNum = TSettings::GetBool(kSettingChequeAskNum, false);
  // Held off until FormActivate reads the setting: otherwise SetInputMode(0) below could open the
  // input window, and handle a code, before the form is ready.
  SeparateInput = false;
  Edit1->setFocus();
  Grid->setRowCount(0);

  const bool stored = StoredCheque();
  if (stored) {
    const TStoredChequeEgais c = LoadStoredChequeEgais(Id);
    IsReturn = c.IsReturn;
    Edit1->setText(c.Number);
    Edit2->setText(c.Shift);
    Edit3->setText(UnixToDateTimeText(c.Date));
    Grid->setRowCount(int(c.Lines.size()));
    for (int r = 0; r < c.Lines.size(); ++r) ShowLine(r, c.Lines[r]);
    Scanner.reset();
  } else {
    ChequeDate = QDateTime::currentDateTime();
    ShowDate();
    udCheque->setValue(qMax(1, ChequeNo));
    udShift->setValue(qMax(1, ShiftNo));
    Scanner = std::make_unique<TScanner>(this, [this](const QString& code) { ProcessCode(code); });
  }
  for (QWidget* w : {static_cast<QWidget*>(PanelInfo), static_cast<QWidget*>(btnSend),
                     static_cast<QWidget*>(btnDel), static_cast<QWidget*>(btnBC_input)})
    w->setVisible(!stored);
  udCheque->setButtonSymbols(stored ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
  udShift->setButtonSymbols(stored ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
  udCheque->setReadOnly(stored);
  udShift->setReadOnly(stored);
  // Only a new return can have its date typed; a sale keeps the time at which the form was opened
  // or the previous cheque was sent.
  Edit3->setReadOnly(stored || !IsReturn);
  if (!stored) SetInputMode(0);
  // Must follow the filling of the grid, since SetCell marks the form as modified even when it
  // shows a stored cheque.
  Modified = false;
  PanelPrice->hide();
  stVozvrat->setVisible(IsReturn);
}

void TFormChequeEgais::FormActivate() {
  SeparateInput = TSettings::GetBool(kSettingChequeScannerError, false);
  if (SeparateInput && !StoredCheque()) SetInputMode(0);
}

// Switches the prompt and the price panel and, with separate input, opens the window that asks for
// a code. The answer goes to ProcessCode, which calls back here with the next mode, so one call
// can take a whole series of items. The chain ends on an empty or refused code, or when a price
// has to be typed (mode 3).
void TFormChequeEgais::SetInputMode(int m) {
  // When the number is not asked for, mode 0 is passed over, so callers can pass 0 for a fresh
  // start under either setting.
  if (!AskChequeNum && m == 0) m = 1;
  Label6->setText(kPrompts[m]);
  SetLabelColor(Label6, QColor(0x80, 0x40, 0x00));  // RGB 00 40 80 as BGR
  InputMode = m;
  if (m == 3 || m == 4) {
    // The focus moves only when the panel appears. edPriceChange comes here again while the price
    // is typed, and that must not disturb the cursor.
    if (PanelPrice->isHidden()) {
      PanelPrice->show();
      edPrice->setFocus();
    }
  } else {
    PanelPrice->hide();
    SetLabelColor(LabelPrice, Qt::black);
  }
  if (SeparateInput && (m == 1 || m == 2 || m == 4)) {
    const QString code = m == 2 ? FixMarkLayout(InputText(QStringLiteral("Сканируйте марку"), QString()))
                                : InputText(QStringLiteral("Введите цифры штрихкода"), QString());
    ProcessCode(code);
  }
}

void TFormChequeEgais::PromptRed() {
  SetLabelColor(Label6, Qt::red);
  PlayExclamation();
}

// The old price keeps the looked-up value while edPriceChange later overwrites just the price:
// goods found at 100 and retyped as 120 leave 120 in gcPrice and 100 in gcOldPrice. The price cell
// is written here too because edPriceChange ignores the edit outside modes 3 and 4.
void TFormChequeEgais::SetLineGoods(int row, const TGoods& goods) {
  SetCell(row, gcName, goods.NAME);
  SetCell(row, gcPrice, goods.PRICE);
  SetCell(row, gcVolume, goods.VOLUME);
  SetCell(row, gcId, goods.ID);
  SetCell(row, gcOldPrice, goods.PRICE);
  edPrice->setText(goods.PRICE);
}

// Handles a code according to InputMode. In mode 1 a 13-character barcode adds a line; if its
// goods need a mark the mode becomes 2, and a new code of 68 or more characters then completes the
// line and leads to mode 4 with a valid price, or 3 without one. In mode 3 codes are refused, so a
// missing price holds up the next scan.
void TFormChequeEgais::ProcessCode(const QString& code) {
  if (StoredCheque() || code.isEmpty()) return;
  if ((InputMode == 1 || InputMode == 4) && code.size() >= 12 && code.size() <= 14) {
    TGoods goods;
    bool found = GetGoodsByBarcode(code, goods);
    // Goods of this kind skip the mark and go straight to the price. An unknown barcode is not
    // treated so: its line is added with the barcode alone, and the mark has to identify the
    // goods.
    const bool plain = found && IsForm12OnlyKindCode(goods.VID);
    if (plain) {
      ShowHintPage(15, false);
      // One barcode may stand for several goods, so the seller picks. With no chooser installed,
      // or a choice not confirmed, the code is dropped before a line is added.
      if (CountGoodsByBarcode(code) > 1) {
        TGoods chosen;
        if (!ChooseGoods || !ChooseGoods(code, Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString(), chosen))
          return;
        goods = chosen;
      }
    }
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    // The new row has to be current before the price is set: in mode 4 edPriceChange writes to the
    // current row, and the previous line would get the new price.
    Grid->setCurrentCell(row, gcName);
    edPrice->clear();
    SetCell(row, gcBarcode, code);
    if (found) SetLineGoods(row, goods);
    // The mode is changed last, once the line is complete, because with separate input this call
    // can already process the next code.
    if (plain)
      SetInputMode(IsDecimalText(edPrice->text()) ? 4 : 3);
    else
      SetInputMode(2);
    return;
  }
  if (InputMode == 2) {
    if (code.size() < 68) {
      PromptRed();
      return;
    }
    for (int r = 0; r < Grid->rowCount(); ++r)
      if (Cell(r, gcMark) == code) {
        PlayExclamation();
        ShowErrorMsg(QStringLiteral("Эта бутылка уже занесена в строку ") + QString::number(r + 1));
        return;
      }
    const int row = Grid->currentRow() >= 0 ? Grid->currentRow() : Grid->rowCount() - 1;
    if (row < 0) return;
    SetCell(row, gcMark, code);
    QString alccode = code;
    TGoods goods;
    if (GetGoodsByMarkOrAlccode(alccode, goods)) {
      SetLineGoods(row, goods);
    } else {
      // An id already found by barcode is kept, and it then decides which price and volume are
      // read.
      if (Cell(row, gcId).isEmpty()) SetCell(row, gcId, alccode);
      TQueryPtr q = dm->OpenSQLFmt("SELECT price, volume FROM utm_alccodes WHERE id=%s", {Cell(row, gcId)});
      if (!q->IsEmpty()) {
        q->First();
        const QString price = q->Field(0).AsString(), volume = q->Field(1).AsString();
        // Each value is taken only when it is a decimal number, so unusable text in the table does
        // not wipe what the barcode gave.
        if (IsDecimalText(price)) {
          SetCell(row, gcPrice, price);
          edPrice->setText(price);
        }
        if (IsDecimalText(volume)) SetCell(row, gcVolume, volume);
      }
      if (Cell(row, gcName).isEmpty()) SetCell(row, gcName, GetAlccodeName(Cell(row, gcId)));
    }
    SetInputMode(IsDecimalText(edPrice->text()) ? 4 : 3);
    return;
  }
  PromptRed();
}

bool TFormChequeEgais::IsChequeNumberFree() {
  // The number is checked against today's date, not ChequeDate, which may be earlier for a return.
  // The :: is needed because inside the class the plain name means this method.
  return ::IsChequeNumberFree(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString(), Edit1->text(),
                              Edit2->text(), QDate::currentDate());
}

void TFormChequeEgais::Edit1Confirm() {
  if (IsChequeNumberFree())
    SetInputMode(1);
  else
    ShowErrorMsg(kNumberTaken);
}

bool TFormChequeEgais::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && !StoredCheque()) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)) {
        Edit1Confirm();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut && InputMode == 0 && !closing_) {
      Edit1Confirm();
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Runs on each change of the text, whether typed, keyed or set by code. A decimal number goes to
// the current line at once; other text leaves the cell with its last valid price but sets mode 3,
// in which ProcessCode refuses codes.
void TFormChequeEgais::edPriceChange() {
  if (InputMode != 3 && InputMode != 4) return;
  const QString text = edPrice->text();
  if (IsDecimalText(text)) {
    const int row = Grid->currentRow();
    if (row >= 0) SetCell(row, gcPrice, text);
    SetLabelColor(LabelPrice, Qt::black);
    // With separate input, mode 4 would open the barcode window after the first digit, so that 120
    // would be cut off at 1. Mode 3 leaves the price open until btnBC_inputClick moves on.
    SetInputMode(SeparateInput ? 3 : 4);
  } else {
    SetInputMode(3);
  }
}

void TFormChequeEgais::btnBC_inputClick() {
  if (!SeparateInput) {
    if (!SeparateInputOffered) {
      SeparateInputOffered = true;
      if (AskYesNo(QStringLiteral("Установить режим ввода штрихкода в отдельном окне?"))) {
        TSettings::SetValue(kSettingChequeScannerError, QStringLiteral("1"));
        ShowMsg(QStringLiteral("Режим установлен. Отключить его можно в настройках квитанции"));
        SeparateInput = true;
      }
    }
    ProcessCode(InputText(QStringLiteral("Введите цифры штрихкода"), QString()));
    return;
  }
  if (InputMode != 3 && InputMode != 4) {
    ProcessCode(InputText(QStringLiteral("Введите цифры штрихкода"), QString()));
  } else if (IsDecimalText(edPrice->text())) {
    SetInputMode(4);
  } else {
    ShowErrorMsg(QStringLiteral("Введите корректную цену!"));
  }
}

void TFormChequeEgais::btnDelClick() {
  const int row = Grid->currentRow();
  if (row >= 0) {
    Grid->removeRow(row);
    Modified = true;
  }
  // Also leaves modes 2 and 3, since the line that was waiting for a mark or a price may be the
  // one just removed.
  SetInputMode(1);
}

void TFormChequeEgais::btnPrinter_SetClick() {
  TFormChequeSettings settings(this);
  ExecDialog(settings);
  AskChequeNum = TSettings::GetBool(kSettingChequeAskNum, false);
}

void TFormChequeEgais::btnSendClick() {
  if (StoredCheque() || !Utm) return;
  // Checked here as well, because the number can be edited after it was confirmed and, when it is
  // not asked for, the entry starts without a check.
  if (!IsChequeNumberFree()) {
    ShowErrorMsg(kNumberTaken);
    return;
  }
  if (!TSettings::IsSaleTimeAllowed()) {
    ShowErrorMsg(kSaleTime);
    return;
  }
  const QList<TChequeEgaisLine> lines = Lines();
  if (lines.isEmpty()) return;
  QList<TChequePriceChange> prices;
  const std::optional<TChequeRefusal> refusal =
      CheckChequeEgais(*Utm, lines, {IsReturn, DoubleControl, CheckMarksOnBalance}, QDate::currentDate(), prices);
  if (refusal) {
    ShowErrorMsg(refusal->Text);
    Grid->setCurrentCell(refusal->Line - 1, gcName);
    if (refusal->PriceEntry) {
      SetInputMode(3);
      // Selecting the line fills the edit only if the panel was already open, so the price is set
      // here once mode 3 has shown it.
      edPrice->setText(lines[refusal->Line - 1].Price);
      edPrice->setFocus();
    }
    return;
  }
  // Applied before the sending, and nothing here takes the new prices back if the sending fails.
  ApplyChequePrices(prices);
  ClearMessages();
  QString chequeId;
  const bool sent = Utm->SendChequeEgais(Edit1->text(), Edit2->text(), IsReturn, EgaisChequeLines(lines), ChequeDate,
                                         chequeId);
  if (sent) {
    if (DoubleControl) {
      // The cheque is already sent at this point, so a failure to store its marks is shown and
      // reported but does not stop the move to the next cheque.
      try {
        StoreChequeSoldMarks(lines, IsReturn, chequeId);
      } catch (const std::exception& e) {
        ShowErrorMsg(QStringLiteral("Ошибка при записи марок в таблицу контроля дублей:") + ExceptionMessage(e));
        SendErrorReport(e, QStringLiteral("Ошибка при записи марок в таблицу контроля дублей:"));
      }
    }
    ShowMessages(QString());
    PrepareNextCheque();
  } else {
    // The lines stay in the grid, so the same cheque can be sent again.
    ShowMessages(QString());
  }
  edPrice->clear();
}

void TFormChequeEgais::PrepareNextCheque() {
  udCheque->setValue(udCheque->value() + 1);
  Grid->setRowCount(0);
  Modified = false;
  // The grid and Modified are reset before this call: with separate input it can already add lines
  // of the next cheque, which must neither be wiped nor counted as unchanged.
  SetInputMode(0);
  ChequeDate = QDateTime::currentDateTime();
  ShowDate();
  Edit1->setFocus();
}

void TFormChequeEgais::Edit3Exit() {
  if (StoredCheque() || !IsReturn) return;
  const QString text = Edit3->text();
  const QDateTime date = QDateTime::fromString(text, QString::fromLatin1(kDateFormat));
  // The format takes 10 + 1 + 5 = 16 characters, so leading zeros are required: a day typed as 5
  // instead of 05 gives 15 and fails. Sending uses ChequeDate rather than the text, so a wrong
  // entry is replaced in both.
  if (text.size() == 16 && date.isValid()) {
    ChequeDate = date;
    return;
  }
  ShowErrorMsg(QStringLiteral("Неверный формат даты!"));
  ChequeDate = QDateTime::currentDateTime();
  ShowDate();
}

void TFormChequeEgais::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & Qt::ControlModifier) && !StoredCheque()) {
    btnSendClick();
    return;
  }
  // Escape closes a stored cheque only: a cheque being built is not dropped by a key.
  if (event->key() == Qt::Key_Escape && !StoredCheque()) return;
  // A plain Enter is swallowed, since QDialog would press the default button with it.
  if (enter) return;
  QDialog::keyPressEvent(event);
}

bool TFormChequeEgais::CanClose() {
  return !Modified || AskYesNo(QStringLiteral("Изменения не будут сохранены. Закрыть форму?"));
}

// The close button, Escape on a stored cheque and the window's own close all arrive here, as
// QDialog turns a close event into reject. If the seller answers no, the form stays open and its
// scanner stays active.
void TFormChequeEgais::reject() {
  if (!CanClose()) return;
  closing_ = true;
  Scanner.reset();
  QDialog::reject();
}

TFormChequeEgais* FormChequeEgais() {
  static TFormChequeEgais* form = new TFormChequeEgais();
  return form;
}

void OpenNewChequeEgais(TUTM& utm, bool isReturn, QWidget* parent) {
  (void)parent;
  if (!TSettings::IsSaleTimeAllowed()) {
    ShowErrorMsg(kSaleTime);
    return;
  }
  TFormChequeEgais* f = FormChequeEgais();
  // The proposed numbers go into the form's fields, from which FormShow fills the spin boxes, so
  // the fields must be set before ExecDialog. An Id left from viewing a stored cheque would open
  // the form read-only, hence the clear below.
  ProposeChequeNumbers(utm.Org.ID, utm.PodrId, QDate::currentDate(), f->ChequeNo, f->ShiftNo);
  f->Utm = &utm;
  f->Id.clear();
  f->IsReturn = isReturn;
  ExecDialog(*f);
}

void OpenChequeEgais(TUTM& utm, const QString& id, QWidget* parent) {
  (void)parent;
  TFormChequeEgais* f = FormChequeEgais();
  // The form keeps only a pointer, so utm must live as long as the form uses it. IsReturn is not
  // set here because FormShow takes it from the stored cheque.
  f->Utm = &utm;
  f->Id = id;
  ExecDialog(*f);
}
