#pragma once
// A program folder in a temporary directory with the model's hooks and a new
// database module there, made once for the whole benchmark run (dm).
void OpenBenchProgram();

struct TSqlText;
class QString;
// The goods chooser's fast-filter statement for text, written out by hand:
// the bare baseline of the chooser's benchmarks.
TSqlText GoodsChoiceFastFilterBareSql(const QString& text);
