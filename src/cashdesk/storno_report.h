#pragma once
// The storno report: after a Z report the cash workplace sends the cheque-line
// cancellations logged since the last accepted report to the vendor service,
// which mails them to RMK/STORNO_MAIL.
#include <QString>

#include "core/settings.h"

// The date (Unix seconds) of the newest storno row the service accepted.
inline constexpr TSettingKey kSettingRmkStornoLastSend{"RMK", "", "STORNO_LAST_SEND"};

// The error code of a request that got no answer (no connection, a time-out,
// an HTTP error).
inline const QString kStornoNoAnswer = QStringLiteral("99");

// The storno rows after RMK/STORNO_LAST_SEND, in date order, as the report's
// file "storno.csv": windows-1251, each line ended by LF CR. newest gets the
// last row's date; an empty result when there is no row.
QByteArray BuildStornoCsv(qint64 after, qint64& newest);

// Sends the report. True when there was nothing to send or the service
// accepted it ("0"); then STORNO_LAST_SEND moves to the newest row sent.
// Otherwise False with the service's answer, or kStornoNoAnswer, as errorCode.
bool SendStornoReport(QString& errorCode);
