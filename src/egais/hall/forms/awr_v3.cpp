/*
 * Builds and runs the window that gathers the lines and marks of a write-off act and stores it.
 * Doc is the model and the grid its view: the handlers that add or remove lines call ReadGrid
 * first, change Doc, then redraw with WriteGrid. FormShow loads a stored act or starts a new one
 * before any handler works on Doc, and FormClose drops the rests reply and the scanner. Saving
 * goes through CheckDocument, then merges the lines and hands them over with the marks. The flag
 * filling_ separates the program's own writes to the controls from the user's edits.
 */
#include "egais/hall/forms/awr_v3.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/hall/awr_settings.h"
#include "egais/egais_refs.h"
#include "egais/hall/forms/awr_settings.h"
#include "egais/marks/forms/markslist.h"
#include "egais/views/forms/product_card.h"
#include "egais/hall/forms/trade_hall_forms.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/ui_utils.h"
#include "services/input_value.h"
#include "services/program_settings.h"
#include "services/scanner.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"

// The static lives until the program ends, so a hook installed once through this reference stays
// in place. PickReg1Rests starts empty, and btnAddClick tests it before the call.
TAwrV3Windows& AwrV3Windows() {
  static TAwrV3Windows windows;
  return windows;
}

// Created on the first call and reused for each later act, so whatever one act leaves in the
// fields has to be reset in FormShow or FormClose.
TFormAWR_v3* FormAWR_v3() {
  static TFormAWR_v3* form = new TFormAWR_v3();
  return form;
}

bool OpenWriteOffV3(TUTM* utm, QString& id, bool& send) { return RunDocumentForm(FormAWR_v3(), utm, id, send); }

