/*
 * Lets the user choose an XML file and a schema, runs the check on them and shows the outcome in a
 * message box. The constructor builds and wires the controls, and the two pick handlers only fill
 * the edits. The check reads whatever text the edits hold at the moment of the click, so a path
 * typed by hand works like a picked one.
 */
#include "decl/forms/xsd_check.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "decl/xsd_check.h"
#include "services/input_value.h"

TFormXSDCheck::TFormXSDCheck(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormXSDCheck"));
  setWindowTitle(QStringLiteral("Проверка xml-файла на соотвествие схеме"));
  auto* grid = new QGridLayout(this);
  auto edit = [&](const char* name, const QString& label, int row) {
    auto* l = new QLabel(label, this);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(460);
    // Added with an empty icon as the edit's first action, which is why the connects below can
    // fetch it as actions().value(0).
    e->addAction(QIcon(), QLineEdit::TrailingPosition);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  edFileXML = edit("edFileXML", QStringLiteral("ХML:"), 0);
  edFileXSD = edit("edFileXSD", QStringLiteral("xsd:"), 1);
  SetButtonGlyphs(this, {{"edFileXML", "edit_btn"}, {"edFileXSD", "edit_btn"}});
  connect(edFileXML->actions().value(0), &QAction::triggered, this, &TFormXSDCheck::edFileXMLButtonClick);
  connect(edFileXSD->actions().value(0), &QAction::triggered, this, &TFormXSDCheck::edFileXSDButtonClick);
  auto* row = new QHBoxLayout;
  row->addStretch();
  btnCheck = MakeNamedButton(this, "btnCheck", QStringLiteral("Проверить"));
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Закрыть"));
  row->addWidget(btnCheck);
  row->addWidget(Button2);
  grid->addLayout(row, 2, 0, 1, 2);
  connect(btnCheck, &QPushButton::clicked, this, &TFormXSDCheck::btnCheckClick);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormXSDCheck::edFileXMLButtonClick() {
  const QString path = OpenFileName(QStringLiteral("Открыть"), QStringLiteral("XML files (*.xml)"));
  // An empty path leaves the edit's earlier text as it was.
  if (!path.isEmpty()) edFileXML->setText(path);
}

void TFormXSDCheck::edFileXSDButtonClick() {
  const QString path = OpenFileName(QStringLiteral("Открыть"), QStringLiteral("XSD files (*.xsd)"));
  if (!path.isEmpty()) edFileXSD->setText(path);
}

void TFormXSDCheck::btnCheckClick() {
  // A schema that cannot be read is said plainly; the window stays open.
  try {
    // The check returns the text to show, and a thrown Exception is shown the same way, so this
    // handler never tells a passed check from a failed one.
    ShowMsg(CheckXmlAgainstXsd(edFileXML->text(), edFileXSD->text()));
  } catch (const Exception& e) {
    ShowMsg(e.Message());
  }
}
