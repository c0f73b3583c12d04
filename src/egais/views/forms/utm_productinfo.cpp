/*
 * Shows a product node with its producer and importer, lets it be edited in place, or imports it
 * into the goods directory. A caller sets Node, the mode and, for imports, the transport client on
 * the shared form; showing it copies the node into the fields, and closing it through done
 * validates them and writes them back. Format2, worked out from the node at each filling, decides
 * which fields can be edited, how the card is checked and how the import is made. Node and
 * transport client are borrowed and must stay alive while the dialog is open.
 */
#include "egais/views/forms/utm_productinfo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "egais/views/egais_cards.h"
#include "egais/egais_refs.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

TFormProductInfo* FormProductInfo() {
  // A single parentless form serves all callers. Node and Utm are plain pointers that closing does
  // not clear, so each use has to set them anew.
  static QPointer<TFormProductInfo> form;
  if (!form) form = new TFormProductInfo();
  return form;
}

TFormProductInfo::TFormProductInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormProductInfo"));
  setWindowTitle(QStringLiteral("Информация о товаре"));
  resize(680, 560);
  auto* l = new QVBoxLayout(this);
  // Takes the layout as a parameter because the main part and both tabs use it. Each field reports
  // to the same handler, so one Modified flag covers the whole card.
  auto edit = [this](QFormLayout* form, const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(label, e);
    connect(e, &QLineEdit::textChanged, this, &TFormProductInfo::Edit1Change);
    return e;
  };
  auto memo = [this](QFormLayout* form, const char* name) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(QString::fromLatin1(name));
    m->setMaximumHeight(70);
    form->addRow(QStringLiteral("Адрес"), m);
    connect(m, &QPlainTextEdit::textChanged, this, &TFormProductInfo::Edit1Change);
    return m;
  };
  auto* top = new QFormLayout;
  Edit1 = edit(top, "Edit1", QStringLiteral("Полное наименование"));
  Edit21 = edit(top, "Edit21", QStringLiteral("Краткое наименование:"));
  Edit2 = edit(top, "Edit2", QStringLiteral("AlcCode"));
  Edit3 = edit(top, "Edit3", QStringLiteral("Объем"));
  Edit4 = edit(top, "Edit4", QStringLiteral("Алкоголь"));
  Edit5 = edit(top, "Edit5", QStringLiteral("Код вида"));
  cbTip = new QComboBox(this);
  cbTip->setObjectName(QStringLiteral("cbTip"));
  // FormShow and Save translate by index: 0 is Packed, 1 is Unpacked, 2 is the blank entry for no
  // value. Reordering the items means changing both.
  cbTip->addItems({QStringLiteral("Упакованная"), QStringLiteral("Неупакованная"), QString()});
  top->addRow(QStringLiteral("Тип продукции:"), cbTip);
  connect(cbTip, &QComboBox::currentIndexChanged, this, &TFormProductInfo::Edit1Change);
  l->addLayout(top);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* f1 = new QFormLayout(TabSheet1);
  Edit6 = edit(f1, "Edit6", QStringLiteral("Наименование"));
  Edit7 = edit(f1, "Edit7", QStringLiteral("Полное наименование"));
  Edit8 = edit(f1, "Edit8", QStringLiteral("Идентификатор"));
  Edit13 = edit(f1, "Edit13", QStringLiteral("ИНН"));
  Edit12 = edit(f1, "Edit12", QStringLiteral("КПП"));
  Edit16 = edit(f1, "Edit16", QStringLiteral("ТС №"));
  Edit17 = edit(f1, "Edit17", QStringLiteral("Код страны"));
  Edit18 = edit(f1, "Edit18", QStringLiteral("Код региона"));
  Memo1 = memo(f1, "Memo1");
  PageControl1->addTab(TabSheet1, QStringLiteral("Производитель"));
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* f2 = new QFormLayout(TabSheet2);
  Edit9 = edit(f2, "Edit9", QStringLiteral("Наименование"));
  Edit10 = edit(f2, "Edit10", QStringLiteral("Полное наименование"));
  Edit11 = edit(f2, "Edit11", QStringLiteral("Идентификатор"));
  Edit14 = edit(f2, "Edit14", QStringLiteral("ИНН"));
  Edit15 = edit(f2, "Edit15", QStringLiteral("КПП"));
  Edit19 = edit(f2, "Edit19", QStringLiteral("Код страны"));
  Edit20 = edit(f2, "Edit20", QStringLiteral("Код региона"));
  Memo2 = memo(f2, "Memo2");
  PageControl1->addTab(TabSheet2, QStringLiteral("Импортер"));
  l->addWidget(PageControl1, 1);

  auto* buttons = new QHBoxLayout;
  ButtonImport = MakeNamedButton(this, "ButtonImport", QStringLiteral("Импорт"));
  ButtonImportAll = MakeNamedButton(this, "ButtonImportAll", QStringLiteral("Импорт всех"));
  ButtonOk = MakeNamedButton(this, "ButtonOk", QStringLiteral("ОК"));
  ButtonClose = MakeNamedButton(this, "ButtonClose", QStringLiteral("Закрыть"));
  // Without this, Enter in a field could press one of the buttons, such as an import.
  for (QPushButton* b : {ButtonImport, ButtonImportAll, ButtonOk, ButtonClose}) b->setAutoDefault(false);
  buttons->addWidget(ButtonImport);
  buttons->addWidget(ButtonImportAll);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOk);
  buttons->addWidget(ButtonClose);
  l->addLayout(buttons);
  connect(ButtonImport, &QPushButton::clicked, this, &TFormProductInfo::ButtonImportClick);
  connect(ButtonImportAll, &QPushButton::clicked, this, &TFormProductInfo::ButtonImportAllClick);
  connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormProductInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Skips shows caused by the window system, such as restoring from minimised, which would
  // otherwise replace unsaved typing with the node's values.
  if (!event->spontaneous()) FormShow();
}

