#pragma once
// The till and the keys of the closing's benchmarks on the sale screen: till 1 open since the
// start, codes typed, no picking lists, in the given operation mode; a sale keyed item by item
// and paid in cash.
#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "bench/BenchDatabase.h"

#include "bench/WidgetBenchMain.h"
#include "commerce/Produtos.h"
#include "sale/FrmVenda.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/FechamentoVenda.h"

namespace bench {

// The closing's database in `dir` (embedded, or through the server PDV_TEST_DB_SERVER names),
// no receipt printed, the global connection open and the store made by `preparar`; false when
// any of it fails. `backend` gets the engine's name.
inline bool BancoFechamentoBench(const QTemporaryDir& dir, QString& backend, const std::function<bool()>& preparar)
{
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    backend = server.isEmpty() ? QStringLiteral("embedded") : server;
    return CreateBenchDatabase(dir, backend, "[Miscelaneas]\r\nImprimirCupomCaixa=2\r\n") && OpenGlobalConnection() &&
           preparar();
}

class CaixaVendaBench : public sale::ICaixaTelaVenda
{
public:
    CaixaVendaBench(QString arquivo, int modoOperacao) : m_arquivo(std::move(arquivo)), m_modo(modoOperacao) {}
    sale::TSituacaoCaixaVenda Situacao() override
    {
        sale::TSituacaoCaixaVenda s;
        s.caixaAberto = true;
        s.dataMovimento = m_abertura;
        s.numeroLoja = 1;
        s.numeroCaixa = 1;
        s.modoOperacao = m_modo;
        s.permiteDigitarItem = true;
        return s;
    }
    QString NomeOperador() override { return QStringLiteral("OPERADOR"); }
    salecore::TConfiguracaoVenda Configuracao() override
    {
        salecore::TConfiguracaoVenda c;
        c.usarCodBarras = false;
        c.arquivoRecuperacao = m_arquivo;
        return c;
    }
    int QtdeRomaneiosPendentes() override { return 0; }
    void EmitirCupomRomaneioPendente() override {}
    commerce::IProdutosPtr CriarProdutos() override { return std::make_shared<commerce::TProdutosHack>(); }
    void AnexarEventosTef(tef::ITefService&) override {}
    void DesanexarEventosTef(tef::ITefService&) override {}
    salecore::ICaixaMovimentosVenda* MovimentosCaixa() override { return &m_movimentos; }
    void AdicionarRomaneioPendente(int, const core::DateTime&) override {}

private:
    QString m_arquivo;
    int m_modo;
    QDateTime m_abertura = QDateTime::currentDateTime();
    salecore::TCaixaMovimentosVenda m_movimentos;
};

inline void DigitarVenda(QWidget& form, const QString& texto)
{
    for (QChar c : texto)
        Tecla(form, c == u',' ? Qt::Key_Comma : Qt::Key_0 + c.digitValue(), QString(c));
    Tecla(form, Qt::Key_Return, QStringLiteral("\r"));
}

// A sale of `itens` items, each of the products "1001".."1000+produtos" in turn, paid in
// cash (2,00 an item): waiting for F9.
inline bool VendaPagaBench(sale::TfrmVenda& form, int itens, int produtos)
{
    for (int i = 0; i < itens; ++i)
        DigitarVenda(form, QString::number(1001 + i % produtos));
    Tecla(form, Qt::Key_F5, QString());
    DigitarVenda(form, QString::number(2 * itens));
    return form.Venda().Itens().Count() == itens &&
           form.Controlador().State() == salecore::TfrmVendaState::vsPagamentoRealizado;
}

// The sale screen shown as the program shows it, ready for the first sale, the closing's final
// pause off.
inline void MostrarTelaBench(sale::TfrmVenda& form)
{
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.Fechamento().SetPausaFinal(0);
    form.show();
    form.setWindowState(Qt::WindowNoState);
    form.resize(1024, 768);
    QApplication::processEvents();
    form.InicializarPdv();
}

// The next sale as the timer after the success screen prepares it. That preparation does not
// yet clear the closing's stage, flags and document (FechamentoSeguidoTest shows the second
// sale then skipping every stage): cleared here until it does.
inline void ProximaVendaBench(sale::TfrmVenda& form)
{
    form.Timer2Timer();
    QApplication::processEvents();
    form.Dados().estagio = 0;
    form.Dados().flagsCancelamento = 0;
    form.Dados().notaId = -1;
}

} // namespace bench
