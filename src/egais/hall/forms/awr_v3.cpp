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

TAwrV3Windows& AwrV3Windows() {
  static TAwrV3Windows windows;
  return windows;
}

TFormAWR_v3* FormAWR_v3() {
  static TFormAWR_v3* form = new TFormAWR_v3();
  return form;
}

bool OpenWriteOffV3(TUTM* utm, QString& id, bool& send) {
  TFormAWR_v3* form = FormAWR_v3();
  form->Utm = utm;
  form->Id = id;
  const bool ok = ExecDialog(*form) == QDialog::Accepted;
  if (ok) id = form->Id;
  send = ok && form->SendOnClose;
  return ok;
}

TFormAWR_v3::TFormAWR_v3(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAWR_v3"));
  setWindowTitle(QStringLiteral("Акт списания"));
  auto* root = new QVBoxLayout(this);

  auto* head = new QHBoxLayout;
  edNum = AddHeaderEdit(this, head, "edNum", QStringLiteral("Номер"), 120);
  head->addWidget(new QLabel(QStringLiteral("от"), this));
  edDate = MakeDateEdit(this, "edDate");
  head->addWidget(edDate);
  head->addWidget(new QLabel(QStringLiteral("Вид:"), this));
  cbType = new QComboBox(this);
  cbType->setObjectName(QStringLiteral("cbType"));
  cbType->addItems(AwrWriteOffKinds());
  head->addWidget(cbType);
  edNote = AddHeaderEdit(this, head, "edNote", QStringLiteral("Примечание:"), 0);
  root->addLayout(head);

  auto* tools = new QHBoxLayout;
  btnAdd = MakeNamedButton(this, "btnAdd", QStringLiteral("Добавить"));
  btnFill1 = MakeNamedButton(this, "btnFill1", QStringLiteral("Заполнить продажами"));
  btnImport = MakeNamedButton(this, "btnImport", QStringLiteral("Импорт"));
  btnDelete = MakeNamedButton(this, "btnDelete", QStringLiteral("Удалить"));
  btnFind = MakeNamedButton(this, "btnFind", QStringLiteral("Найти"));
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("Найти ниже"));
  btnSet = MakeNamedButton(this, "btnSet", QStringLiteral("Настройки"));
  for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnFill1, btnImport, btnDelete, btnFind, SpeedButton1,
                                                    btnSet})
    tools->addWidget(w);
  tools->addStretch(1);
  tools->addWidget(new QLabel(QStringLiteral("Сканируйте марку для добавления позиции"), this));
  btnBC_input = MakeNamedButton(this, "btnBC_input", QString());
  btnBC_input->setToolTip(QStringLiteral("Ввести штрихкод"));
  btnBC_set = MakeNamedButton(this, "btnBC_set", QString());
  btnBC_set->setToolTip(QStringLiteral("Настройки сканера"));
  SetButtonGlyphs(this, {{QStringLiteral("btnBC_input"), QStringLiteral("barcode1")},
                         {QStringLiteral("btnBC_set"), QStringLiteral("tools")}});
  tools->addWidget(btnBC_input);
  tools->addWidget(btnBC_set);
  root->addLayout(tools);

  grid = new QTableWidget(0, awCount, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QString(), QStringLiteral("Товар"), QStringLiteral("Вид"),
                                   QStringLiteral("Объем"), QStringLiteral("Количество"), QStringLiteral("Сумма"),
                                   QStringLiteral("Справка 2"), QStringLiteral("Alccode"), QStringLiteral("Марка")});
  grid->setColumnHidden(awAlccode, true);
  grid->setColumnHidden(awKey, true);
  ShowMarkPictures(grid, awPic, awKey);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  const int widths[] = {40, 25, 380, 50, 70, 90, 90, 170};
  for (int c = 0; c < 8; ++c) grid->setColumnWidth(c, widths[c]);
  grid->horizontalHeader()->setSectionResizeMode(awName, QHeaderView::Stretch);
  grid->setWordWrap(false);
  root->addWidget(grid, 1);

  PanelInfo = new QFrame(this);
  PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
  PanelInfo->setFrameShape(QFrame::StyledPanel);
  auto* info = new QGridLayout(PanelInfo);
  Edit1 = AddInfoEdit(info, PanelInfo, "Edit1", QStringLiteral("Производитель"), 0, 0);
  Edit2 = AddInfoEdit(info, PanelInfo, "Edit2", QStringLiteral("ИНН"), 0, 2);
  Edit3 = AddInfoEdit(info, PanelInfo, "Edit3", QStringLiteral("КПП"), 0, 4);
  Edit4 = AddInfoEdit(info, PanelInfo, "Edit4", QStringLiteral("Код"), 1, 0);
  Edit5 = AddInfoEdit(info, PanelInfo, "Edit5", QStringLiteral("Алкоголь"), 1, 2);
  Edit6 = AddInfoEdit(info, PanelInfo, "Edit6", QStringLiteral("AlcCode"), 1, 4);
  FitInfoEdits(Edit1, Edit2, Edit3, Edit6);
  info->setColumnStretch(1, 3);
  root->addWidget(PanelInfo);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnSend = MakeNamedButton(this, "btnSend", QStringLiteral("Отправить"));
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Закрыть"));
  for (QPushButton* b : {btnSend, btnOk, Button4}) {
    b->setAutoDefault(false);
    bottom->addWidget(b);
  }
  root->addLayout(bottom);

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
  connect(btnSend, &QPushButton::clicked, this, &TFormAWR_v3::btnSendClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbType, &QComboBox::currentIndexChanged, this, [this](int index) {
    KindIndex = index;
    grid->setColumnHidden(awSum, cbType->currentText() != kAwrSaleKind);
    if (!filling_) Modified = true;
  });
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
    std::unique_ptr<TNode> card;
    if (LoadUtmProduct(CellOf(grid, row, awAlccode), card)) OpenProductCard(card.get());
  });
  for (QLineEdit* e : {edNum, edNote})
    connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
  connect(edDate, &QDateEdit::dateChanged, this, [this] {
    if (!filling_) Modified = true;
  });
  for (QWidget* w : std::initializer_list<QWidget*>{edNum, edDate, edNote, cbType}) w->installEventFilter(this);

  resize(980, 580);
  TSettingsForms::LoadFormSize(this);
}

