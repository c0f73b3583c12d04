#pragma once
// TNEGAIS: the client of the vendor's mark-duplicate service. It registers a
// retail cheque before the cheque goes to the register, so that a second
// sale of the same bottle (or the return of one never sold) is caught, then
// confirms or cancels that registration; and it uploads the marks of the
// waybills we receive. Requests go through the one vendor client.
//
// No operation raises for network or answer failures: each gives its result
// code and shows its message.
#include <QByteArray>
#include <QList>
#include <QString>

#include "services/program_settings.h"  // the switches NEGAIS, NEGAIS_RET, DONT_REGISTER_MARK

class TNamedStringList;

// Set when the user switched the cheque checks off or the service refused
// them; stays set until the program ends.
extern bool NegaisDisabled;

// The read time-out of a marks upload: a waybill of many thousand marks on
// a slow line takes a while, but a dead server must not hold the exchange
// forever.
constexpr int kNegaisUploadTimeout = 120000;  // ms without any data moving
constexpr int kNegaisUploadDeadline = 15 * 60 * 1000;  // ms for the whole upload

class TNEGAIS {
 public:
  // Results of RegisterCheque.
  enum : qint32 {
    rcNoCheck = -1,     // switched off, or an answer that could not be used
    rcRegistered = 0,   // registrationId set
    rcRefused = 1,      // the service refused the cheque; a message was shown
    rcNoConnection = 2,
    rcForbidden = 3,    // HTTP 403
    rcNotFound = 4,     // HTTP 404
    rcHttpError = 5,
  };

  // lineMap maps a cheque line (from 1) to the number the user sees; without
  // one, or for a line outside it, the service's number is shown.
  static qint32 RegisterCheque(const QByteArray& chequeXml, const QString& fsrarId, const QString& userId,
                               const QList<int>* lineMap, QString& registrationId);
  static bool Confirm(const QString& registrationId, const QString& address);
  static bool Cancel(const QString& registrationId);
  // The rows (columns alccode, marka, id) as data.json inside data.zip; the
  // answer is not read and a failure is ignored.
  static void RegisterZippedMarks(const TNamedStringList& marks);
  // The JSON text of that upload.
  static QByteArray MarksJson(const TNamedStringList& marks);
};

// Percent-encodes the bytes of the UTF-8 text that are one of "*#%<> []&",
// below 33 or above 128; the others are kept.
QString UrlEncodeParam(const QString& text);
