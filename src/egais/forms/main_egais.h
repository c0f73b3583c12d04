#pragma once
// The main window's EGAIS page.
#include <QString>

#include "services/forms/main_page.h"

// tpEgais: the transport module's documents of the current organisation.
class TPageEgais : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageEgais(TPageContext& context);
  void Refresh() override;
  // Selecting a subdivision and reading the transport module come with the EGAIS page.
  Q_INVOKABLE void SetEgaisPodr(const QString&) {}
  Q_INVOKABLE void ReadUtm(bool) {}
};

// Registers the page above and its menu row with the main window.
void RegisterEgaisPages();
