#pragma once
// The till shell's side of the sale screen: the till flags, the operator and the numbers the
// screen shows, read from the till module, the facade and the station settings.
#include "sale/FrmVenda.h"
#include "salecore/AutorizadorVenda.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/PagamentosDocumento.h"

namespace shell {

class TAdaptadorTelaVenda : public sale::ICaixaTelaVenda
{
public:
    salecore::IAutorizadorVenda* Autorizador() override { return &m_autorizador; }
    sale::TSituacaoCaixaVenda Situacao() override;
    QString NomeOperador() override;
    salecore::TConfiguracaoVenda Configuracao() override;
    int TemaCaixa() override;
    int QtdeRomaneiosPendentes() override;
    void AdicionarRomaneioPendente(int notaId, const core::DateTime& dataVenda) override;
    void RemoverRomaneioPendente(int notaId) override;
    void EmitirCupomRomaneioPendente() override;
    void EmitirCupomRomaneioPendenteForcado() override;
    commerce::IProdutosPtr CriarProdutos() override;
    void AnexarEventosTef(tef::ITefService& service) override;
    void DesanexarEventosTef(tef::ITefService& service) override;
    salecore::ICaixaMovimentosVenda* MovimentosCaixa() override { return &m_movimentos; }
    bool AbrirMenuCaixa(sale::ITelaVenda& tela) override;

private:
    salecore::TAutorizadorVenda m_autorizador;
    salecore::TCaixaMovimentosVenda m_movimentos;
};

} // namespace shell
