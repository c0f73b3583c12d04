/*
 * Loads a stored act on fixing marks, or on releasing them, into a plain TFixAct. The row's kind
 * picks both the node class for the blob and the path to the document inside it, after which the
 * positions are copied out with their marks. The tree is local, so the result holds its own texts.
 */
#include "egais/hall/fix_egais.h"

#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/errors.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "utm/docs/waybills.h"
#include "utm/utm_docs.h"

QString FixActCaption(int kind) {
  if (kind == muFixBarCode) return QStringLiteral("Акт фиксации штрихкодов на балансе");
  if (kind == muUnFixBarCode) return QStringLiteral(" Акт отмены фиксации штрихкодов на балансе организации");
  throw Exception(QStringLiteral("Неверный вид акта фиксации:") + QString::number(kind));
}

TFixAct ReadFixAct(const QString& id) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT num, date, vid, data FROM utm_mu WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Акт фиксации не найден в базе данных. Id:") + id);
  TFixAct act;
  act.Num = row->Field(0).AsString();
  act.Date = UnixToDateTime(row->Field(1).AsLargeInt());
  act.Kind = row->Field(2).AsInteger();
  // Checked before the blob is parsed, since the choices below know just two classes and would
  // treat a foreign kind as a release.
  if (act.Kind != muFixBarCode && act.Kind != muUnFixBarCode)
    throw Exception(QStringLiteral("Неверный идентификатор акта фиксации. Id:") + id);
  RegisterUtmDocNodes();
  const bool fix = act.Kind == muFixBarCode;
  const std::unique_ptr<TNode> tree =
      TNode::CreateFromBlob(fix ? "TN_FBC" : "TN_UFBC", row->Field(3).AsBlob(), false, false);
  const TNode* doc =
      tree->FindNode(fix ? QStringLiteral("Document/ActFixBarCode") : QStringLiteral("Document/ActUnFixBarCode"));
  act.Note = utmdoc::ValueAt(doc, QStringLiteral("Header/Note"));
  // A missing document node is passed on as a null parent instead of being dereferenced here.
  for (const TNode* position :
       utmdoc::ChildrenNamed(doc ? doc->FindNode(QStringLiteral("Content")) : nullptr, QStringLiteral("Position"))) {
    TFixBarCodeItem item;
    item.F2RegId = position->GetValue(QStringLiteral("Inform2RegId"));
    // Marks from several MarkInfo groups end up in one flat list per position, in document order.
    for (const TNode* info : utmdoc::ChildrenNamed(position, QStringLiteral("MarkInfo")))
      for (const TNode* amc : utmdoc::ChildrenNamed(info, QStringLiteral("amc"))) item.Marks << amc->Text;
    act.Items << item;
  }
  return act;
}
