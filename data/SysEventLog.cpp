/*
 * Inserts audit rows into log_sys along two paths that share the binding in PreencherParametros.
 * Plain events go through a logger's Registrar, which remembers the event, refuses a blank
 * description and then inserts; rows with an XML document bypass the logger and go through
 * InserirComXml. One logger is shared process-wide behind a mutex and replaced when the global
 * connection's database or default transaction changes. Company deletions are logged by a callback
 * that has to be installed first.
 */
#include "data/SysEventLog.h"

#include "data/ComandoSql.h"

#include <mutex>

#include "core/Exceptions.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace data {

namespace {

// The row id comes from the generator inside the statement, and nothing here reads it back. The
// parameter names must match the ones PreencherParametros binds.
const QString kSqlEvento = QStringList{
    QStringLiteral("insert into log_sys "),
    QStringLiteral("(id, data, hora, observacoes, acodusuario, tipo, sestacao)"),
    QStringLiteral("values"),
    QStringLiteral("(gen_id(log_sys_idgen, 1), :data, :hora, :observacoes, :acodusuario, :tipo, :sestacao)"),
}.join(u'\n');

const QString kSqlEventoXml = QStringList{
    QStringLiteral("insert into log_sys "),
    QStringLiteral("(id, data, hora, observacoes, acodusuario, tipo, sestacao, arq_xml)"),
    QStringLiteral("values"),
    QStringLiteral("(gen_id(log_sys_idgen, 1), :data, :hora, :observacoes, :acodusuario, :tipo, :sestacao, :arq_xml)"),
}.join(u'\n');

// Counted in QString's UTF-16 units. PreencherParametros cuts longer text silently: of 250
// characters the row gets the first 200.
constexpr int kTamanhoObservacoes = 200;

// Pads with zeros to two digits: 3 becomes "03" and 12 stays "12". The width is a minimum, so 100
// would give three characters.
QString TipoTexto(uint8_t tipo)
{
    return QStringLiteral("%1").arg(tipo, 2, 10, QLatin1Char('0'));
}

// No user becomes a database Null, while user 0 stays a real 0.
core::Variant UsuarioValor(std::optional<int> usuario)
{
    return usuario ? core::Variant(*usuario) : core::Variant::null();
}

// Binds the columns every row has; date and time are taken once, now.
void PreencherParametros(platform::TIBSQL& sql, const core::DateTime& agora, const QString& observacoes, uint8_t tipo,
                         std::optional<int> usuario, int estacao)
{
    sql.ParamByName(QStringLiteral("data")).SetAsDateTime(agora.datePart());
    sql.ParamByName(QStringLiteral("hora")).SetAsDateTime(agora.timePart());
    sql.ParamByName(QStringLiteral("observacoes")).SetAsString(observacoes.left(kTamanhoObservacoes));
    sql.ParamByName(QStringLiteral("acodusuario")).SetValue(UsuarioValor(usuario));
    sql.ParamByName(QStringLiteral("tipo")).SetAsString(TipoTexto(tipo));
    sql.ParamByName(QStringLiteral("sestacao")).SetAsInteger(estacao);
}

void InserirComXml(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const QString& observacoes,
                   uint8_t tipo, const QString& arqXml)
{
    platform::TIBSQL sql(database, transaction);
    sql.SetSQL(kSqlEventoXml);
    PreencherParametros(sql, core::DateTime::now(), observacoes, tipo, CodigoUsuarioAtual(), EstacaoAtual());
    sql.ParamByName(QStringLiteral("arq_xml")).SetAsString(arqXml);
    sql.ExecQuery();
}

struct GlobalLogger
{
    std::mutex lock;
    std::shared_ptr<TSysEventLogger> logger;
};

GlobalLogger& Global()
{
    static GlobalLogger global;
    return global;
}

} // namespace

// ---- TSysEventLogger -------------------------------------------------------------------------------

