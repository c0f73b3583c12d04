/*
 * Shows, links and saves the workplace's register of one kind. The constructor asks for the kind's
 * own half and builds device controls of its own unless that half owns the device; Texts supplies
 * their names and messages. Prepare puts a register of the kind in place, tries to link it and
 * calls Refresh, which copies the register into the half and the controls. Save goes the other way
 * and relies on CheckInput having been called. Where the half owns the device, edSerial and edTime
 * stay null, and the methods that use them test for that.
 */
#include "fiscal/forms/fr_device_tab.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "fiscal/atol.h"
#include "fiscal/forms/fr_forms.h"
#include "fiscal/fr_int.h"
#include "services/forms/date_edit.h"
#include "services/mouse_cursor.h"

namespace {

// What differs between the kinds: object names and texts.
struct TKindTexts {
  const char* find;        // "Определить"; null for none
  const char* currentTime;
  const char* changeTime;
  const char* serialCaption;
  const char* askSearch;   // the stored link failed
  // Null also marks a kind that is not searched for: Prepare then opens the driver's window
  // instead.
  const char* notFound;
  bool version;            // driver version and operation status shown
};

// The tables are static, so the returned reference stays valid. Any kind other than the Shtrih and
// Viki names gets the ATOL texts.
const TKindTexts& Texts(const QString& kind) {
  static const TKindTexts shtrih{
      "btnShtrihFind", "btnCurrentTime", "btnShtrihChangeTime", "Серийный номер",
      "Не удалось связаться с кассой Штрих с сохраненными ранее настройками связи. Произвести поиск кассы?",
      "Не удалось найти подключенную кассу Штрих-М. Проверьте, включена ли касса в сеть и присоединена ли она к "
      "компьютеру!",
      true};
  static const TKindTexts viki{
      "btnVikiFind", "btnCurrentTime1", "btnVikiChangeTime", "Серийный номер",
      "Не удалось связаться с кассой Viki с сохраненными ранее настройками связи. Произвести поиск кассы?",
      "Не удалось найти подключенную кассу Viki. Проверьте, включена ли касса в сеть и присоединена ли она к "
      "компьютеру!",
      false};
  static const TKindTexts atol{nullptr,
                               "btnCurrentTime2",
                               "btnAtolChangeTime",
                               "Серийный №",
                               "Не удалось связаться с кассой Atol. Открыть форму настройки кассы?",
                               nullptr,
                               true};
  return kind == kShtrihFrName ? shtrih : kind == kVikiFrName ? viki : atol;
}

QString TimeText(const QTime& time) { return time.toString(QStringLiteral("hh:mm:ss")); }

// ATOL's driver has a settings window of its own; the others search instead.
void ShowDriverProperties(TFR& fr) {
  // For a register that is no TAtol the cast gives null and nothing happens.
  if (auto* atol = dynamic_cast<TAtol*>(&fr)) (void)atol->CallMethod(QStringLiteral("ShowProperties"));
}

}  // namespace

