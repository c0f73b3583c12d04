/*
 * Runs the window in which a transfer between the registers is filled in, checked and stored.
 * Showing it loads a stored transfer, takes lines from a source waybill or transfer, or leaves the
 * grid empty for the add buttons, which draw on the opener's rests replies. The grid holds the
 * only lasting copy of the lines: commands read them out or remove rows in place, and new lines go
 * in through AppendRows. filling_ marks the code's own writes, while gridChanged_ records changed
 * lines. The opener must set Utm, Id, Kind and the sources before FormShow; Save passes the
 * checked lines to Utm and keeps the id it gets back.
 */
#include "egais/hall/forms/tts_egais.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "egais/hall/fifo.h"
#include "egais/hall/forms/trade_hall_forms.h"
#include "services/forms/grid_utils.h"
#include "services/input_value.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

// Built on the first call, so start-up code can install its functions without depending on the
// order of static initialisation. The result is a reference: assigning to its members changes what
// the button handlers below will call.
TTtsWindows& TtsWindows() {
  static TTtsWindows windows;
  return windows;
}

// The window is made on the first call, so a QApplication must exist by then, and it is not
// deleted here. Its fields outlive each showing, which is why FormShow has to reset what an
// earlier document left behind.
TFormTTS_egais* FormTTS_egais() {
  static TFormTTS_egais* form = new TFormTTS_egais();
  return form;
}

TFormTTS_egais::TFormTTS_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormTTS_egais"));
  auto* root = new QVBoxLayout(this);
  AddRows(root, {FieldEdit("edNum", QStringLiteral("Номер"), 140, edNum), FieldDate("edDate", QStringLiteral("Дата"), edDate),
                 FieldEdit("edNote", QStringLiteral("Примечание"), 0, edNote), NextRow(),
                 Button("btnAdd", QStringLiteral("Добавить"), btnAdd),
                 Button("btnAdd1", QStringLiteral("Добавить все"), btnAdd1),
                 Button("btnDelete", QStringLiteral("Удалить"), btnDelete),
                 Button("btnDel1", QStringLiteral("Удалить остальные"), btnDel1),
                 Button("btnFillSpr", QStringLiteral("Заполнить справки"), btnFillSpr),
                 Button("btnFind", QStringLiteral("Найти"), btnFind),
                 Tool("SpeedButton1", QStringLiteral("Найти ниже"), SpeedButton1, QStringLiteral("Найти ниже")),
                 Stretch()});
  // The headings follow the order of the cells in a TTtsRows line, since the tc constants index
  // both the grid and the lines. A column added here needs the same place in the functions that
  // build lines.
  grid = MakeLinesGrid(this, {QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Вид"), QStringLiteral("Объем"),
                              QStringLiteral("Количество"), QStringLiteral("Справка 2 (Б)"), QStringLiteral("Alccode")},
                       {40, 380, 50, 70, 90, 170}, tcName);
  // Hidden but still needed: the product panel and the product card both find their product
  // through this cell.
  grid->setColumnHidden(tcAlccode, true);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  root->addWidget(grid, 1);
  SetFind(grid, {tcName, tcF2}, {tcAlccode});
  PanelInfo = AddProductPanel(root, {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7});
  AddRows(root, {Stretch(), OkButton(btnOk), SendButton(btnSend), CloseButton("Button4", Button4)});

  connect(btnAdd, &QPushButton::clicked, this, &TFormTTS_egais::btnAddClick);
  connect(btnAdd1, &QPushButton::clicked, this, &TFormTTS_egais::btnAdd1Click);
  connect(btnDelete, &QPushButton::clicked, this, &TFormTTS_egais::btnDeleteClick);
  connect(btnDel1, &QPushButton::clicked, this, &TFormTTS_egais::btnDel1Click);
  connect(btnFillSpr, &QPushButton::clicked, this, &TFormTTS_egais::btnFillSprClick);
  connect(btnFind, &QPushButton::clicked, this, &TFormTTS_egais::btnFindClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFormTTS_egais::SpeedButton1Click);
  TrackChanges({edNum, edDate, edNote}, grid);
  // The lambda drops the signal's four row and column numbers; ShowInfo runs with force left
  // false.
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { ShowInfo(); });
  // The product's card opens on a double click; typing edits the cell.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == tcName) ProductCardClick(row);
  });
  resize(900, 560);
  TSettingsForms::LoadFormSize(this);
}

