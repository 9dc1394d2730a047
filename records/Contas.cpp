/*
 * Keeps the money accounts of CONTAS as a data set positioned on one account, and moves their
 * balances with separate SQL statements. Searches replace the module's criteria and reopen it; row
 * edits go through the data set, which leaves SALDO out. A movement rounds the amount, locks the
 * row, checks block, negative balance and limit on what the lock returned, changes the balance in
 * the database and reloads the row. Debitar and Creditar add a history row after that, in the same
 * transaction, so the caller's commit or rollback covers both.
 */
#include "records/Contas.h"

#include <QRegularExpression>
#include <cmath>

#include "commerce/CodDescBizObj.h"
#include "core/DBUtils.h"
#include "core/Format.h"
#include "core/Rounding.h"
#include "platform/DbTypes.h"
#include "data/ComandoSql.h"
#include "data/Criteria.h"
#include "data/Empresas.h"
#include "data/EsperaBloqueios.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace records {

using core::Variant;

namespace {

// Every column a row write carries; SALDO is left to the movement statements.
const QStringList kColunasGravadas = {"ID",           "NOME",        "NUMERO",        "SALDOINICIAL",
                                       "DATACRIACAO",  "DATA_ULT_MOV", "TIPO",          "PERMITE_SALDO_NEGAT",
                                       "CLIENTE_ID",   "LIMITE",      "CHECK_LIMITE",  "FORNECEDOR_ID",
                                       "BLOQUEADA",    "MOTIVO",      "ACODEMPRESA",   "GRUPO_ID"};

// The one statement that sets SALDO directly, since the data set's own row write leaves that
// column out. The id is drawn inside the statement and handed back by "returning", so the key hook
// set in Init plays no part here.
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

// Locks the account row (an update that changes nothing) and reads what the rules need:
// a movement of another station waits here until that one ends, then sees its balance.
const QString kTravarConta = QStringLiteral(
    "update contas set saldo = saldo where id = :id"
    " returning id, nome, saldo, limite, tipo, bloqueada, motivo, permite_saldo_negat, check_limite,"
    " cliente_id, fornecedor_id");

const QString kInsertHistorico = QStringLiteral(
    "insert into historicocontas"
    "(acodempresa, conta_id, contrapartida, datahora, descricao, valor, "
    " operacao, acodusuario, acodcategoria, formapgto)"
    "values"
    "(:acodempresa, :conta_id, :contrapartida, :datahora, :descricao,"
    " :valor, :operacao, :acodusuario, :acodcategoria, :formapgto)");

// Reads a flag stored as "T" or "F", the inverse of Flag. The text is trimmed first because a
// fixed-width column can come back padded, and anything other than "T" counts as false.
bool Sim(const Variant& valor)
{
    return valor.toString().trimmed() == QLatin1String("T");
}

// Turns an empty value into NULL, so an optional reference is stored as absent and not as an empty
// text.
Variant NuloSeVazio(const Variant& valor)
{
    return valor.isEmpty() ? Variant::null() : valor;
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

// The handler is dropped before the base class is torn down, so a late post cannot call into a
// half-destroyed object.
TContas::~TContas()
{
    qryDados.BeforePost = nullptr;
}

// Static because the constructors call it to feed the base class, before the object itself exists.
// SALDO and SINAL appear only in the select that rereads a row: they are shown to the module but
// not written by it.
data::TTableDef TContas::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("CONTAS"),
            .keyFields = {QStringLiteral("ID")},
            .statements = commerce::InstrucoesDeGravacao(
                QStringLiteral("CONTAS"), QStringLiteral("ID"), kColunasGravadas,
                QStringLiteral("select ") + kColunasGravadas.join(QStringLiteral(", ")) +
                    QStringLiteral(", SALDO, SINAL from CONTAS where ID = :ID"))};
}

void TContas::Init()
{
    // The key is drawn when a new row is posted, as the back office does.
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ID"), GetDatabase(), GetTransaction(),
                              QStringLiteral("CONTASIDGEN"));
    Localizar(-1);
}

