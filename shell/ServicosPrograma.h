#pragma once
// The program's one composition point: every library's own services, in the order of the
// layers, then the till's implementations of what the libraries leave to the program.
namespace shell {

// Called once at start-up, before the station settings are read.
void RegistrarServicosPrograma();
// The till's implementations alone: the sale screen's adapter, its authorisation and
// supervisor dialogs, the card receivables, the options menu's actions and document list,
// the station set-up.
void RegistrarServicosShell();

} // namespace shell
