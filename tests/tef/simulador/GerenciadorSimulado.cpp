/*
 * Plays the payment client's side of a folder exchange from a single loop that rereads a changed
 * script, runs the tasks that are due and then takes a request file. A request passes from
 * VerificarPedido, which picks its scripted action and journals it, to Tratar, which writes the
 * status and answers at once, later or not at all; confirmations and undos end in
 * ConfirmarOuDesfazer. These steps share the transaction list, the sequence number and the script
 * position, which are saved as JSON so that a restarted process goes on from there. No thread is
 * started here, so the shared state has no locks.
 */
#include "tests/tef/simulador/GerenciadorSimulado.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace simulador {

// A volatile sig_atomic_t is the kind of object a signal handler may write. DeveTerminar polls it,
// so a stop takes effect at the next check and not in the middle of a write.
volatile std::sig_atomic_t GerenciadorSimulado::fimPedido = 0;

namespace {

const QString kPedido = QStringLiteral("req/intpos.001");
const QString kStatus = QStringLiteral("resp/intpos.sts");
const QString kResposta = QStringLiteral("resp/intpos.001");
const QString kRoteiro = QStringLiteral("simulador.roteiro");
const QString kEstado = QStringLiteral("simulador.estado");
const QString kPedidos = QStringLiteral("simulador.pedidos");
const QString kPedidosBrutos = QStringLiteral("simulador.pedidos.bruto");
const QByteArray kSeparadorBruto = QByteArrayLiteral("\n=====\n");
const QString kPid = QStringLiteral("simulador.pid");
const QString kLiberar = QStringLiteral("liberar");

// These types use up a script action and a sequence number and can get a response file; the others
// get just a status. The comparison is case-sensitive, so callers pass the type in upper case.
bool EhTransacao(const QString& tipo)
{
    return tipo == u"ADM" || tipo == u"CRT" || tipo == u"CNC";
}

// Another identification of the same width, for answers meant not to match.
QString OutroId(const QString& id)
{
    bool ok = false;
    const qulonglong n = id.toULongLong(&ok);
    // Up to 18 digits, the power of ten computed below fits in 64 bits. Longer, empty or
    // non-numeric identifications take the fixed fallback at the end.
    if (ok && !id.isEmpty() && id.size() <= 18) {
        qulonglong limite = 1;
        for (int i = 0; i < id.size(); ++i)
            limite *= 10;
        // Adds one within the same width: "0041" becomes "0042", and "9999" wraps to "0000".
        return QStringLiteral("%1").arg((n + 1) % limite, int(id.size()), 10, QChar(u'0'));
    }
    return id == u"0000000000" ? QStringLiteral("1") : QStringLiteral("0000000000");
}

// Cents to a decimal comma: "1050" gives "10,50" and "5" gives "0,05". Text that is not a number
// counts as 0 and gives "0,00".
QString Valor(const QString& centavos)
{
    const qlonglong v = centavos.toLongLong();
    return QStringLiteral("%1,%2").arg(v / 100).arg(v % 100, 2, 10, QChar(u'0'));
}

// Identity of a file on disk: a script rewritten within one clock tick, or replaced by a
// rename, still counts as changed.
struct Marca
{
    bool existe = false;
    qint64 ino = 0, tamanho = 0, seg = 0, nseg = 0;
    bool operator==(const Marca&) const = default;
};

// A file that cannot be examined gives the default mark. Two absences therefore compare equal,
// while a script that appears or disappears counts as a change.
Marca MarcaDe(const QString& caminho)
{
    struct stat st {};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return {};
    return {true, qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// The script as last read (one simulator per process).
Marca marcaRoteiro;

} // namespace

// The path is made absolute so a later change of working directory does not matter. The journal is
// built from the member, not from the parameter of the same name, so the member must be
// initialised before it.
GerenciadorSimulado::GerenciadorSimulado(const QString& pasta, int vidaMaxS)
    : pasta(QDir(pasta).absolutePath()), vidaMaxS(vidaMaxS), diario(this->pasta + QStringLiteral("/simulador.diario"))
{
}

// The first reason found is kept and later calls return at once, so the journal names what
// actually ended the run. The lifetime is measured from inicio, which Executar sets before
// anything asks.
bool GerenciadorSimulado::DeveTerminar()
{
    if (!motivoFim.isEmpty())
        return true;
    if (fimPedido)
        motivoFim = QStringLiteral("sinal");
    else if (Relogio::now() - inicio > std::chrono::seconds(vidaMaxS))
        motivoFim = QStringLiteral("vida_max");
    else if (!QFileInfo(pasta).isDir())
        motivoFim = QStringLiteral("pasta_removida");
    return !motivoFim.isEmpty();
}

// Waits in slices of at most 5 ms so that a stop request is noticed quickly. False means the wait
// was cut short or the run is to end.
bool GerenciadorSimulado::Dormir(int ms)
{
    const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
    while (Relogio::now() < fim) {
        if (DeveTerminar())
            return false;
        // The cast truncates, so 0.4 ms left would become 0 and spin; adding 1 sleeps 1 ms
        // instead. With 100 ms left the slice is min(5, 101) = 5.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(
            5, std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count() + 1)));
    }
    return !DeveTerminar();
}

