/*
 * Checks at start-up that the program may work with the database's version, then applies a list of
 * numbered corrections to data, schema, files and station settings. VerificarBancoNaInicializacao
 * drives it: the version check raises before any correction can run, then comes correction 10,
 * then the numbers of OrdemCorrecoes. A correction method mostly just fills a TPassos and hands it
 * to Executar, directly or through ApagarPrograma. Executar claims the number by inserting it in
 * correcoes_db, runs the work in the same transaction and commits both together, so failed work
 * also gives the claim back and is tried again at the next start. Only database changes are
 * covered by that rollback.
 */
#include "data/DatabaseManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <utility>
#include <vector>

#include "core/AppPaths.h"
#include "core/Logger.h"
#include "core/SystemUtils.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/Sequencias.h"
#include "platform/Database.h"
#include "platform/DbTypes.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

namespace data {

namespace {

// Starts with a space because it is appended directly to the texts below. It must stay above them:
// globals of one source file are initialised in the order they are defined, and four of the next
// ones read it.
const QString kCadprog = QStringLiteral(" \"cadprog\"");
const QString kLogJaAplicada = QStringLiteral("Inicialização: Correção dos programas realizadas anteriormente") + kCadprog;
const QString kLogComitando = QStringLiteral("Inicialização: Comitando as alterações nos programas") + kCadprog;
const QString kLogVerificando =
    QStringLiteral("Inicialização: Verificando a necessidade de corrigir os programas") + kCadprog;
const QString kLogIniciando = QStringLiteral("Inicialização: Iniciando a correção de todos os programas") + kCadprog;
const QString kProgComitando = QStringLiteral("Comitando alterações...");

void LogDebug(const QString& texto)
{
    core::Logger()->Debug(texto);
}

// Reads Null as 0, so a version part that was not filled in compares as 0 and a counter without a
// value starts from 0.
int Inteiro(const core::Variant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

// The installation code (cod_cliente) of the current company's parameters.
int CodInstalacao(platform::TIBDatabase* db, platform::TIBTransaction* tr)
{
    platform::TIBSQL q(db, tr);
    q.SetSQL(QStringLiteral("select cod_cliente from tabparam where acodempresa = :acodempresa"));
    q.ParamByName(QStringLiteral("acodempresa")).SetAsString(EmpresaAtual());
    q.ExecQuery();
    // 0 stands both for a company without a row and for a Null code.
    return q.Eof() ? 0 : Inteiro(q.Field(0));
}

// The execute block of corrections 20 and 22: the flags of one program copied to others,
// for every user.
QString BlocoCopiaPermissoes(const QString& linhaOrigem, const QString& linhaDestino)
{
    // Both arguments are whole lines of SQL inserted as they are. linhaOrigem is the select's
    // where clause and sits before "into", so it takes no semicolon; linhaDestino ends the update
    // and must bring its own semicolon, as well as the test on :acodusuario that keeps the flags
    // with their user. The block only updates: a user without a row for the target program does
    // not get one.
    const QStringList linhas{
        QStringLiteral("execute block"),
        QStringLiteral("as"),
        QStringLiteral("  declare variable acodusuario smallint;"),
        QStringLiteral("  declare variable lacessar bool_str;"),
        QStringLiteral("  declare variable lgravar bool_str;"),
        QStringLiteral("  declare variable lexcluir bool_str;"),
        QStringLiteral("  declare variable lincluir bool_str;"),
        QStringLiteral("  declare variable lconsultar bool_str;"),
        QStringLiteral("  declare variable limprimir bool_str;"),
        QStringLiteral("begin"),
        QStringLiteral("  for select acodusuario, lacessar, lgravar, lexcluir, lincluir, lconsultar, limprimir"),
        QStringLiteral("  from tabperm"),
        linhaOrigem,
        QStringLiteral("  into :acodusuario, :lacessar, :lgravar, :lexcluir, :lincluir, :lconsultar, :limprimir"),
        QStringLiteral("  do"),
        QStringLiteral("  begin"),
        QStringLiteral("    update tabperm set"),
        QStringLiteral("      lacessar = :lacessar,"),
        QStringLiteral("      lgravar = :lgravar,"),
        QStringLiteral("      lexcluir = :lexcluir,"),
        QStringLiteral("      lincluir = :lincluir,"),
        QStringLiteral("      lconsultar = :lconsultar,"),
        QStringLiteral("      limprimir = :limprimir"),
        linhaDestino,
        QStringLiteral("  end"),
        QStringLiteral("end"),
    };
    return linhas.join(u'\n');
}

// Serves the schema's DDL as well as the execute blocks, as a trigger body may also use names with
// a colon. It runs in the transaction it is given and leaves the commit to the caller.
void ExecutarBloco(platform::TIBDatabase* db, platform::TIBTransaction* tr, const QString& bloco)
{
    platform::TIBSQL q(db, tr);
    // The :names inside the block are its variables, not parameters.
    q.SetParamCheck(false);
    q.SetSQL(bloco);
    q.ExecQuery();
}

// The program code is placed between quotes in the text itself, so pass constants without an
// apostrophe, as the callers here do.
QString ProgramaApagado(const QString& programa)
{
    return QStringLiteral("DELETE FROM CADPROG WHERE ACODPROGRAMA = '%1'").arg(programa);
}

// A file that is not there is accepted, which lets a correction run again after a partial failure.
// A file that exists and cannot be removed raises, so Executar gives the claim back and the next
// start tries once more.
void ApagarArquivoDoPrograma(const QString& nome)
{
    const QString caminho = QDir(core::ProgramFolder()).filePath(nome);
    if (QFile::exists(caminho) && !QFile::remove(caminho))
        throw core::EFileError(QStringLiteral("Não foi possível apagar o arquivo %s"), caminho);
}

// A table or an index as a schema script creates it.
struct TObjetoEsquema
{
    // Decides where ExisteNoBanco looks: in rdb$relations for a table, in rdb$indices for an
    // index.
    bool tabela;
    // In upper case, as Firebird stores names written without quotes; ExisteNoBanco compares it
    // exactly.
    QString nome;
    QString ddl;
};

// The statements of a schema script that the program carries (data/CMakeLists.txt).
QStringList ComandosDoEsquema(const QString& script)
{
    // The ":/" prefix is Qt's resource path, so the script is read from inside the executable and
    // not from a folder of the station.
    QFile arquivo(QStringLiteral(":/data/schema/") + script);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw core::EFileError(QStringLiteral("Script do esquema não encontrado: %s"), script);
    return platform::SplitSqlScript(QString::fromUtf8(arquivo.readAll()));
}

// The tables of the script named here, each followed by the indexes the script makes on it,
// and the indexes named here; in that order. Every name must be in the script.
QList<TObjetoEsquema> ObjetosDoEsquema(const QString& script, const QStringList& tabelas, const QStringList& indices)
{
    // Anchored at the start: a statement is recognised only if its text begins with CREATE, and
    // only plain names match, not quoted ones.
    static const QRegularExpression criaTabela(QStringLiteral("^CREATE\\s+TABLE\\s+(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Group 1 is the index and group 2 its table: "CREATE UNIQUE DESCENDING INDEX X ON Y" gives X
    // and Y. Code below relies on these group numbers.
    static const QRegularExpression criaIndice(
        QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList comandos = ComandosDoEsquema(script);
    QList<TObjetoEsquema> objetos;
    const auto faltando = [&script](const QString& nome) {
        return core::EOperacaoInvalida(QStringLiteral("%s não está no script do esquema %s"), nome, script);
    };
    // Only the name from the script is converted to upper case, so the names asked for must
    // already be in upper case or they are reported as missing.
    for (const QString& tabela : tabelas) {
        bool achou = false;
        // Collected apart and appended after the table, because the list is executed in order and
        // an index can only be made on a table that exists. This holds even if the script were to
        // list them the other way round.
        QList<TObjetoEsquema> indicesDaTabela;
        for (const QString& comando : comandos) {
            if (const auto m = criaTabela.match(comando); m.hasMatch() && m.captured(1).toUpper() == tabela) {
                objetos.append({true, tabela, comando});
                achou = true;
            } else if (const auto i = criaIndice.match(comando); i.hasMatch() && i.captured(2).toUpper() == tabela) {
                indicesDaTabela.append({false, i.captured(1).toUpper(), comando});
            }
        }
        if (!achou)
            throw faltando(tabela);
        objetos.append(indicesDaTabela);
    }
    // An index asked for by name comes without its table; the caller counts on that table being in
    // the database already.
    for (const QString& indice : indices) {
        bool achou = false;
        for (const QString& comando : comandos) {
            if (const auto m = criaIndice.match(comando); m.hasMatch() && m.captured(1).toUpper() == indice) {
                objetos.append({false, indice, comando});
                achou = true;
            }
        }
        if (!achou)
            throw faltando(indice);
    }
    return objetos;
}

// The statement of a script that makes the trigger named here.
QString GatilhoDoEsquema(const QString& script, const QString& gatilho)
{
    // Accepts both CREATE TRIGGER and CREATE OR ALTER TRIGGER. The name asked for must be in upper
    // case, and the first statement that matches is returned.
    static const QRegularExpression criaGatilho(
        QStringLiteral("^CREATE\\s+(?:OR\\s+ALTER\\s+)?TRIGGER\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& comando : ComandosDoEsquema(script))
        if (const auto m = criaGatilho.match(comando); m.hasMatch() && m.captured(1).toUpper() == gatilho)
            return comando;
    // A trigger that the script lacks raises instead of giving an empty statement, so the
    // correction fails and stays unrecorded.
    throw core::EOperacaoInvalida(QStringLiteral("%s não está no script do esquema %s"), gatilho, script);
}

// Both names are compared as the system tables hold them, so they must be passed in upper case:
// "movcaixa" would find nothing and the column would be taken as absent.
bool ColunaNoBanco(platform::TIBDatabase* db, platform::TIBTransaction* tr, const QString& tabela, const QString& coluna)
{
    return Inteiro(ValorEscalar(db, tr,
                                QStringLiteral("select count(*) from rdb$relation_fields "
                                               "where rdb$relation_name = :tabela and rdb$field_name = :coluna"),
                                {{QStringLiteral("tabela"), core::Variant(tabela)},
                                 {QStringLiteral("coluna"), core::Variant(coluna)}})) > 0;
}

bool ExisteNoBanco(platform::TIBDatabase* db, platform::TIBTransaction* tr, const TObjetoEsquema& objeto)
{
    const QString sql = objeto.tabela
                            ? QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = :nome")
                            : QStringLiteral("select count(*) from rdb$indices where rdb$index_name = :nome");
    return Inteiro(ValorEscalar(db, tr, sql, {{QStringLiteral("nome"), core::Variant(objeto.nome)}})) > 0;
}

} // namespace

// What a correction does around its check: `antes` always runs first; `trabalho` only when
// this station claimed the number; `jaAplicada` when it is recorded; `fim` always, right
// before the commit; `depois` always, after it.
struct TVXDatabaseManager::TPassos
{
    // Called before the correction's own transaction starts, so it has no database to work on; it
    // suits progress texts and log lines.
    std::function<void()> antes;
    // The one step that has to be set, as Executar calls it without a test. It receives the
    // database and transaction that hold the claim, and what it writes must go through them to be
    // committed or undone together with it.
    std::function<void(platform::TIBDatabase*, platform::TIBTransaction*)> trabalho;
    // Runs in two cases: the number was already in the list read at the start, or the claim failed
    // because another station got there first.
    std::function<void()> jaAplicada;
    // For a number already in the list no transaction is open at this point and no commit follows.
    std::function<void()> fim;
    // Not reached when an earlier step or the commit raises.
    std::function<void()> depois;
};

// The manager works on a session of its own, where it can start, commit and roll back without
// touching the connection's default transaction. It keeps a pointer to the connection, which must
// outlive it.
TVXDatabaseManager::TVXDatabaseManager(TConnection& connection)
    : m_connection(&connection), m_session(connection.NewSession())
{
}

// An exception can leave the session's transaction open. An error from this rollback is dropped,
// since one that escaped a destructor would end the program.
TVXDatabaseManager::~TVXDatabaseManager()
{
    try {
        if (m_session->GetTransaction()->InTransaction())
            m_session->Rollback();
    } catch (...) {
    }
}

// An empty text means that the progress display can be cleared. The flag records whether a text is
// showing, and Executar uses it to decide if that empty text has to be sent at the end.
void TVXDatabaseManager::NotificarProgresso(const QString& texto)
{
    m_mostrouProgresso = !texto.isEmpty();
    if (m_onProgresso)
        m_onProgresso(*this, texto);
}

// ---- versions -------------------------------------------------------------------------

TVersao TVXDatabaseManager::LerVersaoPrograma() const
{
    // A file set in m_arquivoPrograma takes the place of the running executable as the source of
    // the version.
    const QString arquivo =
        m_arquivoPrograma.isEmpty() ? QCoreApplication::applicationFilePath() : m_arquivoPrograma;
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    core::GetFileVersion(arquivo, major, minor, release, build);
    return TVersao{major, minor, build};
}

// Takes the first row of tabparam; with no row the result keeps the values TVersao starts with.
// The session must have no transaction running when this is called.
TVersao TVXDatabaseManager::LerVersaoBanco()
{
    TVersao versao;
    m_session->StartTransaction();
    try {
        IConsultaPtr consulta = m_session->NewConsulta();
        consulta->GetSQL().SetText(QStringLiteral("select ver_major, ver_minor, ver_build from tabparam"));
        consulta->Open();
        if (!consulta->IsEmpty()) {
            versao.major = Inteiro(consulta->GetFieldValue(QStringLiteral("ver_major")));
            versao.minor = Inteiro(consulta->GetFieldValue(QStringLiteral("ver_minor")));
            versao.build = Inteiro(consulta->GetFieldValue(QStringLiteral("ver_build")));
        }
        // The query is released before the commit, so that it holds no open cursor when the
        // transaction ends.
        consulta.reset();
    } catch (...) {
        // Nothing was written, so a commit ends the transaction as well as a rollback would;
        // without it the session would stay inside a transaction after the error.
        m_session->Commit();
        throw;
    }
    m_session->Commit();
    return versao;
}

// Strict by default: any difference in the three parts raises. With permiteVersaoDiferente a
// database newer than the program is accepted too, and only an older one raises.
void TVXDatabaseManager::VerificarVersao(bool permiteVersaoDiferente)
{
    const TVersao banco = LerVersaoBanco();
    const TVersao programa = LerVersaoPrograma();
    LogDebug(QStringLiteral("Inicialização: Versão do banco de dados: %1.%2.%3 Versão do sistema: %4.%5.%6")
                 .arg(banco.major)
                 .arg(banco.minor)
                 .arg(banco.build)
                 .arg(programa.major)
                 .arg(programa.minor)
                 .arg(programa.build));
    const QString linhaBanco = QStringLiteral("ATENÇÃO! A versão do seu Banco de Dados é: %1.%2.%3 ")
                                   .arg(banco.major)
                                   .arg(banco.minor)
                                   .arg(banco.build);
    if (permiteVersaoDiferente) {
        // Tuples compare the major part first, then the minor, then the build. For program
        // 5.2.118, a database at 5.3.1 passes because 3 is above 2, whatever the builds; one at
        // 5.2.90 is older and raises.
        const auto chave = [](const TVersao& v) { return std::make_tuple(v.major, v.minor, v.build); };
        if (chave(banco) < chave(programa))
            throw EDatabaseWrongVersion(linhaBanco + QStringLiteral("\r\n") +
                                        QStringLiteral("A versão mínima requerida para executar esta versão é: %1.%2.%3. ")
                                            .arg(programa.major)
                                            .arg(programa.minor)
                                            .arg(programa.build));
        core::Logger()->Warn(QStringLiteral("Sistema com versão diferente da do banco de dados"));
        return;
    }
    if (banco.major != programa.major || banco.minor != programa.minor || banco.build != programa.build)
        throw EDatabaseWrongVersion(
            linhaBanco + QStringLiteral("\r\n") +
            QStringLiteral("A sua versão é: %1.%2.%3.").arg(programa.major).arg(programa.minor).arg(programa.build) +
            QStringLiteral("\r\n") + QStringLiteral("Para executar o sistema as duas versões precisam ser iguais."));
}

// ---- the corrections' frame -------------------------------------------------------------

QString TVXDatabaseManager::LinhasTransacao() const
{
    // Waiting, so that a correction another station is applying at this moment is waited
    // for instead of failing this station's start-up; for the station's lock time-out, so
    // that a long one is left to the other station.
    QString linhas = QStringLiteral("read_committed\nrec_version\nwait");
    // A value of 30 adds the line "lock_timeout=30", which Firebird counts in seconds. With 0 or
    // less no line is added, and the transaction waits without a limit of its own.
    const int espera = LocalConfig()->GetTransactionLockTimeout();
    if (espera > 0)
        linhas += QStringLiteral("\nlock_timeout=%1").arg(espera);
    return linhas;
}

// Reads the recorded numbers once per manager, in a short read-only transaction that ends before
// any correction starts. The set can be out of date as soon as another station commits;
// Reivindicar covers that case.
void TVXDatabaseManager::LerAplicadas()
{
    if (m_aplicadasLidas)
        return;
    m_session->SetParamsAndStart(kReadOnlyTransactionParams);
    try {
        platform::TIBSQL q(m_session->GetDatabase(), m_session->GetTransaction());
        q.SetSQL(QStringLiteral("select cod_correcao from correcoes_db"));
        for (q.ExecQuery(); !q.Eof(); q.Next())
            m_aplicadas.insert(Inteiro(q.Field(0)));
    } catch (...) {
        m_session->Rollback();
        throw;
    }
    m_session->Commit();
    // Set only after the commit, so a reading that failed is done again at the next call; numbers
    // already put in the set do no harm there.
    m_aplicadasLidas = true;
}

// The insert itself is the test, relying on a unique key over cod_correcao. Selecting first and
// inserting later would let two stations both find the number free. Since the transaction waits, a
// second station is held here until the first one ends: a commit there brings a unique violation
// here, and a rollback there lets this insert go through.
bool TVXDatabaseManager::Reivindicar(int codigo, platform::TIBDatabase* db, platform::TIBTransaction* tr)
{
    platform::TIBSQL q(db, tr);
    q.SetSQL(QStringLiteral("insert into correcoes_db (cod_correcao) values (:cod_correcao)"));
    q.ParamByName(QStringLiteral("cod_correcao")).SetAsInteger(codigo);
    try {
        q.ExecQuery();
        return true;
    } catch (const platform::EDatabaseError& e) {
        if (e.IsUniqueViolation()) {
            LogDebug(QStringLiteral("Inicialização: Correção %1 aplicada por outra estação").arg(codigo));
            return false;
        }
        // The wait ran out while the other station was still working. This station goes on with
        // its start-up and leaves the correction to the other one.
        if (e.IsLockConflict()) {
            LogDebug(QStringLiteral("Inicialização: Correção %1 sendo aplicada por outra estação").arg(codigo));
            return false;
        }
        // Any other database error, such as a missing table or a lost connection, must stop the
        // correction and not pass for one done elsewhere.
        throw;
    }
}

// Returns true only if this call did the work and committed it. The access chooses where the work
// runs: on the manager's session, or on a separate attachment with the station's user or
// administrator login. The order is the same in both: claim, work or jaAplicada, fim, then commit
// or rollback, and last depois.
bool TVXDatabaseManager::Executar(int codigo, TAcesso acesso, const TPassos& passos)
{
    // Comes first because it uses the same session: its transaction must be over before the one
    // for the correction starts.
    LerAplicadas();
    m_mostrouProgresso = false;
    if (passos.antes)
        passos.antes();
    bool aplicada = false;
    // A recorded correction needs neither transaction nor login, which keeps later start-ups
    // short; its messages still run.
    if (m_aplicadas.contains(codigo)) {
        if (passos.jaAplicada)
            passos.jaAplicada();
        if (passos.fim)
            passos.fim();
    } else if (acesso == TAcesso::Sessao) {
        m_session->SetParamsAndStart(LinhasTransacao());
        try {
            aplicada = Reivindicar(codigo, m_session->GetDatabase(), m_session->GetTransaction());
            if (aplicada)
                passos.trabalho(m_session->GetDatabase(), m_session->GetTransaction());
            else if (passos.jaAplicada)
                passos.jaAplicada();
            if (passos.fim)
                passos.fim();
            // Without a claim there is nothing to keep, so the transaction is rolled back. With
            // one, this single commit makes the number and the work permanent together.
            if (aplicada)
                m_session->Commit();
            else
                m_session->Rollback();
        } catch (...) {
            // After a lost connection the rollback may fail too. That second error is dropped so
            // that the one that caused the trouble reaches the caller.
            try {
                if (m_session->GetTransaction()->InTransaction())
                    m_session->Rollback();
            } catch (...) {
            }
            throw;
        }
    } else {
        // An attachment of its own, as the station's database user or the administrator.
        const std::shared_ptr<TLocalConfig> config = LocalConfig();
        const bool admin = acesso == TAcesso::Administrador;
        // Declared before the transaction, which points to it: local objects are destroyed in
        // reverse order, so the transaction goes first.
        platform::TIBDatabase db;
        db.SetDatabaseName(m_connection->GetDatabase()->DatabaseName());
        db.SetParams({QStringLiteral("user_name=") +
                          config->ReadRegisteredString(admin ? QStringLiteral("Database.AdminUser")
                                                             : QStringLiteral("Database.User")),
                      QStringLiteral("password=") +
                          config->ReadRegisteredString(admin ? QStringLiteral("Database.AdminPassword")
                                                             : QStringLiteral("Database.Password")),
                      QStringLiteral("lc_ctype=ISO8859_1")});
        platform::TIBTransaction tr(&db);
        tr.SetParams(TransactionParamLines(LinhasTransacao()));
        // Outside the try block because, if the login fails, there is no transaction to roll back
        // and no attachment to close.
        db.Open();
        try {
            tr.StartTransaction();
            aplicada = Reivindicar(codigo, &db, &tr);
            if (aplicada)
                passos.trabalho(&db, &tr);
            else if (passos.jaAplicada)
                passos.jaAplicada();
            if (passos.fim)
                passos.fim();
            if (aplicada)
                tr.Commit();
            else
                tr.Rollback();
        } catch (...) {
            try {
                if (tr.InTransaction())
                    tr.Rollback();
                db.Close();
            } catch (...) {
            }
            throw;
        }
        db.Close();
    }
    // Done even when another station holds the claim, so this manager does not try the number
    // again. If that station then fails, the number is not in correcoes_db and a later start,
    // which reads the table anew, picks it up.
    m_aplicadas.insert(codigo);
    if (aplicada)
        LogDebug(QStringLiteral("Inicialização: Correção %1 aplicada").arg(codigo));
    // Placed after the commit, so that it acts only once the correction is settled; correction 9
    // deletes its old station keys here.
    if (passos.depois)
        passos.depois();
    // Only when some step left a text on display, so a silent correction sends no notification at
    // all.
    if (m_mostrouProgresso)
        NotificarProgresso(QString());
    return aplicada;
}

// ---- the corrections ---------------------------------------------------------------------

const QList<int>& TVXDatabaseManager::OrdemCorrecoes()
{
    // The order is not numeric and it matters: 21 fills the service printers that 23 then copies
    // from. Number 10 is absent because ConfigurarImpressorasCaixa runs it beforehand. A new
    // correction needs an entry here and a case in AplicarCorrecao; without the entry
    // CorrigirProblemas skips it, and without the case it raises.
    static const QList<int> ordem{3, 2, 9, 12, 13, 14, 15, 16, 17, 20, 21, 29, 23, 22, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35};
    return ordem;
}

void TVXDatabaseManager::ConfigurarImpressorasCaixa()
{
    Correcao10();
}

// An exception ends the loop. The corrections before it are already committed one by one, so the
// next start passes over them and tries the failed one again.
void TVXDatabaseManager::CorrigirProblemas()
{
    LogDebug(QStringLiteral("Inicialização: Corrigindo Problemas no Banco de Dados"));
    for (int codigo : OrdemCorrecoes())
        AplicarCorrecao(codigo);
}

// Choosing a number here does not force it: the correction still goes through Executar and does
// its work only if the number is unclaimed.
void TVXDatabaseManager::AplicarCorrecao(int codigo)
{
    switch (codigo) {
    case 2: return Correcao2();
    case 3: return Correcao3();
    case 9: return Correcao9();
    case 10: return Correcao10();
    case 12: return Correcao12();
    case 13: return Correcao13();
    case 14: return Correcao14();
    case 15: return Correcao15();
    case 16: return Correcao16();
    case 17: return Correcao17();
    case 20: return Correcao20();
    case 21: return Correcao21();
    case 22: return Correcao22();
    case 23: return Correcao23();
    case 24: return Correcao24();
    case 25: return Correcao25();
    case 26: return Correcao26();
    case 27: return Correcao27();
    case 29: return Correcao29();
    case 30: return Correcao30();
    case 31: return Correcao31();
    case 32: return Correcao32();
    case 33: return Correcao33();
    case 34: return Correcao34();
    case 35: return Correcao35();
    default:
        throw core::EArgumentoInvalido(QStringLiteral("Correção desconhecida: %1").arg(codigo));
    }
}

void TVXDatabaseManager::Correcao10()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase*, platform::TIBTransaction*) {
        NotificarProgresso(QStringLiteral("Configurando as impressoras do caixa..."));
        const std::shared_ptr<TLocalConfig> c = LocalConfig();
        // Each value comes from the old "extrato" key or, if the station lacks it, from the
        // default given: with no line spacing set, 18 is written.
        c->WriteBool(QStringLiteral("relatorios.imprimir_cabecalho"),
                     c->ReadBool(QStringLiteral("extrato.imprimir_cabecalho"), true));
        c->WriteInteger(QStringLiteral("relatorios.espacamento_entre_linhas"),
                        c->ReadInteger(QStringLiteral("extrato.espacamento_entre_linhas"), 18));
        TImpressoraCaixaConfig& caixa = c->ImpressoraCaixa();
        TImpressoraCupomCaixaConfig& cupom = c->ImpressoraCupomCaixa();
        // The copy must come before the till printer's type is changed below. With type 2, the
        // coupon printer receives 2 and the till printer itself then becomes 1.
        cupom.SetModelo(caixa.GetModelo());
        cupom.SetPorta(caixa.GetPorta());
        cupom.SetNomeImpPadrao(caixa.GetNomeImpPadrao());
        cupom.SetTipoComunicacao(caixa.GetTipoComunicacao());
        cupom.SetVelocidade(caixa.GetVelocidade());
        cupom.SetQtdeLinhasAvancar(caixa.GetQtdeLinhasAvancar());
        cupom.SetAtivarGuilhotina(caixa.GetAtivarGuilhotina());
        cupom.SetDiretorioImpressaoArquivo(caixa.GetDiretorioImpressaoArquivo());
        // As it always did: a till printer of type file (2) or above becomes a spooler one.
        if (caixa.GetTipoComunicacao() > 1)
            caixa.SetTipoComunicacao(1);
    };
    // The work touches only the station's settings; the separate attachment is there to hold the
    // claim.
    Executar(10, TAcesso::Usuario, p);
}

// Looks for the trigger before dropping it, since a DROP of one that does not exist is an error
// and would take the claim back at each start.
void TVXDatabaseManager::Correcao3()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        LogDebug(QStringLiteral("Inicialização: Deletando trigger mov caixa insert"));
        NotificarProgresso(QStringLiteral("Checando a existência da trigger MOVCAIXA_INSERT na tabela MOVCAIXA..."));
        platform::TIBSQL q(db, tr);
        q.SetSQL(QStringLiteral(
            "select count(*) from rdb$triggers where upper(rdb$trigger_name) = upper('MOVCAIXA_INSERT') "));
        q.ExecQuery();
        const int existe = Inteiro(q.Field(0));
        // The count is finished with before the DROP, so no cursor on the system table is open
        // while the trigger is removed.
        q.Close();
        if (existe > 0) {
            NotificarProgresso(QStringLiteral("Deletando Trigger MOVCAIXA_INSERT da tabela MOVCAIXA..."));
            ExecutarComando(db, tr, QStringLiteral("DROP TRIGGER MOVCAIXA_INSERT"));
        }
        // Only a message: the commit is made by Executar after this function returns.
        NotificarProgresso(kProgComitando);
        LogDebug(QStringLiteral("Inicialização: Deletando trigger mov caixa insert (comitando alterações)"));
    };
    Executar(3, TAcesso::Usuario, p);
}

// A Null layout is left alone, because the comparison with 4 is not true for it.
void TVXDatabaseManager::Correcao2()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        LogDebug(QStringLiteral("Inicialização: Corrigindo LayOut da NF-e"));
        NotificarProgresso(QStringLiteral("Atualizando Layout NFe..."));
        // As it always did: a layout below 4 becomes 4.
        ExecutarComando(db, tr, QStringLiteral("update tabparam set layout_nfe = 4 where layout_nfe < 4"));
        LogDebug(QStringLiteral("Inicialização: Corrigindo LayOut da NF-e (Comitando alterações)"));
    };
    Executar(2, TAcesso::Usuario, p);
}

void TVXDatabaseManager::Correcao9()
{
    const QString texto = QStringLiteral("Inicialização: Configurando parâmetro de descontos por peças");
    TPassos p;
    p.trabalho = [this, texto](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        LogDebug(texto);
        NotificarProgresso(QStringLiteral("Configurando parâmetro de descontos por peças..."));
        platform::TIBSQL q(db, tr);
        // There is no where clause, so the row of each company gets the same two values.
        q.SetSQL(QStringLiteral("update tabparam set desconto_por_pecas = :desconto_por_pecas, "
                                "qtde_pecas_para_desconto = :qtde_pecas_para_desconto"));
        q.ParamByName(QStringLiteral("desconto_por_pecas")).SetAsString(QStringLiteral("F"));
        q.ParamByName(QStringLiteral("qtde_pecas_para_desconto")).SetAsInteger(-1);
        q.ExecQuery();
        LogDebug(texto);
    };
    // The station keys are gone from every station, not only the first one to start.
    p.depois = [] {
        // Runs on each start, whether or not the correction was applied this time, so usually the
        // keys are already gone.
        const std::shared_ptr<TLocalConfig> c = LocalConfig();
        c->DeleteKey(QStringLiteral("miscelaneas.DescontoPorPecas"));
        c->DeleteKey(QStringLiteral("miscelaneas.QtdePecasParaDesconto"));
    };
    Executar(9, TAcesso::Usuario, p);
}

// The model depends on the installation code in the parameters: 20 gives 1, 31 and 38 give 2, and
// another code gives 0. The service order and the budget get the same model.
void TVXDatabaseManager::Correcao12()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral("Obtendo dados para iniciar processamento..."));
        // Built on the correction's own database and transaction, so that Salvar is committed or
        // undone together with the claim.
        TConfig config(QString(), db, tr);
        config.Recarregar();
        const int instalacao = config.GetCodCliente();
        const int modelo = instalacao == 20 ? 1 : (instalacao == 31 || instalacao == 38) ? 2 : 0;
        config.Editar();
        config.SetModeloServiceOS(modelo);
        config.SetModeloServiceOrcamento(modelo);
        config.Salvar();
    };
    Executar(12, TAcesso::Sessao, p);
}

