#pragma once
// The till's facts as the sale screen reads them from the till at each key and status refresh,
// and the same facts in the shape each part of the sale asks them in.
#include <QDateTime>
#include <QString>

#include "sale/AcoesVenda.h"
#include "sale/TemaVenda.h"
#include "salecore/CancelamentosVenda.h"
#include "salecore/CupomUltimoDocumento.h"
#include "salecore/SessaoVenda.h"

namespace sale {

// The shared facts, whose `visivel` each reading below replaces with the screen's own.
struct TSituacaoCaixaVenda : salecore::TSituacaoCaixa
{
    QDateTime dataMovimento; // the open session's movement date
    int numeroLoja = 0;
    int numeroCaixa = 0;
    int modoOperacao = 0; // 0 off-line, 3 NFC-e
    bool permiteEmissaoRomaneio = false; // the company issues picking lists (Ctrl+F11)

    // `visivel`: the sale screen shows.
    salecore::TSituacaoCaixa Caixa(bool visivel) const;
    TSituacaoAcoesVenda ParaAcoes(bool visivel) const;
    salecore::ITelaCancelamentosVenda::TSituacao ParaCancelamentos(bool visivel) const;
    salecore::TSessaoVenda::TSituacaoTurno ParaTurno(bool visivel) const;
    TCondicoesModo ParaModos(bool visivel, bool vendaAberta) const;
    salecore::TSituacaoCupomUltimo ParaCupomUltimo() const;
    TCaixaNovaVenda ParaNovaVenda() const;
};

} // namespace sale
