/*
 * Runs the window where one document is created or edited: header fields above, a grid of lines
 * below, and details of the current goods under the grid. The one form instance is kept between
 * uses: callers set its fields, showing it loads or starts a document, and done saves or drops the
 * changes and resets those fields. The grid's cell texts are the working copy of the lines;
 * methods take them out with Rows, change the copy and put it back with SetRow. The flag filling_
 * marks changes made by the code itself, so that the signal handlers leave them alone. Saving runs
 * from ValidateDoc through SaveDocument, after which the same window goes on editing the stored
 * document.
 */
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/tags.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/postavchoice.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "fiscal/fr_int.h"
#include "refbooks/forms/docsettings.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "services/forms/date_edit.h"
#include "services/forms/edit_grid.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/scanner.h"
#include "services/users.h"

namespace {

const QString kPanelWidth = QStringLiteral("PANELWIDTH");
// A cell's text as last taken, beside the text being typed over it.
constexpr int kTakenRole = Qt::UserRole + 1;

QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

// ---------------------------------------------------------------------------
// Choosers.

bool ChooseGoods(const TGoodsChoiceArgs& a, TGoods& chosen) {
  // A non-empty RestsOrgId also turns on the choice by rests. chosen stays as it was when the
  // chooser is cancelled, but it is assigned before its id is tested, so callers should use it
  // only after a true result.
  TGoods g;
  g.ID = a.GoodsId;
  if (!ChooseGoodsEx(g, a.BarcodeFilter, !a.RestsOrgId.isEmpty(), a.RestsOrgId, a.RestsPodrId)) return false;
  chosen = g;
  return !chosen.ID.isEmpty();
}

// kontr comes in as the current supplier to start from and is overwritten only when a supplier
// with an id was accepted, so on false the caller keeps its old value.
bool ChoosePostav(TKontr& kontr) {
  TFormPostavChoice f;
  f.Kontr = kontr;
  if (ExecDialog(f) != QDialog::Accepted || f.Kontr.ID.isEmpty()) return false;
  kontr = f.Kontr;
  return true;
}

// ---------------------------------------------------------------------------

TFormDocEdit* FormDocEdit() {
  // Built on the first call and never deleted. Whatever a caller sets on it would last into the
  // next use, which is why FormClose clears the launch fields.
  static TFormDocEdit* form = new TFormDocEdit();
  return form;
}

TFormDocEdit::TFormDocEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormDocEdit"));
  auto* main = new QVBoxLayout(this);
  lbHeader = new QLabel(this);
  lbHeader->setObjectName(QStringLiteral("lbHeader"));
  QFont hf = lbHeader->font();
  hf.setPointSize(hf.pointSize() + 4);
  hf.setBold(true);
  lbHeader->setFont(hf);
  main->addWidget(lbHeader);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  auto* left = new QWidget(Splitter1);
  left->setObjectName(QStringLiteral("PanelLeft"));
  auto* lf = new QFormLayout(left);
  edNum = new QLineEdit(left);
  edNum->setObjectName(QStringLiteral("edNum"));
  lf->addRow(Caption(QStringLiteral("Номер"), left), edNum);
  edDate = new TDateEdit(left);
  edDate->setObjectName(QStringLiteral("edDate"));
  edDate->setDisplayFormat(ShortDateFormat);
  edDate->setCalendarPopup(true);
  lf->addRow(Caption(QStringLiteral("Дата"), left), edDate);
  cbPodr = new QComboBox(left);
  cbPodr->setObjectName(QStringLiteral("cbPodr"));
  lf->addRow(Caption(QStringLiteral("Подразделение"), left), cbPodr);
  lbTTN = Caption(QStringLiteral("№ ТТН"), left);
  edTTN = new QLineEdit(left);
  edTTN->setObjectName(QStringLiteral("edTTN"));
  lf->addRow(lbTTN, edTTN);

  PanelRight = new QWidget(Splitter1);
  PanelRight->setObjectName(QStringLiteral("PanelRight"));
  auto* rf = new QFormLayout(PanelRight);
  lbPostav = Caption(QStringLiteral("Поставщик"), PanelRight);
  auto* postavRow = new QHBoxLayout();
  edPostav = new QLineEdit(PanelRight);
  edPostav->setObjectName(QStringLiteral("edPostav"));
  edPostav->setReadOnly(true);
  edPostavButton = new QToolButton(PanelRight);
  edPostavButton->setObjectName(QStringLiteral("edPostavButton"));
  edPostavButton->setText(QStringLiteral("..."));
  postavRow->addWidget(edPostav, 1);
  postavRow->addWidget(edPostavButton);
  rf->addRow(lbPostav, postavRow);
  lbLic = Caption(QStringLiteral("Лицензия"), PanelRight);
  lbLic->setObjectName(QStringLiteral("lbLic"));
  cbLic = new QComboBox(PanelRight);
  cbLic->setObjectName(QStringLiteral("cbLic"));
  rf->addRow(lbLic, cbLic);
  lbPodrPol = Caption(QStringLiteral("Получатель"), PanelRight);
  cbPodrPol = new QComboBox(PanelRight);
  cbPodrPol->setObjectName(QStringLiteral("cbPodrPol"));
  rf->addRow(lbPodrPol, cbPodrPol);
  main->addWidget(Splitter1);

