/*
 * Lets the user pick a quarter and a filling mode, checks the primary documents of Org and has a
 * declaration made from them. A press of either form button goes through RunChecks, which turns
 * the two pickers into Period; when a check reports something, the messages go to InfoPanel and
 * nothing is made. Otherwise the period decides between the form used up to 2020 and its
 * successor, and Made keeps the new id in DeclId. The caller fills Org before showing, since
 * FormShow reads it.
 */
#include "decl/forms/makedecl.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc_dates.h"
#include "core/misc.h"
#include "decl/decl_7_8.h"
#include "decl/decl_make.h"

namespace {

// The line edit inside a spin box, which only its arrows change.
class TYearBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  QLineEdit* Edit() const { return lineEdit(); }
};

// A printer: the theme's, else drawn (no font here is sure to hold one).
QIcon PrinterIcon() {
  const QIcon theme = QIcon::fromTheme(QStringLiteral("document-print"));
  if (!theme.isNull()) return theme;
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(40, 40, 40));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);   // the paper going in
  p.setBrush(QColor(150, 150, 150));
  p.drawRect(1, 5, 13, 6);  // the body
  p.setBrush(Qt::white);
  p.drawRect(4, 9, 7, 5);   // the printed sheet
  return QIcon(pm);
}

// Compared with year × 10 + quarter: the last quarter of 2020 is 20204 and the first of 2021 is
// 20211, so no real period equals 20210, and < and <= split alike.
constexpr int kFirstForm7Period = 20210;  // forms 7 and 8 from 2021
constexpr int kPanelHeight = 200;

}  // namespace

TFormMakeDecl* FormMakeDecl() {
  // Built on the first call, which needs a running QApplication; held by pointer, so no widget
  // destructor runs at exit after the application is gone.
  static TFormMakeDecl* form = new TFormMakeDecl();
  return form;
}

TFormMakeDecl::TFormMakeDecl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormMakeDecl"));
  setWindowTitle(QStringLiteral("Формирование декларации из первичных документов"));
  auto* main = new QVBoxLayout(this);
  main->setSizeConstraint(QLayout::SetMinimumSize);

  stHeader = new QLabel(this);
  stHeader->setObjectName(QStringLiteral("stHeader"));
  stHeader->setAlignment(Qt::AlignCenter);
  QFont bold(QStringLiteral("Arial"));
  bold.setBold(true);
  stHeader->setFont(bold);
  main->addWidget(stHeader);

  auto* period = new QHBoxLayout;
  cbKvartal = new QComboBox(this);
  cbKvartal->setObjectName(QStringLiteral("cbKvartal"));
  cbKvartal->addItems({QStringLiteral("1 квартал"), QStringLiteral("2 квартал"), QStringLiteral("3  квартал"),
                       QStringLiteral("4 квартал")});
  period->addWidget(cbKvartal);
  auto* year = new TYearBox(this);
  upYear = year;
  upYear->setObjectName(QStringLiteral("upYear"));
  upYear->setRange(2000, 2030);
  upYear->setWrapping(false);
  upYear->setGroupSeparatorShown(false);
  edYear = year->Edit();
  edYear->setObjectName(QStringLiteral("edYear"));
  edYear->setReadOnly(true);
  period->addWidget(upYear);
  period->addStretch(1);
  main->addLayout(period);
  // Connected only after setRange, which lifts the value from 0 to 2000 and emits valueChanged:
  // edYearChange would then use Button1 and Button2 before they exist.
  connect(upYear, &QSpinBox::valueChanged, this, &TFormMakeDecl::edYearChange);

  rbSales = new QRadioButton(
      QStringLiteral("Заполнять расход по первичным документам. Остаток на конец рассчитывать"), this);
  rbSales->setObjectName(QStringLiteral("rbSales"));
  rbSales->setChecked(true);
  rbRests = new QRadioButton(
      QStringLiteral("Заполнять остаток по первичным документам. Продажи рассчитывать"), this);
  rbRests->setObjectName(QStringLiteral("rbRests"));
  main->addWidget(rbSales);
  main->addWidget(rbRests);

  auto* buttons = new QHBoxLayout;
  Button1 = MakeNamedButton(this, "Button1", QStringLiteral("11 декларация"));
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("12 декларация"));
  Button3 = MakeNamedButton(this, "Button3", QStringLiteral("Закрыть"));
  for (QPushButton* b : {Button1, Button2, Button3}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  main->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TFormMakeDecl::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFormMakeDecl::Button2Click);
  // Esc closes the dialog as this button does.
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

  InfoPanel = new QFrame(this);
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  auto* info = new QHBoxLayout(InfoPanel);
  info->setContentsMargins(0, 0, 0, 0);
  Memo1 = new QPlainTextEdit(InfoPanel);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  info->addWidget(Memo1, 1);
  auto* side = new QVBoxLayout;
  SpeedButton1 = new QToolButton(InfoPanel);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("✕"));
  SpeedButton1->setToolTip(QStringLiteral("Закрыть"));
  SpeedButton2 = new QToolButton(InfoPanel);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton2->setIcon(PrinterIcon());
  SpeedButton2->setToolTip(QStringLiteral("Печать"));
  side->addWidget(SpeedButton1);
  side->addWidget(SpeedButton2);
  side->addStretch(1);
  info->addLayout(side);
  main->addWidget(InfoPanel, 1);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFormMakeDecl::HideInfo);
  connect(SpeedButton2, &QToolButton::clicked, this, &TFormMakeDecl::PrintInfo);
  InfoPanel->hide();
}