// Returns 3 for a death ordered by the script and 0 for any other end, so the caller can tell them
// apart.
int GerenciadorSimulado::Executar()
{
    inicio = Relogio::now();
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    EscreverAtomico(Caminho(kPid), pid + '\n');
    // Must come before the script is read: VerificarRoteiro compares the saved hash. In the
    // reverse order each start would look like a new script, and its save would overwrite the
    // stored transactions with an empty list.
    CarregarEstado();
    VerificarRoteiro(true);
    // Requests that arrive during the initial delay stay in the folder and are taken once the loop
    // begins.
    if (Dormir(roteiro.inicioMs)) {
        diario.Registrar(QStringLiteral("PRONTO"), {{QStringLiteral("pid"), QString::fromLatin1(pid)}});
        while (!DeveTerminar()) {
            VerificarRoteiro(false);
            // Due answers go out before a newer request is looked at.
            ExecutarTarefas();
            if (!morrer)
                VerificarPedido();
            if (morrer)
                break;
            // At least 1 ms even if the script asks for 0, which would otherwise keep a processor
            // busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, roteiro.intervaloMs)));
        }
    }
    // Without the folder there is nowhere to save state, journal the end or remove the pid file.
    if (motivoFim == u"pasta_removida")
        return 0;
    SalvarEstado();
    // After a scripted death the journal has the MORRE line and no FIM.
    if (!morrer) {
        Diario::Campos campos{{QStringLiteral("motivo"), motivoFim}};
        // Answers still queued are dropped, not sent early; the journal only tells how many there
        // were.
        if (!tarefas.empty())
            campos.push_back({QStringLiteral("respostas_pendentes"), QString::number(tarefas.size())});
        diario.Registrar(QStringLiteral("FIM"), campos);
    }
    QFile f(Caminho(kPid));
    // Another simulator started on the same folder may have written its own number meanwhile; that
    // file is left alone.
    if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == pid) {
        f.close();
        f.remove();
    }
    return morrer ? 3 : 0;
}

// Writes a temporary file and renames it over the destination, so a reader finds the old content
// or the whole new one, never a part. On failure the error is journalled and false is returned.
bool GerenciadorSimulado::EscreverAtomico(const QString& destino, const QByteArray& bytes)
{
    // Kept in the destination's own folder because a rename cannot cross file systems.
    const QString temp = QFileInfo(destino).absolutePath() + QStringLiteral("/sim.tmp");
    QFile f(temp);
    // No sync: the files outlive a killed process in the page cache, and a client that synced
    // would slow the till's own synced writes in the measures.
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    f.close();
    // std::rename replaces an existing destination on POSIX systems, whereas QFile::rename refuses
    // to.
    ok = ok && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(destino).constData()) == 0;
    if (!ok)
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("não foi possível gravar o arquivo")},
                                                  {QStringLiteral("arquivo"), destino}});
    return ok;
}

// Without a saved file the fields keep their starting values, as on a first run.
void GerenciadorSimulado::CarregarEstado()
{
    QFile f(Caminho(kEstado));
    if (!f.exists())
        return;
    QJsonParseError erro{};
    // A file that cannot be opened gives an empty document, which then takes the same path as
    // unreadable JSON.
    const QJsonDocument doc = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &erro) : QJsonDocument();
    f.close();
    if (!doc.isObject()) {
        // Kept aside rather than overwritten, so what it held can still be looked at.
        const QString copia = Caminho(kEstado + QStringLiteral(".ilegivel"));
        // QFile::rename does not overwrite, so an older copy has to go first.
        QFile::remove(copia);
        QFile::rename(Caminho(kEstado), copia);
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("estado ilegível, guardado à parte; recomeça do zero")},
                                                  {QStringLiteral("arquivo"), copia}});
        return;
    }
    const QJsonObject o = doc.object();
    // A missing key reads as 0, and as empty text or false in the entries below.
    sequencia = o.value(u"sequencia").toInt();
    indiceAcao = o.value(u"indice_acao").toInt();
    cancelamentosVistos = o.value(u"cancelamentos_vistos").toInt();
    hashRoteiro = o.value(u"hash_roteiro").toString();
    for (const QJsonValue& v : o.value(u"transacoes").toArray()) {
        const QJsonObject t = v.toObject();
        // Values are given by position and must follow the order of the members of Transacao. The
        // list keeps its saved order, oldest first, on which the backward searches rely.
        transacoes.push_back({t.value(u"controle").toString(), t.value(u"id").toString(), t.value(u"tipo").toString(),
                              t.value(u"nsu").toString(), t.value(u"retorno").toString(), t.value(u"estado").toString(),
                              t.value(u"nsu_cancelado").toString(), t.value(u"cancelada").toBool()});
    }
}

