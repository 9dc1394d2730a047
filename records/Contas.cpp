#include "records/Contas.h"

#include <QRegularExpression>

#include "core/DBUtils.h"
#include "data/Criteria.h"
#include "data/Empresas.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace records {

using core::Variant;

namespace {

// Every column a row write carries; SALDO is left to the movement statements.
const QString kColunasGravadas = QStringLiteral(
    "ID, NOME, NUMERO, SALDOINICIAL, DATACRIACAO, DATA_ULT_MOV, TIPO, PERMITE_SALDO_NEGAT, CLIENTE_ID, LIMITE, "
    "CHECK_LIMITE, FORNECEDOR_ID, BLOQUEADA, MOTIVO, ACODEMPRESA, GRUPO_ID");

QString Marcadores(const QString& colunas)
{
    QStringList marcadores;
    for (const QString& coluna : colunas.split(u','))
        marcadores << u':' + coluna.trimmed();
    return marcadores.join(QStringLiteral(", "));
}

QString Atribuicoes(const QString& colunas)
{
    QStringList atribuicoes;
    for (const QString& coluna : colunas.split(u',')) {
        const QString c = coluna.trimmed();
        atribuicoes << c + QStringLiteral(" = :") + c;
    }
    return atribuicoes.join(QStringLiteral(", "));
}


const QString kInsertConta = QStringLiteral(
    "insert into contas"
    "(id, nome, numero, saldoinicial, saldo, datacriacao, data_ult_mov, tipo, permite_saldo_negat,"
    " limite, check_limite, bloqueada, acodempresa, grupo_id)"
    "values"
    "(gen_id(contasidgen,1), :nome, :numero, :saldoinicial, :saldo, :datacriacao, :data_ult_mov, :tipo,"
    " :permite_saldo_negat, :limite, :check_limite, :bloqueada, :acodempresa, :grupo_id) returning id");

QString Flag(bool valor)
{
    return valor ? QStringLiteral("T") : QStringLiteral("F");
}

} // namespace

TContas::TContas() : TDataSetBizObj(Tabela())
{
    Init();
}

TContas::TContas(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TContas::~TContas()
{
    qryDados.BeforePost = nullptr;
}

data::TTableDef TContas::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("CONTAS"),
            .keyFields = {QStringLiteral("ID")},
            .statements = data::TUpdateStatements{
                .refresh = QStringLiteral("select ") + kColunasGravadas +
                           QStringLiteral(", SALDO, SINAL from CONTAS where ID = :ID"),
                .modify = QStringLiteral("update CONTAS set ") + Atribuicoes(kColunasGravadas) +
                          QStringLiteral(" where ID = :OLD_ID"),
                .insert = QStringLiteral("insert into CONTAS (") + kColunasGravadas + QStringLiteral(") values (") +
                          Marcadores(kColunasGravadas) + u')',
                .remove = QStringLiteral("delete from CONTAS where ID = :OLD_ID")}};
}

void TContas::Init()
{
    // The key is drawn when a new row is posted, as the back office does.
    qryDados.BeforePost = [this] {
        if (qryDados.State() == core::DataSetState::Insert && FieldByName(QStringLiteral("ID")).IsNull()) {
            IniciarTransacao();
            platform::TIBSQL gerador(GetDatabase(), GetTransaction());
            gerador.SetSQL(QStringLiteral("select gen_id(contasidgen, 1) from rdb$database"));
            gerador.ExecQuery();
            FieldByName(QStringLiteral("ID")).SetValue(gerador.Field(0));
            gerador.Close();
        }
    };
    Localizar(-1);
}

void TContas::IniciarTransacao()
{
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
}

bool TContas::LocalizarPorCriterios(const QList<data::ICriterionPtr>& criterios)
{
    const data::ICriteriaPtr criteria = GetCriteria();
    criteria->Clear();
    for (const data::ICriterionPtr& criterio : criterios)
        criteria->Add(criterio);
    return OpenByCriteria();
}

bool TContas::Localizar(const Variant& key)
{
    if (key.isNull())
        return false;
    return LocalizarPorCriterios({data::Restricoes()->Igual(QStringLiteral("id"), key, data::ft::Integer)});
}

bool TContas::AbrirTodos(const QString& orderBy, int flags)
{
    data::VerificarOrdem(orderBy);
    QStringList condicoes{QStringLiteral("ACODEMPRESA = :ACODEMPRESA")};
    if (flags != -1 && flags != 7) {
        if (flags & 8)
            condicoes << QStringLiteral("cliente_id is null and fornecedor_id is null");
        QStringList tipos;
        if (flags & 2)
            tipos << QStringLiteral("'D'");
        if (flags & 4)
            tipos << QStringLiteral("'C'");
        if (flags & 1)
            tipos << QStringLiteral("'G'");
        if (!tipos.isEmpty())
            condicoes << QStringLiteral("tipo in (") + tipos.join(QStringLiteral(", ")) + u')';
    }
    return OpenList(condicoes.join(QStringLiteral(" and ")), {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}},
                    orderBy.trimmed());
}