TFormAWR_v3::TFormAWR_v3(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormAWR_v3"));
  setWindowTitle(QStringLiteral("Акт списания"));
  auto* root = new QVBoxLayout(this);
  AddRows(root, {FieldEdit("edNum", QStringLiteral("Номер"), 120, edNum), FieldDate("edDate", QStringLiteral("от"), edDate),
                 FieldCombo("cbType", QStringLiteral("Вид:"), AwrWriteOffKinds(), cbType),
                 FieldEdit("edNote", QStringLiteral("Примечание:"), 0, edNote), NextRow(),
                 Button("btnAdd", QStringLiteral("Добавить"), btnAdd),
                 Button("btnFill1", QStringLiteral("Заполнить продажами"), btnFill1),
                 Button("btnImport", QStringLiteral("Импорт"), btnImport),
                 Button("btnDelete", QStringLiteral("Удалить"), btnDelete), Button("btnFind", QStringLiteral("Найти"), btnFind),
                 Tool("SpeedButton1", QStringLiteral("Найти ниже"), SpeedButton1, QString()),
                 Button("btnSet", QStringLiteral("Настройки"), btnSet), Stretch(),
                 Caption(QStringLiteral("Сканируйте марку для добавления позиции")),
                 Button("btnBC_input", QString(), btnBC_input, QStringLiteral("Ввести штрихкод"), QStringLiteral("barcode1")),
                 Button("btnBC_set", QString(), btnBC_set, QStringLiteral("Настройки сканера"), QStringLiteral("tools"))});
  // The captions stand in the order of the aw column indexes, so a new column has to be added in
  // both places. There are ten captions but eight widths, since the last two columns, the alccode
  // and the mark key, are hidden just below.
  grid = MakeLinesGrid(this, {QStringLiteral("№"), QString(), QStringLiteral("Товар"), QStringLiteral("Вид"),
                              QStringLiteral("Объем"), QStringLiteral("Количество"), QStringLiteral("Сумма"),
                              QStringLiteral("Справка 2"), QStringLiteral("Alccode"), QStringLiteral("Марка")},
                       {40, 25, 380, 50, 70, 90, 90, 170}, awName);
  grid->setColumnHidden(awAlccode, true);
  grid->setColumnHidden(awKey, true);
  ShowMarkPictures(grid, awPic, awKey);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  root->addWidget(grid, 1);
  SetFind(grid, {awName}, {awAlccode}, awName);
  PanelInfo = AddProductPanel(root, {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6});
  AddRows(root, {Stretch(), SendButton(btnSend), OkButton(btnOk), CloseButton("Button4", Button4)});

  connect(btnAdd, &QPushButton::clicked, this, &TFormAWR_v3::btnAddClick);
  connect(btnFill1, &QPushButton::clicked, this, &TFormAWR_v3::btnFill1Click);
  connect(btnImport, &QPushButton::clicked, this, &TFormAWR_v3::btnImportClick);
  connect(btnDelete, &QPushButton::clicked, this, &TFormAWR_v3::btnDeleteClick);
  connect(btnFind, &QPushButton::clicked, this, &TFormAWR_v3::btnFindClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFormAWR_v3::SpeedButton1Click);
  connect(btnSet, &QPushButton::clicked, this, [this] { ShowAwrSettings(Utm, 2); });
  connect(btnBC_input, &QPushButton::clicked, this,
          [this] { AddScannedMark(InputText(QStringLiteral("Сканируйте марку"), QString())); });
  connect(btnBC_set, &QPushButton::clicked, this, [] { (void)ShowScannerSetup(false, false); });
  // The signal comes for program-made changes of the index too, hence the filling_ test before the
  // act counts as modified. The sum column is shown for the sale kind alone.
  connect(cbType, &QComboBox::currentIndexChanged, this, [this](int index) {
    KindIndex = index;
    grid->setColumnHidden(awSum, cbType->currentText() != kAwrSaleKind);
    if (!filling_) modified_ = true;
  });
  // setText raises this signal as well. Without the filling_ test a redraw by WriteGrid would
  // count as the user's edit and write the cells back into Doc while they are being filled.
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_) return;
    gridChanged_ = true;
    if (item->row() < Doc.Rows.size()) Doc.Rows[item->row()][item->column()] = item->text();
  });
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { ShowProductInfo(); });
  connect(grid, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (col == awPic) OpenRowMarks(row);
  });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col != awName) return;
    // The card is owned here and destroyed when the handler returns. A product that cannot be
    // loaded opens nothing.
    std::unique_ptr<TNode> card;
    if (LoadUtmProduct(CellOf(grid, row, awAlccode), card)) OpenProductCard(card.get());
  });
  // The grid's edits reach Doc above; TrackChanges only counts them.
  TrackChanges({edNum, edDate, edNote, cbType}, nullptr);
  infoRow_ = -2;  // no product panel before the first showing has filled the lines

  resize(980, 580);
  TSettingsForms::LoadFormSize(this);
}

// Defined here and not in the header because the unique_ptr members need the full types of
// TScanner and TNode, which the header only declares.
TFormAWR_v3::~TFormAWR_v3() = default;

// Makes the grid match Doc cell by cell. Cells are created once and reused, so the edit flags are
// set only at creation. The old value of filling_ is put back, not simply cleared, so that a call
// from inside a longer fill does not end that fill early.
void TFormAWR_v3::WriteGrid() {
  const bool wasFilling = filling_;
  filling_ = true;
  const int current = grid->currentRow();
  grid->setRowCount(int(Doc.Rows.size()));
  for (int r = 0; r < Doc.Rows.size(); ++r)
    for (int c = 0; c < awCount; ++c) {
      QTableWidgetItem* item = grid->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        // Only the quantity, the sum and the form-2 id are the user's to type.
        if (c != awQuantity && c != awSum && c != awF2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid->setItem(r, c, item);
      }
      item->setText(Doc.Rows[r].value(c));
    }
  // The current row was read before the row count changed. With row 4 current in a grid of five,
  // removing one line leaves four rows, 4 >= 4 holds, and the cursor goes to row 3, the new last
  // one.
  if (current >= grid->rowCount() && grid->rowCount() > 0) grid->setCurrentCell(grid->rowCount() - 1, awName);
  grid->viewport()->update();
  filling_ = wasFilling;
}

// Takes back only the three columns the user may type in; the others are changed in Doc alone. The
// loop stops at the shorter of the two, so a grid out of step with Doc cannot lead past the end of
// either.
void TFormAWR_v3::ReadGrid() {
  for (int r = 0; r < Doc.Rows.size() && r < grid->rowCount(); ++r)
    for (int c : {awQuantity, awSum, awF2}) Doc.Rows[r][c] = CellOf(grid, r, c);
}

