#pragma once
// The services the libraries below the screens register for the sale: what the program's
// start-up registers before the screens' own, and all a station without a screen (a robot, a
// test) needs to sell, pay and close as the program does.
namespace salecore {

// Every domain library's defaults, in the order of the layers, then the sale's closing
// defaults (deliveries numbered by this till), its card administrators' receivables and the
// makers of its extracts and vouchers.
void RegistrarServicosDominio();
// The makers of the sale's extracts and vouchers alone.
void RegistrarExtratosVenda();

} // namespace salecore
