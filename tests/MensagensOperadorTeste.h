#pragma once
// The operator-message double of the whole suite: it keeps every message shown and question
// asked, answers from a queue (or a routine, or a default) and runs Aguardar's work at once,
// or on a worker thread as the program does.
// The shared test main puts a fresh one in for each test.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/MensagensOperador.h"

namespace testutil {

struct TMensagemOperador
{
    core::TTipoMensagem tipo;
    QString texto;
    QString titulo;
    bool pergunta = false; // asked Sim or Não
    bool resposta = false; // the answer it got
    core::TFormaMensagem forma = core::TFormaMensagem::Caixa;
    bool naoPadrao = false;
    bool confirmacao = false; // OK and Cancelar rather than Sim and Não
};

class TMensagensOperadorTeste final : public core::IMensagensOperador
{
public:
    // Answers in order; once they run out, `respostaPadrao` (Não, as Esc would).
    std::deque<bool> respostas;
    bool respostaPadrao = false;
    // When set, it answers every question instead of the queue.
    std::function<bool(const TMensagemOperador&)> responder;
    // When set, it sees every message and question (with its answer) as it comes.
    std::function<void(const TMensagemOperador&)> observar;
    // Aguardar's work sees "Interromper" pressed from its start.
    bool interromper = false;
    // Aguardar runs its work on a thread of its own, the caller's events handled meanwhile, as
    // the screens' status window does in the program; off, the work runs at once on the caller's.
    bool trabalhoEmOutraThread = false;
    // When set, the status window also opens there: a screen's test puts the program's window
    // in, so a closing paints and lets events through as it does at the till.
    std::shared_ptr<core::IMensagensOperador> janelaStatus;

    void Mostrar(core::TTipoMensagem tipo, const QString& texto, const QString& titulo,
                 core::TFormaMensagem forma = core::TFormaMensagem::Caixa) override;
    bool Perguntar(const QString& texto, const QString& titulo, core::TTipoMensagem tipo = core::TTipoMensagem::Pergunta,
                   bool naoPadrao = false, core::TFormaMensagem forma = core::TFormaMensagem::Caixa) override;
    // Answered as the questions are, and kept as one (`confirmacao` set).
    bool Confirmar(const QString& texto, const QString& titulo) override;
    void Aguardar(const QString& mensagem, const std::function<void(core::IProgressoOperador&)>& trabalho,
                  bool interrompivel = true) override;

    // Everything shown and asked, in order.
    std::vector<TMensagemOperador> Mensagens() const;
    // Their texts alone.
    QStringList Textos() const;
    void AbrirStatus(const QString& texto) override;
    void TextoStatus(const QString& texto) override;
    void FecharStatus() override;
    // Whether the caller left its status window open.
    bool StatusAberto() const;
    // Aguardar's messages, the ones its work put in the window and the status window's texts,
    // in order.
    QStringList Esperas() const;
    void Limpar();

private:
    bool Responder(TMensagemOperador mensagem);

    mutable std::mutex m_trava;
    std::vector<TMensagemOperador> m_mensagens;
    QStringList m_esperas;
    bool m_statusAberto = false;
};

// The double registered now (the test main's, or one a test put in).
TMensagensOperadorTeste& MensagensTeste();

// A fresh double for a scope, the previous sink back after.
class TMensagensTemporarias
{
public:
    TMensagensTemporarias();
    TMensagensOperadorTeste* operator->() const { return m_duplo.get(); }
    TMensagensOperadorTeste& operator*() const { return *m_duplo; }

private:
    std::shared_ptr<TMensagensOperadorTeste> m_duplo;
    core::TServicoTemporario<core::IMensagensOperador> m_troca;
};

// Registers a fresh double (the test main, before each test).
void RegistrarMensagensTeste();

} // namespace testutil
