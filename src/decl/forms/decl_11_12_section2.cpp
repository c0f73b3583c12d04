// The declaration editor's section 2: suppliers, their invoices and the invoice lines.
#include "decl/forms/decl_11_12_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "decl/decl_11_12.h"
#include "decl/decl_7_8.h"
#include "decl/decl_grid.h"
#include "decl/forms/decl_11_12_grids.h"
#include "decl/forms/invoiceedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "refbooks/forms/search.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"


using namespace declform;

// ------------------------------------------------------------------ section 2

void TFormDecl::Tab_list2_podrChange() {
  // currentIndex() is -1 while the tab bar has no tabs; the lower bound turns that into 0.
  const int tab = std::max(0, Tab_list2_podr->currentIndex());
  Decl->SetPodrIndex(tab);
  st_Podr_name2->setText(QStringLiteral("Подразделение: ") + Decl->GetPodrPresentation());
  // The subdivision must be set before this load: ShowPostav then draws whatever PostavList holds,
  // so the heading and the grids agree.
  Decl->LoadPostav();
  ShowPostav();
}

// Holds a TLoading on loading_ while the selection moves. A row outside the grid, such as -1 or
// one equal to rowCount(), leaves the selection as it was.
void TFormDecl::SelectRowSilently(QTableWidget* grid, int row) {
  TLoading loading(loading_);
  if (row >= 0 && row < grid->rowCount()) grid->selectRow(row);
}

// Redraws section 2 from the top: the suppliers here, their invoices in ShowInvoices, and the
// lines in InvoiceGridClick, which ShowInvoices calls last. The edit and delete buttons need at
// least one supplier and an editable declaration.
void TFormDecl::ShowPostav() {
  const bool any = !Decl->PostavList.empty() && !ReadOnlyMode;
  for (QPushButton* b : {btnEditDoc, btnDelDoc, btnAddLine, btnDelLine}) b->setEnabled(any);
  st_Nak_Name->clear();
  TLoading loading(loading_);
  // The lower grids are emptied first, because with no suppliers nothing further down refills
  // them.
  InvoiceGrid->setRowCount(0);
  ClearGrid(*lines_);
  PostavGrid->setRowCount(int(Decl->PostavList.size()));
  for (int i = 0; i < int(Decl->PostavList.size()); ++i) {
    const TPostav& p = *Decl->PostavList[size_t(i)];
    PostavGrid->setItem(i, 0, new QTableWidgetItem(p.Name));
    PostavGrid->setItem(i, 1, new QTableWidgetItem(p.Inn));
    PostavGrid->setItem(i, 2, new QTableWidgetItem(p.Kpp));
  }
  SelectRowSilently(PostavGrid, Decl->PostavIndex);
  // ShowInvoices asks Decl for the current supplier, so it is called only when there is one.
  if (!Decl->PostavList.empty()) ShowInvoices();
}

// Fills the invoice grid for the supplier at Decl->PostavIndex, then restores the invoice
// selection from Decl->InvoiceIndex. Callers set those indexes first.
void TFormDecl::ShowInvoices() {
  SelectRowSilently(PostavGrid, Decl->PostavIndex);
  const TPostav& p = Decl->GetCurrentPostav();
  TLoading loading(loading_);
  InvoiceGrid->setRowCount(p.InvoiceCount());
  for (int i = 0; i < p.InvoiceCount(); ++i) {
    const TInvoice inv = p.GetInvoice(i);
    InvoiceGrid->setItem(i, 0, new QTableWidgetItem(inv.Ttn));
    InvoiceGrid->setItem(i, 1, new QTableWidgetItem(UnixToDateText(inv.DateZak)));
    auto* vol = new QTableWidgetItem(VolumeText(inv.Volume));
    vol->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InvoiceGrid->setItem(i, 2, vol);
    if (forms2021_) {
      auto* ret = new QTableWidgetItem;
      // Without ItemIsUserCheckable the mark shows the return flag but cannot be toggled in the
      // grid.
      ret->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      ret->setData(Qt::UserRole, inv.Vozvrat ? QStringLiteral("1") : QStringLiteral("0"));
      ret->setCheckState(inv.Vozvrat ? Qt::Checked : Qt::Unchecked);
      InvoiceGrid->setItem(i, 3, ret);
    }
  }
  SelectRowSilently(InvoiceGrid, Decl->InvoiceIndex);
  // Called directly, so the lines and the heading are loaded even when the selected row has not
  // changed.
  InvoiceGridClick();
}

// Changes supplier only after pending lines are dealt with. If the user keeps them unsaved, the
// selection goes back to the supplier whose lines are still shown.
void TFormDecl::PostavGridClick() {
  if (PostavGrid->rowCount() == 0) return;
  if (!SaveTable2IfChanged(true)) {
    SelectRowSilently(PostavGrid, Decl->PostavIndex);
    return;
  }
  // The index moves after the save, because SaveTable2IfChanged stores the lines through Decl's
  // current invoice.
  Decl->SetPostavIndex(PostavGrid->currentRow());
  ShowInvoices();
}

