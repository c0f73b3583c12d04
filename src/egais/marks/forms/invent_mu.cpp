/*
 * Runs the mark inventory window, where marks found on the shelves are compared with the EGAIS
 * rests and split into shortage and surplus. Four tables are each paired with a TMarksList, and
 * the product code in a hidden column is the key from a row to its marks. A new inventory starts
 * from a rests reply, a stored one from its utm_mu row; scans and imports then fill the found
 * marks, and the fill button computes the two result tables. Consistent tells whether those
 * results still match their sources, while Modified and gridChanged_ tell whether closing must ask
 * about saving. One window is kept between openings, so FormShow has to reset whatever the
 * previous session left, and FormClose releases the scanner and the reply.
 */
#include "egais/marks/forms/invent_mu.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/marks/forms/markslist.h"
#include "egais/marks/invent_mu.h"
#include "egais/marks.h"
#include "services/forms/date_edit.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/sheet_export_forms.h"
#include "services/forms/ui_utils.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/scanner.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
#include "utm/utm_codes.h"
#include "utm/utm_int.h"

namespace {

const QString kQrPicture = QStringLiteral("qr-code");
// Stands on both result pages while Consistent is false; pcChange shows and hides it.
const QString kNotUpdated = QStringLiteral("Таблица не обновлена! Для обновления нажмите кнопку Заполнить.");

// The mark picture in column 5 of every data row.
class TMarksPictureDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class paints first, so the cell and selection background cannot cover the picture.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() == icPicture) DrawCellPicture(painter, option.rect, kQrPicture);
  }
};

