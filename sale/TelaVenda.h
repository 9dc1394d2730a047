#pragma once
// What the till shell needs of the sale screen, and the key of the routine that makes it.
// The sale screen registers its creator; until it does, the till has no sale screen.
#include <QString>
#include <functional>

#include "core/Servicos.h"
#include "salecore/ContextoVenda.h"

class QWidget;

namespace sale {

using salecore::kTituloTelaVenda;

class ITelaVenda
{
public:
    virtual ~ITelaVenda() = default;

    // The window itself, the program's main window; the application owns it and deleting it
    // ends the sale screen.
    virtual QWidget* Janela() = 0;
    // Logs "Inicializando PDV", enables the sale actions and shows the operator's name.
    virtual void InicializarPdv() = 0;
    // A sale is in progress: its document is open.
    virtual bool DocumentoAberto() const = 0;
    // The notice label (lblAvisos); setting it repaints it at once.
    virtual QString GetTextoAvisos() const = 0;
    virtual void SetTextoAvisos(const QString& texto) = 0;
    // Cancels the last document issued.
    virtual void CancelarCupom() = 0;
    // Closes the screen through its own close handling (which asks and shuts the program down).
    virtual void Fechar() = 0;
};

// Makes the sale screen as a top-level window; the caller keeps no ownership.
using TCriadorTelaVenda = std::function<ITelaVenda*()>;

inline constexpr core::TChaveServico<TCriadorTelaVenda> kCriadorTelaVenda{"criador da tela de venda"};

// Null when no creator (or an empty one) is registered.
ITelaVenda* NovaTelaVenda();

} // namespace sale
