#pragma once
// Every view of a sale session showing nothing, for callers that drive the session without a
// form (tests, benchmarks): the notices of a closing are kept; what it tells the operator goes
// to the message sink.
#include <QList>
#include <QStringList>

#include "salecore/CancelamentoDocumento.h"
#include "salecore/FechamentoVenda.h"
#include "tests/salecore/TelaMuda.h"

class VisaoSemTela : public TelaMuda, public salecore::ITelaFechamentoVenda, public salecore::ITelaCancelamento
{
public:
    void MostrarAvisoFechamento(const QString& texto) override { avisos << texto; }
    void MostrarAvisoCancelamento(const QString& texto) override { avisos << texto; }
    void CursorOcupado(bool) override {}
    void LimparEntrada() override {}
    void AdicionarRomaneioPendente(int notaId, const core::DateTime&) override { romaneios << notaId; }
    void RodapeCupom() override {}
    void Pausa(int) override {}
    void VendaConcluida() override { concluida = true; }
    void FechamentoFalhou(bool) override { falhou = true; }
    void PrepararTela() override {}
    void RemoverRomaneioPendente(int) override {}

    QStringList avisos;
    QList<int> romaneios;
    bool concluida = false;
    bool falhou = false;
};
