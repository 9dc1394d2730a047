#pragma once
// The till shell's side of the sale screen: the till flags, the operator and the numbers the
// screen shows, read from the till module, the facade and the station settings.
#include "sale/FrmVenda.h"

namespace shell {

class TAdaptadorTelaVenda : public sale::ICaixaTelaVenda
{
public:
    sale::TSituacaoCaixaVenda Situacao() override;
    QString NomeOperador() override;
    sale::TConfiguracaoVenda Configuracao() override;
    int TemaCaixa() override;
};

// Registers the sale screen and this adapter; the program calls it once at start-up.
void RegistrarTelaVendaCaixa();

} // namespace shell
