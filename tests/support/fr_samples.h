#pragma once
// Sample data the register tests share: cheque positions with their codes,
// and the organisations, subdivisions and users of the register dialogs.
#include <QString>

#include "core/datamodule.h"
#include "fiscal/fr_int.h"

// An ordinary position of the cheque.
inline TChequeItem SampleChequeItem(int row, const QString& quantity, const QString& price,
                                    const QString& name = QStringLiteral("Водка Пшеничная 0,5 л")) {
  TChequeItem item;
  item.row = row;
  item.name = name;
  item.quantity = *TDecimal::Parse(quantity);
  item.price = *TDecimal::Parse(price);
  item.goodsKind = QStringLiteral("1");
  return item;
}

inline const QString kSampleMark68 =
    QStringLiteral("22N00002" "2UM4DA0ZL5B2C1E9S7K5J1P" "0512019001C8TQJ4SCBN5DFLQ4NZMZ4MF3U6X");
inline const QString kSamplePackCode = QStringLiteral("04606203098187Ab1-2cdAB:Zx9Yz");

// FR/<name> as stored, "KEY=value" in key order.
inline QString StoredFrSettings(const QString& name) {
  return dm->GetFirstValue("SELECT group_concat(name || '=' || value, ' ') FROM (SELECT * FROM settings WHERE "
                           "section='FR' AND subsection='" + name + "' ORDER BY name)",
                           QString());
}

// Users, the organisation 1 with two subdivisions (11, 12) and the
// organisation 2 without any.
inline void InsertRegisterDialogSamples() {
  dm->ExecSQL("INSERT INTO org (id, name, inn, kpp, uuid) VALUES "
              "(1, 'ООО \"Ромашка\"', '7701000001', '770101001', randomblob(16)), "
              "(2, 'ИП Васильев Пётр Ильич', '500100732259', '', randomblob(16))",
              true);
  dm->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (11, 1, '770102001', 'Магазин на Лесной'), "
              "(12, 1, '770103001', 'Магазин у вокзала')",
              true);
  dm->ExecSQL("INSERT INTO users (id, name, inn, rights) VALUES (1, 'Администратор', '', 127), "
              "(2, 'Иванова А.С.', '770123456703', 16), (3, 'Петров П.П.', '500100732259', 16)",
              true);
}