TFRDeviceTab::TFRDeviceTab(const QString& kind, QWidget* parent) : QWidget(parent), Kind(kind) {
  auto* root = new QVBoxLayout(this);
  // The driver's own controls come with the driver.
  Half = MakeFRDeviceHalf(kind, this);
  // A kind without a half still gets the tab's device controls, so the null test has to come
  // first.
  if (!Half || !Half->OwnsDevice()) BuildDeviceControls(root);
  if (Half) {
    root->addWidget(Half);
    // Lets the half ask for a redraw of the whole tab without knowing its type.
    Half->RefreshDevice = [this] { Refresh(); };
    // The window around the tab has its own "Открыть смену".
    for (QPushButton* b : Half->findChildren<QPushButton*>(QStringLiteral("btnOpenSession"))) b->hide();
  }
  root->addStretch(1);
  // Runs after both the half and the tab's own controls exist, so Enter presses none of their
  // buttons.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

void TFRDeviceTab::BuildDeviceControls(QVBoxLayout* root) {
  const TKindTexts& t = Texts(Kind);
  auto* grid = new QGridLayout;
  int row = 0;
  // Adds one captioned row and moves row on, since it captures it by reference. With the version
  // lines shown, serial number and state land in rows 2 and 3 and the clock in 4; without them in
  // 0, 1 and 2.
  auto value = [&](const QString& caption, QWidget* w) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(w, row++, 1, 1, 3);
  };
  if (t.version) {
    lbDriverVersion = new QLabel(this);
    lbDriverVersion->setObjectName(QStringLiteral("lbDriverVersion") + Kind);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus") + Kind);
    lbStatus->setWordWrap(true);
    value(QStringLiteral("Версия драйвера"), lbDriverVersion);
    value(QStringLiteral("Статус операции"), lbStatus);
  }
  edSerial = new QLineEdit(this);
  edSerial->setObjectName(QStringLiteral("edSerial") + Kind);
  edSerial->setReadOnly(true);
  value(QString::fromUtf8(t.serialCaption), edSerial);
  edState = new QPlainTextEdit(this);
  edState->setObjectName(QStringLiteral("edState") + Kind);
  edState->setReadOnly(true);
  edState->setFixedHeight(edState->fontMetrics().lineSpacing() * 3 + 12);
  value(QStringLiteral("Состояние"), edState);

  edDate = new TDateEdit(this);
  edDate->setObjectName(QStringLiteral("edDate") + Kind);
  edDate->setCalendarPopup(true);
  // The earliest date stands for "no date": the field shows blank.
  edDate->setMinimumDate(QDate(2000, 1, 1));
  edDate->setSpecialValueText(QStringLiteral(" "));
  edTime = new QLineEdit(this);
  edTime->setObjectName(QStringLiteral("edTime") + Kind);
  edTime->setInputMask(QStringLiteral("99:99:99;_"));
  edTime->setMaximumWidth(edTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:000")) + 16);
  btnCurrentTime = MakeNamedButton(this, t.currentTime, QStringLiteral("Текущее"));
  btnChangeTime = MakeNamedButton(this, t.changeTime, QStringLiteral("Изменить"));
  grid->addWidget(new QLabel(QStringLiteral("Дата:"), this), row, 0);
  grid->addWidget(edDate, row, 1);
  grid->addWidget(new QLabel(QStringLiteral("Время:"), this), row, 2);
  auto* time = new QHBoxLayout;
  time->addWidget(edTime);
  time->addWidget(btnCurrentTime);
  time->addWidget(btnChangeTime);
  time->addStretch(1);
  grid->addLayout(time, row++, 3);
  grid->setColumnStretch(3, 1);
  root->addLayout(grid);
  if (t.find) {
    btnFind = MakeNamedButton(this, t.find, QStringLiteral("Определить"));
    auto* find = new QHBoxLayout;
    find->addWidget(btnFind);
    find->addStretch(1);
    root->addLayout(find);
    connect(btnFind, &QPushButton::clicked, this, &TFRDeviceTab::btnFindClick);
  }
  connect(btnCurrentTime, &QPushButton::clicked, this, &TFRDeviceTab::btnCurrentTimeClick);
  connect(btnChangeTime, &QPushButton::clicked, this, &TFRDeviceTab::btnChangeTimeClick);
}

// Target wins when it is set. Otherwise the workplace's register is the first in the list, and
// only if its kind matches: a Viki register in first place gives null on the ATOL tab.
TFR* TFRDeviceTab::Register() const {
  if (Target) return Target;
  TFR* fr = RegisterList().value(0);
  return fr && fr->Kind == Kind ? fr : nullptr;
}

// The cursor object is local, so it lasts for the search and is gone before the callers show their
// message.
bool TFRDeviceTab::FindDevice(TFR& fr) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  return fr.FindDevice();
}

