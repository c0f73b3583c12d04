/*
 * Asks two different questions, the kind of a document or the type of a cash register, with one
 * dialog that is created once and reused. Each Choose function first calls SetMode for the right
 * icons, then resets the title, size, font and ChosenValue left by the previous question. A click
 * or Enter accepts, and done turns the current row into ChosenValue before the modal call returns.
 */
#include "refbooks/forms/tipchoice.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/datamodule_records.h"
#include "core/misc.h"
#include "refbooks/forms/goodsgroupedit.h"

namespace {

// The order is that of the icons on screen, since ListView1Click uses the row as an index here.
const int kOtherKinds[] = {DocReturnToSupplier, DocReturnFromBuyer, DocOtherIncome,
                           DocOtherOutcome,     DocTransfer,        DocCorrection};

// If the image can't be loaded the pixmap stays null, and the item shows its text without an icon.
QIcon Picture(const QString& name) {
  QPixmap pm;
  pm.loadFromData(LoadResource(name));
  return QIcon(pm);
}

}  // namespace

TFormTipChoice::TFormTipChoice(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTipChoice"));
  auto* l = new QVBoxLayout(this);
  ListView1 = new QListWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setViewMode(QListView::IconMode);
  ListView1->setIconSize(QSize(64, 64));
  // Users can't drag the icons about.
  ListView1->setMovement(QListView::Static);
  ListView1->setResizeMode(QListView::Adjust);
  ListView1->setWordWrap(true);
  ListView1->setGridSize(QSize(110, 110));
  l->addWidget(ListView1);
  connect(ListView1, &QListWidget::itemClicked, this, [this] { accept(); });
}

// Refills the list only when the question or the list changes, so repeated calls don't load the
// pictures again.
void TFormTipChoice::SetMode(int mode, bool onlyOther) {
  if (mode != Mode) {
    ListView1->clear();
    // Forces the block for mode 0 to fill the list after a switch, even if the same list was shown
    // before the register question.
    OnlyOther = -1;
    Mode = mode;
    if (mode == 1) {
      const char* pics[] = {"demo", "shtrih", "viki", "atol"};
      const char* names[] = {"Демо", "Штрих-М", "Viki Print", "Атол"};
      for (int i = 0; i < 4; ++i)
        ListView1->addItem(new QListWidgetItem(Picture(QString::fromLatin1(pics[i])), QString::fromUtf8(names[i])));
      ListView1->setCurrentRow(0);
    }
  }
  if (mode == 0 && OnlyOther != int(onlyOther)) {
    ListView1->clear();
    OnlyOther = onlyOther;
    QList<int> kinds;
    if (onlyOther)
      kinds = QList<int>(std::begin(kOtherKinds), std::end(kOtherKinds));
    else
      for (int k = DocPurchase; k <= DocCorrection; ++k) kinds << k;
    for (int k : kinds)
      ListView1->addItem(new QListWidgetItem(Picture(QStringLiteral("dc%1").arg(k)), GetDocTipName(k)));
    ListView1->setCurrentRow(0);
  }
}

// In the reduced list row 2 gives DocOtherIncome. Elsewhere the row is the answer itself, which
// needs DocPurchase to be 0 and the kinds to follow without gaps.
void TFormTipChoice::ListView1Click() {
  const int row = ListView1->currentRow();
  if (row < 0) return;
  ChosenValue = (Mode == 0 && OnlyOther == 1) ? kOtherKinds[row] : row;
}

// The dialog has no buttons that Enter could press, so the key accepts directly.
void TFormTipChoice::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFormTipChoice::done(int r) {
  // Closing with OK takes the selected item: Enter chooses the first one
  // unless the selection moved.
  if (r == Accepted) ListView1Click();
  QDialog::done(r);
}

// Created on first use, so the QApplication must exist by then.
TFormTipChoice* FormTipChoice() {
  static TFormTipChoice* form = new TFormTipChoice();
  return form;
}

int ChooseDocTip(bool onlyOther) {
  TFormTipChoice* f = FormTipChoice();
  f->SetMode(0, onlyOther);
  f->setWindowTitle(QStringLiteral("Выберите тип документа"));
  f->resize(480, 200);
  QFont font = f->ListView1->font();
  font.setPointSize(10);
  f->ListView1->setFont(font);
  // The form is reused, so without this an accept with no current row would return the previous
  // answer.
  f->ChosenValue = -1;
  return ExecDialog(*f) == QDialog::Accepted ? f->ChosenValue : -1;
}

int ChooseFRType() {
  TFormTipChoice* f = FormTipChoice();
  f->SetMode(1);
  f->setWindowTitle(QStringLiteral("Выберите тип кассы"));
  f->resize(700, 170);
  QFont font = f->ListView1->font();
  font.setPointSize(14);
  f->ListView1->setFont(font);
  f->ChosenValue = -1;
  return ExecDialog(*f) == QDialog::Accepted ? f->ChosenValue : -1;
}
