/*
 * Maps objects onto receivable rows and runs the rules that need more than one column. A row is
 * opened by one of the lookups, which all pass through the base class's open calls with the
 * company bound, and is then read or changed through accessors that go to the current row.
 * Construction hooks the defaults and the key generator into the dataset, and destruction unhooks
 * them. Cancellation bypasses the row objects: it works on the tables through static methods that
 * share one helper, in the order read, log, debit, update. The late-payment calculation is also
 * static, and its row form only repacks the fields for the JSON form, where the arithmetic is.
 */
#include "records/ContasReceber.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "commerce/CodDescBizObj.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "platform/DataSet.h"
#include "platform/IBSQL.h"
#include "records/Contas.h"

namespace records {

using core::Variant;

namespace {

// What a title row write carries; FATURA_ID, CARTEIRA, ESPECIE and LANCONTASRECEBER_LM
// belong to the back office and are never written here.
const QStringList& ColunasGravadas()
{
    // Tabela builds the write statements from this list. The select reads every column, so a
    // column left out here can still be read through FieldByName but has no place in those
    // statements.
    static const QStringList colunas = {
        "ACODEMPRESA",   "AGENCIA",      "AGENTE_COBRANCA_ID", "AOBS_ADICIONAL", "BANCO",
        "CATEGORIA_ID",  "CHEQUE_C3",    "CHEQUE_NO",          "CLIENTE_ID",     "CONTA_CRED_ID",
        "CONTA_DEB_ID",  "CONTA_ID",     "CONTA_NO",           "CRT_NOME_ADM",   "CRT_NSU",
        "CRT_NUM_AUTZ",  "CRT_REDE_ADQ", "DATA_EMISSAO",       "DATA_HORA_ATUAL", "DATA_PGTO",
        "DATA_VENCTO",   "DATA_VENCTO_REAL", "DESCONTO",       "DESDOBRAMENTO",  "DOCUMENTO",
        "EMIT_CHQ_ID",   "ID",           "JUROS",              "LANC_AUTOM",     "LENVIARCONTA",
        "MULTA",         "NOSSO_NUMERO", "OBSERVACAO",         "PARENT_ID",      "PEDIDO_ID",
        "RECBTO_ELETR_ID", "SITUACAO",   "STATUS",             "STATUS_ANT",     "TIPO_DOC",
        "VALOR_NOMINAL", "VALOR_ORIGINAL", "VALOR_PAGO",       "VENDA_ID",       "VR_ABATIMENTO"};
    return colunas;
}

// Each lookup here appends " and ..." to this text and binds ACODEMPRESA itself. Keep it a plain
// condition: an unparenthesised "or" would let the appended part escape the company restriction.
const QString kCondicaoEmpresa = QStringLiteral("acodempresa = :ACODEMPRESA");

// Filters on the same company, sale and status as kCancelarDaVenda. Change the two together, or
// the titles logged and debited will no longer be those the update cancels.
const QString kTitulosAbertosDaVenda = QStringLiteral(
    "select cr.documento, cr.cliente_id, c.anome, cr.data_emissao, cr.data_vencto, cr.valor_nominal, n.pedido_id"
    " from contasreceber cr inner join cliente c on(cr.cliente_id = c.acodcliente)"
    " left join notas n on (n.id = cr.venda_id)"
    " where cr.acodempresa = :acodempresa and cr.venda_id = :venda_id and cr.status = 'A'");
// Cancelled rows leave status 'A', so a second run for the same sale finds nothing to log or debit
// again.
const QString kCancelarDaVenda = QStringLiteral(
    "update contasreceber set status = 'C'"
    " where acodempresa = :acodempresa and venda_id = :venda_id and status = 'A'");

// Matches on the title's own pedido_id, so no join to notas is needed. Its filter is paired with
// kCancelarDoPedido in the same way as the two statements for a sale.
const QString kTitulosAbertosDoPedido = QStringLiteral(
    "select cr.documento, cr.cliente_id, c.anome, cr.data_emissao, cr.data_vencto, cr.valor_nominal"
    " from contasreceber cr inner join cliente c on(cr.cliente_id = c.acodcliente)"
    " where cr.acodempresa = :acodempresa and cr.pedido_id = :pedido_id and cr.status = 'A'");
const QString kCancelarDoPedido = QStringLiteral(
    "update contasreceber set status = 'C'"
    " where acodempresa = :acodempresa and pedido_id = :pedido_id and status = 'A'");

const QString kMsgSemDados = QStringLiteral("Não foram passados os dados necessário para o cálculo dos juros e multa");
const QString kMsgSomenteSubclasses =
    QStringLiteral("Os títulos são localizados somente pelos módulos de contas (operação não disponível em TBaseTitulos)");

// Drops the time of day so that dates compare by calendar day: 45000.75 and 45000.10 both become
// 45000, and a payment in the afternoon of the due date is not a day late.
int DiasInteiros(double dias)
{
    return static_cast<int>(std::trunc(dias));
}

// The clock is looked up on each call, so one registered or removed later takes effect at once. A
// registered but empty function counts as none and the system date is used.
core::DateTime Hoje()
{
    const auto relogio = core::ServicoOpcional(kHojeContasReceber);
    return relogio && *relogio ? (*relogio)() : core::DateTime::today();
}

// One open title of a sale or order, as the cancellation reads it.
struct TTituloAberto
{
    QString documento;
    int clienteId = 0;
    QString nomeCliente;
    // The dates are kept as text because they are only printed in the log message; nothing is
    // computed from them.
    QString emissao;
    QString vencto;
    // Face value, used both in the log message and as the amount debited.
    double valorNominal = 0;
};

// The open titles are read before anything is written, so the cursor is closed before the
// log rows, debits and update run in the same transaction.
void CancelarTitulos(const QString& consulta, const QString& atualizacao, const QString& parametro, int id,
                     platform::TIBDatabase* database, platform::TIBTransaction* transacao)
{
    // The caller may pass a transaction that has not been started. Starting it here puts the
    // select, log rows, debits and update in one unit, which is left open for the caller to commit
    // or roll back.
    data::IniciarSeInativa(transacao);
    // Read once, so the select and the update are bound to the same company.
    const QString empresa = data::EmpresaAtual();

    std::vector<TTituloAberto> titulos;
    {
        platform::TIBSQL sql(database, transacao);
        sql.SetSQL(consulta);
        sql.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(empresa));
        // The parameter name comes from the caller and must appear in both statements: venda_id
        // for a sale, pedido_id for an order.
        sql.ParamByName(parametro).SetValue(Variant(id));
        sql.ExecQuery();
        while (!sql.Eof()) {
            TTituloAberto t;
            t.documento = sql.FieldByName(QStringLiteral("documento")).toString();
            t.clienteId = sql.FieldByName(QStringLiteral("cliente_id")).toInt();
            t.nomeCliente = sql.FieldByName(QStringLiteral("anome")).toString();
            t.emissao = sql.FieldByName(QStringLiteral("data_emissao")).toString();
            t.vencto = sql.FieldByName(QStringLiteral("data_vencto")).toString();
            t.valorNominal = sql.FieldByName(QStringLiteral("valor_nominal")).toDouble();
            titulos.push_back(t);
            sql.Next();
        }
        sql.Close();
    }

