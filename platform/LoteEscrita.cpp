/*
 * Queues the writes of a transaction and sends runs of them to the server together, each group as
 * one EXECUTE BLOCK statement. ExecutarEscrita offers a write to Adiar, which captures its text,
 * types and values, or runs it at once when it is refused. Enviar takes the whole queue and walks
 * it in order: TamanhoBloco picks how many runs go next, Bloco finds or builds their block text,
 * and EnviarBloco binds and runs it. A single run, or a block that raised, goes through EnviarUm
 * instead. TLoteEscrita counts the open batches on the transaction.
 */
#include "platform/LoteEscrita.h"

#include <ibase.h>

#include <utility>

#include "platform/Database.h"
#include "platform/FbClient.h"

namespace platform {

namespace {

// A block's size limits, well inside the engine's: its text (64 KB), its input message
// (64 KB) and the contexts of one request (255).
constexpr size_t kMaximoExecucoes = 32;
constexpr int kMaximoMarcadores = 1000;
constexpr int kMaximoBytes = 32000;
// Compared with an estimate in QString characters, made before the text exists, not with encoded
// bytes.
constexpr int kMaximoTexto = 40000;

// An unlisted set gives the empty text, which makes Declaracao refuse the parameter and so keeps
// the whole statement out of the queue.
QString NomeConjunto(unsigned charSet)
{
    switch (charSet) {
    case fb::CsNone: return QStringLiteral("NONE");
    case fb::CsOctets: return QStringLiteral("OCTETS");
    case fb::CsAscii: return QStringLiteral("ASCII");
    case fb::CsUnicodeFss: return QStringLiteral("UNICODE_FSS");
    case fb::CsUtf8: return QStringLiteral("UTF8");
    case fb::CsIso8859_1: return QStringLiteral("ISO8859_1");
    case fb::CsWin1252: return QStringLiteral("WIN1252");
    default: return {};
    }
}

// The scale counts decimals as a negative number: a SQL_LONG of scale -2 becomes NUMERIC(9,2), one
// of scale 0 stays INTEGER.
QString Numerico(const char* inteiro, int digitos, int scale)
{
    return scale < 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(digitos).arg(-scale) : QString::fromLatin1(inteiro);
}

// The parameter's type as a block declares it; empty when a block cannot.
QString Declaracao(const InputParamInfo& tipo)
{
    switch (tipo.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        const QString conjunto = NomeConjunto(tipo.charSet);
        if (conjunto.isEmpty())
            return {};
        const int porCaractere = tipo.charSet == fb::CsOctets ? 1 : fb::BytesPerChar(tipo.charSet);
        // The length is in bytes but a declaration counts characters: 40 bytes at 4 per character
        // give VARCHAR(10). The inner qMax prevents a division by zero, the outer one a declared
        // length of zero.
        const unsigned caracteres = qMax(1u, tipo.length / static_cast<unsigned>(qMax(1, porCaractere)));
        return QStringLiteral("%1(%2) CHARACTER SET %3")
            .arg(tipo.type == SQL_TEXT ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR"))
            .arg(caracteres)
            .arg(conjunto);
    }
    case SQL_SHORT: return Numerico("SMALLINT", 4, tipo.scale);
    case SQL_LONG: return Numerico("INTEGER", 9, tipo.scale);
    case SQL_INT64: return Numerico("BIGINT", 18, tipo.scale);
    case SQL_FLOAT: return QStringLiteral("FLOAT");
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QStringLiteral("DOUBLE PRECISION");
    case SQL_TIMESTAMP: return QStringLiteral("TIMESTAMP");
    case SQL_TYPE_DATE: return QStringLiteral("DATE");
    case SQL_TYPE_TIME: return QStringLiteral("TIME");
    case SQL_BOOLEAN: return QStringLiteral("BOOLEAN");
    // Anything else, blobs among them, has no declaration here, so a statement using it is run
    // directly.
    default: return {};
    }
}

constexpr size_t kMaximoPeriodo = 4;
// Block texts kept per transaction: past them, runs go in the blocks already made or alone,
// and the attachment's statement cache keeps room for the rest of the program.
constexpr qsizetype kMaximoFormas = 40;

// The run is numbered from the start of its block, not of the queue, so the same texts give the
// same block wherever they stand and the prepared one can be reused.
QString NomeParametro(size_t execucao, int marcador)
{
    return QStringLiteral("P%1_%2").arg(execucao).arg(marcador);
}

// The closures passed here capture locals by reference, so an executor has to call them before it
// returns, not keep them for later.
void Executar(const TExecutorEscrita& executor, const std::function<void()>& enviar)
{
    if (executor)
        executor(enviar);
    else
        enviar();
}

} // namespace

TEscritasAdiadas::TEscritasAdiadas(TIBTransaction& transaction) : m_transaction(transaction) {}

TEscritasAdiadas::~TEscritasAdiadas() = default;

// Worked out once per statement text, refusals included. Runs of one text share the same object,
// which lets Periodico compare pointers instead of texts.
std::shared_ptr<const TEscritasAdiadas::TDeclaracoes> TEscritasAdiadas::Declaracoes(const TExecucaoEscrita& execucao)
{
    if (auto it = m_declaracoes.constFind(execucao.texto); it != m_declaracoes.cend())
        return it.value();
    auto declaracoes = std::make_shared<TDeclaracoes>();
    declaracoes->aceita = true;
    for (const InputParamInfo& tipo : execucao.tipos) {
        QString declaracao = Declaracao(tipo);
        if (declaracao.isEmpty()) {
            declaracoes->aceita = false;
            break;
        }
        declaracoes->tipos.append(std::move(declaracao));
        declaracoes->bytes += static_cast<int>(tipo.length) + 8;
    }
    m_declaracoes.insert(execucao.texto, declaracoes);
    return declaracoes;
}

// False means nothing was queued and the caller must run the statement itself. True means it has
// not run yet: its errors and its row count appear only when the queue is sent. Blocks run on the
// transaction's default database, so a statement of another one is refused.
bool TEscritasAdiadas::Adiar(TIBSQL& sql, const TSemLinhas& semLinhas, const TExecutorEscrita& executor)
{
    if (!Aberta() || sql.Transaction() != &m_transaction || sql.Database() != m_transaction.DefaultDatabase())
        return false;
    TItem item;
    if (!sql.CapturarEscrita(item.execucao))
        return false;
    item.declaracoes = Declaracoes(item.execucao);
    if (!item.declaracoes->aceita)
        return false;
    item.semLinhas = semLinhas;
    item.executor = executor;
    m_fila.push_back(std::move(item));
    return true;
}

// Each run is compared with the one a period earlier. For A B A B, period 1 fails and period 2
// holds. The stretch need not end on a whole period: eight runs of A B C A B C A B pass with
// period 3.
bool TEscritasAdiadas::Periodico(const std::vector<TItem>& itens, size_t inicio, size_t quantos)
{
    // Whether a run has a no-rows callback counts too, because it adds a check to the block's
    // text.
    const auto iguais = [&itens](size_t a, size_t b) {
        return itens[a].declaracoes == itens[b].declaracoes &&
               static_cast<bool>(itens[a].semLinhas) == static_cast<bool>(itens[b].semLinhas);
    };
    // At least twice over: a stretch of unrelated texts is no pattern.
    for (size_t periodo = 1; periodo <= kMaximoPeriodo && 2 * periodo <= quantos; ++periodo) {
        bool repete = true;
        for (size_t i = inicio + periodo; repete && i < inicio + quantos; ++i)
            repete = iguais(i, i - periodo);
        if (repete)
            return true;
    }
    return false;
}

size_t TEscritasAdiadas::TamanhoBloco(const std::vector<TItem>& itens, size_t inicio) const
{
    // Sizes of powers of two, over runs whose texts repeat with a period of at most
    // kMaximoPeriodo (one insert again and again; a movement, its stock row and its date):
    // a closing of any length and mix of products meets the same few block texts, each
    // prepared once, where any mix of texts would make a new one almost every time.
    size_t tamanho = kMaximoExecucoes;
    // With 45 runs of one small insert left, the sizes chosen are 32, 8, 4 and 1.
    while (tamanho > 1) {
        // The bounds test comes first because Periodico indexes without checking. Once the limit
        // of kept forms is reached, a size qualifies only if its block already exists.
        if (inicio + tamanho <= itens.size() && Periodico(itens, inicio, tamanho) &&
            (m_blocos.size() < kMaximoFormas || Procurar(itens, inicio, tamanho))) {
            int marcadores = 0;
            int bytes = 0;
            int texto = 0;
            for (size_t i = inicio; i < inicio + tamanho; ++i) {
                const int deste = static_cast<int>(itens[i].declaracoes->tipos.size());
                marcadores += deste;
                bytes += itens[i].declaracoes->bytes;
                // The text is estimated with 80 characters per parameter and 80 per run for what
                // the block adds. For 32 runs of 300 characters, 10 parameters give 37760 and fit;
                // 11 give 40320, so 16 runs are tried next.
                texto += static_cast<int>(itens[i].execucao.texto.size()) + 80 * deste + 80;
            }
            if (marcadores <= kMaximoMarcadores && bytes <= kMaximoBytes && texto <= kMaximoTexto)
                return tamanho;
        }
        tamanho /= 2;
    }
    return 1;
}

// Each step seeds the next, so the order of the runs matters. Equal keys do not prove equal
// blocks; Procurar compares the texts themselves.
size_t TEscritasAdiadas::Chave(const std::vector<TItem>& itens, size_t inicio, size_t quantos)
{
    size_t chave = quantos;
    for (size_t e = inicio; e < inicio + quantos; ++e)
        chave = qHashMulti(chave, itens[e].execucao.texto, static_cast<bool>(itens[e].semLinhas));
    return chave;
}

// Walks the entries under the key and compares count, checks and texts, since two different blocks
// can hash alike. The block returned still belongs to m_blocos.
TEscritasAdiadas::TBloco* TEscritasAdiadas::Procurar(const std::vector<TItem>& itens, size_t inicio,
                                                     size_t quantos) const
{
    const size_t chave = Chave(itens, inicio, quantos);
    for (auto it = m_blocos.constFind(chave); it != m_blocos.cend() && it.key() == chave; ++it) {
        const TBloco& bloco = *it.value();
        bool igual = bloco.textos.size() == static_cast<qsizetype>(quantos);
        for (size_t e = 0; igual && e < quantos; ++e)
            igual = bloco.checagens[e] == static_cast<bool>(itens[inicio + e].semLinhas) &&
                    bloco.textos[static_cast<qsizetype>(e)] == itens[inicio + e].execucao.texto;
        if (igual)
            return it.value().get();
    }
    return nullptr;
}

// Two runs of "DELETE FROM T WHERE ID = :ID" become a block that declares P0_0 and P1_0 and holds
// both statements, each using its own name.
TEscritasAdiadas::TBloco& TEscritasAdiadas::Bloco(const std::vector<TItem>& itens, size_t inicio, size_t quantos)
{
    if (TBloco* existente = Procurar(itens, inicio, quantos))
        return *existente;
    const size_t chave = Chave(itens, inicio, quantos);
    auto bloco = std::make_shared<TBloco>();
    QString cabecalho;
    QString corpo;
    QStringList nomes;
    bool comChecagem = false;
    for (size_t e = 0; e < quantos; ++e) {
        const TItem& item = itens[inicio + e];
        bloco->textos.append(item.execucao.texto);
        bloco->checagens.push_back(static_cast<bool>(item.semLinhas));
        const QStringList& tipos = item.declaracoes->tipos;
        for (int j = 0; j < tipos.size(); ++j) {
            const QString nome = NomeParametro(e, j);
            cabecalho += (nomes.isEmpty() ? QString() : QStringLiteral(",\n  ")) + nome + u' ' + tipos[j] +
                         QStringLiteral(" = ?");
            // Names are listed run by run and marker by marker; EnviarBloco fills the parameters
            // by position in this same order, so the two must change together.
            nomes.append(nome);
        }
        corpo += ReplaceNamedParams(item.execucao.texto,
                                    [e](int marcador, const QString&) { return u':' + NomeParametro(e, marcador); });
        // On a line of its own: the statement may end in a line comment.
        corpo += QStringLiteral("\n;\n");
        if (item.semLinhas) {
            comChecagem = true;
            // The check must directly follow its statement, as ROW_COUNT speaks of the latest one.
            // SUSPEND hands the run's number back as a row and EXIT skips the later runs, while
            // the earlier ones stay done.
            corpo += QStringLiteral("IF (ROW_COUNT = 0) THEN BEGIN FALHA = %1; SUSPEND; EXIT; END\n").arg(e);
        }
    }
    QString texto = QStringLiteral("EXECUTE BLOCK (\n  ") + cabecalho + QStringLiteral(")\n");
    if (comChecagem)
        texto += QStringLiteral("RETURNS (FALHA INTEGER)\n");
    texto += QStringLiteral("AS\nBEGIN\n") + corpo + QStringLiteral("END");
    bloco->sql = std::make_unique<TIBSQL>(m_transaction.DefaultDatabase(), &m_transaction);
    bloco->sql->SetPositionalSQL(texto, nomes);
    // Kept only after the text is set, so an exception before this leaves no half-made block to be
    // found later.
    m_blocos.insert(chave, bloco);
    return *bloco;
}

// Returns false only when the run has a no-rows callback and changed nothing; calling it is left
// to Enviar. One statement object serves all single runs, and its text is set again only when it
// differs.
bool TEscritasAdiadas::EnviarUm(const TItem& item)
{
    if (!m_um)
        m_um = std::make_unique<TIBSQL>(m_transaction.DefaultDatabase(), &m_transaction);
    TIBSQL& sql = *m_um;
    if (sql.SQL() != item.execucao.texto)
        sql.SetSQL(item.execucao.texto);
    for (int i = 0; i < item.execucao.nomes.size(); ++i)
        sql.ParamByName(item.execucao.nomes[i]).SetValue(item.execucao.valores[static_cast<size_t>(i)]);
    Executar(item.executor, [&sql] { sql.ExecQuery(); });
    // Read before Unprepare, while the statement still holds the result of this run.
    const bool mudou = !item.semLinhas || sql.RowsAffected() > 0;
    sql.Unprepare();
    return mudou;
}

// Returns -1 when every run went through, otherwise the position in itens of the run that changed
// no row: a block starting at 32 that reports 3 gives 35.
int TEscritasAdiadas::EnviarBloco(const std::vector<TItem>& itens, size_t inicio, size_t quantos)
{
    TIBSQL& bloco = *Bloco(itens, inicio, quantos).sql;
    TExecutorEscrita executor;
    int nome = 0;
    for (size_t e = inicio; e < inicio + quantos; ++e) {
        for (const core::Variant& valor : itens[e].execucao.valores)
            bloco.Params()[nome++].SetValue(valor);
        // The block is a single statement, so one executor wraps it: the first one set among its
        // runs.
        if (!executor)
            executor = itens[e].executor;
    }
    int falha = -1;
    Executar(executor, [&bloco, &falha] {
        bloco.ExecQuery();
        // No row, or no output column in a block without checks, means that no run reported a
        // failure.
        falha = bloco.Eof() || bloco.FieldCount() == 0 ? -1 : bloco.Field(0).toInt();
        bloco.Close();
    });
    // Given back to the cache: an idle statement holds nothing a change of the tables needs.
    bloco.Unprepare();
    return falha < 0 ? -1 : static_cast<int>(inicio) + falha;
}

// Once taken out, the runs live only in this call: when a run or a callback raises, those after it
// are not sent and do not return to the queue.
void TEscritasAdiadas::Enviar()
{
    if (m_fila.empty())
        return;
    // Taken out first: the statements below would otherwise send them again.
    const std::vector<TItem> itens = std::exchange(m_fila, {});
    size_t i = 0;
    while (i < itens.size()) {
        const size_t quantos = TamanhoBloco(itens, i);
        bool umPorUm = quantos == 1;
        int falha = -1;
        if (!umPorUm) {
            try {
                falha = EnviarBloco(itens, i, quantos);
            } catch (const EDatabaseError& e) {
                // Trying the runs one by one is pointless without a connection, so this error goes
                // straight to the caller.
                if (e.IsConnectionLost())
                    throw;
                umPorUm = true;
            } catch (const core::Exception&) {
                umPorUm = true;
            }
        }
        if (umPorUm) {
            // Alone, or again after the block undid itself: the failing run raises its own
            // error under its own names.
            for (size_t k = i; k < i + quantos; ++k)
                if (!EnviarUm(itens[k]))
                    itens[k].semLinhas();
            i += quantos;
        } else if (falha >= 0) {
            // The runs after it in the block were not run.
            itens[static_cast<size_t>(falha)].semLinhas();
            // Resumes just after the reported run, choosing a new size from there: in a block of 8
            // from 32 that stopped at 35, runs 32 to 34 are done and 36 is next.
            i = static_cast<size_t>(falha) + 1;
        } else {
            i += quantos;
        }
    }
}

TLoteEscrita::TLoteEscrita(TIBTransaction* transaction) : m_transaction(transaction)
{
    // Embedded, a statement costs no round trip and a block only adds work: nothing waits.
    if (m_transaction && m_transaction->DefaultDatabase() &&
        TIBDatabase::IsEmbeddedLocation(m_transaction->DefaultDatabase()->DatabaseName()))
        m_transaction = nullptr;
    // A count rather than a flag, so batches on one transaction can nest.
    if (m_transaction)
        ++m_transaction->EscritasAdiadas().m_lotes;
}

// Lowers the count only if the constructor raised it. Runs still waiting are not sent here; that
// takes a call to Enviar.
TLoteEscrita::~TLoteEscrita()
{
    if (m_transaction)
        --m_transaction->EscritasAdiadas().m_lotes;
}

void TLoteEscrita::Enviar()
{
    if (m_transaction)
        m_transaction->EnviarEscritasAdiadas();
}

// The callback and the executor are copied into the queue and may be called long after this
// returns, so whatever they capture must live until the queue is sent.
void ExecutarEscrita(TIBSQL& sql, const TSemLinhas& semLinhas, const TExecutorEscrita& executor)
{
    if (TIBTransaction* transaction = sql.Transaction();
        transaction && transaction->EscritasAdiadas().Adiar(sql, semLinhas, executor))
        return;
    Executar(executor, [&sql] { sql.ExecQuery(); });
    if (semLinhas && sql.RowsAffected() == 0)
        semLinhas();
}

} // namespace platform