// A cell that was never given an item reads as an empty string, so callers need no null test.
QString CellText(const QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text() : QString();
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

// Builds the widgets and connections only; the data comes with FormShow, which must run before the
// window is executed. The four mark lists are created here and live as long as the window, being
// cleared rather than replaced between documents.
TFormInventMU::TFormInventMU(TUTM& utm, QWidget* parent)
    : QDialog(parent),
      RealMarks(std::make_unique<TMarksList>()),
      EgaisMarks(std::make_unique<TMarksList>()),
      ShortageMarks(std::make_unique<TMarksList>()),
      SurplusMarks(std::make_unique<TMarksList>()),
      utm_(utm) {
  setObjectName(QStringLiteral("FormInventMU"));
  setWindowTitle(QStringLiteral("Инвентаризация марок"));
  auto* root = new QVBoxLayout(this);
  pc = new QTabWidget(this);
  pc->setObjectName(QStringLiteral("pc"));
  root->addWidget(pc, 1);

  // "Реально": the buttons, the header fields and the marks found.
  tsReal = new QWidget(pc);
  tsReal->setObjectName(QStringLiteral("tsReal"));
  auto* real = new QVBoxLayout(tsReal);
  auto* buttons = new QHBoxLayout;
  btnImport = MakeNamedButton(tsReal, "btnImport", QStringLiteral("Импорт"));
  btnFind = MakeNamedButton(tsReal, "btnFind", QStringLiteral("Найти"));
  SpeedButton1 = MakeNamedButton(tsReal, "SpeedButton1", QStringLiteral("Найти ниже"));
  btnFill = MakeNamedButton(tsReal, "btnFill", QStringLiteral("Заполнить"));
  btnBC_input = MakeNamedButton(tsReal, "btnBC_input", QStringLiteral("Добавить по штрихкоду"));
  btnBC_set = MakeNamedButton(tsReal, "btnBC_set", QStringLiteral("Настройка сканера"));
  btnDelete = MakeNamedButton(tsReal, "btnDelete", QStringLiteral("Удалить"));
  for (QPushButton* b : {btnImport, btnFind, SpeedButton1, btnFill, btnBC_input, btnBC_set, btnDelete})
    buttons->addWidget(b);
  buttons->addStretch(1);
  real->addLayout(buttons);
  auto* head = new QHBoxLayout;
  auto* fields = new QFormLayout;
  auto* numRow = new QHBoxLayout;
  edNum = new QLineEdit(tsReal);
  edNum->setObjectName(QStringLiteral("edNum"));
  edNum->setMaximumWidth(120);
  edDate = new TDateEdit(tsReal);
  edDate->setObjectName(QStringLiteral("edDate"));
  edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  edDate->setCalendarPopup(true);
  numRow->addWidget(edNum);
  numRow->addWidget(new QLabel(QStringLiteral("от"), tsReal));
  numRow->addWidget(edDate);
  numRow->addStretch(1);
  fields->addRow(QStringLiteral("Номер"), numRow);
  head->addLayout(fields);
  auto* noteBox = new QVBoxLayout;
  noteBox->addWidget(new QLabel(QStringLiteral("Примечание:"), tsReal));
  edNote = new QPlainTextEdit(tsReal);
  edNote->setObjectName(QStringLiteral("edNote"));
  edNote->setMaximumHeight(54);
  noteBox->addWidget(edNote);
  head->addLayout(noteBox, 1);
  real->addLayout(head);
  Grid = MakeMarksGrid(tsReal, "Grid", QStringLiteral("Alccode"), true);
  real->addWidget(Grid, 1);
  pc->addTab(tsReal, QStringLiteral("Реально"));

  tsEGAIS = new QWidget(pc);
  tsEGAIS->setObjectName(QStringLiteral("tsEGAIS"));
  auto* egais = new QVBoxLayout(tsEGAIS);
  Gridr = MakeMarksGrid(tsEGAIS, "Gridr", QStringLiteral("Alcode"), true);
  egais->addWidget(Gridr);
  pc->addTab(tsEGAIS, QStringLiteral("ЕГАИС"));

  // Builds one result page and hands its label and table back through the reference parameters, so
  // the members are set before pcChange can use them. The active flag goes on to MakeMarksGrid:
  // the shortage table reacts to selection and clicks, the surplus table does not.
  auto resultPage = [this](const char* page, const char* label, const char* grid, bool active, QLabel*& line,
                           QTableWidget*& table) {
    auto* w = new QWidget(pc);
    w->setObjectName(QString::fromLatin1(page));
    auto* box = new QVBoxLayout(w);
    line = new QLabel(kNotUpdated, w);
    line->setObjectName(QString::fromLatin1(label));
    line->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    box->addWidget(line);
    table = MakeMarksGrid(w, grid, QStringLiteral("Alcode"), active);
    box->addWidget(table, 1);
    return w;
  };
  tsNd = resultPage("tsNd", "lblNd", "Grid1", true, lblNd, Grid1);
  pc->addTab(tsNd, QStringLiteral("Недостача"));
  tsIz = resultPage("tsIz", "lblIz", "Grid2", false, lblIz, Grid2);
  pc->addTab(tsIz, QStringLiteral("Излишки"));

  // "Настройки": the import file's format and the kind filter.
  tsSettings = new QWidget(pc);
  tsSettings->setObjectName(QStringLiteral("tsSettings"));
  auto* settings = new QHBoxLayout(tsSettings);
  auto* import = new QGroupBox(QStringLiteral("Импорт"), tsSettings);
  auto* importForm = new QFormLayout(import);
  edDiv = new QLineEdit(import);
  edDiv->setObjectName(QStringLiteral("edDiv"));
  // The import delimiter is a single character; an empty field makes btnImportClick refuse and
  // open this page.
  edDiv->setMaxLength(1);
  edDiv->setMaximumWidth(40);
  // In the mark column counter 0 means "not set", and btnImportClick refuses to import until it is
  // changed.
  udMarka = MakeColumnCounter(import, "udMarka");
  udAlc = MakeColumnCounter(import, "udAlc");
  importForm->addRow(QStringLiteral("Разделитель"), edDiv);
  importForm->addRow(QStringLiteral("Колонка марки"), udMarka);
  importForm->addRow(QStringLiteral("Колонка алкокода"), udAlc);
  settings->addWidget(import, 0, Qt::AlignTop);
  auto* kinds = new QGroupBox(QStringLiteral("Отбор по видам"), tsSettings);
  auto* kindsBox = new QVBoxLayout(kinds);
  auto* kindButtons = new QHBoxLayout;
  btnAddCodes = MakeNamedButton(kinds, "btnAddCodes", QStringLiteral("+"));
  btnDelCodes = MakeNamedButton(kinds, "btnDelCodes", QStringLiteral("-"));
  cbCodes = new QCheckBox(QStringLiteral("Все"), kinds);
  cbCodes->setObjectName(QStringLiteral("cbCodes"));
  kindButtons->addWidget(btnAddCodes);
  kindButtons->addWidget(btnDelCodes);
  kindButtons->addWidget(cbCodes);
  kindButtons->addStretch(1);
  kindsBox->addLayout(kindButtons);
  GridC = new QTableWidget(0, 2, kinds);
  GridC->setObjectName(QStringLiteral("GridC"));
  GridC->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Код вида")});
  GridC->verticalHeader()->hide();
  GridC->setColumnWidth(0, 40);
  GridC->setColumnWidth(1, 100);
  GridC->setMinimumWidth(170);
  kindsBox->addWidget(GridC, 1);
  settings->addWidget(kinds);
  settings->addStretch(1);
  pc->addTab(tsSettings, QStringLiteral("Настройки"));

  // The product of the current row.
  PanelInfo = new QWidget(this);
  PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
  auto* info = new QGridLayout(PanelInfo);
  info->setContentsMargins(0, 0, 0, 0);
  Edit6 = ReadOnlyEdit(PanelInfo, "Edit6");
  Edit5 = ReadOnlyEdit(PanelInfo, "Edit5");
  Edit4 = ReadOnlyEdit(PanelInfo, "Edit4");
  Edit1 = ReadOnlyEdit(PanelInfo, "Edit1");
  Edit2 = ReadOnlyEdit(PanelInfo, "Edit2");
  Edit3 = ReadOnlyEdit(PanelInfo, "Edit3");
  info->addWidget(new QLabel(QStringLiteral("AlcCode"), PanelInfo), 0, 0);
  info->addWidget(Edit6, 0, 1);
  info->addWidget(new QLabel(QStringLiteral("Алкоголь"), PanelInfo), 0, 2);
  info->addWidget(Edit5, 0, 3);
  info->addWidget(new QLabel(QStringLiteral("Код"), PanelInfo), 0, 4);
  info->addWidget(Edit4, 0, 5);
  info->addWidget(new QLabel(QStringLiteral("Производитель"), PanelInfo), 1, 0);
  info->addWidget(Edit1, 1, 1);
  info->addWidget(new QLabel(QStringLiteral("ИНН"), PanelInfo), 1, 2);
  info->addWidget(Edit2, 1, 3);
  info->addWidget(new QLabel(QStringLiteral("КПП"), PanelInfo), 1, 4);
  info->addWidget(Edit3, 1, 5);
  info->setColumnStretch(1, 3);
  info->setColumnStretch(3, 1);
  info->setColumnStretch(5, 1);
  root->addWidget(PanelInfo);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  btnExcel = MakeNamedButton(this, "btnExcel", QStringLiteral("В Excel"));
  btnCancel = MakeNamedButton(this, "btnCancel", QStringLiteral("Закрыть"));
  bottom->addWidget(btnOk);
  bottom->addWidget(btnExcel);
  bottom->addWidget(btnCancel);
  root->addLayout(bottom);

  connect(btnImport, &QPushButton::clicked, this, &TFormInventMU::btnImportClick);
  connect(btnFind, &QPushButton::clicked, this, &TFormInventMU::btnFindClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFormInventMU::SpeedButton1Click);
  connect(btnFill, &QPushButton::clicked, this, &TFormInventMU::btnFillClick);
  connect(btnBC_input, &QPushButton::clicked, this, &TFormInventMU::btnBC_inputClick);
  connect(btnBC_set, &QPushButton::clicked, this, [] { ShowScannerSetup(false, false); });
  connect(btnDelete, &QPushButton::clicked, this, &TFormInventMU::btnDeleteClick);
  connect(btnExcel, &QPushButton::clicked, this, &TFormInventMU::btnExcelClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(pc, &QTabWidget::currentChanged, this, [this] { pcChange(); });
  connect(cbCodes, &QCheckBox::toggled, this, [this] { cbCodesChange(); });
  connect(btnAddCodes, &QPushButton::clicked, this, &TFormInventMU::btnAddCodesClick);
  connect(btnDelCodes, &QPushButton::clicked, this, &TFormInventMU::btnDelCodesClick);
  // Reacts to typed codes only: filling_ covers changes made by the program, and column 0 holds
  // just the row number. With three rows, a code entered in row index 2 adds row index 3, numbered
  // 4; clearing a code adds nothing.
  connect(GridC, &QTableWidget::cellChanged, this, [this](int row, int col) {
    if (filling_ || col != 1) return;
    Consistent = false;
    // A code typed into the last row opens the next one.
    if (row == GridC->rowCount() - 1 && !CellText(GridC, row, 1).isEmpty()) SetCodeRow(row + 1, QString());
  });
  // Header edits count as changes only when the user makes them; FormShow holds filling_ while it
  // loads the fields.
  auto modified = [this] {
    if (!filling_) Modified = true;
  };
  connect(edNum, &QLineEdit::textChanged, this, modified);
  connect(edDate, &QDateEdit::dateChanged, this, modified);
  connect(edNote, &QPlainTextEdit::textChanged, this, modified);
  // Enter in the number or the date moves on to the next field.
  for (QWidget* w : {static_cast<QWidget*>(edNum), static_cast<QWidget*>(edDate)}) w->installEventFilter(this);

  resize(1000, 640);
  // Comes after resize so that a remembered size replaces the default one.
  TSettingsForms::LoadFormSize(this);
}

// The size is stored only if FormShow succeeded at least once, so a window that never opened does
// not overwrite the remembered size.
TFormInventMU::~TFormInventMU() {
  if (shown_) TSettingsForms::SaveFormSize(this);
}

// Creates an empty table with the shared column layout. The product code column is hidden but must
// stay filled, because ListOf's marks, the product panel, deletion and export all look rows up by
// it. An inactive table is returned before the picture delegate and the handlers are attached.
QTableWidget* TFormInventMU::MakeMarksGrid(QWidget* page, const char* name, const QString& alccodeTitle,
                                           bool active) {
  auto* grid = new QTableWidget(0, icColCount, page);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Вид"),
                                   QStringLiteral("Объем"), QStringLiteral("Количество"), QString(), alccodeTitle});
  grid->verticalHeader()->hide();
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setColumnHidden(icAlccode, true);
  grid->setColumnWidth(icNo, 45);
  grid->setColumnWidth(icName, 420);
  grid->setColumnWidth(icVCode, 50);
  grid->setColumnWidth(icCapacity, 70);
  grid->setColumnWidth(icCount, 90);
  grid->setColumnWidth(icPicture, 25);
  grid->horizontalHeader()->setMinimumSectionSize(25);
  FitGridColumns(grid, icName);
  if (!active) return grid;
  // A view does not own its delegate; making the grid its parent ties their lifetimes together.
  grid->setItemDelegate(new TMarksPictureDelegate(grid));
  connect(grid, &QTableWidget::itemSelectionChanged, this, [this, grid] { UpdateInfo(grid); });
  // A click on the row already selected raises no selection change, so the panel is updated here
  // too; when both signals fire, InfoRow stops the second load. The update runs before the marks
  // window can open.
  connect(grid, &QTableWidget::cellClicked, this, [this, grid](int row, int col) {
    UpdateInfo(grid);
    GridMouseUp(grid, row, col);
  });
  return grid;
}

