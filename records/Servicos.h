#pragma once
// Start-up and shut-down of this library's services as commerce reaches them
// (commerce/Financeiro.h): the money accounts, the chart of accounts and the WMS product
// operations.
namespace records {

// Registers the three under commerce's keys, replacing what was there.
void RegistrarServicos();
// Removes them; commerce then raises data::EServicoIndisponivel when asked.
void RemoverServicos();

} // namespace records
