/*
 * Gathers excise marks under form-2 ids and stores them as one act of the given Kind. Each list
 * item carries its own marks as item data, and ShowMarks copies those of the current item into the
 * table. marksOf_ leads from a mark back to its item, so a repeated scan is found across all ids;
 * it must change together with the item data. FormShow fills both from a stored act or starts
 * empty, scans and edits change them, and SaveDocument sends what Items reads from the list.
 */
#include "egais/hall/forms/fix_egais.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "egais/hall/awr_v3.h"
#include "egais/hall/fix_egais.h"
#include "egais/hall/forms/trade_hall_forms.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/scanner.h"
#include "services/show_messages.h"
#include "utm/utm_marks.h"

namespace {
// The item data role that holds the marks of a form-2 id as a string list, apart from the visible
// text, which is the id itself.
constexpr int kMarksRole = Qt::UserRole + 1;
}  // namespace

// One window serves each act in turn, which is why the list is cleared both on showing and on
// closing.
TFormFix_egais* FormFix_egais() {
  static TFormFix_egais* form = new TFormFix_egais();
  return form;
}

// The kind has to be set before the form runs, because FormShow takes the caption and the next
// number of a new act from it. For a stored act FormShow replaces it with the stored kind.
bool OpenFixAct(TUTM* utm, QString& id, int kind, bool& send) {
  FormFix_egais()->Kind = kind;
  return RunDocumentForm(FormFix_egais(), utm, id, send);
}

TFormFix_egais::TFormFix_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormFix_egais"));
  auto* root = new QVBoxLayout(this);
  AddRows(root, {FieldEdit("edNum", QStringLiteral("Номер"), 120, edNum), FieldDate("edDate", QStringLiteral("от"), edDate),
                 FieldEdit("edNote", QStringLiteral("Примечание:"), 0, edNote)});

  auto* middle = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Справка 2"), this));
  SprList = new QListWidget(this);
  SprList->setObjectName(QStringLiteral("SprList"));
  // Makes the list wide enough for a long id in the current font, with 24 pixels to spare.
  SprList->setMinimumWidth(SprList->fontMetrics().horizontalAdvance(QStringLiteral("FB-0000000000000000000")) + 24);
  left->addWidget(SprList, 1);
  auto* listButtons = new QHBoxLayout;
  btn_edit = MakeNamedButton(this, "btn_edit", QStringLiteral("Изменить"));
  btn_new = MakeNamedButton(this, "btn_new", QStringLiteral("Добавить"));
  btn_delete = MakeNamedButton(this, "btn_delete", QStringLiteral("Удалить "));
  for (QPushButton* b : {btn_edit, btn_new, btn_delete}) listButtons->addWidget(b);
  left->addLayout(listButtons);
  middle->addLayout(left);
  Grid = new QTableWidget(0, 1, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({QStringLiteral("Марка")});
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->verticalHeader()->hide();
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setWordWrap(false);
  middle->addWidget(Grid, 1);
  root->addLayout(middle, 1);

  AddRows(root, {Button("btnBC_input", QStringLiteral("Ввести штрихкод"), btnBC_input),
                 Button("btnBC_set", QStringLiteral("Настройки сканера"), btnBC_set),
                 Caption(QStringLiteral("Используйте сканер штрихкода для добавления акцизной марки")), Stretch(),
                 SendButton(btnSend), OkButton(btnOk), CloseButton("Button4", Button4)});
  // In a dialog an auto-default button can be pressed by Enter, and many scanners send Enter after
  // the code.
  for (QPushButton* b : {btnBC_input, btnBC_set}) b->setAutoDefault(false);

  connect(btn_new, &QPushButton::clicked, this, &TFormFix_egais::btnAddF2Click);
  connect(btn_edit, &QPushButton::clicked, this, &TFormFix_egais::btn_editClick);
  connect(btn_delete, &QPushButton::clicked, this, &TFormFix_egais::btnDelF2Click);
  connect(btnBC_input, &QPushButton::clicked, this,
          [this] { AddScannedMark(InputText(QStringLiteral("Сканируйте марку"), QString())); });
  connect(btnBC_set, &QPushButton::clicked, this, [] { (void)ShowScannerSetup(false, false); });
  TrackChanges({edNum, edDate, edNote}, nullptr);
  // A mark corrected by hand replaces the one it was.
  connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
    QListWidgetItem* item = SprList->currentItem();
    // ShowMarks writes cells too, with filling_ set; those writes must not come back here as
    // corrections.
    if (filling_ || !item) return;
    QStringList marks = item->data(kMarksRole).toStringList();
    if (cell->row() >= marks.size()) return;
    // The row number is the position in the item's mark list. The index has to lose the old text
    // and gain the new one along with that list, or the replaced mark would still be refused as
    // already added.
    marksOf_.remove(marks[cell->row()]);
    marks[cell->row()] = FixMarkLayout(cell->text());
    marksOf_.insert(marks[cell->row()], item);
    item->setData(kMarksRole, marks);
    modified_ = true;
  });
  resize(860, 520);
  TSettingsForms::LoadFormSize(this);
}

