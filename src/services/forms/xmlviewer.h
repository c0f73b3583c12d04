#pragma once
// TFormXMLViewer: an XML document laid out for reading, with line numbers.
#include <QDialog>

class QIODevice;
class QPlainTextEdit;
class QFrame;
class QPushButton;
class QSyntaxHighlighter;
class TField;

class TFormXMLViewer : public QDialog {
  Q_OBJECT
 public:
  explicit TFormXMLViewer(QWidget* parent = nullptr);

  QPlainTextEdit* SynMemo1;
  QSyntaxHighlighter* Highlighter;  // attached, but off: the text stays plain
  QFrame* Panel1;
  QPushButton* Button4;
  QPushButton* Button5;

  void LoadXml(const QString& text);
  void Button5Click();
};

TFormXMLViewer* FormXMLViewer();

// Shows the XML of stream (rewound first) or of a blob field under caption;
// "Некорректный XML!" instead when it does not parse.
void ShowXmlStream(QIODevice& stream, const QString& caption);
void ShowXmlField(const TField& field, const QString& caption);
