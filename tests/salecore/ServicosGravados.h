#pragma once
// The later stages' services of a closing replaced by recording ones: each call is written
// into FECHAMENTO_CHAMADAS in the stage's transaction (a rolled-back stage leaves none, a
// repeated one shows twice). Free of the test framework: the crash tests' child programs use
// it too.
#include <QList>
#include <QString>
#include <functional>

#include "core/Exceptions.h"
#include "core/Variant.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "salecore/FechamentoVenda.h"

inline void GravarChamada(const QString& chamada, int notaId)
{
    data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(),
                          QStringLiteral("insert into FECHAMENTO_CHAMADAS (CHAMADA, NOTA_ID) values (:c, :n)"),
                          {{QStringLiteral("c"), core::Variant(chamada)}, {QStringLiteral("n"), core::Variant(notaId)}});
}

class ServicosGravados : public salecore::TServicosFechamentoVendaPadrao
{
public:
    bool semCancelamento = false; // the cancellation of this build: not there
    QString falharEm;             // a call that raises
    bool gravarAntesDeFalhar = false; // that call writes its row first
    bool lancamentosReais = false;    // stage 4's postings also run for real after their row
    QList<int> cancelamentos;     // the flags each cancellation was given
    std::function<void(int notaId, int flags)> aoCancelar;
    void Chamar(const char* nome, salecore::TFechamentoEmCurso& f)
    {
        const QString chamada = QString::fromLatin1(nome);
        if (chamada == falharEm) {
            if (gravarAntesDeFalhar)
                GravarChamada(chamada, f.notaId);
            throw core::EValidationError(QStringLiteral("Falha simulada em ") + chamada);
        }
        GravarChamada(chamada, f.notaId);
    }
    void VerificarFechamento(salecore::TContextoVenda&) override {}
    void LancarComissoesPorClasse(salecore::TFechamentoEmCurso& f) override
    {
        Chamar("ComissoesPorClasse", f);
        if (lancamentosReais)
            salecore::TServicosFechamentoVendaPadrao::LancarComissoesPorClasse(f);
    }
    void BaixarEstoque(salecore::TFechamentoEmCurso& f, const core::DateTime& dataHora) override
    {
        Chamar("BaixarEstoque", f);
        if (lancamentosReais)
            salecore::TServicosFechamentoVendaPadrao::BaixarEstoque(f, dataHora);
    }
    void GerarContasReceber(salecore::TFechamentoEmCurso& f) override
    {
        Chamar("ContasReceber", f);
        if (lancamentosReais)
            salecore::TServicosFechamentoVendaPadrao::GerarContasReceber(f);
    }
    void AtualizarPagamentosPedido(salecore::TFechamentoEmCurso& f) override { Chamar("PagamentosPedido", f); }
    void BaixarPedido(salecore::TFechamentoEmCurso& f) override
    {
        Chamar("BaixarPedido", f);
        if (lancamentosReais)
            salecore::TServicosFechamentoVendaPadrao::BaixarPedido(f);
    }
    void LancarComissaoCorretor(salecore::TFechamentoEmCurso& f) override
    {
        Chamar("ComissaoCorretor", f);
        if (lancamentosReais)
            salecore::TServicosFechamentoVendaPadrao::LancarComissaoCorretor(f);
    }
    void LancarComissaoVendedor(salecore::TFechamentoEmCurso& f) override
    {
        Chamar("ComissaoVendedor", f);
        if (lancamentosReais)
            salecore::TServicosFechamentoVendaPadrao::LancarComissaoVendedor(f);
    }
    void ImprimirDocumento(salecore::TFechamentoEmCurso& f) override { Chamar("Imprimir", f); }
    void ConcluirTransacoesTef(salecore::TFechamentoEmCurso& f) override { Chamar("ConcluirTef", f); }
    void ImprimirComprovantesFechamento(salecore::TFechamentoEmCurso& f) override { Chamar("Comprovantes", f); }
    bool EfetuarCancelamento(salecore::TFechamentoEmCurso& f, int notaId, int flags) override
    {
        const bool feito =
            !semCancelamento || salecore::TServicosFechamentoVendaPadrao::EfetuarCancelamento(f, notaId, flags);
        cancelamentos << flags;
        if (aoCancelar)
            aoCancelar(notaId, flags);
        return feito;
    }
};