TFormAWR_v3::~TFormAWR_v3() {
  if (shown_) TSettingsForms::SaveFormSize(this);
}

void TFormAWR_v3::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (e->spontaneous()) return;
  OpenOrReject(this, [this] { FormShow(); }, [this] { FormClose(); });
}

bool TFormAWR_v3::eventFilter(QObject* o, QEvent* e) {
  if (IsPlainEnter(e)) {
    focusNextChild();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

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
  if (current >= grid->rowCount() && grid->rowCount() > 0) grid->setCurrentCell(grid->rowCount() - 1, awName);
  grid->viewport()->update();
  filling_ = wasFilling;
}

void TFormAWR_v3::ReadGrid() {
  for (int r = 0; r < Doc.Rows.size() && r < grid->rowCount(); ++r)
    for (int c : {awQuantity, awSum, awF2}) Doc.Rows[r][c] = CellOf(grid, r, c);
}

void TFormAWR_v3::SelectRow(int row) {
  if (row < 0 || row >= grid->rowCount()) return;
  grid->setCurrentCell(row, awName);
  grid->selectRow(row);
}

void TFormAWR_v3::FormShow() {
  filling_ = true;
  SendOnClose = false;
  shown_ = true;
  RestsReply.reset();
  ReadOnlyDoc = false;
  SearchText.clear();
  DoubleControl = TSettings::GetBool(kSettingEgaisDoubleControl, false);
  CheckMarkRests = TSettings::GetBool(kSettingEgaisCheckMu, false);
  Doc.Clear();
  if (!Id.isEmpty()) {
    TAwrV3Header header;
    ReadWriteOffV3(Id, header, Doc);
    ReadOnlyDoc = header.Status == QLatin1String("3");
    edNum->setText(header.Num);
    edDate->setDate(header.Date.date());
    edNote->setText(header.Note);
    cbType->setCurrentIndex(cbType->findText(header.Kind));
  } else {
    ClearInputs(this);
    edNum->setText(NextMuNumber(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString(), muWriteOff));
    edDate->setDate(QDate::currentDate());
    cbType->setCurrentIndex(kAwrSaleKindIndex);
    edNum->setFocus();
  }
  KindIndex = cbType->currentIndex();
  grid->setRowCount(0);
  WriteGrid();
  UnregPurged = false;
  Modified = false;
  gridChanged_ = false;
  for (QLineEdit* e : {edNum, edNote}) e->setReadOnly(ReadOnlyDoc);
  edDate->setReadOnly(ReadOnlyDoc);
  for (QWidget* w : std::initializer_list<QWidget*>{cbType, btnDelete, btnAdd, btnFill1, btnImport})
    w->setEnabled(!ReadOnlyDoc);
  grid->setEditTriggers(ReadOnlyDoc ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
  btnOk->setVisible(!ReadOnlyDoc);
  btnSend->setVisible(!ReadOnlyDoc);
  scanner_.reset();
  if (!ReadOnlyDoc) scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedMark(code); });
  grid->setColumnHidden(awSum, cbType->currentText() != kAwrSaleKind);
  if (grid->rowCount() > 0) grid->setCurrentCell(0, awName);
  filling_ = false;
  InfoRow = -1;
  ShowProductInfo(true);
}

