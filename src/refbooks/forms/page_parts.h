#pragma once
// Widget helpers shared by the reference-book pages.
#include <QString>

class QGroupBox;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

// A named button at the end of a button column.
QPushButton* AddButton(QWidget* parent, QVBoxLayout* column, const char* name, const QString& text);
// A box with a grid on the left and its buttons in a column on the right.
QTableView* MakeGridBox(QGroupBox* box, const char* gridName, QVBoxLayout*& buttons);
