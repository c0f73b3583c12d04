#pragma once
// Russian texts for the toolkit's own strings: a fixed table of the common
// ones, then the embedded PO catalogues "lr_const.ru" and "lclstrconsts.ru",
// whose entries win over the table.
#include <QHash>
#include <QTranslator>

class TResourceTranslator : public QTranslator {
 public:
  TResourceTranslator();
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return texts_.isEmpty(); }

  // Adds the msgid/msgstr pairs of a PO catalogue; entries with an empty
  // translation are skipped. Returns how many were added.
  int LoadPo(const QByteArray& po);

 private:
  QHash<QString, QString> texts_;
};

// Installs the translator on the running application (once).
void LoadTranslations();
