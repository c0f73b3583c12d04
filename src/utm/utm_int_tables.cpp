// Names of the codes in the EGAIS document tables, and the small lookups
// that the documents' forms and handlers read them through.
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

struct TVidName {
  TUtmDocVid vid;
  const char* name;
};

#define UTM_DOC_VID_NAME(name, code, text) {name, text},
const TVidName kVidNames[] = {UTM_DOC_VIDS(UTM_DOC_VID_NAME)};
#undef UTM_DOC_VID_NAME

// By code: the codes run from 0 without a gap.
#define UTM_DOC_STATUS_NAME(name, code, text) text,
const char* const kDocStatusNames[] = {UTM_DOC_STATUSES(UTM_DOC_STATUS_NAME)};
#undef UTM_DOC_STATUS_NAME
#define UTM_DOC_STATUS_CODE(name, code, text) code,
constexpr int kDocStatusCodes[] = {UTM_DOC_STATUSES(UTM_DOC_STATUS_CODE)};
#undef UTM_DOC_STATUS_CODE
static_assert(CodesAreIndexes(kDocStatusCodes), "utm_doc status names are looked up by code");

}  // namespace

QString TUTM::GetVidName(int vid) {
  for (const TVidName& v : kVidNames)
    if (v.vid == vid) return QString::fromUtf8(v.name);
  return QString();
}

int TUTM::GetVidByName(const QString& name) {
  // Table order: the shared name of the discrepancy acts gives kind 4.
  for (const TVidName& v : kVidNames)
    if (QString::fromUtf8(v.name) == name) return v.vid;
  return -1;
}

QString TUTM::GetStatusName(int status, int vid) {
  if (vid == vidListOutgoingTtn || vid == vidListReceivedTtn) return GetTtnStatusName(status);
  if (vid == vidListToShop || vid == vidListFromShop) return GetTtsStatusName(status);
  if (status < 0 || status >= int(std::size(kDocStatusNames))) return QString();
  return QString::fromUtf8(kDocStatusNames[status]);
}

qint64 TrailingNumber(const QString& text) {
  qsizetype from = text.size();
  while (from > 0 && text[from - 1] >= QLatin1Char('0') && text[from - 1] <= QLatin1Char('9')) --from;
  if (from == text.size()) return 0;
  bool ok = false;
  const qint64 n = text.mid(from).toLongLong(&ok);
  return ok ? n : 0;
}
