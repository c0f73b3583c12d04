/*
 * Asks the user for single values, choices and file names by packing each question into a
 * TValueRequest and passing it to UI().AskValue. The value argument carries the starting content
 * in and the answer out, and a false return means cancelled. Small helpers build the request and
 * interpret the answer, and the public functions add their kind, width and checks. Cancelling is
 * reported by type: an empty text, a null date, -1, "-" or false. Only the date picker keeps state
 * between calls, in InputDatePickerDate.
 */
#include "services/input_value.h"

#include <QVariant>

#include "core/dbase.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/ui.h"

QDate InputDatePickerDate;

namespace {

const QString kCaption = QStringLiteral("Ввод значения");

TValueRequest Request(const QString& kind, const QString& prompt, int width, const QString& control) {
  return TValueRequest{kind, kCaption, prompt,
                       QVariantMap{{QStringLiteral("Width"), width},
                                   {QStringLiteral("Control"), control},
                                   {QStringLiteral("UseScanner"), false}}};
}

QString AskText(const QString& kind, const QString& prompt, const QString& defaultText, int width,
                bool useScanner) {
  TValueRequest request = Request(kind, prompt, width, QStringLiteral("Edit1"));
  request.Params[QStringLiteral("UseScanner")] = useScanner;
  QVariant value = defaultText;
  // A cancel and a confirmed empty text both come back as an empty string, so callers cannot tell
  // them apart.
  if (!UI().AskValue(request, value)) return QString();
  return value.toString();
}

// The index an answer names: a number is the index, a text the item itself.
int AnswerIndex(const QVariant& answer, const QStringList& items) {
  // A string is looked up as item text even when it looks like a number: "2" finds the item "2",
  // not the third one. Unknown texts and unconvertible answers give -1.
  if (answer.typeId() == QMetaType::QString) return items.indexOf(answer.toString());
  bool ok = false;
  int index = answer.toInt(&ok);
  return ok ? index : -1;
}


QString ChooseItem(const QString& kind, const QStringList& items, const QString& prompt,
                   const QString& defaultItem) {
  int index = AskChoice(kind, items, prompt, DefaultChoiceIndex(items, defaultItem));
  // Indexing is within bounds because AskChoice returns either -1 or a position inside items.
  return index < 0 ? QStringLiteral("-") : items[index];
}

// The text of a number dialog, without asking when cancelled.
bool AskNumberText(const QString& kind, const QString& prompt, QString& text) {
  // The edit starts empty: the caller's value is not shown.
  QVariant value = QString();
  if (!UI().AskValue(Request(kind, prompt, 300, QStringLiteral("Edit1")), value)) return false;
  text = value.toString();
  return true;
}

const QString kBadNumber = QStringLiteral("Некорректное числовое значение!");

}  // namespace

int AskChoice(const QString& kind, const QStringList& items, const QString& prompt, int selected) {
  TValueRequest request = Request(kind, prompt, 500, QStringLiteral("ComboBox1"));
  request.Params[QStringLiteral("Items")] = items;
  QVariant value = selected;
  if (!UI().AskValue(request, value)) return -1;
  int index = AnswerIndex(value, items);
  // The answer comes from outside, so an index beyond the list is treated like a cancel; callers
  // rely on this to index without a check.
  return index >= 0 && index < items.size() ? index : -1;
}

int InputTextWidth(const QString& defaultText) {
  // Counts UTF-8 bytes, not characters: 26 Cyrillic letters take 52 bytes and get the wide window,
  // while 50 Latin ones stay at 300.
  return defaultText.toUtf8().size() > 50 ? 700 : 300;
}

int DefaultChoiceIndex(const QStringList& items, const QString& defaultItem) {
  // An empty default skips the search, so it does not select an item with empty text. For items a
  // and b, default c is not found and gives 0; an empty list gives -1.
  int index = defaultItem.isEmpty() ? -1 : items.indexOf(defaultItem);
  if (index < 0 && !items.isEmpty()) index = 0;
  return index;
}

QString InputText(const QString& prompt, const QString& defaultText) {
  return AskText(QStringLiteral("InputText"), prompt, defaultText, InputTextWidth(defaultText), false);
}

QString InputMark(const QString& prompt, const QString& defaultText) {
  return AskText(QStringLiteral("InputMark"), prompt, defaultText, 300, true);
}

