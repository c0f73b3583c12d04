/*
 * Runs the goods card dialog, turning a stored or new goods row into editable fields and back.
 * Each opening goes through showEvent to FormShow, which starts the scanner, empties the controls
 * and fills them from the database or from what the caller put into Goods, GroupId and GroupName.
 * Typing, scans and online lookups then write into the same controls, which stay the working copy
 * until CardFromControls gathers them for checking or saving. Closing passes through done, which
 * can refuse to close when saving fails. One form object serves the whole run, so callers must set
 * the input fields before every opening.
 */
#include "refbooks/forms/goodsedit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/forms/query_model.h"
#include "refbooks/forms/tags.h"
#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"
#include "egais/marks.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "refbooks/barcode_utils.h"
#include "refbooks/gepir.h"
#include "refbooks/goods_groups.h"
#include "services/forms/hint.h"
#include "services/forms/scanner_hook.h"
#include "services/mouse_cursor.h"
#include "services/scanner.h"

namespace {

// Puts a clickable action at the right end of the field and returns the same field, so the call
// can wrap its creation. The icon starts empty; the constructor assigns glyphs later by object
// name. The receiver is the connection's context object, so the handler is dropped when the
// receiver is destroyed.
QLineEdit* ButtonEdit(QLineEdit* edit, QObject* receiver, std::function<void()> click) {
  QObject::connect(edit->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, receiver,
                   std::move(click));
  return edit;
}

// Tells a character key from a command key. A plain "a" counts; Ctrl+C is rejected by its
// modifier, an arrow key by its empty text and Backspace because its character is not printable.
bool IsTypedText(const QKeyEvent* key) {
  const QString text = key->text();
  return !text.isEmpty() && text[0].isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

TFormGoodsEdit::TFormGoodsEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormGoodsEdit"));
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setColumnMinimumWidth(1, 260);
  grid->setColumnMinimumWidth(3, 260);

  QList<QWidget*> inputs;
  // A maxLength of 0 leaves Qt's own limit in place. textChanged also fires for setText, so
  // filling a field from code marks the card as modified just as typing does; FormShow resets the
  // marks for that reason.
  auto edit = [this, &inputs](const char* name, int maxLength) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    connect(e, &QLineEdit::textChanged, this, [this, e] { edCodeChange(e); });
    inputs << e;
    return e;
  };
  auto combo = [this, &inputs](const char* name, const QStringList& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    inputs << c;
    return c;
  };
  auto label = [this](const QString& text) { return new QLabel(text, this); };

  edName = edit("edName", 500);
  edCode = edit("edCode", 100);
  edBarCode = ButtonEdit(edit("edBarCode", 0), this, [this] { edBarCodeButtonClick(); });
  edGroup = ButtonEdit(edit("edGroup", 0), this, [this] { edGroupButtonClick(); });
  edGroup->setReadOnly(true);  // chosen, never typed
  edPrice = edit("edPrice", 20);
  edVolume = edit("edVolume", 0);
  connect(edVolume, &QLineEdit::editingFinished, this, &TFormGoodsEdit::edVolumeEditingDone);
  cbTip = combo("cbTip", GoodsKindNames());
  // Connected only after the items were added. Filling the empty combo already changes its index,
  // and cbTipChange touches cbVid, edProizv, edAlcCode and edGradus, whose pointers are not set
  // until further down.
  connect(cbTip, &QComboBox::currentIndexChanged, this, &TFormGoodsEdit::cbTipChange);
  edAlcCode = edit("edAlcCode", 150);
  cbVid = combo("cbVid", KindCodeItems());
  cbVid->setEditable(true);
  // Text typed into the combo must not become a new list item; cbVidEditingDone matches it against
  // the known kinds instead.
  cbVid->setInsertPolicy(QComboBox::NoInsert);
  cbVid->setMaxVisibleItems(20);
  connect(cbVid, &QComboBox::currentTextChanged, this, [this] { edCodeChange(cbVid); });
  connect(cbVid->lineEdit(), &QLineEdit::editingFinished, this, &TFormGoodsEdit::cbVidEditingDone);
  edProizv = ButtonEdit(edit("edProizv", 0), this, [this] { edProizvButtonClick(); });
  edProizv->setReadOnly(true);
  edGradus = edit("edGradus", 10);
  cbNDS = combo("cbNDS", NdsNames());
  cbTaxs = combo("cbTaxs", TaxsNames());
  lbNDS = label(QStringLiteral("НДС"));
  lbNDS->setObjectName(QStringLiteral("lbNDS"));
  lbTaxs = label(QStringLiteral("Налоговая система"));
  lbTaxs->setObjectName(QStringLiteral("lbTaxs"));