// A row outside the grid is ignored, so CheckDocument may pass on the -1 that means no particular
// line.
void TFormAWR_v3::SelectRow(int row) {
  if (row < 0 || row >= grid->rowCount()) return;
  grid->setCurrentCell(row, awName);
  grid->selectRow(row);
}

// Resets what the previous act left, fills the header and the lines, and only then applies the
// read-only state, which depends on the stored status.
void TFormAWR_v3::FormShow() {
  BeginShow(grid);
  RestsReply.reset();
  // Both settings are read once per showing and kept for CheckDocument, so a change made while the
  // window is open takes effect at the next showing.
  DoubleControl = TSettings::GetBool(kSettingEgaisDoubleControl, false);
  CheckMarkRests = TSettings::GetBool(kSettingEgaisCheckMu, false);
  Doc.Clear();
  if (!Id.isEmpty()) {
    TAwrV3Header header;
    ReadWriteOffV3(Id, header, Doc);
    // Status 3 opens the act for viewing: further down the editing buttons are disabled, OK and
    // Send are hidden and no scanner is created.
    readOnly_ = header.Status == QLatin1String("3");
    edNum->setText(header.Num);
    edDate->setDate(header.Date.date());
    edNote->setText(header.Note);
    // findText gives -1 for a kind the list does not have. The box then shows no choice, and
    // CheckDocument refuses the act until one is made.
    cbType->setCurrentIndex(cbType->findText(header.Kind));
  } else {
    ClearInputs(this);
    edNum->setText(NextMuNumber(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString(), muWriteOff));
    edDate->setDate(QDate::currentDate());
    cbType->setCurrentIndex(kAwrSaleKindIndex);
    edNum->setFocus();
  }
  // Set by hand because the combo box sends no signal when the new index equals the old one. The
  // visibility of the sum column is repeated below for the same reason.
  KindIndex = cbType->currentIndex();
  WriteGrid();
  UnregPurged = false;
  for (QWidget* w : std::initializer_list<QWidget*>{cbType, btnDelete, btnAdd, btnFill1, btnImport})
    w->setEnabled(!readOnly_);
  ApplyReadOnly({edNum, edDate, edNote}, grid,
                QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  btnOk->setVisible(!readOnly_);
  btnSend->setVisible(!readOnly_);
  scanner_.reset();
  if (!readOnly_) scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedMark(code); });
  grid->setColumnHidden(awSum, cbType->currentText() != kAwrSaleKind);
  EndShow(grid, awName);
  // Ends the -2 state that the constructor and FormClose set, after which the forced call can fill
  // the product panel.
  infoRow_ = -1;
  ShowProductInfo(true);
}

// Dropping the reply makes the next act ask for the rests anew, and dropping the scanner stops
// codes from reaching a closed window.
void TFormAWR_v3::FormClose() {
  closed_ = true;
  infoRow_ = -2;
  RestsReply.reset();
  scanner_.reset();
}

// Shows the product of the current line and uses its card to fill a missing kind or capacity in
// Doc. Values already in the line are kept.
void TFormAWR_v3::ShowProductInfo(bool force) {
  std::unique_ptr<TNode> card;
  if (!ShowLineProduct(grid, awAlccode, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}, force, card)) return;
  const int row = grid->currentRow();
  // The kind and capacity of a line known only by its alccode.
  if (row < Doc.Rows.size()) {
    QStringList& cells = Doc.Rows[row];
    const QString kind = card->GetValue(QStringLiteral("ProductVCode"));
    const QString capacity = card->GetValue(QStringLiteral("Capacity"));
    // Worked out before the cells are changed, since afterwards they would no longer be empty. A
    // line without capacity whose card says 0.5 is redrawn once; at the next call the cell is
    // filled and no redraw follows.
    const bool filled = (cells[awKind].isEmpty() && !kind.isEmpty()) || (cells[awCapacity].isEmpty() && !capacity.isEmpty());
    if (cells[awKind].isEmpty()) cells[awKind] = kind;
    if (cells[awCapacity].isEmpty()) cells[awCapacity] = capacity;
    if (filled) WriteGrid();
  }
}