    // With no open title read, the logger, the configuration and the accounts are not touched; the
    // update further down runs either way.
    if (!titulos.empty()) {
        data::TSysEventLogger log(database, transacao);
        const bool controlarCredito = data::Config().GetControlarCredito();
        // Created at the first debit and reused for the following titles, so a run without credit
        // control never builds it.
        std::unique_ptr<TContas> contas;
        // With no current user the debit is recorded under user 0.
        const int usuario = data::CodigoUsuarioAtual().value_or(0);
        for (const TTituloAberto& t : titulos) {
            // The customer id is padded to five digits, so 42 is logged as 00042, and the value is
            // printed with two decimals in a width of eight.
            log.RegistrarEventoUsuarioAtual(
                data::TipoEvento::TituloCancelado,
                core::Format(QStringLiteral("Titulo Cancelado CR.N° Doc: %s Credor/Devedor: %.5d - %s  Emissão: %s  "
                                            "Vencto: %s   Valor: R$ %8.2f"),
                             t.documento, t.clienteId, t.nomeCliente, t.emissao, t.vencto, t.valorNominal));
            // Tested after the log call on purpose: the cancellation is logged whether or not
            // credit is controlled.
            if (!controlarCredito)
                continue;
            if (!contas)
                contas = std::make_unique<TContas>(database, transacao);
            // A customer for whom no account is found is passed over without an error, and the
            // title is still cancelled below. The search must come first, since it selects the
            // account that Debitar works on.
            if (contas->LocalizarPorCliente(t.clienteId))
                contas->Debitar(QStringLiteral("CANC DOC ") + t.documento, usuario, t.valorNominal,
                                core::DateTime::now(), Variant::null(), Variant::null());
        }
    }

