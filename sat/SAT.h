#pragma once
// The SAT/MF-e device as the till reaches it: the process-wide current device reference
// (core::SATAtual), its serial number setting, the cancellation of the last sale and the
// device's movement clock. This program never assigns the reference; the shell releases it
// at shut-down. Driver subsystems implement the interface.
#include <QString>

#include "core/DateTime.h"

namespace sat {

// The device's answer to a sale cancellation.
struct TRespostaCancelamento
{
    int numeroSessao = 0;
    int codigoRetorno = 0; // 7000: accepted
    QString codigoErro;
    QString mensagem;
    QString xmlCancelamentoBase64;

    static constexpr int kCancelamentoAceito = 7000;
    bool Aceito() const { return codigoRetorno == kCancelamentoAceito; }
};

class ISAT
{
public:
    virtual ~ISAT() = default;

    // The setting "NSERIE".
    virtual QString NumeroSerie() const = 0;
    // The device function "CancelarUltimaVenda": the access key prefixed "CFe" and the
    // cancellation XML.
    virtual TRespostaCancelamento CancelarUltimaVenda(const QString& chaveAcesso, const QString& xmlCancelamento) = 0;
    // The device's movement clock.
    virtual core::DateTime RelogioMovimento() const = 0;
};

} // namespace sat
