/*
 * Imports one supplier's deliveries from an XML file into a declaration, or clears that supplier's
 * invoices for a subdivision. The caller sets DeclId and Org before showing the dialog; showEvent
 * then runs FormShow, which reads the declaration's period and type and closes the window if it is
 * read-only. Both commands pass through CheckChoice, which turns the selected list positions into
 * ids. During an import, ImportSupplies reports back through two callbacks, one adding text to the
 * message panel and one opening a producer card.
 */
#include "decl/forms/import_da.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "decl/import_da.h"
#include "refbooks/forms/postavchoice.h"
#include "refbooks/forms/proizvedit.h"
#include "services/input_value.h"

TFormImportDA::TFormImportDA(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormImportDA"));
  setWindowTitle(QStringLiteral("Импорт поставок в формате Zudidozav-Алко"));
  auto* lay = new QVBoxLayout(this);
  stHeader = new QLabel(this);
  stHeader->setObjectName(QStringLiteral("stHeader"));
  QFont bold = stHeader->font();
  bold.setBold(true);
  stHeader->setFont(bold);
  lay->addWidget(stHeader);
  auto* form = new QFormLayout;
  cbPodr = new QComboBox(this);
  cbPodr->setObjectName(QStringLiteral("cbPodr"));
  cbPodr->setMinimumWidth(420);
  form->addRow(QStringLiteral("Подразделение"), cbPodr);
  edPostav = new QLineEdit(this);
  edPostav->setObjectName(QStringLiteral("edPostav"));
  edPostav->setReadOnly(true);
  // The action is made without an icon; SetButtonGlyphs supplies it below, finding the field by
  // its object name.
  connect(edPostav->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, this,
          &TFormImportDA::edPostavButtonClick);
  form->addRow(QStringLiteral("Поставщик"), edPostav);
  lbLic = new QLabel(QStringLiteral("Лицензия"), this);
  lbLic->setObjectName(QStringLiteral("lbLic"));
  cbLic = new QComboBox(this);
  cbLic->setObjectName(QStringLiteral("cbLic"));
  form->addRow(lbLic, cbLic);
  lay->addLayout(form);
  auto* row = new QHBoxLayout;
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("Импорт"));
  btnClear = MakeNamedButton(this, "btnClear", QStringLiteral("Очистить"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Закрыть"));
  row->addWidget(btnOk);
  row->addWidget(btnClear);
  row->addStretch();
  row->addWidget(Button4);
  lay->addLayout(row);
  InfoPanel = new QFrame(this);
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  auto* il = new QVBoxLayout(InfoPanel);
  il->setContentsMargins(0, 0, 0, 0);
  Memo1 = new QPlainTextEdit(InfoPanel);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  il->addWidget(Memo1);
  InfoPanel->setFixedHeight(150);
  InfoPanel->hide();
  lay->addWidget(InfoPanel);
  SetButtonGlyphs(this, {{"edPostav", "edit_btn"}});
  connect(btnOk, &QPushButton::clicked, this, &TFormImportDA::btnOkClick);
  connect(btnClear, &QPushButton::clicked, this, &TFormImportDA::btnClearClick);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  // The filter gives these three fields Enter as a step to the next field, and opens the supplier
  // chooser when the user types.
  for (QWidget* w : {static_cast<QWidget*>(cbPodr), static_cast<QWidget*>(edPostav), static_cast<QWidget*>(cbLic)})
    w->installEventFilter(this);
}

void TFormImportDA::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The rejection is queued with a zero timer, so the dialog closes after the show event has been
  // handled and not in the middle of it.
  if (!FormShow()) QTimer::singleShot(0, this, &QDialog::reject);
}