// Loads the lines of the chosen invoice and rewrites the heading. The question about unsaved lines
// comes up only when the row differs from Decl->InvoiceIndex, so a redraw by ShowInvoices does not
// ask.
void TFormDecl::InvoiceGridClick() {
  if (PostavGrid->rowCount() == 0 || InvoiceGrid->rowCount() == 0) return;
  // With no current row in the grid (-1), the invoice Decl already points to is used.
  const int row = InvoiceGrid->currentRow() < 0 ? Decl->InvoiceIndex : InvoiceGrid->currentRow();
  if (row != Decl->InvoiceIndex && !SaveTable2IfChanged(true)) {
    SelectRowSilently(InvoiceGrid, Decl->InvoiceIndex);
    return;
  }
  Decl->SetInvoiceIndex(std::max(0, row));
  Decl->LoadTable2();
  // The supplier's licences are looked at only for a TDecl_11; for another declaration class the
  // cast gives null and the block is skipped.
  if (auto* d11 = dynamic_cast<TDecl_11*>(Decl.get()); d11 && LineLicences() && !ReadOnlyMode) {
    // No licence brings a message and leaves the box alone. One licence unchecks the box, two or
    // more check it, and cbGTDChange reads the box to show column 4.
    if (d11->PostavLicIds.IsEmpty())
      ShowMsg(QStringLiteral("Нет действующей лицензии поставщика! Занесите лицензию в справочник поставщиков!"));
    else
      cbLicPostav->setChecked(d11->PostavLicIds.Count() != 1);
  }
  const TInvoice inv = Decl->GetCurrentInvoice();
  // The three values go in with one arg() call, so a percent sign inside an invoice number is not
  // taken for a placeholder.
  st_Nak_Name->setText((inv.Vozvrat ? QStringLiteral("Накладная на возврат № %1 от %2. Поставщик: %3")
                                     : QStringLiteral("Накладная № %1 от %2. Поставщик: %3"))
                           .arg(inv.Ttn, UnixToDateText(inv.DateZak), Decl->GetCurrentPostav().GetPresentation()));
  // Row 0 of lines_ is the heading, so a row count of 1 means an invoice without lines.
  const bool hasLines = lines_->RowCount() > 1;
  btnDelLine->setEnabled(hasLines && !ReadOnlyMode);
  LinesGrid->setEnabled(hasLines);
}

// Returns true when no change is left pending, and callers stop on false. Answer 1 saves and 2
// drops the edits and reloads the lines; another answer keeps them pending. With ask false the
// lines are saved without a question.
bool TFormDecl::SaveTable2IfChanged(bool ask) {
  if (ReadOnlyMode) return true;
  if (Table2Changed) {
    const bool empty = lines_->RowCount() <= 1;
    int answer = 1;
    // An empty invoice gets only yes or no: yes becomes 1 and no becomes 3, so refusing leaves the
    // change pending instead of discarding it.
    if (ask)
      answer = empty ? (AskYesNo(QStringLiteral("Пустая накладная будет удалена")) ? 1 : 3)
                     : AskYesNoCancel(QStringLiteral("Сохранить изменения?"));
    if (answer == 1) {
      const TFixed5 total = Decl->SaveCurrentInvoice();
      // A negative total means the save failed. The changed flag stays set, so the method returns
      // false and the caller does not move on.
      if (total < 0) {
        ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
      } else {
        // Cleared before ShowPostav below, whose path through InvoiceGridClick would otherwise
        // find a change still pending.
        SetTable2Changed(false);
        // Saving without lines can alter the supplier and invoice lists, so they are loaded again.
        // With lines, only the volume cell needs the new total.
        if (empty) {
          Decl->LoadPostav();
          ShowPostav();
        } else if (auto* item = InvoiceGrid->item(Decl->InvoiceIndex, 2)) {
          item->setText(VolumeText(total));
        }
      }
    } else if (answer == 2) {
      SetTable2Changed(false);
      Decl->LoadTable2();
    }
  }
  return !Table2Changed;
}

void TFormDecl::btnAddDocClick() {
  if (!SaveTable2IfChanged(true)) return;
  TFormInvoiceEdit dialog(this);
  dialog.Invoice = TInvoice();
  dialog.Period = Decl->Period;
  dialog.ShowVozvrat = forms2021_;
  if (ExecDialog(dialog) != QDialog::Accepted || dialog.Invoice.Ttn.isEmpty()) return;
  // The result picks the redraw: below 0 no suitable licence, 0 the invoice already exists, 1 only
  // the invoice grid, anything greater the supplier grid too.
  const int r = Decl->AddInvoice(dialog.Postav, dialog.Invoice);
  if (r < 0) {
    ShowMsg(QStringLiteral("У поставщика нет подходящей лицензии. Занесите данные о лицензии в справочник "
                           "Поставщиков!"));
    return;
  }
  if (r == 0) {
    ShowMsg(QStringLiteral("Такая накладная уже есть в декларации!"));
    SelectRowSilently(PostavGrid, Decl->PostavIndex);
    SelectRowSilently(InvoiceGrid, Decl->InvoiceIndex);
  } else if (r == 1) {
    ShowInvoices();
  } else {
    ShowPostav();
  }
  // A new invoice has no lines yet; the flag makes SaveTable2IfChanged ask about it if the user
  // leaves it empty.
  SetTable2Changed(true);
}

