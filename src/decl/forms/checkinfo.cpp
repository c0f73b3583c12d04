/*
 * Builds a small dialog that recommends an online declaration check and opens its site in the
 * browser. The constructor lays out an introduction, seven ticked feature lines and two link-like
 * labels. Those labels are plain QLabels, so the dialog installs itself as their event filter:
 * hovering underlines them, and a mouse release on either one runs the same handler, which opens
 * the address and closes the dialog.
 */
#include "decl/forms/checkinfo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "decl/decl_read.h"

namespace {

// Only dresses a label as a link with bold navy text and a hand cursor; it reacts to the mouse
// only once the caller installs the event filter on it.
QLabel* Link(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: #000080;"));
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

}  // namespace

TFormCheckInfo::TFormCheckInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormCheckInfo"));
  setWindowTitle(QStringLiteral("Проверка декларации"));
  auto* outer = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel31"));
  auto* lay = new QVBoxLayout(panel);
  auto* intro =
      new QLabel(QStringLiteral("Для проверки декларации рекомендуем воспользоваться нашим интернет-сервисом"), panel);
  intro->setObjectName(QStringLiteral("StaticText1"));
  intro->setWordWrap(true);
  lay->addWidget(intro);
  Label5 = Link(panel, "Label5", SiteAddress());
  lay->addWidget(Label5);
  auto* can = new QLabel(QStringLiteral("С помощью нашего сервиса возможно"), panel);
  can->setObjectName(QStringLiteral("StaticText7"));
  lay->addWidget(can);
  const char* features[] = {
      "Проверить алкогольную декларацию на соответствие схемам ФСРАР с подробными и наглядными сообщениями об ошибках",
      "Проконтролировать соответствие 1 и 2 листа 11 и 12 форм алкогольных деклараций",
      "Проверить соответствие начальных остатков, оборотов и конечных остатков алкогольных деклараций",
      "Проверить нет ли остатков с новыми марками у производителей, лишенных лицензии",
      "Сверить начальные остатки декларация с конечными остатками деклараций, поданных ранее",
      "Проверить корректность изменения остатков со старыми марками",
      "Сверить номера лицензий с Реестром"};
  // Loaded once before the loop, and the same pixmap is then set on each row's image.
  QPixmap mark;
  mark.loadFromData(LoadResource(QStringLiteral("check")));
  // The bound must equal the number of strings in features. Object names are offset: i = 0 gives
  // Image1 and StaticText8, i = 6 gives Image7 and StaticText14.
  for (int i = 0; i < 7; ++i) {
    auto* row = new QHBoxLayout;
    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    image->setPixmap(mark);
    image->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(QString::fromUtf8(features[i]), panel);
    text->setObjectName(QStringLiteral("StaticText%1").arg(i + 8));
    text->setWordWrap(true);
    row->addWidget(image);
    row->addWidget(text, 1);
    lay->addLayout(row);
  }
  Label6 = Link(panel, "Label6", QStringLiteral("Все функции интернет-сервиса абсолютно бесплатны"));
  lay->addWidget(Label6);
  outer->addWidget(panel);
  setMinimumWidth(560);
  // Comes last because both label pointers must be set by now; eventFilter compares against them.
  for (QLabel* l : {Label5, Label6}) l->installEventFilter(this);
}

QString TFormCheckInfo::SiteAddress() { return DeclCheckSite(); }

void TFormCheckInfo::Label5Click() {
  ShellOpen(SiteAddress());
  reject();
}

bool TFormCheckInfo::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label && (label == Label5 || label == Label6)) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      QFont f = label->font();
      // The comparison is the flag itself: true on Enter, false on Leave.
      f.setUnderline(event->type() == QEvent::Enter);
      label->setFont(f);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      Label5Click();
      // True ends the handling here, so the label does not get the release after the dialog has
      // been closed.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormCheckInfo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}
