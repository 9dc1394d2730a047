/*
 * Draws, reads and sets the running numbers of documents, lots and other records, kept as rows in
 * database tables. Counters per company sit in columns of ultimos_numeros, those per series and
 * environment in a table for each document type, and named sequences go through a stored
 * procedure. A draw adds and reads in one UPDATE ... RETURNING; when a company or series row is
 * missing it is created and the statement runs again. An increment of 0 or less only reads the
 * last number. The transaction is started on demand but not committed here, so its owner decides
 * whether a drawn number stands.
 */
#include "data/Sequencias.h"

#include <QRegularExpression>
#include <QStringList>
#include <exception>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/EsperaBloqueios.h"
#include "data/NFCeConfig.h"
#include "data/StoredProcs.h"
#include "platform/Database.h"
#include "platform/DbTypes.h"
#include "platform/IBSQL.h"

namespace data {

namespace {

// A counter per environment and series.
struct TContador
{
    // Both names are put into the statement text as they are, and coluna also serves as the name
    // of the parameter that carries the value.
    QString tabela;
    QString coluna;
    QString falhaAlterar; // the setter's message when the row vanished
};

const QString kFalhaGerar = QStringLiteral("Falha ao gerar número da nota");

// Columns a new company row of ultimos_numeros gets, each with 0.
const QStringList& ColunasUltimosNumeros()
{
    // A new company row names each of these columns with 0. A counter column added to the table
    // but not here is left to the table's default, and the draws and reads then take a null as 0.
    static const QStringList colunas{
        QStringLiteral("ult_categoria"),        QStringLiteral("ult_classe"),
        QStringLiteral("ult_cliente"),          QStringLiteral("ult_estacao"),
        QStringLiteral("ult_fatura"),           QStringLiteral("ult_form_nf"),
        QStringLiteral("ult_fornecedor"),       QStringLiteral("ult_nota"),
        QStringLiteral("ult_pedido_compra"),    QStringLiteral("ult_pedido_venda"),
        QStringLiteral("ult_produto"),          QStringLiteral("ult_romaneio"),
        QStringLiteral("ult_selo_fiscal"),      QStringLiteral("ult_setor"),
        QStringLiteral("ult_subclasse"),        QStringLiteral("ult_usuario"),
        QStringLiteral("ult_vendedor"),         QStringLiteral("ult_cupom"),
        QStringLiteral("ult_nfe"),              QStringLiteral("ult_num_lote"),
        QStringLiteral("ult_prop_veiculo"),     QStringLiteral("ult_veiculo"),
        QStringLiteral("ult_cond_veiculo"),     QStringLiteral("ult_mdfe"),
        QStringLiteral("ult_pedido_os"),        QStringLiteral("ult_pedido_orcamento"),
        QStringLiteral("ult_service_os"),       QStringLiteral("ult_service_orcamento")};
    return colunas;
}

QString InsertEmpresa()
{
    const QStringList& colunas = ColunasUltimosNumeros();
    // The column list and the zeros are made from the same list, so their number cannot differ.
    // For two columns a and b the text is "(acodempresa, a, b) values (:acodempresa, 0, 0)".
    return QStringLiteral("insert into ultimos_numeros (acodempresa, %1) values (:acodempresa%2)")
        .arg(colunas.join(QStringLiteral(", ")), QStringLiteral(", 0").repeated(colunas.size()));
}

// The column name goes into the statement's text.
void ChecarColuna(const QString& coluna)
{
    // A column name cannot be bound as a parameter, so its form is checked before any SQL is
    // built. It starts with a letter and goes on with letters, digits, "_" or "$": "ult_nota"
    // passes, "ult nota" and an empty name throw.
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identificador.match(coluna).hasMatch())
        throw core::EArgumentoInvalido(QStringLiteral("Nome de coluna inválido: \"%s\""), coluna);
}

// The model code fills the "%.2d" of the message; a code that is not a number goes in as
// it is.
QString MensagemModelo(const QString& formato, const QString& modelo)
{
    // Model "7" appears as "07" in the message. For "AB" the conversion fails, so the placeholder
    // becomes %s in a copy of the format and the text goes in unchanged.
    bool numero = false;
    const int codigo = modelo.trimmed().toInt(&numero);
    if (numero)
        return core::Format(formato, codigo);
    return core::Format(QString(formato).replace(QStringLiteral("%.2d"), QStringLiteral("%s")), modelo);
}

QString CodigoLote(const core::Variant& codEmpresa)
{
    // Without a company the lot sequences are kept under company "1", so a null and an empty code
    // share one counter with it.
    return codEmpresa.isNull() || codEmpresa.isEmpty() ? QStringLiteral("1") : codEmpresa.toString();
}

// One statement of the counters, run in the sequences' transaction (started when not
// active). Its text is prepared once per connection (the connection's statement cache).
class TComando
{
public:
    TComando(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const QString& sql)
        : m_sql(database, transaction)
    {
        m_sql.SetSQL(sql);
    }