bool TFormInventMU::event(QEvent* e) {
  const bool done = QDialog::event(e);
  // Every activation; a hint shows once a run.
  if (e->type() == QEvent::WindowActivate)
    QTimer::singleShot(0, this, [self = QPointer<TFormInventMU>(this)] {
      if (self && self->isVisible()) self->FormActivate();
    });
  return done;
}

// Enter is consumed here because QDialog would otherwise pass it to its default button, which
// could press a button in the middle of filling in the header.
bool TFormInventMU::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == edNum || watched == edDate) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TFormInventMU::FormActivate() { ShowHintPage(26, false); }

// The one place that pairs tables with mark lists. A table outside the four, such as GridC, gives
// nullptr.
TMarksList* TFormInventMU::ListOf(const QTableWidget* grid) const {
  if (grid == Grid) return RealMarks.get();
  if (grid == Gridr) return EgaisMarks.get();
  if (grid == Grid1) return ShortageMarks.get();
  if (grid == Grid2) return SurplusMarks.get();
  return nullptr;
}

// Copies the table's text into rows for the inventory functions, which work on TInventRow lists
// and not on widgets. The picture column is left out, as it has no text; SetRow is the inverse.
QList<TInventRow> TFormInventMU::RowsOf(const QTableWidget* grid) const {
  QList<TInventRow> rows;
  for (int r = 0; r < grid->rowCount(); ++r)
    rows.append({CellText(grid, r, icNo), CellText(grid, r, icName), CellText(grid, r, icVCode),
                 CellText(grid, r, icCapacity), CellText(grid, r, icCount), CellText(grid, r, icAlccode)});
  return rows;
}

