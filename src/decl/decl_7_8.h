#pragma once
// Form 7 (from the first quarter of 2021): form 11 without the import
// column, with returns to suppliers in section 2 and no supplier licences.
#include "decl/decl_11_12.h"

const TForm11Layout& Form7Layout();

class TDecl_7 : public TDecl_11 {
 public:
  TDecl_7(const QString& id, const QString& orgId) : TDecl_11(id, orgId) {}

  static std::unique_ptr<TDecl_7> CreateFromDocuments(int period, const QString& orgId, int mode);

  QString FormTip() const override { return QStringLiteral("7"); }
  const TForm11Layout& Layout() const override { return Form7Layout(); }
  // An empty licence list is said and accepted; each licence is looked up
  // in the licence register.
  bool SaveLicences() override;

 protected:
  explicit TDecl_7(TBare bare) : TDecl_11(bare) {}
  bool FindPrevious(QString& id, int& korr, const TForm11Layout*& layout) const override;
  QString KindCodes() const override;
};

TAdjustResult AdjustDecl7ToRests(const QString& declId);
