#pragma once
// The benchmarks' operator-message sink, in for a run: it keeps the last message shown (a run
// that shows one has gone wrong), answers every question Não (Esc) and runs a wait's work at
// once.
#include <QString>
#include <atomic>
#include <memory>

#include "core/MensagensOperador.h"

namespace bench {

class TMensagensBench final : public core::IMensagensOperador
{
public:
    QString ultima;

    void Mostrar(core::TTipoMensagem, const QString& texto, const QString&, core::TFormaMensagem) override
    {
        ultima = texto;
    }
    bool Perguntar(const QString&, const QString&, core::TTipoMensagem, bool, core::TFormaMensagem) override
    {
        return false;
    }
    bool Confirmar(const QString&, const QString&) override { return false; }
    void Aguardar(const QString&, const std::function<void(core::IProgressoOperador&)>& trabalho, bool) override
    {
        struct TProgresso final : core::IProgressoOperador
        {
            std::atomic<bool> interromper{false};
            const std::atomic<bool>& Interromper() const override { return interromper; }
            void Mensagem(const QString&) override {}
        } progresso;
        trabalho(progresso);
    }
    void AbrirStatus(const QString&) override {}
    void TextoStatus(const QString&) override {}
    void FecharStatus() override {}
};

// Puts a fresh sink in for the scope; the previous one is back after.
class TMensagensBenchTemporarias
{
public:
    TMensagensBenchTemporarias()
        : m_sink(std::make_shared<TMensagensBench>()), m_troca(core::kMensagensOperador, m_sink)
    {
    }
    TMensagensBench& operator*() const { return *m_sink; }
    TMensagensBench* operator->() const { return m_sink.get(); }

private:
    std::shared_ptr<TMensagensBench> m_sink;
    core::TServicoTemporario<core::IMensagensOperador> m_troca;
};

} // namespace bench
