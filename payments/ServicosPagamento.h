#pragma once
// The seam through which the till and the sale screen reach the payments subsystem: its
// customer-credit ledger, holidays, card tables, POS terminals and dialogs. The subsystem
// registers its creators when it is linked in; asking for a service while none is
// registered raises data::EServicoIndisponivel naming it: no stand-in is ever handed out.
//
// Thread-safe registry; the services themselves belong to the user-interface thread.
#include <functional>

#include "payments/Cartoes.h"
#include "payments/Creditos.h"
#include "payments/DialogosPagamento.h"
#include "payments/Feriados.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace payments {

struct TServicosPagamento
{
    // A ledger on the database and transaction given (Null: the global connection's).
    std::function<ICreditosPtr(platform::TIBDatabase*, platform::TIBTransaction*)> creditos{};
    std::function<IFeriados&()> feriados{};
    std::function<ICartoes&()> cartoes{};
    std::function<IPOSPtr()> pos{};
    std::function<IDialogosPagamento&()> dialogos{};
};

// Replaces the registered creators; members left empty stay unavailable.
void RegistrarServicosPagamento(TServicosPagamento servicos);
// Replaces the holidays' creator alone; the other creators stay as registered.
void RegistrarFeriados(std::function<IFeriados&()> feriados);

// Each raises data::EServicoIndisponivel "<serviço> não está disponível nesta versão do
// programa" when its creator is not registered.
ICreditosPtr NovosCreditos(platform::TIBDatabase* database = nullptr, platform::TIBTransaction* transaction = nullptr);
IFeriados& Feriados();
ICartoes& Cartoes();
IPOSPtr NovoPOS();
IDialogosPagamento& DialogosPagamento();

} // namespace payments