TFormTTS_egais::~TFormTTS_egais() = default;

TTtsRows TFormTTS_egais::Rows() const { return GridRows(grid, tcCount); }

// Replaces the lines. The former filling_ is kept and put back because AppendRows does the same
// inside: it finds the flag set, leaves gridChanged_ alone, and the change is recorded once here.
// If a caller had already set filling_, nothing is recorded at all.
void TFormTTS_egais::SetRows(const TTtsRows& rows) {
  const bool wasFilling = filling_;
  filling_ = true;
  grid->setRowCount(0);
  AppendRows(rows);
  filling_ = wasFilling;
  if (!filling_) gridChanged_ = true;
}

void TFormTTS_egais::AppendRows(const TTtsRows& rows) {
  const bool wasFilling = filling_;
  filling_ = true;
  // Number, capacity and alccode are the document's, not the user's.
  SetGridRows(grid, rows, tcCount, {tcNum, tcCapacity, tcAlccode}, true);
  filling_ = wasFilling;
  if (!filling_) gridChanged_ = true;
}

// The selection model lists cells, not rows, so a row is counted through its name cell and appears
// once however many of its cells are selected. The callers rely on ascending order: they delete
// from the end and renumber from the first.
QList<int> TFormTTS_egais::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : grid->selectionModel()->selectedIndexes())
    if (i.column() == tcName) rows << i.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFormTTS_egais::FormShow() {
  BeginShow(grid);
  onlyBeer_ = TSettings::GetBool(kSettingReg2OnlyBeer, false);
  // An earlier showing may have hidden these buttons, so all are brought back before the branches
  // below hide those that don't suit this document.
  for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnAdd1, btnDelete, btnDel1, btnFillSpr}) w->show();
  const QString org = Utm ? Utm->Org.ID : QString(), podr = Utm ? Utm->PodrId : QString();
  if (!Id.isEmpty()) {
    const TTtsStored doc = ReadStoredTransfer(Id);
    // Status 3 locks the document: the buttons that change lines are disabled further down, and OK
    // and Send disappear.
    readOnly_ = doc.Status == QLatin1String("3");
    // The stored kind replaces whatever the opener set, and must do so before the window title is
    // chosen from it.
    Kind = doc.Kind;
    edNum->setText(doc.Num);
    edDate->setDate(UnixToDate(doc.Date));
    edNote->setText(doc.Note);
    AppendRows(doc.Rows);
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnAdd1, btnFillSpr}) w->hide();
  } else {
    // Transfers and returns are numbered separately. The number stays empty when there is no
    // earlier one to count from, and the user then has to type it.
    edNum->setText(NextTtsNumber(org, podr, Kind == 0 ? 0 : 1));
    edDate->setDate(QDate::currentDate());
    edNote->clear();
    if (Kind == 0) {
      btnFillSpr->hide();
      if (!SourceTtnId.isEmpty()) {
        AppendRows(IncomingWaybillLines(*Utm, SourceTtnId));
        btnAdd->hide();
        btnAdd1->hide();
      }
    } else {
      // All register-1 rests make no return: no opener hands a return that reply.
      btnAdd1->hide();
      // A source waybill wins over a source transfer if both are set. Either one supplies the
      // lines with their form-2 ids where it has them, so picking and automatic filling are both
      // hidden.
      if (!SourceTtnId.isEmpty()) {
        AppendRows(OutgoingWaybillLines(*Utm, SourceTtnId));
        btnAdd->hide();
        btnFillSpr->hide();
      } else if (!SourceTtsId.isEmpty()) {
        const TTtsStored source = ReadStoredTransfer(SourceTtsId);
        AppendRows(source.Rows);
        btnAdd->hide();
        btnFillSpr->hide();
      }
    }
  }
  setWindowTitle(Kind == 1 ? QStringLiteral("Возврат из зала") : QStringLiteral("Перемещение в зал"));
  for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnDel1, btnAdd, btnAdd1, btnFillSpr})
    w->setEnabled(!readOnly_);
  ApplyReadOnly({edNum, edDate, edNote}, grid, QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  btnOk->setVisible(!readOnly_);
  btnSend->setVisible(!readOnly_);
  EndShow(grid, tcName);
  ShowInfo(true);
}

