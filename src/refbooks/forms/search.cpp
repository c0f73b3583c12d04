/*
 * Holds the two search dialogs, each a single window reused for the whole run, so histories and
 * choices carry over from one search to the next. InstallSearchDialogs routes list searches to
 * Ask, which prepares fields and direction for the list, runs the window and copies the outcome
 * into the answer. The check of the input sits in done, which refuses to close on an empty text.
 * The grid dialog has no such wrapper and leaves its outcome in public fields.
 */
#include "refbooks/forms/search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "refbooks/lists.h"
#include "services/forms/date_edit.h"
#include "utm/utm_docs.h"

namespace {

// Puts a non-empty text at the top of an editable box's history.
void PushHistory(QComboBox* box, const QString& text) {
  // An earlier copy is removed before inserting, so a text appears once: pushing "b" onto a, b, c
  // gives b, a, c. Selecting index 0 puts the text back into the edit line.
  const int at = box->findText(text);
  if (at >= 0) box->removeItem(at);
  box->insertItem(0, text);
  box->setCurrentIndex(0);
}

bool IsCodeCaption(const QString& c) {
  static const QStringList codes = {"Alccode",   "Марка",    "Штрихкод", "ШтрихКод", "Марка ",
                                    "Справка 2", "Регистрационный номер ТТН", "Справка 2 к товару"};
  // The match is exact, letter case and trailing space included, which is why "Марка " and
  // "ШтрихКод" stand beside their near twins. These fields are searched by equality only.
  return codes.contains(c);
}

// The lists whose order is fixed by date (searched "ниже" without an order macro).
bool IsDateOrderedList(const TListQuery* q) {
  static const QStringList names = {ListName::sqDoc, ListName::sqUtm_ttn, ListName::sqUtm_ttn_r, ListName::sqUtm_tts, ListName::sqUtm_cheque};
  // A null list counts as not ordered by date, so Ask can pass its key without a check.
  return q && names.contains(q->Name(), Qt::CaseInsensitive);
}

}  // namespace

TFormInputSearchInfo::TFormInputSearchInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormInputSearchInfo"));
  setWindowTitle(QStringLiteral("Найти"));
  auto* form = new QFormLayout;
  auto combo = [this](const char* name, bool editable) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    // Stops Qt from adding the typed text on Enter; the history is filled by PushHistory alone,
    // after the text was accepted.
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
  };
  cbWhat = combo("cbWhat", true);
  dtWhat = new TDateEdit(QDate::currentDate(), this);
  dtWhat->setObjectName(QStringLiteral("dtWhat"));
  dtWhat->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  dtWhat->setCalendarPopup(true);
  dtWhat->hide();
  cbWhere = combo("cbWhere", false);
  cbHow = combo("cbHow", false);
  cbHow->addItems(SearchHowNames());
  cbPosition = combo("cbPosition", false);
  cbPosition->addItems(SearchDirectionNames());
  auto* what = new QVBoxLayout;
  what->addWidget(cbWhat);
  what->addWidget(dtWhat);
  form->addRow(QStringLiteral("Что искать"), what);
  form->addRow(QStringLiteral("Где искать"), cbWhere);
  form->addRow(QStringLiteral("Как искать"), cbHow);
  form->addRow(QStringLiteral("Направление"), cbPosition);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  auto* buttons = MakeOkCancelRow(this, btnOk, btnCancel);
  btnOk->setText(QStringLiteral("Найти"));
  root->addLayout(buttons);
  // activated fires for the user's choice but not for setCurrentIndex, so ApplyFieldChoice can set
  // cbHow without calling itself.
  for (QComboBox* c : {cbWhere, cbHow, cbPosition})
    connect(c, &QComboBox::activated, this, &TFormInputSearchInfo::ApplyFieldChoice);
  connect(cbWhat->lineEdit(), &QLineEdit::editingFinished, this, &TFormInputSearchInfo::cbWhatEditingDone);
  resize(420, 200);
  TSettingsForms::LoadFormSize(this);
  // Read straight after loading, while the flag can only come from a restored position. The move
  // in Ask sets it as well, so testing it later would not tell the two apart.
  storedPlace_ = testAttribute(Qt::WA_Moved);
}