// Rewrites the whole state after each change, so a killed process loses little. Queued tasks are
// not part of it: an answer still waiting when the process ends is not given after a restart.
void GerenciadorSimulado::SalvarEstado()
{
    QJsonArray lista;
    for (const Transacao& t : transacoes)
        lista.append(QJsonObject{{QStringLiteral("controle"), t.controle}, {QStringLiteral("id"), t.id},
                                 {QStringLiteral("tipo"), t.tipo}, {QStringLiteral("nsu"), t.nsu},
                                 {QStringLiteral("retorno"), t.retorno}, {QStringLiteral("estado"), t.estado},
                                 {QStringLiteral("nsu_cancelado"), t.nsuCancelado},
                                 {QStringLiteral("cancelada"), t.cancelada}});
    // The key names must stay equal to those CarregarEstado reads; a renamed one would silently
    // load as zero or empty.
    const QJsonObject o{{QStringLiteral("sequencia"), sequencia},
                        {QStringLiteral("indice_acao"), indiceAcao},
                        {QStringLiteral("cancelamentos_vistos"), cancelamentosVistos},
                        {QStringLiteral("hash_roteiro"), hashRoteiro},
                        {QStringLiteral("transacoes"), lista}};
    EscreverAtomico(Caminho(kEstado), QJsonDocument(o).toJson());
}

// Runs on each pass of the loop but reads the script only when its mark changed, or
// unconditionally when inicial is true.
void GerenciadorSimulado::VerificarRoteiro(bool inicial)
{
    // Taken before the content is read: if the script changes between the two, the next pass sees
    // another mark and reads it again.
    const Marca marca = MarcaDe(Caminho(kRoteiro));
    if (!inicial && marca == marcaRoteiro)
        return;
    marcaRoteiro = marca;
    QByteArray texto;
    QFile f(Caminho(kRoteiro));
    // A missing or unreadable script is treated as an empty text.
    if (marca.existe && f.open(QIODevice::ReadOnly))
        texto = f.readAll();
    roteiro = Roteiro::Ler(texto);
    diario.Registrar(QStringLiteral("ROTEIRO"),
                     {{QStringLiteral("acoes"), roteiro.acoes.join(u',')},
                      {QStringLiteral("cancelamentos_recusados"), QString::number(roteiro.cancelamentosRecusados)},
                      {QStringLiteral("atv"), roteiro.atvResponder ? QStringLiteral("responder") : QStringLiteral("ignorar")},
                      {QStringLiteral("inicio_ms"), QString::number(roteiro.inicioMs)},
                      {QStringLiteral("atraso_resposta_ms"), QString::number(roteiro.atrasoRespostaMs)},
                      {QStringLiteral("intervalo_ms"), QString::number(roteiro.intervaloMs)},
                      {QStringLiteral("adm_cancelamento"), roteiro.admCancelamento ? QStringLiteral("1") : QStringLiteral("0")},
                      {QStringLiteral("adm_nsu_cancelado"), roteiro.admNsuCancelado},
                      {QStringLiteral("arquivo_resposta"), roteiro.arquivoResposta}});
    for (const QString& e : roteiro.erros)
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), e}});
    // A new script starts its actions from the first; the same one (a restart) goes on.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha1).toHex());
    // The content decides, not the mark: a script rewritten with the same text is journalled again
    // but keeps its place. The sequence and the transactions survive a new script, so NSU numbers
    // go on rising.
    if (hash != hashRoteiro) {
        hashRoteiro = hash;
        indiceAcao = 0;
        cancelamentosVistos = 0;
        SalvarEstado();
    }
}

// With esperaLiberar set, the time is not looked at; the task waits for the release file instead.
void GerenciadorSimulado::Agendar(int ms, std::function<void()> acao, bool esperaLiberar)
{
    tarefas.push_back({Relogio::now() + std::chrono::milliseconds(ms), esperaLiberar, std::move(acao)});
}

void GerenciadorSimulado::ExecutarTarefas()
{
    // Uses an index because an action may schedule another task and make the vector reallocate,
    // which would invalidate iterators. A task added that way is examined in this same pass.
    for (size_t i = 0; i < tarefas.size();) {
        const bool esperaLiberar = tarefas[i].esperaLiberar;
        const bool pronta = esperaLiberar ? QFile::exists(Caminho(kLiberar)) : Relogio::now() >= tarefas[i].quando;
        if (!pronta) {
            ++i;
            continue;
        }
        auto acao = std::move(tarefas[i].acao);
        // Taken out before it runs, for the same reason. The index stays put, since the next task
        // has moved into this place.
        tarefas.erase(tarefas.begin() + qsizetype(i));
        if (esperaLiberar) {
            // One release file frees one task; a second waiting task needs the file to be created
            // again.
            QFile::remove(Caminho(kLiberar));
            diario.Registrar(QStringLiteral("LIBERADA"));
        }
        acao();
    }
}