// Removes the extra zero from two known layout texts: "00.07" becomes "0.07" and "00.08" becomes
// "0.08". Another value, or an empty tabparam, leaves the table as it is.
void TVXDatabaseManager::Correcao13()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        LogDebug(QStringLiteral("Inicialização: Corrindo o LayOut do CFe"));
        NotificarProgresso(QStringLiteral("Corrigindo o layout do CFE..."));
        platform::TIBSQL q(db, tr);
        // One row is read and its value decides; the updates below have no where clause and reach
        // each row of the table.
        q.SetSQL(QStringLiteral("select versao_layout_mfe_cfe from tabparam"));
        q.ExecQuery();
        const QString versao = q.Eof() ? QString() : q.Field(0).toString();
        q.Close();
        if (versao == QLatin1String("00.07"))
            ExecutarComando(db, tr, QStringLiteral("update tabparam set versao_layout_mfe_cfe = '0.07'"));
        else if (versao == QLatin1String("00.08"))
            ExecutarComando(db, tr, QStringLiteral("update tabparam set versao_layout_mfe_cfe = '0.08'"));
    };
    Executar(13, TAcesso::Usuario, p);
}

void TVXDatabaseManager::Correcao14()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral("Obtendo dados para iniciar processamento..."));
        static const QSet<int> comTema{4, 5, 11, 12, 15, 16, 17, 20, 23, 24, 25, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41};
        TConfig config(QString(), db, tr);
        config.Recarregar();
        // A code in the list gives 1 and another gives 0: 12 is listed and gets 1, 13 is not and
        // gets 0. The configuration has to be loaded by Recarregar before the code is read.
        const int tema = comTema.contains(config.GetCodCliente()) ? 1 : 0;
        config.Editar();
        config.SetTemaSistema(tema);
        config.Salvar();
    };
    Executar(14, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao15()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        LogDebug(QStringLiteral("Inicialização: Configurando Formas de pgto para emitirem romaneio"));
        NotificarProgresso(QStringLiteral("Preparando os setores..."));
        // For the ciEmissaoDireta installation all payment forms may issue the document, elsewhere
        // only those marked as cash. Both statements only turn the flag on; a form that already
        // has it keeps it.
        if (CodInstalacao(db, tr) == ciEmissaoDireta)
            ExecutarComando(db, tr, QStringLiteral("update formas_pgto set pode_emitir_romaneio = 'T' "));
        else
            ExecutarComando(db, tr, QStringLiteral("update formas_pgto set pode_emitir_romaneio = 'T' where is_cash = 'T'"));
        LogDebug(QStringLiteral("Inicialização: Banco de dados preparado com sucesso. (Comitando alterações)"));
    };
    Executar(15, TAcesso::Usuario, p);
}