  auto* buttons = new QHBoxLayout();
  // Auto-default is turned off because a QDialog would otherwise let Enter press one of these
  // buttons, while here Enter moves between fields and adds lines.
  auto button = [&](QPushButton*& b, const char* name, const QString& text) {
    b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
  };
  button(Button1, "Button1", QStringLiteral("Добавить"));
  button(Button2, "Button2", QStringLiteral("Удалить"));
  button(btnBarCode, "btnBarCode", QStringLiteral("Штрихкод"));
  button(btnBC_set, "btnBC_set", QStringLiteral("Сканер"));
  button(Button3, "Button3", QStringLiteral("Найти"));
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("Далее"));
  SpeedButton1->setToolTip(QStringLiteral("Найти далее"));
  buttons->addWidget(SpeedButton1);
  button(btnTags, "btnTags", QStringLiteral("Ценники"));
  // Whole where there is room; it gives way first on a narrow window rather
  // than widening the editor.
  btnTags->setMinimumWidth(1);
  button(btnAuto, "btnAuto", QStringLiteral("Заполнить"));
  button(btnAutoInfo, "btnAutoInfo", QStringLiteral("?"));
  button(btnAutoOption, "btnAutoOption", QStringLiteral("Настройки заполнения"));
  button(btnImport, "btnImport", QStringLiteral("Импорт"));
  button(btnImport1, "btnImport1", QStringLiteral("Настройки импорта"));
  buttons->addStretch(1);
  main->addLayout(buttons);

  grid = new QTableWidget(0, DocColumnCount, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels(DocColumnTitles());
  grid->verticalHeader()->hide();
  grid->setColumnWidth(dcNum, 40);
  // The hidden id and kind columns still carry data: Rows reads them back with the visible cells,
  // and the goods choice, price tags and details panel work from the id.
  grid->setColumnHidden(dcId, true);
  grid->setColumnHidden(dcVid, true);
  grid->setColumnWidth(dcName, 120);
  FitGridColumns(grid, dcName);
  ShowMoneyColumns(grid, {dcPrice, dcSum});
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  grid->installEventFilter(this);
  main->addWidget(grid, 1);

  auto* info = new QGridLayout();
  const char* infoTitles[] = {"Производитель", "ИНН", "КПП", "Штрихкод", "Код", "Вид", "Объем", "Alccode", "Цена"};
  // Five captioned fields to a line, the caption in the even layout row and its field in the odd
  // one below: i = 7 gives caption row 2, field row 3, column 2. The order of the titles must
  // match the columns of the SELECT in gridSelection, which fills Edit by index.
  for (int i = 0; i < 9; ++i) {
    Edit[i] = new QLineEdit(this);
    Edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    Edit[i]->setReadOnly(true);
    info->addWidget(Caption(QString::fromUtf8(infoTitles[i]), this), (i / 5) * 2, i % 5);
    info->addWidget(Edit[i], (i / 5) * 2 + 1, i % 5);
  }
  main->addLayout(info);

  auto* bottom = new QHBoxLayout();
  stItogo = new QLabel(this);
  stItogo->setObjectName(QStringLiteral("stItogo"));
  QFont tf = stItogo->font();
  tf.setBold(true);
  stItogo->setFont(tf);
  bottom->addWidget(Caption(QStringLiteral("Итого:"), this));
  bottom->addWidget(stItogo);
  bottom->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("Записать"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setAutoDefault(false);
  btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setAutoDefault(false);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnClose);
  main->addLayout(bottom);

  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button1, &QPushButton::clicked, this, &TFormDocEdit::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFormDocEdit::Button2Click);
  connect(btnBarCode, &QPushButton::clicked, this, &TFormDocEdit::btnBarCodeClick);
  connect(btnBC_set, &QPushButton::clicked, this, &TFormDocEdit::btnBC_setClick);
  connect(Button3, &QPushButton::clicked, this, &TFormDocEdit::Button3Click);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFormDocEdit::SpeedButton1Click);
  connect(btnTags, &QPushButton::clicked, this, &TFormDocEdit::btnTagsClick);
  connect(btnAuto, &QPushButton::clicked, this, &TFormDocEdit::btnAutoClick);
  connect(btnAutoInfo, &QPushButton::clicked, this, &TFormDocEdit::btnAutoInfoClick);
  connect(btnAutoOption, &QPushButton::clicked, this, &TFormDocEdit::btnAutoOptionClick);
  connect(btnImport, &QPushButton::clicked, this, &TFormDocEdit::btnImportClick);
  connect(btnImport1, &QPushButton::clicked, this, &TFormDocEdit::btnImport1Click);
  connect(edPostavButton, &QToolButton::clicked, this, &TFormDocEdit::edPostavButtonClick);
  connect(grid, &QTableWidget::cellChanged, this, &TFormDocEdit::CellChanged);
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { gridSelection(); });
  // The name cell has no editor of its own, so a double click there opens the goods chooser
  // instead.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int col) {
    if (col == dcName) gridButtonClick();
  });
  for (QWidget* w : {static_cast<QWidget*>(edNum), static_cast<QWidget*>(edTTN)})
    connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, this, &TFormDocEdit::edNumChange);
  // Unlike textEdited above and activated below, which come only from the user, dateChanged also
  // fires on setDate, so loading a document would mark the header as modified without the check of
  // filling_.
  connect(edDate, &QDateEdit::dateChanged, this, [this] { if (!filling_) edNumChange(); });
  for (QComboBox* c : {cbPodr, cbPodrPol, cbLic})
    connect(c, &QComboBox::activated, this, &TFormDocEdit::edNumChange);
  for (QWidget* w : std::initializer_list<QWidget*>{edNum, edDate, cbPodr, edTTN, edPostav, cbLic, cbPodrPol})
    w->installEventFilter(this);
  // Ctrl+Enter anywhere saves and closes; a cell being edited keeps what was
  // typed into it, as when "Записать" takes the focus.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    // eventFilter leaves Enter with Ctrl alone so that it reaches these shortcuts. Both keys are
    // needed, because the main and the keypad Enter have different codes.
    auto* sc = new QShortcut(QKeySequence(Qt::CTRL | key), this);
    connect(sc, &QShortcut::activated, this, [this] {
      // A refused cell is shown to be typed again, not saved as it was.
      if (EndCellEdit(grid)) accept();
    });
  }
  resize(1000, 640);
  TSettingsForms::LoadFormSize(this);
  // The default 0 lies outside the range ApplyKind accepts, so the panes are split in half until a
  // width has been stored.
  panelWidth_ = TSettings::GetInt(objectName(), QString(), kPanelWidth, 0);
}