void TFormProductInfo::FormShow() {
  if (!Node) {
    // Nothing to show: the window closes at once.
    QTimer::singleShot(0, this, [this] { reject(); });
    return;
  }
  // Setting the fields and the combo box fires their change signals; the flag keeps Edit1Change
  // from taking them for user edits.
  filling_ = true;
  Format2 = IsProductFormat2(Node);
  const TProductCardValues v = ReadProductCard(Node);
  Edit1->setText(v.FullName);
  Edit21->setText(v.ShortName);
  Edit2->setText(v.AlcCode);
  Edit3->setText(v.Capacity);
  Edit4->setText(v.AlcVolume);
  Edit5->setText(v.Kind);
  // Any unit type other than the two known ones selects the blank entry.
  cbTip->setCurrentIndex(v.UnitType == u"Packed" ? 0 : v.UnitType == u"Unpacked" ? 1 : 2);
  const bool hasProducer = ProductProducerNode(Node) != nullptr;
  const bool hasImporter = ProductImporterNode(Node) != nullptr;
  // Hiding a tab keeps its index, so 0 remains the producer and 1 the importer whichever of them
  // is present.
  PageControl1->setTabVisible(0, hasProducer);
  PageControl1->setTabVisible(1, hasImporter);
  // Paired by index with the value lists below, so both must change together. The numbering of the
  // fields is no guide: index 3 is Edit13 with the INN, index 4 is Edit12 with the KPP.
  const QList<QLineEdit*> producer{Edit6, Edit7, Edit8, Edit13, Edit12, Edit16, Edit17, Edit18};
  const QList<QLineEdit*> importer{Edit9, Edit10, Edit11, Edit14, Edit15, Edit19, Edit20};
  const TProductOrgValues& p = v.Producer;
  const QStringList pv{p.ShortName, p.FullName, p.FsrarId, p.Inn, p.Kpp, p.TsNum, p.Country, p.Region};
  for (int i = 0; i < producer.size(); ++i) producer[i]->setText(pv[i]);
  Memo1->setPlainText(p.Address);
  const TProductOrgValues& m = v.Importer;
  // One entry shorter than the producer's list, as the importer tab has no TsNum field: index 5 is
  // Country here but TsNum there.
  const QStringList mv{m.ShortName, m.FullName, m.FsrarId, m.Inn, m.Kpp, m.Country, m.Region};
  for (int i = 0; i < importer.size(); ++i) importer[i]->setText(mv[i]);
  Memo2->setPlainText(m.Address);
  filling_ = false;

  // Reaches the fields inside the tabs too, because findChildren searches recursively. It has to
  // run before the stricter rule for Edit18 and Edit20, which it would otherwise undo.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->setReadOnly(!EditMode);
  Memo1->setReadOnly(!EditMode);
  Memo2->setReadOnly(!EditMode);
  // The region codes are the register's only for format 2.
  Edit18->setReadOnly(!EditMode || !Format2);
  Edit20->setReadOnly(!EditMode || !Format2);
  // The unit type can be changed only for format 2; for the other format it is shown but locked
  // even in edit mode.
  cbTip->setEnabled(EditMode && Format2);
  ButtonOk->setVisible(EditMode);
  // The single import reads Node and not the fields, so it is offered only in view mode, where the
  // two cannot differ by unsaved typing.
  ButtonImport->setVisible(!EditMode);
  ButtonImportAll->setVisible(!EditMode);
  Modified = false;
}

