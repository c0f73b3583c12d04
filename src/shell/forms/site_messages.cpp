/*
 * Lists the messages of one organisation in a grid and shows the selected one as HTML below it.
 * Each showing reopens the shared list query for Org, selects the first row and starts an empty
 * ReadIds. Selecting a row records its id if the message is unread and loads its body into the
 * browser, which limits the resources that the HTML can pull in. Closing passes the collected ids
 * on to be marked as read. The caller has to set Org before showing the window, and dm must exist
 * before it is constructed.
 */
#include "shell/forms/site_messages.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/forms/query_model.h"
#include "services/forms/grid_utils.h"
#include "shell/lists.h"
#include "shell/site_messages.h"

namespace {

// The first column: the picture of an unread or a read message, centred.
class TReadIconDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain(option);
    initStyleOption(&plain, index);
    // The style still draws the background and the selection, but without the text, which would
    // otherwise show the raw value under the picture.
    plain.text.clear();
    QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    const QVariant read = index.data(Qt::EditRole);
    if (!read.isValid()) return;
    const QPixmap& picture =
        GetCachedPicture(read.toInt() == 0 ? QStringLiteral("st_new") : QStringLiteral("st_mail1"));
    // The pictures are larger than a row: scaled down to fit the cell.
    const QSize size = picture.size().boundedTo(option.rect.size() - QSize(4, 4));
    // A 64 by 64 picture in a 24 by 30 cell is bounded to 20 by 26 and, keeping its proportions,
    // drawn at 20 by 20. A picture smaller than the bounds keeps its size.
    QRect target(QPoint(0, 0), picture.size().scaled(size, Qt::KeepAspectRatio));
    target.moveCenter(option.rect.center());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, picture);
    painter->restore();
  }
};

// The vendor's HTML may name any resource; the browser would read a local
// path as a file (a device among them). Only the program's own resources
// and small inline images load. Everything else gets a value all the same:
// an empty one (or a null image) sends the name on to Qt's own loaders,
// which read local files, relative paths among them.
class TMessageBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  // Inline data is accepted for images only, so a data: style sheet gets the empty string. A qrc
  // name that yields nothing and an inline image that cannot be read both fall through to the last
  // line.
  QVariant loadResource(int type, const QUrl& name) override {
    const QString scheme = name.scheme().toLower();
    if (scheme == QLatin1String("qrc")) {
      const QVariant own = QTextBrowser::loadResource(type, name);
      if (!own.isNull()) return own;
    } else if (scheme == QLatin1String("data") && type == QTextDocument::ImageResource) {
      const QImage image = InlineImage(name);
      if (!image.isNull()) return image;
    }
    return type == QTextDocument::ImageResource ? QVariant(Placeholder()) : QVariant(QString());
  }

 private:
  static constexpr qsizetype kMaxInlineBytes = 1 << 20;
  static constexpr int kMaxInlineImageMegabytes = 16;  // decoded

  static QImage Placeholder() {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
  }

  static QImage InlineImage(const QUrl& url) {
    const QByteArray text = url.toEncoded();
    // A cheap bound before any decoding. Base64 adds about a third, so a full 1 MiB payload takes
    // some 1.4 million characters and passes the limit of 2097152; the exact check follows on the
    // decoded bytes.
    if (text.size() > kMaxInlineBytes * 2) return QImage();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) return QImage();
    // Percent escapes are undone first, since they may stand for characters of the base64 text
    // itself, such as %2B for a plus sign.
    QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    if (text.left(comma).toLower().endsWith(";base64")) payload = QByteArray::fromBase64(payload);
    if (payload.size() > kMaxInlineBytes) return QImage();
    // The buffer is not opened here: QImageReader opens a closed device itself. It reads from
    // payload directly, so payload must outlive it.
    QBuffer buffer(&payload);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMaxInlineImageMegabytes);
    return reader.read();
  }
};

}  // namespace

