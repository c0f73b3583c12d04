/*
 * Builds the shared editor set to form 7 until FormNo changes.
 */
#include "decl/forms/decl_7_8_form.h"

TFormDecl44::TFormDecl44(QWidget* parent) : TFormDecl(parent, true) { FormNo = 7; }
