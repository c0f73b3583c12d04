/*
 * Builds a panel that makes three kinds of mark report, chosen in a combo box, and shows the
 * result in a grid. The make button reads the filter fields, asks the report function of the
 * chosen kind for a TMarkReport and passes it to ShowReport, which replaces the old grid and has
 * the new one filled. Preview, print, export and search work on whatever grid KGridReportMU points
 * to at that moment. A red warning label appears when the kind, the alccode or the form-2 filter
 * changes and is hidden again when a report is made.
 */
#include "reports/forms/mark_reports_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/settings.h"
#include "egais/page/egais_page.h"
#include "egais/marks/mark_reports.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/report_grid.h"
#include "services/main_layout.h"
#include "services/mouse_cursor.h"
#include "utm/utm_int.h"

namespace {

// The backgrounds of the report's group headers.
const QColor kSilver(192, 192, 192);
const QColor kCream(255, 251, 240);

// The two silver styles share one colour, and so do the two cream ones. Other styles give a
// default QColor, which Qt treats as invalid, meaning no colour is set.
QColor StyleBack(TMarkCellStyle s) {
  switch (s) {
    case TMarkCellStyle::SilverBold:
    case TMarkCellStyle::SilverBoldRight: return kSilver;
    case TMarkCellStyle::CreamBold:
    case TMarkCellStyle::CreamBoldRight: return kCream;
    default: return QColor();
  }
}

}  // namespace

TPanelMUPrint::TPanelMUPrint(QWidget* parent, TEgaisPageModel& page) : QFrame(parent), page_(page) {
  setObjectName(QStringLiteral("PanelMUPrint"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);

  auto* filters = new QHBoxLayout;
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("К списку документов"));
  filters->addWidget(Button2);
  cbVidReportMU = new QComboBox(this);
  cbVidReportMU->setObjectName(QStringLiteral("cbVidReportMU"));
  // The order of the items is a contract: the row index is compared with mrRests, mrMovements and
  // mrReceipt, so moving an item means changing those constants too.
  cbVidReportMU->addItems({QStringLiteral("Остатки марок"), QStringLiteral("Движения марки"),
                           QStringLiteral("Поступление марок")});
  filters->addWidget(cbVidReportMU);
  LabelMUFilter = new QLabel(QStringLiteral("AlcCode"), this);
  LabelMUFilter->setObjectName(QStringLiteral("LabelMUFilter"));
  filters->addWidget(LabelMUFilter);
  edAlcCodeMU = new QLineEdit(this);
  edAlcCodeMU->setObjectName(QStringLiteral("edAlcCodeMU"));
  edAlcCodeMU->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 21);
  filters->addWidget(edAlcCodeMU);
  edMarkaMU = new QLineEdit(this);
  edMarkaMU->setObjectName(QStringLiteral("edMarkaMU"));
  edMarkaMU->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40);
  filters->addWidget(edMarkaMU, 1);
  sbClearMarka = new QToolButton(this);
  sbClearMarka->setObjectName(QStringLiteral("sbClearMarka"));
  sbClearMarka->setText(QStringLiteral("×"));
  sbClearMarka->setToolTip(QStringLiteral("Убрать отбор"));
  filters->addWidget(sbClearMarka);
  LabelMUFilter1 = new QLabel(QStringLiteral("Справка 2"), this);
  LabelMUFilter1->setObjectName(QStringLiteral("LabelMUFilter1"));
  filters->addWidget(LabelMUFilter1);
  edSpr2MU = new QLineEdit(this);
  edSpr2MU->setObjectName(QStringLiteral("edSpr2MU"));
  edSpr2MU->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
  filters->addWidget(edSpr2MU);
  cbReportMU_utmrest = new QCheckBox(QStringLiteral("Остатки марок из УТМ"), this);
  cbReportMU_utmrest->setObjectName(QStringLiteral("cbReportMU_utmrest"));
  filters->addWidget(cbReportMU_utmrest);
  filters->addStretch(1);
  l->addLayout(filters);

  auto* buttons = new QHBoxLayout;
  btnMake4 = MakeNamedButton(this, "btnMake4", QStringLiteral("Сформировать"));
  btnPreview4 = MakeNamedButton(this, "btnPreview4", QStringLiteral("Просмотр"));
  btnPrint4 = MakeNamedButton(this, "btnPrint4", QStringLiteral("Печать"));
  btnExcel5 = MakeNamedButton(this, "btnExcel5", QStringLiteral("В Excel"));
  btnSearch5 = MakeNamedButton(this, "btnSearch5", QStringLiteral("Найти"));
  for (QPushButton* b : {btnMake4, btnPreview4, btnPrint4, btnExcel5, btnSearch5}) buttons->addWidget(b);
  lbWarning4 = new QLabel(QStringLiteral("Отчет не обновлен. Нажмите Сформировать"), this);
  lbWarning4->setObjectName(QStringLiteral("lbWarning4"));
  QPalette red = lbWarning4->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lbWarning4->setPalette(red);
  buttons->addWidget(lbWarning4);
  buttons->addStretch(1);
  l->addLayout(buttons);

  gridBox_ = new QVBoxLayout;
  l->addLayout(gridBox_, 1);
  TMarkReport empty;  // until a report is made
  empty.Columns = 3;
  // Runs before the buttons are connected, so KGridReportMU already points to a grid when preview,
  // print, export or search is pressed without a report having been made.
  ShowReport(empty);

  // Connected after addItems, which itself moves the index from -1 to 0 and would call the slot
  // before the other widgets exist. The constructor's last line makes up for that first call.
  connect(cbVidReportMU, &QComboBox::currentIndexChanged, this, &TPanelMUPrint::cbVidReportMUChange);
  connect(edAlcCodeMU, &QLineEdit::textChanged, lbWarning4, &QWidget::show);
  connect(edSpr2MU, &QLineEdit::textChanged, lbWarning4, &QWidget::show);
  connect(sbClearMarka, &QToolButton::clicked, this, [this] {
    edMarkaMU->clear();
    lbWarning4->show();
  });
  connect(cbReportMU_utmrest, &QCheckBox::toggled, this, [this](bool on) {
    const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
    // The main window keeps the box's state when it closes.
    TSettings::SetValue(kSettingMuUseUtm, value);
    lbWarning4->show();
  });
  connect(btnMake4, &QPushButton::clicked, this, &TPanelMUPrint::btnMake4Click);
  connect(btnPreview4, &QPushButton::clicked, this, &TPanelMUPrint::btnPreview4Click);
  connect(btnPrint4, &QPushButton::clicked, this, &TPanelMUPrint::btnPrint4Click);
  connect(btnExcel5, &QPushButton::clicked, this, &TPanelMUPrint::btnExcel5Click);
  connect(btnSearch5, &QPushButton::clicked, this, &TPanelMUPrint::btnSearch5Click);
  cbVidReportMUChange();
}