void TFormAWR_v3::FormClose() {
  InfoRow = -2;
  RestsReply.reset();
  scanner_.reset();
}

void TFormAWR_v3::ShowProductInfo(bool force) {
  const int row = grid->currentRow();
  if (InfoRow == -2 || (!force && row == InfoRow)) return;
  InfoRow = row;
  std::unique_ptr<TNode> card;
  const QString alccode = row >= 0 ? CellOf(grid, row, awAlccode) : QString();
  if (!ShowProductPanel(alccode, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}, card)) return;
  // The kind and capacity of a line known only by its alccode.
  if (row < Doc.Rows.size()) {
    QStringList& cells = Doc.Rows[row];
    const QString kind = card->GetValue(QStringLiteral("ProductVCode"));
    const QString capacity = card->GetValue(QStringLiteral("Capacity"));
    const bool filled = (cells[awKind].isEmpty() && !kind.isEmpty()) || (cells[awCapacity].isEmpty() && !capacity.isEmpty());
    if (cells[awKind].isEmpty()) cells[awKind] = kind;
    if (cells[awCapacity].isEmpty()) cells[awCapacity] = capacity;
    if (filled) WriteGrid();
  }
}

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
    cells[awQuantity] = pick.value(8).isEmpty() ? pick.value(5) : QStringLiteral("1");
    cells[awF2] = pick.value(4);
    cells[awSum] = pick.value(6);
    cells[awAlccode] = pick.value(7);
    Doc.AppendRow(cells, pick.value(8));
  }
  gridChanged_ = true;
  WriteGrid();
  ShowProductInfo(true);
}

void TFormAWR_v3::AddScannedMark(const QString& text) {
  if (ReadOnlyDoc) return;
  ReadGrid();
  QString message;
  const int before = int(Doc.Rows.size());
  const int row = AddScannedWriteOffMark(Doc, text, message);
  if (row >= 0) {
    gridChanged_ = true;
    WriteGrid();
    if (row >= before) SelectRow(row);
    ShowProductInfo(true);
  }
  if (!message.isEmpty()) ShowMsg(message);
}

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