TFormSiteMessages::TFormSiteMessages(QWidget* parent)
    : QDialog(parent), sqMessages(dm->ListQuery(ListName::sqMessages)) {
  setObjectName(QStringLiteral("FormSiteMessages"));
  StringGrid1 = new QTableView(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->verticalHeader()->hide();
  model_ = new TQueryModel(sqMessages, this);
  model_->SetColumns({"read", "strdate", "theme"}, {" ", "Дата", "Тема сообщения"});
  BindQueryView(StringGrid1, model_);
  // A view does not take ownership of its delegate, so the grid is made its parent.
  StringGrid1->setItemDelegateForColumn(0, new TReadIconDelegate(StringGrid1));
  StringGrid1->setColumnWidth(0, 24);
  StringGrid1->setColumnWidth(1, 100);
  StringGrid1->setColumnWidth(2, 533);
  FitGridColumns(StringGrid1, model_->ColumnOf(QStringLiteral("theme")));
  // Connected after the model is bound, because a view gets a new selection model whenever its
  // model is set.
  connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { StringGrid1SelectCell(); });
  // A click on the row that is already current changes no row, so it is handled separately. For a
  // new row both signals may run the slot, which is harmless as an id is added only once.
  connect(StringGrid1, &QTableView::clicked, this, [this] { StringGrid1SelectCell(); });

  HtmlPanel1 = new TMessageBrowser(this);
  HtmlPanel1->setObjectName(QStringLiteral("HtmlPanel1"));
  // Links are ours to check: the browser neither follows nor opens them.
  HtmlPanel1->setOpenLinks(false);
  HtmlPanel1->setOpenExternalLinks(false);
  connect(HtmlPanel1, &QTextBrowser::anchorClicked, this, &TFormSiteMessages::HtmlPanel1HotClick);

  Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

  auto* root = new QVBoxLayout(this);
  root->addWidget(StringGrid1, 1);
  root->addWidget(HtmlPanel1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(Button1);
  root->addLayout(bottom);
  resize(700, 600);
}

// As a child the model would be deleted only in the base destructor. Deleting it here also removes
// it from the children, so it is not deleted twice.
TFormSiteMessages::~TFormSiteMessages() {
  // The model listens to the shared list: it goes first.
  delete model_;
}

void TFormSiteMessages::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore after minimising. Reloading
  // then would drop the ids collected so far.
  if (!event->spontaneous()) FormShow();
}

void TFormSiteMessages::FormShow() {
  ReadIds.clear();
  setWindowTitle(QStringLiteral("Сообщения для ") + Org.NAME);
  // Opened anew each time: the list may have grown or been read since.
  sqMessages.SetParam(QStringLiteral("org"), Org.ID.isEmpty() ? QVariant() : QVariant(Org.ID));
  model_->Open();
  if (model_->rowCount() > 0) StringGrid1->setCurrentIndex(model_->index(0, 1));
  // Called directly as well: an empty list changes no current row, and the browser must still be
  // cleared and hidden.
  StringGrid1SelectCell();
}

void TFormSiteMessages::StringGrid1SelectCell() {
  const int row = model_->CurrentRow();
  if (!sqMessages.Active() || row < 0 || row >= model_->rowCount()) {
    HtmlPanel1->clear();
    HtmlPanel1->hide();
    return;
  }
  const qint64 id = sqMessages.FieldValue(row, QStringLiteral("id")).toLongLong();
  // Recorded before the body is looked at, so a message with empty content counts as opened too.
  if (sqMessages.FieldValue(row, QStringLiteral("read")).toInt() == 0 && !ReadIds.contains(id)) ReadIds << id;
  const QByteArray content = sqMessages.FieldValue(row, QStringLiteral("content")).toByteArray();
  if (content.isEmpty()) {
    HtmlPanel1->clear();
    HtmlPanel1->hide();
    return;
  }
  HtmlPanel1->setHtml(SiteMessageHtml(content));
  HtmlPanel1->show();
}

void TFormSiteMessages::HtmlPanel1HotClick(const QUrl& url) { OpenSiteMessageLink(url); }

void TFormSiteMessages::FormClose() {
  // The list is emptied afterwards, so a second call has no ids left to pass on.
  MarkSiteMessagesRead(ReadIds);
  ReadIds.clear();
}

void TFormSiteMessages::done(int r) {
  FormClose();
  QDialog::done(r);
}