// Adds the lines picked in the register 1 chooser. The reply is asked for on the first click and
// kept in RestsReply, both for later clicks and for SaveDocument, which stores the products it
// lists.
void TFormAWR_v3::btnAddClick() {
  if (!Utm) return;
  if (!RestsReply && !Utm->AskRestsReg1(RestsReply)) return;
  TNode* rests = RestsReply ? RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2")) : nullptr;
  TUtmGridRows picked;
  const int mode = cbType->currentText() == kAwrSaleKind ? 4 : 3;
  if (!rests || !AwrV3Windows().PickReg1Rests || !AwrV3Windows().PickReg1Rests(Utm, *rests, mode, picked)) return;
  ReadGrid();
  for (const QStringList& pick : picked) {
    QStringList cells(awCount);
    cells[awName] = pick.value(0);
    cells[awKind] = pick.value(1);
    cells[awCapacity] = pick.value(2);
    // A pick that carries a mark is one piece, so its quantity is 1 whatever the lot holds. A pick
    // without a mark takes cell 5, so a lot of 12 gives a line of 12.
    cells[awQuantity] = pick.value(8).isEmpty() ? pick.value(5) : QStringLiteral("1");
    cells[awF2] = pick.value(4);
    cells[awSum] = pick.value(6);
    cells[awAlccode] = pick.value(7);
    // The mark travels as a separate argument; the number, picture and key cells are still empty
    // at this point.
    Doc.AppendRow(cells, pick.value(8));
  }
  gridChanged_ = true;
  WriteGrid();
  ShowProductInfo(true);
}

// Serves both the scanner and the typed code. The read-only test matters for the latter, because
// btnBC_input stays enabled in an act opened for viewing.
void TFormAWR_v3::AddScannedMark(const QString& text) {
  if (readOnly_) return;
  ReadGrid();
  QString message;
  const int before = int(Doc.Rows.size());
  const int row = AddScannedWriteOffMark(Doc, text, message);
  if (row >= 0) {
    gridChanged_ = true;
    WriteGrid();
    // Only a new line takes the cursor. With three lines before the scan, a result of 3 is a new
    // line and gets selected, while 1 is a line that was already there and the cursor stays where
    // it was.
    if (row >= before) SelectRow(row);
    ShowProductInfo(true);
  }
  // Shown after the redraw, and independent of the result: a message may come with an accepted row
  // as well as with a refused code.
  if (!message.isEmpty()) ShowMsg(message);
}

// Adds the unregistered marks of the organization and its division as lines. The purge of those
// marks runs before they are read, and once per showing, since FormShow clears UnregPurged.
void TFormAWR_v3::btnFill1Click() {
  ClearMessages();
  ReadGrid();
  const QString org = Utm ? Utm->Org.ID : QString(), podr = Utm ? Utm->PodrId : QString();
  if (!UnregPurged && Utm) Utm->PurgeUnregMarks(org, podr);
  UnregPurged = true;
  if (AddUnregWriteOffMarks(Doc, org, podr) > 0) gridChanged_ = true;
  WriteGrid();
  ShowMessages(QString());
  ShowProductInfo(true);
}

void TFormAWR_v3::btnImportClick() {
  // The layout is checked before the file is asked for.
  const QString refusal = AwrV3ImportRefusal();
  if (!refusal.isEmpty()) {
    ShowMsg(refusal);
    return;
  }
  const QString fileName = OpenFileName(QStringLiteral("Импорт"), QStringLiteral("Текстовые файлы (*.txt *.csv);;Все файлы (*)"));
  if (!fileName.isEmpty()) ImportFile(fileName);
}

// The typed cells go into Doc before the import because WriteGrid afterwards refills each cell
// from Doc and would otherwise bring back old values. The act counts as changed when the number of
// lines has grown.
void TFormAWR_v3::ImportFile(const QString& fileName) {
  ClearMessages();
  ReadGrid();
  QString message;
  const qsizetype before = Doc.Rows.size();
  if (!ImportWriteOffV3(Doc, fileName, message)) {
    ShowMsg(message);
    return;
  }
  if (Doc.Rows.size() > before) gridChanged_ = true;
  WriteGrid();
  ShowMessages(QString());
  ShowProductInfo(true);
}

