/*
 * Unpacks a ZIP archive held in memory into a list of names and contents. The archive reads
 * straight from the caller's bytes, so it is opened, read and closed within the one call.
 */
#include "support/zip_entries.h"

#include <zip.h>

QList<std::pair<QString, QByteArray>> ZipEntries(const QByteArray& zip) {
  QList<std::pair<QString, QByteArray>> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
  zip_t* archive = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // Opening takes over the source only when it succeeds; after a failure it still belongs to
    // this function.
    if (src) zip_source_free(src);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, zip_uint64_t(i), 0, &st);
    QByteArray data(qsizetype(st.size), '\0');
    zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    entries.append({QString::fromUtf8(st.name), data});
  }
  zip_close(archive);
  return entries;
}
