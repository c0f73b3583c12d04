#pragma once
// The collation RU of the database's name columns: Unicode texts compared
// ignoring case by the rules of the Russian locale. Code that orders or
// groups names itself uses it to agree with the statements.
class QCollator;

const QCollator& RuCollator();