    // Runs last, because the select depends on the titles still being 'A'. If a debit throws, this
    // line is not reached, but log rows and earlier debits are already in the transaction, so the
    // caller has to roll back.
    data::ExecutarComando(database, transacao, atualizacao,
                          {{QStringLiteral("acodempresa"), Variant(empresa)}, {parametro, Variant(id)}});
}

// Called by the dataset for each new row, before the caller fills it in; a caller's setter
// therefore replaces a default, and a column it leaves alone keeps it.
void PreencherNovoTitulo(TBaseTitulos& titulo)
{
    titulo.SetStatus(QStringLiteral("A"));
    for (const char* coluna : {"MULTA", "JUROS", "DESCONTO", "VALOR_PAGO", "VALOR_NOMINAL", "VR_ABATIMENTO"})
        titulo.FieldByName(QLatin1String(coluna)).SetAsFloat(0);
    titulo.SetSituacao(QStringLiteral("E"));
    titulo.SetLEnviarConta(true);
    // Without the company the new row would be missed by the lookups, which all filter on it.
    titulo.SetACodEmpresa(data::EmpresaAtual());
}

} // namespace

// ---- TBaseTitulos ----------------------------------------------------------------------------

TBaseTitulos::TBaseTitulos(data::TTableDef tabela) : TDataSetBizObj(std::move(tabela))
{
    // The handler captures this object's address, so it is valid only while the object lives at
    // that place; the destructor removes it.
    qryDados.OnNewRecord = [this] { PreencherNovoTitulo(*this); };
}

TBaseTitulos::TBaseTitulos(data::TTableDef tabela, platform::TIBDatabase* database,
                           platform::TIBTransaction* transaction)
    : TDataSetBizObj(std::move(tabela), database, transaction)
{
    qryDados.OnNewRecord = [this] { PreencherNovoTitulo(*this); };
}

TBaseTitulos::~TBaseTitulos()
{
    // The dataset belongs to the base class and is destroyed after this body. Clearing the handler
    // keeps it from calling into an object whose derived part is already gone.
    qryDados.OnNewRecord = nullptr;
}

// This and the two overrides below throw before running a query, so a call leaves the open rows as
// they were.
bool TBaseTitulos::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(kMsgSomenteSubclasses);
}

bool TBaseTitulos::AbrirTodos(const QString&, int)
{
    throw core::EOperacaoInvalida(kMsgSomenteSubclasses);
}

bool TBaseTitulos::Existe(const Variant&)
{
    throw core::EOperacaoInvalida(kMsgSomenteSubclasses);
}