// The replies belong to the opener, so the pointers are dropped here and a later showing can't
// reach a reply that is already gone. Resetting infoRow_ makes the panel forget the row it last
// described.
void TFormTTS_egais::FormClose() {
  closed_ = true;
  infoRow_ = -1;
  Reg1Reply = nullptr;
  Reg2Reply = nullptr;
}

void TFormTTS_egais::ShowInfo(bool force) {
  std::unique_ptr<TNode> card;
  (void)ShowLineProduct(grid, tcAlccode, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}, force, card);
}

void TFormTTS_egais::ProductCardClick(int row) {
  OpenStoredProductCard(Utm, grid->item(row, tcAlccode) ? grid->item(row, tcAlccode)->text() : QString());
}

// Appends lines chosen in a rests window: register 2 for a return, register 1 otherwise. A missing
// rests node, an uninstalled window or a false result leaves the grid as it was.
void TFormTTS_egais::btnAddClick() {
  TTtsRows picked;
  if (Kind == 1) {
    if (!Reg2Reply) {
      ShowMsg(QStringLiteral("Нет остатков ЕГАИС. Заполнение Возврата из остатков 2 регистра невозможно. Сделайте "
                             "запрос остатков второго регистра на закладке Запросы в ЕГАИС!"));
      return;
    }
    TNode* rests = Reg2Reply->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2"));
    if (!rests || !TtsWindows().PickReg2Rests || !TtsWindows().PickReg2Rests(Utm, *rests, 1, picked)) return;
    // A return's form-2 ids come later, from the transfers' history.
    for (QStringList& row : picked) row[tcF2].clear();
  } else {
    TNode* rests = Reg1Reply ? Reg1Reply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2")) : nullptr;
    if (!rests || !TtsWindows().PickReg1Rests || !TtsWindows().PickReg1Rests(Utm, *rests, picked)) return;
  }
  for (QStringList& row : picked) {
    while (row.size() < tcCount) row.append(QString());
    // Lines are appended one by one so that the row count gives each its number: with 3 lines in
    // the grid, two picked ones become 4 and 5.
    row[tcNum] = QString::number(grid->rowCount() + 1);
    AppendRows({row});
  }
  ShowInfo(true);
}

void TFormTTS_egais::btnAdd1Click() {
  if (!Reg1Reply) return;
  if (!AskYesNo(QStringLiteral("Заполнить всеми остатками регистра 1?"))) return;
  // SetRows below discards the present lines, so a second question is asked only when there are
  // some to lose.
  if (grid->rowCount() > 0 && !AskYesNo(QStringLiteral("Текущие данные будут удалены. Продолжить?"))) return;
  if (onlyBeer_) ShowMsg(QStringLiteral("В соответствии с настройками будет добавлено только пиво!"));
  SetRows(Reg1RestsLines(*Reg1Reply, onlyBeer_));
  ShowInfo(true);
}

// Deletes the highlighted line when fewer than two are selected, otherwise the whole selection.
// QTableWidget emits no cellChanged for a removed row, so gridChanged_ is set by hand.
void TFormTTS_egais::btnDeleteClick() {
  const QList<int> selected = SelectedRows();
  if (selected.size() < 2) {
    const int r = HighlightedRow(grid);
    if (r >= 0 && r < grid->rowCount() && AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), r + 1)) {
      grid->removeRow(r);
      RenumberLines(grid, tcNum, r);
      gridChanged_ = true;
    }
  } else if (AskYesNoFmt(QStringLiteral("Удалить выбранные %d строк?"), int(selected.size()))) {
    // Going from the bottom up keeps the remaining indexes valid. With rows 1 and 3 selected,
    // removing 1 first would shift row 3 to 2, and the next call would delete the wrong line.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) grid->removeRow(*it);
    RenumberLines(grid, tcNum, selected.first());
    gridChanged_ = true;
    // The cursor goes to the line that took the first deleted place, or to the last line if the
    // tail was removed: deleting rows 3 and 4 of five leaves three rows, and the smaller of 3 and
    // 2 is row 2.
    if (grid->rowCount() > 0) grid->setCurrentCell(qMin(selected.first(), grid->rowCount() - 1), tcName);
  }
  ShowInfo(true);
}

