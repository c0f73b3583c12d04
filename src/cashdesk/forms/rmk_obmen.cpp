// The workplace's exchange timer and its log panel.
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTimer>

#include "cashdesk/forms/rmk.h"
#include "cashdesk/rmk_obmen.h"
#include "core/forms/misc_forms.h"

namespace {
// The exchange timer's second look at a file just seen.
const QString kLookTimer = QStringLiteral("TimerObmenLook");
constexpr int kSettleLookMs = 1000;
}  // namespace

void TFormRMK::TimerObmenTimer() {
  // A cheque being filled is never interrupted: the next tick tries again.
  if (InputMode != 0 && InputMode != 1) return;
  TimerObmen->stop();
  TRmkExchange x;
  x.DirIn = DirIn;
  x.DirOut = DirOut;
  x.OrgId = Org.ID;
  x.OrgName = Org.NAME;
  x.OrgInn = Org.INN;
  x.PodrId = PodrId;
  x.Label = RegisterLabel;
  x.ShowInfo = [this](const QString& text) { ShowInfo(text); };
  x.AddMessage = [this](const QString& text) { AddExchangeMessage(text); };
  bool goOn = ImportExchangeFiles(x);
  if (goOn) goOn = AnswerDataRequest(x);
  if (!goOn) return;
  TimerObmen->start();
  // A file seen for the first time is looked at again soon, not a whole
  // period later: the accounting side may be waiting for the answer.
  if (ExchangeLooksAgainSoon()) {
    auto* look = findChild<QTimer*>(kLookTimer, Qt::FindDirectChildrenOnly);
    if (!look) {
      look = new QTimer(this);
      look->setObjectName(kLookTimer);
      look->setSingleShot(true);
      look->setInterval(kSettleLookMs);
      connect(look, &QTimer::timeout, this, [this] {
        if (TimerObmen->isActive()) TimerObmenTimer();
      });
    }
    look->start();
  }
}

void TFormRMK::AddExchangeMessage(const QString& text) {
  for (QPlainTextEdit* memo : {MemoObmen, MemoObmen2}) memo->appendPlainText(text);
  for (QWidget* panel : {PanelObmen, PanelObmen1})
    if (!panel->isVisible()) panel->show();
}

void TFormRMK::Button67Click() {
  for (QPlainTextEdit* memo : {MemoObmen, MemoObmen2}) memo->clear();
  for (QWidget* panel : {PanelObmen, PanelObmen1}) panel->hide();
}

void TFormRMK::Button68Click() { PrintStrings(MemoObmen->toPlainText().split(QLatin1Char('\n'))); }

QWidget* TFormRMK::ExchangeLogPanel(QWidget* parent, const char* name, QPlainTextEdit*& memo, const char* memoName,
                                    const char* closeName, const char* printName) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  memo = new QPlainTextEdit(panel);
  memo->setObjectName(QString::fromLatin1(memoName));
  memo->setReadOnly(true);
  auto* l = new QVBoxLayout(panel);
  l->addWidget(memo);
  auto* buttons = new QHBoxLayout();
  auto* print = new QPushButton(QStringLiteral("Печать"), panel);
  print->setObjectName(QString::fromLatin1(printName));
  auto* close = new QPushButton(QStringLiteral("Закрыть"), panel);
  close->setObjectName(QString::fromLatin1(closeName));
  connect(close, &QPushButton::clicked, this, &TFormRMK::Button67Click);
  connect(print, &QPushButton::clicked, this, &TFormRMK::Button68Click);
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(close);
  l->addLayout(buttons);
  panel->hide();
  return panel;
}