  grid->addWidget(label(QStringLiteral("Наименование")), 0, 0);
  grid->addWidget(edName, 0, 1, 1, 3);
  grid->addWidget(label(QStringLiteral("Код")), 1, 0);
  grid->addWidget(edCode, 1, 1);
  grid->addWidget(label(QStringLiteral("Штрихкод")), 1, 2);
  grid->addWidget(edBarCode, 1, 3);
  grid->addWidget(label(QStringLiteral("Группа")), 2, 0);
  grid->addWidget(edGroup, 2, 1);
  grid->addWidget(cbTip, 2, 3);
  grid->addWidget(label(QStringLiteral("Цена продажи")), 3, 0);
  grid->addWidget(edPrice, 3, 1);
  grid->addWidget(label(QStringLiteral("Объем, л (вес)")), 3, 2);
  grid->addWidget(edVolume, 3, 3);
  grid->addWidget(label(QStringLiteral("AlcCode")), 4, 0);
  grid->addWidget(edAlcCode, 4, 1);
  grid->addWidget(label(QStringLiteral("Градус")), 4, 2);
  grid->addWidget(edGradus, 4, 3);
  grid->addWidget(label(QStringLiteral("Вид")), 5, 0);
  grid->addWidget(cbVid, 5, 1, 1, 3);
  grid->addWidget(label(QStringLiteral("Производитель")), 6, 0);
  grid->addWidget(edProizv, 6, 1, 1, 3);
  grid->addWidget(lbNDS, 7, 0);
  grid->addWidget(cbNDS, 7, 1);
  grid->addWidget(lbTaxs, 7, 2);
  grid->addWidget(cbTaxs, 7, 3);
  root->addLayout(grid);

  auto* rekvBox = new QGroupBox(QStringLiteral("Прочие реквизиты"), this);
  rekvBox->setObjectName(QStringLiteral("GroupBox1"));
  auto* rekvLayout = new QHBoxLayout(rekvBox);
  RekvGrid = new QTableWidget(0, 2, rekvBox);
  RekvGrid->setObjectName(QStringLiteral("RekvGrid"));
  RekvGrid->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Значение")});
  RekvGrid->verticalHeader()->hide();
  RekvGrid->setColumnWidth(0, 200);
  RekvGrid->setColumnWidth(1, 585);
  RekvGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  RekvGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(RekvGrid, &QTableWidget::itemChanged, this, [this] { RekvModified = true; });
  rekvLayout->addWidget(RekvGrid, 1);
  auto* rekvButtons = new QVBoxLayout;
  Button1 = new QPushButton(QStringLiteral("Добавить"), rekvBox);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button2 = new QPushButton(QStringLiteral("Убрать"), rekvBox);
  Button2->setObjectName(QStringLiteral("Button2"));
  connect(Button1, &QPushButton::clicked, this, &TFormGoodsEdit::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFormGoodsEdit::Button2Click);
  rekvButtons->addWidget(Button1);
  rekvButtons->addWidget(Button2);
  rekvButtons->addStretch(1);
  rekvLayout->addLayout(rekvButtons);
  root->addWidget(rekvBox, 1);

  auto* bottom = MakeOkCancelRow(this, btnOk, btnCancel);
  btnTag = new QPushButton(QStringLiteral("Ценник"), this);
  btnTag->setObjectName(QStringLiteral("btnTag"));
  connect(btnTag, &QPushButton::clicked, this, &TFormGoodsEdit::btnTagClick);
  bottom->insertWidget(0, btnTag);
  root->addLayout(bottom);
  // Push buttons in a QDialog are auto-default, so Enter could press one of them. Here Enter in an
  // input field moves to the next control, see eventFilter.
  for (QPushButton* b : {Button1, Button2, btnTag, btnOk, btnCancel}) b->setAutoDefault(false);

