#pragma once
// The EGAIS page's list queries (waybills, cheques, shop-hall and mark
// documents, the transport module's queries) with their display handlers and
// named variants; registered with the database module at start-up.
#include <QString>

// The names of the EGAIS page's list queries.
namespace ListName {
inline constexpr char sqUtm_ttn[] = "sqUtm_ttn";
inline constexpr char sqUtm_ttn_r[] = "sqUtm_ttn_r";
inline constexpr char sqUTMqueries[] = "sqUTMqueries";
inline constexpr char sqUtm_cheque[] = "sqUtm_cheque";
inline constexpr char sqUtm_tts[] = "sqUtm_tts";
inline constexpr char sqUtm_mu[] = "sqUtm_mu";
}  // namespace ListName

class TQuery;

void RegisterEgaisLists();

QString sqUtm_chequeCalcFields(const TQuery& q, int row, const QString& field);
QString sqUtm_ttnCalcFields(const TQuery& q, int row, const QString& field);
QString sqUtm_ttsCalcFields(const TQuery& q, int row, const QString& field);
QString sqUtm_muCalcFields(const TQuery& q, int row, const QString& field);
