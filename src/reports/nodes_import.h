#pragma once
// The node schemas of the exchange files: the sales request
// (TN_RequestExp) and the load and unload file (TN_imp), which is also the
// workplaces' goods file and their sales answer. Registered once; a second
// call does nothing.
#include <QtGlobal>

// What an exchange file may hold at most.
constexpr qint64 kExchangeXmlMaxBytes = qint64(64) << 20;

void RegisterImportNodes();
