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
    int QtdeRomaneiosPendentes() override;
    void EmitirCupomRomaneioPendente() override;
    commerce::IProdutosPtr CriarProdutos() override;
    void AnexarEventosTef(tef::ITefService& service) override;
    void DesanexarEventosTef(tef::ITefService& service) override;
};

inline const QString kMsgEmissaoRomaneioIndisponivel =
    QStringLiteral("A emissão de cupons de romaneios pendentes ainda não está disponível");

// Station settings of the TEF set-up (section "TEF"); the registration is never logged.
inline const QString kCfgPastaTef = QStringLiteral("TEF.PastaGP");
inline const QString kCfgRegistroTef = QStringLiteral("TEF.RegistroCertificacao");
// The password of the picking-list robot's switch (Ctrl+R); never logged.
inline const QString kCfgSenhaRobo = QStringLiteral("Seguranca.SenhaRobo");

// Registers the sale screen and this adapter; the program calls it once at start-up.
void RegistrarTelaVendaCaixa();

} // namespace shell