void TFormAWR_v3::OpenRowMarks(int row) {
  if (row < 0 || row >= Doc.Rows.size() || Doc.Rows[row][awKey].isEmpty()) return;
  ReadGrid();
  const QString quantity = Doc.Rows[row][awQuantity], sum = Doc.Rows[row][awSum];
  ShowMarksList(this, Doc.Marks, Doc.Rows[row][awKey],
                ReadOnlyDoc ? TFormMarksList::modeSearch : TFormMarksList::modeAdd);
  if (ReadOnlyDoc) return;
  Doc.Reprice(row, quantity, sum);
  if (Doc.Rows[row][awQuantity] != quantity || Doc.Rows[row][awSum] != sum) gridChanged_ = true;
  WriteGrid();
}

void TFormAWR_v3::btnDeleteClick() {
  const int r = grid->currentRow();
  if (r < 0 || r >= Doc.Rows.size()) return;
  if (!AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), r + 1)) return;
  ReadGrid();
  if (!Doc.Rows[r][awKey].isEmpty()) Doc.Marks.DeleteKey(Doc.Rows[r][awKey]);
  Doc.Rows.removeAt(r);
  for (int i = r; i < Doc.Rows.size(); ++i) Doc.Rows[i][awNum] = QString::number(i + 1);
  gridChanged_ = true;
  WriteGrid();
  InfoRow = -1;
  ShowProductInfo(true);
}

void TFormAWR_v3::btnFindClick() {
  const QString text = InputText(QStringLiteral("Введите наименование, штрихкод или алкокод"), QString());
  if (text.isEmpty()) return;
  if (FindCodeInGrid(grid, text, true, {awName}, {awAlccode})) {
    SearchText = text;
  } else {
    SearchText.clear();
    ShowMsgFmt(QStringLiteral("Позиция \"%s\" не найдена!"), text);
  }
  ShowProductInfo();
}

void TFormAWR_v3::SpeedButton1Click() {
  if (SearchText.isEmpty()) {
    btnFindClick();
    return;
  }
  if (!FindCodeInGrid(grid, SearchText, false, {awName}, {awAlccode})) {
    if (grid->currentRow() > 0) {
      if (AskYesNoFmt(QStringLiteral("Позиция \"%s\" ниже не найдена! Вернуться в начало?"), SearchText))
        grid->setCurrentCell(0, awName);
    } else {
      ShowMsgFmt(QStringLiteral("Позиция \"%s\" ниже не найдена!"), SearchText);
    }
  }
  ShowProductInfo();
}

void TFormAWR_v3::btnSendClick() {
  SendOnClose = true;
  accept();
}

bool TFormAWR_v3::CheckDocument() {
  if (edNum->text().isEmpty()) {
    ShowMsg(QStringLiteral("Не указан номер!"));
    edNum->setFocus();
    return false;
  }
  if (!edDate->date().isValid()) {
    ShowMsg(QStringLiteral("Не указана дата!"));
    edDate->setFocus();
    return false;
  }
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

bool TFormAWR_v3::SaveDocument() {
  if (RestsReply && Utm)
    if (TNode* products = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products")))
      Utm->StoreProduct(*products, QStringLiteral("rst:StockPosition"), false);
  if (!CheckDocument()) return false;
  MergeWriteOffRowsByF2(Doc);
  WriteGrid();
  QString id = Id;
  if (!Utm || !Utm->SaveActWriteOff(id, edNum->text(), cbType->currentText(), edNote->text(),
                                    QDateTime(edDate->date(), QTime(0, 0)), Doc.Rows, Doc.Marks)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Id = id;
  Modified = gridChanged_ = false;
  return true;
}

void TFormAWR_v3::done(int r) {
  if (r == Accepted && !ReadOnlyDoc) {
    if (!SaveDocument()) return;
  } else if (r != Accepted && !ReadOnlyDoc && (Modified || gridChanged_)) {
    if (!ConfirmSaveChanges([this] { return SaveDocument(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  FormClose();
  QDialog::done(r);
}
