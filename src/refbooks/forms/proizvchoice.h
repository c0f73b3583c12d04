#pragma once
// TFormProizvChoice: the producer chooser, as much of it as the goods card
// needs (the list, choosing, adding). Filter and search come with the
// choosers' own work.
#include <QDialog>
#include <functional>
#include <memory>

#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"

class QTableView;
class QPushButton;
class TQueryModel;

// Opens the producer card for a new producer; True when it was saved, with
// the saved row in kontr. The producer card installs its own; until then a
// name asked with InputText makes the row.
extern std::function<bool(TKontr& kontr)> NewProizvCard;

class TFormProizvChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProizvChoice(QWidget* parent = nullptr);
  ~TFormProizvChoice() override;

  QTableView* DBGrid1;
  QPushButton* btnChoose;
  QPushButton* btnAdd;
  QPushButton* btnCancel;
  std::unique_ptr<TListQuery> sqProizv;
  TQueryModel* Model;

  TKontr Kontr;  // the current choice in (ID may be empty), the chosen row after OK

  void FormShow();
  void btnAddClick();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