// The end of the permission corrections, whether or not they ran.
static void FimPermissoes(TVXDatabaseManager& m)
{
    // As the fim step, this also shows its text when the number was applied long ago. It thereby
    // sets the progress flag, and Executar clears the display afterwards.
    m.NotificarProgresso(kProgComitando);
    LogDebug(kLogComitando);
}

// Shared by corrections that only delete programs from cadprog. The progress text and log line are
// set as antes, so they appear on each start; the deletion itself happens once, and all the
// programs of the list go in one transaction.
void TVXDatabaseManager::ApagarPrograma(int codigo, const QStringList& programas, const QString& progresso,
                                       const QString& log)
{
    TPassos p;
    p.antes = [this, progresso, log] {
        NotificarProgresso(progresso);
        LogDebug(log);
    };
    p.trabalho = [programas](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        for (const QString& programa : programas)
            ExecutarComando(db, tr, ProgramaApagado(programa));
    };
    p.jaAplicada = [] { LogDebug(kLogJaAplicada); };
    p.fim = [this] { FimPermissoes(*this); };
    Executar(codigo, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao16()
{
    ApagarPrograma(16, {QStringLiteral("CANCELAR_DAV"), QStringLiteral("CANCELAR_PV")},
                   QStringLiteral("Apagando permissoes nao usadas, para cancelamento de DAV e PV..."),
                   QStringLiteral("Inicialização: Apagando permissoes nao usadas, para cancelamento de DAV e PV"));
}

// Splits one permission in two: each user's flags for S_CANC_ESTO_OS are copied to S_CANC_OS and
// S_ESTO_OS, and the old program is deleted. The copy is an update, so a user needs existing rows
// for the new programs. User 0 is left out by the where clause.
void TVXDatabaseManager::Correcao17()
{
    TPassos p;
    p.trabalho = [](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        platform::TIBSQL origem(db, tr);
        origem.SetSQL(QStringLiteral("select * from tabperm\nwhere acodprograma = :acodprograma order by acodusuario"));
        origem.ParamByName(QStringLiteral("acodprograma")).SetAsString(QStringLiteral("S_CANC_ESTO_OS"));
        platform::TIBSQL destino(db, tr);
        destino.SetSQL(QStringList{QStringLiteral("update tabperm "),
                                   QStringLiteral("set lacessar = :lacessar, "),
                                   QStringLiteral("    lgravar = :lgravar, "),
                                   QStringLiteral("    lexcluir = :lexcluir, "),
                                   QStringLiteral("    lincluir = :lincluir, "),
                                   QStringLiteral("    lconsultar = :lconsultar, "),
                                   QStringLiteral("    acategoria = :acategoria, "),
                                   QStringLiteral("    limprimir = :limprimir "),
                                   QStringLiteral("where (acodusuario = :acodusuario) and (acodusuario <> 0) and"),
                                   QStringLiteral("      (acodprograma in ('S_CANC_OS','S_ESTO_OS')) ")}
                           .join(u'\n'));
        // Each name is used twice, as a column of the source row and as a parameter of the update.
        // A flag added here must also be added to the set clause above.
        static const QStringList flags{QStringLiteral("lacessar"),   QStringLiteral("lgravar"),
                                       QStringLiteral("lexcluir"),   QStringLiteral("lincluir"),
                                       QStringLiteral("lconsultar"), QStringLiteral("acategoria"),
                                       QStringLiteral("limprimir")};
        // Read first: the cursor and the updates share the transaction.
        std::vector<std::vector<core::Variant>> linhas;
        for (origem.ExecQuery(); !origem.Eof(); origem.Next()) {
            std::vector<core::Variant> linha;
            for (const QString& f : flags)
                linha.push_back(origem.FieldByName(f));
            // The user goes in after the seven flags, so the flags keep the positions of the list
            // and back() finds the user.
            linha.push_back(origem.FieldByName(QStringLiteral("acodusuario")));
            linhas.push_back(std::move(linha));
        }
        origem.Close();
        for (const auto& linha : linhas) {
            // The same prepared statement serves all the rows, so each parameter is set again for
            // each one; a value skipped here would carry over from the previous user. Null is
            // bound as Null, since its text form would store something else.
            for (int i = 0; i < flags.size(); ++i)
                if (linha[i].isNull())
                    destino.ParamByName(flags[i]).SetValue(core::Variant());
                else
                    destino.ParamByName(flags[i]).SetAsString(linha[i].toString());
            destino.ParamByName(QStringLiteral("acodusuario")).SetAsInteger(linha.back().toInt());
            destino.ExecQuery();
        }
        // Last, because the rows copied above belong to this program.
        ExecutarComando(db, tr, ProgramaApagado(QStringLiteral("S_CANC_ESTO_OS")));
    };
    p.jaAplicada = [] { LogDebug(kLogJaAplicada); };
    p.fim = [this] { FimPermissoes(*this); };
    Executar(17, TAcesso::Sessao, p);
}

// Passes the flags of VER_HIST_CV_PRD to the two programs that replace it, for the same user, then
// deletes the old one. The text in antes appears on each start, while the log line for the
// beginning of the work appears only when this station has the claim.
void TVXDatabaseManager::Correcao20()
{
    TPassos p;
    p.antes = [this] {
        NotificarProgresso(QStringLiteral("Atualizando todos os programas..."));
        LogDebug(kLogVerificando);
    };
    p.trabalho = [](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        LogDebug(kLogIniciando);
        ExecutarBloco(db, tr,
                      BlocoCopiaPermissoes(QStringLiteral("  where acodprograma = 'VER_HIST_CV_PRD'"),
                                           QStringLiteral("    where acodusuario = :acodusuario and acodprograma in "
                                                          "('VER_HIST_CP_PRD','VER_HIST_VD_PRD');")));
        ExecutarComando(db, tr, ProgramaApagado(QStringLiteral("VER_HIST_CV_PRD")));
    };
    p.jaAplicada = [] { LogDebug(kLogJaAplicada); };
    p.fim = [this] { FimPermissoes(*this); };
    Executar(20, TAcesso::Sessao, p);
}

// Moves the station's printer settings to their new places. The budget printer is the model for
// service budgets and the DAV printer for service orders; the other five printers take their names
// from the old "Impressoras" section and have the preview switched on.
void TVXDatabaseManager::Correcao21()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase*, platform::TIBTransaction*) {
        LogDebug(QStringLiteral(
            "Inicialização: Configurando novas impressoras do Service (Orçamento e Ordem de serviços)"));
        NotificarProgresso(
            QStringLiteral("Configurando as impressoras do service (Orçamento e Ordem de serviço)..."));
        const std::shared_ptr<TLocalConfig> c = LocalConfig();
        const auto copiar = [](const TImpressoraDocumentoConfig& de, TImpressoraServiceConfig& para) {
            para.SetModelo(de.GetModelo());
            para.SetPorta(de.GetPorta());
            para.SetNomeImpPadrao(de.GetNomeImpPadrao());
            para.SetTipoComunicacao(de.GetTipoComunicacao());
            para.SetVelocidade(de.GetVelocidade());
            para.SetQtdeLinhasAvancar(de.GetQtdeLinhasAvancar());
            para.SetAtivarGuilhotina(de.GetAtivarGuilhotina());
        };
        copiar(c->ImpressoraOrcamento(), c->ImpressoraServiceOrcamentos());
        copiar(c->ImpressoraDAV(), c->ImpressoraServiceOS());
        // A key that the station lacks gives an empty printer name.
        const auto antiga = [&c](const QString& chave) {
            return c->ReadString(QStringLiteral("Impressoras.") + chave, QString());
        };
        c->ImpressoraRelatorios().SetNomeImpPadrao(antiga(QStringLiteral("Relatorios")));
        c->ImpressoraRelatorios().SetPreVisualizar(true);
        c->ImpressoraBloquetos().SetNomeImpPadrao(antiga(QStringLiteral("Bloquetos")));
        c->ImpressoraBloquetos().SetPreVisualizar(true);
        c->ImpressoraComandas().SetNomeImpPadrao(antiga(QStringLiteral("Comandas")));
        c->ImpressoraComandas().SetPreVisualizar(true);
        c->ImpressoraNotaFiscal().SetNomeImpPadrao(antiga(QStringLiteral("NotaFiscal")));
        c->ImpressoraNotaFiscal().SetPreVisualizar(true);
        c->ImpressoraEtiquetaCodBarra().SetNomeImpPadrao(antiga(QStringLiteral("EtiquetaCodBarra")));
        c->ImpressoraEtiquetaCodBarra().SetPreVisualizar(true);
        // Must come after the five names have been read, as they all live in this section.
        c->EraseSection(QStringLiteral("Impressoras"));
        LogDebug(QStringLiteral("Inicialização: Configuração das impressoras do service (Orçamento e Ordem de "
                                "serviço) efetuadas com sucesso"));
    };
    Executar(21, TAcesso::Administrador, p);
}

