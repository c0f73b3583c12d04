// The EGAIS page's "Чеки": the cheques registered in EGAIS without a fiscal
// register, their XML and check links, and a day's cheques turned into a
// sale or customer-return document.
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/views/egais_queries.h"
#include "egais/egais_refs.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/page/forms/main_egais.h"
#include "services/forms/hint.h"
#include "services/forms/xmlviewer.h"
#include "services/input_value.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

// Puts the cheque list on its tab and hands the chosen cheque, or a whole day of cheques, to other
// windows. The handlers share one query, and ChequeRow must place it on the grid's current row
// before any field is read. A day's cheques take a longer path: they are collected into goods
// entries and unknown product codes, the codes are looked up locally and the cheques collected
// again, and what is still unknown is requested from EGAIS or accepted by the user. The entries
// then go to the document editor through the Windows() hooks.
TListQuery& Cheques() { return EgaisList(elCheque); }

}  // namespace

// Panel81 must already stand in TabCheque with a QHBoxLayout, since the layout is cast without a
// check. The buttons appear in the order of the add calls, with the help button last.
void TPageEgais::BuildChequesTab() {
  auto* panel = TabCheque->findChild<QFrame*>(QStringLiteral("Panel81"));
  auto* l = static_cast<QHBoxLayout*>(panel->layout());
  auto add = [&](const char* name, const QString& text, void (TPageEgais::*slot)()) {
    QPushButton* b = MakeNamedButton(panel, name, text);
    l->addWidget(b);
    connect(b, &QPushButton::clicked, this, slot);
  };
  add("btnSaveCheque", QStringLiteral("Сохранить Продажу"), &TPageEgais::btnSaveChequeClick);
  add("btnSaveCheque2", QStringLiteral("Сохранить Возврат"), &TPageEgais::btnSaveCheque2Click);
  add("btnFindBottle", QStringLiteral("Найти"), &TPageEgais::btnFindBottleClick);
  add("btnXMLCheque", QStringLiteral("XML"), &TPageEgais::btnXMLChequeClick);
  add("btnGoCheque", QStringLiteral("Перейти"), &TPageEgais::btnGoChequeClick);
  auto* help = new QToolButton(panel);
  help->setObjectName(QStringLiteral("btnHelp1"));
  help->setText(QStringLiteral("?"));
  help->setToolTip(QStringLiteral("Информация"));
  l->addWidget(help);
  connect(help, &QToolButton::clicked, this, [this] { OpenBrowser(HelpSiteUrl() + QStringLiteral("/egais")); });
}

void TPageEgais::TabChequeShow() {
  // While the page itself is hidden the list is not queried and the hint is not shown.
  if (!isVisible()) return;
  RefreshEgaisDataset(elCheque);
  ShowHintPage(18, false);
}

// Brings the shared query to the grid's current row and tells whether a cheque can be read there.
// With no current row the index is -1, so the query keeps its position and only Eof decides.
// Callers must stop on false.
bool TPageEgais::ChequeRow() {
  TListQuery& q = Cheques();
  if (!q.Active()) RefreshEgaisDataset(elCheque);
  const int row = ListGrids[elCheque]->currentIndex().row();
  if (q.IsEmpty()) return false;
  if (row >= 0) q.MoveTo(row);
  return !q.Eof();
}

void TPageEgais::btnFindBottleClick() {
  if (!ChequeRow() || !Windows().SearchCheque) return;
  // An empty id means that no cheque is opened; the list is refreshed in both cases.
  const QString id = Windows().SearchCheque(Cheques());
  if (!id.isEmpty()) OpenChequeEgais(Utm(), id, this);
  RefreshEgaisDataset(elCheque);
}

void TPageEgais::btnGoChequeClick() {
  if (!ChequeRow()) return;
  const QString url = Cheques().FieldByName(QStringLiteral("url")).AsString();
  if (!url.isEmpty()) OpenBrowser(url);
}

