/*
 * Collects marks in a table, sends them as one query and shows the stored answer in the same
 * window. Id decides the mode: while it is empty scans add rows, and once it is set they only look
 * rows up. A successful send fills Id and switches to the answer, which is read back from the
 * database. The scanner exists from FormShow until done, so FormShow must run before each showing.
 */
#include "egais/marks/forms/queryfilter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "egais/marks.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// colMinus is never visible: ShowResult puts "-" there for a mark off the balance, and the
// delegate reads it to choose the picture.
enum { colPic, colMark, colMinus };

// The result picture: "st_stop" for a mark not on the balance, else "st_ok".
class TResultDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class paints first, so the selection background lies under the picture. The choice
  // depends on another column of the same row, which is why it is looked up through the model.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != colPic) return;
    const bool stop = index.model()->index(index.row(), colMinus).data().toString() == QLatin1String("-");
    QPixmap pic = GetCachedPicture(stop ? QStringLiteral("st_stop") : QStringLiteral("st_ok"));
    // The picture is a little larger than the 30-pixel column.
    if (pic.width() > option.rect.width() - 2 || pic.height() > option.rect.height() - 2)
      pic = pic.scaled(option.rect.size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawPixmap(option.rect.left() + (option.rect.width() - pic.width()) / 2,
                        option.rect.top() + (option.rect.height() - pic.height()) / 2, pic);
  }
};

}  // namespace

TFormQueryFilter::TFormQueryFilter(TUTM& utm, QWidget* parent) : QDialog(parent), utm_(utm) {
  setObjectName(QStringLiteral("FormQueryFilter"));
  setWindowTitle(QStringLiteral("Проверка марок на остатках ЕГАИС"));
  auto* root = new QVBoxLayout(this);
  Grid = new QTableWidget(0, 3, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Марка"), QString()});
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setColumnWidth(colPic, 30);
  Grid->setColumnHidden(colMinus, true);
  Grid->horizontalHeader()->setSectionResizeMode(colMark, QHeaderView::Stretch);
  Grid->setTextElideMode(Qt::ElideNone);
  // The view does not take ownership of a delegate, so the form is its parent and deletes it.
  Grid->setItemDelegate(new TResultDelegate(this));
  root->addWidget(Grid, 1);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  root->addWidget(Label1);
  auto* bottom = new QHBoxLayout;
  btnBC_input = MakeNamedButton(this, "btnBC_input", QStringLiteral("Ввести штрихкод"));
  btnBC_set = MakeNamedButton(this, "btnBC_set", QStringLiteral("Настройки сканера"));
  btnSend = MakeNamedButton(this, "btnSend", QStringLiteral("Запросить"));
  ButtonClose = MakeNamedButton(this, "ButtonClose", QStringLiteral("Закрыть"));
  bottom->addWidget(btnBC_input);
  bottom->addWidget(btnBC_set);
  bottom->addStretch(1);
  bottom->addWidget(btnSend);
  bottom->addWidget(ButtonClose);
  root->addLayout(bottom);
  SetButtonGlyphs(this, {{"btnBC_input", "barcode1"}, {"btnBC_set", "settings"}});
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
  connect(btnBC_input, &QPushButton::clicked, this, [this] { btnBC_inputClick(); });
  connect(btnBC_set, &QPushButton::clicked, this, [] { ShowScannerSetup(false, false); });
  resize(1000, 520);
  // Comes after the default resize, which would otherwise override the stored size.
  TSettingsForms::LoadFormSize(this);
}

// A form that was never shown must not overwrite the stored size.
TFormQueryFilter::~TFormQueryFilter() {
  if (shown_) TSettingsForms::SaveFormSize(this);
}

// Id has to be set beforehand. The collecting branch also undoes what ShowResult changed, the
// hidden button and the visible picture column, because the form is reused.
void TFormQueryFilter::FormShow() {
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedMark(code); });
  if (!Id.isEmpty()) {
    ShowResult();
  } else {
    btnSend->show();
    Grid->setColumnHidden(colPic, true);
    Grid->setRowCount(0);
    Label1->setText(QStringLiteral("Используйте сканер штрихкода для добавления акцизной марки"));
  }
  shown_ = true;
}