void TVXDatabaseManager::Correcao29()
{
    ApagarPrograma(
        29, {QStringLiteral("ATLZ_CUSTO_MED")},
        QStringLiteral("Apagando permissoes nao usadas, para cálculo de custo medio no cadastro de produtos..."),
        QStringLiteral(
            "Inicialização: Apagando permissoes nao usadas, para cálculo de custo medio no cadastro de produtos..."));
}

void TVXDatabaseManager::Correcao23()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase*, platform::TIBTransaction*) {
        NotificarProgresso(
            QStringLiteral("Configurando as impressoras para Pdf/Email (Pedidos, serviços e orçamentos)..."));
        const std::shared_ptr<TLocalConfig> c = LocalConfig();
        // The source is generic because the calls below pass printers of different classes,
        // document and service ones. It only needs a default printer name and a preview flag.
        const auto copiar = [](const auto& de, TImpressoraSomenteGravacaoConfig& para) {
            para.SetNomeImpPadrao(de.GetNomeImpPadrao());
            para.SetPreVisualizar(de.GetPreVisualizar());
        };
        copiar(c->ImpressoraOrcamento(), c->ImpressoraOrcamentoPdfEmail());
        copiar(c->ImpressoraDAV(), c->ImpressoraDAVPdfEmail());
        copiar(c->ImpressoraPreVenda(), c->ImpressoraPreVendaPdfEmail());
        // The service printers, here and in the next call, hold what correction 21 put in them, so
        // 21 has to come earlier in OrdemCorrecoes.
        copiar(c->ImpressoraServiceOrcamentos(), c->ImpressoraServiceOrcamentosPdfEmail());
        copiar(c->ImpressoraServiceOS(), c->ImpressoraServiceOSPdfEmail());
        LogDebug(QStringLiteral("Inicialização: Configuração das impressoras para Pdf/Email (Pedidos, serviços e "
                                "orçamentos) efetuadas com sucesso"));
    };
    Executar(23, TAcesso::Administrador, p);
}

