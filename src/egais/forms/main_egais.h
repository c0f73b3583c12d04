#pragma once
// The main window's EGAIS page.
#include <QString>

#include "services/forms/main_page.h"

// tpEgais: the transport module's documents of the current organisation.
class TPageEgais : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageEgais(TMainForm* main);
  void Refresh() override;
  // Selecting a subdivision and reading the transport module come with the EGAIS page.
  void SetEgaisPodr(const QString&) {}
  void ReadUtm(bool keepPodr);
};
