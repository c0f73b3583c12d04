#pragma once
// A new program database in a temporary folder for a benchmark, with the
// program's model hooks (list queries, indexes, node schemas) installed.
// The folder lives to the end of the run; nothing happens when dm is set.
void OpenBenchDatabase();
