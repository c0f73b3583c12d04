/*
 * Shows one stored answer to a discrepancy act in a read-only dialog. The opener sets Id and calls
 * FormShow, which runs Load through LoadView; the dialog is executed only if that succeeds. Load
 * reads the utm_doc row, then the waybill it names for the title, and copies the ticket's header
 * fields into the widgets. One form is reused between openings, while the parsed tree is dropped
 * at each close.
 */
#include "egais/waybills/forms/cticket_egais.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/views/forms/egais_views.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"

TFormCticket_egais::TFormCticket_egais(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormCticket_egais"));
  setWindowTitle(QStringLiteral("Ответ на акт расхождений"));
  auto* root = new QVBoxLayout(this);
  stHeader = MakeViewHeader(this);
  root->addWidget(stHeader);
  auto* g = new QGridLayout;
  Edit1 = AddViewField(this, g, "Edit1", QStringLiteral("Номер квитанции"));
  Edit2 = AddViewField(this, g, "Edit2", QStringLiteral("Дата и время квитанции"));
  Edit3 = AddViewField(this, g, "Edit3", QStringLiteral("Регистрационный номер"));
  Edit4 = AddViewField(this, g, "Edit4", QStringLiteral("Результат"));
  root->addLayout(g);
  Memo1 = AddViewMemo(this, root, QStringLiteral("Сообщение"));
  btnClose = AddViewCloseRow(this, root);
  resize(600, 380);
  TSettingsForms::LoadFormSize(this);
}

TFormCticket_egais::~TFormCticket_egais() {
  // A form that was never filled leaves the stored size alone.
  if (wasShown_) TSettingsForms::SaveFormSize(this);
}

bool TFormCticket_egais::FormShow() {
  wasShown_ = true;
  // The second function drops the parsed tree, so that LoadView can undo a load that fails
  // halfway.
  return LoadView(this, [this] { Load(); }, [this] { doc_.reset(); });
}

void TFormCticket_egais::Load() {
  // Clears what the previous ticket left before anything can raise.
  doc_.reset();
  ClearInputs(this);
  Memo1->clear();
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_doc WHERE id=%s", {Id});
  if (q->IsEmpty()) throw Exception(QStringLiteral("Квитанция не найдена в базе данных. Id:") + Id);
  const QString ttn = q->FieldByName(QStringLiteral("ttn")).AsString();
  TQueryPtr t = dm->OpenSQLFmt("SELECT * FROM utm_ttn WHERE id=%s", {ttn});
  if (t->IsEmpty()) throw Exception(QStringLiteral("ТТН не найдена в базе данных. Id:") + ttn);
  setWindowTitle(Format(QStringLiteral("К акту расхождений по ТТН № %s от %s"),
                        {t->FieldByName(QStringLiteral("num")).AsString(),
                         UnixToDateTimeText(t->FieldByName(QStringLiteral("date")).AsLargeInt())}));
  RegisterUtmWaybillNodes();
  doc_ = TNode::CreateFromBlob(TNodeClass("TN_CONFIRM_TICKET"), q->FieldByName(QStringLiteral("data")).AsBlob(), false,
                               false);
  const QString path = QStringLiteral("Document/ConfirmTicket/Header");
  const TNode& header = utmdoc::Need(doc_->FindNode(path), path);
  stHeader->setText(Format(QStringLiteral("URL: %s"), {q->FieldByName(QStringLiteral("url")).AsString()}));
  Edit1->setText(header.GetValue(QStringLiteral("TicketNumber")));
  Edit2->setText(FormatXmlDateTime(header.GetValue(QStringLiteral("TicketDate"))));
  Edit3->setText(header.GetValue(QStringLiteral("WBRegId")));
  // Only "rejected", in any letter case, reads as a refusal: "Rejected" gives "Отказано", while
  // any other value, an empty one included, gives "Исполнено".
  Edit4->setText(header.GetValue(QStringLiteral("IsConfirm")).compare(QLatin1String("rejected"), Qt::CaseInsensitive) == 0
                     ? QStringLiteral("Отказано")
                     : QStringLiteral("Исполнено"));
  Memo1->setPlainText(header.GetValue(QStringLiteral("Note")));
}

void TFormCticket_egais::done(int r) {
  // The texts are already copied into the widgets, so the tree is not needed after closing.
  doc_.reset();
  QDialog::done(r);
}

void OpenConfirmTicket(QWidget* parent, const QString& id) {
  // QPointer turns null if the parent deletes the form, and the next call then makes a new one.
  static QPointer<TFormCticket_egais> form;
  if (!form) form = new TFormCticket_egais(parent);
  form->Id = id;
  if (form->FormShow()) ExecDialog(*form);
}