TFormDocEdit::~TFormDocEdit() { SaveLayout(); }

// On every closing: the window lives as long as the program, which may end
// without destroying it.
void TFormDocEdit::SaveLayout() {
  // shown_ keeps a form that was never shown from overwriting the stored size.
  if (shown_) TSettingsForms::SaveFormSize(this);
  // The left pane must be at least 351 wide and leave 201 for the rest: in a window 1000 wide, 351
  // to 799 is stored. ApplyKind tests the same range before using the value, so the two must
  // change together.
  if (panelWidth_ >= 351 && panelWidth_ <= width() - 201)
    TSettings::SetInt(objectName(), QString(), kPanelWidth, panelWidth_);
}

void TFormDocEdit::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous events come from the window system, for example when a minimized window is
  // restored. Running FormShow for them would reload the document and lose what was typed.
  if (e->spontaneous()) return;
  FormShow();
  // FormActivate: the hints of a new purchase and a new correction, while
  // the editor is still up (the editor is kept between uses; a hint for a
  // closed one would come up over whatever the user does next).
  QTimer::singleShot(0, this, [this] {
    if (!NewDoc || !isVisible()) return;
    if (Tip == DocPurchase) ShowHintPage(10, false);
    if (Tip == DocCorrection) ShowHintPage(8, false);
  });
}

// The combo box holds its items in the order of podrList_, so its index serves as the index into
// the list. With nothing selected the result is empty.
QString TFormDocEdit::CurrentPodrId() const {
  const int i = cbPodr->currentIndex();
  return i >= 0 && i < podrList_.Count() ? podrList_.GetId(i) : QString();
}