// Returning true consumes the key: Enter only moves the focus and does not reach the dialog, where
// it could press a default button.
bool TFormImportDA::eventFilter(QObject* watched, QEvent* event) {
  if (IsPlainEnter(event)) {
    focusNextChild();
    return true;
  }
  // Typing into the supplier box opens the chooser.
  if (watched == edPostav && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only printable characters open the chooser, so Tab and the arrow keys keep their usual work.
    if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
      edPostavButtonClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Resets the dialog for the declaration in DeclId at each showing. A false result makes showEvent
// close it.
bool TFormImportDA::FormShow() {
  PostavId.clear();
  TQueryPtr decl = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM DECL WHERE ID=%s"), {DeclId});
  if (decl->FieldByName(QStringLiteral("readonly")).AsString() == QLatin1String("1")) {
    ShowMsg(QStringLiteral("Декларация закрыта для изменений. \r\n"
                           "Для импорта данных откройте декларацию и снимите признак Только для чтения!"));
    return false;
  }
  ClearInputs(this);
  Period = decl->FieldByName(QStringLiteral("period")).AsInteger();
  Tip = decl->FieldByName(QStringLiteral("tip")).AsString();
  const int korr = decl->FieldByName(QStringLiteral("korr")).AsInteger();
  // Period is the year times ten plus the quarter: 20213 gives quarter 3 (20213 % 10) and year
  // 2021 (20213 / 10).
  QString header = QStringLiteral("%1\r\nДекларация %2 за %3 квартал %4 года. ")
                       .arg(Org.NAME, Tip)
                       .arg(Period % 10)
                       .arg(Period / 10);
  header += korr == 0 ? QStringLiteral("Первичная") : QStringLiteral("Корректировка %1").arg(korr);
  stHeader->setText(header.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  PodrList.Load(Org.ID);
  cbPodr->clear();
  QStringList items;
  // CheckChoice passes the combo's index to PodrList.GetId, so the items must stay in the order of
  // PodrList.
  PodrList.FillItems(items, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
  cbPodr->addItems(items);
  cbPodr->setCurrentIndex(items.isEmpty() ? -1 : 0);
  // Only form 11 takes a supplier licence, so the field is hidden for the other types and
  // CheckChoice does not ask for it.
  const bool lic = Tip == QLatin1String("11");
  lbLic->setVisible(lic);
  cbLic->setVisible(lic);
  cbLic->clear();
  LicIds.clear();
  HideInfo();
  return true;
}

void TFormImportDA::edPostavButtonClick() {
  TFormPostavChoice choice(this);
  // A cancelled choice keeps the earlier supplier together with its licences.
  if (ExecDialog(choice) != QDialog::Accepted || choice.Kontr.ID.isEmpty()) return;
  // Set before FillLicences, which selects licences by PostavId.
  PostavId = choice.Kontr.ID;
  edPostav->setText(KontrToText(choice.Kontr));
  FillLicences();
}

// Fills cbLic and LicIds side by side, one entry per licence, so the index chosen in the combo
// finds the id in LicIds. Adding to one without the other would import under the wrong licence.
void TFormImportDA::FillLicences() {
  cbLic->clear();
  LicIds.clear();
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM POSTAV_LIC WHERE POSTAV=%s"), {PostavId});
  for (q->First(); !q->Eof(); q->Next()) {
    cbLic->addItem(QStringLiteral("%1 от %2 по %3")
                       .arg(q->FieldByName(QStringLiteral("SER")).AsString(),
                            UnixToDateText(q->FieldByName(QStringLiteral("BEGIN")).AsLargeInt()),
                            UnixToDateText(q->FieldByName(QStringLiteral("END")).AsLargeInt())));
    LicIds << q->FieldByName(QStringLiteral("ID")).AsString();
  }
  if (cbLic->count() > 0) cbLic->setCurrentIndex(0);
}

// Tests the choices in the order of the fields, with a message and the focus on the first one
// missing. PodrId and LicId are set only when it succeeds, so both commands call it before using
// them. needLicence is false for clearing, which does not depend on a licence.
bool TFormImportDA::CheckChoice(bool needLicence) {
  if (cbPodr->currentIndex() < 0) {
    ShowMsg(QStringLiteral("Не выбрано подразделение!"));
    cbPodr->setFocus();
    return false;
  }
  if (PostavId.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбран поставщик!"));
    edPostav->setFocus();
    return false;
  }
  const bool form11 = Tip == QLatin1String("11");
  if (form11 && needLicence && cbLic->currentIndex() < 0) {
    ShowMsg(QStringLiteral("Не выбрана лицензия поставщика!"));
    cbLic->setFocus();
    return false;
  }
  PodrId = PodrList.GetId(cbPodr->currentIndex());
  if (form11 && needLicence) LicId = LicIds.value(cbLic->currentIndex());
  return true;
}

void TFormImportDA::btnOkClick() {
  if (!CheckChoice(true)) return;
  const QString path = OpenFileName(QStringLiteral("Импорт поставок"), QStringLiteral("XML files (*.xml)"));
  if (path.isEmpty()) return;
  // Messages of the previous import are removed only once a new file has been chosen.
  HideInfo();
  // LicId is passed for form 11 only, because CheckChoice does not renew it for other types and an
  // older value could remain.
  TSuppliesImport import;
  import.DeclId = DeclId;
  import.Tip = Tip;
  import.Period = Period;
  import.PodrId = PodrId;
  import.PostavId = PostavId;
  import.LicId = Tip == QLatin1String("11") ? LicId : QString();
  import.AddInfo = [this](const QString& text) { AddInfo(text); };
  import.FixProducer = [this](const TKontr& fromFile) {
    TFormProizvEdit card(this);
    card.Kontr = fromFile;
    // An empty string tells the import that no producer was given. A card accepted with its ID
    // still "импорт" counts the same as a cancelled one.
    if (ExecDialog(card) != QDialog::Accepted || card.Kontr.ID == u"импорт") return QString();
    return card.Kontr.ID;
  };
  ImportSupplies(import, path);
}

void TFormImportDA::btnClearClick() {
  // No licence is needed here: ClearSupplies goes by declaration, type, subdivision and supplier.
  if (!CheckChoice(false)) return;
  if (!AskYesNo(QStringLiteral("Очистить все накладные поставщика по выбранному подразделению нужно только если ранее "
                               "был ошибочно произведен импорт из файла другого поставщика\r\nЕсли же вы хотите "
                               "заново загрузить ранее загруженный файл, достаточно нажать кнопку Импорт. "
                               "Продолжить?")))
    return;
  ClearSupplies(DeclId, Tip, PodrId, PostavId);
}

void TFormImportDA::HideInfo() {
  InfoPanel->hide();
  Memo1->clear();
  // The layout is recalculated before minimumSizeHint() is read; otherwise the height could still
  // include the hidden panel.
  layout()->activate();
  resize(width(), minimumSizeHint().height());
}

void TFormImportDA::AddInfo(const QString& text) {
  // Only the first message unfolds the panel and resizes the window; later ones are appended.
  // isHidden() tests the panel's own state, whether or not the dialog is on screen.
  if (InfoPanel->isHidden()) {
    InfoPanel->show();
    layout()->activate();
    resize(width(), minimumSizeHint().height());
  }
  Memo1->appendPlainText(text);
}