// Renames two permissions, each by copying the flags to the new program and then deleting the old
// one: SOLIC_CPR_REJEI goes to SOLIC_CPR_RECUS and REJEIT_PED_COMP to RECUS_PED_COMP. Both renames
// share one transaction, so an error in the second also undoes the first.
void TVXDatabaseManager::Correcao22()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral("Renomeando a permissão de rejeição da solicitação de compra..."));
        LogDebug(QStringLiteral("Inicialização: Renomeando a permissão de rejeição da solicitação de compra"));
        ExecutarBloco(db, tr,
                      BlocoCopiaPermissoes(
                          QStringLiteral("  where acodprograma = 'SOLIC_CPR_REJEI'"),
                          QStringLiteral("    where acodusuario = :acodusuario and acodprograma = 'SOLIC_CPR_RECUS';")));
        ExecutarComando(db, tr, ProgramaApagado(QStringLiteral("SOLIC_CPR_REJEI")));
        ExecutarBloco(db, tr,
                      BlocoCopiaPermissoes(
                          QStringLiteral("  where acodprograma = 'REJEIT_PED_COMP'"),
                          QStringLiteral("    where acodusuario = :acodusuario and acodprograma = 'RECUS_PED_COMP';")));
        ExecutarComando(db, tr, ProgramaApagado(QStringLiteral("REJEIT_PED_COMP")));
    };
    // Set without a jaAplicada step, so a later start shows only this closing message.
    p.fim = [this] { FimPermissoes(*this); };
    Executar(22, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao24()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(
            QStringLiteral("Apagando permissoes nao usadas, para lancamento de nf de entrada sem pedido..."));
        LogDebug(QStringLiteral(
            "Inicialização: Apagando permissoes nao usadas, para lançamento de nf de entrada sem pedido..."));
        ExecutarComando(db, tr, ProgramaApagado(QStringLiteral("LAN_NFENT_S_PED")));
    };
    p.fim = [this] { FimPermissoes(*this); };
    Executar(24, TAcesso::Sessao, p);
}

