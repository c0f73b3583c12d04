/*
 * Formats XML and shows it in an editor with a line-number gutter, from which the text can be
 * saved to a file. Stream and field callers both end in ShowXmlData, which formats the bytes first
 * and touches the window only on success. One form, held by FormXMLViewer, is reused for each
 * document. The editor owns its gutter, reserves a left margin for it and repaints it whenever the
 * text scrolls or changes.
 */
#include "services/forms/xmlviewer.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "services/show_messages.h"
#include "services/xmlviewer.h"

namespace {

// Tags, attribute names, attribute values and comments in their colours.
class TXmlHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  void highlightBlock(const QString& text) override {
    static const QRegularExpression tag(QStringLiteral("</?[\\w:.-]+|/?>|<\\?[\\w:.-]+|\\?>"));
    static const QRegularExpression attribute(QStringLiteral("[\\w:.-]+(?=\\s*=)"));
    static const QRegularExpression value(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"));
    // Order matters, since a later setFormat overrides an earlier one on the same characters.
    // Comments go last, so an attribute inside <!-- a="1" --> ends up green. Matching works on one
    // line at a time, so a comment is coloured only if it opens and closes on the same line.
    Apply(text, attribute, Qt::darkRed);
    Apply(text, value, Qt::darkBlue);
    Apply(text, tag, Qt::darkMagenta);
    Apply(text, comment, Qt::darkGreen);
  }

 private:
  void Apply(const QString& text, const QRegularExpression& re, Qt::GlobalColor color) {
    QTextCharFormat format;
    format.setForeground(color);
    for (auto it = re.globalMatch(text); it.hasNext();) {
      auto m = it.next();
      setFormat(int(m.capturedStart()), int(m.capturedLength()), format);
    }
  }
};

// The line-number gutter beside the editor.
class TLineNumbers : public QWidget {
 public:
  explicit TLineNumbers(QPlainTextEdit* editor) : QWidget(editor), editor_(editor) {}
  int Width() const {
    // The width follows the digits of the last line number: 120 lines need 3 digits, so 8 pixels
    // plus three times the width of a 9.
    int digits = QString::number(qMax(1, editor_->blockCount())).size();
    return 8 + fontMetrics().horizontalAdvance(u'9') * digits;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Block geometry is protected in QPlainTextEdit; walk the visible blocks by cursor rectangles.
    QTextBlock block = editor_->cursorForPosition(QPoint(0, 0)).block();
    // Starts at the block under the viewport's top edge and stops at the first one below its
    // bottom, so the cost depends on the visible lines and not on the document's length.
    while (block.isValid()) {
      QTextCursor cursor(block);
      QRect r = editor_->cursorRect(cursor);
      if (r.top() > editor_->viewport()->height()) break;
      // Block numbers count from 0, hence the + 1; the 4 pixels taken off the width separate the
      // digits from the text.
      painter.drawText(0, r.top(), width() - 4, r.height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
      block = block.next();
    }
  }

 private:
  QPlainTextEdit* editor_;
};

class TXmlEdit : public QPlainTextEdit {
 public:
  // The gutter is a child widget lying over the editor's left edge, so the viewport margin must
  // equal its width or the numbers would cover the text. The margin is recomputed when the line
  // count changes, as 99 to 100 lines adds a digit.
  explicit TXmlEdit(QWidget* parent) : QPlainTextEdit(parent), gutter_(new TLineNumbers(this)) {
    auto update = [this] {
      setViewportMargins(gutter_->Width(), 0, 0, 0);
      gutter_->update();
    };
    connect(this, &QPlainTextEdit::blockCountChanged, this, update);
    connect(this, &QPlainTextEdit::updateRequest, this, [this] { gutter_->update(); });
    // Calls the lambda above, which hides QWidget::update here, to set the margin before the first
    // change in line count.
    update();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    QRect r = contentsRect();
    // Spans the full contents height at the left, in the strip the viewport margin keeps free.
    gutter_->setGeometry(r.left(), r.top(), gutter_->Width(), r.height());
  }

 private:
  TLineNumbers* gutter_;
};

}  // namespace

TFormXMLViewer::TFormXMLViewer(QWidget* parent) : QDialog(parent) {
  setObjectName("FormXMLViewer");
  SynMemo1 = new TXmlEdit(this);
  SynMemo1->setObjectName("SynMemo1");
  SynMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  SynMemo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The cast selects the constructor taking a QObject parent. A dialog as parent supplies
  // ownership but no document, so highlightBlock is not called until setDocument is.
  Highlighter = new TXmlHighlighter(static_cast<QObject*>(this));
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Button4 = new QPushButton(QStringLiteral("Закрыть"), Panel1);
  Button4->setObjectName("Button4");
  Button5 = new QPushButton(QStringLiteral("Сохранить"), Panel1);
  Button5->setObjectName("Button5");
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->addStretch();
  buttons->addWidget(Button5);
  buttons->addWidget(Button4);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SynMemo1, 1);
  layout->addWidget(Panel1);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  // The window closes after Button5Click returns, whether a file was chosen or the file dialog was
  // cancelled.
  connect(Button5, &QPushButton::clicked, this, [this] {
    Button5Click();
    reject();
  });
  resize(800, 600);
}

void TFormXMLViewer::LoadXml(const QString& text) { SynMemo1->setPlainText(text); }

void TFormXMLViewer::Button5Click() {
  QFileDialog dialog(this, QStringLiteral("Сохранить файл как"), QString(), "XML (*.xml)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added when the typed name has no suffix: "doc" becomes "doc.xml".
  dialog.setDefaultSuffix("xml");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Writes the editor's current text, including anything typed into it since loading.
  SaveLinesToFile(dialog.selectedFiles().first(), SynMemo1->toPlainText().split(u'\n'));
}

TFormXMLViewer* FormXMLViewer() {
  // The form has no parent and outlives each showing. QPointer turns null if the form is deleted
  // elsewhere, and the next call then makes a new one instead of using a dangling pointer.
  static QPointer<TFormXMLViewer> form;
  if (!form) form = new TFormXMLViewer();
  return form;
}

namespace {
void ShowXmlData(const QByteArray& data, const QString& caption) {
  QString text;
  if (!FormatXmlText(data, text)) {
    ShowMsg(QStringLiteral("Некорректный XML!"));
    return;
  }
  TFormXMLViewer* form = FormXMLViewer();
  form->LoadXml(text);
  form->setWindowTitle(caption);
  ExecDialog(*form);
}
}  // namespace

void ShowXmlStream(QIODevice& stream, const QString& caption) {
  // The caller may have left the position at the end after writing, and readAll returns only what
  // follows it.
  stream.seek(0);
  ShowXmlData(stream.readAll(), caption);
}

void ShowXmlField(const TField& field, const QString& caption) { ShowXmlData(field.AsBlob(), caption); }
