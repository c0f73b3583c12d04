#pragma once
// A test of a declaration editor in the small trading world: a program, the
// world made, a fixed today, every dialog refused unless the test answers.
#include <gtest/gtest.h>

#include <QDate>
#include <QDialog>
#include <QListWidget>
#include <memory>

#include "core/forms/ui_qt.h"
#include "decl/decl.h"
#include "decl_world.h"
#include "support/test_env.h"

namespace decltest {

class TDeclFormFixture : public ::testing::Test {
 protected:
  explicit TDeclFormFixture(QDate today) : today_(today) {}
  void SetUp() override {
    TDecl::Today = [d = today_] { return d; };
    DialogExec = [](QDialog&) { return int(QDialog::Rejected); };
    MakeWorld();
  }
  void TearDown() override {
    TDecl::Today = nullptr;
    DialogExec = nullptr;
  }
  // A new declaration of the form, shown in the editor.
  template <typename TForm>
  std::unique_ptr<TForm> OpenForm(int form) {
    auto f = std::make_unique<TForm>();
    f->FormNo = form;
    f->OrgId = kOrg;
    f->show();
    return f;
  }
  static void Check(QListWidget* list, int row, bool on) {
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }

  TTestProgram p;

 private:
  QDate today_;
};

}  // namespace decltest
