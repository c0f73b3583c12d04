#pragma once
// What the EGAIS page sees of a main window, for the page's tests.
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "services/forms/main_page.h"
#include "utm/utm_int.h"

class TTestEgaisContext : public TPageContext {
 public:
  const TOrg& Org() const override { return org; }
  TPodrList& PodrList() override { return podrs; }
  TUTM& Utm() override { return utm; }
  void Refresh(const QString&) override {}
  void SelectOrg(const QString&) override {}
  void ReloadPodrs() override { podrs.Load(org.ID); }
  void EnableScanner(bool) override {}
  void OrgFsrarIdStored(const QString& id) override { org.FSRAR_ID = id; }
  TOrg org;
  TPodrList podrs;
  TUTM utm;
};
