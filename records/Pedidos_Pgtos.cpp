#include "records/Pedidos_Pgtos.h"

#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Empresas.h"

namespace records {

using core::Variant;

namespace {

const QString kTabela = QStringLiteral("PEDIDOS_PGTOS");
const QString kChave = QStringLiteral("ID");

data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = kTabela, .keyFields = {kChave}};
}

} // namespace

TPedidos_Pgtos::TPedidos_Pgtos() : TRegistroSelado(Tabela(), kTabela, kChave, ColunasSeloPgtos())
{
    Init();
}

TPedidos_Pgtos::TPedidos_Pgtos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TRegistroSelado(Tabela(), kTabela, kChave, ColunasSeloPgtos(), database, transaction)
{
    Init();
}

void TPedidos_Pgtos::Init()
{
    // No column of this data set is required (fields carry no such rule here), so rows
    // with empty columns post.
    qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        if (kind == platform::TUpdateKind::Insert) {
            platform::TField& empresa = qryDados.FieldByName(QStringLiteral("ACODEMPRESA"));
            if (empresa.IsNull() || empresa.AsString().trimmed().isEmpty())
                empresa.SetNewValue(Variant(data::EmpresaAtual()));
        }
        // The database gives ID on insert (identity); the row takes it back.
        GravarLinha(kind, action, kChave, kChave);
    };
    // Open and empty, so the order module can follow its current order at once.
    LocalizarPorPedido(-1, Variant::null());
}

const QStringList& TPedidos_Pgtos::ColunasSeloPgtos()
{
    static const QStringList colunas{
        QStringLiteral("PEDIDO_ID"),      QStringLiteral("PGTO_ID"),     QStringLiteral("VALOR"),
        QStringLiteral("NSU"),            QStringLiteral("NUM_AUT"),     QStringLiteral("REDE_ADQ"),
        QStringLiteral("NOME_CARTAO"),    QStringLiteral("ID_VINCULACAO_VFPE"), QStringLiteral("POS_ID"),
        QStringLiteral("QTD_PARC"),       QStringLiteral("NUM_AUT_VALIDADOR"), QStringLiteral("DONO_CARTAO"),
        QStringLiteral("DIG_INI_CARTAO"), QStringLiteral("DATA_EXPIRACAO"), QStringLiteral("DIG_FIN_CARTAO"),
        QStringLiteral("NSU_VFPE"),       QStringLiteral("CREDITO_LANC_ID")};
    return colunas;
}

QString TPedidos_Pgtos::CalcularMD5Registro(const platform::TDataSet& dataSet)
{
    return TRegistroSelado::CalcularMD5Registro(dataSet, ColunasSeloPgtos());
}

bool TPedidos_Pgtos::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(QStringLiteral("Os pagamentos são localizados pelo pedido a que pertencem"));
}

bool TPedidos_Pgtos::AbrirTodos(const QString&, int)
{
    return OpenWhere(QStringLiteral("ACODEMPRESA = :ACODEMPRESA"),
                     {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())}});
}

bool TPedidos_Pgtos::Existe(const Variant& key)
{
    // Not a whole number: no row has it.
    int id = 0;
    return data::ChaveInteira(key, id) && KeyExists(Variant(id));
}

bool TPedidos_Pgtos::LocalizarPorPedido(int pedidoId, const Variant& pgtoId)
{
    QString condicao = QStringLiteral("PEDIDO_ID = :PEDIDO_ID");
    data::TParamValues valores{{QStringLiteral("PEDIDO_ID"), Variant(pedidoId)}};
    if (!pgtoId.isNull()) {
        // The form code is text: bound as such, whatever it holds.
        condicao += QStringLiteral(" and PGTO_ID = :PGTO_ID");
        valores.emplace_back(QStringLiteral("PGTO_ID"), Variant(pgtoId.toString()));
    }
    return OpenWhere(condicao, valores);
}

} // namespace records
