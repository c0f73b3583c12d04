#pragma once
// Forms 7 and 8 (from the first quarter of 2021). Form 7 is form 11 without
// the import column, with returns to suppliers in section 2 and no supplier
// licences; form 8 is form 12 with transfers and returns to suppliers.
#include "decl/decl_11_12.h"

const TDeclLayout& Form7Layout();
const TDeclLayout& Form8Layout();

class TDecl_7 : public TDecl_11 {
 public:
  TDecl_7(const QString& id, const QString& orgId) : TDecl_11(id, orgId) {}

  static std::unique_ptr<TDecl_7> CreateFromDocuments(int period, const QString& orgId, int mode);

  const TDeclLayout& Layout() const override { return Form7Layout(); }
  // An empty licence list is said and accepted; each licence is looked up
  // in the licence register.
  bool SaveLicences() override;

 protected:
  explicit TDecl_7(TBare bare) : TDecl_11(bare) {}
  const TDeclLayout& PreviousLayout() const override;
  QString KindCodes() const override;
};

class TDecl_8 : public TDecl_12 {
 public:
  TDecl_8(const QString& id, const QString& orgId) : TDecl_12(id, orgId) {}

  static std::unique_ptr<TDecl_8> CreateFromDocuments(int period, const QString& orgId, int mode);

  const TDeclLayout& Layout() const override { return Form8Layout(); }
  // Without a previous declaration the empty rows still go.
  int FillOpeningRests(int mode) override;

 protected:
  explicit TDecl_8(TBare bare) : TDecl_12(bare) {}
  const TDeclLayout& PreviousLayout() const override;
  QString KindCodes() const override;
};

TAdjustResult AdjustDecl7ToRests(const QString& declId);
TAdjustResult AdjustDecl8ToRests(const QString& declId);
