#pragma once
// The seam through which the till and the sale screen reach the payments subsystem: its
// customer-credit ledger, holidays, card tables, POS terminals and dialogs, each under its
// key (core/Servicos.h). The subsystem registers them when it is linked in; asking for a
// service while none is registered raises data::EServicoIndisponivel naming it: no stand-in
// is ever handed out.
//
// The services themselves belong to the user-interface thread.
#include <functional>

#include "core/Servicos.h"
#include "payments/Cartoes.h"
#include "payments/Creditos.h"
#include "payments/DialogosPagamento.h"
#include "payments/Feriados.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace payments {

// A ledger on the database and transaction given (Null: the global connection's).
using TCriadorCreditos = std::function<ICreditosPtr(platform::TIBDatabase*, platform::TIBTransaction*)>;
inline constexpr core::TChaveServico<TCriadorCreditos> kCriadorCreditos{"controle de crédito de clientes"};
inline constexpr core::TChaveServico<IFeriados> kFeriados{"cadastro de feriados"};
inline constexpr core::TChaveServico<ICartoes> kCartoes{"cadastro de taxas de cartões"};
using TCriadorPOS = std::function<IPOSPtr()>;
inline constexpr core::TChaveServico<TCriadorPOS> kCriadorPOS{"cadastro de terminais POS"};
inline constexpr core::TChaveServico<IDialogosPagamento> kDialogosPagamento{"diálogos de pagamento"};

// This library's own services: the holidays over table FERIADOS (TServicoFeriados), the card
// rate tables and brands (TServicoCartoes), the POS terminals (TPOS) and the creator of the
// customer-credit ledger (TCreditos).
void RegistrarServicosPagamento();

// Each raises data::EServicoIndisponivel "<serviço> não está disponível nesta versão do
// programa" when its service is not registered.
ICreditosPtr NovosCreditos(platform::TIBDatabase* database = nullptr, platform::TIBTransaction* transaction = nullptr);
IFeriados& Feriados();
ICartoes& Cartoes();
IPOSPtr NovoPOS();
IDialogosPagamento& DialogosPagamento();

} // namespace payments
