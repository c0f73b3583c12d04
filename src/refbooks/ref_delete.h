#pragma once
// Deleting suppliers, producers and goods from the main window's reference
// pages: each is one transaction that the database's foreign keys may refuse;
// the refusal shows the page's message and nothing is deleted.
#include <QString>

bool DeletePostav(const QString& id);
bool DeleteProizv(const QString& id);
// With the goods' requisites and rests rows.
bool DeleteGoods(const QString& id);
