#pragma once
// What the sale screen offers the program through the registry.

namespace sale {

// Registers the sale screen's creator (kCriadorTelaVenda: a TfrmVenda over the till and the
// resumer registered at the time) and its term-payment dialog (kDlgPagamentoPrazo). What the
// screen needs of the till shell (kCaixaTelaVenda, kRetomadaVenda, kAutorizacaoVenda,
// kSenhaSupervisorVenda) the shell registers.
void RegistrarServicosVenda();

} // namespace sale