// Reuses existing items and creates missing ones, setting the alignment only at creation. The row
// must already exist in the table, since setItem does not extend it. Afterwards every cell has an
// item, which lets later code call item(row, col)->setText without a test.
void TFormInventMU::SetRow(QTableWidget* grid, int row, const TInventRow& r) {
  const QString texts[icColCount] = {r.No, r.Name, r.VCode, r.Capacity, r.Count, QString(), r.Alccode};
  for (int c = 0; c < icColCount; ++c) {
    QTableWidgetItem* item = grid->item(row, c);
    if (!item) {
      item = new QTableWidgetItem;
      if (c == icVCode) item->setTextAlignment(Qt::AlignCenter);
      if (c == icCapacity || c == icCount) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(row, c, item);
    }
    item->setText(texts[c]);
  }
}

void TFormInventMU::SetRows(QTableWidget* grid, const QList<TInventRow>& rows) {
  // Going through zero rows drops the old items and the old current row, so nothing of the
  // previous content survives when the new list has the same length or is shorter.
  grid->setRowCount(0);
  grid->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) SetRow(grid, r, rows[r]);
}

// Rows without a code are returned too, as empty strings, including the blank row that opens after
// the last typed code.
QStringList TFormInventMU::Codes() const {
  QStringList codes;
  for (int r = 0; r < GridC->rowCount(); ++r) codes.append(CellText(GridC, r, 1));
  return codes;
}

// Writes code row number row, counted from 0 and displayed from 1, growing the table when needed.
// Setting the items fires cellChanged, so filling_ is raised to keep that handler from opening yet
// another row.
void TFormInventMU::SetCodeRow(int row, const QString& code) {
  // The former value is restored instead of false because FormShow calls this while it is itself
  // filling; clearing the flag would make its remaining field changes count as user edits.
  const bool was = filling_;
  filling_ = true;
  if (GridC->rowCount() <= row) GridC->setRowCount(row + 1);
  auto* no = new QTableWidgetItem(QString::number(row + 1));
  no->setFlags(no->flags() & ~Qt::ItemIsEditable);
  GridC->setItem(row, 0, no);
  GridC->setItem(row, 1, new QTableWidgetItem(code));
  filling_ = was;
}