  for (QWidget* w : inputs) w->installEventFilter(this);
  cbVid->lineEdit()->installEventFilter(this);
  SetButtonGlyphs(this, {{"edBarCode", "st_edit"}, {"edGroup", "edit_btn"}, {"edProizv", "edit_btn"}});
  resize(860, 560);
}

TFormGoodsEdit::~TFormGoodsEdit() = default;

void TFormGoodsEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored. Reloading then would throw away what the user has entered.
  if (event->spontaneous()) return;
  FormShow();
  QTimer::singleShot(0, this, [] { ShowHintPage(6, false); });
}

// Resets and fills the form for one opening. Clearing comes first because the controls still hold
// the previous card, and the modified marks are reset last because the filling itself sets them.
void TFormGoodsEdit::FormShow() {
  Scanner = std::make_unique<TScanner>(this, [this](const QString& code) { OnScan(code); });
  ClearInputs(this);
  RekvGrid->setRowCount(0);
  // ProizvId has no control of its own to be cleared with, and the loading below sets it for
  // alcoholic goods only. Without this line another card could inherit the previous producer.
  ProizvId.clear();
  LookupOnline = IsLookupOnline();
  lbNDS->setVisible(IsNdsShown());
  cbNDS->setVisible(IsNdsShown());
  lbTaxs->setVisible(IsMultiTaxsShown());
  cbTaxs->setVisible(IsMultiTaxsShown());

  if (!Goods.ID.isEmpty()) {
    setWindowTitle(QStringLiteral("Редактирование товара"));
    TGoodsCard card;
    if (ReadGoodsCard(Goods.ID, card)) {
      edName->setText(card.Name);
      edCode->setText(card.Code);
      edBarCode->setText(card.Barcode);
      edAlcCode->setText(card.AlcCode);
      edGroup->setText(card.GroupName);
      edPrice->setText(card.Price);
      edGradus->setText(card.Gradus);
      edVolume->setText(card.Volume);
      cbTip->setCurrentIndex(card.Kind);
      // For existing goods the group comes from the stored row; EditGoodsCard passes an empty
      // GroupId in that case.
      GroupId = card.GroupId;
      cbNDS->setCurrentIndex(card.NdsIndex);
      cbTaxs->setCurrentIndex(card.TaxsIndex);
      if (card.Kind == gkAlco) {
        edProizv->setText(card.ProizvName);
        ProizvId = card.ProizvId;
        const int index = FindKindIndex(KindCodeItems(), card.Vid);
        cbVid->setCurrentIndex(index);
        // A stored kind code missing from the list leaves the combo without a selection and with
        // empty text, and the user is told which code was not found.
        if (index < 0) {
          cbVid->setEditText(QString());
          if (!card.Vid.isEmpty()) ShowMsg(QStringLiteral("Не найден код продукции ") + card.Vid);
        }
      }
      RekvGrid->setRowCount(int(card.Rekv.size()));
      for (int i = 0; i < card.Rekv.size(); ++i) {
        RekvGrid->setItem(i, 0, new QTableWidgetItem(card.Rekv[i].first));
        RekvGrid->setItem(i, 1, new QTableWidgetItem(card.Rekv[i].second));
      }
    }
  } else {
    cbTip->setCurrentIndex(gkAlco);
    setWindowTitle(QStringLiteral("Добавление товара"));
    edGroup->setText(GroupName);
    edBarCode->setText(Goods.BARCODE);
    // The lookup reads edBarCode and works only while edName is empty, so it has to follow the
    // clearing and the setText above.
    if (!Goods.BARCODE.isEmpty()) LookupProduct(true);
    edAlcCode->setText(Goods.ALCCODE);
    GroupName.clear();
    cbNDS->setCurrentIndex(0);
    cbTaxs->setCurrentIndex(TaxsDefaultIndex);
  }
  // Called directly because the combo sends no signal when its index is set to the value it
  // already has, and the enabled states must match the kind in that case too.
  cbTipChange();
  CardModified = false;
  RekvModified = false;
  GroupChanged = false;
  edCode->setFocus();
}

