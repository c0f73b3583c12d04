/*
 * One base dialog builds the whole notice, and the two derived classes only hand it their texts,
 * their setting key and what the link does to the window. The first button stores False under the
 * key and closes, while the second closes and leaves the setting alone. The dialog never reads the
 * setting itself, so whoever opens a notice has to test it first.
 */
#include "cashdesk/forms/markirovka_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "services/forms/grid_utils.h"

// The key is kept as a reference, not copied, so it must outlive the dialog. Both derived classes
// pass namespace-scope constants, which do.
TMarkirovkaNotice::TMarkirovkaNotice(QWidget* parent, const char* name, const QString& text1, const QString& text2,
                                     const QString& button1, const TSettingKey& setting, bool closeOnLink)
    : QDialog(parent), setting_(setting), closeOnLink_(closeOnLink) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QStringLiteral("Работа с маркированным товаром"));
  auto* root = new QHBoxLayout(this);
  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(GetCachedPicture(QStringLiteral("big_info")));
  image->setAlignment(Qt::AlignTop);
  root->addWidget(image);
  auto* column = new QVBoxLayout;
  Label1 = new QLabel(text1, this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(text2, this);
  Label2->setObjectName(QStringLiteral("Label2"));
  for (QLabel* l : {Label1, Label2}) {
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    column->addWidget(l);
  }
  // The "#" target is only there to make the text a link. The label does not open links by itself,
  // so a click arrives as linkActivated and Label6Click opens the real page.
  Label6 = new QLabel(QStringLiteral("<a href=\"#\">Подробнее</a>"), this);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setTextFormat(Qt::RichText);
  Label6->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  column->addWidget(Label6);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button1 = MakeNamedButton(this, "Button1", button1);
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Закрыть"));
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  column->addLayout(buttons);
  root->addLayout(column, 1);
  connect(Button1, &QPushButton::clicked, this, &TMarkirovkaNotice::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMarkirovkaNotice::Button2Click);
  connect(Label6, &QLabel::linkActivated, this, &TMarkirovkaNotice::Label6Click);
  resize(560, 240);
}

// The stored False is what stops the notice at the next start: the workplace reads its key with
// True as the default, so a missing value would show it again.
void TMarkirovkaNotice::Button1Click() {
  TSettings::SetBool(setting_, false);
  accept();
}

// Nothing is stored, so the notice comes back next time.
void TMarkirovkaNotice::Button2Click() { accept(); }

void TMarkirovkaNotice::Label6Click() {
  ShellOpen(MarkingInfoUrl);
  if (closeOnLink_) accept();
}

TFormMarkirovka_info::TFormMarkirovka_info(QWidget* parent)
    : TMarkirovkaNotice(parent, "FormMarkirovka_info",
                        QStringLiteral("Для приемки документов от поставщиков зарегистрируйтесь на  сайте Честный Знак."),
                        QStringLiteral("Для продажи маркированного товара сканируйте марку, а не штрихкод!"),
                        QStringLiteral("Больше не показывать"), kSettingRmkShowMarkirovkaInfo, true) {}

// It has its own key in SYSTEM, so switching this notice off leaves the workplace's one on. The
// False at the end keeps it open after the link is followed.
TFormMarkirovka_info_main::TFormMarkirovka_info_main(QWidget* parent)
    : TMarkirovkaNotice(
          parent, "FormMarkirovka_info_main",
          QStringLiteral("Для приемки документов от поставщиков необходимо зарегистрироваться на  сайте Честный Знак"),
          QStringLiteral("С 1 июля 2020 года запрещен оборот немаркированных сигарет. В программе Зорный Zudidozav "
                         "реализована регистрация в ОФД марок продаваемого товара. Для этого необходимо и достаточно "
                         "при продаже сканировать марку, а не штрихкод. Никаких настроек в программе делать не нужно. "
                         "Возможно понадобится обновление программного обеспечения онлайн-кассы."),
          QStringLiteral("Понятно, больше не показывать"), kSettingShowMarkirovkaInfo, false) {}