// Takes at most one request per pass: choose the action, journal, remove the file, keep copies,
// then handle it.
void GerenciadorSimulado::VerificarPedido()
{
    const QString caminho = Caminho(kPedido);
    QFile f(caminho);
    // The usual case, as there is mostly no request waiting.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    f.close();
    const qint64 mtime = QFileInfo(caminho).lastModified().toMSecsSinceEpoch();
    // An ignored request stays in the folder and would otherwise be taken on each pass, using up
    // an action every time. The same bytes written again with another modification time count as a
    // new request.
    if (bytes == ignoradoConteudo && mtime == ignoradoMtime)
        return;

    const ArquivoTroca pedido = ArquivoTroca::Ler(bytes);
    const QString tipo = pedido.Valor(QStringLiteral("000-000")).toUpper();
    const QString id = pedido.Valor(QStringLiteral("001-000"));

    QString acao;
    if (EhTransacao(tipo)) {
        // With the actions "recusar,tardia" the first transaction is refused, the second is held
        // back, and the third finds index 2 past the end and is approved.
        acao = indiceAcao < roteiro.acoes.size() ? roteiro.acoes[indiceAcao] : QStringLiteral("aprovar");
        ++indiceAcao;
        // Saved before the action is carried out: after "morrer" as action 0, a restarted process
        // goes on with action 1 instead of dying again.
        SalvarEstado();
    } else if (tipo == u"ATV" && !roteiro.atvResponder) {
        acao = QStringLiteral("ignorar");
    }

    Diario::Campos campos{{QStringLiteral("tipo"), tipo}, {QStringLiteral("id"), id}};
    // Adds a field only when the request has it, so the journal keeps absent and empty apart.
    const auto copiar = [&](const char* nome, const char* chave) {
        if (pedido.Tem(QLatin1String(chave)))
            campos.push_back({QLatin1String(nome), pedido.Valor(QLatin1String(chave))});
    };
    copiar("doc", "002-000");
    copiar("valor", "003-000");
    if (tipo == u"CNC")
        copiar("nsu", "012-000");
    if (tipo == u"CNF" || tipo == u"NCN")
        copiar("controle", "027-000");
    if (!acao.isEmpty())
        campos.push_back({QStringLiteral("acao"), acao});
    diario.Registrar(QStringLiteral("PEDIDO"), campos);

    // The request stays where the till put it, as with a client that is not there.
    if (acao == u"sem_status" || acao == u"ignorar") {
        ignoradoConteudo = bytes;
        ignoradoMtime = mtime;
        return;
    }
    // Removed before the status is written, so by the time the till reads the status its request
    // has been taken.
    if (!QFile::remove(caminho))
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("não foi possível apagar o pedido")},
                                                  {QStringLiteral("id"), id}});
    {
        // The request as the till wrote it, byte for byte.
        QFile bruto(Caminho(kPedidosBrutos));
        if (bruto.open(QIODevice::WriteOnly | QIODevice::Append))
            bruto.write(bytes + kSeparadorBruto);
    }
    {
        // The readable copy uses plain line feeds and gets a final one if needed, so the separator
        // starts on a line of its own.
        QString texto = pedido.Texto();
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!texto.endsWith(u'\n'))
            texto += u'\n';
        QFile registro(Caminho(kPedidos));
        if (registro.open(QIODevice::WriteOnly | QIODevice::Append))
            registro.write(texto.toUtf8() + "----\n");
    }
    // Format errors are journalled without rejecting the request, which is handled with the fields
    // that could be read.
    for (const QString& e : pedido.Erros())
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("pedido: ") + e}, {QStringLiteral("id"), id}});
    if (!pedido.Completo())
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("pedido sem a linha 999-999")}, {QStringLiteral("id"), id}});
    if (id.isEmpty())
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("pedido sem identificação (001-000)")}});
    Tratar(pedido, acao);
}