void TFormDocEdit::FormShow() {
  // Stays set until the whole form is filled, so that cell, selection and date signals neither
  // mark changes nor query the goods. SetRow restores the value it found, so the calls inside do
  // not end this early.
  filling_ = true;
  // Made anew for each showing and destroyed in FormClose, so scans reach AddByScan only while a
  // document is open.
  Scanner = std::make_unique<TScanner>(this, [this](const QString& code) { AddByScan(code); });
  shown_ = true;
  FindText.clear();
  stored_ = TDocRecord();
  grid->setRowCount(0);
  PostavId.clear();
  edPostav->clear();
  licIds_.clear();
  cbLic->clear();
  QString podr = PodrId, podrPol;
  QString licId;
  // An id that cannot be loaded falls into the branch for a new document, just like an empty one.
  // Here the organisation and kind are taken from the stored record and replace what the caller
  // set.
  if (!DocId.isEmpty() && LoadDocument(DocId, stored_)) {
    LoadDocSettings(DocId, DocSettings);
    Org.ID = stored_.org;
    Tip = stored_.tip;
    edNum->setText(stored_.num);
    edDate->setDate(UnixToDate(stored_.date));
    edTTN->setText(stored_.ttn);
    PostavId = stored_.postav;
    if (!PostavId.isEmpty()) {
      TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM postav WHERE id=%s", {PostavId});
      if (!q->IsEmpty()) {
        q->First();
        edPostav->setText(q->FieldByName("name").AsString());
      }
    }
    podr = stored_.podr;
    podrPol = stored_.podrPol;
    licId = stored_.lic;
    Itogo = stored_.itogo;
    // A copy takes over the header and lines but counts as new: SaveDoc then passes an empty id
    // and no stored record, so the source document is not overwritten. DocId still names the
    // source until that save.
    if (CopyDoc) {
      setWindowTitle(QStringLiteral("Новый документ. ") + Org.NAME);
      NewDoc = true;
      edDate->setDate(NowLocal().date());
    } else {
      setWindowTitle(QStringLiteral("Редактирование документа. ") + Org.NAME);
      NewDoc = false;
    }
    SetRows(DocRowsFromLines(stored_.lines));
  } else {
    // A new empty document (documents made from EGAIS data start here too).
    DocId.clear();
    InitDocSettings(DocSettings);
    NewDoc = true;
    setWindowTitle(QStringLiteral("Новый документ. ") + Org.NAME);
    edNum->setText(QStringLiteral("б/н"));
    edTTN->clear();
    edDate->setDate(NowLocal().date());
    Itogo = 0;
    FillFromEgaisSources();
  }
  // Must follow the loading above, which may have changed Org.ID; otherwise the list would belong
  // to another organisation and the stored subdivisions would not be found in it.
  podrList_.Load(Org.ID);
  QStringList items;
  podrList_.FillItems(items, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
  for (QComboBox* c : {cbPodr, cbPodrPol}) {
    c->clear();
    c->addItems(items);
  }
  // An id not in the list leaves the box with no selection rather than on some other subdivision;
  // ValidateDoc then passes it on as not chosen.
  auto select = [this](QComboBox* c, const QString& id) {
    int found = -1;
    for (int i = 0; i < podrList_.Count(); ++i)
      if (podrList_.GetId(i) == id) found = i;
    c->setCurrentIndex(found);
  };
  select(cbPodr, podr);
  select(cbPodrPol, podrPol);
  if (Tip == DocPurchase) FillLicences(licId);
  // Needs Tip, NewDoc, stored_ and the grid's lines to be in place, since it decides from them
  // what to show.
  ApplyKind();
  ShowTotal();
  edNum->setFocus();
  // Reset only after all the filling, so the document starts as unchanged. Edits made from here on
  // are what done asks about.
  HeaderModified = GridModified = SettingsChanged = false;
  // A mark that differs from the id of a line and from the empty id alike. With an empty value
  // instead, gridSelection would take a document without lines for already shown and leave the
  // previous goods in the details.
  InfoGoodsId = QStringLiteral("!");
  if (grid->rowCount() > 0) SelectLine(0);
  filling_ = false;
  // The selection made above was ignored because filling_ was still set, so the details are loaded
  // here, once.
  gridSelection();
}

void TFormDocEdit::ApplyKind() {
  lbHeader->setText(GetDocTipName(Tip));
  lbTTN->setVisible(Tip == DocPurchase);
  edTTN->setVisible(Tip == DocPurchase);
  const bool postav = Tip == DocPurchase || Tip == DocReturnToSupplier;
  lbPostav->setVisible(postav);
  edPostav->setVisible(postav);
  edPostavButton->setVisible(postav);
  lbLic->setVisible(Tip == DocPurchase);
  cbLic->setVisible(Tip == DocPurchase);
  lbPodrPol->setVisible(Tip == DocTransfer);
  cbPodrPol->setVisible(Tip == DocTransfer);
  grid->setColumnHidden(dcGtd, Tip != DocPurchase);
  // The column is offered for a new correction; for a stored one it appears only if at least one
  // of its lines has amount_buh. Lines coming from RestsNode1 or RestsNode2 hide it in either
  // case.
  bool buh = Tip == DocCorrection;
  if (buh && !NewDoc && !stored_.id.isEmpty()) {
    buh = !dm->GetFirstValueFmt("SELECT id FROM doc_table WHERE doc=%s AND NOT amount_buh IS NULL", {stored_.id},
                                QString())
               .isEmpty();
  }
  if (RestsNode1 || RestsNode2) buh = false;
  grid->setColumnHidden(dcAmountBuh, !buh);
  const bool right = postav || Tip == DocTransfer;
  PanelRight->setVisible(right);
  if (right) {
    const int w = width();
    // A width remembered from a larger window may not fit now: 700 is used at a width of 1000, but
    // at 800 the limit is 599 and the panes are halved.
    if (panelWidth_ >= 351 && panelWidth_ <= w - 201)
      Splitter1->setSizes({panelWidth_, w - panelWidth_});
    else
      Splitter1->setSizes({w / 2, w / 2});
  }
  // Corrections can be filled at any time, the other kinds listed only while they have no lines.
  // This is decided when the form is shown, so lines added later do not hide the buttons.
  const bool autoFill =
      Tip == DocCorrection ||
      ((Tip == DocSale || Tip == DocOtherIncome || Tip == DocOtherOutcome || Tip == DocTransfer) && grid->rowCount() == 0);
  for (QPushButton* b : {btnAuto, btnAutoInfo, btnAutoOption}) b->setVisible(autoFill);
}

void TFormDocEdit::FormClose() {
  // Clears what a caller set for this one showing, so the next document does not inherit a source
  // act or the copy mode. The node pointers are only dropped, not deleted.
  CopyDoc = false;
  PodrId.clear();
  TtnId.clear();
  ChargeOnActId.clear();
  ShopWriteOffActId.clear();
  WriteOffActId.clear();
  RestsNode1 = RestsNode2 = nullptr;
  SoldGoods = nullptr;
  AutoConfirm = false;
  InfoGoodsId.clear();
  Scanner.reset();
}

void TFormDocEdit::done(int r) {
  // Read first, while the panel is still on screen. For kinds without the right panel the left
  // pane has no meaningful width, so the remembered one is kept.
  if (PanelRight->isVisible()) panelWidth_ = Splitter1->sizes().value(0);
  // Both ways of closing end here. Returning without calling QDialog::done keeps the window open,
  // which is how a missing right, a failed save or an unconfirmed closing lets the user carry on.
  if (r == Accepted) {
    if (!HasRight(RightDoc)) {
      ShowMsg(QStringLiteral("У выбранного пользователя нет прав на изменение документа! Нажмите кнопку Закрыть"));
      return;
    }
    // Accepting saves even when nothing was changed, so the checks in ValidateDoc apply to every
    // accepted document.
    if (!SaveDoc()) return;
  } else if ((HeaderModified || GridModified) && HasRight(RightDoc)) {
    if (!ConfirmSaveChanges([this] { return SaveDoc(); }, QStringLiteral("Сохранить изменения?"))) return;
    // A document saved on the way out counts as saved.
    if (!HeaderModified && !GridModified && !DocId.isEmpty() && !NewDoc) r = Accepted;
  }
  FormClose();
  SaveLayout();
  QDialog::done(r);
}

// ---------------------------------------------------------------------------
// Lines as texts.

TDocRows TFormDocEdit::Rows() const {
  // Returns a copy: a change to it reaches the grid only through SetRow or SetRows. A cell that
  // has no item keeps the text EmptyDocRow gives it.
  TDocRows rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    TDocRow row = EmptyDocRow();
    for (int c = 0; c < DocColumnCount; ++c)
      if (auto* it = grid->item(r, c)) row[c] = it->text();
    rows << row;
  }
  return rows;
}

