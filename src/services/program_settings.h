#pragma once
// The program-wide settings shared by the settings window (shell) and the
// subsystems that read them or receive them from elsewhere (the web control
// panel): their keys, sections and the rules for single values.
#include <QString>
#include <QStringList>

#include "core/settings.h"

// The first failed check: its message, the control to focus and, for a
// grid, the data row (0 = the first) and column of the bad cell.
struct TSettingsProblem {
  QString Message;
  QString Control;  // empty: every check passed
  int Row = -1;
  int Column = -1;
  bool Ok() const { return Control.isEmpty(); }
};

// The program-wide settings the settings window edits and the subsystems
// read; the transport module's are in utm/utm_int.h, the start mode's in
// services/program_run.h, the spreadsheet's and the sale time's in
// core/settings.h.
// The cash workplace's KPP (empty for an individual entrepreneur).
inline constexpr TSettingKey kSettingRmkKpp{"RMK", "", "KPP"};
// The shop's details on cheques and receipts, and the printer of the EGAIS
// receipts and of the plain cheques of a shop without a fiscal register.
inline constexpr TSettingKey kSettingChequeShopName{"SYSTEM", "CHEQUE", "SHOP_NAME"};
inline constexpr TSettingKey kSettingChequeShopAddress{"SYSTEM", "CHEQUE", "SHOP_ADDRESS"};
inline constexpr TSettingKey kSettingChequeKkmNum{"SYSTEM", "CHEQUE", "KKM_NUM"};  // the register's number
inline constexpr TSettingKey kSettingChequePrinter{"SYSTEM", "CHEQUE", "PRINTER"};
inline constexpr TSettingKey kSettingChequeA4{"SYSTEM", "CHEQUE", "A4"};  // an A4 printer, not a receipt printer
inline constexpr TSettingKey kSettingChequeBarcodeWidth{"SYSTEM", "CHEQUE", "BARCODE_WIDTH"};  // mm
inline constexpr TSettingKey kSettingChequeDontPrint{"SYSTEM", "CHEQUE", "DONT_PRINT"};
inline constexpr TSettingKey kSettingChequeAskNum{"SYSTEM", "CHEQUE", "ASK_CHEQUE_NUM"};
inline constexpr TSettingKey kSettingChequeScannerError{"SYSTEM", "CHEQUE", "SCANNER_ERROR"};
inline constexpr TSettingKey kSettingGoodsGridVariant{"SYSTEM", "", "GOODS_GRID_VARIANT"};  // "0".."2"
inline constexpr TSettingKey kSettingGepir{"SYSTEM", "", "GEPIR"};    // product lookup in the cash workplace
inline constexpr TSettingKey kSettingGepir1{"SYSTEM", "", "GEPIR1"};  // product lookup in the goods card
inline constexpr TSettingKey kSettingCheckRest{"SYSTEM", "", "CHECK_REST"};
inline constexpr TSettingKey kSettingEgaisDoubleControl{"SYSTEM", "", "EGAIS_DOUBLE_CONTROL"};
inline constexpr TSettingKey kSettingNegais{"SYSTEM", "", "NEGAIS"};
inline constexpr TSettingKey kSettingNegaisRet{"SYSTEM", "", "NEGAIS_RET"};
inline constexpr TSettingKey kSettingEgaisCheckMu{"SYSTEM", "", "EGAIS_CHECK_MU"};
inline constexpr TSettingKey kSettingNoUtm{"SYSTEM", "", "NO_UTM"};
// The organisation pays VAT: the goods card shows the rate, a single register sends it.
inline constexpr TSettingKey kSettingNds{"SYSTEM", "", "NDS"};
inline constexpr TSettingKey kSettingMinPrice{"SYSTEM", "EGAIS", "PRICE"};
inline constexpr TSettingKey kSettingReg2TotalWriteOff{"SYSTEM", "EGAIS", "REG2_TOTAL_WRITE_OFF"};
inline constexpr TSettingKey kSettingReg2OnlyBeer{"SYSTEM", "EGAIS", "REG2_ONLY_BEER"};
inline constexpr TSettingKey kSettingDontRegisterMark{"SYSTEM", "EGAIS", "DONT_REGISTER_MARK"};
// The help site the windows' help buttons open (its pages below it).
inline constexpr TSettingKey kSettingHelpSiteUrl{"SYSTEM", "", "HELP_URL"};
QString HelpSiteUrl();

// The grids' sections: UTM/(FSRAR id)/(host) = port; EGAIS/MINPRICE.../(kind
// code) = price; EGAIS/PERIOD/(from) = to.
extern const QString kUtmSection;
extern const QString kEgaisSection;
extern const QString kPeriodSubsection;
// The price subsections in the order of the price grid's columns 1 to 7.
const QStringList& MinPriceSubsections();

// The width of the goods page's group tree, kept with the main window's layout.
inline constexpr TSettingKey kSettingGroupTreeWidth{"MainForm", "PANEL28", "WIDTH"};

// The rules the window holds single values to; settings that arrive from
// elsewhere (the web control panel) pass the same ones.
bool IsValidMinPriceCode(const QString& code);  // a kind code of the declaration lists
// Empty, or a number ("," or ".") from 0 to a million roubles.
bool IsValidMinPriceText(const QString& text);
// "h" or "h:m" in digits: 0:00 to 23:59, and 24:00 for the end of the day.
bool IsValidSaleTimeText(const QString& text);