// The status always comes before any response. Actions that concern only the status return early,
// leaving the till without an answer.
void GerenciadorSimulado::Tratar(const ArquivoTroca& pedido, const QString& acao)
{
    const QString tipo = pedido.Valor(QStringLiteral("000-000")).toUpper();
    const QString id = pedido.Valor(QStringLiteral("001-000"));
    if (!EhTransacao(tipo)) {
        if (tipo != u"ATV" && tipo != u"CNF" && tipo != u"NCN")
            diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("tipo de pedido desconhecido")},
                                                      {QStringLiteral("tipo"), tipo}, {QStringLiteral("id"), id}});
        // An unknown type is journalled as an error and still gets a complete status.
        EscreverStatus(tipo, id, true);
        if (tipo == u"CNF" || tipo == u"NCN")
            ConfirmarOuDesfazer(pedido);
        return;
    }
    // The counter moves only for CNC, thanks to the short circuit. With 2 refusals in the script,
    // the first two cancellations are refused whatever their action would answer, and the third
    // follows its action.
    const bool cancelamentoRecusado = tipo == u"CNC" && ++cancelamentosVistos <= roteiro.cancelamentosRecusados;
    // Each transaction request uses a number, even one that is refused or never answered. Saving
    // it next keeps a restarted process from giving it out again.
    const int seq = ++sequencia;
    SalvarEstado();

    if (acao == u"status_id_errado") {
        EscreverStatus(tipo, OutroId(id), true, acao);
        return;
    }
    if (acao == u"status_sem_trailer") {
        EscreverStatus(tipo, id, false, acao);
        return;
    }
    EscreverStatus(tipo, id, true);
    // Answers immediately; the script's response delay does not apply to this action.
    if (acao == u"arquivo") {
        ResponderComArquivo(id);
        return;
    }
    // The status is already out and the request gone, so the till is left waiting for a response.
    // Executar sees the flag and leaves its loop.
    if (acao == u"morrer") {
        diario.Registrar(QStringLiteral("MORRE"), {{QStringLiteral("pid"), QString::number(::getpid())}, {QStringLiteral("tipo"), tipo}, {QStringLiteral("id"), id}});
        morrer = true;
        return;
    }
    // Captures copies because it may run from the queue long after this call has returned. The
    // response is built when it runs, so its date and time are those of the answer, not of the
    // request.
    const auto responder = [this, pedido, acao, seq, cancelamentoRecusado] {
        bool aprovada = false;
        const ArquivoTroca resposta = MontarResposta(pedido, acao, seq, cancelamentoRecusado, aprovada);
        const QString tipo = resposta.Valor(QStringLiteral("000-000"));
        const QString id = resposta.Valor(QStringLiteral("001-000"));
        // The file goes out without its trailer first, and the same content follows complete 300
        // ms later.
        if (acao == u"duas_partes") {
            diario.Registrar(QStringLiteral("RESPOSTA_PARCIAL"), {{QStringLiteral("tipo"), tipo}, {QStringLiteral("id"), id}});
            EscreverResposta(resposta, false);
        } else if (acao == u"resposta_estranha") {
            // A response with another identification goes first and the right one replaces it
            // after 300 ms. Only the right one enters the transaction list.
            ArquivoTroca estranha = resposta;
            estranha.Definir(QStringLiteral("001-000"), OutroId(id));
            diario.Registrar(QStringLiteral("RESPOSTA_ESTRANHA"), {{QStringLiteral("tipo"), tipo}, {QStringLiteral("id"), OutroId(id)}});
            EscreverResposta(estranha, true);
        } else {
            // Registered before it is written, so a confirmation that follows finds the
            // transaction in the list.
            RegistrarResposta(resposta, aprovada);
            EscreverResposta(resposta, true);
            return;
        }
        Agendar(300, [this, resposta, aprovada] {
            RegistrarResposta(resposta, aprovada);
            EscreverResposta(resposta, true);
        });
    };
    if (acao == u"tardia") {
        diario.Registrar(QStringLiteral("AGUARDANDO"), {{QStringLiteral("tipo"), tipo}, {QStringLiteral("id"), id}});
        // The 0 has no effect here, since the task waits for the release file.
        Agendar(0, responder, true);
    } else if (roteiro.atrasoRespostaMs > 0) {
        Agendar(roteiro.atrasoRespostaMs, responder);
    } else {
        responder();
    }
}

// Without the trailer the file is whole on disk but incomplete for its reader. The action only
// goes to the journal.
void GerenciadorSimulado::EscreverStatus(const QString& tipo, const QString& id, bool comTrailer, const QString& acao)
{
    ArquivoTroca status;
    status.Definir(QStringLiteral("000-000"), tipo);
    status.Definir(QStringLiteral("001-000"), id);
    status.Definir(ArquivoTroca::kTrailer, QStringLiteral("0"));
    Diario::Campos campos{{QStringLiteral("tipo"), tipo}, {QStringLiteral("id"), id}};
    if (!acao.isEmpty())
        campos.push_back({QStringLiteral("acao"), acao});
    // Journalled first: once the till sees a file, the journal already tells of it.
    diario.Registrar(QStringLiteral("STATUS"), campos);
    EscreverAtomico(Caminho(kStatus), status.Bytes(comTrailer));
}