void TFormDocEdit::SetRow(int r, const TDocRow& cells) {
  // Writing texts, flags or data raises cellChanged, and CellChanged would call SetRow again. The
  // old value is restored instead of false because FormShow calls this with the flag already set.
  const bool was = filling_;
  filling_ = true;
  for (int c = 0; c < DocColumnCount; ++c) {
    auto* it = grid->item(r, c);
    if (!it) {
      it = new QTableWidgetItem();
      // The number, name and amount_buh cells cannot be typed into; the name changes through the
      // goods chooser, which sets the id along with it.
      if (c == dcNum || c == dcName || c == dcAmountBuh) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
      if (c >= dcAmountBuh && c <= dcSum) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c, it);
    }
    if (it->text() != cells.value(c)) it->setText(cells.value(c));
    // What a refused entry gives the cell back.
    if (c == dcAmount || c == dcPrice || c == dcSum) it->setData(kTakenRole, cells.value(c));
  }
  filling_ = was;
}

void TFormDocEdit::SetRows(const TDocRows& rows) {
  grid->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) SetRow(r, rows[r]);
}

// The result is -1 for a grid without lines or without a current cell, so callers must test it
// before indexing Rows.
int TFormDocEdit::CurrentLine() const { return grid->rowCount() ? grid->currentRow() : -1; }

void TFormDocEdit::SelectLine(int row, int col) {
  if (row < 0 || row >= grid->rowCount()) return;
  grid->setCurrentCell(row, col);
}

void TFormDocEdit::CellChanged(int row, int col) {
  if (filling_) return;
  TDocRows rows = Rows();
  // EnterDocCell works on a copy of the row. If it refuses the text, the cell returns to the one
  // saved under kTakenRole: with 5 taken before, a refused entry shows 5 again and GridModified
  // stays as it was.
  const QString refusal = EnterDocCell(rows[row], col, rows[row][col]);  // gridValidateEntry
  if (!refusal.isEmpty()) {
    QTableWidgetItem* it = grid->item(row, col);
    filling_ = true;
    it->setText(it->data(kTakenRole).toString());
    filling_ = false;
    ShowMsg(refusal);
    SelectLine(row, col);
    return;
  }
  GridModified = true;
  // The whole row goes back, not just the cell, so anything else EnterDocCell changed in it is
  // shown too. This also makes the accepted text the one a later refusal restores.
  SetRow(row, rows[row]);
  ShowTotal();  // gridEditingDone
}

void TFormDocEdit::RenumberRows() {
  TDocRows rows = Rows();
  RenumberDocRows(rows);
  for (int r = 0; r < rows.size(); ++r) SetRow(r, rows[r]);
}

void TFormDocEdit::ShowTotal() {
  // Also sets Itogo, the figure SaveDoc stores, so it has to run after each change of the lines.
  Itogo = DocLinesTotal(Rows()).ToDouble();
  stItogo->setText(FormatNumberGrouped(2, Itogo));
}

// ---------------------------------------------------------------------------
// Header.

void TFormDocEdit::edNumChange() {
  if (!filling_) HeaderModified = true;
}

void TFormDocEdit::EnterHeader(QObject* from) {
  QWidget* next = nullptr;
  // Skips the fields that ApplyKind hides and jumps to the next one that matters for the kind,
  // ending at the button that adds a line. Where no target is named, the ordinary tab order
  // decides.
  if (from == cbPodr) {
    if (Tip == DocPurchase) next = edTTN;
    else if (Tip == DocReturnToSupplier) next = edPostav;
    else if (Tip == DocTransfer) next = cbPodrPol;
  } else if ((from == edPostav && Tip == DocReturnToSupplier) || (from == cbPodrPol && Tip == DocTransfer) ||
             from == cbLic) {
    next = Button1;
  }
  if (next) next->setFocus();
  else focusNextChild();
}

