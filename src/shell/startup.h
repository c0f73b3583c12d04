#pragma once
// The start-up's model part: the hooks the lower folders call upward and the
// database module. The window part (RunProgram) is shell/forms/startup.h;
// the process itself (single-instance guard, restart, start mode) is
// services/program_run.h.
#include <QString>
#include <memory>


class Tdm;

// Installs what core calls upward (the error report, the ledger's indexes,
// the mark lookup) and registers every subsystem's list queries with the
// database module. Runs once per process, before the database module is
// created; the program's start-up and the test and benchmark programs call it.
void InstallModelHooks();

// Opens (or creates) the database and makes it the program's dm; False when
// the program must end (the message has been shown).
[[nodiscard]] bool CreateDataModule(std::unique_ptr<Tdm>& module);

