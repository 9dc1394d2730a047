#include "commerce/EstrategiaEstoque.h"

#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "data/EsperaBloqueios.h"
#include "platform/IBSQL.h"
#include "platform/Database.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

namespace {

QString TextoLogico(bool valor)
{
    return valor ? QStringLiteral("True") : QStringLiteral("False");
}

QString TextoAnulavel(const core::Variant& valor)
{
    return valor.isNull() || valor.isEmpty() ? QStringLiteral("NULL") : valor.toString();
}

// The guard is written only for a quantity that takes stock away.
bool Negativa(double quantidade)
{
    return quantidade < -kToleranciaEstoque;
}

// The change of a stock kind's column on one table, with the guard when it takes stock
// away and `verificar` is set; `condicaoSetor` narrows the row further.
void PrepararBaixa(platform::TIBSQL& sql, const QString& tabela, const QString& condicaoSetor, const QString& produto,
                   const QString& empresa, double quantidade, int tipo, bool verificar)
{
    const QString coluna = ColunaEstoque(tipo);
    QString texto = QStringLiteral("update %1 set\n"
                                   "  %2 = %2 + :quant\n"
                                   "where (acodproduto = :acodproduto)\n"
                                   " and (acodempresa = :acodempresa)")
                        .arg(tabela, coluna) +
                    condicaoSetor;
    if (verificar && Negativa(quantidade))
        texto += QStringLiteral("\n and (%1 >= -:quant)").arg(coluna);
    sql.SetSQL(texto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
}

} // namespace

TRastreio::TRastreio(const QString& texto)
{
    core::Logger()->Enter(texto);
}

TRastreio::~TRastreio()
{
    core::Logger()->Leave();
}

QString ColunaEstoque(int tipo)
{
    switch (tipo) {
    case teReservado:
        return QStringLiteral("nestoqreserv");
    case teBloqueado:
        return QStringLiteral("nestoqbloq");
    case teInicial:
        return QStringLiteral("nestoqinicial");
    default:
        return QStringLiteral("nestoqatual");
    }
}

TEstrategiaEstoque::TEstrategiaEstoque(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
}

TEstrategiaEstoque::~TEstrategiaEstoque() = default;

int TEstrategiaEstoque::Executar(platform::TIBSQL& sql)
{
    if (m_transaction && !m_transaction->InTransaction())
        m_transaction->StartTransaction();
    // Waiting for a row another station changed ends in an update conflict when that
    // station commits: run again, the guard sees the committed stock.
    data::Esperando(m_transaction, [&sql] { sql.ExecQuery(); });
    return sql.RowsAffected();
}

void TEstrategiaEstoque::_BaixaEstoqueProdutosEstoque(const QString& produto, const QString& empresa, double quantidade,
                                               int tipo, bool verificar)
{
    TRastreio rastreio(core::Format(
        QStringLiteral("TEstrategiaEstoque._BaixaEstoqueProdutosEstoque('%s', '%s', %g, %d, %s)"), produto, empresa,
        quantidade, tipo, TextoLogico(verificar)));
    platform::TIBSQL sql(m_database, m_transaction);
    PrepararBaixa(sql, QStringLiteral("produtos"), QString(), produto, empresa, quantidade, tipo, verificar);
    if (Executar(sql) <= 0)
        throw core::Exception(
            QStringLiteral("Não foi possível atualizar o estoque do produto %s. Produto não encontrado ou quantidade insuficiente"),
            produto);
}

void TEstrategiaEstoque::_BaixaEstoqueProdutosEstoque(const QString& produto, const QString& empresa,
                                                      double quantidade, int setor, int tipo, bool verificar)
{
    TRastreio rastreio(core::Format(
        QStringLiteral("TEstrategiaEstoque._BaixaEstoqueProdutosEstoque('%s', '%s', %g, %d, %d, %s)"), produto,
        empresa, quantidade, setor, tipo, TextoLogico(verificar)));
    platform::TIBSQL sql(m_database, m_transaction);
    PrepararBaixa(sql, QStringLiteral("produtos_estoque"), QStringLiteral("\n and (setor_id = :setor_id)"), produto,
                  empresa, quantidade, tipo, verificar);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    if (Executar(sql) <= 0)
        throw core::Exception(QStringLiteral("Não foi possível atualizar o estoque do produto %s. Produto não "
                                             "encontrado no setor %d ou quantidade insuficiente"),
                              produto, setor);
}

void TEstrategiaEstoque::_InsereMovEstoque(const QString& produto, const QString& empresa, int setor,
                                           const core::DateTime& data, const QString& tipoMov, double quantidade,
                                           const core::Variant& cliente, const core::Variant& numNota,
                                           const core::Variant& fornecedor, const core::Variant& devolucaoId,
                                           const QString& observacao, int usuario, bool ajuste)
{
    TRastreio rastreio(core::Format(
        QStringLiteral("TEstrategiaEstoque._InsereMovEstoque('%s', '%s', %d, '%s', %g, %s, %s, %s, '%s', %d)"),
        produto, empresa, setor, core::DateToStr(data), quantidade, TextoAnulavel(cliente), TextoAnulavel(numNota),
        TextoAnulavel(fornecedor), observacao, usuario));
    platform::TIBSQL sql(m_database, m_transaction);
    sql.SetSQL(QStringLiteral(
        "insert into movestoq\n"
        "(dimplantacao, acodempresa, acodproduto, nqtdemov, aobservacao, acodusuario,\n"
        " acodcliente, acodfornecedor, anumnota, atipomov, estoqueatual, setor_id, devolucao_id, ajuste)\n"
        "values\n"
        "(:dimplantacao, :acodempresa, :acodproduto, :nqtdemov, :aobservacao, :acodusuario, :acodcliente,\n"
        " :acodfornecedor, :anumnota, :atipomov, 0, :setor_id, :devolucao_id, :ajuste)"));
    sql.ParamByName(QStringLiteral("dimplantacao")).SetAsDateTime(data);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("nqtdemov")).SetAsFloat(quantidade);
    sql.ParamByName(QStringLiteral("aobservacao")).SetAsString(observacao);
    sql.ParamByName(QStringLiteral("acodusuario")).SetAsInteger(usuario);
    sql.ParamByName(QStringLiteral("acodcliente")).SetValue(cliente);
    sql.ParamByName(QStringLiteral("acodfornecedor")).SetValue(fornecedor);
    sql.ParamByName(QStringLiteral("anumnota")).SetValue(numNota);
    sql.ParamByName(QStringLiteral("atipomov")).SetAsString(tipoMov);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    sql.ParamByName(QStringLiteral("devolucao_id")).SetValue(devolucaoId);
    sql.ParamByName(QStringLiteral("ajuste")).SetAsString(ajuste ? QStringLiteral("T") : QStringLiteral("F"));
    if (Executar(sql) <= 0)
        throw core::Exception(QStringLiteral("Não foi possível gerar movimentação do estoque do produto '%s'"), produto);
}

// ---- Initialisation, counts and queries

void TEstrategiaEstoque::InicializarSeNecessario(const QString& produto, const QString& empresa, int setor,
                                                 const core::DateTime& data, double quantidade, int usuario)
{
    // The first movement of a sector finds its initial row (of 0, from the products module).
    if (!EstoqueInicializado(produto, empresa, core::Variant(setor)))
        _InicializeEstoque(produto, empresa, quantidade, data.datePart(), setor, usuario);
}

} // namespace commerce
