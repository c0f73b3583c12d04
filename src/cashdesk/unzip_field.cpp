/*
 * Unpacks into a local buffer first, so that out stays empty when the archive is refused or an
 * exception interrupts the work.
 */
#include "cashdesk/unzip_field.h"

#include "core/datamodule.h"
#include "core/misc_codes.h"

bool UnzipFieldToStream(const TField& field, QByteArray& out, qint64 maxSize) {
  out.clear();
  try {
    QByteArray unpacked;
    if (!UnzipAllEntries(field.AsBlob(), unpacked, maxSize)) return false;
    out = unpacked;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