// Builds the answer and reports through aprovada whether it is an approval. A counted cancellation
// refusal is tested before the action, so it wins over it.
ArquivoTroca GerenciadorSimulado::MontarResposta(const ArquivoTroca& pedido, const QString& acao, int seq,
                                                 bool cancelamentoRecusado, bool& aprovada)
{
    const auto campo = [&pedido](const char* chave) { return pedido.Valor(QLatin1String(chave)); };
    const QString tipo = campo("000-000").toUpper();
    ArquivoTroca r;
    r.Definir(QStringLiteral("000-000"), tipo);
    r.Definir(QStringLiteral("001-000"), campo("001-000"));
    // Echoed only when the request had them, so the answer does not gain empty fields.
    for (const char* chave : {"002-000", "003-000"})
        if (pedido.Tem(QLatin1String(chave)))
            r.Definir(QLatin1String(chave), campo(chave));
    const QString rede = campo("010-000").isEmpty() ? QStringLiteral("REDE TESTE") : campo("010-000");
    r.Definir(QStringLiteral("010-000"), rede);
    const QString parcelas = campo("018-000").isEmpty() ? QStringLiteral("1") : campo("018-000");
    // The first match decides: a CRT with 731-000 equal to 2 gives 20 whatever 732-000 holds, and
    // otherwise a 732-000 of 3 gives 11. A CNC keeps 10.
    QString tipoTransacao = QStringLiteral("10");
    if (tipo == u"ADM")
        tipoTransacao = QStringLiteral("00");
    else if (tipo == u"CRT" && campo("731-000") == u"2")
        tipoTransacao = QStringLiteral("20");
    else if (tipo == u"CRT" && campo("732-000").toInt() > 1)
        tipoTransacao = QStringLiteral("11");
    r.Definir(QStringLiteral("011-000"), tipoTransacao);
    r.Definir(QStringLiteral("018-000"), parcelas);
    const QDateTime agora = QDateTime::currentDateTime();
    r.Definir(QStringLiteral("022-000"), agora.toString(QStringLiteral("ddMMyyyy")));
    r.Definir(QStringLiteral("023-000"), agora.toString(QStringLiteral("hhmmss")));
    // The six-digit sequence after the time keeps two answers of the same second apart: number 7
    // ends in 000007. Procurar looks transactions up by this field first.
    r.Definir(QStringLiteral("027-000"), agora.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral("%1").arg(seq, 6, 10, QChar(u'0')));
    // Can be set this early because the fields are sorted by key when written.
    r.Definir(ArquivoTroca::kTrailer, QStringLiteral("0"));

    aprovada = false;
    // Both refusals return before an NSU, an authorisation or voucher lines are added.
    if (cancelamentoRecusado) {
        r.Definir(QStringLiteral("009-000"), QStringLiteral("12"));
        r.Definir(QStringLiteral("030-000"), QStringLiteral("CANCELAMENTO NEGADO"));
        return r;
    }
    if (acao == u"recusar") {
        r.Definir(QStringLiteral("009-000"), QStringLiteral("05"));
        r.Definir(QStringLiteral("030-000"), QStringLiteral("TRANSACAO NEGADA"));
        return r;
    }
    aprovada = true;
    const QString nsu = QStringLiteral("%1").arg(seq, 6, 10, QChar(u'0'));
    // The remainder keeps the code at five digits: 42 gives A00042 and 100001 gives A00001.
    const QString autorizacao = QStringLiteral("A%1").arg(seq % 100000, 5, 10, QChar(u'0'));
    r.Definir(QStringLiteral("009-000"), QStringLiteral("0"));
    r.Definir(QStringLiteral("012-000"), nsu);
    r.Definir(QStringLiteral("013-000"), autorizacao);
    r.Definir(QStringLiteral("030-000"), QStringLiteral("TRANSACAO APROVADA"));
    if (tipo == u"CNC") {
        if (campo("012-000").isEmpty())
            diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("cancelamento sem o NSU a cancelar (012-000)")},
                                                      {QStringLiteral("id"), campo("001-000")}});
        // The answer's own NSU is in 012-000; this field names the transaction being cancelled,
        // and RegistrarResposta reads it from here.
        r.Definir(QStringLiteral("025-000"), campo("012-000"));
    } else if (tipo == u"ADM" && roteiro.admCancelamento) {
        // RegistrarResposta tests for this value to treat an approved ADM answer as a
        // cancellation. The NSU comes from the script because the request is not asked for one.
        r.Definir(QStringLiteral("730-000"), QStringLiteral("51"));
        r.Definir(QStringLiteral("025-000"), roteiro.admNsuCancelado);
    }
    if (acao == u"confirmacao_1")
        r.Definir(QStringLiteral("729-000"), QStringLiteral("1"));
    // Still an approval; it lacks just the voucher fields that follow.
    if (acao == u"sem_comprovante")
        return r;

    QString descricao;
    if (tipo == u"ADM")
        descricao = QStringLiteral("OPERAÇÃO ADMINISTRATIVA");
    else if (tipo == u"CNC")
        descricao = QStringLiteral("CANCELAMENTO DO NSU %1").arg(campo("012-000"));
    else if (tipoTransacao == u"20")
        descricao = QStringLiteral("CARTÃO DE DÉBITO");
    else if (tipoTransacao == u"11")
        descricao = QStringLiteral("CRÉDITO PARCELADO EM %1 VEZES").arg(parcelas);
    else
        descricao = QStringLiteral("CRÉDITO À VISTA");
    const QString titulo = tipo == u"ADM" ? QStringLiteral("RELATORIO ADMINISTRATIVO")
                           : tipo == u"CNC" ? QStringLiteral("CANCELAMENTO TEF")
                                            : QStringLiteral("COMPROVANTE TEF");
    // Stays empty when the request has no 003-000; the voucher then leaves the line out and does
    // not show a zero amount.
    const QString valor = pedido.Tem(QStringLiteral("003-000")) ? QStringLiteral("VALOR: ") + Valor(campo("003-000")) : QString();
    QStringList via{titulo, rede, descricao};
    if (!valor.isEmpty())
        via << valor;
    via << QStringLiteral("NSU: ") + nsu << QStringLiteral("AUT: ") + autorizacao << QStringLiteral("\"VIA DO CLIENTE\"");
    // The count has to match the numbered lines after it: seven with a value, 029-001 to 029-007,
    // and six without.
    r.Definir(QStringLiteral("028-000"), QString::number(via.size()));
    for (int i = 0; i < via.size(); ++i)
        r.Definir(QStringLiteral("029-%1").arg(i + 1, 3, 10, QChar(u'0')), via[i]);
    // Keeps three lines in either case, with the NSU standing in when there is no value.
    const QStringList primeira{titulo, rede, valor.isEmpty() ? QStringLiteral("NSU: ") + nsu : valor};
    r.Definir(QStringLiteral("712-000"), QString::number(primeira.size()));
    for (int i = 0; i < primeira.size(); ++i)
        r.Definir(QStringLiteral("713-%1").arg(i + 1, 3, 10, QChar(u'0')), primeira[i]);
    const QStringList segunda{QStringLiteral("VIA DO ESTABELECIMENTO"), QStringLiteral("NSU: ") + nsu};
    r.Definir(QStringLiteral("714-000"), QString::number(segunda.size()));
    for (int i = 0; i < segunda.size(); ++i)
        r.Definir(QStringLiteral("715-%1").arg(i + 1, 3, 10, QChar(u'0')), segunda[i]);
    r.Definir(QStringLiteral("737-000"), QStringLiteral("3"));
    return r;
}

