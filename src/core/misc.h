#pragma once
// Program identity, program-wide values and the message boxes.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Program identity.
QString GetProgramVersion();  // "1.51.29"
int GetBuildNumber();         // 343

// Program-wide values, set by InitMisc before any window exists.
extern QString ProgramFolder;   // the executable's folder, with a trailing '/'
extern QString VendorSiteUrl;   // scheme and host of the vendor service
extern QString MarkingInfoUrl;  // the marking operator's page about marked goods
extern QString VendorSiteHost;  // the host alone (HTTP Host header)
extern const QString ShortName;       // "zorny"
extern const QString ProductCaption;  // "Зорный Zudidozav"
constexpr int ShortReadTimeout = 5000;
constexpr int LongReadTimeout = 10000;
extern bool FormSizeSavingOff;

// Sets the program-wide values and registers the embedded resources.
// programFolder empty = the folder of the running executable. The vendor
// address comes from the environment variable ZORNY_VENDOR_URL when set.
void InitMisc(const QString& programFolder = QString());

// A resource embedded in the program by name (":/res/<name>"), empty when missing.
QByteArray LoadResource(const QString& name);
bool HasResource(const QString& name);

// Message boxes, captioned ProductCaption, through the installed UI.
void ShowMsg(const QString& text);
void ShowErrorMsg(const QString& text);
bool AskYesNo(const QString& text);
bool AskYesCancel(const QString& text);
int AskYesNoCancel(const QString& text);  // 1 Да, 2 Нет, 3 Отмена or closed

// The Fmt variants format the template first (%s, %d, %f, %.Nf, %%).
template <typename... A> void ShowMsgFmt(const QString& tmpl, const A&... a);
template <typename... A> void ShowErrorMsgFmt(const QString& tmpl, const A&... a);
template <typename... A> bool AskYesNoFmt(const QString& tmpl, const A&... a);

// Asks AskYesNoCancel(question): Да saves (the result of save), Нет closes
// without saving (True), Отмена or closing the box stays (False).
bool ConfirmSaveChanges(const std::function<bool()>& save, const QString& question);

// Key helpers of the design (Windows virtual key codes).
bool IsDigitKey(int key);
QChar DigitKeyToChar(int key);
bool IsTextKey(int key);

// The standard text formatting of the program: %s (text), %d (integer),
// %f (two decimals), %.Nf (N decimals), %% (a percent sign). Numbers always
// use "." as the decimal separator.
QString Format(const QString& tmpl, const QList<QVariant>& args);

template <typename... A> void ShowMsgFmt(const QString& tmpl, const A&... a) {
  ShowMsg(Format(tmpl, {QVariant::fromValue(a)...}));
}
template <typename... A> void ShowErrorMsgFmt(const QString& tmpl, const A&... a) {
  ShowErrorMsg(Format(tmpl, {QVariant::fromValue(a)...}));
}
template <typename... A> bool AskYesNoFmt(const QString& tmpl, const A&... a) {
  return AskYesNo(Format(tmpl, {QVariant::fromValue(a)...}));
}