void TFormTTS_egais::btnDel1Click() {
  const QList<int> selected = SelectedRows();
  if (selected.size() >= 2) {
    if (AskYesNo(QStringLiteral("Удалить все строки кроме выбранных?"))) {
      for (int r = grid->rowCount() - 1; r >= 0; --r)
        if (!selected.contains(r)) grid->removeRow(r);
      RenumberLines(grid, tcNum, 0);
      gridChanged_ = true;
      grid->setCurrentCell(0, tcName);
    }
  } else if (grid->rowCount() >= 2) {
    const int r = HighlightedRow(grid);
    if (r >= 0 && AskYesNoFmt(QStringLiteral("Удалить все строки кроме строки № %d?"), r + 1)) {
      // The line is copied out as text before SetRows empties the grid, and goes back as number 1.
      // SetRows records the change itself, unlike the removal loop above.
      QStringList keep = Rows().value(r);
      keep[tcNum] = QStringLiteral("1");
      SetRows({keep});
      grid->setCurrentCell(0, tcName);
    }
  }
  ShowInfo(true);
}

void TFormTTS_egais::btnFillSprClick() {
  TTtsRows rows = Rows();
  // One line with a form-2 id is enough to ask, because automatic filling may replace ids the user
  // typed.
  const bool filled = std::any_of(rows.cbegin(), rows.cend(), [](const QStringList& r) { return !r[tcF2].isEmpty(); });
  if (filled &&
      !AskYesNo(QStringLiteral("При автоматическом определении справок текущие значения будут изменены! Продолжить?")))
    return;
  // The filling works on a copy of the lines, so the grid is rewritten only when the call reports
  // success.
  if (FillF2ByFifo(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString(), rows)) SetRows(rows);
  ShowMsg(QStringLiteral("Обработка завершена!"));
  ShowInfo(true);
}

void TFormTTS_egais::btnFindClick() { FindInLines(true); }

void TFormTTS_egais::SpeedButton1Click() { FindInLines(false); }

bool TFormTTS_egais::Save() {
  TTtsRows rows = Rows();
  QString focus;
  // The check also pads and renumbers rows, which is why it gets a copy it can change.
  const QString error = CheckTtsDocument(edNum->text(), edDate->date(), rows, focus);
  // The numbers are written back before the error is looked at, so the line named in a message can
  // be found in the grid. filling_ keeps these writes from counting as the user's edits.
  filling_ = true;
  for (int r = 0; r < rows.size(); ++r)
    if (QTableWidgetItem* item = grid->item(r, tcNum)) item->setText(rows[r][tcNum]);
  filling_ = false;
  if (!error.isEmpty()) {
    ShowMsg(error);
    if (focus == QLatin1String("edNum")) edNum->setFocus();
    if (focus == QLatin1String("edDate")) edDate->setFocus();
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  // SaveTransfer works on a local id, so a failed save leaves Id as it was. After success Id names
  // the stored row, and another save passes that id.
  QString id = Id;
  if (!Utm || !Utm->SaveTransfer(id, Kind == 0 ? 0 : 1, edNum->text(), QDateTime(edDate->date(), QTime()),
                                 edNote->text(), rows, SourceTtnId)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Id = id;
  modified_ = gridChanged_ = false;
  // The reply's products are stored only once the document is saved. TransferLines reads just a
  // product code from a stored transfer and has to look the name and card up by it.
  if (Reg1Reply)
    if (TNode* products = Reg1Reply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products")))
      Utm->StoreProduct(*products, QStringLiteral("rst:StockPosition"), false);
  return true;
}