bool TContas::LocalizarPorCriterios(const QList<data::ICriterionPtr>& criterios)
{
    const data::ICriteriaPtr criteria = GetCriteria();
    // The criteria object stays with the module between searches. Without this the restrictions of
    // the previous search would still apply and narrow the new one.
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
    // A sort order cannot be bound as a parameter the way ACODEMPRESA is, so its text is checked
    // before the list is opened.
    data::VerificarOrdem(orderBy);
    QStringList condicoes{QStringLiteral("ACODEMPRESA = :ACODEMPRESA")};
    // The flags are bits that add conditions to the company filter. For example 10 is 8 + 2, which
    // gives "ACODEMPRESA = :ACODEMPRESA and cliente_id is null and fornecedor_id is null and tipo
    // in ('D')". With 0 no bit is set and only the company filter remains. 7 would name the three
    // types, but it is taken as no filter, so accounts of any other type are listed too.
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

// The order of the tests matters only for the fall-through: whatever is neither "C" nor "D" after
// trimming, a blank type included, ends as 2.
int TContas::GetTipo()
{
    const QString tipo = FieldByName(QStringLiteral("TIPO")).AsString().trimmed();
    if (tipo == QLatin1String("C"))
        return 0;
    if (tipo == QLatin1String("D"))
        return 1;
    return 2;
}

// The customer is tested first, so a row with both references counts as a customer's account.
// Movimentar works out the link from the locked row in the same order; the two must stay in step.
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

    data::IniciarSeInativa(GetTransaction());
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    sql.SetSQL(kInsertConta);
    sql.ParamByName(QStringLiteral("nome")).SetValue(Variant(nome));
    sql.ParamByName(QStringLiteral("numero")).SetValue(Variant(numero));
    sql.ParamByName(QStringLiteral("saldoinicial")).SetValue(data::ValorCentavos(saldoInicial));
    sql.ParamByName(QStringLiteral("saldo")).SetValue(data::ValorCentavos(saldoInicial));
    sql.ParamByName(QStringLiteral("datacriacao")).SetValue(Variant(dataCriacao));
    sql.ParamByName(QStringLiteral("data_ult_mov")).SetValue(Variant(dataCriacao));
    sql.ParamByName(QStringLiteral("tipo")).SetValue(Variant(contaDebito ? QStringLiteral("D") : QStringLiteral("C")));
    sql.ParamByName(QStringLiteral("permite_saldo_negat")).SetValue(Variant(Flag(permiteSaldoNegativo)));
    sql.ParamByName(QStringLiteral("limite")).SetValue(data::ValorCentavos(limite));
    sql.ParamByName(QStringLiteral("check_limite")).SetValue(Variant(Flag(checkLimite)));
    sql.ParamByName(QStringLiteral("bloqueada")).SetValue(Variant(Flag(false)));
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    // An empty group is written as NULL, so the account belongs to no group.
    sql.ParamByName(QStringLiteral("grupo_id"))
        .SetValue(grupoId.isEmpty() ? Variant::null() : grupoId);
    sql.ExecQuery();
    // The id has to be read before Close, while the returned row is still available.
    const Variant id = sql.Field(0);
    sql.Close();
    // The reload runs in the transaction that made the insert, so it finds the new row although
    // nothing has been committed.
    Localizar(id);
}

// Goes through Edit and Save, whose column list carries FORNECEDOR_ID but not SALDO, so saving the
// link does not write back the balance loaded earlier. The test for an existing link looks at the
// loaded row.
void TContas::VincularFornecedor(int fornecedorId)
{
    if (GetVinculo() != 0)
        throw core::Exception(QStringLiteral("Esta conta já está vinculada"));
    Edit();
    FieldByName(QStringLiteral("FORNECEDOR_ID")).SetAsInteger(fornecedorId);
    Save();
}

double TContas::GetSaldo()
{
    return FieldByName(QStringLiteral("SALDO")).AsFloat();
}

double TContas::GetLimite()
{
    return FieldByName(QStringLiteral("LIMITE")).AsFloat();
}

bool TContas::GetBloqueada()
{
    return Sim(FieldByName(QStringLiteral("BLOQUEADA")).Value());
}

QString TContas::GetMotivo()
{
    return FieldByName(QStringLiteral("MOTIVO")).AsString();
}

bool TContas::GetPermiteSaldoNegat()
{
    return Sim(FieldByName(QStringLiteral("PERMITE_SALDO_NEGAT")).Value());
}

bool TContas::GetCheckLimite()
{
    return m_verificarLimite && Sim(FieldByName(QStringLiteral("CHECK_LIMITE")).Value());
}

// Takes the rule inputs from the loaded row, where Movimentar takes them from the locked one. Both
// fill the same struct, so Validar applies identical rules to either; a new rule input has to be
// filled in both places.
TContas::TEstado TContas::EstadoAtual()
{
    TEstado e;
    e.nome = GetNome();
    e.saldo = GetSaldo();
    e.limite = GetLimite();
    e.tipo = FieldByName(QStringLiteral("TIPO")).AsString().trimmed();
    e.bloqueada = GetBloqueada();
    e.motivo = GetMotivo();
    e.permiteSaldoNegat = GetPermiteSaldoNegat();
    e.checkLimite = GetCheckLimite();
    e.vinculo = GetVinculo();
    return e;
}

