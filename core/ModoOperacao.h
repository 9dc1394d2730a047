#pragma once
// The operation modes of a station, as the station setting "Dispositivos.modo_operacao_cx"
// stores them and the run-time mode (`ModoOperacaoCaixa`, the main data module's) holds them.

namespace core {

enum TModoOperacao : int
{
    moNaoConfigurado = -1, // the setting is missing: the till is blocked for sales
    moSemTransmissao = 0,  // sales recorded without fiscal transmission; also "-emulador"
    moCFe = 1,             // the SAT coupon (CF-e)
    moNFCe = 3,            // sales issue NFC-e
};

} // namespace core