// Releases the scanner that FormShow created. done calls it only once closing is certain, so
// scanning goes on working when a failed save keeps the dialog open.
void TFormGoodsEdit::FormClose() { Scanner.reset(); }

// Switches the fields that apply to the chosen kind of goods. Disabling does not clear them: their
// text returns to use when the kind is switched back, and CardFromControls reads them whatever the
// kind.
void TFormGoodsEdit::cbTipChange() {
  const bool alco = cbTip->currentIndex() == gkAlco;
  for (QWidget* w : {static_cast<QWidget*>(cbVid), static_cast<QWidget*>(edProizv),
                     static_cast<QWidget*>(edAlcCode), static_cast<QWidget*>(edGradus)})
    w->setEnabled(alco);
  edVolume->setEnabled(cbTip->currentIndex() != gkWeight);
}

void TFormGoodsEdit::cbVidEditingDone() {
  const QString text = cbVid->currentText();
  // An empty kind is accepted without a message. The flag stops the nested call that arrives while
  // the message below is open, which would otherwise show it again for the same text.
  if (text.isEmpty() || inVidCheck_) return;
  const int index = FindKindIndex(KindCodeItems(), text);
  if (index >= 0) {
    cbVid->setCurrentIndex(index);
    return;
  }
  // The message takes the focus away, which ends the editing a second time.
  inVidCheck_ = true;
  ShowMsg(QStringLiteral("Не найден код продукции ") + text);
  cbVid->setCurrentIndex(-1);
  cbVid->setEditText(QString());
  cbVid->setFocus();
  inVidCheck_ = false;
}

// Marks the card as changed for any sender, and converts marks in edAlcCode. Replacing the text
// there fires textChanged again, so the method re-enters and classifies the new text as well.
void TFormGoodsEdit::edCodeChange(QObject* sender) {
  CardModified = true;
  if (sender == edAlcCode) {
    const int kind = GetCodeKind(edAlcCode->text());
    // An excise mark typed or scanned here stands for its product's alcohol code.
    if (kind == ckExciseOld || kind == ckExciseNew) edAlcCode->setText(GetMarkAlccode(edAlcCode->text()));
  }
}

// Runs when editing ends, not on each key, because setText moves the cursor to the end and would
// disturb typing in the middle of the number.
void TFormGoodsEdit::edVolumeEditingDone() {
  QString text;
  if (NormalizeDecimalPoint(edVolume->text(), text)) edVolume->setText(text);
}

void TFormGoodsEdit::edBarCodeButtonClick() {
  if (!edBarCode->text().isEmpty()) {
    ShowMsg(QStringLiteral("Штрихкод уже указан. Автоматическое формирование его невозможно!"));
    return;
  }
  edBarCode->setText(GenerateInStoreBarcode());
}

void TFormGoodsEdit::edGroupButtonClick() {
  TFormGroupChoice choice(this);
  choice.GroupId = GroupId;
  const int result = ExecDialog(choice);
  // NoGroupMarker is a choice in the group dialog but not a real group id, so it takes the same
  // path as cancelling and must not reach GroupId.
  if (result == QDialog::Accepted && !choice.GroupId.isEmpty() && choice.GroupId != NoGroupMarker) {
    GroupId = choice.GroupId;
    edGroup->setText(choice.GroupName);
  } else {
    // Closing the chooser without a choice also takes the goods out of its group.
    GroupId.clear();
    edGroup->clear();
  }
  // Set on both paths, since leaving the goods without a group is an outcome of the choice as
  // well.
  GroupChanged = true;
}

void TFormGoodsEdit::edProizvButtonClick() {
  TFormProizvChoice choice(this);
  choice.Kontr.ID = ProizvId;
  // Cancelling keeps the present producer, unlike the group chooser above, where it clears the
  // group.
  if (ExecDialog(choice) != QDialog::Accepted) return;
  ProizvId = choice.Kontr.ID;
  edProizv->setText(KontrToText(choice.Kontr));
}

