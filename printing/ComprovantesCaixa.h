#pragma once
// The till session receipts: opening and closing (counters, totals and the amount per
// payment form of the session) and the cash withdrawal and supply receipts (one movement,
// with signature lines). The till shell fills their documents.
#include "printing/Comprovante.h"

namespace printing {

class TComprovanteAberturaCaixa : public TCustomComprovante
{
public:
    using TCustomComprovante::TCustomComprovante;
    QString GerarTexto() override;

protected:
    // The parts the closing receipt changes.
    virtual bool Fechamento() const { return false; }
    void Contadores(core::IStringBuilder& sb) const;
    void Totalizadores(core::IStringBuilder& sb) const;
    // The payment forms and their total; returns the sum of the cash ("00") forms.
    double MeiosPagamento(core::IStringBuilder& sb) const;
    // The closing's NFC-e numbers still waiting for their settling with SEFAZ; nothing when
    // the document has none.
    void AcertosPendentes(core::IStringBuilder& sb) const;
};

class TComprovanteFechamentoCaixa : public TComprovanteAberturaCaixa
{
public:
    using TComprovanteAberturaCaixa::TComprovanteAberturaCaixa;

protected:
    bool Fechamento() const override { return true; }
};

class TComprovanteSangria : public TCustomComprovante
{
public:
    using TCustomComprovante::TCustomComprovante;
    QString GerarTexto() override;

protected:
    virtual QString Titulo() const;
};

class TComprovanteSuprimento : public TComprovanteSangria
{
public:
    using TComprovanteSangria::TComprovanteSangria;

protected:
    QString Titulo() const override;
};

enum class TRelatorioSessaoCaixa { Abertura, Fechamento };

// Right after the till is opened or closed, by "Miscelaneas.ImprimirRelAbertFechCaixa":
// 0 (the default) asks "Deseja imprimir?", 1 prints without asking, any other value prints
// nothing. Logs what was decided; returns whether the receipt printed.
bool ImprimirRelatorioSessaoCaixa(TRelatorioSessaoCaixa relatorio, int numeroCaixa, int sessao,
                                  TDadosComprovantePtr dados);

} // namespace printing
