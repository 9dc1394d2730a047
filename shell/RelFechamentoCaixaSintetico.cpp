/*
 * Turns a till session's closing data into the lines of a text report: Executar shows the report,
 * and GerarLinhas appends the lines formatted from the closing document to the list it is given.
 */
#include "shell/RelFechamentoCaixaSintetico.h"

#include <QCoreApplication>

#include "salecore/RelatoriosCaixa.h"

namespace shell {

TqrFechamentoCaixaSintetico::TqrFechamentoCaixaSintetico(int numeroCaixa, int sessaoId)
    : m_numeroCaixa(numeroCaixa), m_sessaoId(sessaoId)
{
    SetTitulo(QString::fromUtf8(kTitulo));
    SetFimNoRodape(true);
}

void TqrFechamentoCaixaSintetico::Executar(int numeroCaixa, int sessaoId, salecore::TCaixa*)
{
    // The closing data document is the session's own whichever till object asks for it.
    {
        TqrFechamentoCaixaSintetico relatorio(numeroCaixa, sessaoId);
        relatorio.Mostrar();
    }
    QCoreApplication::processEvents();
}

void TqrFechamentoCaixaSintetico::GerarLinhas(QStringList& linhas)
{
    // Data handed over beforehand wins, and the session is then not read.
    const core::JsonValue dados =
        m_dadosDados ? *m_dadosDados : salecore::DadosFechamentoSintetico(m_numeroCaixa, m_sessaoId);
    linhas += salecore::LinhasFechamentoSintetico(dados);
}

} // namespace shell