// The accessors keep no copy of their own: each finds its column by name in the current row, so
// moving to another row changes what they return.
int TBaseTitulos::GetID() { return FieldByName(QStringLiteral("ID")).AsInteger(); }
void TBaseTitulos::SetID(int id) { FieldByName(QStringLiteral("ID")).SetAsInteger(id); }
QString TBaseTitulos::GetDocumento() { return FieldByName(QStringLiteral("DOCUMENTO")).AsString(); }
void TBaseTitulos::SetDocumento(const QString& valor) { FieldByName(QStringLiteral("DOCUMENTO")).SetAsString(valor); }
QString TBaseTitulos::GetTipoDoc() { return FieldByName(QStringLiteral("TIPO_DOC")).AsString(); }
void TBaseTitulos::SetTipoDoc(const QString& valor) { FieldByName(QStringLiteral("TIPO_DOC")).SetAsString(valor); }

core::DateTime TBaseTitulos::GetDataEmissao() { return FieldByName(QStringLiteral("DATA_EMISSAO")).AsDateTime(); }
void TBaseTitulos::SetDataEmissao(const core::DateTime& valor)
{
    FieldByName(QStringLiteral("DATA_EMISSAO")).SetAsDateTime(valor);
}
core::DateTime TBaseTitulos::GetDataVencto() { return FieldByName(QStringLiteral("DATA_VENCTO")).AsDateTime(); }
void TBaseTitulos::SetDataVencto(const core::DateTime& valor)
{
    FieldByName(QStringLiteral("DATA_VENCTO")).SetAsDateTime(valor);
}
// Lateness is counted in days from this date, while DATA_VENCTO only decides which case of the
// calculation applies.
void TBaseTitulos::SetDataVenctoReal(const core::DateTime& valor)
{
    FieldByName(QStringLiteral("DATA_VENCTO_REAL")).SetAsDateTime(valor);
}
void TBaseTitulos::SetDataHoraAtual(const core::DateTime& valor)
{
    FieldByName(QStringLiteral("DATA_HORA_ATUAL")).SetAsDateTime(valor);
}
// Takes a Variant so that the payment date can be cleared; the calculation treats a Null date as
// not paid.
void TBaseTitulos::SetDataPgto(const Variant& valor) { FieldByName(QStringLiteral("DATA_PGTO")).SetValue(valor); }

void TBaseTitulos::SetStatus(const QString& valor) { FieldByName(QStringLiteral("STATUS")).SetAsString(valor); }
void TBaseTitulos::SetSituacao(const QString& valor) { FieldByName(QStringLiteral("SITUACAO")).SetAsString(valor); }
void TBaseTitulos::SetDesdobramento(const QString& valor)
{
    FieldByName(QStringLiteral("DESDOBRAMENTO")).SetAsString(valor);
}
void TBaseTitulos::SetLancAutom(const QString& valor) { FieldByName(QStringLiteral("LANC_AUTOM")).SetAsString(valor); }
void TBaseTitulos::SetACodEmpresa(const QString& valor)
{
    FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(valor);
}

double TBaseTitulos::GetValorNominal() { return FieldByName(QStringLiteral("VALOR_NOMINAL")).AsFloat(); }
// The money setters round to cents before storing, so a computed 33.3333 is kept as 33.33 and what
// is read back is what was written.
void TBaseTitulos::SetValorNominal(double valor) { FieldByName(QStringLiteral("VALOR_NOMINAL")).SetAsFloat(core::RoundCents(valor)); }
void TBaseTitulos::SetValorOriginal(double valor) { FieldByName(QStringLiteral("VALOR_ORIGINAL")).SetAsFloat(core::RoundCents(valor)); }
void TBaseTitulos::SetJuros(double valor) { FieldByName(QStringLiteral("JUROS")).SetAsFloat(core::RoundCents(valor)); }
void TBaseTitulos::SetMulta(double valor) { FieldByName(QStringLiteral("MULTA")).SetAsFloat(core::RoundCents(valor)); }
double TBaseTitulos::GetDesconto() { return FieldByName(QStringLiteral("DESCONTO")).AsFloat(); }
void TBaseTitulos::SetDesconto(double valor) { FieldByName(QStringLiteral("DESCONTO")).SetAsFloat(core::RoundCents(valor)); }
double TBaseTitulos::GetValorPago() { return FieldByName(QStringLiteral("VALOR_PAGO")).AsFloat(); }
void TBaseTitulos::SetValorPago(double valor) { FieldByName(QStringLiteral("VALOR_PAGO")).SetAsFloat(core::RoundCents(valor)); }
// Has no setter beside it: a new title starts at zero, and the calculation deducts the stored
// amount.
double TBaseTitulos::GetVrAbatimento() { return FieldByName(QStringLiteral("VR_ABATIMENTO")).AsFloat(); }