bool TFRDeviceTab::Prepare() {
  TRegisterList& list = RegisterList();
  TFR* fr = Register();
  if (!fr) {
    std::unique_ptr<TFR> made = MakeFR(Kind, Kind);
    if (!made) return false;
    // The new register has to take place 0, where Register() looks. An empty list gets it added;
    // otherwise it replaces the first register, which was of another kind.
    fr = list.IsEmpty() ? list.Add(std::move(made)) : list.Replace(0, std::move(made));
  }
  const TKindTexts& t = Texts(Kind);
  bool linked = false;
  if (Half && Half->OwnsDevice()) {
    // A half that owns the device does its own linking, with none of the questions below.
    linked = Half->Link(*fr);
  } else if (fr->IsConfigured()) {
    linked = fr->Connect();
    // The user is asked only after the stored link has failed. A refusal leaves linked false, and
    // the tab is still refreshed.
    if (!linked && AskYesNo(QString::fromUtf8(t.askSearch))) {
      if (t.notFound) {
        linked = FindDevice(*fr);
        ShowMsg(linked ? QStringLiteral("Настройки связи успешно определены!") : QString::fromUtf8(t.notFound));
      } else {
        // ATOL: the driver's own settings window, then the link once more.
        ShowDriverProperties(*fr);
        linked = fr->Connect();
      }
    }
  } else if (t.notFound) {
    // Nothing is stored yet, so the search starts without a question, and only its failure is
    // reported.
    linked = FindDevice(*fr);
    if (!linked) ShowMsg(QString::fromUtf8(t.notFound));
  } else {
    // With no search to run and no stored link to try, the driver's window comes first and a
    // single connection attempt follows.
    ShowDriverProperties(*fr);
    linked = fr->Connect();
  }
  Refresh();
  return linked;
}

// The half is loaded before the test of edSerial, so it is brought up to date even when the tab
// has no device controls.
void TFRDeviceTab::Refresh() {
  TFR* fr = Register();
  if (!fr) return;
  if (Half) Half->LoadFrom(*fr);
  if (!edSerial) return;  // the driver's controls show the device
  if (lbDriverVersion) {
    lbDriverVersion->setText(fr->GetDriverVersion());
    lbStatus->setText(fr->GetErrorText());
  }
  if (fr->IsConnected()) {
    edSerial->setText(fr->GetDeviceName());
    edState->setPlainText(fr->GetModeText());
    edDate->setDate(fr->GetDate().date());
    // The input mask has room for eight characters, "hh:mm:ss", so anything after them is cut off.
    edTime->setText(fr->GetTimePrefix().left(8));
    return;
  }
  edSerial->clear();
  edState->clear();
  // Without a link Shtrih shows the computer's clock, while the other kinds show a blank date and
  // time.
  if (Kind == kShtrihFrName) {
    edDate->setDate(QDate::currentDate());
    edTime->setText(TimeText(QTime::currentTime()));
  } else {
    edDate->setDate(edDate->minimumDate());
    edTime->clear();
  }
}

bool TFRDeviceTab::CheckInput() { return !Half || Half->CheckInput(); }

// The half writes into the register first, because SaveSettings stores what the register holds at
// that moment.
void TFRDeviceTab::Save() {
  TFR* fr = Register();
  if (!fr) return;
  if (Half) Half->StoreTo(*fr);
  fr->SaveSettings();
}

void TFRDeviceTab::btnFindClick() {
  TFR* fr = Register();
  if (!fr) return;
  // Viki does not search while a link is up, whereas the other kinds search again regardless. On
  // failure only those others add the driver's error text.
  if (Kind == kVikiFrName) {
    if (fr->IsConnected()) {
      ShowMsg(QStringLiteral("Соединение с кассой уже установлено!"));
      return;
    }
    ShowMsg(FindDevice(*fr) ? QStringLiteral("Настройки связи успешно определены!")
                            : QStringLiteral("Не удалось установить связь с кассой!"));
  } else if (FindDevice(*fr)) {
    ShowMsg(QStringLiteral("Настройки связи успешно определены!"));
  } else {
    ShowMsg(QStringLiteral("Не удалось установить связь с кассой: ") + fr->GetErrorText());
  }
  Refresh();
}

// Only fills the fields; btnChangeTimeClick sends them to the register.
void TFRDeviceTab::btnCurrentTimeClick() {
  if (!edTime) return;
  edDate->setDate(QDate::currentDate());
  edTime->setText(TimeText(QTime::currentTime()));
}

void TFRDeviceTab::btnChangeTimeClick() {
  TFR* fr = Register();
  if (!fr || !edTime) return;
  // Shtrih-M's driver says nothing here.
  (void)SetFRDateTimeFrom(*fr, edDate->date(), edTime->text(), Kind != kShtrihFrName);
  Refresh();
}