TFormInputSearchInfo::~TFormInputSearchInfo() {
  if (WasShown) TSettingsForms::SaveFormSize(this);
}

// Adapts the inputs to the chosen field: a caption starting with "Дата" swaps the text box for the
// date edit, and code or content fields lock the way of comparing. The sh constants are used as
// indexes into cbHow, so they must keep the order of SearchHowNames.
void TFormInputSearchInfo::ApplyFieldChoice() {
  const QString c = cbWhere->currentText();
  if (c.startsWith(u"Дата")) {
    cbHow->setCurrentIndex(shEquals);
    cbHow->setEnabled(false);
    cbWhat->hide();
    dtWhat->show();
    dtWhat->setFocus();
    return;
  }
  dtWhat->hide();
  cbWhat->show();
  if (IsCodeCaption(c)) {
    cbHow->setCurrentIndex(shEquals);
    cbHow->setEnabled(false);
  } else if (c == u"Содержимое") {
    cbHow->setCurrentIndex(shContains);
    cbHow->setEnabled(false);
  } else {
    // Only unlocks the choice. The comparison set by the previous field stays selected until the
    // user changes it.
    cbHow->setEnabled(true);
  }
  cbWhat->setFocus();
}

// Turns a scanned mark into what the chosen field holds. A text of 67 characters is left as typed,
// one of 68 is converted.
void TFormInputSearchInfo::cbWhatEditingDone() {
  const QString t = cbWhat->currentText();
  if (t.size() <= 67) return;  // a scanned excise mark is longer
  if (cbWhere->currentText() == u"Alccode") cbWhat->setEditText(GetMarkAlccode(t));
  else if (cbWhere->currentText() == u"Марка") cbWhat->setEditText(FixMarkLayout(t));
}

bool TFormInputSearchInfo::Ask(const TSearchAsk& ask, TSearchAnswer& answer) {
  // The field list is rebuilt only for another list or when still empty, so repeated searches of
  // one list keep the field chosen last.
  if (ask.Key != SearchKey || cbWhere->count() == 0) {
    SearchKey = ask.Key;
    cbWhere->clear();
    // The extra item shifts the index returned in Where: with captions A and B, 1 means A when
    // this item is present and B when it is not.
    if (ask.AnyField) cbWhere->addItem(AnyFieldCaption);
    cbWhere->addItems(ask.Captions);
    cbWhere->setCurrentIndex(0);
  }
  const QString order = ask.Key ? Tdm::GetMacro(*ask.Key, QStringLiteral("order")) : QString();
  const bool fixedOrder = IsDateOrderedList(ask.Key);
  // Without a known order "below" has no meaning, so the search is fixed to the start. An order
  // macro that is empty or begins with ':' counts as none; lists ordered by date skip this test. A
  // null key ends up here too.
  if (!ask.DirectionOffered || (!fixedOrder && (order.isEmpty() || order.startsWith(QLatin1Char(':'))))) {
    cbPosition->setCurrentIndex(sdFromStart);
    cbPosition->setEnabled(false);
  } else {
    cbPosition->setEnabled(true);
    // A list at its first row is searched from the start, unless the last
    // search of this list was made here: the first row may be its find, and
    // "Найти" again goes on to the next one.
    const bool atStart = ask.Key && ask.Key->RecNo() == 0;
    const bool again = ask.Key == LastSearchKey && searchedLast_;
    // Another list starts from the beginning. For the same list standing on a later row, "from
    // start" becomes "below", while a different direction picked earlier is kept.
    if (ask.Key != LastSearchKey || (atStart && !again)) cbPosition->setCurrentIndex(sdFromStart);
    else if (cbPosition->currentIndex() == sdFromStart) cbPosition->setCurrentIndex(sdBelow);
  }
  // Needed because the index changes above do not emit activated, so the inputs would still suit
  // the previous field.
  ApplyFieldChoice();
  // Updated only now, since the choice of direction above compares with the previous list.
  // Clearing searchedLast_ before the window runs makes a cancelled showing count as no search.
  LastSearchKey = ask.Key;
  WasShown = true;
  searchedLast_ = false;
  // Centred on the screen, not over the window it belongs to while it runs.
  if (!storedPlace_) {
    QWidget* owner = DialogOwner();
    if (QScreen* screen = owner && owner != this ? owner->screen() : this->screen())
      move(screen->availableGeometry().center() - rect().center());
  }
  if (ExecDialog(*this) != QDialog::Accepted) return false;
  searchedLast_ = true;
  answer.Text = SearchText;
  answer.Date = SearchDate;
  answer.Where = cbWhere->currentIndex();
  answer.How = cbHow->currentIndex();
  answer.Direction = cbPosition->currentIndex();
  return true;
}