void TBaseTitulos::SetBanco(const Variant& valor) { FieldByName(QStringLiteral("BANCO")).SetValue(valor); }
void TBaseTitulos::SetAgencia(const Variant& valor) { FieldByName(QStringLiteral("AGENCIA")).SetValue(valor); }
void TBaseTitulos::SetContaNo(const Variant& valor) { FieldByName(QStringLiteral("CONTA_NO")).SetValue(valor); }
void TBaseTitulos::SetChequeNo(const Variant& valor) { FieldByName(QStringLiteral("CHEQUE_NO")).SetValue(valor); }
void TBaseTitulos::SetChequeC3(const Variant& valor) { FieldByName(QStringLiteral("CHEQUE_C3")).SetValue(valor); }
void TBaseTitulos::SetObservacao(const Variant& valor) { FieldByName(QStringLiteral("OBSERVACAO")).SetValue(valor); }
void TBaseTitulos::SetAObsAdicional(const Variant& valor)
{
    FieldByName(QStringLiteral("AOBS_ADICIONAL")).SetValue(valor);
}
void TBaseTitulos::SetCategoriaID(const Variant& valor) { FieldByName(QStringLiteral("CATEGORIA_ID")).SetValue(valor); }
void TBaseTitulos::SetContaID(const Variant& valor) { FieldByName(QStringLiteral("CONTA_ID")).SetValue(valor); }
void TBaseTitulos::SetPedidoID(const Variant& valor) { FieldByName(QStringLiteral("PEDIDO_ID")).SetValue(valor); }
void TBaseTitulos::SetContaCredID(const Variant& valor)
{
    FieldByName(QStringLiteral("CONTA_CRED_ID")).SetValue(valor);
}
void TBaseTitulos::SetContaDebID(const Variant& valor) { FieldByName(QStringLiteral("CONTA_DEB_ID")).SetValue(valor); }
// The column holds text, so the flag is written as "T" or "F".
void TBaseTitulos::SetLEnviarConta(bool valor)
{
    FieldByName(QStringLiteral("LENVIARCONTA")).SetAsString(valor ? QStringLiteral("T") : QStringLiteral("F"));
}

// ---- TContasReceber --------------------------------------------------------------------------

TContasReceber::TContasReceber() : TBaseTitulos(Tabela())
{
    // Gives a starting value to the lookups that reuse the current order, Localizar and
    // LocalizarPorPedido.
    qryDados.OrderByClause = QStringLiteral("ID");
    // Has to follow the base constructor, which settles the database and transaction handed over
    // here; new ids come from the generator CR_IDGEN.
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ID"), GetDatabase(), GetTransaction(),
                              QStringLiteral("CR_IDGEN"));
}

TContasReceber::TContasReceber(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TBaseTitulos(Tabela(), database, transaction)
{
    qryDados.OrderByClause = QStringLiteral("ID");
    // The generator is read on the caller's database and transaction, the same ones the row is
    // written with.
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ID"), GetDatabase(), GetTransaction(),
                              QStringLiteral("CR_IDGEN"));
}