// Loads the document chosen by Id and RestsReply, which the caller sets beforehand. A non-empty Id
// reads the stored inventory and raises an Exception if the row is gone; an empty one starts a new
// inventory and needs the reply, returning false without it. Both failure paths lower filling_
// first, because the window is kept and would otherwise ignore edits the next time.
bool TFormInventMU::FormShow() {
  filling_ = true;
  pc->setCurrentWidget(tsReal);
  SearchText.clear();
  for (QTableWidget* g : {Grid, Gridr, Grid1, Grid2, GridC}) g->setRowCount(0);
  for (TMarksList* l : {RealMarks.get(), EgaisMarks.get(), ShortageMarks.get(), SurplusMarks.get()}) l->Clear();
  if (!Id.isEmpty()) {
    // A stored inventory carries its own EGAIS rows and marks, so a rests reply has no use here.
    RestsReply.reset();
    TQueryPtr q = dm->OpenSQLFmt("SELECT num, date, data FROM utm_mu WHERE id=%s", {Id});
    if (q->IsEmpty()) {
      filling_ = false;
      throw Exception(QStringLiteral("Инвентаризация марок не найдена в базе данных. Id:") + Id);
    }
    q->First();
    edNum->setText(q->Field(0).AsString());
    edDate->setDate(UnixToDate(q->Field(1).AsLargeInt()));
    // The lists are passed in the order real, EGAIS, shortage, surplus. The grids array below and
    // SaveDocument use the same order; changing it in one place would load marks under the wrong
    // table.
    const TInventDocument doc =
        ReadInventDocument(q->Field(2).AsBlob(), {RealMarks.get(), EgaisMarks.get(), ShortageMarks.get(),
                                                  SurplusMarks.get()});
    edNote->setPlainText(doc.note);
    Consistent = doc.consistent;
    for (int i = 0; i < doc.codes.size(); ++i) SetCodeRow(i, doc.codes[i]);
    // SaveDocument writes codes only when the filter is on, so a document without codes is shown
    // as "all kinds".
    cbCodes->setChecked(GridC->rowCount() == 0);
    // Called directly because setChecked emits nothing when the box already has that state, and
    // the code table's enabled state must be right either way. It also lowers Consistent, hence
    // the second assignment below.
    cbCodesChange();
    Consistent = doc.consistent;  // restoring the filter changes nothing
    QTableWidget* grids[isCount] = {Grid, Gridr, Grid1, Grid2};
    for (int s = 0; s < isCount; ++s) SetRows(grids[s], doc.rows[s]);
  } else {
    if (!RestsReply) {
      filling_ = false;
      return false;
    }
    edNum->clear();
    edNote->clear();
    edDiv->clear();
    cbCodes->setChecked(true);
    cbCodesChange();
    Consistent = false;
    // Runs while filling_ is still raised and after the lists were cleared, so the EGAIS table and
    // its marks hold this reply alone.
    FillEgaisTable();
    edNum->setText(NextInventNumber(utm_.Org.ID, utm_.PodrId));
    edDate->setDate(QDate::currentDate());
    edNum->setFocus();
  }
  const TInventImportSettings s = LoadInventImportSettings();
  edDiv->setText(s.delimiter);
  udMarka->setValue(s.marka);
  udAlc->setValue(s.alc);
  // Read at each opening, so a changed spreadsheet setting shows without rebuilding the window.
  btnExcel->setText(TSettings::GetSpreadsheetCaption());
  filling_ = false;
  // Loading is not a change. Modified covers the header fields and gridChanged_ the table of found
  // marks; done asks about saving if either is set.
  Modified = false;
  gridChanged_ = false;
  shown_ = true;
  // Lives from here to FormClose, so codes reach AddScannedMark only while a document is open.
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedMark(code); });
  // Lifts the -2 that FormClose left, which would keep UpdateInfo from doing anything; pcChange
  // then fills the panel for the current page.
  InfoRow = -1;
  pcChange();
  return true;
}

void TFormInventMU::FillEgaisTable() {
  if (!RestsReply) return;
  SetRows(Gridr, FillEgaisMarks(utm_, *RestsReply, *EgaisMarks));
  ShowMessages(QString());
}

// Takes one mark from the scanner or from the input box. The text must have the length of an
// excise mark after layout repair, and a mark already in the real list is refused with the number
// of its row, so one bottle is never counted twice. Otherwise the mark goes to the row of its
// product or to a new row.
void TFormInventMU::AddScannedMark(const QString& text) {
  if (text.isEmpty()) return;
  if (!IsExciseMark(text)) {
    ShowMsg(QStringLiteral("Необходимо сканировать марку нового образа!"));
    return;
  }
  const QString mark = FixMarkLayout(text);
  if (HoldsMark(*RealMarks, mark)) {
    // The list knows the product code a mark is filed under, and the row with that code is the one
    // to name.
    const QString key = RealMarks->FindKeyOfMark(mark);
    for (int r = 0; r < Grid->rowCount(); ++r)
      if (CellText(Grid, r, icAlccode) == key) {
        ShowMsg(QStringLiteral("Эта бутылка уже занесена в строку ") + QString::number(r + 1));
        break;
      }
    return;
  }
  QList<TInventRow> rows = RowsOf(Grid);
  const int before = int(rows.size());
  // The product code may come from the vendor service for a 150-character mark, so this step can
  // take time. The duplicate test stands before it and spares a repeated scan that request.
  const int row = AddFoundMark(rows, *RealMarks, mark, GetMarkAlccode(mark), true);
  // AddFoundMark works on a copy of the rows and returns the index it touched. With 3 rows before,
  // index 3 means a new row and the table grows to 4; index 1 means an existing row, and only its
  // cells are rewritten.
  if (row >= before) Grid->setRowCount(row + 1);
  SetRow(Grid, row, rows[row]);
  Consistent = false;
  gridChanged_ = true;
  // Only a new row is selected and shown in the panel; another bottle of a listed product leaves
  // the selection where it was. InfoRow is reset so that the panel is loaded even if the row
  // number was shown before.
  if (row >= before) {
    SelectGridCell(Grid, icName, row);
    InfoRow = -1;
    UpdateInfo(Grid);
  }
}

void TFormInventMU::btnBC_inputClick() { AddScannedMark(InputText(QStringLiteral("Сканируйте марку"), QString())); }