void TFormDocEdit::edPostavButtonClick() {
  TKontr k;
  k.ID = PostavId;
  if (!ChoosePostav(k)) return;
  PostavId = k.ID;
  edPostav->setText(KontrToText(k));
  HeaderModified = true;
  // Licences belong to the supplier, so the old choice cannot stay; the empty id selects the first
  // licence of the new one.
  FillLicences(QString());
}

void TFormDocEdit::FillLicences(const QString& licId) {
  cbLic->clear();
  licIds_.clear();
  if (PostavId.isEmpty()) return;
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM POSTAV_LIC WHERE POSTAV=%s", {PostavId});
  int sel = -1;
  for (q->First(); !q->Eof(); q->Next()) {
    cbLic->addItem(Format("%s от %s по %s", {q->FieldByName("ser").AsString(),
                                            UnixToDateText(q->FieldByName("begin").AsLargeInt()),
                                            UnixToDateText(q->FieldByName("end").AsLargeInt())}));
    licIds_ << q->FieldByName("id").AsString();
    if (!licId.isEmpty() && licIds_.last() == licId) sel = int(licIds_.size()) - 1;
  }
  // An empty id selects the first licence, if there is one; an id that is not found leaves nothing
  // selected. licIds_ runs parallel to the items of the box, and SaveDoc relies on equal indexes.
  cbLic->setCurrentIndex(licId.isEmpty() ? (licIds_.isEmpty() ? -1 : 0) : sel);
}

bool TFormDocEdit::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (o == grid) {  // gridKeyDown
    const int row = grid->currentRow(), col = grid->currentColumn();
    const bool last = row == grid->rowCount() - 1;
    // Typing in the name column opens the chooser; the typed character itself is not passed on to
    // it.
    if (row >= 0 && col == dcName && !k->text().isEmpty() && k->text()[0].isPrint() &&
        !(k->modifiers() & Qt::ControlModifier)) {
      ChooseGoodsForRow(QString());
      return true;
    }
    // Escape here removes the last line if it is still blank. The key is consumed even when the
    // line stays, because QDialog would otherwise treat it as closing the window.
    if (row >= 0 && col == dcName && last && k->key() == Qt::Key_Escape) {
      if (IsBlankDocRow(Rows().value(row))) {
        grid->removeRow(row);
        ShowTotal();
      }
      return true;
    }
    // Enter in the last editable cell of the last line starts a new line, so lines can be entered
    // one after another from the keyboard.
    if (enter && !(k->modifiers() & Qt::ControlModifier) && last && col == LastEditableColumn()) {
      AddRow(QString());
      return true;
    }
    return QDialog::eventFilter(o, e);
  }
  if (o == edPostav && !k->text().isEmpty() && k->text()[0].isPrint() && !(k->modifiers() & Qt::ControlModifier)) {
    edPostavButtonClick();  // edPostavKeyDown
    return true;
  }
  if (enter && !(k->modifiers() & Qt::ControlModifier)) {  // edNumKeyPress
    EnterHeader(o);
    return true;
  }
  return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Lines.

void TFormDocEdit::AddRow(const QString& barcodeFilter) {
  // The line is inserted and made current before the chooser opens, because ChooseGoodsForRow
  // works on the current line. Cancelling takes it out again and leaves GridModified alone. The
  // final SelectLine does nothing if the grid ended up empty.
  const int r = grid->rowCount();
  grid->insertRow(r);
  TDocRow row = EmptyDocRow();
  row[dcNum] = QString::number(r + 1);
  row[dcAmount] = QStringLiteral("1");
  SetRow(r, row);
  SelectLine(r, dcName);
  if (!ChooseGoodsForRow(barcodeFilter)) {
    grid->removeRow(r);
  } else {
    GridModified = true;
  }
  SelectLine(grid->rowCount() - 1);
  gridSelection();
}

void TFormDocEdit::SetGoodsOnRow(int r, const TGoods& g) {
  TDocRows rows = Rows();
  TDocRow& row = rows[r];
  const QString before = row[dcId];
  row[dcName] = g.NAME;
  // Kinds from DocSale upwards take the price from the goods card. The lower ones ask for the last
  // purchase price, but only with a supplier chosen and when the goods really changed, so choosing
  // the same goods again keeps a price typed by hand.
  if (Tip >= DocSale) {
    row[dcPrice] = StoredNumberText(g.PRICE);
  } else if (!PostavId.isEmpty() && g.ID != before) {
    row[dcPrice] = GetLastPurchasePrice(PostavId, DateToUnix(edDate->date()), NewDoc ? QString() : DocId, g.ID);
  }
  double price = 0, amount = 0;
  // Price 12.5 and amount 3 give 37.5. If either text is not a number the sum is left blank rather
  // than keeping that of the previous goods.
  row[dcSum] = TryTextToFloat(row[dcPrice], price) && TryTextToFloat(row[dcAmount], amount)
                   ? FloatToStr2(price * amount)
                   : QString();
  row[dcId] = g.ID;
  row[dcVid] = g.VID;
  SetRow(r, row);
  ShowTotal();
}

