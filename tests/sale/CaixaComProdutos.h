#pragma once
// A till for sale-screen tests over a real database: the situation and settings the test sets,
// the real products module of the sale, nothing queued, no TEF handlers.
#include <QDateTime>
#include <memory>

#include "commerce/Produtos.h"
#include "sale/FrmVenda.h"

class CaixaComProdutos : public sale::ICaixaTelaVenda
{
public:
    sale::TSituacaoCaixaVenda situacao;
    salecore::TConfiguracaoVenda config;
    sale::TSituacaoCaixaVenda Situacao() override { return situacao; }
    QString NomeOperador() override { return QStringLiteral("MARIA CAIXA"); }
    salecore::TConfiguracaoVenda Configuracao() override { return config; }
    int QtdeRomaneiosPendentes() override { return 0; }
    void EmitirCupomRomaneioPendente() override {}
    commerce::IProdutosPtr CriarProdutos() override { return std::make_shared<commerce::TProdutosHack>(); }
    void AnexarEventosTef(tef::ITefService&) override {}
    void DesanexarEventosTef(tef::ITefService&) override {}

    // Till 1 open today, codes typed, no bar codes, in the given operation mode, with the
    // recovery file given.
    void AbrirParaTeste(const QString& arquivoRecuperacao, int modoOperacao)
    {
        situacao.caixaAberto = true;
        situacao.dataMovimento = QDateTime::currentDateTime();
        situacao.permiteDigitarItem = true;
        situacao.numeroCaixa = 1;
        situacao.modoOperacao = modoOperacao;
        config.usarCodBarras = false;
        config.arquivoRecuperacao = arquivoRecuperacao;
    }
};