// Zero is accepted. Movimentar calls this after rounding, so -0.004 arrives as 0 and passes, while
// -5 is refused.
void TContas::ValidarValorMovimentacao(double valor)
{
    if (core::CompareValue(valor, 0) < 0)
        throw EContaError(QStringLiteral("Valor da Movimentação inválido"));
}

// Judges only the state it is given and reads nothing from the data set, so it works for locked
// and loaded rows alike. The small tolerances keep floating-point residue from refusing a balance
// that is really zero or exactly at the limit.
void TContas::Validar(const TEstado& e, double novoSaldo) const
{
    if (novoSaldo < -0.00001 && !e.permiteSaldoNegat)
        throw EContaError(core::Format(QStringLiteral("A conta %s não permite um saldo negativo"), e.nome));

    // An account linked to a customer or supplier is held to its limit on either side of zero. An
    // unlinked one is held on one side only: "C" when the new balance is positive, "D" when it is
    // not. With a limit of 500, an unlinked "C" account is checked at 510 but not at -510, and
    // group accounts are not checked at all.
    bool aplica = false;
    if (e.vinculo != 0)
        aplica = e.checkLimite;
    else if (e.checkLimite)
        aplica = (e.tipo == QLatin1String("C") && novoSaldo > 0.00001) ||
                 (e.tipo == QLatin1String("D") && novoSaldo < 0.00001);
    // Magnitudes are compared, so the sign of the stored limit does not matter. With a limit of
    // 500, a new balance of 500 gives 0 and passes, while 510 gives 10 and is refused. Where the
    // check applies, a limit of 0 refuses any balance further than 0.0001 from zero.
    if (aplica && std::abs(novoSaldo) - std::abs(e.limite) > 0.0001)
        throw EContaError(core::Format(QStringLiteral("Operação excede o limite da conta %s. Limite: %n. Saldo atual: %n"),
                                       e.nome, e.limite, e.saldo));
}

// A check ahead of a movement, made on the row as last loaded and without a lock. Movimentar
// repeats the rules on the locked row, and that result is the one that counts.
void TContas::ValidarSaldo(double novoSaldo)
{
    Validar(EstadoAtual(), novoSaldo);
}

// The path shared by debits and credits. The order is what keeps it right: lock, check, then
// change, all in one transaction, so no other station can alter the balance between the check and
// the update. The stored amount is never negative; `debito` alone decides the direction.
double TContas::Movimentar(double valor, bool debito)
{
    const double v = core::RoundCents(valor);
    ValidarValorMovimentacao(v);
    const int id = GetID();

    // The lock taken below lasts as long as the transaction, so one must be active before it.
    data::IniciarSeInativa(GetTransaction());
    // Another station moving the account makes this wait; when it commits the engine
    // reports an update conflict and the lock is taken again on the committed row.
    const TEstado e = data::Esperando(GetTransaction(), [&] {
        platform::TIBSQL trava(GetDatabase(), GetTransaction());
        trava.SetSQL(kTravarConta);
        trava.ParamByName(QStringLiteral("id")).SetValue(Variant(id));
        trava.ExecQuery();
        // An id equal to :id cannot be null, so a null here means that the update matched no row.
        if (trava.Field(0).isNull()) {
            trava.Close();
            throw EContaError(core::Format(QStringLiteral("A conta %d não foi encontrada"), id));
        }
        // Fields are read by their position in the "returning" list of kTravarConta, from 0 for id
        // to 10 for fornecedor_id. A column added in the middle of that list shifts the ones after
        // it.
        TEstado lido;
        lido.nome = trava.Field(1).toString();
        lido.saldo = trava.Field(2).toDouble();
        lido.limite = trava.Field(3).toDouble();
        lido.tipo = trava.Field(4).toString().trimmed();
        lido.bloqueada = Sim(trava.Field(5));
        lido.motivo = trava.Field(6).toString();
        lido.permiteSaldoNegat = Sim(trava.Field(7));
        lido.checkLimite = m_verificarLimite && Sim(trava.Field(8));
        lido.vinculo = !trava.Field(9).isNull() ? 1 : (!trava.Field(10).isNull() ? 2 : 0);
        trava.Close();
        return lido;
    });

    // A block stops only one direction per type: debits on "C" and credits on "D". A credit to a
    // blocked "C" account, a debit to a blocked "D" account and any movement of a group account go
    // through.
    if (!IgnorarBloqueio && e.bloqueada) {
        if (debito && e.tipo == QLatin1String("C"))
            throw EContaError(QStringLiteral("A conta está bloqueada. Motivo: ") + e.motivo);
        if (!debito && e.tipo == QLatin1String("D"))
            throw EContaError(QStringLiteral("A conta ") + e.nome + QStringLiteral(" está bloqueada. Motivo: ") +
                              e.motivo);
    }
    // The row is ours until the transaction ends, so the balance checked is the one changed.
    Validar(e, core::RoundCents(debito ? e.saldo - v : e.saldo + v));

    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    // The database does the arithmetic on its own column, and "returning" gives the balance that
    // was actually stored. Debiting 12.344 from 100.00 rounds to 12.34 first and returns 87.66.
    sql.SetSQL(debito ? QStringLiteral("update contas set saldo = saldo - :valor where id = :id returning saldo")
                      : QStringLiteral("update contas set saldo = saldo + :valor where id = :id returning saldo"));
    sql.ParamByName(QStringLiteral("valor")).SetValue(Variant(v));
    sql.ParamByName(QStringLiteral("id")).SetValue(Variant(id));
    sql.ExecQuery();
    const double novoSaldo = sql.Field(0).toDouble();
    sql.Close();
    // Refreshes the loaded row so that GetSaldo agrees with the table. It also replaces the
    // criteria, so a list opened earlier is reduced to this one account.
    Localizar(id);
    return novoSaldo;
}

