/*
 * Shows one write-off reply in a read-only dialog. The opener stores the node in Reply, FormShow
 * copies its values into the edits, and the button of the product edit opens the card held in
 * Product. Reply has to be set before FormShow, which reads it without a null check.
 */
#include "egais/views/forms/writeoff_cheque.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/views/forms/product_card.h"

TFormWriteOffCheque::TFormWriteOffCheque(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormWriteOffCheque"));
  setWindowTitle(QStringLiteral("Статистика чеков"));
  auto* root = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
  };
  edGoods = MakeProductEdit(this, [this] { edGoodsButtonClick(); });
  edPeriod = edit("edPeriod");
  edSales = edit("edSales");
  edReturns = edit("edReturns");
  f->addRow(QStringLiteral("Товар"), edGoods);
  f->addRow(QStringLiteral("Период"), edPeriod);
  f->addRow(QStringLiteral("Чеков продаж"), edSales);
  f->addRow(QStringLiteral("Чеков возвратов"), edReturns);
  root->addLayout(f);
  AddCloseRow(this);
  resize(560, 0);
}

// Defined here and not in the header because Product is a unique_ptr to TNode, which the header
// only forward-declares; deleting it needs the full type from core/nodes.h.
TFormWriteOffCheque::~TFormWriteOffCheque() = default;

void TFormWriteOffCheque::FormShow() {
  ShowProductName(edGoods, Reply->GetValue(QStringLiteral("AlcCode")), Product);
  edPeriod->setText(GetMonthName(Reply->GetValue(QStringLiteral("monthReport")).toInt(), QLatin1Char('i')) +
                    QLatin1Char(' ') + Reply->GetValue(QStringLiteral("yearReport")));
  edSales->setText(Reply->GetValue(QStringLiteral("WriteOffCh")));
  edReturns->setText(Reply->GetValue(QStringLiteral("ReturnCh")));
}

void TFormWriteOffCheque::edGoodsButtonClick() { OpenProductCard(Product.get()); }

void ShowWriteOffCheque(QWidget* parent, const TNode* reply) {
  // One dialog serves every call. The QPointer turns null if the parent deletes the dialog, and
  // the next call then builds a new one; until then the parent of a later call is ignored.
  static QPointer<TFormWriteOffCheque> form;
  if (!form) form = new TFormWriteOffCheque(parent);
  form->Reply = reply;
  form->FormShow();
  ExecDialog(*form);
}
