#pragma once
// The one entry through which the till prints a receipt text on its receipt printer: the
// configured number of copies, and on a failure the question whether to try again.
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"

namespace printing {

class IImpressorComprovante
{
public:
    virtual ~IImpressorComprovante() = default;
    // True when every copy printed; false for an empty text or when the operator gave up.
    virtual bool Imprimir(const QString& texto) = 0;
};
using IImpressorComprovantePtr = std::shared_ptr<IImpressorComprovante>;

class TCustomImpressorComprovante : public IImpressorComprovante
{
public:
    explicit TCustomImpressorComprovante(core::IBundlePtr configuracao) : m_configuracao(std::move(configuracao)) {}

protected:
    const core::IBundlePtr& Configuracao() const { return m_configuracao; }

private:
    core::IBundlePtr m_configuracao;
};

class TImpressorComprovanteTermico : public TCustomImpressorComprovante
{
public:
    using TCustomImpressorComprovante::TCustomImpressorComprovante;
    // Copies from "ImpressoraCaixa.QtdeVias" (default 1; none at 0 or less, true). After a
    // failure answered Sim, printing resumes at the copy that failed.
    bool Imprimir(const QString& texto) override;

protected:
    // One copy, through the device and printer model of the bundle.
    virtual void ImprimirVia(const QString& texto);
    // "Ocorreu um erro imprimindo o comprovante em <type>:<location>", the error's own
    // message and the question.
    QString MensagemErro(const QString& erro) const;
};

class TImpressorComprovante
{
public:
    // The station's till printer. Returns whether the receipt printed, so the caller can
    // log a refusal and offer a reprint.
    static bool Imprimir(const QString& texto);
};

} // namespace printing