    platform::TParam& Param(const QString& name) { return m_sql.ParamByName(name); }

    void Executar()
    {
        // Starting here lets the first statement open the transaction and the later ones join it.
        // The parameters keep their values between runs, which lets the callers create a missing
        // row and call Executar again on the same update.
        platform::TIBTransaction* transaction = m_sql.Transaction();
        if (transaction && !transaction->InTransaction())
            transaction->StartTransaction();
        m_sql.ExecQuery();
    }
    // After an UPDATE ... RETURNING: whether it met the row (the value it returns then).
    bool Alterou() const { return m_sql.RowsAffected() > 0; }
    // After a SELECT: whether it found no row.
    bool Vazio() const { return m_sql.Eof(); }
    // Eof is tested first, since without a row there is no field to look at. Valor builds on this
    // and gives 0 both for a missing row and for a null counter, so callers that must tell the two
    // apart ask Vazio or Alterou.
    bool Nulo() const { return m_sql.Eof() || m_sql.Field(0).isNull() || m_sql.Field(0).isEmpty(); }
    // The first column of the row; a null counter counts as 0.
    int Valor() const { return Nulo() ? 0 : m_sql.Field(0).toInt(); }

private:
    platform::TIBSQL m_sql;
};

// Inserts a counter row the draw did not find. When another station inserted it first,
// its key makes this insert fail: the row exists and the caller goes on with it. The error
// is kept for the case where that row is still uncommitted (this transaction did not
// wait), so that the caller reports that conflict rather than a vanished row.
std::exception_ptr InserirContador(TComando& insert)
{
    // Only a unique violation means that the row already exists. Any other database error goes
    // straight to the caller, and a null return means the row was inserted here.
    try {
        insert.Executar();
    } catch (const platform::EDatabaseError& e) {
        if (!e.IsUniqueViolation())
            throw;
        return std::current_exception();
    }
    return nullptr;
}

// Does not return: it raises either the kept collision or the given message. The callers rely on
// this and have no code of their own for a missing row after it.
void FalharSemLinha(const std::exception_ptr& colisao, const QString& mensagem)
{
    if (colisao)
        std::rethrow_exception(colisao);
    throw core::Exception(mensagem);
}

const TContador& ContadorNFe()
{
    // Built on the first call and kept for the life of the program, so the reference stays valid
    // for the callers that pass it on.
    static const TContador contador{QStringLiteral("ultimos_numeros_nfe"), QStringLiteral("num_nota"),
                                    QStringLiteral("Falha ao atualizar o número do NF-e")};
    return contador;
}

const TContador& ContadorNFCe()
{
    static const TContador contador{QStringLiteral("ultimos_numeros_nfce"), QStringLiteral("num_nota"),
                                    QStringLiteral("Falha ao atualizar o número da nota")};
    return contador;
}

const TContador& ContadorMDFe()
{
    static const TContador contador{QStringLiteral("ultimos_numeros_mdfe"), QStringLiteral("num_doc"),
                                    QStringLiteral("Falha ao atualizar o número do MDF-e")};
    return contador;
}

void ChaveSerie(TComando& comando, int serie, int ambiente)
{
    // Every statement on a series counter uses these two markers, so the select, the updates and
    // the insert all address the same row.
    comando.Param(QStringLiteral("ambiente")).SetAsInteger(ambiente);
    comando.Param(QStringLiteral("num_serie")).SetAsInteger(serie);
}

std::exception_ptr InserirSerie(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                const TContador& contador, int serie, int ambiente, int valor)
{
    // %2 is used for the column and again for its marker, giving "(ambiente, num_serie, num_nota)
    // values (:ambiente, :num_serie, :num_nota)" for the NF-e. Draws and reads pass 0 as the
    // value, while AlterarSerie passes the number to be stored.
    TComando insert(database, transaction,
                    QStringLiteral("insert into %1 (ambiente, num_serie, %2) values (:ambiente, :num_serie, :%2)")
                        .arg(contador.tabela, contador.coluna));
    ChaveSerie(insert, serie, ambiente);
    insert.Param(contador.coluna).SetAsInteger(valor);
    return InserirContador(insert);
}

// A draw advances the counter and reads it in one statement; only a missing row costs
// more: it is created at 0 and the draw runs again.
int SortearSerie(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const TContador& contador,
                 int serie, int ambiente, int incremento)
{
    // With the counter at 41, an increment of 1 returns 42. An increment of 3 returns 44, the last
    // of the numbers 42 to 44 that the caller may use.
    if (incremento > 0) {
        // A null counter counts as 0: null + n would stay null for ever.
        TComando update(database, transaction,
                        core::Format(QStringLiteral("update %0:s set %1:s = coalesce(%1:s, 0) + :incremento "
                                                    "where ambiente = :ambiente and num_serie = :num_serie "
                                                    "returning %1:s"),
                                     contador.tabela, contador.coluna));
        ChaveSerie(update, serie, ambiente);
        update.Param(QStringLiteral("incremento")).SetAsInteger(incremento);
        Esperando(transaction, [&update] { update.Executar(); });
        if (update.Alterou())
            return update.Valor();
        // A waiting transaction may find the other station's new row still unseen after its
        // insert failed: that station's transaction was rolled back, or the engine ended a
        // wait between the two inserts as a deadlock. Its key is free again or about to be
        // committed, so the creation is tried again a few times.
        const int vezes = transaction && EsperaBloqueios(*transaction) ? 3 : 1;
        // For a new series the row is inserted with 0 and the update is run again, so an increment
        // of 1 returns 1. The loop goes round only after a collision and while tries are left.
        // Otherwise FalharSemLinha throws, which is what ends it.
        for (int vez = 1;; ++vez) {
            const std::exception_ptr colisao = InserirSerie(database, transaction, contador, serie, ambiente, 0);
            Esperando(transaction, [&update] { update.Executar(); });
            if (update.Alterou())
                return update.Valor();
            if (vez >= vezes || !colisao)
                FalharSemLinha(colisao, kFalhaGerar);
        }
    }

    // Reading takes this path and leaves an existing counter untouched. A missing row is created
    // with 0 and read back, so a series never used returns 0.
    TComando select(database, transaction,
                    core::Format(QStringLiteral("select %s from %s where ambiente = :ambiente and num_serie = :num_serie"),
                                 contador.coluna, contador.tabela));
    ChaveSerie(select, serie, ambiente);
    select.Executar();
    if (!select.Vazio())
        return select.Valor();
    const std::exception_ptr colisao = InserirSerie(database, transaction, contador, serie, ambiente, 0);
    select.Executar();
    // The insert collided, yet the other station's row cannot be seen from this transaction.
    // Returning 0 here would pass for a real counter, so the collision is raised.
    if (select.Vazio() && colisao)
        std::rethrow_exception(colisao);
    return select.Valor();
}

void AlterarSerie(platform::TIBDatabase* database, platform::TIBTransaction* transaction, const TContador& contador,
                  int serie, int ambiente, int valor)
{
    // %0:s and %1:s pick the arguments by position, because the column is needed twice: as the
    // column set and as the name of its marker.
    TComando update(database, transaction,
                    core::Format(QStringLiteral("update %0:s set %1:s = :%1:s where ambiente = :ambiente and num_serie = :num_serie"),
                                 contador.tabela, contador.coluna));
    ChaveSerie(update, serie, ambiente);
    update.Param(contador.coluna).SetAsInteger(valor);
    Esperando(transaction, [&update] { update.Executar(); });
    if (update.Alterou())
        return;
    // No row: created with the value.
    const std::exception_ptr colisao = InserirSerie(database, transaction, contador, serie, ambiente, valor);
    // An insert without a collision has already stored the wanted value, so no further update is
    // needed.
    if (!colisao)
        return;
    // The row now belongs to another station's insert and holds that station's value, so the
    // update runs again to put this one over it. If it still meets no row, the collision is what
    // gets reported.
    Esperando(transaction, [&update] { update.Executar(); });
    if (!update.Alterou())
        FalharSemLinha(colisao, contador.falhaAlterar);
}

// Creates the company's row of ultimos_numeros with every counter 0 when there is none.
// Returns the unique violation of a row another station created (see InserirContador).
std::exception_ptr LinhaEmpresa(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                const QString& codEmpresa)
{
    // rdb$database has exactly one row, so the select returns one row when the company exists and
    // none otherwise. Looking first avoids a failing insert in the usual case where the row is
    // there.
    TComando existe(database, transaction,
                    QStringLiteral("select 1 from rdb$database where exists "
                                   "(select 1 from ultimos_numeros where acodempresa = :acodempresa)"));
    existe.Param(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
    existe.Executar();
    if (!existe.Vazio())
        return nullptr;
    // A null result therefore covers two cases, a row that was already visible and one inserted
    // now. In both the caller can run its statement again and expect to meet the row.
    TComando insert(database, transaction, InsertEmpresa());
    insert.Param(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
    return InserirContador(insert);
}

} // namespace

// The number is padded to two digits, so cash desk 3 uses the sequence "caixa_03". The padded name
// is the key under which the sequence is found, so the format must not change.
QString SequenciaCaixa(int caixa)
{
    return core::Format(QStringLiteral("caixa_%.2d"), caixa);
}

// The year is part of the name, which gives each year a sequence of its own: 2030 uses
// "contas_receber2030".
QString SequenciaContasReceber(int ano)
{
    return QStringLiteral("contas_receber") + core::Format(QStringLiteral("%.4d"), ano);
}

// ---- TSequencias ------------------------------------------------------------------------

ISequenciasPtr TSequencias::Create()
{
    return std::make_shared<TSequencias>();
}

ISequenciasPtr TSequencias::CreateWith(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    return std::make_shared<TSequencias>(database, transaction);
}

// The shared pointers keep the global database and its default transaction alive as long as this
// object. The raw pointers are taken from them, so the class must declare the anchors first:
// members are initialised in the order of their declaration, not of this list.
TSequencias::TSequencias()
    : m_databaseAnchor(Connection().SharedDatabase()),
      m_transactionAnchor(Connection().SharedDefaultTransaction()),
      m_database(m_databaseAnchor.get()),
      m_transaction(m_transactionAnchor.get())
{
}

// No anchor is set here, so the caller must keep both objects alive for as long as this one is
// used.
TSequencias::TSequencias(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
}

TSequencias::~TSequencias() = default;

std::shared_ptr<IConsulta> TSequencias::NovaConsulta() const
{
    // Made on the same database and transaction as the other statements, so a sequence advanced by
    // the procedure is kept or undone together with the counters.
    return ConsultaFactory()->NewConsultaOn(m_database, m_transaction);
}

// Works on the row of the current company, read anew at each call, so a change of company switches
// to other counters. With ult_nota at 100 and an increment of 2, 102 is stored and returned.
int TSequencias::ProximoUltimoNumero(const QString& coluna, int incremento)
{
    ChecarColuna(coluna);
    const QString codEmpresa = EmpresaAtual();

    if (incremento > 0) {
        TComando update(m_database, m_transaction,
                        core::Format(QStringLiteral("update ultimos_numeros set %0:s = coalesce(%0:s, 0) + :incremento "
                                                    "where acodempresa = :acodempresa returning %0:s"),
                                     coluna));
        update.Param(QStringLiteral("incremento")).SetAsInteger(incremento);
        update.Param(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
        Esperando(m_transaction, [&update] { update.Executar(); });
        if (update.Alterou())
            return update.Valor();
        // The update met no row, so the company's row is created with zeros and the same update
        // runs again. When it is still not met, FalharSemLinha raises the collision or the general
        // message, so the return below it always has a value drawn.
        const std::exception_ptr colisao = LinhaEmpresa(m_database, m_transaction, codEmpresa);
        Esperando(m_transaction, [&update] { update.Executar(); });
        if (!update.Alterou())
            FalharSemLinha(colisao, kFalhaGerar);
        return update.Valor();
    }

    TComando select(m_database, m_transaction,
                    core::Format(QStringLiteral("select %s from ultimos_numeros where acodempresa = :acodempresa"), coluna));
    select.Param(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
    select.Executar();
    if (!select.Vazio())
        return select.Valor();
    // A company without a row gets one on reading too, and the second select then finds its 0.
    const std::exception_ptr colisao = LinhaEmpresa(m_database, m_transaction, codEmpresa);
    select.Executar();
    if (select.Vazio() && colisao)
        std::rethrow_exception(colisao);
    return select.Valor();
}

// Sets the counter only while it still holds the expected value, with test and change in one
// statement, so a number drawn in between is not overwritten. With 10 stored, expecting 10 and
// setting 15 returns true. With 12 stored the same call returns false and leaves 12.
bool TSequencias::AlterarUltimoNumeroSe(const QString& coluna, int valor, int valorEsperado)
{
    ChecarColuna(coluna);
    const QString codEmpresa = EmpresaAtual();
    TComando update(m_database, m_transaction,
                    core::Format(QStringLiteral("update ultimos_numeros set %0:s = :valor "
                                                "where acodempresa = :acodempresa and coalesce(%0:s, 0) = :esperado"),
                                 coluna));
    update.Param(QStringLiteral("valor")).SetAsInteger(valor);
    update.Param(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
    update.Param(QStringLiteral("esperado")).SetAsInteger(valorEsperado);
    Esperando(m_transaction, [&update] { update.Executar(); });
    if (update.Alterou())
        return true;
    // The value differed, or the company has no row yet: made with every counter 0.
    const std::exception_ptr colisao = LinhaEmpresa(m_database, m_transaction, codEmpresa);
    // On a row just created each counter is 0, so this second run succeeds only when the expected
    // value is 0. On a row that was there already it repeats the same test.
    Esperando(m_transaction, [&update] { update.Executar(); });
    if (update.Alterou())
        return true;
    if (colisao)
        std::rethrow_exception(colisao);
    return false;
}

// Stores the value whatever the counter held, so it can also move it back, after which the numbers
// above it are drawn again. Callers that must not overwrite another station's draw have
// AlterarUltimoNumeroSe.
void TSequencias::AlterarUltimoNumero(const QString& coluna, int valor)
{
    ChecarColuna(coluna);
    const QString codEmpresa = EmpresaAtual();
    TComando update(m_database, m_transaction,
                    core::Format(QStringLiteral("update ultimos_numeros set %s = :valor where acodempresa = :acodempresa"),
                                 coluna));
    update.Param(QStringLiteral("valor")).SetAsInteger(valor);
    update.Param(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
    Esperando(m_transaction, [&update] { update.Executar(); });
    if (update.Alterou())
        return;
    // The created row holds 0 in every listed counter, so the update has to run once more to store
    // the value itself.
    const std::exception_ptr colisao = LinhaEmpresa(m_database, m_transaction, codEmpresa);
    Esperando(m_transaction, [&update] { update.Executar(); });
    if (!update.Alterou() && colisao)
        std::rethrow_exception(colisao);
}

int TSequencias::ObterValorSequencia(const QString& nome, const QString& codEmpresa, int incremento)
{
    // The lambda uses the query by reference, so the query is held in a local that lives until
    // Esperando returns.
    auto query = NovaConsulta();
    return Esperando(m_transaction, [&] { return SpObterValorSequencia(*query, codEmpresa, nome, incremento); });
}

int TSequencias::ProximoUltimoNumeroAlt(const QString& coluna, int naoUsado, int incremento)
{
    (void)naoUsado;
    return ProximoUltimoNumero(coluna, incremento);
}

// The environment comes from the general configuration. It is part of the counter's key, so
// changing that setting continues another number range of the same series.
int TSequencias::ProximoNumeroNFe(int serie, int incremento)
{
    return SortearSerie(m_database, m_transaction, ContadorNFe(), serie, Config().GetAmbiente(), incremento);
}

int TSequencias::ProximoNumeroNFeAmbiente(int serie, int ambiente, int incremento)
{
    return SortearSerie(m_database, m_transaction, ContadorNFe(), serie, ambiente, incremento);
}

// Takes the environment from the NFC-e settings instead of the general ones, so the two document
// types can be in different environments at the same time.
int TSequencias::ProximoNumeroNFCe(int serie, int incremento)
{
    return SortearSerie(m_database, m_transaction, ContadorNFCe(), serie, Config().GetNFCeConfig().GetAmbiente(), incremento);
}

int TSequencias::ProximoNumeroNFCeAmbiente(int serie, int ambiente, int incremento)
{
    return SortearSerie(m_database, m_transaction, ContadorNFCe(), serie, ambiente, incremento);
}

// Models "00", "01" and "37" use a column of the company's row and ignore series and environment.
// The models "55", "65" and "58" have a counter for each series and environment, and without a
// given environment the configured one is used. The comparison is exact, so "5" is refused with a
// message that shows it as "05".
int TSequencias::SortearModelo(const QString& modelo, int serie, std::optional<int> ambiente, int incremento)
{
    if (modelo == QLatin1String("00"))
        return ProximoUltimoNumero(QStringLiteral("ult_romaneio"), incremento);
    if (modelo == QLatin1String("01"))
        return ProximoUltimoNumero(QStringLiteral("ult_nota"), incremento);
    if (modelo == QLatin1String("37"))
        return ProximoUltimoNumero(QStringLiteral("ult_cupom"), incremento);
    if (modelo == QLatin1String("55"))
        return SortearSerie(m_database, m_transaction, ContadorNFe(), serie, ambiente ? *ambiente : Config().GetAmbiente(), incremento);
    if (modelo == QLatin1String("65"))
        return SortearSerie(m_database, m_transaction, ContadorNFCe(), serie, ambiente ? *ambiente : Config().GetNFCeConfig().GetAmbiente(), incremento);
    if (modelo == QLatin1String("58"))
        return SortearSerie(m_database, m_transaction, ContadorMDFe(), serie, ambiente ? *ambiente : Config().GetAmbiente(), incremento);
    throw core::EOperacaoInvalida(
        MensagemModelo(QStringLiteral("Sequencia p/ o Modelo de NF %.2d não implementado"), modelo));
}

int TSequencias::ProximoNumeroModelo(const QString& modelo, int serie, int incremento)
{
    return SortearModelo(modelo, serie, std::nullopt, incremento);
}

int TSequencias::ProximoNumeroModeloAmbiente(const QString& modelo, int serie, int ambiente, int incremento)
{
    return SortearModelo(modelo, serie, ambiente, incremento);
}

// Must map the models to the same counters as SortearModelo. If the two differed, a number set
// here would not be the one the next draw continues from.
void TSequencias::AlterarModelo(const QString& modelo, int serie, std::optional<int> ambiente, int valor)
{
    if (modelo == QLatin1String("00"))
        AlterarUltimoNumero(QStringLiteral("ult_romaneio"), valor);
    else if (modelo == QLatin1String("01"))
        AlterarUltimoNumero(QStringLiteral("ult_nota"), valor);
    else if (modelo == QLatin1String("37"))
        AlterarUltimoNumero(QStringLiteral("ult_cupom"), valor);
    else if (modelo == QLatin1String("55"))
        AlterarSerie(m_database, m_transaction, ContadorNFe(), serie, ambiente ? *ambiente : Config().GetAmbiente(), valor);
    else if (modelo == QLatin1String("65"))
        AlterarSerie(m_database, m_transaction, ContadorNFCe(), serie, ambiente ? *ambiente : Config().GetNFCeConfig().GetAmbiente(), valor);
    else if (modelo == QLatin1String("58"))
        AlterarSerie(m_database, m_transaction, ContadorMDFe(), serie, ambiente ? *ambiente : Config().GetAmbiente(), valor);
    else
        throw core::EOperacaoInvalida(
            MensagemModelo(QStringLiteral("Sequencia p/ o Modelo de Documento %.2d não implementado"), modelo));
}

void TSequencias::AlterarNumeroModelo(const QString& modelo, int serie, int valor)
{
    AlterarModelo(modelo, serie, std::nullopt, valor);
}

void TSequencias::AlterarNumeroModeloAmbiente(const QString& modelo, int serie, int ambiente, int valor)
{
    AlterarModelo(modelo, serie, ambiente, valor);
}

// The number is kept in the station's own record, which is not created here: a draw for an unknown
// station throws, while a read returns 0. With 9 stored, an increment of 1 returns 10.
int TSequencias::ProximoCupomEstacao(int estacao, int incremento)
{
    if (incremento > 0) {
        TComando update(m_database, m_transaction,
                        QStringLiteral("update estacoes set ult_cupom_nf = coalesce(ult_cupom_nf, 0) + :incremento "
                                       "where id = :id returning ult_cupom_nf"));
        update.Param(QStringLiteral("incremento")).SetAsInteger(incremento);
        update.Param(QStringLiteral("id")).SetAsInteger(estacao);
        Esperando(m_transaction, [&update] { update.Executar(); });
        if (!update.Alterou())
            throw core::Exception(kFalhaGerar);
        return update.Valor();
    }
    TComando select(m_database, m_transaction, QStringLiteral("select ult_cupom_nf from estacoes where id = :id"));
    select.Param(QStringLiteral("id")).SetAsInteger(estacao);
    select.Executar();
    return select.Valor();
}

// The lot counters are named sequences and not columns of ultimos_numeros, so their creation is
// left to the procedure behind ObterValorSequencia.
int TSequencias::ProximoLote(const QString& nome, const core::Variant& codEmpresa, int incremento)
{
    return ObterValorSequencia(nome, CodigoLote(codEmpresa), incremento);
}

// Only a value above 0 is stored. With 0 or less nothing is changed and the current number is
// returned, so this method cannot set a lot counter back to 0.
int TSequencias::AlterarLote(const QString& nome, const QString& mensagem, const core::Variant& codEmpresa, int valor)
{
    const QString codigo = CodigoLote(codEmpresa);
    // The increment of 0 leaves the number as it is. The call has to come first because the update
    // below only changes an existing row and throws the given message when there is none.
    const int atual = ObterValorSequencia(nome, codigo, 0); // creates the sequence when missing
    const QString condicao = QStringLiteral(" where nome = :nome and acodempresa = :acodempresa");
    if (valor > 0) {
        TComando update(m_database, m_transaction,
                        QStringLiteral("update tbl_sequencias set valor = :valor") + condicao +
                            QStringLiteral(" returning valor"));
        update.Param(QStringLiteral("valor")).SetAsInteger(valor);
        update.Param(QStringLiteral("nome")).SetAsString(nome);
        update.Param(QStringLiteral("acodempresa")).SetAsString(codigo);
        Esperando(m_transaction, [&update] { update.Executar(); });
        if (!update.Alterou())
            throw core::Exception(mensagem);
        return update.Valor();
    }
    TComando select(m_database, m_transaction, QStringLiteral("select valor from tbl_sequencias") + condicao);
    select.Param(QStringLiteral("nome")).SetAsString(nome);
    select.Param(QStringLiteral("acodempresa")).SetAsString(codigo);
    select.Executar();
    // When the row cannot be read or holds null, the number the procedure reported above is used
    // instead.
    if (select.Nulo())
        return atual;
    return select.Valor();
}

// The three lot draws differ only in the sequence name, so each document type counts its lots
// separately within a company.
int TSequencias::ProximoLoteNFe(const core::Variant& codEmpresa, int incremento)
{
    return ProximoLote(kSeqLoteNFe, codEmpresa, incremento);
}

int TSequencias::ProximoLoteNFCe(const core::Variant& codEmpresa, int incremento)
{
    return ProximoLote(kSeqLoteNFCe, codEmpresa, incremento);
}

int TSequencias::ProximoLoteMDFe(const core::Variant& codEmpresa, int incremento)
{
    return ProximoLote(kSeqLoteMDFe, codEmpresa, incremento);
}

// The setter must use the same sequence name as ProximoLoteNFe, so that the next draw continues
// from the value set here. The message is raised only when the update meets no row.
int TSequencias::AlterarLoteNFe(const core::Variant& codEmpresa, int valor)
{
    return AlterarLote(kSeqLoteNFe, QStringLiteral("Falha ao gerar número do lote da NF-e"), codEmpresa, valor);
}

int TSequencias::AlterarLoteNFCe(const core::Variant& codEmpresa, int valor)
{
    return AlterarLote(kSeqLoteNFCe, QStringLiteral("Falha ao gerar número do lote da NFC-e"), codEmpresa, valor);
}

int TSequencias::AlterarLoteMDFe(const core::Variant& codEmpresa, int valor)
{
    return AlterarLote(kSeqLoteMDFe, QStringLiteral("Falha ao gerar número do lote da MDF-e"), codEmpresa, valor);
}

} // namespace data
