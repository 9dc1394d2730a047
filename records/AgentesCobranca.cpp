/*
 * Reads and writes bank collection agents through the dataset of TDataSetBizObj, and hands out
 * slip numbers from a counter kept in the agent's row. Tabela describes the joined query and the
 * write statements, and Init adds the defaults and key for new rows; both constructors run them in
 * that order. The getters read the dataset's current row, so a row must be found or opened first.
 * The counter takes another path: it is updated by direct SQL in trsNossoNumero, apart from the
 * module's transaction, and the row held in the dataset is not refreshed by it.
 */
#include "records/AgentesCobranca.h"

#include <QRandomGenerator>
#include <QThread>
#include <map>

#include "commerce/CodDescBizObj.h"
#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "core/SystemUtils.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "platform/DbTypes.h"

namespace records {

using core::Variant;

namespace {

// Every column of the table: the three joined names are never written.
const QStringList kColunas = {
    "CODIGO",         "ACODEMPRESA",        "NOME",
    "ACODBANCO",      "AGENCIA",            "DIG_AGENCIA",
    "CONTA",          "DIG_CONTA",          "CONVENIO",
    "CARTEIRA",       "TIPO_CARTEIRA",      "MODALIDADE",
    "ESPECIE",        "LOCAL_PAGAMENTO",    "COD_INSTR_COB1",
    "COD_INSTR_COB2", "MSG_INSTRUCAO1",     "MSG_INSTRUCAO2",
    "MSG_INSTRUCAO3", "MSG_PROTESTO",       "DIAS_PROTESTO",
    "TIPO_DIAS_PROTESTO", "IMPRIMIR_MSG_PROTESTO_AUTO", "NOSSO_NUMERO",
    "QTDE_DIG_NOSSO_NUMERO", "EMITE_BOLETO", "TIPO_IMPRESSAO_BOLETO",
    "CONTA_AGENTE_COB_ID", "COD_RESPONS",   "DIG_COD_RESPONS",
    "CODIGO_TRANSMISSAO", "LOCAL_ARQ_REMESSA", "NOME_ARQ_REMESSA",
    "NUM_ULT_LOTE",   "SEQ_REMESSA"};

// Used for the module's query and for the single-row select in Tabela, so both give the same
// columns. The aliases a, b, i1 and i2 are defined in kOrigem.
const QString kSelecao = QStringLiteral(
    "a.*, b.adescricao nome_banco, i1.descricao descr_instr_cob1, i2.descricao descr_instr_cob2");
// Instruction codes are matched together with the bank, because the same code may exist under
// several banks. Left joins keep an agent whose bank or instructions are not filled in; its joined
// names are then Null.
const QString kOrigem = QStringLiteral(
    "agentes_cobranca a "
    "left join instrucoes_cobranca i1 on ((a.cod_instr_cob1 = i1.codigo) and (a.acodbanco = i1.acodbanco)) "
    "left join instrucoes_cobranca i2 on ((a.cod_instr_cob2 = i2.codigo) and (a.acodbanco = i2.acodbanco)) "
    "left join bancos b on (a.acodbanco = b.acodbanco) ");

// The sum is made by the database and not from a value read earlier, so two stations cannot both
// write the same result. A Null counter with an increment of 1 becomes 0 + 1 = 1.
const QString kIncrementar = QStringLiteral(
    "update agentes_cobranca set nosso_numero = coalesce(nosso_numero, 0) + :incremento where codigo = :codigo");
const QString kLerNossoNumero = QStringLiteral("select nosso_numero from agentes_cobranca where codigo = :codigo");

// Flags are stored as text: "T", with or without blanks around it, is true; anything else, a lower
// case "t" included, is false.
bool Sim(const Variant& valor)
{
    return valor.toString().trimmed() == QLatin1String("T");
}

} // namespace

TAgentesCobranca::TAgentesCobranca() : TDataSetBizObj(Tabela())
{
    Init();
}

TAgentesCobranca::TAgentesCobranca(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TAgentesCobranca::~TAgentesCobranca()
{
    // The OnNewRecord handler captures this, and qryDados belongs to the base class and outlives
    // this part of the object. Clearing the handlers keeps them from running on a half-destroyed
    // module.
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

// Static because the constructors call it to build the base class, before this object's own
// members exist.
data::TTableDef TAgentesCobranca::Tabela()
{
    return {.selectList = kSelecao,
            .fromClause = kOrigem,
            .keyFields = {QStringLiteral("CODIGO")},
            .statements = commerce::InstrucoesDeGravacao(
                QStringLiteral("AGENTES_COBRANCA"), QStringLiteral("CODIGO"), kColunas,
                QStringLiteral("select %1 from %2 where a.codigo = :CODIGO").arg(kSelecao, kOrigem))};
}

void TAgentesCobranca::Init()
{
    // Same database as the module but a separate transaction, so committing a slip number neither
    // commits nor depends on the caller's pending work.
    trsNossoNumero.SetDefaultDatabase(GetDatabase());
    trsNossoNumero.SetParams(data::TransactionParamLines(data::kDefaultTransactionParams));

    qryDados.OnNewRecord = [this] {
        FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(data::EmpresaAtual());
        FieldByName(QStringLiteral("TIPO_DIAS_PROTESTO")).SetAsInteger(0);
        FieldByName(QStringLiteral("IMPRIMIR_MSG_PROTESTO_AUTO")).SetAsString(QStringLiteral("F"));
        FieldByName(QStringLiteral("EMITE_BOLETO")).SetAsString(QStringLiteral("T"));
        uint16_t major = 0, minor = 0, release = 0, build = 0;
        core::GetFileVersion(core::ProgramFilePath(), major, minor, release, build);
        // From major version 8 on, or for the ciContabil client in any version, new agents start
        // with "F". Otherwise this handler leaves the column unset, as with version 7.9.
        if (major > 7 || data::Config().GetCodCliente() == data::ciContabil)
            FieldByName(QStringLiteral("TIPO_IMPRESSAO_BOLETO")).SetAsString(QStringLiteral("F"));
    };
    // The key is drawn when a new row is posted, in the module's transaction.
    data::GerarChaveAoInserir(qryDados, QStringLiteral("CODIGO"), GetDatabase(), GetTransaction(),
                              QStringLiteral("GEN_AGENTES_COBRANCA_ID"));
}

bool TAgentesCobranca::Localizar(const Variant& key)
{
    int codigo = 0;
    // The key column is never Null, so this condition opens an empty result. The module then holds
    // no row, instead of keeping the one found before.
    if (!data::ChaveInteira(key, codigo))
        return OpenWhere(QStringLiteral("a.codigo is null"));
    return OpenWhere(QStringLiteral("a.codigo = :codigo"), {{QStringLiteral("codigo"), Variant(codigo)}});
}

bool TAgentesCobranca::AbrirTodos(const QString& orderBy, int)
{
    // An order clause cannot be bound as a parameter and becomes part of the SQL text, so it is
    // checked before use. The flags argument is ignored.
    data::VerificarOrdem(orderBy, true);
    return OpenAll(orderBy.trimmed());
}

bool TAgentesCobranca::Existe(const Variant& key)
{
    int codigo = 0;
    // A key that is not a whole number cannot match, so the answer is given without a query.
    if (!data::ChaveInteira(key, codigo))
        return false;
    return ExistsWhere(QStringLiteral("a.codigo = :codigo"), {{QStringLiteral("codigo"), Variant(codigo)}});
}

void TAgentesCobranca::IncrementarNossoNumero(int incremento, Variant& valor)
{
    if (IsEmpty())
        throw core::ERecNotFoundError(QStringLiteral("Agente de cobrança não localizado"));
    // Read once before the loop, so every attempt works on the same agent.
    const int codigo = GetCodigo();
    for (int tentativa = 1;; ++tentativa) {
        try {
            valor = SortearNossoNumero(codigo, incremento);
            return;
        } catch (const platform::EDatabaseError& e) {
            // Only lock conflicts are retried, and the 20th attempt passes its error on. The wait
            // grows with the attempts: 5 to 14 ms after the first, 5 to 194 ms after the 19th.
            // valor is assigned only on success, so a failure leaves it untouched.
            if (!e.IsLockConflict() || tentativa >= kTentativasNossoNumero)
                throw;
        }
        // The other station's transaction is as short as this one: it ends within a few
        // milliseconds. The spread keeps two waiting stations from meeting again.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(10 * tentativa));
    }
}

// One attempt: update, read back and commit in the same transaction. The update holds the row
// until the commit, so the value read is the one this call produced: a counter at 41 with an
// increment of 1 returns 42. With an increment of 0 or less the counter is only read.
Variant TAgentesCobranca::SortearNossoNumero(int codigo, int incremento)
{
    try {
        if (incremento > 0)
            data::ExecutarComando(GetDatabase(), &trsNossoNumero, kIncrementar,
                                  {{QStringLiteral("incremento"), Variant(incremento)},
                                   {QStringLiteral("codigo"), Variant(codigo)}});
        const Variant lido = data::ValorEscalar(GetDatabase(), &trsNossoNumero, kLerNossoNumero,
                                                {{QStringLiteral("codigo"), Variant(codigo)}});
        // The number is returned only after the commit succeeds; a failed commit goes to the
        // handler below like any other error.
        trsNossoNumero.Commit();
        return lido.isNull() ? Variant(0) : Variant(lido.toInt());
    } catch (...) {
        try {
            if (trsNossoNumero.InTransaction())
                trsNossoNumero.Rollback();
        } catch (...) {
            // The first error is the one the caller needs.
        }
        // Raises the original error again, with its type intact, so IncrementarNossoNumero can
        // still recognise a lock conflict.
        throw;
    }
}

// Like the getters below, reads the current row; IncrementarNossoNumero checks for an empty module
// before calling it.
int TAgentesCobranca::GetCodigo()
{
    return FieldByName(QStringLiteral("CODIGO")).AsInteger();
}

QString TAgentesCobranca::GetNome()
{
    return FieldByName(QStringLiteral("NOME")).AsString();
}

// Kept as text because leading zeros count: TipoBanco knows "001" but not "1".
QString TAgentesCobranca::GetACodBanco()
{
    return FieldByName(QStringLiteral("ACODBANCO")).AsString();
}

QString TAgentesCobranca::GetAgencia()
{
    return FieldByName(QStringLiteral("AGENCIA")).AsString();
}

QString TAgentesCobranca::GetDigAgencia()
{
    return FieldByName(QStringLiteral("DIG_AGENCIA")).AsString();
}

QString TAgentesCobranca::GetConta()
{
    return FieldByName(QStringLiteral("CONTA")).AsString();
}

QString TAgentesCobranca::GetDigConta()
{
    return FieldByName(QStringLiteral("DIG_CONTA")).AsString();
}

QString TAgentesCobranca::GetConvenio()
{
    return FieldByName(QStringLiteral("CONVENIO")).AsString();
}

QString TAgentesCobranca::GetCarteira()
{
    return FieldByName(QStringLiteral("CARTEIRA")).AsString();
}

QString TAgentesCobranca::GetEspecie()
{
    return FieldByName(QStringLiteral("ESPECIE")).AsString();
}

QString TAgentesCobranca::GetLocalPagamento()
{
    return FieldByName(QStringLiteral("LOCAL_PAGAMENTO")).AsString();
}

QString TAgentesCobranca::GetCodInstrCob1()
{
    return FieldByName(QStringLiteral("COD_INSTR_COB1")).AsString();
}

QString TAgentesCobranca::GetCodInstrCob2()
{
    return FieldByName(QStringLiteral("COD_INSTR_COB2")).AsString();
}

QString TAgentesCobranca::GetMsgInstrucao1()
{
    return FieldByName(QStringLiteral("MSG_INSTRUCAO1")).AsString();
}

QString TAgentesCobranca::GetMsgInstrucao2()
{
    return FieldByName(QStringLiteral("MSG_INSTRUCAO2")).AsString();
}

QString TAgentesCobranca::GetMsgInstrucao3()
{
    return FieldByName(QStringLiteral("MSG_INSTRUCAO3")).AsString();
}

QString TAgentesCobranca::GetMsgProtesto()
{
    return FieldByName(QStringLiteral("MSG_PROTESTO")).AsString();
}

QString TAgentesCobranca::GetTipoImpressaoBoleto()
{
    return FieldByName(QStringLiteral("TIPO_IMPRESSAO_BOLETO")).AsString();
}

int TAgentesCobranca::GetDiasProtesto()
{
    return FieldByName(QStringLiteral("DIAS_PROTESTO")).AsInteger();
}

// New rows start with 0, set in Init.
int TAgentesCobranca::GetTipoDiasProtesto()
{
    return FieldByName(QStringLiteral("TIPO_DIAS_PROTESTO")).AsInteger();
}

int TAgentesCobranca::GetQtdeDigNossoNumero()
{
    return FieldByName(QStringLiteral("QTDE_DIG_NOSSO_NUMERO")).AsInteger();
}

int TAgentesCobranca::GetContaAgenteCobID()
{
    return FieldByName(QStringLiteral("CONTA_AGENTE_COB_ID")).AsInteger();
}

bool TAgentesCobranca::GetEmiteBoleto()
{
    return Sim(FieldByName(QStringLiteral("EMITE_BOLETO")).Value());
}

// False on new rows until changed, whereas GetEmiteBoleto starts true; both defaults come from
// Init.
bool TAgentesCobranca::GetImprimirMsgProtestoAuto()
{
    return Sim(FieldByName(QStringLiteral("IMPRIMIR_MSG_PROTESTO_AUTO")).Value());
}

platform::TBancoBoleto TAgentesCobranca::TipoBanco(const QString& acodBanco)
{
    using platform::TBancoBoleto;
    // Built once, on the first call. Several codes may lead to one bank: "033", "353" and "008"
    // all give Santander.
    static const std::map<QString, TBancoBoleto> kBancos = {
        {QStringLiteral("001"), TBancoBoleto::BancoDoBrasil}, {QStringLiteral("004"), TBancoBoleto::BancoDoNordeste},
        {QStringLiteral("021"), TBancoBoleto::Banestes},      {QStringLiteral("033"), TBancoBoleto::Santander},
        {QStringLiteral("353"), TBancoBoleto::Santander},     {QStringLiteral("008"), TBancoBoleto::Santander},
        {QStringLiteral("041"), TBancoBoleto::Banrisul},      {QStringLiteral("070"), TBancoBoleto::BRB},
        {QStringLiteral("085"), TBancoBoleto::Cecred},        {QStringLiteral("104"), TBancoBoleto::CaixaEconomica},
        {QStringLiteral("237"), TBancoBoleto::Bradesco},      {QStringLiteral("341"), TBancoBoleto::Itau},
        {QStringLiteral("389"), TBancoBoleto::Mercantil},     {QStringLiteral("748"), TBancoBoleto::Sicredi},
        {QStringLiteral("756"), TBancoBoleto::Bancoob},       {QStringLiteral("399"), TBancoBoleto::HSBC},
        {QStringLiteral("320"), TBancoBoleto::BicBanco},      {QStringLiteral("422"), TBancoBoleto::Safra}};
    // Only outer blanks are dropped: " 237 " gives Bradesco, while "33" is refused because the
    // zero is missing. The error shows the code as it was passed in.
    const auto banco = kBancos.find(acodBanco.trimmed());
    if (banco == kBancos.end())
        throw core::EValidationError(QStringLiteral("O sistema não da suporte para o banco informado: %1").arg(acodBanco));
    return banco->second;
}

} // namespace records
