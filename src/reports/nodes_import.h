#pragma once
// The exchange files with 1C, other installations and the cash workplaces:
// their node schemas and one writer for each of their elements.
//
// A load or unload file: a root of any name (the unload writes
// kExchangeUnloadRoot) with Организация, Производители, Поставщики with their
// Лицензия, Группы, Товары, Документы with their rows and
// НесписанныеМарки; all data in attributes. The sales request of the cash
// exchange has its own small schema. Readers match element names whatever
// their prefix and ASCII case; every writer writes each attribute it lists,
// empty or not.
#include <QString>
#include <QStringList>
#include <span>

class TXMLWrite;

// Node classes: the sales request and the load and unload file.
inline constexpr const char* kRequestExpClass = "TN_RequestExp";
inline constexpr const char* kImpClass = "TN_imp";

// Root names as the writers write them.
inline const QString kExchangeUnloadRoot = QStringLiteral("ВыгрузкаИзЗорногоZudidozav");
inline const QString kExchangeGoodsRoot = QStringLiteral("ВыгрузкаВЗорныйZudidozav");
inline const QString kExchangeRequestRoot = QStringLiteral("ЗапросПродажИзЗорногоZudidozav");

// Registers TN_RequestExp, then TN_imp. Once; a second call does nothing.
void RegisterImportNodes();

// "Зорный Zudidozav: ЕГАИС " and the program's version.
QString ExchangeProgramText();

// Opens the root with ДатаВыгрузки (today, dd.MM.yyyy) and Программа.
void OpenExchangeRoot(TXMLWrite& w, const QString& rootName);
void WriteExchangeOrg(TXMLWrite& w, const QString& name, const QString& inn, const QString& podr);

// A producer or a supplier.
struct TExchangeKontr {
  QString Id, Name, Inn, Kpp, FsrarId;
  bool Inostr = false;
};
void WriteExchangeProizv(TXMLWrite& w, const TExchangeKontr& k);
// Opens Поставщик: its Лицензия elements follow, then Close().
void OpenExchangePostav(TXMLWrite& w, const TExchangeKontr& k);
struct TExchangeLic {
  QString Id, Ser, Vidano;
  qint64 Begin = 0, End = 0;  // Unix seconds of the days
};
void WriteExchangeLic(TXMLWrite& w, const TExchangeLic& lic);
void WriteExchangeGroup(TXMLWrite& w, const QString& id, const QString& name, const QString& parent);

// The attributes of a goods Товар, in the order each file writes them.
enum class TGoodsAttr { Id, Name, Vid, Code, Barcode, Group, Proizv, Volume, Price, AlcCode, Nds, Gradus, Taxs, Kind };
inline constexpr int kGoodsAttrCount = 14;
// The unload's order, and the goods file's (Градус before НДС).
inline constexpr TGoodsAttr kUnloadGoodsOrder[] = {
    TGoodsAttr::Id,     TGoodsAttr::Name,   TGoodsAttr::Vid,    TGoodsAttr::Code,    TGoodsAttr::Barcode,
    TGoodsAttr::Group,  TGoodsAttr::Proizv, TGoodsAttr::Volume, TGoodsAttr::Price,   TGoodsAttr::AlcCode,
    TGoodsAttr::Nds,    TGoodsAttr::Gradus, TGoodsAttr::Taxs,   TGoodsAttr::Kind};
inline constexpr TGoodsAttr kGoodsFileOrder[] = {
    TGoodsAttr::Id,     TGoodsAttr::Name,   TGoodsAttr::Vid,    TGoodsAttr::Code,    TGoodsAttr::Barcode,
    TGoodsAttr::Group,  TGoodsAttr::Proizv, TGoodsAttr::Volume, TGoodsAttr::Price,   TGoodsAttr::AlcCode,
    TGoodsAttr::Gradus, TGoodsAttr::Nds,    TGoodsAttr::Taxs,   TGoodsAttr::Kind};
// The values of one goods item, indexed by TGoodsAttr.
struct TExchangeGoods {
  QString Values[kGoodsAttrCount];
  QString& operator[](TGoodsAttr a) { return Values[int(a)]; }
  const QString& operator[](TGoodsAttr a) const { return Values[int(a)]; }
};
QString GoodsAttrName(TGoodsAttr a);
void WriteExchangeGoods(TXMLWrite& w, const TExchangeGoods& goods, std::span<const TGoodsAttr> order);

// Opens Документ: its rows follow, then Close().
struct TExchangeDoc {
  QString Kind, Date, Num, Ttn, Postav, Lic, Receiver;
};
void OpenExchangeDoc(TXMLWrite& w, const TExchangeDoc& doc);
// A document row. The cash workplace's answer adds its sale details.
struct TExchangeRow {
  QString Id, Amount, Price, Sum, Gtd;
  QString Oplata, Kassir, Cheque, Smena, Time;
};
void WriteExchangeRow(TXMLWrite& w, const TExchangeRow& row, bool saleDetails = false);
// An unregistered mark; its date with the time of day, left out at midnight.
void WriteExchangeMark(TXMLWrite& w, qint64 stamp, const QString& code, const QString& price);

// Reads Марка/Дата: a date, or a date and a time (what the unload writes).
[[nodiscard]] bool TryExchangeMarkDate(const QString& text, qint64& stamp);
