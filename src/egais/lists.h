#pragma once
// The EGAIS page's list queries (waybills, cheques, shop-hall and mark
// documents, the transport module's queries) with their display handlers and
// named variants; registered with the database module at start-up.
#include <QString>

class TQuery;

void RegisterEgaisLists();

QString sqUtm_chequeCalcFields(const TQuery& q, int row, const QString& field);
QString sqUtm_ttnCalcFields(const TQuery& q, int row, const QString& field);
QString sqUtm_ttsCalcFields(const TQuery& q, int row, const QString& field);
QString sqUtm_muCalcFields(const TQuery& q, int row, const QString& field);
