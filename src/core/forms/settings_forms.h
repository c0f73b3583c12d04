#pragma once
// The settings operations that read or fill widgets: list boxes, grids,
// window geometry and the states of input controls. They extend TSettings
// here, in the forms library, so that the model never names a widget.
// Grids are QTableWidgets whose horizontal header is the design's header
// row: data rows start at row 0, and "cut to the header row" means no rows.
#include "core/settings.h"

class QWidget;
class QTableWidget;
class QListWidget;

class TSettingsForms : public TSettings {
 public:
  static void LoadNamesToItems(QListWidget* listBox, const QString& section, const QString& subsection);
  // columns: subsection, name and value column indexes.
  static void LoadSectionToGrid(QTableWidget* grid, const QString& section, const int (&columns)[3],
                                bool reset);
  // columns: name and value column indexes.
  static void LoadSubsectionToGrid(QTableWidget* grid, const QString& section, const QString& subsection,
                                   const int (&columns)[2], bool reset);
  static void MergeSubsectionToGrid(QTableWidget* grid, const QString& section, const QString& subsection,
                                    const int (&columns)[2]);
  static void SaveFormSize(QWidget* form);
  static void LoadFormSize(QWidget* form);
  static void SaveControls(QWidget* form);
  static void LoadControls(QWidget* form);
};