// Changes the balance without leaving a history row. Unlike Debitar it does not drop the sign, so
// a negative amount is refused.
double TContas::DebitarSaldo(double valor)
{
    return Movimentar(valor, true);
}

double TContas::CreditarSaldo(double valor)
{
    return Movimentar(valor, false);
}

// Expects an amount that is already positive and rounded, because the sign is added here from
// `debito`. It starts no transaction: it relies on the movement made just before it, which left
// one active.
void TContas::GravarHistorico(const QString& descricao, int usuarioId, double valor, const core::DateTime& dataHora,
                              const Variant& formaPgto, const Variant& categoria, bool debito)
{
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    sql.SetSQL(kInsertHistorico);
    sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    sql.ParamByName(QStringLiteral("conta_id")).SetValue(Variant(GetID()));
    sql.ParamByName(QStringLiteral("contrapartida")).SetValue(Variant::null());
    sql.ParamByName(QStringLiteral("datahora")).SetValue(Variant(dataHora));
    sql.ParamByName(QStringLiteral("descricao")).SetValue(Variant(descricao.left(80)));
    sql.ParamByName(QStringLiteral("valor")).SetValue(Variant(debito ? -valor : valor));
    sql.ParamByName(QStringLiteral("operacao")).SetValue(Variant(debito ? QStringLiteral("D") : QStringLiteral("R")));
    sql.ParamByName(QStringLiteral("acodusuario")).SetValue(Variant(usuarioId));
    sql.ParamByName(QStringLiteral("acodcategoria")).SetValue(NuloSeVazio(categoria));
    sql.ParamByName(QStringLiteral("formapgto")).SetValue(NuloSeVazio(formaPgto));
    sql.ExecQuery();
    sql.Close();
}

namespace {

double ValorAbsoluto(double valor)
{
    double v = core::RoundCents(std::abs(valor));
    if (std::abs(v) < 0.00001)
        v = 0;
    return v;
}

} // namespace

void TContas::Debitar(const QString& descricao, int usuarioId, double valor, const core::DateTime& dataHora,
                      const Variant& formaPgto, const Variant& categoria)
{
    const double v = ValorAbsoluto(valor);
    // The movement comes first because it can refuse by raising; in that case no history row is
    // written.
    DebitarSaldo(v);
    GravarHistorico(descricao, usuarioId, v, dataHora, formaPgto, categoria, true);
}

void TContas::Creditar(const QString& descricao, int usuarioId, double valor, const core::DateTime& dataHora,
                       const Variant& formaPgto, const Variant& categoria)
{
    const double v = ValorAbsoluto(valor);
    CreditarSaldo(v);
    GravarHistorico(descricao, usuarioId, v, dataHora, formaPgto, categoria, false);
}

void TContas::Delete()
{
    try {
        // Only database errors are translated; other exceptions pass through as they are. In
        // InterBase and Firebird -803 is a duplicate key and -530 a foreign key violation, here a
        // row that other tables still refer to.
        TDataSetBizObj::Delete();
    } catch (const platform::EDatabaseError& erro) {
        if (erro.SqlCode() == -803)
            throw EContaError(QStringLiteral("Há um outro registro com o mesmo código"));
        if (erro.SqlCode() == -530)
            throw EContaError(QStringLiteral("Não é possível excluir este registro. Ele está sendo usado em outras tabelas"));
        throw EContaError(erro.message());
    }
}

} // namespace records