// Changes notas.pedido_id from the purchase order's number to its ID. For an order with ID 812 and
// number 45, an incoming note holding 45 ends with 812.
void TVXDatabaseManager::Correcao25()
{
    TPassos p;
    // One transaction for every row: an interrupted run leaves no note half relinked, so a
    // run again (which reads order numbers from pedido_id) never mistakes an order's ID for
    // another order's number.
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral(
            "Obtendo dados para iniciar processamento de vinculação do pedido de compra com as nfs..."));
        platform::TIBSQL pares(db, tr);
        // The join compares pedido_id with pedidos.numero, so it reads the column in its old
        // meaning. It takes notes of type E and orders of type C only; a note whose number matches
        // no such order keeps its value.
        pares.SetSQL(QStringList{QStringLiteral("select "),
                                 QStringLiteral(" distinct n.id nota_id, p.id pedido_id, n.pedido_id pedido_id_nf "),
                                 QStringLiteral("from "), QStringLiteral(" notas n "),
                                 QStringLiteral(" inner join pedidos p on (n.pedido_id = p.numero) "),
                                 QStringLiteral("where "), QStringLiteral(" n.tipo = 'E' and "),
                                 QStringLiteral(" n.pedido_id is not null and "), QStringLiteral(" p.tipo = 'C' ")}
                         .join(u'\n'));
        // The pairs are read to the end before the first update, because the updates change the
        // very column the join depends on.
        std::vector<std::pair<int, int>> linhas; // nota_id, pedido_id
        for (pares.ExecQuery(); !pares.Eof(); pares.Next())
            linhas.emplace_back(pares.Field(0).toInt(), pares.Field(1).toInt());
        pares.Close();
        platform::TIBSQL vincular(db, tr);
        vincular.SetSQL(QStringLiteral("update notas set pedido_id = :pedido_id where id = :nota_id"));
        const int total = static_cast<int>(linhas.size());
        for (int i = 0; i < total; ++i) {
            // Tested before each row. The exception makes Executar roll back both the links made
            // so far and the claim, so a cancelled run starts from the beginning next time.
            if (m_cancelado)
                throw ECorrecaoCancelada(QStringLiteral("Operação cancelada"));
            vincular.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(linhas[i].second);
            vincular.ParamByName(QStringLiteral("nota_id")).SetAsInteger(linhas[i].first);
            vincular.ExecQuery();
            NotificarProgresso(QStringLiteral("Registros processados: %1/%2").arg(i + 1).arg(total));
        }
        NotificarProgresso(QStringLiteral("Commitando..."));
    };
    Executar(25, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao26()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral("Criando sequencia de uso exclusivo do pedido de compra"));
        const QString empresa = EmpresaAtual();
        platform::TIBSQL q(db, tr);
        // The current company's counter, not the first row of any company.
        q.SetSQL(QStringLiteral("select u.ult_pedido_compra from ultimos_numeros u where u.acodempresa = :acodempresa"));
        q.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        q.ExecQuery();
        // A company without a row, or with a Null counter, passes 0 on to the sequence.
        const int ultimo = q.Eof() ? 0 : Inteiro(q.Field(0));
        q.Close();
        // Created on the correction's database and transaction, and not on the connection's
        // default ones, so that it works beside the claim.
        TSequencias::CreateWith(db, tr)->ObterValorSequencia(kSeqPedidosCompra, empresa, ultimo);
    };
    Executar(26, TAcesso::Sessao, p);
}

