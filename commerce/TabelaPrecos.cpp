/*
 * Reads one product's prices through a prepared statement and lets callers choose among them by
 * price-table kind. The constructor prepares the statement and resolves the column positions;
 * Localizar runs it and copies the row into m_precos, which the getters return. The two functions
 * at the end apply one mapping from kind to price, once as a column name and once as a value from
 * a reader, and must change together.
 */
#include "commerce/TabelaPrecos.h"

#include "core/Exceptions.h"
#include "platform/Database.h"

namespace commerce {

namespace {

// In the order of TTabelaPrecos::m_colunas.
const char* const kColunas[7] = {"nprecovenda",      "nprecovendaliq",   "npreco_a", "npreco_b",
                                 "nprecoatacado_ap", "nprecoatacado_av", "e_tabela"};

// Reads a missing price as 0, so a caller cannot tell a null price from a real zero by the value
// alone.
double Preco(const core::Variant& valor)
{
    return valor.isNull() || valor.isEmpty() ? 0.0 : valor.toDouble();
}

void IniciarSeInativa(platform::TIBTransaction* transaction)
{
    // An active transaction is left as it is, so work the caller already has in it goes on
    // undisturbed; a null one is passed over.
    if (transaction && !transaction->InTransaction())
        transaction->StartTransaction();
}

} // namespace

TTabelaPrecos::TTabelaPrecos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_sql(database, transaction)
{
    m_sql.SetSQL(data::kSqlPrecosProduto);
    // The transaction has to be active before Prepare, because the database prepares statements
    // inside one.
    IniciarSeInativa(transaction);
    m_sql.Prepare();
    for (int i = 0; i < 7; ++i) {
        const QString nome = QString::fromLatin1(kColunas[i]);
        // Looking the names up once makes the reader independent of the procedure's column order.
        // A missing column fails the construction, so Localizar can use the positions unchecked.
        m_colunas[i] = m_sql.FieldIndex(nome);
        if (m_colunas[i] < 0)
            throw core::Exception(QStringLiteral("Field '%s' not found"), nome);
    }
}

ITabelaPrecosPtr TTabelaPrecos::Create(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    return std::make_shared<TTabelaPrecos>(database, transaction);
}

TTabelaPrecos::~TTabelaPrecos() = default;

bool TTabelaPrecos::Localizar(const QString& codProduto)
{
    // A run that found no row returns before the Close at the end, so the statement is closed here
    // before it is used again.
    m_sql.Close();
    // Reset before the query, so that neither an empty result nor a database error leaves the
    // previous product's prices readable.
    m_precos = data::TPrecosProduto{};
    m_sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(codProduto);
    // The caller may have ended the transaction since the constructor or the last lookup; it is
    // started again if so.
    IniciarSeInativa(m_sql.Transaction());
    m_sql.ExecQuery();
    if (m_sql.Eof())
        return false;
    // The indexes follow the order of kColunas: slot 4 is nprecoatacado_ap and slot 5
    // nprecoatacado_av. Reordering that array without these lines would swap prices silently.
    m_precos.nprecovenda = Preco(m_sql.Field(m_colunas[0]));
    m_precos.nprecovendaliq = Preco(m_sql.Field(m_colunas[1]));
    m_precos.npreco_a = Preco(m_sql.Field(m_colunas[2]));
    m_precos.npreco_b = Preco(m_sql.Field(m_colunas[3]));
    m_precos.nprecoatacado_ap = Preco(m_sql.Field(m_colunas[4]));
    m_precos.nprecoatacado_av = Preco(m_sql.Field(m_colunas[5]));
    const core::Variant& flag = m_sql.Field(m_colunas[6]);
    m_precos.e_tabela = !flag.isNull() && !flag.isEmpty() && flag.toBool();
    // The row is kept here: no cursor stays open on the caller's transaction.
    m_sql.Close();
    return true;
}

QString ColunaPrecoPorTipo(core::TTipoTabelaPrecos tipo)
{
    using core::TTipoTabelaPrecos;
    // AV kinds take the cash column and AP kinds the instalment one: ttpVarejoAV gives
    // nprecovendaliq, while ttpVarejoAP falls to the default, nprecovenda.
    switch (tipo) {
    case TTipoTabelaPrecos::ttpVarejoAV:
        return QStringLiteral("nprecovendaliq");
    case TTipoTabelaPrecos::ttpPrecoA:
        return QStringLiteral("npreco_a");
    case TTipoTabelaPrecos::ttpPrecoB:
        return QStringLiteral("npreco_b");
    case TTipoTabelaPrecos::ttpAtacadoAV:
        return QStringLiteral("nprecoatacado_av");
    case TTipoTabelaPrecos::ttpAtacadoAP:
        return QStringLiteral("nprecoatacado_ap");
    default: // ttpVarejoAP, ttpTransferencia and any other kind
        return QStringLiteral("nprecovenda");
    }
}

double PrecoPorTipo(const ITabelaPrecos& tabela, core::TTipoTabelaPrecos tipo)
{
    using core::TTipoTabelaPrecos;
    // Reads the row of the last Localizar without running a query. If that call returned false,
    // the result is 0 for every kind.
    switch (tipo) {
    case TTipoTabelaPrecos::ttpVarejoAV:
        return tabela.GetPrecoVendaLiq();
    case TTipoTabelaPrecos::ttpPrecoA:
        return tabela.GetPrecoA();
    case TTipoTabelaPrecos::ttpPrecoB:
        return tabela.GetPrecoB();
    case TTipoTabelaPrecos::ttpAtacadoAV:
        return tabela.GetPrecoAtacadoAV();
    case TTipoTabelaPrecos::ttpAtacadoAP:
        return tabela.GetPrecoAtacadoAP();
    default: // ttpVarejoAP, ttpTransferencia and any other kind
        return tabela.GetPrecoVenda();
    }
}

} // namespace commerce