QDate InputDate(const QString& prompt) {
  // The first use starts from today; later ones start from the date last left in the picker.
  if (!InputDatePickerDate.isValid()) InputDatePickerDate = QDate::currentDate();
  QVariant value = InputDatePickerDate;
  const bool ok = UI().AskValue(
      Request(QStringLiteral("InputDate"), prompt, 200, QStringLiteral("DateTimePicker1")), value);
  // The answer may arrive as a date with time or as a plain date; the time part is dropped.
  QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
  // The picker keeps what it shows, also after a cancel.
  if (date.isValid()) InputDatePickerDate = date;
  // The stored date may have moved although the caller gets a null date on cancel.
  return ok ? date : QDate();
}

bool InputFloat(const QString& prompt, double& value) {
  QString text;
  if (!AskNumberText(QStringLiteral("InputFloat"), prompt, text)) return false;
  double result = 0;
  try {
    result = TextToFloatDef(text, -1);
  } catch (const EConvertError&) {
    ShowMsg(kBadNumber);
    return false;
  }
  // Written only on success, so the caller's variable keeps its content after a cancel or a
  // rejected text.
  value = result;
  return true;
}

bool InputInteger(const QString& prompt, int& value) {
  QString text;
  if (!AskNumberText(QStringLiteral("InputInteger"), prompt, text)) return false;
  int result = 0;
  // Parsed into a local first, so a text that is no integer leaves the caller's value as it was.
  if (!TryStrToInt(text, result)) {
    ShowMsg(kBadNumber);
    return false;
  }
  value = result;
  return true;
}

QString ChooseFromList(const QStringList& items, const QString& prompt, const QString& defaultItem) {
  return ChooseItem(QStringLiteral("ChooseFromList"), items, prompt, defaultItem);
}

QString ChooseFromArray(const QStringList& items, const QString& prompt, const QString& defaultItem) {
  return ChooseItem(QStringLiteral("ChooseFromArray"), items, prompt, defaultItem);
}

QString ChoosePodr(TPodrList& podrList) {
  QStringList items;
  // The chosen position is passed to GetId below, so the texts have to stay in the order of
  // podrList's rows; sorting items here would return the wrong id.
  podrList.FillItems(items, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
  int index = AskChoice(QStringLiteral("ChoosePodr"), items, QStringLiteral("Выберите подразделение"),
                        items.isEmpty() ? -1 : 0);
  // "-" marks a cancel because an empty id is a valid choice.
  return index < 0 ? QStringLiteral("-") : podrList.GetId(index);
}

int CheckQuantityPrice(const QString& quantity, const QString& price) {
  double unused = 0;
  // Quantity is tested first, so two bad texts give 1, while "5" with "abc" gives 2. The parsed
  // numbers are discarded; only their validity counts.
  if (!TryTextToFloat(quantity, unused)) return 1;
  if (!TryTextToFloat(price, unused)) return 2;
  return 0;
}

bool InputQuantityPrice(QString& quantity, QString& price) {
  TValueRequest request{QStringLiteral("InputQuantityPrice"), QString(), QString(), {}};
  QStringList texts{quantity, price};
  // A bad number keeps the dialog open: ask again with what was entered.
  for (;;) {
    QVariant value = texts;
    if (!UI().AskValue(request, value)) return false;
    // The answer replaces the texts for the next round, and the padding below guarantees two
    // entries even if a shorter list came back.
    texts = value.toStringList();
    while (texts.size() < 2) texts << QString();
    if (CheckQuantityPrice(texts[0], texts[1]) == 0) break;
    ShowMsg(QStringLiteral("Некорректное значение"));
  }
  // Reached only when both texts passed the check; a cancel in any round leaves the caller's
  // strings untouched, including after failed attempts.
  quantity = texts[0];
  price = texts[1];
  return true;
}

namespace {

// Shared by the three file dialogs, which differ only in kind, title and filter. The starting
// value is empty, so no path is suggested, and a cancel returns an empty string.
QString AskFileName(const char* kind, const QString& title, const QString& filter) {
  QVariant value = QString();
  const TValueRequest request{QString::fromLatin1(kind), title, QString(),
                              QVariantMap{{QStringLiteral("Filter"), filter}}};
  if (!UI().AskValue(request, value)) return QString();
  return value.toString();
}

}  // namespace

QString OpenFileName(const QString& title, const QString& filter) { return AskFileName("OpenFile", title, filter); }

QString NewFileName(const QString& title, const QString& filter) { return AskFileName("NewFile", title, filter); }

// Folders have no file types to choose from, so the filter goes in empty.
QString SelectFolderName(const QString& title) { return AskFileName("SelectFolder", title, QString()); }