bool TContas::Existe(const Variant& key)
{
    if (key.isNull() || key.isEmpty())
        return false;
    return KeyExists(key);
}

bool TContas::LocalizarPorCliente(const Variant& clienteId)
{
    if (clienteId.isNull())
        throw core::EArgumentoInvalido(QStringLiteral("O código do cliente não pode ser NULL"));
    return LocalizarPorCriterios(
        {data::Restricoes()->Igual(QStringLiteral("cliente_id"), clienteId, data::ft::Integer)});
}

bool TContas::LocalizarPorFornecedor(const Variant& fornecedorId)
{
    if (fornecedorId.isNull())
        throw core::EArgumentoInvalido(QStringLiteral("O código do fornecedor não pode ser NULL"));
    return LocalizarPorCriterios(
        {data::Restricoes()->Igual(QStringLiteral("fornecedor_id"), fornecedorId, data::ft::Integer)});
}

bool TContas::LocalizarGrupo(const QString& nome)
{
    return LocalizarPorCriterios({data::Restricoes()->Igual(QStringLiteral("tipo"), QStringLiteral("G"), data::ft::String),
                                  data::Restricoes()->Igual(QStringLiteral("nome"), nome, data::ft::String)});
}

int TContas::GetID()
{
    return FieldByName(QStringLiteral("ID")).AsInteger();
}

QString TContas::GetNome()
{
    return FieldByName(QStringLiteral("NOME")).AsString();
}

int TContas::GetTipo()
{
    const QString tipo = FieldByName(QStringLiteral("TIPO")).AsString().trimmed();
    if (tipo == QLatin1String("C"))
        return 0;
    if (tipo == QLatin1String("D"))
        return 1;
    return 2;
}

int TContas::GetVinculo()
{
    if (!FieldByName(QStringLiteral("CLIENTE_ID")).IsNull())
        return 1;
    if (!FieldByName(QStringLiteral("FORNECEDOR_ID")).IsNull())
        return 2;
    return 0;
}

void TContas::CriarConta(const QString& nome, const QString& numero, const core::DateTime& dataCriacao,
                         double saldoInicial, bool permiteSaldoNegativo, bool contaDebito, double limite,
                         bool checkLimite, const Variant& grupoId)
{
    if (nome.trimmed().isEmpty())
        throw EContaError(QStringLiteral("Nome de Conta inválido"));

    IniciarTransacao();
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    sql.SetSQL(kInsertConta);
    sql.ParamByName(QStringLiteral("nome")).SetValue(Variant(nome));
    sql.ParamByName(QStringLiteral("numero")).SetValue(Variant(numero));
    sql.ParamByName(QStringLiteral("saldoinicial")).SetValue(Variant(saldoInicial));
    sql.ParamByName(QStringLiteral("saldo")).SetValue(Variant(saldoInicial));
    sql.ParamByName(QStringLiteral("datacriacao")).SetValue(Variant(dataCriacao));
    sql.ParamByName(QStringLiteral("data_ult_mov")).SetValue(Variant(dataCriacao));
    sql.ParamByName(QStringLiteral("tipo")).SetValue(Variant(contaDebito ? QStringLiteral("D") : QStringLiteral("C")));
    sql.ParamByName(QStringLiteral("permite_saldo_negat")).SetValue(Variant(Flag(permiteSaldoNegativo)));
    sql.ParamByName(QStringLiteral("limite")).SetValue(Variant(limite));
    sql.ParamByName(QStringLiteral("check_limite")).SetValue(Variant(Flag(checkLimite)));
    sql.ParamByName(QStringLiteral("bloqueada")).SetValue(Variant(Flag(false)));
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    sql.ParamByName(QStringLiteral("grupo_id"))
        .SetValue(grupoId.isEmpty() ? Variant::null() : grupoId);
    sql.ExecQuery();
    const Variant id = sql.Field(0);
    sql.Close();
    Localizar(id);
}

void TContas::VincularFornecedor(int fornecedorId)
{
    if (GetVinculo() != 0)
        throw core::Exception(QStringLiteral("Esta conta já está vinculada"));
    Edit();
    FieldByName(QStringLiteral("FORNECEDOR_ID")).SetAsInteger(fornecedorId);
    Save();
}

} // namespace records