void TPanelMUPrint::showEvent(QShowEvent* event) {
  {
    // Without the blocker, setChecked would fire toggled, and the handler would write
    // kSettingMuUseUtm and show the warning although the user changed nothing. The inner braces
    // end the block before the base class handles the event.
    const QSignalBlocker quiet(cbReportMU_utmrest);
    cbReportMU_utmrest->setChecked(TSettings::GetBool(kSettingReportMuUtmRest, false));
  }
  QFrame::showEvent(event);
}

// Fits the filter row to the chosen kind: movements need one mark, the other two kinds take an
// alccode and a form-2 id, and the UTM box belongs to the rests alone. Hidden fields keep their
// text, so it is there again when the user switches back.
void TPanelMUPrint::cbVidReportMUChange() {
  lbWarning4->show();
  const int k = cbVidReportMU->currentIndex();
  for (QWidget* w : {static_cast<QWidget*>(edAlcCodeMU), static_cast<QWidget*>(edSpr2MU),
                     static_cast<QWidget*>(LabelMUFilter1)})
    w->setVisible(k != mrMovements);
  cbReportMU_utmrest->setVisible(k == mrRests);
  edMarkaMU->setVisible(k == mrMovements);
  sbClearMarka->setVisible(k == mrMovements);
  // One label serves two edits: it stands before both in the row, and just one of them is visible
  // at a time.
  LabelMUFilter->setText(k == mrMovements ? QStringLiteral("Марка") : QStringLiteral("Alccode"));
  const QSignalBlocker quiet(cbReportMU_utmrest);
  cbReportMU_utmrest->setChecked(TSettings::GetBool(kSettingMuUseUtm, false));
}

void TPanelMUPrint::btnMake4Click() {
  const int k = cbVidReportMU->currentIndex();
  // Movements are reported for a single mark, so a blank code stops here, before the warning is
  // hidden and with the old grid left in place.
  if (k == mrMovements && edMarkaMU->text().trimmed().isEmpty()) {
    ShowMsg(QStringLiteral("Не задан код марки!"));
    edMarkaMU->setFocus();
    return;
  }
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  lbWarning4->hide();
  if (k == mrMovements) {
    ShowReport(MarkMovementsReport(edMarkaMU->text()));
  } else if (k == mrReceipt) {
    ShowReport(MarkReceiptReport(edAlcCodeMU->text(), edSpr2MU->text()));
  } else {
    // Stays default-constructed unless the box is ticked; then it passes the list of marks by
    // reference to the page's UTM object, whose FilterMarks works on that list.
    TMarkFilter filter;
    if (cbReportMU_utmrest->isChecked()) {
      TUTM* utm = &page_.Utm();
      filter = [utm](QStringList& marks) { return utm->FilterMarks(marks); };
    }
    ShowReport(MarkRestsReport(page_.Org().ID, page_.PodrId, edAlcCodeMU->text(), edSpr2MU->text(), filter));
  }
}