TContasReceber::~TContasReceber()
{
    // Removed here, before the base destructors run, for the same reason as OnNewRecord: the
    // dataset outlives this part of the object.
    qryDados.BeforePost = nullptr;
}

data::TTableDef TContasReceber::Tabela()
{
    // Built anew on each call because the constructors move it into the base class.
    data::TTableDef tabela{.selectList = QStringLiteral("*"),
                           .fromClause = QStringLiteral("CONTASRECEBER"),
                           .keyFields = {QStringLiteral("ID")},
                           .statements = commerce::InstrucoesDeGravacao(QStringLiteral("CONTASRECEBER"),
                                                                        QStringLiteral("ID"), ColunasGravadas())};
    return tabela;
}

bool TContasReceber::Localizar(const Variant& key)
{
    // The order of the previous lookup stays; a key that is no whole number finds nothing.
    const QString ordem = qryDados.OrderByClause;
    int id = 0;
    // ID is the key and never Null, so this condition matches no row. Opening it, instead of just
    // returning false, replaces the previous result with an empty one, so the caller cannot go on
    // editing the earlier title by mistake.
    if (!data::ChaveInteira(key, id))
        return OpenWhere(kCondicaoEmpresa + QStringLiteral(" and id is null"),
                         {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())}}, ordem);
    return OpenWhere(kCondicaoEmpresa + QStringLiteral(" and id = :ID"),
                     {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())}, {QStringLiteral("ID"), Variant(id)}},
                     ordem);
}

bool TContasReceber::AbrirTodos(const QString& orderBy, int)
{
    // An order clause cannot be bound as a parameter and goes into the SQL as text, so it has to
    // be checked before the list is opened.
    data::VerificarOrdem(orderBy);
    return OpenList(kCondicaoEmpresa, {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())}},
                    orderBy.trimmed());
}

bool TContasReceber::Existe(const Variant& key)
{
    int id = 0;
    // A key that is no whole number answers false without a query.
    if (!data::ChaveInteira(key, id))
        return false;
    return KeyExists(Variant(id));
}

bool TContasReceber::LocalizarPorVenda(int vendaId, const QString& orderBy)
{
    // Checked for the same reason as in AbrirTodos. Unlike the other two single lookups, this one
    // takes its order from the caller.
    data::VerificarOrdem(orderBy);
    return OpenWhere(kCondicaoEmpresa + QStringLiteral(" and venda_id = :VENDA_ID"),
                     {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())},
                      {QStringLiteral("VENDA_ID"), Variant(vendaId)}},
                     orderBy.trimmed());
}

bool TContasReceber::LocalizarPorPedido(int pedidoId)
{
    return OpenWhere(kCondicaoEmpresa + QStringLiteral(" and pedido_id = :PEDIDO_ID"),
                     {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())},
                      {QStringLiteral("PEDIDO_ID"), Variant(pedidoId)}},
                     qryDados.OrderByClause);
}

