/*
 * Shows one ticket in a modal window, read either from its stored utm_doc row or from a tree the
 * caller hands over. The two entry functions set Id and Doc on one reused form, then call
 * FormShow, which runs Load through LoadView and opens the dialog only on success. Load picks its
 * source by whether Id is empty, then fills the fields from the Document/Ticket node the same way
 * for both. Failures travel as exceptions out of Load, and the tree is dropped both then and when
 * the window closes.
 */
#include "egais/views/forms/ticket_egais.h"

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
#include "services/errorreport.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

TFormTicket_egais::TFormTicket_egais(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTicket_egais"));
  setWindowTitle(QStringLiteral("Квитанция"));
  auto* root = new QVBoxLayout(this);
  stHeader = MakeViewHeader(this);
  root->addWidget(stHeader);
  auto* g = new QGridLayout;
  Edit1 = AddViewField(this, g, "Edit1", QStringLiteral("Дата и время квитанции"));
  Edit2 = AddViewField(this, g, "Edit2", QStringLiteral("Вид квитанции"));
  Edit3 = AddViewField(this, g, "Edit3", QStringLiteral("Регистрационный номер"));
  // The caption is kept in Label7 because Load hides and shows it together with Edit4.
  Edit4 = AddViewField(this, g, "Edit4", QStringLiteral("Операция"), &Label7);
  Edit5 = AddViewField(this, g, "Edit5", QStringLiteral("Результат"));
  Edit6 = AddViewField(this, g, "Edit6", QStringLiteral("Дата и время операции"));
  root->addLayout(g);
  Memo1 = AddViewMemo(this, root, QStringLiteral("Сообщение"));
  btnClose = AddViewCloseRow(this, root);
  resize(640, 420);
  // Runs after resize so that a size it restores wins over the default 640 by 420.
  TSettingsForms::LoadFormSize(this);
}

TFormTicket_egais::~TFormTicket_egais() {
  // A form that was built but never went through FormShow leaves the saved size untouched.
  if (wasShown_) TSettingsForms::SaveFormSize(this);
}

bool TFormTicket_egais::FormShow() {
  wasShown_ = true;
  // Load reports failure by throwing; the second callback then frees a tree that may be half
  // checked, so the reused form does not hold on to it.
  return LoadView(this, [this] { Load(); }, [this] { Doc.reset(); });
}

