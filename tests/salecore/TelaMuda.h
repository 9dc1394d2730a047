#pragma once
// The sale screen's side as the operation units see it, showing nothing and keeping no
// recovery file; and the fiscal store with its issuing left out. For tests that drive the
// units without a form.
#include "nfe/Notas.h"
#include "salecore/ContextoVenda.h"
#include "salecore/VisaoCupom.h"

class NotasTeste : public nfe::TNotas
{
public:
    void EnviarNFe(int, bool) override {}
    void CalcularImpostos() override {}
};

class TelaMuda : public salecore::ITelaOperacoesVenda, public salecore::IGravacaoVenda, public salecore::TCupomSemTela
{
public:
    void MostrarLinha(int, const QString&) override {}
    void LimparLinhas() override {}
    void MostrarFotoProduto(const QByteArray&) override {}
    void MostrarUltimoItem(double, const QString&, double, int) override {}
    void MostrarTotais(double, double) override {}
    void MostrarTabelaPrecos(salecore::TTipoTabelaPrecos) override {}
    void MostrarValoresPagamento(double, double, bool, double, double) override {}
    void MostrarFormaPagamento(const QString&) override {}
    void SomAviso() override {}
    void Bipes(int) override {}
    void IniciarNovaVenda() override {}
    void SalvarVenda() override {}
    void SalvarVendaAgora() override {}
    void ApagarArquivoRecuperacao() override {}
};