void TFormMakeDecl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormMakeDecl::FormShow() {
  HideInfo();
  if (Period == 0) {
    // The last finished quarter: the day before the current one began.
    Period = DateToPeriod(TDecl::TodayDate());
    // On 10 February 2024 the period is 20241, the day before its start is 31 December 2023, and
    // the pickers get index (12 - 1) / 3 = 3 and 2023.
    const QDate before = PeriodStartDate(Period).addDays(-1);
    cbKvartal->setCurrentIndex((before.month() - 1) / 3);
    upYear->setValue(before.year());
  }
  // Called directly because setValue emits nothing when the value stays the same, and later
  // showings do not set it at all.
  edYearChange();
  stHeader->setText(Org.NAME + QStringLiteral(" ИНН ") + Org.INN);
}

void TFormMakeDecl::edYearChange() {
  // Must split the years as kFirstForm7Period does, or a button's caption would name another form
  // than the one its press makes.
  const bool old = upYear->value() <= 2020;
  Button1->setText(old ? QStringLiteral("11 декларация") : QStringLiteral("7 декларация"));
  Button2->setText(old ? QStringLiteral("12 декларация") : QStringLiteral("8 декларация"));
}

void TFormMakeDecl::HideInfo() {
  InfoPanel->hide();
  Memo1->clear();
  // The layout is recomputed now, without the hidden panel, so that minimumSizeHint gives the
  // small size at once.
  layout()->activate();
  resize(minimumSizeHint());
}

void TFormMakeDecl::AddInfo(const QString& text) {
  // isHidden tells of the panel's own flag, so only the first message after HideInfo resizes the
  // window; later ones keep a size the user has set.
  if (InfoPanel->isHidden()) {
    InfoPanel->show();
    layout()->activate();
    // bottom() is the last pixel row inside the button, hence + 1. With it at 129 and a margin of
    // 9 the height becomes 129 + 1 + 200 + 7 + 9 = 346.
    resize(width(), Button1->geometry().bottom() + 1 + kPanelHeight + 7 + layout()->contentsMargins().bottom());
  }
  Memo1->appendPlainText(text);
}

void TFormMakeDecl::PrintInfo() { PrintStrings(Memo1->toPlainText().split(QLatin1Char('\n'))); }

bool TFormMakeDecl::RunChecks(bool licences) {
  HideInfo();
  // The combo index counts from 0: index 2 with 2023 gives 20230 + 2 + 1 = 20233. Period is set
  // even when the checks then fail.
  Period = upYear->value() * 10 + cbKvartal->currentIndex() + 1;
  // Every check runs, so that the panel lists every problem at once.
  QStringList lines = CheckMakePurchases(Org.ID, Period);
  lines += CheckMakeGoods(Org.ID, Period);
  lines += CheckMakeSuppliers(Org.ID, Period);
  if (licences && Period <= kFirstForm7Period) lines += CheckMakeLicences(Org.ID, Period);
  for (const QString& line : lines) AddInfo(line);
  if (lines.isEmpty()) return true;
  ShowMsg(QStringLiteral("Для формирования исправьте ошибки!"));
  return false;
}

// 1 takes the issues from the documents and computes the closing rest, 2 takes the rest and
// computes the sales. The two radio buttons share a parent, so Qt keeps just one checked.
int TFormMakeDecl::FillingMode() const { return rbSales->isChecked() ? 1 : 2; }

void TFormMakeDecl::Made(const QString& id) {
  DeclId = id;
  ShowMsg(id.isEmpty() ? QStringLiteral("При формировании декларации возникли проблемы. Декларация не сформирована")
                       : QStringLiteral("Декларация успешно сформирована"));
}

void TFormMakeDecl::Button1Click() {
  if (!RunChecks(true)) return;
  // Emptied before the creation, so that an exception there does not leave the id of an earlier
  // press.
  DeclId.clear();
  Made(Period < kFirstForm7Period ? TDecl_11::CreateFromDocuments(Period, Org.ID, FillingMode())->Id
                                  : TDecl_7::CreateFromDocuments(Period, Org.ID, FillingMode())->Id);
}

void TFormMakeDecl::Button2Click() {
  if (!RunChecks(false)) return;
  DeclId.clear();
  Made(Period < kFirstForm7Period ? TDecl_12::CreateFromDocuments(Period, Org.ID, FillingMode())->Id
                                  : TDecl_8::CreateFromDocuments(Period, Org.ID, FillingMode())->Id);
}