// A line without a mark key has no marks to show and is passed over. In a read-only act the list
// opens in search mode and the method ends before anything is recalculated.
void TFormAWR_v3::OpenRowMarks(int row) {
  if (row < 0 || row >= Doc.Rows.size() || Doc.Rows[row][awKey].isEmpty()) return;
  ReadGrid();
  // Taken after ReadGrid and before the marks list, so these are the values the user last saw.
  // Reprice starts from them, and comparing with them afterwards tells whether the line changed.
  const QString quantity = Doc.Rows[row][awQuantity], sum = Doc.Rows[row][awSum];
  ShowMarksList(this, Doc.Marks, Doc.Rows[row][awKey],
                readOnly_ ? TFormMarksList::modeSearch : TFormMarksList::modeAdd);
  if (readOnly_) return;
  Doc.Reprice(row, quantity, sum);
  if (Doc.Rows[row][awQuantity] != quantity || Doc.Rows[row][awSum] != sum) gridChanged_ = true;
  WriteGrid();
}

void TFormAWR_v3::btnDeleteClick() {
  const int r = HighlightedRow(grid);
  if (r < 0 || r >= Doc.Rows.size()) return;
  if (!AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), r + 1)) return;
  ReadGrid();
  // The marks go first, while the line still holds the key they are stored under.
  if (!Doc.Rows[r][awKey].isEmpty()) Doc.Marks.DeleteKey(Doc.Rows[r][awKey]);
  Doc.Rows.removeAt(r);
  for (int i = r; i < Doc.Rows.size(); ++i) Doc.Rows[i][awNum] = QString::number(i + 1);
  gridChanged_ = true;
  WriteGrid();
  // The same row index may now belong to another line, so the remembered one must not count as
  // already shown.
  infoRow_ = -1;
  ShowProductInfo(true);
}

void TFormAWR_v3::btnFindClick() { FindInLines(true); }

void TFormAWR_v3::SpeedButton1Click() { FindInLines(false); }

// Checks the header first and the lines after it, stopping at the first problem. It has side
// effects: the typed cells are moved into Doc and the grid is redrawn, also when an error is
// found.
bool TFormAWR_v3::CheckDocument() {
  if (!CheckNumberAndDate(edNum, edDate)) return false;
  if (cbType->currentIndex() < 0) {
    ShowMsg(QStringLiteral("Не выбран вид!"));
    cbType->setFocus();
    return false;
  }
  ReadGrid();
  if (Doc.Rows.isEmpty()) {
    ShowMsg(QStringLiteral("Не заполнена табличная часть!"));
    return false;
  }
  int row = -1;
  const QString error =
      CheckWriteOffV3Rows(Doc, cbType->currentText(), DoubleControl, CheckMarkRests, Utm, row);
  WriteGrid();
  if (error.isEmpty()) return true;
  ShowMsg(error);
  SelectRow(row);
  return false;
}

// Stores the products of the rests reply, if one was fetched, before the check, so they are passed
// on even when the act is then refused.
bool TFormAWR_v3::SaveDocument() {
  if (RestsReply && Utm)
    if (TNode* products = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products")))
      Utm->StoreProduct(*products, QStringLiteral("rst:StockPosition"), false);
  if (!CheckDocument()) return false;
  // Merging waits until the check has passed, so that a line named in an error is still the line
  // the user entered.
  MergeWriteOffRowsByF2(Doc);
  WriteGrid();
  // A copy goes to the save, so a failed attempt leaves Id as it was and a new act is still new at
  // the next try.
  QString id = Id;
  if (!Utm || !Utm->SaveActWriteOff(id, edNum->text(), cbType->currentText(), edNote->text(),
                                    QDateTime(edDate->date(), QTime(0, 0)), Doc.Rows, Doc.Marks)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Id = id;
  modified_ = gridChanged_ = false;
  return true;
}

