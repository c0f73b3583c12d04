#pragma once
// Product lookup by barcode and by EGAIS alcohol code: an in-memory cache of
// this run's answers, the vendor service, the GEPIR barcode register (its 1C
// interface) and an outside barcode service. What GEPIR or the outside
// service tells is passed on to the vendor. Every failure of a source (network,
// status, malformed or oversized reply) counts as "not found" there; nothing
// raises and nothing is shown.
//
//   if (TGepir::FindByBarcode(code)) edName->setText(TGepir::EAN.name);
#include <QList>
#include <QString>

#include "core/settings.h"

struct TEAN {
  QString ean, name, translit_name, gln, brand, net_content, last_update;
  int source = 0;  // the vendor's own code, 0 GEPIR, 4 the outside service
  bool mark = false;
};

struct TALCO {
  QString alccode, name, volume, vid, abv;
  bool packed = false;
  QString producer_id, producer_inn, producer_kpp, producer_name;
};

// Where the services are and how the program signs in there. None has a
// default: a source whose values are missing or malformed is not asked.
inline constexpr TSettingKey kSettingGepirHost{"SYSTEM", "GEPIR", "HOST"};          // address, e.g. https://host
inline constexpr TSettingKey kSettingGepirGln{"SYSTEM", "GEPIR", "GLN"};            // sender GLN, 13 digits
inline constexpr TSettingKey kSettingGepirPassword{"SYSTEM", "GEPIR", "PASSWORD"};  // encrypted, 9 digits
inline constexpr TSettingKey kSettingBarcodeServiceUrl{"SYSTEM", "BARCODE_SERVICE", "URL"};
inline constexpr TSettingKey kSettingBarcodeServiceToken{"SYSTEM", "BARCODE_SERVICE", "TOKEN"};  // encrypted

void SetGepirPassword(const QString& password);
QString GetGepirPassword();
void SetBarcodeServiceToken(const QString& token);
QString GetBarcodeServiceToken();

// The reply classes of the GEPIR 1C interface (once per run; repeated calls do nothing).
void RegisterGepirNodes();

// A reply body above this size is no answer.
constexpr qint64 kLookupReplyMaxBody = 1024 * 1024;

class TGepir {
 public:
  TGepir() = delete;
  // On True, EAN / ALCO hold the product.
  static bool FindByBarcode(const QString& code);
  static bool FindByAlccode(const QString& alccode);

  static TEAN EAN;
  static TALCO ALCO;

  // Positive answers of this run, found by the exact code.
  static QList<TEAN>& BarcodeCache();
  static QList<TALCO>& AlccodeCache();
  static void ClearCaches();

  // The sources, one by one (each fills EAN on True).
  static bool FindOnVendor(const QString& code);
  static bool FindOnGepir1C(const QString& code);
  static bool FindOnOutsideService(const QString& code);
  static void UploadToVendor();

  // The GEPIR request document for a barcode.
  static QByteArray GepirRequest(const QString& gln, const QString& password, const QString& code);
};