void TPageEgais::btnXMLChequeClick() {
  if (!ChequeRow()) return;
  TListQuery& q = Cheques();
  const QString id = q.FieldByName(QStringLiteral("id")).AsString();
  // The XML is read from the table by id, not from the list query. The column order matters below:
  // 0 is the XML, 1 the number, 2 the date in Unix time.
  TQueryPtr row = dm->OpenSQLFmt(QStringLiteral("SELECT data, num, date FROM utm_cheque WHERE id=%s"), {id});
  if (!row->IsEmpty())
    ShowXmlField(row->Field(0), Format(QStringLiteral("Чек № %s от %s"),
                                       {row->Field(1).AsString(), UnixToDateText(row->Field(2).AsLargeInt())}));
}

void TPageEgais::btnSaveChequeClick() { SaveChequeDay(false); }
void TPageEgais::btnSaveCheque2Click() { SaveChequeDay(true); }

void TPageEgais::SaveChequeDay(bool isReturn) {
  const QDate day = InputDate(QStringLiteral("Дата продаж"));
  if (!day.isValid()) return;
  TNamedStringList entries({QStringLiteral("goods"), QStringLiteral("price")}, QStringLiteral("goods"));
  QStringList missing;
  QHash<QString, QString> alccodes;
  ClearMessages();
  // Fills entries with what can go into a document and missing with the alccodes that have no
  // goods card yet.
  CollectChequeDay(Org().ID, PodrId, day, isReturn, entries, missing, alccodes);
  if (!missing.isEmpty()) {
    // The products may be known already: stored cards or product replies.
    bool progress = false;
    for (const QString& alccode : missing) {
      std::unique_ptr<TNode> card;
      // A code without a loadable product is skipped and stays missing.
      if (!LoadUtmProduct(alccode, card)) continue;
      int factor = 1;
      QString goodsId;
      ImportEgaisProduct(card.get(), factor, card->HasNode(QStringLiteral("UnitType")), goodsId, false, false, false);
      if (!goodsId.isEmpty()) progress = true;
    }
    // Runs even when the loop above has already made progress, so both sources are tried. One
    // success in either is enough to collect the day again.
    if (Utm().ImportReplyAP(&missing, true)) progress = true;
    if (progress) {
      // The second pass starts from empty lists, so that nothing from the first pass is counted
      // twice.
      entries.Clear();
      missing.clear();
      CollectChequeDay(Org().ID, PodrId, day, isReturn, entries, missing, alccodes);
    }
  }
  const QString many = isReturn ? QStringLiteral("возвраты") : QStringLiteral("продажи");
  const QString one = isReturn ? QStringLiteral("возврат") : QStringLiteral("продажу");
  if (!missing.isEmpty()) {
    // Yes sends the requests and ends here without a document, because the replies come later. No
    // goes on with the entries that were recognised.
    if (AskYesNo(Format(QStringLiteral("Обнаружены %s %d видов товаров, не занесенных в справочник. Запросить данные "
                                       "об этих товарах из ЕГАИС для корректного отражения продаж?"),
                        {many, int(missing.size())}))) {
      for (const QString& alccode : missing) {
        QString replyId;
        // Only a request that was sent is recorded, under the reply id it was given.
        if (Utm().SendQueryAPByCode(alccode, replyId))
          RecordQuery(replyId, Utm().NowSecs(), QStringLiteral("AlcCode: ") + alccode, QStringLiteral("Товар"), true);
      }
      ShowMessages(QString());
      ShowMsg(QStringLiteral("Запросы отправлены. Повторите эту операцию после получения ответа от ЕГАИС!"));
      return;
    }
    // With no entries the question is skipped, and the message about missing data below ends the
    // operation.
    if (entries.Count() > 0 && !AskYesNo(QStringLiteral("Сформировать ") + one + QStringLiteral(" (данные будут некорректными)?")))
      return;
  }
  ShowMessages(QString());
  if (entries.Count() == 0) {
    ShowMsg(QStringLiteral("Данных для формирования документа нет"));
    return;
  }
  if (Windows().EditDocument) {
    TEgaisDocEditRequest r;
    // The editor's Tip is 3 for a customer return and 2 for a sale.
    r.Tip = isReturn ? 3 : 2;
    r.Org = &Org();
    r.PodrId = PodrId;
    // The request points to the local list, so the editor must be done with it before it returns.
    r.SoldGoods = &entries;
    r.SaleDate = day;
    Windows().EditDocument(this, r);
  }
  RefreshEgaisDataset(elCheque);
}