// Null has its own test because "aembalagem = 0" is not true for it. Quantities other than 0 are
// kept.
void TVXDatabaseManager::Correcao27()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral("Corrigindo a quantidade da embalagem no cadastro de produtos"));
        ExecutarComando(db, tr,
                 QStringLiteral("update produtos p set p.aembalagem = 1 where p.aembalagem is null or p.aembalagem = 0"));
    };
    Executar(27, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao30()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(
            QStringLiteral("Corrigindo o indicador do intermediador e presença dos pedidos com valor indefinido"));
        // A validity of 400 becomes 365; exactly 365 or Null stays. The two updates after it fill
        // Nulls only, so an indicator that was set by a user is kept.
        ExecutarComando(db, tr, QStringLiteral("update pedidos p set p.validade = 365 where p.validade > 365"));
        ExecutarComando(db, tr, QStringLiteral("update pedidos p set p.ind_intermed = '0' where p.ind_intermed is null"));
        ExecutarComando(db, tr, QStringLiteral("update pedidos p set p.ind_pres = 1 where p.ind_pres is null"));
    };
    Executar(30, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao31()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase*, platform::TIBTransaction*) {
        NotificarProgresso(QStringLiteral("Refazendo as definições das colunas da ferramenta de Sugestao de compras e "
                                          "Consulta de produtos"));
        // Deleting a file is outside the transaction. If the second deletion fails, the claim is
        // undone but the first file stays deleted, and the next run simply passes over it.
        ApagarArquivoDoPrograma(QStringLiteral("DlgFerramentaCalcSugestaoCompra.col"));
        ApagarArquivoDoPrograma(QStringLiteral("ConAvanProdutos.col"));
    };
    Executar(31, TAcesso::Sessao, p);
}