bool TFormDocEdit::ChooseGoodsForRow(const QString& barcodeFilter) {
  const int r = CurrentLine();
  if (r < 0) return false;
  TGoodsChoiceArgs a{barcodeFilter, Rows()[r][dcId], Org.ID, CurrentPodrId()};
  TGoods g;
  if (!ChooseGoods(a, g)) return false;
  SetGoodsOnRow(r, g);
  GridModified = true;
  grid->setFocus();
  // Forces the details to be read again even if the same goods were chosen, since the card may
  // have been edited in the meantime.
  InfoGoodsId = QStringLiteral("!");
  gridSelection();
  return true;
}

void TFormDocEdit::gridButtonClick() { ChooseGoodsForRow(QString()); }

void TFormDocEdit::Button2Click() {
  const int r = CurrentLine();
  if (r < 0) {
    ShowMsg(QStringLiteral("В документе нет строк!"));
    return;
  }
  if (!AskYesNoFmt("Удалить строку № %d?", r + 1)) return;
  grid->removeRow(r);
  GridModified = true;
  RenumberRows();
  ShowTotal();
  gridSelection();
}

void TFormDocEdit::gridSelection() {
  if (filling_) return;
  const int r = CurrentLine();
  const QString id = r >= 0 ? Rows()[r][dcId] : QString();
  // Moving between cells of one line, or between lines with the same goods, ends here without a
  // query.
  if (id == InfoGoodsId) return;
  InfoGoodsId = id;
  for (QLineEdit* e : Edit) e->clear();
  if (id.isEmpty()) return;
  // The left join keeps goods without a producer, whose first three fields are then blank. The
  // column order is that of the Edit fields.
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT proizv.name AS name_1, proizv.inn, proizv.kpp, goods.barcode, goods.code, goods.vid, goods.volume, "
      "goods.alccode, goods.price FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id WHERE goods.id=%s",
      {id});
  if (q->IsEmpty()) return;
  q->First();
  for (int i = 0; i < 9; ++i) Edit[i]->setText(q->Field(i).AsString());
}

// ---------------------------------------------------------------------------
// Scanning, typed codes, find.

void TFormDocEdit::AddByScan(const QString& scanned) {
  if (scanned.isEmpty()) return;
  QString code = scanned;
  TGoods g;
  ClearGoods(g);
  const int kind = GetCodeKind(code);
  bool found = false;
  if (kind == ckExciseOld || kind == ckExciseNew) {
    found = GetGoodsByMarkOrAlccode(code, g);
  } else {
    code = GetCodeGtin(code);
    g.BARCODE = code;
    const int n = CountGoodsByBarcode(code);
    // Several goods share the barcode, so the user picks among them in a chooser filtered by it.
    // This path adds a separate line instead of going through AddGoodsUnit.
    if (n > 1) {
      AddRow(code);
      return;
    }
    if (n == 1) found = GetGoodsByBarcode(code, g);
  }
  if (!found) {
    if (!AskYesNoFmt("Товар с штрихкодом %s не найден!  Создать новый?", code)) return;
    TFormGoodsEdit* card = FormGoodsEdit();
    // The new card starts from what the scan gave: an excise code goes into ALCCODE with the
    // barcode emptied, any other code stays as the barcode. The empty id marks the card as new,
    // and the goods are read back by the id it has after saving.
    card->Goods = g;
    card->Goods.ID.clear();
    if (kind == ckExciseOld || kind == ckExciseNew) {
      card->Goods.ALCCODE = code;
      card->Goods.BARCODE.clear();
    }
    card->GroupId.clear();
    card->GroupName.clear();
    if (ExecDialog(*card) != QDialog::Accepted || card->Goods.ID.isEmpty()) return;
    g = dm->GetGoods(card->Goods.ID);
  }
  TDocRows rows = Rows();
  // Returns the index of the line that took the unit. It may lie just past the grid: with 3 lines
  // an index of 3 means a new line, so the grid grows to 4 before SetRow writes to it.
  const int r = AddGoodsUnit(rows, g, Tip, PostavId, DateToUnix(edDate->date()), NewDoc ? QString() : DocId);
  if (r >= grid->rowCount()) grid->setRowCount(r + 1);
  SetRow(r, rows[r]);
  GridModified = true;
  SelectLine(r);
  ShowTotal();
  gridSelection();
}

void TFormDocEdit::btnBarCodeClick() {
  AddByScan(InputText(QStringLiteral("Введите штрихкод или сканируйте марку"), QString()));
}

void TFormDocEdit::btnBC_setClick() { (void)ShowScannerSetup(false, false); }

void TFormDocEdit::Button3Click() {
  const QString typed = InputText(QStringLiteral("Введите наименование, штрихкод или марку"), QString());
  if (typed.isEmpty()) return;
  const TDocFind f = MakeDocFind(typed);
  // The search starts from the first line, wherever the cursor stands. FindText is handed over as
  // the text SpeedButton1Click continues with.
  const int r = FindDocRow(Rows(), 0, f, FindText);
  if (r < 0) {
    ShowMsgFmt("Значение %s не найдено!", f.text);
    return;
  }
  SelectLine(r);
}

