/*
 * Shows the registration numbers given to the positions of a waybill, read-only, from a stored
 * document in either of two formats. OpenForm2Reg sets Id and calls FormShow, which finds the
 * format from the url, parses the data into doc_ and fills the header fields and the grid. The
 * format is kept in form2_, because the card buttons beside the shipper and the buyer look up
 * their nodes in doc_ while the dialog is open. The tree is dropped when the dialog closes, but
 * the form itself is reused.
 */
#include "egais/waybills/forms/formb_egais.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "egais/views/forms/utm_replycards.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "services/forms/grid_utils.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"

TFormFB_egais::TFormFB_egais(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormFB_egais"));
  setWindowTitle(QStringLiteral("Справка 2"));
  auto* root = new QVBoxLayout(this);
  stHeader = new QLabel(this);
  stHeader->setObjectName(QStringLiteral("stHeader"));
  stHeader->setWordWrap(true);
  stHeader->setTextInteractionFlags(Qt::TextSelectableByMouse);
  root->addWidget(stHeader);
  auto* head = new QGridLayout;
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
  };
  edShipper = edit("edShipper");
  edBuyer = edit("edBuyer");
  for (const auto& [e, party] : {std::pair{edShipper, "Shipper"}, std::pair{edBuyer, "Consignee"}})
    AddOrgCardButton(e, [this, party] {
      TNode* header = doc_ ? doc_->FindNode(form2_ ? QStringLiteral("Document/TTNInformF2Reg/Header")
                                                  : QStringLiteral("Document/TTNInformBReg/Header"))
                           : nullptr;
      return header ? header->FindNode(QString::fromLatin1(party)) : nullptr;
    });
  SetButtonGlyphs(this, {{"edShipper", "edit_btn"}, {"edBuyer", "edit_btn"}});
  Edit2 = edit("Edit2");
  head->addWidget(new QLabel(QStringLiteral("Поставщик:"), this), 0, 0);
  head->addWidget(edShipper, 0, 1);
  head->addWidget(new QLabel(QStringLiteral("Получатель:"), this), 1, 0);
  head->addWidget(edBuyer, 1, 1);
  head->addWidget(new QLabel(QStringLiteral("№ справки 2:"), this), 2, 0);
  head->addWidget(Edit2, 2, 1);
  head->setColumnStretch(1, 1);
  root->addLayout(head);
  grid = new QTableWidget(0, colCount, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Справка 2"), QStringLiteral("Дата розлива")});
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);  // cells are selected and copied, never edited
  grid->setColumnWidth(colNo, 50);
  grid->setColumnWidth(colF2, 220);
  grid->setColumnWidth(colBottling, 110);
  FitGridColumns(grid, colF2);
  root->addWidget(grid, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnClose = MakeNamedButton(this, "btnClose", QStringLiteral("Закрыть"));
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(btnClose);
  root->addLayout(bottom);
  resize(720, 460);
  TSettingsForms::LoadFormSize(this);
}

TFormFB_egais::~TFormFB_egais() {
  // A form that was never filled leaves the stored size alone.
  if (wasShown_) TSettingsForms::SaveFormSize(this);
}

// Raises when the document, its waybill or the main element is missing; the opener then never
// reaches the dialog. The old tree and rows are dropped first, so nothing of the previous document
// stays in the grid.
void TFormFB_egais::FormShow() {
  wasShown_ = true;
  doc_.reset();
  grid->setRowCount(0);
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_doc WHERE id=%s", {Id});
  if (q->IsEmpty()) throw Exception(QStringLiteral("Справка 2 не найдена в базе данных. Id:") + Id);
  const QString ttn = q->FieldByName(QStringLiteral("ttn")).AsString();
  TQueryPtr t = dm->OpenSQLFmt("SELECT * FROM utm_ttn WHERE id=%s", {ttn});
  if (t->IsEmpty()) throw Exception(QStringLiteral("ТТН не найдена в базе данных. Id:") + ttn);
  setWindowTitle(Format(QStringLiteral("Справка 2 к ТТН № %s от %s"),
                        {t->FieldByName(QStringLiteral("num")).AsString(),
                         UnixToDateTimeText(t->FieldByName(QStringLiteral("date")).AsLargeInt())}));
  const QString url = q->FieldByName(QStringLiteral("url")).AsString();
  // Lower-casing makes the test ignore letter case, so a url with "FORM2REGINFO" counts too; any
  // other url means the older layout. The flag picks the class, the path and the field names
  // below, so it must be set before the data is parsed.
  form2_ = url.toLower().contains(QLatin1String("form2reginfo"));
  RegisterUtmWaybillNodes();
  doc_ = TNode::CreateFromBlob(TNodeClass(form2_ ? "TN_FORM2" : "TN_FORMB"),
                               q->FieldByName(QStringLiteral("data")).AsBlob(), false, false);
  const QString path = form2_ ? QStringLiteral("Document/TTNInformF2Reg") : QStringLiteral("Document/TTNInformBReg");
  const TNode& reg = utmdoc::Need(doc_->FindNode(path), path);
  // Unlike the main element, the header may be absent: the fields that depend on it then stay
  // blank and the positions are still listed.
  const TNode* header = reg.FindNode(QStringLiteral("Header"));
  auto value = [header](const char* name) { return header ? header->GetValue(QString::fromLatin1(name)) : QString(); };
  stHeader->setText(Format(QStringLiteral("URL: %s, документ: %s, egais_fix_number: %s, egais_fix_date: %s"),
                           {url, value("Identity"), value("EGAISFixNumber"), value("EGAISFixDate")}));
  QString name;
  edShipper->setText(header && GetOrgName(header->FindNode(QStringLiteral("Shipper")), name) ? name : QString());
  // The variable is shared by both parties; clearing it keeps the shipper's name out of the
  // buyer's lookup.
  name.clear();
  edBuyer->setText(header && GetOrgName(header->FindNode(QStringLiteral("Consignee")), name) ? name : QString());
  Edit2->setText(value("WBRegId"));
  bool bottling = false;
  for (const TNode* pos : utmdoc::ChildrenNamed(reg.FindNode(QStringLiteral("Content")), QStringLiteral("Position"))) {
    const int r = grid->rowCount();
    grid->setRowCount(r + 1);
    // Only the newer layout is asked for a bottling date.
    const QString date = form2_ ? pos->GetValue(QStringLiteral("BottlingDate")) : QString();
    // Stays true once any position has a date. With dates on one of three positions the column is
    // shown with two blank cells; with none it is hidden after the loop.
    bottling = bottling || !date.isEmpty();
    const QString cells[colCount] = {
        pos->GetValue(QStringLiteral("Identity")),
        pos->GetValue(form2_ ? QStringLiteral("InformF2RegId") : QStringLiteral("InformBRegId")), date};
    for (int c = 0; c < colCount; ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  grid->setColumnHidden(colBottling, !bottling);
}

void TFormFB_egais::done(int r) {
  // From here the card buttons find no document until the next FormShow.
  doc_.reset();
  QDialog::done(r);
}

void OpenForm2Reg(QWidget* parent, const QString& id) {
  // The same form serves later calls, whatever parent they pass; QPointer turns null if its first
  // parent deletes it, and a new one is made.
  static QPointer<TFormFB_egais> form;
  if (!form) form = new TFormFB_egais(parent);
  form->Id = id;
  form->FormShow();
  ExecDialog(*form);
}