// Placed here because TScanner is only declared in the header, and its unique_ptr needs the full
// type to delete it.
TFormFix_egais::~TFormFix_egais() = default;

void TFormFix_egais::FormClose() {
  ClearList();
  scanner_.reset();
}

// Clearing the list widget deletes its items, which leaves the pointers in marksOf_ dangling, so
// the index is emptied right after it.
void TFormFix_egais::ClearList() {
  SprList->clear();
  marksOf_.clear();
  Grid->setRowCount(0);
}

// Constructing the item with the list as parent appends it and gives the list ownership. Repeated
// ids are not looked for here; btnAddF2Click does that beforehand. If two ids hold the same mark,
// the index keeps the one added last.
QListWidgetItem* TFormFix_egais::AppendF2(const QString& f2, const QStringList& marks) {
  auto* item = new QListWidgetItem(f2, SprList);
  item->setData(kMarksRole, marks);
  for (const QString& mark : marks) marksOf_.insert(mark, item);
  return item;
}

// Compares the whole text exactly, letter case included, and returns null when no item has this
// id.
QListWidgetItem* TFormFix_egais::FindF2(const QString& f2) const {
  for (int i = 0; i < SprList->count(); ++i)
    if (SprList->item(i)->text() == f2) return SprList->item(i);
  return nullptr;
}

// Reads the act in list order. An id without marks comes out with an empty list, which
// CheckDocument refuses before a save gets this far.
TFixBarCodeItems TFormFix_egais::Items() const {
  TFixBarCodeItems items;
  for (int i = 0; i < SprList->count(); ++i)
    items.append({SprList->item(i)->text(), SprList->item(i)->data(kMarksRole).toStringList()});
  return items;
}

// Keeps filling_ set to the end, so that loading the fields and the table is not taken for
// editing, and clears modified_ last.
void TFormFix_egais::FormShow() {
  filling_ = true;
  ClearList();
  if (!Id.isEmpty()) {
    const TFixAct act = ReadFixAct(Id);
    Kind = act.Kind;
    setWindowTitle(FixActCaption(Kind));
    edNum->setText(act.Num);
    edDate->setDate(act.Date.date());
    edNote->setText(act.Note);
    for (const TFixBarCodeItem& item : act.Items) AppendF2(item.F2RegId, item.Marks);
  } else {
    ClearInputs(this);
    setWindowTitle(FixActCaption(Kind));
    edNum->setText(NextMuNumber(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString(), Kind));
    edDate->setDate(QDate::currentDate());
    edNum->setFocus();
  }
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedMark(code); });
  // Making the first id current also selects it, so a scan has a lot to go to at once. A new act
  // has no ids, and scans are refused until one is added.
  if (SprList->count() > 0) SprList->setCurrentRow(0);
  ShowMarks();
  // The form is reused, so a send choice made for the previous act must not carry over to this
  // one.
  SendOnClose = false;
  modified_ = false;
  filling_ = false;
}

// Refills the table from the current item, or empties it when there is none. Methods here that
// change the current item call this afterwards.
void TFormFix_egais::ShowMarks(const QString& selectMark) {
  const bool wasFilling = filling_;
  filling_ = true;
  const QListWidgetItem* item = SprList->currentItem();
  const QStringList marks = item ? item->data(kMarksRole).toStringList() : QStringList();
  Grid->setRowCount(int(marks.size()));
  for (int r = 0; r < marks.size(); ++r) {
    QTableWidgetItem* cell = Grid->item(r, 0);
    if (!cell) Grid->setItem(r, 0, cell = new QTableWidgetItem);
    cell->setText(marks[r]);
  }
  // Stays -1 when no mark was asked for or the item does not hold it, and the table selection is
  // then left alone.
  const int selected = selectMark.isEmpty() ? -1 : int(marks.indexOf(selectMark));
  if (selected >= 0) {
    Grid->setCurrentCell(selected, 0);
    Grid->selectRow(selected);
  }
  filling_ = wasFilling;
}