// Checks the format before asking for a file and sends the user to the settings page when the mark
// column or the delimiter is missing. The product code column may stay unset. ChooseImportFile,
// when assigned, takes the place of the file dialog; an empty name means cancelled.
void TFormInventMU::btnImportClick() {
  if (udMarka->value() == 0 || edDiv->text().isEmpty()) {
    ShowMsg(udMarka->value() == 0
                ? QStringLiteral("Не указан номер колонки марки. Необходимо настроить формат файла импорта!")
                : QStringLiteral("Не указан разделитель. Необходимо настроить формат файла импорта!"));
    pc->setCurrentWidget(tsSettings);
    return;
  }
  const QString fileName =
      ChooseImportFile ? ChooseImportFile(this)
                       : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Текстовые файлы (*.txt *.csv);;Все файлы (*)"));
  if (fileName.isEmpty()) return;
  ImportFile(fileName);
}

// Reads the file as UTF-8 text and adds its marks to the found ones, keeping the rows already
// there. A file that cannot be read or is refused, for instance by the size limit, changes
// nothing.
void TFormInventMU::ImportFile(const QString& fileName) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  ClearMessages();
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(fileName, kImportTextMaxBytes, bytes, refusal)) {
    ShowMsg(refusal.isEmpty() ? QStringLiteral("Не удалось открыть файл!") : refusal);
    return;
  }
  // Accepts both line endings: "a\r\nb\r\n" splits into "a\r", "b\r" and an empty tail, and
  // becomes "a" and "b". Only one empty tail is dropped; blank lines inside the file go on to
  // ImportInventLines.
  QStringList lines = QString::fromUtf8(bytes).split(u'\n');
  for (QString& l : lines)
    if (l.endsWith(u'\r')) l.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // The format is taken from the fields on screen, so it applies at once, before SaveDocument
  // stores it.
  TInventImportSettings s;
  s.delimiter = edDiv->text();
  s.marka = udMarka->value();
  s.alc = udAlc->value();
  QList<TInventRow> rows = RowsOf(Grid);
  // Rows and marks are extended together; only a positive result makes the comparison outdated and
  // the document changed.
  if (ImportInventLines(lines, s, rows, *RealMarks) > 0) {
    Consistent = false;
    gridChanged_ = true;
  }
  SetRows(Grid, rows);
  ShowMessages(QString());
}

// Compares the found marks with the EGAIS marks under the kind filter and replaces both result
// tables with their lists. This is the step that makes Consistent true for the current data;
// pcChange then hides the warning labels.
void TFormInventMU::btnFillClick() {
  ClearMessages();
  if (Grid1->rowCount() > 0 && Grid2->rowCount() > 0 &&
      !AskYesNo(QStringLiteral("Недостача и излишки будут пересчитаны!")))
    return;
  const TInventComparison result = CompareInventMarks(*RealMarks, *EgaisMarks, InventKindFilter(cbCodes->isChecked(), Codes()),
                                                      *ShortageMarks, *SurplusMarks);
  SetRows(Grid1, result.shortage);
  SetRows(Grid2, result.surplus);
  Consistent = true;
  pcChange();
  ShowMessages(QStringLiteral("Обработка закончена!"));
}

// Looks for SearchText in the name and product code columns of the found marks, from the top or
// from below the current row. A failed search from the top forgets the text, so the next "find
// below" asks for a new one; a failed search below keeps it and, unless already on the first row,
// offers to go back there.
void TFormInventMU::Find(bool fromStart) {
  if (FindCodeInGrid(Grid, SearchText, fromStart, {icName}, {icAlccode})) return;
  const QString text = SearchText;
  if (fromStart) {
    SearchText.clear();
    ShowMsgFmt(QStringLiteral("Позиция \"%s\" не найдена!"), text);
  } else if (Grid->currentRow() > 0) {
    if (AskYesNoFmt(QStringLiteral("Позиция \"%s\" ниже не найдена! Вернуться в начало?"), text))
      SelectGridCell(Grid, icName, 0);
  } else {
    ShowMsgFmt(QStringLiteral("Позиция \"%s\" ниже не найдена!"), text);
  }
}

void TFormInventMU::btnFindClick() {
  const QString text = InputText(QStringLiteral("Введите наименование или алкокод"), QString());
  if (text.isEmpty()) return;
  SearchText = text;
  Find(true);
}

// Without a text to repeat, this acts as a first search.
void TFormInventMU::SpeedButton1Click() {
  if (SearchText.isEmpty()) {
    btnFindClick();
    return;
  }
  Find(false);
}

void TFormInventMU::btnDeleteClick() {
  const int row = Grid->currentRow();
  if (row < 0 || row >= Grid->rowCount()) return;
  if (!AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), row + 1)) return;
  // The key is read from the row, so the marks must go before the row does.
  RealMarks->DeleteKey(CellText(Grid, row, icAlccode));
  Grid->removeRow(row);
  // Closes the gap in the numbering: after deleting number 2 of 5, the rows numbered 3, 4 and 5
  // become 2, 3 and 4.
  for (int r = row; r < Grid->rowCount(); ++r) Grid->item(r, icNo)->setText(QString::number(r + 1));
  gridChanged_ = true;
  // The next row now has the deleted row's index, and UpdateInfo would take it for the product
  // already shown.
  InfoRow = -1;
  UpdateInfo(Grid);
}