int TContasReceber::GetClienteID() { return FieldByName(QStringLiteral("CLIENTE_ID")).AsInteger(); }
void TContasReceber::SetClienteID(int valor) { FieldByName(QStringLiteral("CLIENTE_ID")).SetAsInteger(valor); }
// Returned as a Variant so that a title with no sale can be told from one with an id.
Variant TContasReceber::GetVendaID() { return FieldByName(QStringLiteral("VENDA_ID")).Value(); }
void TContasReceber::SetVendaID(const Variant& valor) { FieldByName(QStringLiteral("VENDA_ID")).SetValue(valor); }
void TContasReceber::SetEmitChqID(const Variant& valor) { FieldByName(QStringLiteral("EMIT_CHQ_ID")).SetValue(valor); }
int TContasReceber::GetNossoNumero() { return FieldByName(QStringLiteral("NOSSO_NUMERO")).AsInteger(); }
void TContasReceber::SetNossoNumero(int valor) { FieldByName(QStringLiteral("NOSSO_NUMERO")).SetAsInteger(valor); }
int TContasReceber::GetAgenteCobrancaID() { return FieldByName(QStringLiteral("AGENTE_COBRANCA_ID")).AsInteger(); }
void TContasReceber::SetAgenteCobrancaID(int valor)
{
    FieldByName(QStringLiteral("AGENTE_COBRANCA_ID")).SetAsInteger(valor);
}
void TContasReceber::SetRecbtoEletrID(int valor) { FieldByName(QStringLiteral("RECBTO_ELETR_ID")).SetAsInteger(valor); }
void TContasReceber::SetCrtNsu(const QString& valor) { FieldByName(QStringLiteral("CRT_NSU")).SetAsString(valor); }
void TContasReceber::SetCrtNomeAdm(const QString& valor)
{
    FieldByName(QStringLiteral("CRT_NOME_ADM")).SetAsString(valor);
}
void TContasReceber::SetCrtRedeAdq(const QString& valor)
{
    FieldByName(QStringLiteral("CRT_REDE_ADQ")).SetAsString(valor);
}
void TContasReceber::SetCrtNumAutz(const QString& valor)
{
    FieldByName(QStringLiteral("CRT_NUM_AUTZ")).SetAsString(valor);
}

// ---- cancellation ----------------------------------------------------------------------------

void TContasReceber::CancelarTitulosDaVenda(int vendaId)
{
    // Takes no transaction, so a caller that wants the cancellation undone with its own work must
    // do that work in the global default transaction.
    data::TConnection& conexao = data::Connection();
    CancelarTitulos(kTitulosAbertosDaVenda, kCancelarDaVenda, QStringLiteral("venda_id"), vendaId,
                    conexao.GetDatabase(), conexao.GetDefaultTransaction());
}

void TContasReceber::CancelarTitulosDoPedido(int pedidoId, platform::TIBTransaction* transaction)
{
    data::TConnection& conexao = data::Connection();
    // A null transaction means the global default one.
    platform::TIBTransaction* transacao = transaction ? transaction : conexao.GetDefaultTransaction();
    // The database is taken from the transaction given, so that statements do not run on one
    // connection under another's transaction. The global database serves when there is no
    // transaction or it names no database.
    platform::TIBDatabase* database =
        transaction && transaction->DefaultDatabase() ? transaction->DefaultDatabase() : conexao.GetDatabase();
    CancelarTitulos(kTitulosAbertosDoPedido, kCancelarDoPedido, QStringLiteral("pedido_id"), pedidoId, database,
                    transacao);
}

// ---- interest and fine -----------------------------------------------------------------------

void TContasReceber::CalcularJurosMulta(platform::TDataSet& dataSet, int& diasAtraso, double& juros, double& multa,
                                        double& valorAtualizado)
{
    // The row is repacked under the lower-case names the JSON form expects, so both entries share
    // one set of rules.
    QJsonObject dados;
    for (const char* coluna : {"DATA_PGTO", "DATA_VENCTO_REAL", "DATA_VENCTO"}) {
        const platform::TField& campo = dataSet.FieldByName(QLatin1String(coluna));
        // A Null date becomes day 0, which the calculation reads as no date; for DATA_PGTO that
        // means unpaid.
        dados.insert(QString::fromLatin1(coluna).toLower(), campo.IsNull() ? 0.0 : campo.AsDateTime().value());
    }
    for (const char* coluna : {"JUROS", "MULTA", "VALOR_NOMINAL", "VALOR_PAGO", "VR_ABATIMENTO", "DESCONTO"})
        dados.insert(QString::fromLatin1(coluna).toLower(), dataSet.FieldByName(QLatin1String(coluna)).AsFloat());
    dados.insert(QStringLiteral("status"), dataSet.FieldByName(QStringLiteral("STATUS")).AsString());
    CalcularJurosMultaJson(dados, diasAtraso, juros, multa, valorAtualizado);
}

