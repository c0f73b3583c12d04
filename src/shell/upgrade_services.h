#pragma once
// Wires the schema upgrade chain (core) to the subsystems it needs: the
// rests ledger and the excise-mark id. Called once at start-up.
void InstallUpgradeServices();