void TFormInputSearchInfo::done(int r) {
  if (r == QDialog::Accepted) {
    // Exactly one of the two results is filled: a date search clears the text, a text search
    // leaves a null date.
    if (dtWhat->isVisible() || cbWhere->currentText().startsWith(u"Дата")) {
      SearchDate = dtWhat->date();
      SearchText.clear();
    } else {
      SearchDate = QDate();
      SearchText = cbWhat->currentText();
      if (SearchText.isEmpty()) {
        ShowMsg(QStringLiteral("Не задано значение для поиска!"));
        cbWhat->setFocus();
        // Leaves without QDialog::done, so the window stays open for the missing text.
        return;
      }
      PushHistory(cbWhat, SearchText);
    }
  }
  // The window lives as long as the program, which may end without destroying it.
  TSettingsForms::SaveFormSize(this);
  QDialog::done(r);
}

TFormInputSearchGridInfo::TFormInputSearchGridInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormInputSearchGridInfo"));
  setWindowTitle(QStringLiteral("Найти"));
  cbWhat = new QComboBox(this);
  cbWhat->setObjectName(QStringLiteral("cbWhat"));
  cbWhat->setEditable(true);
  cbWhat->setInsertPolicy(QComboBox::NoInsert);
  cbPosition = new QComboBox(this);
  cbPosition->setObjectName(QStringLiteral("cbPosition"));
  cbPosition->addItems(SearchDirectionNames());
  CheckBox1 = new QCheckBox(QStringLiteral("Только в выбранных колонках"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Что искать"), cbWhat);
  form->addRow(QStringLiteral("Направление"), cbPosition);
  form->addRow(CheckBox1);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  btnOk->setText(QStringLiteral("Найти"));
  connect(cbPosition, &QComboBox::activated, this, [this] { cbWhat->setFocus(); });
}

// The tick is removed along with the selection, otherwise a disabled box could still limit the
// search to columns.
void TFormInputSearchGridInfo::SetHasSelection(bool hasSelection) {
  CheckBox1->setEnabled(hasSelection);
  if (!hasSelection) CheckBox1->setChecked(false);
}

void TFormInputSearchGridInfo::SetPosition(int index) { cbPosition->setCurrentIndex(index); }

void TFormInputSearchGridInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  cbWhat->setFocus();
}

void TFormInputSearchGridInfo::done(int r) {
  if (r == QDialog::Accepted) {
    // Lowercased before it is stored, so "Вино" and "вино" share one history entry, and whoever
    // compares GridSearchText must lowercase the cell text as well.
    const QString text = cbWhat->currentText().toLower();
    if (text.isEmpty()) {
      ShowMsg(QStringLiteral("Не задано значение для поиска!"));
      cbWhat->setFocus();
      return;
    }
    // Written on acceptance only; after a cancel the values of the previous search remain.
    GridSearchText = text;
    GridSearchPosition = cbPosition->currentIndex();
    OnlySelectedColumns = CheckBox1->isChecked();
    PushHistory(cbWhat, text);
  }
  QDialog::done(r);
}

TFormInputSearchInfo* FormInputSearchInfo() {
  // Created without a parent, so closing another window does not delete it and the pointer stays
  // valid between searches.
  static TFormInputSearchInfo* form = new TFormInputSearchInfo();
  return form;
}

TFormInputSearchGridInfo* FormInputSearchGridInfo() {
  static TFormInputSearchGridInfo* form = new TFormInputSearchGridInfo();
  return form;
}

void InstallSearchDialogs() {
  // The dialog is fetched inside the lambda, so installing the hook creates no window; the first
  // search does.
  AskSearchInfo = [](const TSearchAsk& ask, TSearchAnswer& answer) { return FormInputSearchInfo()->Ask(ask, answer); };
}