TSysEventLogger::TSysEventLogger(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_database(database ? database : (transaction ? transaction->DefaultDatabase() : nullptr)),
      m_transaction(transaction)
{
}

TSysEventLogger::TSysEventLogger(std::shared_ptr<platform::TIBDatabase> database,
                                 std::shared_ptr<platform::TIBTransaction> transaction)
    : TSysEventLogger(database.get(), transaction.get())
{
    // The delegated constructor has already taken the raw pointers, so moving the handles here
    // cannot empty them too early.
    m_databaseAnchor = std::move(database);
    m_transactionAnchor = std::move(transaction);
}

void TSysEventLogger::RegistrarEvento(uint8_t tipo, const QString& observacoes, int usuario, int estacao)
{
    Registrar(tipo, observacoes, usuario, estacao);
}

void TSysEventLogger::RegistrarEventoEstacao(uint8_t tipo, const QString& observacoes, int usuario)
{
    Registrar(tipo, observacoes, usuario, EstacaoAtual());
}

void TSysEventLogger::RegistrarEventoUsuarioAtual(uint8_t tipo, const QString& observacoes)
{
    Registrar(tipo, observacoes, CodigoUsuarioAtual(), EstacaoAtual());
}

// The clock is read once, so the remembered event and the row agree even across midnight. The
// fields are set before the check, so after a refused or failed insert the getters describe an
// event that has no row. GetObservacoes returns the full text even when the row holds a cut one.
void TSysEventLogger::Registrar(uint8_t tipo, const QString& observacoes, std::optional<int> usuario, int estacao)
{
    const core::DateTime agora = core::DateTime::now();
    m_tipo = tipo;
    m_observacoes = observacoes;
    m_data = agora.datePart();
    m_hora = agora.timePart();
    m_usuario = usuario;
    m_estacao = estacao;

    if (observacoes.trimmed().isEmpty())
        throw core::Exception(kMsgSemDescricao);

    platform::TIBSQL sql(m_database, m_transaction);
    sql.SetSQL(kSqlEvento);
    PreencherParametros(sql, agora, observacoes, tipo, usuario, estacao);
    sql.ExecQuery();
}

// ---- the global logger -------------------------------------------------------------------------------

ISysEventLoggerPtr SysEventLogger(bool noCreate)
{
    // The lock covers both the comparison and the replacement, so two threads cannot each make a
    // logger. It does not cover later use of the returned logger.
    GlobalLogger& global = Global();
    std::lock_guard locker(global.lock);
    if (noCreate)
        return global.logger;
    // A logger of a connection that was freed and made again would write nowhere.
    const std::shared_ptr<platform::TIBDatabase>& database = Connection().SharedDatabase();
    if (!global.logger || global.logger->GetDatabase() != database.get() ||
        global.logger->GetTransaction() != Connection().GetDefaultTransaction())
        global.logger = std::make_shared<TSysEventLogger>(database, Connection().SharedDefaultTransaction());
    return global.logger;
}

void FreeSysEventLogger()
{
    // Declared outside the locked block: the swap happens under the lock, but this hold on the
    // logger, and with it perhaps the last one on its connection, is released after the mutex is
    // free.
    std::shared_ptr<TSysEventLogger> liberado;
    {
        GlobalLogger& global = Global();
        std::lock_guard locker(global.lock);
        liberado.swap(global.logger);
    }
}

// ---- rows with an XML document ------------------------------------------------------------------------

void RegistrarLogSistemaXmlTransacao(const QString& observacoes, uint8_t tipo, platform::TIBTransaction* transaction,
                                     const QString& arqXml)
{
    if (!transaction)
        throw core::EArgumentoInvalido(QStringLiteral("Nenhuma transação informada para o registro do evento"));
    InserirComXml(transaction->DefaultDatabase(), transaction, observacoes, tipo, arqXml);
}

void RegistrarLogSistemaXml(const QString& observacoes, uint8_t tipo, bool transacaoPropria, const QString& arqXml)
{
    TConnection& conexao = Connection();
    if (!transacaoPropria) {
        InserirComXml(conexao.GetDatabase(), conexao.GetDefaultTransaction(), observacoes, tipo, arqXml);
        return;
    }
    // Same database, separate transaction: the row stays even if the work in the default
    // transaction is rolled back later.
    ExecutarEmTransacaoPropria(conexao.GetDatabase(), {}, [&](platform::TIBTransaction& propria) {
        InserirComXml(conexao.GetDatabase(), &propria, observacoes, tipo, arqXml);
    });
}

// ---- company deletions -----------------------------------------------------------------------------------

void InstalarRegistroExclusaoEmpresa()
{
    core::RegistrarServico(kRegistroExclusaoEmpresa, [](platform::TIBDatabase* database,
                                                        platform::TIBTransaction* transaction, const QString& codigo) {
        // A temporary logger on the deletion's own database and transaction, not the global one,
        // ties the row to the deletion. If the insert raises, the exception passes on to the code
        // that invoked the callback.
        TSysEventLogger(database, transaction)
            .RegistrarEventoUsuarioAtual(TipoEvento::RegistroExcluido, TextoEmpresaExcluida(codigo));
    });
}

// ---- helpers -------------------------------------------------------------------------------------------------

bool TemConteudo(const QString& texto)
{
    // Blanks and control characters: everything up to the space.
    qsizetype inicio = 0;
    // Both ends move inwards without copying the text. For " a\n" they stop at 1 and 2, so there
    // is content; for three spaces they meet at 3 and there is none. A no-break space counts as
    // content here, though QString::trimmed would strip it.
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= u' ')
        --fim;
    return fim > inicio;
}

double GetPercentualAliquota(const QString& flag, int posicao)
{
    // The comparison is case-sensitive: "t" gives 0 without touching the database.
    if (flag != u"T")
        return 0;
    IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral("select percentual from aliquotas where aliquota = :pos_aliq"));
    // The key is bound as text, so position 3 is looked up as "03".
    consulta->ParamByName(QStringLiteral("pos_aliq")).SetAsString(QStringLiteral("%1").arg(posicao, 2, 10, QLatin1Char('0')));
    consulta->Open();
    if (consulta->IsEmpty())
        return 0;
    return consulta->GetFields()[0].AsFloat();
}

int EstacaoAtual()
{
    return LocalConfig()->GetEstacaoID();
}

} // namespace data
