#pragma once
// The value dialogs every module asks single values with. Each one goes
// through UI().AskValue with the request kind named after the function, so
// the program shows its dialog and tests answer from a script; the checks of
// what came back live here, the same for both.
//
// The request carries Caption "Ввод значения", the prompt, and Params:
// "Width" (the window width), "Control" ("Edit1", "DateTimePicker1" or
// "ComboBox1"), "UseScanner" (InputMark), "Items" (the choices). The value
// going in is the edit text, the date or the selected index (-1: none); an
// answer is the edit text, the date, or the chosen index (or the chosen item's
// text); a cancelled date request may still hand back the picker's date,
// which the picker keeps. InputQuantityPrice passes and takes the two texts
// as a list.
#include <QDate>
#include <QString>
#include <QStringList>

class TPodrList;

QString InputText(const QString& prompt, const QString& defaultText);
// Like InputText with a scanner attached: a scan fills the edit and closes.
QString InputMark(const QString& prompt, const QString& defaultText);
// A null date when cancelled.
QDate InputDate(const QString& prompt);
bool InputFloat(const QString& prompt, double& value);
bool InputInteger(const QString& prompt, int& value);
// The chosen item, "-" when cancelled.
QString ChooseFromList(const QStringList& items, const QString& prompt, const QString& defaultItem);
QString ChooseFromArray(const QStringList& items, const QString& prompt, const QString& defaultItem);// The id of the chosen row (empty for the organisation itself), "-" when cancelled.
QString ChoosePodr(TPodrList& podrList);
// True on OK with both texts numbers; they are then set.
bool InputQuantityPrice(QString& quantity, QString& price);
// The open-file dialog (request "OpenFile", Params "Filter" in Qt's form,
// "XML files (*.xml)"): the path of an existing file, empty when cancelled.
QString OpenFileName(const QString& title, const QString& filter);
// The same dialog that also takes the name of a file yet to be made (request
// "NewFile"); it asks nothing about a file that exists.
QString NewFileName(const QString& title, const QString& filter);
// The folder dialog (request "SelectFolder"): an existing folder, empty when cancelled.
QString SelectFolderName(const QString& title);

// Checks shared by the dialogs and the scripted path.
// The width of InputText: 700 for a default longer than 50 bytes of UTF-8.
int InputTextWidth(const QString& defaultText);
// 0 when both are numbers, else the 1-based number of the first bad edit.
int CheckQuantityPrice(const QString& quantity, const QString& price);
// Asks for one of items through the value dialog of that kind, selected
// first; the index chosen, -1 when cancelled or nothing is selected.
int AskChoice(const QString& kind, const QStringList& items, const QString& prompt, int selected);
// The index of the choice to select first: the default item, else the first one.
int DefaultChoiceIndex(const QStringList& items, const QString& defaultItem);

// The date the date picker holds (null before its first use).
extern QDate InputDatePickerDate;
