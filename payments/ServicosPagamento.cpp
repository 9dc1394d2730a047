#include "payments/ServicosPagamento.h"

#include <QMutex>
#include <QMutexLocker>

#include "data/ServiceFactories.h"

namespace payments {

namespace {

struct TRegistro
{
    QMutex trava;
    TServicosPagamento servicos;
};

TRegistro& Registro()
{
    static TRegistro registro;
    return registro;
}

// A copy of one creator, taken under the lock; an empty one raises naming the service.
template <typename F>
F Criador(F TServicosPagamento::*membro, const char* servico)
{
    TRegistro& registro = Registro();
    F criador;
    {
        QMutexLocker lock(&registro.trava);
        criador = registro.servicos.*membro;
    }
    if (!criador)
        throw data::EServicoIndisponivel(QString::fromUtf8(servico) +
                                         QStringLiteral(" não está disponível nesta versão do programa"));
    return criador;
}

} // namespace

void RegistrarServicosPagamento(TServicosPagamento servicos)
{
    TRegistro& registro = Registro();
    QMutexLocker lock(&registro.trava);
    registro.servicos = std::move(servicos);
}

void RegistrarFeriados(std::function<IFeriados&()> feriados)
{
    TRegistro& registro = Registro();
    QMutexLocker lock(&registro.trava);
    registro.servicos.feriados = std::move(feriados);
}

ICreditosPtr NovosCreditos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    ICreditosPtr creditos = Criador(&TServicosPagamento::creditos, "O controle de crédito de clientes")(database, transaction);
    if (!creditos)
        throw core::EOperationError(QStringLiteral("O controle de crédito de clientes não pôde ser criado"));
    return creditos;
}

IFeriados& Feriados()
{
    return Criador(&TServicosPagamento::feriados, "O cadastro de feriados")();
}

ICartoes& Cartoes()
{
    return Criador(&TServicosPagamento::cartoes, "O cadastro de taxas de cartões")();
}

IPOSPtr NovoPOS()
{
    IPOSPtr pos = Criador(&TServicosPagamento::pos, "O cadastro de terminais POS")();
    if (!pos)
        throw core::EOperationError(QStringLiteral("O cadastro de terminais POS não pôde ser criado"));
    return pos;
}

IDialogosPagamento& DialogosPagamento()
{
    return Criador(&TServicosPagamento::dialogos, "Os diálogos de pagamento")();
}

} // namespace payments
