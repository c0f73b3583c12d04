#pragma once
// TFormDecl44: the editor of forms 7 and 8, the forms from the first
// quarter of 2021. It is the editor of forms 11 and 12 where the forms
// agree; where they differ (returns to suppliers in section 2, no supplier
// licence in a line, the section-1 columns, the 2021 kind lists) the shared
// editor follows FormNo.
#include "decl/forms/decl_11_12_form.h"

class TFormDecl44 : public TFormDecl {
  Q_OBJECT
 public:
  explicit TFormDecl44(QWidget* parent = nullptr);
};
