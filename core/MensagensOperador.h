#pragma once
// The one way the libraries below the screens reach the operator: show a message, ask Sim or
// Não, and wait behind a status window while an exchange (SEFAZ, TEF, a device, a long
// write) runs. The screens' library implements it with its boxes; tests put one double in.
#include <QString>
#include <atomic>
#include <functional>

#include "core/Servicos.h"

namespace core {

enum class TTipoMensagem
{
    Informacao,
    Aviso,
    Erro,
    Pergunta,
};

// How a message shows: the standard box, or the till's operator box (large, in the program's
// colours) the till dialogs use, its text in the normal or the large font.
enum class TFormaMensagem
{
    Caixa,
    Operador,
    OperadorFonteGrande,
};

// What a waiting work sees of its status window.
class IProgressoOperador
{
public:
    virtual ~IProgressoOperador() = default;
    // Set when the operator pressed "Interromper" or Esc.
    virtual const std::atomic<bool>& Interromper() const = 0;
    // Replaces the window's message.
    virtual void Mensagem(const QString& texto) = 0;
};

class IMensagensOperador
{
public:
    virtual ~IMensagensOperador() = default;
    // A box with OK; Pergunta is shown as Informacao.
    virtual void Mostrar(TTipoMensagem tipo, const QString& texto, const QString& titulo,
                         TFormaMensagem forma = TFormaMensagem::Caixa) = 0;
    // Sim and Não (Esc answers Não); true on Sim. Erro shows a failure that may be tried again.
    // Sim is the default button unless `naoPadrao` (an Enter typed in haste answers Não).
    virtual bool Perguntar(const QString& texto, const QString& titulo,
                           TTipoMensagem tipo = TTipoMensagem::Pergunta, bool naoPadrao = false,
                           TFormaMensagem forma = TFormaMensagem::Caixa) = 0;
    // The question icon, OK and Cancelar (Esc answers Cancelar); true on OK.
    virtual bool Confirmar(const QString& texto, const QString& titulo) = 0;
    // Runs `trabalho` while a status window with `mensagem` shows and the screen's events go on
    // being handled; with `interrompivel` the window has "Interromper". The work touches no
    // widget. Its error reaches the caller; an interrupted work ends in the abort error
    // whatever it returned.
    virtual void Aguardar(const QString& mensagem, const std::function<void(IProgressoOperador&)>& trabalho,
                          bool interrompivel = true) = 0;
    // A status window over the screen while the caller's own work goes on, on the caller's
    // thread, until it is closed (the sale's closing and its cancellation: their stages write
    // on the station's connection and say how far they got). Opening it again replaces it.
    virtual void AbrirStatus(const QString& texto) = 0;
    // The open window's text; nothing when none is open.
    virtual void TextoStatus(const QString& texto) = 0;
    virtual void FecharStatus() = 0;
};

inline constexpr TChaveServico<IMensagensOperador> kMensagensOperador{"mensagens ao operador"};

// The registered sink; raises the missing-service error when none is.
inline IMensagensOperador& MensagensOperador()
{
    // The sink is registered once at start-up and lives for the run.
    return *Servico(kMensagensOperador);
}

} // namespace core
