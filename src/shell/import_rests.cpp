/*
 * Turns saved rests files into the input of the correction editor. ImportEgaisRests asks for one
 * file per register, LoadRestsFile reads, parses and binds each, and the reply node found in the
 * tree goes to the installed ShowRestsDocument. Nothing is stored here: the result is only the two
 * node pointers handed to the editor.
 */
#include "shell/import_rests.h"

#include <libxml/tree.h>

#include "core/datamodule_records.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"

TRestsEditor ShowRestsDocument;

// The steps run from cheap to strict: size-limited read, XML parse, schema check. Each failure
// shows its own message and returns null, so the caller needs no message of its own.
std::unique_ptr<TNode> LoadRestsFile(const QString& path) {
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(path, kImportXmlMaxBytes, bytes, refusal)) {
    ShowMsg(refusal.isEmpty() ? QStringLiteral("Не удалось открыть файл!") : refusal);
    return nullptr;
  }
  TXmlDoc doc;
  try {
    doc = ReadXmlDocument(bytes);
  } catch (const EXMLReadError&) {
    ShowMsg(path + QStringLiteral(": некорректный xml. Файл не загружен"));
    return nullptr;
  }
  auto tree = TNode::CreateFromElement(TNodeClass("TN_RESTS"), xmlDocGetRootElement(doc.get()), false);
  if (!tree->TreeValid()) {
    ShowMsg(QStringLiteral("Формат файла не соответствует схеме. Файл не загружен: ") + tree->GetErrors());
    return nullptr;
  }
  return tree;
}

void ImportEgaisRests(const TOrg& org) {
  if (!AskYesNo(QStringLiteral("Создать документ Корректировка остатков на основании остатков в формате остатков "
                               "ЕГАИС? (все товары будут импортированы в справочник)")))
    return;
  static const char* const replies[2] = {"ns:ReplyRests_v2", "ns:ReplyRestsShop_v2"};
  IAutoCursor cursor;
  // The trees own the data and nodes only point into them, so trees has to live until
  // ShowRestsDocument returns.
  std::unique_ptr<TNode> trees[2];
  TNode* nodes[2] = {nullptr, nullptr};
  for (int reg = 0; reg < 2; ++reg) {
    const QString path = OpenFileName(QStringLiteral("Выберите файл с остатками %1 регистра").arg(reg + 1),
                                      QStringLiteral("XML files (*.xml)"));
    // Created once, after the first file dialog has closed, and kept for the rest of the import.
    if (!cursor) CreateAutoCursor(crHourGlass, cursor);
    // A skipped file leaves its node null: with only a file for register 2, the editor gets (null,
    // node).
    if (path.isEmpty()) continue;
    trees[reg] = LoadRestsFile(path);
    if (!trees[reg]) return;
    // Every part of the rests schema is optional: a file without this
    // register's reply would leave the register out of the correction, and
    // saving it would set the register's goods to 0.
    nodes[reg] = trees[reg]->FindNode(QStringLiteral("ns:Document/") + QLatin1String(replies[reg]));
    if (!nodes[reg]) {
      ShowMsg(QStringLiteral("Формат файла не соответствует схеме. Файл не загружен: Не найден обязательный узел ") +
              QLatin1String(replies[reg]));
      return;
    }
  }
  if (!nodes[0] && !nodes[1]) return;
  // Calling an empty std::function would throw, so without an installed editor the import ends
  // here.
  if (ShowRestsDocument) ShowRestsDocument(org, nodes[0], nodes[1]);
}