// Prints a price tag from the controls, so the name, price, code and barcode on it are those on
// screen, saved or not. Answering no to the question still prints; answering yes stops the
// printing if the save fails.
void TFormGoodsEdit::btnTagClick() {
  if (RekvModified) {
    if (AskYesNo(QStringLiteral("Применить изменения?")) && !SaveGoods()) return;
  }
  Goods.NAME = edName->text();
  Goods.PRICE = edPrice->text();
  Goods.CODE = edCode->text();
  Goods.BARCODE = edBarCode->text();
  TTags::PrintGoodsTag(Goods, QString());
}

void TFormGoodsEdit::Button1Click() {
  const int row = RekvGrid->rowCount();
  RekvGrid->insertRow(row);
  RekvGrid->setItem(row, 0, new QTableWidgetItem);
  RekvGrid->setItem(row, 1, new QTableWidgetItem);
  RekvGrid->setCurrentCell(row, 0);
  RekvGrid->setFocus();
  RekvModified = true;
}

void TFormGoodsEdit::Button2Click() {
  const int row = RekvGrid->currentRow();
  // currentRow is -1 when no cell is current, for example in an empty grid.
  if (row < 0 || row >= RekvGrid->rowCount()) return;
  RekvGrid->removeRow(row);
  // Removing a row does not raise itemChanged, so the mark has to be set by hand.
  RekvModified = true;
}

// Applies a routed scan. The code goes into its field before LookupProduct runs, because the
// lookup reads the field and not the scan. A price carried by the code fills only an empty price
// field, and a negative Kind leaves the kind as it is.
void TFormGoodsEdit::OnScan(const QString& code) {
  const TScanAction a = RouteScannedCode(code);
  if (a.Target == TScanAction::None) return;
  if (a.Target == TScanAction::AlcCode) {
    edAlcCode->setText(a.Text);
  } else {
    edBarCode->setText(a.Text);
    if (a.SetsPrice && edPrice->text().isEmpty()) edPrice->setText(a.Price);
  }
  if (a.Kind >= 0) cbTip->setCurrentIndex(a.Kind);
  if (a.Lookup) LookupProduct(!a.ByAlccode);
}

void TFormGoodsEdit::LookupProduct(bool byBarcode) {
  // An empty name is the condition for any lookup, so a card already described is never
  // overwritten. If a barcode scan has filled the name, a later scan of an alcohol code still sets
  // its field but looks nothing up.
  if (!LookupOnline || !edName->text().isEmpty()) return;
  if (byBarcode) {
    const QString code = edBarCode->text();
    // In-store barcodes are the shop's own numbers, such as those edBarCodeButtonClick generates,
    // so they are not sent to the lookup.
    if (code.isEmpty() || !IsNotInStoreBarcode(code)) return;
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    if (!TGepir::FindByBarcode(code)) return;
    edName->setText(TGepir::EAN.name);
    edVolume->setText(TGepir::EAN.net_content);
    return;
  }
  const QString alccode = edAlcCode->text();
  if (alccode.isEmpty()) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  if (!TGepir::FindByAlccode(alccode)) return;
  const TALCO a = TGepir::ALCO;
  cbTip->setCurrentIndex(gkAlco);
  edName->setText(a.name);
  edVolume->setText(a.volume);
  edGradus->setText(a.abv);
  const int index = FindKindIndex(KindCodeItems(), a.vid);
  // A kind or producer that cannot be matched leaves the control as it was, while the other
  // details found are kept.
  if (index >= 0) cbVid->setCurrentIndex(index);
  const QString producer = ProducerIdForLookup(a.producer_id, a.producer_inn, a.producer_kpp, a.producer_name);
  if (!producer.isEmpty()) {
    ProizvId = producer;
    edProizv->setText(a.producer_name);
  }
}

// Takes a snapshot of the controls without checking it; CheckInput and SaveGoods hand it on for
// that. The group and producer travel as ids from the members, since their fields show only names,
// and the kind code travels as the combo's text.
TGoodsCard TFormGoodsEdit::CardFromControls() const {
  TGoodsCard card;
  card.Id = Goods.ID;
  card.Name = edName->text();
  card.Code = edCode->text();
  card.Barcode = edBarCode->text();
  card.Price = edPrice->text();
  card.Volume = edVolume->text();
  card.AlcCode = edAlcCode->text();
  card.Gradus = edGradus->text();
  card.GroupId = GroupId;
  card.ProizvId = ProizvId;
  card.VidText = cbVid->currentText();
  card.Kind = cbTip->currentIndex();
  card.NdsIndex = cbNDS->currentIndex();
  card.TaxsIndex = cbTaxs->currentIndex();
  for (int row = 0; row < RekvGrid->rowCount(); ++row) {
    auto text = [this, row](int col) {
      const QTableWidgetItem* item = RekvGrid->item(row, col);
      // A table cell without an item yields a null pointer, which is read here as empty text.
      return item ? item->text() : QString();
    };
    card.Rekv.append({text(0), text(1)});
  }
  return card;
}

