/*
 * Publishes the payments services in the registry and hands them out by key. Feriados, Cartoes and
 * DialogosPagamento return the one registered object, while NovosCreditos and NovoPOS run a
 * registered creator to obtain an object for the caller. RegistrarServicosPagamento must run
 * before the first request, and it does not cover the dialogs, which need a registration of their
 * own.
 */
#include "payments/ServicosPagamento.h"

#include "data/Connection.h"
#include "data/ServiceFactories.h"
#include "payments/CadastroFeriados.h"
#include "payments/POS.h"
#include "payments/ServicoCartoes.h"

namespace payments {

namespace {

// The service name opens the error message, so callers pass it with its article: "O cadastro de
// feriados" gives "O cadastro de feriados não está disponível...".
template <typename T>
std::shared_ptr<T> Disponivel(core::TChaveServico<T> chave, const char* servico)
{
    return data::ServicoDisponivel(chave, QString::fromUtf8(servico) +
                                              QStringLiteral(" não está disponível nesta versão do programa"));
}

} // namespace

void RegistrarServicosPagamento()
{
    core::RegistrarServico<IFeriados>(kFeriados, std::make_shared<TServicoFeriados>());
    core::RegistrarServico<ICartoes>(kCartoes, std::make_shared<TServicoCartoes>());
    core::RegistrarServico<TCriadorPOS>(kCriadorPOS,
                                        std::make_shared<TCriadorPOS>([] { return IPOSPtr(std::make_unique<TPOS>()); }));
    core::RegistrarServico(kCriadorCreditos, std::make_shared<TCriadorCreditos>(
                                                 [](platform::TIBDatabase* database, platform::TIBTransaction* transaction) {
                                                     // The defaults are looked up when a ledger is
                                                     // created, not at registration, so registering does
                                                     // not touch the connection.
                                                     if (!database)
                                                         database = data::Connection().GetDatabase();
                                                     if (!transaction)
                                                         transaction = data::Connection().GetDefaultTransaction();
                                                     return ICreditosPtr(std::make_shared<TCreditos>(database, transaction));
                                                 }));
}

ICreditosPtr NovosCreditos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    // A registered creator may still return null; that becomes an error here, so callers can use
    // the pointer untested.
    ICreditosPtr creditos = (*Disponivel(kCriadorCreditos, "O controle de crédito de clientes"))(database, transaction);
    if (!creditos)
        throw core::EOperationError(QStringLiteral("O controle de crédito de clientes não pôde ser criado"));
    return creditos;
}

// The registered objects live until the process ends or a test takes them away after use.
IFeriados& Feriados()
{
    return *Disponivel(kFeriados, "O cadastro de feriados");
}

ICartoes& Cartoes()
{
    return *Disponivel(kCartoes, "O cadastro de taxas de cartões");
}

IPOSPtr NovoPOS()
{
    IPOSPtr pos = (*Disponivel(kCriadorPOS, "O cadastro de terminais POS"))();
    if (!pos)
        throw core::EOperationError(QStringLiteral("O cadastro de terminais POS não pôde ser criado"));
    return pos;
}

IDialogosPagamento& DialogosPagamento()
{
    return *Disponivel(kDialogosPagamento, "Os diálogos de pagamento");
}

} // namespace payments
