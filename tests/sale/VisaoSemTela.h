/*
 * Turns what a session tells its views into data the caller reads afterwards: texts and note ids
 * are appended to public lists, outcomes set flags, and the remaining calls do nothing. No method
 * here clears any of it, so an object reused for a second sale still holds the first one's
 * records.
 */
#pragma once
// Every view of a sale session showing nothing, for callers that drive the session without a
// form (tests, benchmarks): what a closing tells the operator is kept.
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
    // Shares one list with TextoStatus, so the opening text and later updates stay in call order.
    void AbrirStatus(const QString& texto) override { status << texto; }
    void TextoStatus(const QString& texto) override { status << texto; }
    void FecharStatus() override {}
    void CursorOcupado(bool) override {}
    // Answers false without waiting; the question is kept among the error and operator messages,
    // in call order.
    bool Perguntar(const QString& texto, const QString&) override
    {
        mensagens << texto;
        return false;
    }
    void MensagemErro(const QString& texto, const QString&) override { mensagens << texto; }
    void MensagemOperador(const QString& texto, const QString&) override { mensagens << texto; }
    void LimparEntrada() override {}
    bool TemServicosNaVenda() override { return false; }
    // Keeps the id only, repeats included; RemoverRomaneioPendente does not take it out again.
    void AdicionarRomaneioPendente(int notaId, const core::DateTime&) override { romaneios << notaId; }
    void RodapeCupom() override {}
    void Pausa(int) override {}
    void VendaConcluida() override { concluida = true; }
    void FechamentoFalhou(bool) override { falhou = true; }
    void PrepararTela() override {}
    void RemoverRomaneioPendente(int) override {}

    QStringList avisos, status, mensagens;
    QList<int> romaneios;
    // Set independently of falhou: a failure followed by a successful retry leaves both true.
    bool concluida = false;
    bool falhou = false;
};