void TFormFix_egais::btnAddF2Click() {
  const QString f2 = InputText(QStringLiteral("Номер справки 2"), QString());
  // An empty answer is a cancelled question.
  if (f2.isEmpty()) return;
  // A second entry with the same id is never added from here; the existing one is made current
  // instead.
  if (QListWidgetItem* held = FindF2(f2)) {
    SprList->setCurrentItem(held);
    ShowMarks();
    ShowMsg(QStringLiteral("Эта справка уже добавлена!"));
    return;
  }
  // The new id becomes current, so the marks scanned next go to it.
  SprList->setCurrentItem(AppendF2(f2, {}));
  modified_ = true;
  ShowMarks();
}

void TFormFix_egais::btn_editClick() {
  QListWidgetItem* item = SprList->currentItem();
  if (!item) return;
  const QString f2 = InputText(QStringLiteral("Номер справки 2"), item->text());
  QListWidgetItem* held = f2.isEmpty() ? nullptr : FindF2(f2);
  // Confirming the id unchanged finds the item itself, which is no duplicate. Renaming leaves
  // marksOf_ valid, because it points to the item and not to the id's text.
  if (held && held != item) {
    SprList->setCurrentItem(held);
    ShowMarks();
    ShowMsg(QStringLiteral("Эта справка уже добавлена!"));
    return;
  }
  if (!f2.isEmpty()) item->setText(f2);
  modified_ = true;
  ShowMarks();
}

void TFormFix_egais::btnDelF2Click() {
  QListWidgetItem* item = SprList->currentItem();
  if (!item) return;
  // The marks leave the index while the item still exists; afterwards their entries would point to
  // a deleted item, and the marks could not be scanned again under another id.
  for (const QString& mark : item->data(kMarksRole).toStringList()) marksOf_.remove(mark);
  // takeItem only detaches the item and passes ownership to the caller, so it has to be deleted
  // here.
  delete SprList->takeItem(SprList->row(item));
  // The list leaves no id selected after a deletion.
  SprList->setCurrentItem(nullptr);
  SprList->clearSelection();
  modified_ = true;
  ShowMarks();
}

void TFormFix_egais::AddScannedMark(const QString& text) {
  if (SprList->count() == 0) {
    ShowMsg(QStringLiteral("Сначала необходимо занести значение справки 2!"));
    return;
  }
  // The length is tested on the raw text: 67 characters are refused, 68 go on.
  if (text.size() < 68) {
    ShowMsg(QStringLiteral("Необходимо сканировать марку!"));
    return;
  }
  // The layout is fixed before the lookup so that the same form of the mark is searched for and
  // stored.
  const QString mark = FixMarkLayout(text);
  // value() gives null for an unknown mark. The search covers all ids of the act, and a mark found
  // under another one brings that id and the mark into view.
  if (QListWidgetItem* holder = marksOf_.value(mark)) {
    ShowMsg(QStringLiteral("Эта марка уже добавлена!"));
    SprList->setCurrentItem(holder);
    ShowMarks(mark);
    return;
  }
  QListWidgetItem* item = SprList->currentItem();
  // After a deletion no id is selected: the mark would have no lot.
  if (!item || !item->isSelected()) {
    ShowMsg(QStringLiteral("Сначала необходимо занести значение справки 2!"));
    return;
  }
  QStringList marks = item->data(kMarksRole).toStringList();
  marks << mark;
  item->setData(kMarksRole, marks);
  marksOf_.insert(mark, item);
  ShowMarks(mark);
  modified_ = true;
}

// Requires a number and date, at least one id, and at least one mark under each id. The first id
// without marks is made current, ready for the missing scans.
bool TFormFix_egais::CheckDocument() {
  if (!CheckNumberAndDate(edNum, edDate)) return false;
  if (SprList->count() == 0) {
    ShowMsg(QStringLiteral("Не заполнены данные!"));
    return false;
  }
  for (int i = 0; i < SprList->count(); ++i)
    if (SprList->item(i)->data(kMarksRole).toStringList().isEmpty()) {
      ShowMsg(QStringLiteral("Не заполнены данные о марках!"));
      SprList->setCurrentRow(i);
      ShowMarks();
      return false;
    }
  return true;
}

// A missing client counts as a failed save. Id and modified_ change only on success, so after a
// failure the window still holds an unsaved act that can be tried again.
bool TFormFix_egais::SaveDocument() {
  if (!CheckDocument()) return false;
  QString id = Id;
  if (!Utm || !Utm->SaveActFixBarCode(id, edNum->text(), Kind, Items(), QDateTime(edDate->date(), QTime(0, 0)),
                                      edNote->text())) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Id = id;
  modified_ = false;
  return true;
}