// Moves the focus to the control a failed check names. Fields are found by object name, so the
// names set in the constructor must stay equal to the names the checks report.
void TFormGoodsEdit::FocusFault(const TCardFault& fault) {
  if (fault.Field == QLatin1String("RekvGrid")) {
    // Fault rows count from 1 and grid rows from 0: a fault in row 1 selects grid row 0.
    RekvGrid->setCurrentCell(fault.Row - 1, 0);
    RekvGrid->setFocus();
  } else if (auto* w = findChild<QWidget*>(fault.Field)) {
    w->setFocus();
  }
}

bool TFormGoodsEdit::CheckInput() {
  TCardFault fault;
  if (CheckGoodsCard(CardFromControls(), &fault)) return true;
  FocusFault(fault);
  return false;
}

// Saves the card and keeps the dialog usable afterwards, as btnTagClick needs. On failure the
// modified marks stay set, so closing still asks about the changes. On success the form takes over
// the group from the card and shows the editing title, because the goods now exist.
bool TFormGoodsEdit::SaveGoods() {
  TGoodsCard card = CardFromControls();
  TCardFault fault;
  if (!SaveGoodsCard(card, Goods, &fault)) {
    FocusFault(fault);
    return false;
  }
  GroupId = card.GroupId;
  setWindowTitle(QStringLiteral("Редактирование товара"));
  CardModified = false;
  RekvModified = false;
  return true;
}

// OK, Cancel and closing the window all end here. Returning before QDialog::done keeps the dialog
// open: after OK when the save fails, and otherwise when ConfirmSaveChanges returns false. An
// unchanged card closes on Cancel without a question.
void TFormGoodsEdit::done(int r) {
  if (r == QDialog::Accepted) {
    if (!SaveGoods()) return;
  } else if (CardModified || RekvModified) {
    if (!ConfirmSaveChanges([this] { return SaveGoods(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  FormClose();
  QDialog::done(r);
}

// Handles keys before the input fields do. Enter acts as a move to the next control and is
// consumed, so it does not reach the dialog; in the barcode field it first starts the lookup, and
// in the kind field the matching of the typed text.
bool TFormGoodsEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == edBarCode) LookupProduct(true);
      if (watched == cbVid->lineEdit()) cbVidEditingDone();
      focusNextChild();
      return true;
    }
    // The group and producer fields are read-only, so a typed character opens their chooser
    // instead. The producer chooser opens only while its field is enabled, that is for alcoholic
    // goods, but the key is consumed either way.
    if ((watched == edGroup || watched == edProizv) && IsTypedText(key)) {
      if (watched == edGroup) edGroupButtonClick();
      else if (edProizv->isEnabled()) edProizvButtonClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Built without a parent on the first call and returned again by each later one, so members keep
// their values between openings.
TFormGoodsEdit* FormGoodsEdit() {
  static TFormGoodsEdit* form = new TFormGoodsEdit();
  return form;
}

bool EditGoodsCard(QString& goodsId, const QString& groupId) {
  TFormGoodsEdit* form = FormGoodsEdit();
  // Empties the record left from the previous opening; otherwise its barcode or alcohol code would
  // be copied into a new card by FormShow.
  ClearGoods(form->Goods);
  form->Goods.ID = goodsId;
  form->GroupId = goodsId.isEmpty() ? groupId : QString();
  form->GroupName = goodsId.isEmpty() ? dm->GetGoodsGroupName(groupId) : QString();
  // When the dialog is not accepted, the caller's goodsId stays unchanged.
  if (ExecDialog(*form) != QDialog::Accepted) return false;
  goodsId = form->Goods.ID;
  return true;
}
