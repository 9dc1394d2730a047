#include "commerce/EstrategiaEstoque.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

QString ColunaEstoque(int tipo)
{
    throw core::Exception(QStringLiteral("ColunaEstoque"));
}

TEstrategiaEstoque::TEstrategiaEstoque(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
}

TEstrategiaEstoque::~TEstrategiaEstoque() = default;

void TEstrategiaEstoque::_BaixaEstoqueProdutos(const QString& produto, const QString& empresa, double quantidade,
                                               int tipo, bool verificar)
{
    throw core::Exception(QStringLiteral("_BaixaEstoqueProdutos"));
}

void TEstrategiaEstoque::_BaixaEstoqueProdutosEstoque(const QString& produto, const QString& empresa,
                                                      double quantidade, int setor, int tipo, bool verificar)
{
    throw core::Exception(QStringLiteral("_BaixaEstoqueProdutosEstoque"));
}

void TEstrategiaEstoque::_InsereMovEstoque(const QString& produto, const QString& empresa, int setor,
                                           const core::DateTime& data, const QString& tipoMov, double quantidade,
                                           const core::Variant& cliente, const core::Variant& numNota,
                                           const core::Variant& fornecedor, const core::Variant& devolucaoId,
                                           const QString& observacao, int usuario, bool ajuste)
{
    throw core::Exception(QStringLiteral("_InsereMovEstoque"));
}

// ---- Initialisation, counts and queries

void TEstrategiaEstoque::InicializarSeNecessario(const QString& produto, const QString& empresa, int setor,
                                                 const core::DateTime& data, double quantidade, int usuario)
{
    throw core::Exception(QStringLiteral("InicializarSeNecessario"));
}

} // namespace commerce
