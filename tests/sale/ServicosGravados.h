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
#include "sale/FechamentoVenda.h"

inline void GravarChamada(const QString& chamada, int notaId)
{
    data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(),
                          QStringLiteral("insert into FECHAMENTO_CHAMADAS (CHAMADA, NOTA_ID) values (:c, :n)"),
                          {{QStringLiteral("c"), core::Variant(chamada)}, {QStringLiteral("n"), core::Variant(notaId)}});
}

class ServicosGravados : public sale::IServicosFechamentoVenda
{
public:
    bool semCancelamento = false; // the cancellation of this build: not there
    QString falharEm;             // a call that raises
    bool gravarAntesDeFalhar = false; // that call writes its row first
    bool lancamentosReais = false;    // stage 4's postings also run for real after their row
    QList<int> cancelamentos;     // the flags each cancellation was given
    std::function<void(int notaId, int flags)> aoCancelar;
    void Chamar(const char* nome, sale::TFechamentoEmCurso& f)
    {
        const QString chamada = QString::fromLatin1(nome);
        if (chamada == falharEm) {
            if (gravarAntesDeFalhar)
                GravarChamada(chamada, f.notaId);
            throw core::EValidationError(QStringLiteral("Falha simulada em ") + chamada);
        }
        GravarChamada(chamada, f.notaId);
    }
    void VerificarFechamento(sale::TContextoVenda&) override {}
    void LancarComissoesPorClasse(sale::TFechamentoEmCurso& f) override
    {
        Chamar("ComissoesPorClasse", f);
        if (lancamentosReais)
            sale::IServicosFechamentoVenda::LancarComissoesPorClasse(f);
    }
    void BaixarEstoque(sale::TFechamentoEmCurso& f, const core::DateTime& dataHora) override
    {
        Chamar("BaixarEstoque", f);
        if (lancamentosReais)
            sale::IServicosFechamentoVenda::BaixarEstoque(f, dataHora);
    }
    void GerarContasReceber(sale::TFechamentoEmCurso& f) override
    {
        Chamar("ContasReceber", f);
        if (lancamentosReais)
            sale::IServicosFechamentoVenda::GerarContasReceber(f);
    }
    void AtualizarPagamentosPedido(sale::TFechamentoEmCurso& f) override { Chamar("PagamentosPedido", f); }
    void BaixarPedido(sale::TFechamentoEmCurso& f) override
    {
        Chamar("BaixarPedido", f);
        if (lancamentosReais)
            sale::IServicosFechamentoVenda::BaixarPedido(f);
    }
    void LancarComissaoCorretor(sale::TFechamentoEmCurso& f) override
    {
        Chamar("ComissaoCorretor", f);
        if (lancamentosReais)
            sale::IServicosFechamentoVenda::LancarComissaoCorretor(f);
    }
    void LancarComissaoVendedor(sale::TFechamentoEmCurso& f) override
    {
        Chamar("ComissaoVendedor", f);
        if (lancamentosReais)
            sale::IServicosFechamentoVenda::LancarComissaoVendedor(f);
    }
    void ImprimirDocumento(sale::TFechamentoEmCurso& f) override { Chamar("Imprimir", f); }
    void ConcluirTransacoesTef(sale::TFechamentoEmCurso& f) override { Chamar("ConcluirTef", f); }
    void ImprimirComprovantesFechamento(sale::TFechamentoEmCurso& f) override { Chamar("Comprovantes", f); }
    void EfetuarCancelamento(sale::TFechamentoEmCurso& f, int notaId, int flags) override
    {
        if (semCancelamento)
            sale::IServicosFechamentoVenda::EfetuarCancelamento(f, notaId, flags);
        cancelamentos << flags;
        if (aoCancelar)
            aoCancelar(notaId, flags);
    }
};