// Exports the table of the open page together with its marks; the settings page has no table, so
// nothing happens there.
void TFormInventMU::btnExcelClick() {
  const QWidget* page = pc->currentWidget();
  QTableWidget* grid = page == tsReal ? Grid : page == tsEGAIS ? Gridr : page == tsNd ? Grid1 : page == tsIz ? Grid2 : nullptr;
  if (!grid) return;
  const QString what = grid == Grid    ? QStringLiteral("Реальные остатки.")
                       : grid == Gridr ? QStringLiteral("Остатки ЕГАИС.")
                       : grid == Grid1 ? QStringLiteral("Недостача.")
                                       : QStringLiteral("Излишки.");
  const QString title = Format(QStringLiteral("Инвентаризация марок № %s от %s. "), {edNum->text(), edDate->text()}) + what;
  ExportGridWithMarksToSheet(grid, *ListOf(grid), title, {icNo, icCapacity, icCount}, icAlccode, false);
}

// Refreshes what depends on the page and on Consistent. Code that lowers Consistent does not touch
// the labels itself; they catch up here when the user switches to a result page.
void TFormInventMU::pcChange() {
  // Row numbers repeat between tables, so row 3 of another page must not pass for the row already
  // shown.
  InfoRow = -1;
  const QWidget* page = pc->currentWidget();
  PanelInfo->setVisible(page != tsSettings);
  lblNd->setVisible(!Consistent);
  lblIz->setVisible(!Consistent);
  if (page == tsReal) UpdateInfo(Grid);
  if (page == tsEGAIS) UpdateInfo(Gridr);
  if (page == tsNd) UpdateInfo(Grid1);
  if (page == tsIz) UpdateInfo(Grid2);
}

// The code table can be edited only while the filter is on. Switching the filter changes which
// marks are compared, so earlier results stop being valid.
void TFormInventMU::cbCodesChange() {
  const bool filter = !cbCodes->isChecked();
  GridC->setEnabled(filter);
  btnAddCodes->setEnabled(filter);
  btnDelCodes->setEnabled(filter);
  Consistent = false;
}

void TFormInventMU::btnAddCodesClick() {
  const int row = GridC->rowCount();
  SetCodeRow(row, QString());
  // Opens the editor on the new blank code at once; typing there goes through the cellChanged
  // handler, which adds the following row.
  GridC->setCurrentCell(row, 1);
  GridC->editItem(GridC->item(row, 1));
  GridC->setFocus();
  Consistent = false;
}

void TFormInventMU::btnDelCodesClick() {
  const int row = GridC->currentRow();
  if (row < 0 || row >= GridC->rowCount()) return;
  GridC->removeRow(row);
  filling_ = true;
  for (int r = 0; r < GridC->rowCount(); ++r) GridC->item(r, 0)->setText(QString::number(r + 1));
  filling_ = false;
  Consistent = false;
}

// Shows the product card of the table's current row. InfoRow holds the row already shown and saves
// repeated card loads: -1 forces a load for a selected row, -2 blocks updates once the document is
// closed. A row without a code or a stored card clears the panel.
void TFormInventMU::UpdateInfo(QTableWidget* grid) {
  const int row = grid->currentRow();
  if (InfoRow == -2 || InfoRow == row) return;
  std::unique_ptr<TNode> card;
  const QString alccode = row >= 0 ? CellText(grid, row, icAlccode) : QString();
  if (!alccode.isEmpty() && LoadUtmProduct(alccode, card) && card) {
    ShowProductInfo(*card);
    // A row found before its card was stored gets what the card says.
    if (grid == Grid) {
      // Only blank cells are filled, so values from the import or the document stay as they are.
      if (CellText(Grid, row, icVCode).isEmpty()) Grid->item(row, icVCode)->setText(card->GetValue("ProductVCode"));
      if (CellText(Grid, row, icCapacity).isEmpty())
        Grid->item(row, icCapacity)->setText(card->GetValue("Capacity"));
    }
  } else {
    ClearProductInfo();
  }
  InfoRow = row;
}

void TFormInventMU::ShowProductInfo(const TNode& product) {
  Edit6->setText(product.GetValue(QStringLiteral("AlcCode")));
  Edit5->setText(product.GetValue(QStringLiteral("AlcVolume")));
  Edit4->setText(product.GetValue(QStringLiteral("ProductVCode")));
  // Without a producer organisation in the card its three fields are blanked, so the previous
  // product's producer does not remain on screen.
  const TNode* org = GetOrgNode(product.FindNode(QStringLiteral("Producer")));
  Edit1->setText(org ? org->GetValue(QStringLiteral("ShortName")) : QString());
  Edit2->setText(org ? org->GetValue(QStringLiteral("INN")) : QString());
  Edit3->setText(org ? org->GetValue(QStringLiteral("KPP")) : QString());
}

void TFormInventMU::ClearProductInfo() {
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
}