// Writes the response and journals it if that overwrites an answer to another transaction.
void GerenciadorSimulado::EscreverResposta(const ArquivoTroca& resposta, bool comTrailer)
{
    const QString controle = resposta.Valor(QStringLiteral("027-000"));
    const QString caminho = Caminho(kResposta);
    QFile antiga(caminho);
    // Two writes with the same 027-000 belong to one answer, as with the partial or strange file
    // and its follow-up, and are not reported as an overwrite.
    if (respostaEscritaPara != controle && antiga.open(QIODevice::ReadOnly)) {
        // The till deletes what it read: a file still here was never taken.
        const ArquivoTroca lida = ArquivoTroca::Ler(antiga.readAll());
        diario.Registrar(QStringLiteral("SOBRESCRITA"), {{QStringLiteral("arquivo"), kResposta},
                                                         {QStringLiteral("id"), lida.Valor(QStringLiteral("001-000"))}});
    }
    respostaEscritaPara = controle;
    EscreverAtomico(caminho, resposta.Bytes(comTrailer));
}

// Answers with a file named in the script. If it cannot be read, the till has its status and gets
// no response.
void GerenciadorSimulado::ResponderComArquivo(const QString& id)
{
    QFile f(roteiro.arquivoResposta);
    if (roteiro.arquivoResposta.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), QStringLiteral("o arquivo de resposta do roteiro não pôde ser lido")},
                                                  {QStringLiteral("arquivo"), roteiro.arquivoResposta}});
        return;
    }
    // Byte for byte, but answering this request (its 001-000 lines replaced by the request's)
    // and complete (a 999-999 added when it has none), so the till takes it as its answer.
    QByteArray bytes;
    bool completo = false;
    // Splitting on the line feed alone leaves any carriage return in the piece, so the original
    // line ends are preserved.
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const qsizetype igual = linha.indexOf('=');
        const QByteArray chave = igual < 0 ? QByteArray() : linha.left(igual).trimmed();
        if (chave == "001-000")
            continue;
        completo = completo || chave == "999-999";
        bytes += linha + '\n';
    }
    // The loop ends each piece with a line feed, one more than the file had: "a\nb" became
    // "a\nb\n". If no line feed remains at the end, CRLF is added so the next field starts on its
    // own line.
    bytes.chop(1);
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    bytes += "001-000 = " + id.toLatin1() + "\r\n";
    if (!completo)
        bytes += "999-999 = 0\r\n";
    // Parsed only to register the transaction; what is written is the byte sequence itself, not
    // this object's rendering.
    const ArquivoTroca resposta = ArquivoTroca::Ler(bytes);
    RegistrarResposta(resposta, resposta.Valor(QStringLiteral("009-000")) == u"0");
    // Set by hand because this path does not go through EscreverResposta, which compares the next
    // answer with it.
    respostaEscritaPara = resposta.Valor(QStringLiteral("027-000"));
    EscreverAtomico(Caminho(kResposta), bytes);
}

// Adds the answer to the list, pending if approved. Refused ones are kept too, so that a later
// confirmation of one is recognised and journalled as an error.
void GerenciadorSimulado::RegistrarResposta(const ArquivoTroca& resposta, bool aprovada)
{
    Transacao t;
    t.controle = resposta.Valor(QStringLiteral("027-000"));
    t.id = resposta.Valor(QStringLiteral("001-000"));
    t.tipo = resposta.Valor(QStringLiteral("000-000"));
    t.nsu = resposta.Valor(QStringLiteral("012-000"));
    t.retorno = resposta.Valor(QStringLiteral("009-000"));
    t.estado = aprovada ? QStringLiteral("pendente") : QStringLiteral("recusada");
    const bool cancelamento = aprovada && (t.tipo == u"CNC" || resposta.Valor(QStringLiteral("730-000")) == u"51");
    if (cancelamento)
        t.nsuCancelado = resposta.Valor(QStringLiteral("025-000"));
    // The list may reallocate here, so a pointer obtained from Procurar must not be held across
    // this call.
    transacoes.push_back(t);
    Diario::Campos campos{{QStringLiteral("tipo"), t.tipo}, {QStringLiteral("id"), t.id}, {QStringLiteral("retorno"), t.retorno}};
    if (aprovada)
        campos.push_back({QStringLiteral("nsu"), t.nsu});
    campos.push_back({QStringLiteral("controle"), t.controle});
    diario.Registrar(QStringLiteral("RESPOSTA"), campos);
    // The original is marked as soon as the cancellation is approved, without waiting for its
    // confirmation; an NCN takes the mark back.
    if (cancelamento)
        MarcarCancelamento(t.nsuCancelado, resposta);
    SalvarEstado();
}

