#pragma once
// Error reports to the vendor service: a short XML document posted to
// "/zorny/register_error" so that the maker learns of faults in the field.
// Reporting is fire-and-forget: it never raises, never shows anything and
// drops the report when the service cannot be reached. Known SQLite
// conditions that the user can cure are not reported. A report never carries
// a secret: SQL reaches it with its values bound (not in the text), and the
// secrets kept in the settings (the proxy password) are cut out of it.
#include <QByteArray>
#include <QString>
#include <exception>

// Sends a report of e. message names the place (a control, an SQL text);
// empty puts e's own message there.
void SendErrorReport(const std::exception& e, const QString& message);
// Sends a report of a condition that is not an exception (an unexpected
// reply, an error code of a device): type and message as given, no stack.
void SendErrorReportText(const QString& typeText, const QString& message);

// The report document (UTF-8) for the organisation key uuidText.
QByteArray BuildErrorReport(const QString& uuidText, const QString& type, const QString& message,
                            const QString& stack);
// "ClassName: message" of e, the standard text form of an exception.
QString ExceptionText(const std::exception& e);

// The read time-out of a report, also its whole-transfer limit (ms).
extern int ErrorReportTimeout;