// Opens the marks of a row when its picture is clicked. Marks can be added only from the found
// ones; the EGAIS and shortage tables open the list for searching. A product without marks in the
// list opens nothing.
void TFormInventMU::GridMouseUp(QTableWidget* grid, int row, int col) {
  if (col != icPicture || row < 0 || row >= grid->rowCount() || grid == Grid2) return;
  const QString key = CellText(grid, row, icAlccode);
  TMarksList* list = ListOf(grid);
  if (!list->GetMarks(key)) return;
  ShowMarksList(this, *list, key, grid == Grid ? TFormMarksList::modeAdd : TFormMarksList::modeSearch);
  if (grid == Grid) {
    Consistent = false;
    gridChanged_ = true;
  }
  // The marks window works on the list itself, so the count is taken from there again and not
  // adjusted by hand.
  grid->item(row, icCount)->setText(QString::number(list->CountOf(key)));
}

// Checks number, date and found rows in that order and stops at the first fault. It switches to
// the first page before setting focus, because a field on a hidden page cannot take it.
bool TFormInventMU::CheckDocument() {
  auto fail = [this](const QString& text, QWidget* focus) {
    ShowMsg(text);
    pc->setCurrentWidget(tsReal);
    if (focus) focus->setFocus();
    return false;
  };
  if (edNum->text().isEmpty()) return fail(QStringLiteral("Не указан номер!"), edNum);
  if (!edDate->date().isValid()) return fail(QStringLiteral("Не указана дата!"), edDate);
  if (Grid->rowCount() == 0) return fail(QStringLiteral("Не заполнена табличная часть!"), nullptr);
  return true;
}

// Writes header, filter, four tables and their marks as one document and stores it through SaveMU.
// Returns false when a check or the save fails, and done then keeps the window open.
bool TFormInventMU::SaveDocument() {
  if (!CheckDocument()) return false;
  TInventDocument doc;
  doc.note = edNote->toPlainText();
  doc.consistent = Consistent;
  if (!cbCodes->isChecked()) doc.codes = Codes();
  QTableWidget* grids[isCount] = {Grid, Gridr, Grid1, Grid2};
  for (int s = 0; s < isCount; ++s) doc.rows[s] = RowsOf(grids[s]);
  const QByteArray xml =
      WriteInventDocument(doc, {RealMarks.get(), EgaisMarks.get(), ShortageMarks.get(), SurplusMarks.get()});
  ClearMessages();
  // SaveMU works on a copy of the id, and Id takes it over only on success, so a failed first save
  // leaves the form a new document and not one with a half-assigned id.
  QString id = Id;
  const bool saved = utm_.SaveMU(id, muInventory, xml, QDateTime(edDate->date(), QTime(0, 0)), edNum->text(), QString());
  if (saved) {
    Id = id;
    Modified = gridChanged_ = false;
  } else {
    ShowMessages(QString());
  }
  // The import format belongs to the user's settings and not to the document, so it is stored even
  // when SaveMU failed.
  SaveInventImportSettings({edDiv->text(), udMarka->value(), udAlc->value()});
  return saved;
}

// Ends the session but not the window: scans stop, the reply is freed, and -2 keeps late selection
// signals from loading product cards.
void TFormInventMU::FormClose() {
  scanner_.reset();
  RestsReply.reset();
  InfoRow = -2;
}

// The single way out, since accept, reject and the window's close button all lead here. OK saves
// and stays open if that fails; other exits ask only when something changed, and a false answer
// from ConfirmSaveChanges keeps the window open. FormClose runs only once closing is certain.
void TFormInventMU::done(int r) {
  if (r == Accepted) {
    if (!SaveDocument()) return;
  } else if (Modified || gridChanged_) {
    if (!ConfirmSaveChanges([this] { return SaveDocument(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  FormClose();
  QDialog::done(r);
}

namespace {

bool RunInventory(TUTM& utm, QWidget* parent, const QString& id, std::unique_ptr<TNode> reply, QString* savedId) {
  // The window is made once and kept; it serves one transport client.
  static QPointer<TFormInventMU> form;
  // Used only for comparison. The window holds a reference to its client, so a call with another
  // client must not reuse it.
  static TUTM* formUtm = nullptr;
  // Deleting the window clears the QPointer, so the next test builds a new one; the same happens
  // if a parent destroyed it earlier.
  if (form && formUtm != &utm) delete form;
  if (!form) {
    form = new TFormInventMU(utm, parent);
    formUtm = &utm;
  }
  // Both are assigned before FormShow, which picks its branch by them; the reply passes into the
  // form's ownership.
  form->Id = id;
  form->RestsReply = std::move(reply);
  if (!form->FormShow()) return false;
  const bool ok = ExecDialog(*form) == QDialog::Accepted;
  // Read after the dialog, because the first save of a new inventory gives the form its id. A
  // cancelled dialog leaves the caller's string untouched.
  if (ok && savedId) *savedId = form->Id;
  return ok;
}

}  // namespace

// The rests are requested before any window appears, so a failed request ends here and leaves a
// kept window untouched.
bool OpenNewMarkInventory(TUTM& utm, QWidget* parent, QString* id) {
  std::unique_ptr<TNode> reply;
  if (!utm.AskRestsReg1(reply)) return false;
  return RunInventory(utm, parent, QString(), std::move(reply), id);
}

bool OpenMarkInventory(TUTM& utm, const QString& id, QWidget* parent) {
  return RunInventory(utm, parent, id, nullptr, nullptr);
}