// An invoice with lines is updated in place. One without lines is first saved away as empty and
// then added again, with the new data or, after a cancel, with the former.
void TFormDecl::btnEditDocClick() {
  if (ReadOnlyMode || InvoiceGrid->rowCount() == 0) return;
  TFormInvoiceEdit dialog(this);
  // Copies are taken because the save and reload below can change which invoice is current.
  const TKontr former = Decl->GetCurrentPostav().GetKontr();
  const TInvoice formerInvoice = Decl->GetCurrentInvoice();
  dialog.Postav = former;
  dialog.Invoice = formerInvoice;
  dialog.Period = Decl->Period;
  dialog.ShowVozvrat = forms2021_;
  if (lines_->RowCount() <= 1) {
    Decl->SaveCurrentInvoice();
    SetTable2Changed(false);
    Decl->LoadPostav();
    const bool ok = ExecDialog(dialog) == QDialog::Accepted && !dialog.Invoice.Ttn.isEmpty();
    Decl->AddInvoice(ok ? dialog.Postav : former, ok ? dialog.Invoice : formerInvoice);
    ShowPostav();
    return;
  }
  if (!SaveTable2IfChanged(true)) return;
  if (ExecDialog(dialog) != QDialog::Accepted || dialog.Invoice.Ttn.isEmpty()) return;
  if (Decl->UpdateCurrentInvoice(dialog.Postav, dialog.Invoice)) ShowPostav();
}

void TFormDecl::btnDelDocClick() {
  if (!AskYesNo(QStringLiteral("Удалить накладную без возможности восстановления?"))) return;
  if (!Decl->DeleteCurrentInvoice()) return;
  // The lines belong to a deleted invoice, so the flag is dropped before the redraw can offer to
  // save them.
  SetTable2Changed(false);
  ShowPostav();
}

void TFormDecl::btnAddLineClick() {
  // The heading counts as a row, so the old count is the index of the new line: with two lines the
  // count is 3 and the new line is row 3.
  const int row = lines_->RowCount();
  lines_->SetRowCount(row + 1);
  LinesGrid->setCurrentIndex(lines_->index(row, 0));
  SetTable2Changed(true);
  // The grid is disabled while it has no lines, and a disabled widget cannot take focus, so this
  // comes before setFocus().
  LinesGrid->setEnabled(true);
  LinesGrid->setFocus();
  btnDelLine->setEnabled(true);
}

void TFormDecl::btnDelLineClick() {
  const int row = LinesGrid->currentIndex().row();
  // Stops on the heading row 0 and on -1, which means no current cell.
  if (row < 1) return;
  lines_->removeRows(row, 1);
  const bool left = lines_->RowCount() > 1;
  LinesGrid->setEnabled(left);
  btnDelLine->setEnabled(left);
  SetTable2Changed(true);
}

void TFormDecl::cbGTDChange() {
  LinesGrid->setColumnHidden(3, !cbGTD->isChecked());
  if (forms2021_) {
    LinesGrid->setColumnHidden(4, true);  // the producer id
  } else {
    // Outside the 2021 layout, column 4 shows only for form 11 with the licence box checked.
    LinesGrid->setColumnHidden(4, !(FormNo == 11 && cbLicPostav->isChecked()));
    LinesGrid->setColumnHidden(5, true);
    LinesGrid->setColumnHidden(6, true);
  }
  LinesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// Checks a cell entry and may rewrite it through newText: a wrong product code or volume is
// reported and stored as empty. Empty entries skip the checks, so a cell can be cleared.
void TFormDecl::LinesGridValidateEntry(int col, int /*row*/, const QString& oldText, QString& newText) {
  if (col == 0 && !newText.isEmpty() && !FormLayout().lineCodeOk(newText)) {
    ShowMsg(QStringLiteral("Неверный код алкогольной продукции!"));
    newText.clear();
  } else if (col == 2 && !newText.isEmpty()) {
    NormalizeDecimalPointVar(newText);
    double v = 0;
    if (!TryTextToFloat(newText, v)) {
      ShowMsg(QStringLiteral("Неверный объем!"));
      newText.clear();
    }
  }
  // Compared after the corrections, so a bad entry in a cell that was already empty does not count
  // as a change.
  if (newText != oldText) SetTable2Changed(true);
}

void TFormDecl::ChooseLineProducer() {
  const int row = LinesGrid->currentIndex().row();
  if (row < 1) return;
  TFormProizvChoice choice(this);
  if (ExecDialog(choice) != QDialog::Accepted || choice.Kontr.ID.isEmpty()) return;
  lines_->SetCell(1, row, KontrToText(choice.Kontr));
  // The name in column 1 is for the reader; the id goes into the column the form layout names, and
  // both must change together.
  lines_->SetCell(FormLayout().lineProizvCol, row, choice.Kontr.ID);
  SetTable2Changed(true);
}