// Rebuilds the table from the stored answer of query Id and raises when that row does not exist.
// It can run straight after a send, so it replaces the collected rows.
void TFormQueryFilter::ShowResult() {
  TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM utm_queries WHERE id=%s", {Id});
  if (q->IsEmpty()) throw Exception(QStringLiteral("Запрос не найден в базе данных. Id:") + Id);
  q->First();
  RegisterUtmReplyNodes();
  const std::unique_ptr<TNode> tree =
      TNode::CreateFromBlob(TNodeClass("TN_ReplyFilter"), q->Field(0).AsBlob(), false, false);
  Grid->setColumnHidden(colPic, false);
  Grid->setRowCount(0);
  const QList<TNode*> marks =
      utmdoc::ChildrenNamed(tree->FindNode(QStringLiteral("ns:Document/ns:ReplyFilter")), QStringLiteral("bc"));
  Grid->setRowCount(int(marks.size()));
  for (int r = 0; r < marks.size(); ++r) {
    const QString text = marks[r]->Text;
    // A leading "-" marks a code that is not on the balance. It is cut off for display, so "-ABC"
    // becomes "ABC" plus a hidden "-", and a later scan of "ABC" still matches by text.
    const bool minus = text.startsWith(QLatin1Char('-'));
    Grid->setItem(r, colPic, new QTableWidgetItem);
    Grid->setItem(r, colMark, new QTableWidgetItem(minus ? text.mid(1) : text));
    Grid->setItem(r, colMinus, new QTableWidgetItem(minus ? QStringLiteral("-") : QString()));
  }
  // A shown answer cannot be sent again; FormShow brings the button back for a new query.
  btnSend->hide();
  Label1->setText(QStringLiteral("Используйте сканер штрихкода для поиска акцизной марки"));
}

// The length is tested on the raw text, before the keyboard layout is corrected. The corrected
// text is what the table holds, so duplicates and searches compare like with like.
void TFormQueryFilter::AddScannedMark(const QString& text) {
  if (text.isEmpty()) return;
  if (text.size() < 68) {
    ShowMsg(QStringLiteral("Сканируйте марку!"));
    return;
  }
  const QString mark = FixMarkLayout(text);
  for (int r = 0; r < Grid->rowCount(); ++r) {
    const QTableWidgetItem* item = Grid->item(r, colMark);
    if (item && item->text() == mark) {
      Grid->setCurrentCell(r, colMark);
      // Finding the mark is the aim when an answer is shown, so the row is only selected; while
      // collecting, the same hit is a duplicate and is reported.
      if (Id.isEmpty()) ShowMsg(QStringLiteral("Эта марка уже есть в списке!"));
      return;
    }
  }
  if (!Id.isEmpty()) {
    ShowMsg(QStringLiteral("Такой марки в списке нет!"));
    return;
  }
  const int r = Grid->rowCount();
  Grid->setRowCount(r + 1);
  // btnSendClick reads this item without a null check, so a row added while collecting must have
  // its colMark cell filled.
  Grid->setItem(r, colMark, new QTableWidgetItem(mark));
  Grid->setCurrentCell(r, colMark);
}

// Typed text passes through the same checks as a scan; empty text is dropped silently.
void TFormQueryFilter::btnBC_inputClick() { AddScannedMark(InputText(QStringLiteral("Введите марку"), QString())); }

// Old messages are cleared first, so a failure shows just those of this send.
void TFormQueryFilter::btnSendClick() {
  ClearMessages();
  if (Grid->rowCount() == 0) {
    ShowMsg(QStringLiteral("Не заполнена таблица!"));
    return;
  }
  QStringList marks;
  for (int r = 0; r < Grid->rowCount(); ++r) marks << Grid->item(r, colMark)->text();
  // The query works on a copy of Id. After a failure Id stays empty, so the form goes on
  // collecting with its rows intact.
  QString id = Id;
  if (utm_.SaveQueryFilter(marks, id)) {
    Id = id;
    ShowResult();
  } else {
    ShowMessages(QStringLiteral("Не удалось отправить запрос в ЕГАИС"));
  }
}

// Returning without the base call keeps the dialog open. After a successful send Id is set and no
// question is asked.
void TFormQueryFilter::done(int r) {
  // Marks collected and not sent are lost on closing.
  if (Id.isEmpty() && Grid->rowCount() > 0 &&
      !AskYesNo(QStringLiteral("Закрыть форму без запроса (данные не сохранятся)?")))
    return;
  // The form object survives closing, so the scanner is released here; otherwise it would keep
  // delivering codes to a hidden window.
  scanner_.reset();
  QDialog::done(r);
}

// The form keeps the utm of the call that created it, which therefore has to outlive the form. Id
// comes before FormShow, which picks the mode by it.
void ShowQueryFilter(TUTM& utm, QWidget* parent, const QString& id) {
  static QPointer<TFormQueryFilter> form;
  if (!form) form = new TFormQueryFilter(utm, parent);
  form->Id = id;
  form->FormShow();
  ExecDialog(*form);
}