void TFormDocEdit::btnTagsClick() {
  QList<qint64> ids;
  for (const TDocRow& row : Rows()) {
    bool ok = false;
    // Lines without goods have an empty id, which does not convert to a number, and are left out
    // of the printing.
    const qint64 id = row.value(dcId).toLongLong(&ok);
    if (ok) ids << id;
  }
  TTags::PrintGoodsTags(ids, QString());
}

void TFormDocEdit::SpeedButton1Click() {
  if (FindText.isEmpty()) {
    Button3Click();
    return;
  }
  // Starts below the current line, so repeated presses walk down the matches; with no current
  // line, -1 + 1 starts at the top. It does not wrap round.
  const int r = FindNextDocRow(Rows(), CurrentLine() + 1, FindText);
  if (r < 0) {
    ShowMsg(QStringLiteral("Значение ниже не найдено!"));
    return;
  }
  SelectLine(r);
}

void TFormDocEdit::btnAutoOptionClick() {
  TFormDocSettings dlg(this);
  dlg.SetUp(NewDoc ? QString() : DocId, Tip == DocCorrection, DocSettings);
  if (ExecDialog(dlg) != QDialog::Accepted) return;
  DocSettings = dlg.Settings();
  // The settings are so far changed only in memory; this flag makes SaveDoc pass them on to
  // SaveDocument together with the document.
  SettingsChanged = true;
  if (grid->rowCount() > 0 && AskYesNo(QStringLiteral("Очистить табличную часть для заполнения с новыми параметрами?"))) {
    grid->setRowCount(0);
    GridModified = true;
    ShowTotal();
    gridSelection();
  }
  if (Tip == DocCorrection) grid->setColumnHidden(dcAmountBuh, DocSettings.AmountVar == 2);
}

// ---------------------------------------------------------------------------
// Checks and saving.

bool TFormDocEdit::ValidateDoc() {
  TDocHeaderInput h;
  h.tip = Tip;
  h.num = edNum->text();
  h.podrChosen = cbPodr->currentIndex() >= 0;
  h.podrPolChosen = cbPodrPol->currentIndex() >= 0;
  h.postav = PostavId;
  h.ttn = edTTN->text();
  TDocRows rows = Rows();
  const TDocCheck c = CheckDocument(h, rows);
  // CheckDocument may alter the rows it is given, so they are written back to the grid before any
  // message, and the user sees the lines as they were checked.
  for (int r = 0; r < rows.size(); ++r) SetRow(r, rows[r]);
  if (!c.message.isEmpty()) {
    ShowMsg(c.message);
    // The check names the field by its object name, so renaming a widget in the constructor would
    // silently lose this focus.
    if (!c.focus.isEmpty())
      if (auto* w = findChild<QWidget*>(c.focus)) w->setFocus();
    if (c.row >= 0) SelectLine(c.row);
  }
  // The message and ok are independent: a message alone does not stop the saving.
  return c.ok;
}

bool TFormDocEdit::SaveDoc() {
  if (!ValidateDoc()) {
    ShowMsg(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  const QDate date = edDate->date();
  if (!date.isValid()) {
    ShowMsg(QStringLiteral("Неверная дата!"));
    edDate->setFocus();
    return false;
  }
  TDocRecord d;
  d.id = NewDoc ? QString() : DocId;
  d.tip = Tip;
  d.org = Org.ID;
  d.num = edNum->text();
  d.date = DateToUnix(date);
  d.podr = CurrentPodrId();
  // The licence and the receiving subdivision are stored only for the kind that shows them; for
  // other kinds they are empty whatever the hidden boxes hold.
  d.lic = Tip == DocPurchase && cbLic->currentIndex() >= 0 ? licIds_.value(cbLic->currentIndex()) : QString();
  d.podrPol = Tip == DocTransfer && cbPodrPol->currentIndex() >= 0 ? podrList_.GetId(cbPodrPol->currentIndex())
                                                                    : QString();
  d.postav = PostavId;
  d.ttn = edTTN->text();
  // The total is taken anew here because ValidateDoc may have rewritten the lines since it was
  // last counted.
  ShowTotal();
  d.itogo = Itogo;
  d.ttnId = TtnId;
  d.lines = DocLinesFromRows(Rows(), DocSettings.AmountVar);
  QString conflict;
  // A new document, copies included, is passed without a stored record, and the settings go along
  // only if they were changed. On a conflict nothing in the form's state is marked as saved.
  if (!SaveDocument(d, NewDoc ? nullptr : &stored_, SettingsChanged ? &DocSettings : nullptr, &conflict)) {
    ShowMsg(QStringLiteral("На эту дату уже есть документ ввода остатков по товару ") + conflict);
    // Moves to the line of the conflicting goods and leaves its name as the search text, so the
    // find-next button looks for further lines with it.
    FindText = conflict.toUpper();
    const int r = FindNextDocRow(Rows(), 0, FindText);
    if (r >= 0) SelectLine(r);
    return false;
  }
  // From here the window edits the stored document: a second save updates it instead of creating
  // another, and done relies on these values to report the document as saved.
  DocId = d.id;
  stored_ = d;  // a later save in this showing edits what is stored now
  NewDoc = false;
  CopyDoc = false;
  HeaderModified = GridModified = SettingsChanged = false;
  return true;
}