void TFormProductInfo::keyPressEvent(QKeyEvent* event) {
  // QDialog would treat Escape as reject; in edit mode the key is swallowed, so leaving takes a
  // button or the window's own close control.
  if (EditMode && event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void TFormProductInfo::Edit1Change() {
  if (!filling_) Modified = true;
}

bool TFormProductInfo::Save() {
  TProductCardValues v;
  v.FullName = Edit1->text();
  v.ShortName = Edit21->text();
  v.AlcCode = Edit2->text();
  v.Capacity = Edit3->text();
  v.AlcVolume = Edit4->text();
  v.Kind = Edit5->text();
  const int tip = cbTip->currentIndex();
  // The reverse of the index choice in FormShow: the blank entry is saved as an empty unit type.
  v.UnitType = tip == 0 ? QStringLiteral("Packed") : tip == 1 ? QStringLiteral("Unpacked") : QString();
  // Filled by position, following the member order of TProductOrgValues: names, identifier, INN,
  // KPP, TsNum, country, region, address.
  v.Producer = {Edit6->text(), Edit7->text(), Edit8->text(), Edit13->text(), Edit12->text(),
                Edit16->text(), Edit17->text(), Edit18->text(), Memo1->toPlainText()};
  // The empty string holds the place of TsNum, which has no importer field. Leaving it out would
  // shift country, region and address by one member.
  v.Importer = {Edit9->text(), Edit10->text(), Edit11->text(), Edit14->text(), Edit15->text(),
                QString(),     Edit19->text(),  Edit20->text(), Memo2->toPlainText()};
  // Validation precedes the write, so a rejected card changes nothing in the node and the window
  // stays open.
  const QString error = CheckProductCard(v, Format2);
  if (!error.isEmpty()) {
    ShowMsg(error);
    return false;
  }
  SaveProductCard(*Node, v);
  Modified = false;
  return true;
}

bool TFormProductInfo::FormCloseQuery() {
  // Must come first: Save dereferences Node, and the close queued by FormShow for a missing
  // product has to pass unhindered.
  if (!Node) return true;
  if (result() == Accepted) return Save();
  if (Modified) return ConfirmSaveChanges([this] { return Save(); }, QStringLiteral("Сохранить изменения?"));
  return true;
}

void TFormProductInfo::done(int r) {
  // The result is stored before the query because FormCloseQuery uses it to tell OK from cancel.
  // If the query refuses, QDialog::done is not reached and the card stays open, still in edit
  // mode.
  setResult(r);
  if (!FormCloseQuery()) return;
  EditMode = false;
  QDialog::done(r);
}

void TFormProductInfo::ButtonImportClick() {
  if (!Node) return;
  // Drops earlier messages, so the list shown at the end belongs to this import.
  ClearMessages();
  bool unpacked = false;
  if (Format2) {
    // For format 2, anything but "Packed" counts as unpacked, a missing value included. For the
    // other format the flag stays false and no product name is stored.
    unpacked = Node->GetValue(QStringLiteral("UnitType")) != u"Packed";
    if (Utm) Utm->StoreProductName(*Node);
  }
  int factor = 1;
  QString goodsId;
  ImportEgaisProduct(Node, factor, Format2, goodsId, false, true, unpacked);
  ShowMessages(QString());
}

void TFormProductInfo::ButtonImportAllClick() {
  // Without a transport client the test stops here and the user is not even asked.
  if (!Utm ||
      !AskYesNo(QStringLiteral("Все товары из справочника, для которых есть информация из ЕГАИС, будут перезаписаны! "
                               "Продолжить?")))
    return;
  {
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    Utm->ImportReplyAP(nullptr, true);
  }
  ShowMessages(QStringLiteral("Импорт завершен!"));
}