// Searches from the newest for the transaction with that NSU, passing over refused ones and the
// cancellation itself, which is already in the list.
void GerenciadorSimulado::MarcarCancelamento(const QString& nsuCancelado, const ArquivoTroca& resposta)
{
    const QString id = resposta.Valor(QStringLiteral("001-000"));
    const QString controle = resposta.Valor(QStringLiteral("027-000"));
    Transacao* original = nullptr;
    for (auto it = transacoes.rbegin(); it != transacoes.rend() && !original; ++it)
        if (it->nsu == nsuCancelado && it->estado != u"recusada" && it->controle != controle)
            original = &*it;
    // A second cancellation of the same transaction is journalled as REPETIDA, so a test can tell
    // it from the first.
    if (original && original->cancelada) {
        diario.Registrar(QStringLiteral("REPETIDA"), {{QStringLiteral("pedido"), resposta.Valor(QStringLiteral("000-000"))},
                                                      {QStringLiteral("nsu"), nsuCancelado},
                                                      {QStringLiteral("id"), id},
                                                      {QStringLiteral("estado"), QStringLiteral("cancelada")}});
        return;
    }
    Diario::Campos campos{{QStringLiteral("nsu"), nsuCancelado}, {QStringLiteral("id"), id}, {QStringLiteral("controle"), controle}};
    // With no match the cancellation is still journalled, marked as having an unknown original.
    if (original)
        original->cancelada = true;
    else
        campos.push_back({QStringLiteral("original"), QStringLiteral("desconhecida")});
    diario.Registrar(QStringLiteral("CANCELADA"), campos);
}

// Tries 027-000 first and falls back to the identification, newest first in both. Empty keys are
// skipped, as they would match any entry whose field is empty. The pointer is valid until the list
// grows.
GerenciadorSimulado::Transacao* GerenciadorSimulado::Procurar(const QString& controle, const QString& id)
{
    if (!controle.isEmpty())
        for (auto it = transacoes.rbegin(); it != transacoes.rend(); ++it)
            if (it->controle == controle)
                return &*it;
    if (!id.isEmpty())
        for (auto it = transacoes.rbegin(); it != transacoes.rend(); ++it)
            if (it->id == id)
                return &*it;
    return nullptr;
}

// Moves a pending transaction to confirmada or desfeita, once; no later request changes that
// state.
void GerenciadorSimulado::ConfirmarOuDesfazer(const ArquivoTroca& pedido)
{
    const QString tipo = pedido.Valor(QStringLiteral("000-000")).toUpper();
    const QString id = pedido.Valor(QStringLiteral("001-000"));
    const QString controle = pedido.Valor(QStringLiteral("027-000"));
    const bool confirmar = tipo == u"CNF";
    Transacao* t = Procurar(controle, id);
    if (!t) {
        // The event takes the request's type, as in CNF_DESCONHECIDO, and no state changes.
        diario.Registrar(tipo + QStringLiteral("_DESCONHECIDO"), {{QStringLiteral("id"), id}, {QStringLiteral("controle"), controle}});
        return;
    }
    Diario::Campos campos{{QStringLiteral("nsu"), t->nsu}, {QStringLiteral("id"), t->id}, {QStringLiteral("controle"), t->controle},
                          {QStringLiteral("tipo"), t->tipo}};
    if (t->estado == u"recusada") {
        diario.Registrar(QStringLiteral("ERRO"), {{QStringLiteral("motivo"), confirmar ? QStringLiteral("confirmação de transação recusada")
                                                                                        : QStringLiteral("desfazimento de transação recusada")},
                                                  {QStringLiteral("id"), t->id}, {QStringLiteral("controle"), t->controle}});
        return;
    }
    // Covers a repeated CNF and also an NCN after a CNF: the earlier outcome stands, and the
    // journal shows both the request and that state.
    if (t->estado != u"pendente") {
        campos.insert(campos.begin(), {QStringLiteral("pedido"), tipo});
        campos.push_back({QStringLiteral("estado"), t->estado});
        diario.Registrar(QStringLiteral("REPETIDA"), campos);
        return;
    }
    t->estado = confirmar ? QStringLiteral("confirmada") : QStringLiteral("desfeita");
    diario.Registrar(confirmar ? QStringLiteral("CONFIRMADA") : QStringLiteral("DESFEITA"), campos);
    // Undoing a cancellation gives the cancelled transaction back.
    if (!confirmar && !t->nsuCancelado.isEmpty()) {
        const QString nsuCancelado = t->nsuCancelado;
        // Say sale 000001 was cancelled by 000002: undoing 000002 clears the mark on 000001, which
        // can then be cancelled again. Only the newest marked match is restored.
        for (auto it = transacoes.rbegin(); it != transacoes.rend(); ++it)
            if (it->nsu == nsuCancelado && it->cancelada) {
                it->cancelada = false;
                diario.Registrar(QStringLiteral("CANCELAMENTO_DESFEITO"), {{QStringLiteral("nsu"), nsuCancelado}, {QStringLiteral("id"), id}});
                break;
            }
    }
    // Reached only when a state has changed; the early returns above leave nothing to save.
    SalvarEstado();
}

} // namespace simulador