// Deletes a file that correction 31 deletes as well. Having its own number makes it happen once
// more for a database where 31 is already recorded.
void TVXDatabaseManager::Correcao32()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase*, platform::TIBTransaction*) {
        NotificarProgresso(QStringLiteral("Refazendo as definições das colunas da ferramenta de Sugestao de compras e "
                                          "Consulta de produtos"));
        ApagarArquivoDoPrograma(QStringLiteral("DlgFerramentaCalcSugestaoCompra.col"));
    };
    Executar(32, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao33()
{
    TPassos p;
    p.trabalho = [this](platform::TIBDatabase*, platform::TIBTransaction*) {
        NotificarProgresso(QStringLiteral("Refazendo as definições das colunas consulta de contas a pagar"));
        ApagarArquivoDoPrograma(QStringLiteral("ConPagamentos.col"));
    };
    Executar(33, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao34()
{
    TPassos p;
    // A database made before a receipt wrote its titles and payments in tables of their own
    // lacks them, the index that finds a title by document and split, and the till movement's
    // link to the run that wrote it. They are made from
    // the schema's own statements, so they are what a new database has; what is there
    // already is left as it is.
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral("Criando as tabelas dos títulos e pagamentos dos recebimentos..."));
        // Gives both tables, each followed by its indexes, in an order in which they can be
        // created.
        QList<TObjetoEsquema> objetos = ObjetosDoEsquema(
            QStringLiteral("301_caixa_registros.sql"),
            {QStringLiteral("CAIXA_SESSAO_REC_TITULOS"), QStringLiteral("CAIXA_SESSAO_REC_PGTOS")}, {});
        // No table is asked for here, only two indexes on one that the database is expected to
        // have.
        objetos.append(ObjetosDoEsquema(QStringLiteral("245_contasreceber.sql"), {},
                                        {QStringLiteral("IDX_CONTASRECEBER_DOCUMENTO"), QStringLiteral("IDX_CONTASRECEBER_DOC_INVERTIDO")}));
        for (const TObjetoEsquema& objeto : objetos) {
            // Checked object by object: a database that has a table but lacks one of its indexes
            // gets just that index.
            if (ExisteNoBanco(db, tr, objeto))
                continue;
            LogDebug(QStringLiteral("Inicialização: Criando %1").arg(objeto.nome));
            ExecutarBloco(db, tr, objeto.ddl);
        }
        // The receipt names the operator through the run that wrote each till movement.
        if (!ColunaNoBanco(db, tr, QStringLiteral("MOVCAIXA"), QStringLiteral("ATTACHMENT_ID"))) {
            LogDebug(QStringLiteral("Inicialização: Criando MOVCAIXA.ATTACHMENT_ID"));
            ExecutarBloco(db, tr, QStringLiteral("ALTER TABLE MOVCAIXA ADD ATTACHMENT_ID INTEGER"));
        }
        // Run without looking whether the trigger exists, so the script's statement has to be one
        // that also works over an existing trigger, as CREATE OR ALTER does. It comes after the
        // column, which by then exists in either case.
        ExecutarBloco(db, tr, GatilhoDoEsquema(QStringLiteral("300_caixa.sql"), QStringLiteral("MOVCAIXA_BI_ATTACHMENT")));
    };
    Executar(34, TAcesso::Sessao, p);
}

void TVXDatabaseManager::Correcao35()
{
    TPassos p;
    // The till's closing report reads the card payments of the advances and, for each payable
    // paid at the till, its supplier and document; a database made before lacks them. The
    // table is made from the schema's own statements; what is there already is left as it is.
    p.trabalho = [this](platform::TIBDatabase* db, platform::TIBTransaction* tr) {
        NotificarProgresso(QStringLiteral("Criando a tabela dos pagamentos dos adiantamentos..."));
        for (const TObjetoEsquema& objeto :
             ObjetosDoEsquema(QStringLiteral("301_caixa_registros.sql"), {QStringLiteral("ADIANTAMENTOS_PGTOS")}, {})) {
            if (ExisteNoBanco(db, tr, objeto))
                continue;
            LogDebug(QStringLiteral("Inicialização: Criando %1").arg(objeto.nome));
            ExecutarBloco(db, tr, objeto.ddl);
        }
        // Names and types go into the DDL as text, since a statement's parameters can stand only
        // for values. They are constants of this table, not input.
        const std::pair<const char*, const char*> colunas[] = {{"FORNECEDOR_ID", "INTEGER"}, {"DOCUMENTO", "VARCHAR(30)"}};
        for (const auto& [coluna, tipo] : colunas) {
            // Each column is tested by itself, so a database that already has one of them gets
            // only the other.
            if (ColunaNoBanco(db, tr, QStringLiteral("CONTASPAGAR"), QLatin1String(coluna)))
                continue;
            LogDebug(QStringLiteral("Inicialização: Criando CONTASPAGAR.%1").arg(QLatin1String(coluna)));
            ExecutarBloco(db, tr, QStringLiteral("ALTER TABLE CONTASPAGAR ADD %1 %2").arg(QLatin1String(coluna), QLatin1String(tipo)));
        }
    };
    Executar(35, TAcesso::Sessao, p);
}

// ---- start-up --------------------------------------------------------------------------

void VerificarBancoNaInicializacao(TConnection& connection)
{
    // Lives for this call alone; its session and its list of applied numbers end with it.
    TVXDatabaseManager manager(connection);
    const bool permite = LocalConfig()->GetPermiteVersaoDiferente();
    LogDebug(QStringLiteral("Inicialização: Verificando versão do banco de dados. PermiteVersaoDiferente = ") +
             (permite ? QStringLiteral("True") : QStringLiteral("False")));
    // Has to come first: it raises when the version is refused, and then no correction touches the
    // database or the station.
    manager.VerificarVersao(permite);
    manager.ConfigurarImpressorasCaixa();
    manager.CorrigirProblemas();
}

} // namespace data