void TFormTicket_egais::Load() {
  ClearInputs(this);
  Memo1->clear();
  // Stays empty for a handed-over tree, so the header line then shows no address.
  QString url;
  if (!Id.isEmpty()) {
    Doc.reset();
    TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_doc WHERE id=%s", {Id});
    if (q->IsEmpty()) throw Exception(QStringLiteral("Квитанция не найдена в базе данных. Id:") + Id);
    url = q->FieldByName(QStringLiteral("url")).AsString();
    RegisterUtmWaybillNodes();
    // A blob that yields no tree leaves Doc null, which the check after this branch turns into an
    // exception.
    Doc = TNode::CreateFromBlob(TNodeClass("TN_TICKET"), q->FieldByName(QStringLiteral("data")).AsBlob(), false,
                                false);
    const QString ttn = q->FieldByName(QStringLiteral("ttn")).AsString();
    const QString tts = q->FieldByName(QStringLiteral("tts")).AsString();
    // The waybill is tested first, so a row with both ttn and tts set is titled by its waybill. A
    // reference to a row that does not exist fails the whole load, not just the title.
    if (!ttn.isEmpty()) {
      TQueryPtr t = dm->OpenSQLFmt("SELECT * FROM utm_ttn WHERE id=%s", {ttn});
      if (t->IsEmpty()) throw Exception(QStringLiteral("ТТН не найдена в базе данных. Id:") + ttn);
      setWindowTitle(Format(QStringLiteral("Квитанция к ТТН № %s от %s"), {t->FieldByName(QStringLiteral("num")).AsString(),
                                                                        UnixToDateTimeText(t->FieldByName(QStringLiteral("date")).AsLargeInt())}));
    } else if (!tts.isEmpty()) {
      TQueryPtr t = dm->OpenSQLFmt("SELECT * FROM utm_tts WHERE id=%s", {tts});
      if (t->IsEmpty()) throw Exception(QStringLiteral("Перемещение не найдено в базе данных. Id:") + tts);
      // Indexed by vid, so the order is fixed by the stored values: vid 2 gives the third caption,
      // "Квитанция к Оприходованию". A new kind needs an entry here and a higher bound in the
      // check below.
      static const char* const kCaptions[] = {"Квитанция к Перемещению из зала № %s от %s",
                                              "Квитанция к Возврату из зала № %s от %s",
                                              "Квитанция к Оприходованию № %s от %s",
                                              "Квитанция к Списанию из зала № %s от %s"};
      const int vid = t->FieldByName(QStringLiteral("vid")).AsString().toInt();
      // The null test is needed because an empty text converts to 0, which would otherwise pick
      // the first caption; the range test keeps the array index valid.
      if (!t->FieldByName(QStringLiteral("vid")).IsNull() && vid >= 0 && vid <= 3)
        setWindowTitle(Format(QString::fromUtf8(kCaptions[vid]),
                              {t->FieldByName(QStringLiteral("num")).AsString(),
                               UnixToDateTimeText(t->FieldByName(QStringLiteral("date")).AsLargeInt())}));
    }
  } else {
    // A ticket fetched by the queries tab has no stored row to name.
    setWindowTitle(QStringLiteral("Квитанция"));
  }
  if (!Doc) throw Exception(QStringLiteral("Квитанция не найдена"));
  const TNode& ticket = utmdoc::Need(Doc->FindNode(QStringLiteral("Document/Ticket")), QStringLiteral("Document/Ticket"));
  // Accepts a null node and gives an empty text for it.
  auto value = [](const TNode* n, const char* name) { return n ? n->GetValue(QString::fromLatin1(name)) : QString(); };
  stHeader->setText(Format(QStringLiteral("URL: %s, идентификатор: %s, задача: %s, транспорт: %s, хэш: %s"),
                           {url, value(&ticket, "Identity"), value(&ticket, "DocId"), value(&ticket, "TransportId"),
                            value(&ticket, "DocHash")}));
  Edit1->setText(FormatXmlDateTime(value(&ticket, "TicketDate")));
  // Two steps: the DocType text is mapped to a document kind, and the kind to its display name.
  Edit2->setText(TUTM::GetVidName(TUTM::GetTicketVid(value(&ticket, "DocType"))));
  Edit3->setText(value(&ticket, "RegID"));
  // Just "rejected", in any letter case, reads as a refusal. Any other text, an empty one
  // included, gives the wording passed in: "Rejected" becomes "Отказано", "Accepted" with
  // "Принято" becomes "Принято".
  auto result = [](const QString& text, const char* otherwise) {
    return text.compare(QLatin1String("rejected"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Отказано")
                                                                              : QString::fromUtf8(otherwise);
  };
  // OperationResult takes precedence: a ticket that also has a Result node shows the operation
  // alone. The show calls undo the hiding an earlier ticket may have left on this reused form.
  if (const TNode* op = ticket.FindNode(QStringLiteral("OperationResult"))) {
    Label7->show();
    Edit4->show();
    const QString name = value(op, "OperationName");
    Edit4->setText(name.toLower() == QLatin1String("confirm") ? QStringLiteral("Подтверждение") : name);
    Edit5->setText(result(value(op, "OperationResult"), "Исполнено"));
    Edit6->setText(FormatXmlDateTime(value(op, "OperationDate")));
    Memo1->setPlainText(value(op, "OperationComment"));
  } else if (const TNode* r = ticket.FindNode(QStringLiteral("Result"))) {
    Label7->hide();
    Edit4->hide();
    Edit5->setText(result(value(r, "Conclusion"), "Принято"));
    Edit6->setText(FormatXmlDateTime(value(r, "ConclusionDate")));
    Memo1->setPlainText(value(r, "Comments"));
  }
}

void TFormTicket_egais::done(int r) {
  // The form outlives its closing, so the tree is freed here and not left to the destructor.
  Doc.reset();
  QDialog::done(r);
}

namespace {

TFormTicket_egais* TicketForm(QWidget* parent) {
  // QPointer turns null when the parent deletes the form, and the next call then builds a new one.
  // While the form lives, the parent argument of later calls has no effect.
  static QPointer<TFormTicket_egais> form;
  if (!form) form = new TFormTicket_egais(parent);
  return form;
}

}  // namespace

void OpenTicket(QWidget* parent, const QString& id) {
  TFormTicket_egais* form = TicketForm(parent);
  form->Id = id;
  if (form->FormShow()) ExecDialog(*form);
}

void OpenTicketTree(QWidget* parent, std::unique_ptr<TNode> doc) {
  TFormTicket_egais* form = TicketForm(parent);
  // Id must be empty here: a value left from an earlier OpenTicket would make Load discard the
  // given tree and read the database.
  form->Id.clear();
  form->Doc = std::move(doc);
  if (form->FormShow()) ExecDialog(*form);
}