// The column and header row counts are constructor arguments of the grid, so each report gets a
// new grid instead of a refill of the old one.
void TPanelMUPrint::ShowReport(const TMarkReport& report) {
  if (KGridReportMU) {
    gridBox_->removeWidget(KGridReportMU);
    KGridReportMU->deleteLater();
    // deleteLater leaves the old grid a child of the panel until the event loop runs. Clearing its
    // name keeps a lookup by "KGridReportMU" from finding it instead of the new grid.
    KGridReportMU->setObjectName(QString());
  }
  auto* g = new TReportGrid(this, "KGridReportMU", report.Columns, report.FixedRows);
  KGridReportMU = g;
  gridBox_->addWidget(g);
  FillMarkReportGrid(g, report);
}

// Sets widths, then alignment, then the rows. The grid must be new and have the report's column
// and header row counts, since data rows are appended after whatever it already holds.
void FillMarkReportGrid(TReportGrid* g, const TMarkReport& report) {
  // A column is widened to its longest single-cell text (alccodes, form-2
  // ids and marks must read whole); only that one text is measured.
  QFont bold = g->font();
  // Measured in bold so that the width also suits text drawn bold.
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  for (int c = 0; c < report.Columns; ++c) {
    const TMarkReportCell* longest = nullptr;
    // Header rows are skipped and so never widen a column. Each data row must hold at least
    // report.Columns cells, as they are indexed here without a check.
    for (int r = report.FixedRows; r < report.Rows.size(); ++r) {
      const TMarkReportCell& cell = report.Rows[r][c];
      // Longest means the most characters, not pixels; among equals the first one stays. Cells
      // spanning several columns are left out because their text has more than this column to
      // spread over.
      if (cell.Columns == 1 && (!longest || cell.Text.size() > longest->Text.size())) longest = &cell;
    }
    const int given = report.Widths.value(c, g->columnWidth(c));
    // 12 pixels of padding, with a cap of 1000: a 300 pixel text needs 312, a 1200 pixel one gets
    // 1000. The given width still wins when larger, so 400 against 312 stays 400.
    const int needed = longest ? qMin(metrics.horizontalAdvance(longest->Text) + 12, 1000) : 0;
    g->setColumnWidth(c, qMax(given, needed));
  }
  QVector<Qt::Alignment> align(report.Columns, Qt::AlignLeft);
  if (report.Columns == 3) align[2] = Qt::AlignRight;  // the rests' counts
  g->SetDataAlign(align);
  for (int r = 0; r < report.Rows.size(); ++r) {
    // With two header rows, r = 0 and 1 write into the grid's fixed rows, and r = 2 is the first
    // to add a row.
    const int row = r < report.FixedRows ? r : g->AddRow();
    const QList<TMarkReportCell>& cells = report.Rows[r];
    for (int c = 0; c < cells.size(); ++c) {
      const TMarkReportCell& cell = cells[c];
      if (!cell.Text.isEmpty()) g->SetText(row, c, cell.Text);
      // The list position is the column, so cells covered by a merge still need their entries:
      // after a cell spanning three columns at c = 0, the next entry is column 1, not 3.
      if (cell.Rows > 1 || cell.Columns > 1) g->Merge(row, c, cell.Rows, cell.Columns);
    }
    // The first cell's style decides for the whole row; styles of later cells are not looked at.
    if (!cells.isEmpty() && cells[0].Style != TMarkCellStyle::Plain) g->StyleRow(row, true, StyleBack(cells[0].Style));
  }
  g->Flush();
}

// Kind and date are read at the moment of the call, from the combo box and the clock, not from the
// report in the grid.
QString TPanelMUPrint::ReportTitle() const {
  return page_.Org().NAME + QStringLiteral(". ") + cbVidReportMU->currentText() + QStringLiteral(" на ") +
         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

void TPanelMUPrint::btnPreview4Click() { PreviewKGrid(KGridReportMU, ReportTitle(), ReportTitle()); }
// The result that tells of a cancelled print is dropped, as nothing here follows the printing.
void TPanelMUPrint::btnPrint4Click() { PrintKGrid(KGridReportMU, ReportTitle(), ReportTitle()); }
void TPanelMUPrint::btnExcel5Click() { ExportKGridToSheet(KGridReportMU, ReportTitle(), false); }
void TPanelMUPrint::btnSearch5Click() { FindInKGrid(KGridReportMU); }