void TContasReceber::CalcularJurosMultaJson(const QJsonObject& dados, int& diasAtraso, double& juros, double& multa,
                                            double& valorAtualizado)
{
    // Only an entirely empty object is refused, and then the four results are left unset. Single
    // missing names do not raise.
    if (dados.isEmpty())
        throw core::EValidationError(kMsgSemDados);

    // A name that is missing or holds no number counts as 0.
    auto numero = [&dados](const char* nome) { return dados.value(QLatin1String(nome)).toDouble(0); };

    const int pgto = DiasInteiros(numero("data_pgto"));
    const int vencto = DiasInteiros(numero("data_vencto"));
    const int venctoReal = DiasInteiros(numero("data_vencto_real"));
    const int hoje = DiasInteiros(Hoje().value());

    // Say due on 45000, really due on 45002. Paid on 45010, the first case gives 8 days. Unpaid
    // with today 45007, the second gives 5, counted up to today. Paid early on 44998, the second
    // gives -4, which the clamp below turns into 0. Unpaid before the real due date gives 0.
    if (vencto < pgto)
        diasAtraso = pgto - venctoReal;
    else if (hoje > venctoReal)
        diasAtraso = (pgto > 0 && pgto < hoje) ? pgto - venctoReal : hoje - venctoReal;
    else
        diasAtraso = 0;
    // Paid after the nominal but before the real due date is not late.
    diasAtraso = std::max(0, diasAtraso);

    const double multaGravada = numero("multa");
    const double valorNominal = numero("valor_nominal");
    const double abatimento = numero("vr_abatimento");
    const double desconto = numero("desconto");
    juros = 0;
    // A fine within rounding noise of zero is returned as exactly 0. This value stands for an open
    // title that is not late and for a cancelled one.
    multa = core::IsZero(multaGravada) ? 0 : multaGravada;
    valorAtualizado = 0;

    // Trimmed so that a status padded with blanks still matches.
    const QString status = dados.value(QLatin1String("status")).toString().trimmed();
    if (status == QLatin1String("A")) {
        if (diasAtraso > 0) {
            const data::TConfig& config = data::Config();
            const double base = valorNominal - abatimento;
            // The monthly rate is spread over 30 days, without compounding. Nominal 310 less
            // abatement 10 gives a base of 300; at 2 percent a month and 15 days late, 300 * 2 *
            // 0.01 * 15 / 30 = 3.00.
            juros = core::RoundCents(base * config.GetJurosMora() * 0.01 * diasAtraso / 30);
            // A fine already stored in the title takes precedence over the rate. Otherwise it is
            // charged once, however many days late: 2 percent of 300 is 6.00. With interest 3.00
            // and discount 5, the updated value is 310 - 10 + 3 + 6 - 5 = 304.00.
            if (core::IsZero(multaGravada))
                multa = core::RoundCents(base * config.GetPercMulta() * 0.01);
        }
        // What was already paid is not subtracted from an open title.
        valorAtualizado = core::RoundCents(valorNominal - abatimento + juros + multa - desconto);
    } else if (status == QLatin1String("C")) {
        // The updated value stays at the 0 set above, as nothing is owed on a cancelled title; a
        // stored fine is still returned.
        juros = 0;
    } else if (status == QLatin1String("B")) {
        // Interest and fine are reported as stored, not computed again, and the updated value
        // stays 0.
        juros = numero("juros");
        multa = multaGravada;
    } else {
        // Any other status, an empty one included, uses the stored amounts and deducts what was
        // paid: 100 nominal, 2 interest, 1 fine and 60 paid leave 43.00.
        juros = numero("juros");
        multa = multaGravada;
        valorAtualizado = core::RoundCents(valorNominal + juros + multa - desconto - abatimento - numero("valor_pago"));
    }
}

} // namespace records
