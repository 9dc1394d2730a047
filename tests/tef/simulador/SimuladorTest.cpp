// The simulated payment client driven by hand-written exchange files, as the till would.
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <map>

#include "tests/tef/simulador/SimuladorTef.h"

using simulador_tef::Campo;
using simulador_tef::SimuladorTef;

namespace {

using Campos = std::map<QString, QString>;

// Gives an empty array both for a file that is missing and for one that is empty, so the polling
// loops can treat the two alike as "nothing there yet".
QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A request as the till writes it: sorted keys, CRLF, the trailer last.
QByteArray Pedido(const Campos& campos)
{
    // The map iterates in key order, which is what sorts the lines. The trailer is appended
    // outside the loop, so a caller that also put 999-999 in the map would get it twice.
    QByteArray b;
    for (const auto& [chave, valor] : campos)
        b += (chave + QStringLiteral(" = ") + valor).toLatin1() + "\r\n";
    return b + "999-999 = 0\r\n";
}

// A complete card request for 000000001050, which the voucher shows as 10,50. The defaults
// describe a one-payment credit sale, and `extras` changes or adds fields for one case.
QByteArray Crt(const QString& id, const Campos& extras = {})
{
    Campos c{{QStringLiteral("000-000"), QStringLiteral("CRT")}, {QStringLiteral("001-000"), id},
             {QStringLiteral("002-000"), QStringLiteral("0000001234")}, {QStringLiteral("003-000"), QStringLiteral("000000001050")},
             {QStringLiteral("731-000"), QStringLiteral("1")}, {QStringLiteral("732-000"), QStringLiteral("1")}};
    // Assignment, not insert: an extra whose key is already among the defaults must replace it.
    // With {"731-000", "2"} the default "1" becomes "2" and the sale turns into a debit one.
    for (const auto& [k, v] : extras)
        c[k] = v;
    return Pedido(c);
}

// The short request used for CNF, NCN, ADM and ATV. With an empty `controle` the 027-000 line is
// left out altogether instead of being sent blank, and the transaction can then be found only by
// `id`.
QByteArray Simples(const QString& tipo, const QString& id, const QString& controle = {})
{
    Campos c{{QStringLiteral("000-000"), tipo}, {QStringLiteral("001-000"), id}};
    if (!controle.isEmpty())
        c[QStringLiteral("027-000")] = controle;
    return Pedido(c);
}

// Asks to cancel the sale that has this NSU. The amount is fixed to the one Crt sends by default,
// so the two agree as long as the sale was made without another 003-000.
QByteArray Cnc(const QString& id, const QString& nsu)
{
    return Pedido({{QStringLiteral("000-000"), QStringLiteral("CNC")}, {QStringLiteral("001-000"), id},
                   {QStringLiteral("003-000"), QStringLiteral("000000001050")}, {QStringLiteral("012-000"), nsu}});
}

// The fields of an exchange file, read without the simulator's own reader.
Campos CamposDe(const QByteArray& bytes)
{
    Campos c;
    for (const QByteArray& linha : bytes.split('\n')) {
        // Only the first '=' splits, so a value may contain more of them. Lines with no '=' (-1)
        // or with nothing before it (0) are skipped, and trimming also drops the '\r' left by the
        // split: "000-000 = CRT\r" gives "000-000" and "CRT". If a key comes twice, the last one
        // wins.
        const qsizetype igual = linha.indexOf('=');
        if (igual > 0)
            c[QString::fromLatin1(linha.left(igual)).trimmed().toLower()] = QString::fromLatin1(linha.mid(igual + 1)).trimmed();
    }
    return c;
}

// Puts a request in place in one step: it is written under another name and then renamed, so the
// simulator cannot pick up a half-written file. QFile::rename does not overwrite, so an earlier
// request must be gone from the folder first. It returns void because the ASSERT macros need that;
// a failed one leaves this function only, and the caller goes on.
void Enviar(const SimuladorTef& s, const QByteArray& pedido)
{
    const QString temp = s.Arquivo(QStringLiteral("req/intpos.tmp"));
    QFile f(temp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pedido);
    // Closing flushes the buffered bytes. Renaming before this could expose a file that is still
    // empty or short.
    f.close();
    ASSERT_TRUE(QFile::rename(temp, s.Arquivo(QStringLiteral("req/intpos.001"))));
}

// What one request left behind, gathered by Trocar before it deletes the files.
struct Troca
{
    // True if the request file was still in the folder when the watching ended, that is, the
    // simulator did not take it.
    bool pedidoFicou = false;
    // The last non-empty status content seen; it stays empty if none came.
    QByteArray status;
    QList<QByteArray> respostas; // each content the response file had, in order
    // Parses the last content only. It is an empty map when no answer came, and `at()` on that
    // throws, so tests check for it before reading fields. After a timeout the last content may be
    // a partial or foreign answer.
    Campos Resposta() const { return respostas.isEmpty() ? Campos() : CamposDe(respostas.last()); }
};

// Sends a request and, once the simulator has seen it, watches the answer files until the
// complete response for `id` comes or `esperaMs` runs out; then deletes what it read, as the
// till does.
Troca Trocar(const SimuladorTef& s, const QByteArray& pedido, int esperaMs = 5000)
{
    const QString id = CamposDe(pedido)[QStringLiteral("001-000")];
    // Counted before sending, so the wait below is for this request's own journal line and not for
    // one left by an earlier exchange.
    const int pedidos = s.Eventos(QStringLiteral("PEDIDO")).size();
    Enviar(s, pedido);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // time limit starts only after this wait, so `esperaMs` covers the answer and not the time the
    // simulator took to notice the request.
    EXPECT_TRUE(s.EsperarEvento(QStringLiteral("PEDIDO"), pedidos + 1));
    Troca t;
    QDeadlineTimer prazo(esperaMs);
    while (!prazo.hasExpired()) {
        const QByteArray status = Ler(s.Arquivo(QStringLiteral("resp/intpos.sts")));
        // An empty read never erases a status already seen, so the field survives the file being
        // removed or read too early.
        if (!status.isEmpty())
            t.status = status;
        const QByteArray r = Ler(s.Arquivo(QStringLiteral("resp/intpos.001")));
        // The loop reads the same content many times; only a change from the last one is recorded.
        // A file written in two steps thus gives two entries, while content replaced between two
        // polls would be missed.
        if (!r.isEmpty() && (t.respostas.isEmpty() || t.respostas.last() != r))
            t.respostas << r;
        const Campos c = CamposDe(r);
        // Both conditions are needed. Without the trailer the answer is still being written, and
        // with another id it belongs to some other request; in either case the loop keeps
        // watching.
        if (c.count(QStringLiteral("999-999")) && c.at(QStringLiteral("001-000")) == id)
            break;
        QThread::msleep(1);
    }
    // Has to be read before the removal below, which would make it false every time.
    t.pedidoFicou = QFile::exists(s.Arquivo(QStringLiteral("req/intpos.001")));
    // A request that was not taken must be cleared here, or the rename in the next Enviar would
    // fail. Stale answers would likewise be read as belonging to the next exchange. Removing a
    // file that is not there does no harm, so the results are ignored.
    QFile::remove(s.Arquivo(QStringLiteral("req/intpos.001")));
    QFile::remove(s.Arquivo(QStringLiteral("resp/intpos.sts")));
    QFile::remove(s.Arquivo(QStringLiteral("resp/intpos.001")));
    return t;
}

// A simulator running on a fresh folder with the given script.
std::unique_ptr<SimuladorTef> Iniciado(const QString& roteiro)
{
    auto s = std::make_unique<SimuladorTef>(roteiro);
    // A failed start is recorded, but the object is still returned, since ASSERT would not compile
    // here. The caller owns the simulator.
    EXPECT_TRUE(s->Iniciar());
    return s;
}

// Counts the journal lines whose field `chave` is exactly `valor`; each comparison adds 0 or 1.
int ContarCom(const QStringList& linhas, const QString& chave, const QString& valor)
{
    int n = 0;
    for (const QString& l : linhas)
        n += Campo(l, chave) == valor;
    return n;
}

// Checks one plain approval from every side: the status, the raw bytes of the answer, its fields,
// the voucher and the journal. The script is empty, so this also fixes what the simulator does by
// default.
TEST(SimuladorTef, AprovacaoTrazOsCamposDoPedidoEmArquivoBemFormado)
{
    auto s = Iniciado({});
    const Troca t = Trocar(*s, Crt(QStringLiteral("1215103045")));

    const Campos st = CamposDe(t.status);
    EXPECT_EQ(st.at(QStringLiteral("000-000")), QStringLiteral("CRT"));
    EXPECT_EQ(st.at(QStringLiteral("001-000")), QStringLiteral("1215103045"));
    EXPECT_TRUE(t.status.endsWith("999-999 = 0\r\n"));

    ASSERT_EQ(t.respostas.size(), 1);
    const QByteArray bytes = t.respostas.first();
    // CRLF on every line, sorted keys, the trailer last.
    QList<QByteArray> linhas = bytes.split('\n');
    // The split leaves an empty last piece only if the file ends in a line break. That piece is
    // then dropped so the loop sees real lines only.
    ASSERT_TRUE(linhas.last().isEmpty());
    linhas.removeLast();
    QByteArray anterior;
    for (const QByteArray& l : linhas) {
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        // The key is the first seven characters, as in "003-000". The strict comparison rejects a
        // repeated key as well as a wrong order, and the first key passes because it is compared
        // with an empty array.
        EXPECT_LT(anterior, l.left(7)) << l.constData();
        anterior = l.left(7);
    }
    EXPECT_EQ(linhas.last(), QByteArray("999-999 = 0\r"));
    // The accented voucher line is Windows-1252, not UTF-8.
    EXPECT_TRUE(bytes.contains("CR\xC9" "DITO \xC0 VISTA"));

    const Campos r = CamposDe(bytes);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    // 001, 002 and 003 are echoed from the request. 011-000 is "10" because the request had
    // 731-000 and 732-000 both "1", and 018-000 is "1" although the request did not send it.
    const std::vector<std::pair<const char*, QString>> esperados = {
        {"000-000", QStringLiteral("CRT")},          {"001-000", QStringLiteral("1215103045")},
        {"002-000", QStringLiteral("0000001234")},   {"003-000", QStringLiteral("000000001050")},
        {"009-000", QStringLiteral("0")},            {"010-000", QStringLiteral("REDE TESTE")},
        {"011-000", QStringLiteral("10")},           {"018-000", QStringLiteral("1")},
        {"022-000", hoje},                           {"030-000", QStringLiteral("TRANSACAO APROVADA")},
        {"712-000", QStringLiteral("3")},            {"714-000", QStringLiteral("2")},
        {"737-000", QStringLiteral("3")},
    };
    // The placeholder makes a missing field fail as an ordinary mismatch naming its key; `at()`
    // alone would throw and hide the remaining fields.
    for (const auto& [chave, valor] : esperados)
        EXPECT_EQ(r.count(QLatin1String(chave)) ? r.at(QLatin1String(chave)) : QStringLiteral("<ausente>"), valor) << chave;
    EXPECT_EQ(r.at(QStringLiteral("012-000")).size(), 6);
    EXPECT_EQ(r.at(QStringLiteral("013-000")).size(), 6);
    EXPECT_EQ(r.at(QStringLiteral("023-000")).size(), 6);
    EXPECT_FALSE(r.at(QStringLiteral("027-000")).isEmpty());
    for (const char* chave : {"713-001", "713-002", "713-003", "715-001", "715-002"})
        EXPECT_TRUE(r.count(QLatin1String(chave))) << chave;
    const int n = r.at(QStringLiteral("028-000")).toInt();
    QStringList comprovante;
    for (int i = 1; i <= n; ++i)
        comprovante << r.at(QStringLiteral("029-%1").arg(i, 3, 10, QChar(u'0')));
    // The key after the last must be absent, so the count is exact: a larger one would already
    // have thrown in the loop, and a smaller one is caught here.
    EXPECT_FALSE(r.count(QStringLiteral("029-%1").arg(n + 1, 3, 10, QChar(u'0'))));
    // The last two digits of 000000001050 are the cents, so the voucher must read 10,50.
    EXPECT_TRUE(comprovante.contains(QStringLiteral("VALOR: 10,50"))) << comprovante.join(u'|').toStdString();
    EXPECT_TRUE(comprovante.contains(QStringLiteral("NSU: ") + r.at(QStringLiteral("012-000"))));
    // The voucher must have a double quote somewhere in its text. The lines are joined with
    // nothing between them because only its presence matters.
    EXPECT_TRUE(comprovante.join(QString()).contains(u'"'));

    // Trocar returns on the answer file, not on its journal line, so that line is awaited before
    // the journal is read.
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("RESPOSTA")));
    const QString pedido = s->Eventos(QStringLiteral("PEDIDO")).value(0);
    EXPECT_EQ(Campo(pedido, QStringLiteral("doc")), QStringLiteral("0000001234"));
    EXPECT_EQ(Campo(pedido, QStringLiteral("valor")), QStringLiteral("000000001050"));
    const QString resposta = s->Eventos(QStringLiteral("RESPOSTA")).value(0);
    EXPECT_EQ(Campo(resposta, QStringLiteral("retorno")), QStringLiteral("0"));
    EXPECT_EQ(Campo(resposta, QStringLiteral("nsu")), r.at(QStringLiteral("012-000")));
    EXPECT_EQ(Campo(resposta, QStringLiteral("controle")), r.at(QStringLiteral("027-000")));
    EXPECT_EQ(s->Eventos(QStringLiteral("STATUS")).size(), 1);
    EXPECT_TRUE(s->Eventos(QStringLiteral("ERRO")).isEmpty()) << s->Eventos(QStringLiteral("ERRO")).join(u'\n').toStdString();
    ASSERT_EQ(s->Pedidos().size(), 1);
    EXPECT_TRUE(s->Pedidos().first().contains(QStringLiteral("003-000 = 000000001050")));
}

// Shows which request fields decide the transaction type, the network and the number of payments,
// and that each transaction gets numbers of its own.
TEST(SimuladorTef, TipoDeTransacaoRedeEParcelasVemDoPedido)
{
    struct Caso
    {
        const char* nome;
        Campos extras;
        QString tipo, rede, parcelas;
    };
    // Each case changes only the fields it is about. 731-000 "2" turns type 10 into 20; 732-000
    // "3" with three payments turns it into 11. An empty 010-000 must act like a missing one and
    // fall back to the default network.
    const std::vector<Caso> casos = {
        {"credito a vista", {}, QStringLiteral("10"), QStringLiteral("REDE TESTE"), QStringLiteral("1")},
        {"debito", {{QStringLiteral("731-000"), QStringLiteral("2")}}, QStringLiteral("20"), QStringLiteral("REDE TESTE"), QStringLiteral("1")},
        {"parcelado", {{QStringLiteral("018-000"), QStringLiteral("3")}, {QStringLiteral("732-000"), QStringLiteral("3")}},
         QStringLiteral("11"), QStringLiteral("REDE TESTE"), QStringLiteral("3")},
        {"rede pedida", {{QStringLiteral("010-000"), QStringLiteral("CIELO")}}, QStringLiteral("10"), QStringLiteral("CIELO"), QStringLiteral("1")},
        {"rede vazia", {{QStringLiteral("010-000"), QString()}}, QStringLiteral("10"), QStringLiteral("REDE TESTE"), QStringLiteral("1")},
    };
    // One simulator serves all the cases, since the numbers can be compared only between
    // transactions of the same run.
    auto s = Iniciado({});
    QStringList nsus, autorizacoes, controles;
    int id = 1000000000;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Campos r = Trocar(*s, Crt(QString::number(++id), c.extras)).Resposta();
        // Stops here if no answer came; the `at()` calls below would throw on an empty map.
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.at(QStringLiteral("011-000")), c.tipo);
        EXPECT_EQ(r.at(QStringLiteral("010-000")), c.rede);
        EXPECT_EQ(r.at(QStringLiteral("018-000")), c.parcelas);
        // The NSUs are compared as text, which matches numeric order because they have a fixed
        // width of six. The first case has nothing to be compared with.
        if (!nsus.isEmpty()) {
            EXPECT_GT(r.at(QStringLiteral("012-000")), nsus.last());
        }
        EXPECT_FALSE(autorizacoes.contains(r.at(QStringLiteral("013-000"))));
        EXPECT_FALSE(controles.contains(r.at(QStringLiteral("027-000"))));
        nsus << r.at(QStringLiteral("012-000"));
        autorizacoes << r.at(QStringLiteral("013-000"));
        controles << r.at(QStringLiteral("027-000"));
    }
}

TEST(SimuladorTef, CadaAcaoDoRoteiroMudaATrocaComoPrevisto)
{
    // How the status file looked to the till: right, for another request, without the 999-999
    // line, or not there at all.
    enum class St { Certo, IdErrado, SemTrailer, Nenhum };
    struct Caso
    {
        const char* acao;
        // Whether the request file should still be in the folder after the exchange.
        bool pedidoFica;
        St status;
        QStringList respostas; // "parcial", "estranha", "completa" in the order seen
        // Expected 009-000; it is not looked at in cases that expect no answer.
        QString retorno;
        // Whether the voucher fields should be present.
        bool comprovante;
        QString confirmacao; // 729-000
    };
    const QStringList completa{QStringLiteral("completa")};
    // Only sem_status leaves the request in the folder. The two actions that spoil the status take
    // the request but never answer it, while duas_partes and resposta_estranha show a wrong
    // content first and the complete answer afterwards.
    const std::vector<Caso> casos = {
        {"aprovar", false, St::Certo, completa, QStringLiteral("0"), true, QString()},
        {"recusar", false, St::Certo, completa, QStringLiteral("05"), false, QString()},
        {"sem_status", true, St::Nenhum, {}, QString(), false, QString()},
        {"status_id_errado", false, St::IdErrado, {}, QString(), false, QString()},
        {"status_sem_trailer", false, St::SemTrailer, {}, QString(), false, QString()},
        {"duas_partes", false, St::Certo, {QStringLiteral("parcial"), QStringLiteral("completa")}, QStringLiteral("0"), true, QString()},
        {"resposta_estranha", false, St::Certo, {QStringLiteral("estranha"), QStringLiteral("completa")}, QStringLiteral("0"), true, QString()},
        {"sem_comprovante", false, St::Certo, completa, QStringLiteral("0"), false, QString()},
        {"confirmacao_1", false, St::Certo, completa, QStringLiteral("0"), true, QStringLiteral("1")},
    };
    const QString id = QStringLiteral("1215103045");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acao);
        // A new simulator for each case, so that the script starts at its only action and the
        // journal counts below start from zero.
        auto s = Iniciado(QStringLiteral("acoes=%1\n").arg(QLatin1String(c.acao)));
        // When no answer is expected nothing ends the watching early, so the wait is cut to 150
        // ms; otherwise each such case would take the full five seconds.
        const Troca t = Trocar(*s, Crt(id), c.respostas.isEmpty() ? 150 : 5000);
        EXPECT_EQ(t.pedidoFicou, c.pedidoFica);

        Campos st = CamposDe(t.status);
        // The order of the tests matters. A status that has both a wrong id and no trailer counts
        // as IdErrado, and so does one with no id line, because the lookup then gives an empty
        // string.
        const St visto = t.status.isEmpty()                              ? St::Nenhum
                         : st[QStringLiteral("001-000")] != id           ? St::IdErrado
                         : !st.count(QStringLiteral("999-999"))          ? St::SemTrailer
                                                                         : St::Certo;
        // Compared as int so that a failure prints a readable number; a scoped enum has no text
        // form of its own.
        EXPECT_EQ(int(visto), int(c.status));

        QStringList vistas;
        for (const QByteArray& b : t.respostas) {
            const Campos r = CamposDe(b);
            // The trailer is tested first because a partial content may not have its id line yet,
            // and `at()` would then throw.
            vistas << (!r.count(QStringLiteral("999-999")) ? QStringLiteral("parcial")
                       : r.at(QStringLiteral("001-000")) != id ? QStringLiteral("estranha")
                                                               : QStringLiteral("completa"));
        }
        EXPECT_EQ(vistas, c.respostas);
        EXPECT_EQ(s->Eventos(QStringLiteral("PEDIDO")).size(), 1);
        // An answer shown in two contents is still a single answer in the journal.
        EXPECT_EQ(s->Eventos(QStringLiteral("RESPOSTA")).size(), c.respostas.isEmpty() ? 0 : 1);
        if (c.respostas.isEmpty())
            continue;
        const Campos r = t.Resposta();
        EXPECT_EQ(r.at(QStringLiteral("009-000")), c.retorno);
        // The line count, the first voucher line and 713-001 come and go together. Refusals and
        // sem_comprovante have none of them.
        EXPECT_EQ(r.count(QStringLiteral("028-000")) != 0, c.comprovante);
        EXPECT_EQ(r.count(QStringLiteral("029-001")) != 0, c.comprovante);
        EXPECT_EQ(r.count(QStringLiteral("713-001")) != 0, c.comprovante);
        // A missing 729-000 is read as an empty string, so the table can use one value for "not
        // sent".
        EXPECT_EQ(r.count(QStringLiteral("729-000")) ? r.at(QStringLiteral("729-000")) : QString(), c.confirmacao);
        if (c.retorno != u"0") {
            EXPECT_EQ(r.at(QStringLiteral("030-000")), QStringLiteral("TRANSACAO NEGADA"));
        }
    }
}

// The action tardia sends the status at once and holds the answer until Liberar is called.
TEST(SimuladorTef, RespostaTardiaSoSaiDepoisDeLiberar)
{
    auto s = Iniciado(QStringLiteral("acoes=tardia\n"));
    Enviar(*s, Crt(QStringLiteral("1215103045")));
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("AGUARDANDO")));
    EXPECT_TRUE(QFile::exists(s->Arquivo(QStringLiteral("resp/intpos.sts"))));
    // Gives a simulator that failed to wait the time to show it. The check after this only means
    // something because of the pause.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(s->Arquivo(QStringLiteral("resp/intpos.001"))));
    s->Liberar();
    EXPECT_EQ(CamposDe(s->EsperarArquivo(QStringLiteral("resp/intpos.001")))[QStringLiteral("009-000")], QStringLiteral("0"));
    EXPECT_EQ(s->Eventos(QStringLiteral("RESPOSTA")).size(), 1);
    // The file "liberar" must not stay behind, or a later late answer could find it there.
    EXPECT_FALSE(QFile::exists(s->Arquivo(QStringLiteral("liberar"))));
}

// The delay must fall between the status and the answer, not before both.
TEST(SimuladorTef, AtrasoSeparaStatusEResposta)
{
    auto s = Iniciado(QStringLiteral("atraso_resposta_ms=600\n"));
    Enviar(*s, Crt(QStringLiteral("1215103045")));
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("STATUS")));
    // 50 ms after the status is far inside the 600 ms delay, so the answer must not be there yet,
    // with room to spare on a slow machine.
    QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(s->Arquivo(QStringLiteral("resp/intpos.001"))));
    EXPECT_TRUE(s->EsperarEvento(QStringLiteral("RESPOSTA")));
}

// Follows one folder across a crash: an approval, a death right after the status, and a restart
// that must keep both the approved transaction and the place in the script.
TEST(SimuladorTef, MorreDepoisDoStatusEReiniciadoGuardaTransacoesEAcoes)
{
    auto s = Iniciado(QStringLiteral("acoes=aprovar,morrer,recusar\n"));
    const Campos aprovada = Trocar(*s, Crt(QStringLiteral("1000000001"))).Resposta();
    ASSERT_EQ(aprovada.at(QStringLiteral("009-000")), QStringLiteral("0"));

    const Troca morta = Trocar(*s, Crt(QStringLiteral("1000000002")), 150);
    EXPECT_FALSE(morta.status.isEmpty());
    EXPECT_TRUE(morta.respostas.isEmpty());
    // Dying by script has its own exit code, 3, which sets it apart from the 0 of an orderly end.
    EXPECT_EQ(s->EsperarFim(), 3);
    EXPECT_EQ(s->Eventos(QStringLiteral("MORRE")).size(), 1);
    EXPECT_EQ(s->Pid(), 0);

    // Started again with the same object and so the same folder. The journal is continued, which
    // is why two PRONTO lines are expected.
    ASSERT_TRUE(s->Iniciar());
    EXPECT_EQ(s->Eventos(QStringLiteral("PRONTO")).size(), 2);
    // The transaction approved before the restart is still known, and the script goes on.
    Enviar(*s, Simples(QStringLiteral("CNF"), QStringLiteral("1000000001"), aprovada.at(QStringLiteral("027-000"))));
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("CONFIRMADA")));
    // Enviar does not clean up as Trocar does. A status left here would be read by the next Trocar
    // as its own.
    QFile::remove(s->Arquivo(QStringLiteral("resp/intpos.sts")));
    EXPECT_EQ(Campo(s->Eventos(QStringLiteral("CONFIRMADA")).first(), QStringLiteral("nsu")), aprovada.at(QStringLiteral("012-000")));
    const Campos depois = Trocar(*s, Crt(QStringLiteral("1000000003"))).Resposta();
    // "05" is the refusal, third in the script. Had the restart begun the list again, this sale
    // would have been approved.
    EXPECT_EQ(depois.at(QStringLiteral("009-000")), QStringLiteral("05"));
}

// A transaction can be settled only once, either confirmed or undone. Later requests about it are
// recorded as repeats and change nothing.
TEST(SimuladorTef, ConfirmacaoEDesfazimentoContamUmaVez)
{
    auto s = Iniciado({});
    const Campos a = Trocar(*s, Crt(QStringLiteral("1000000001"))).Resposta();
    const Campos b = Trocar(*s, Crt(QStringLiteral("1000000002"))).Resposta();
    const QString controleA = a.at(QStringLiteral("027-000"));
    const QString nsuA = a.at(QStringLiteral("012-000"));
    const QString nsuB = b.at(QStringLiteral("012-000"));

    struct Passo
    {
        const char* nome;
        QByteArray pedido;
        QString evento; // expected new journal event
    };
    // The steps depend on their order, as each one builds on the state left by those before. A is
    // confirmed first and B is undone first, so the later attempts on them must all be repeats.
    // The unknown id has its own event for each of CNF and NCN.
    const std::vector<Passo> passos = {
        {"confirma A pelo controle", Simples(QStringLiteral("CNF"), QStringLiteral("1000000001"), controleA), QStringLiteral("CONFIRMADA")},
        {"confirma A de novo", Simples(QStringLiteral("CNF"), QStringLiteral("1000000001"), controleA), QStringLiteral("REPETIDA")},
        {"desfaz A ja confirmada", Simples(QStringLiteral("NCN"), QStringLiteral("1000000001"), controleA), QStringLiteral("REPETIDA")},
        {"desfaz B so pelo id", Simples(QStringLiteral("NCN"), QStringLiteral("1000000002")), QStringLiteral("DESFEITA")},
        {"confirma B desfeita", Simples(QStringLiteral("CNF"), QStringLiteral("1000000002")), QStringLiteral("REPETIDA")},
        {"confirma desconhecida", Simples(QStringLiteral("CNF"), QStringLiteral("1999999999"), QStringLiteral("X1")), QStringLiteral("CNF_DESCONHECIDO")},
        {"desfaz desconhecida", Simples(QStringLiteral("NCN"), QStringLiteral("1999999999")), QStringLiteral("NCN_DESCONHECIDO")},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        // REPETIDA is expected three times, so each step waits for one more than there were
        // before; waiting for just one would pass at once on an old line.
        const int antes = s->Eventos(p.evento).size();
        Enviar(*s, p.pedido);
        EXPECT_TRUE(s->EsperarEvento(p.evento, antes + 1));
        const QByteArray status = s->EsperarArquivo(QStringLiteral("resp/intpos.sts"));
        EXPECT_EQ(CamposDe(status)[QStringLiteral("001-000")], CamposDe(p.pedido)[QStringLiteral("001-000")]);
        // Removed so that the next step waits for a new status and does not read this one.
        QFile::remove(s->Arquivo(QStringLiteral("resp/intpos.sts")));
    }
    // Confirmations and undoings are acknowledged only.
    EXPECT_FALSE(QFile::exists(s->Arquivo(QStringLiteral("resp/intpos.001"))));
    EXPECT_EQ(s->Eventos(QStringLiteral("CONFIRMADA")).size(), 1);
    EXPECT_EQ(ContarCom(s->Eventos(QStringLiteral("CONFIRMADA")), QStringLiteral("nsu"), nsuA), 1);
    EXPECT_EQ(s->Eventos(QStringLiteral("DESFEITA")).size(), 1);
    EXPECT_EQ(ContarCom(s->Eventos(QStringLiteral("DESFEITA")), QStringLiteral("nsu"), nsuB), 1);
    // The three repeats are A confirmed again, A undone after its confirmation, and B confirmed
    // after being undone.
    EXPECT_EQ(s->Eventos(QStringLiteral("REPETIDA")).size(), 3);
}

// Refuses the first two cancellations, approves the third, and then checks that a repeat and an
// undoing leave the cancellation counted once.
TEST(SimuladorTef, PrimeirosCancelamentosRecusadosEOAprovadoCancelaUmaVez)
{
    auto s = Iniciado(QStringLiteral("cancelamentos_recusados=2\n"));
    const QString nsu = Trocar(*s, Crt(QStringLiteral("1000000001"))).Resposta().at(QStringLiteral("012-000"));
    const QStringList retornos{QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("0")};
    for (int i = 0; i < retornos.size(); ++i) {
        SCOPED_TRACE(i);
        // The ids are 2000000000, 2000000001 and 2000000002. The last is the approved one, and the
        // undoing further down names it.
        const Campos r = Trocar(*s, Cnc(QStringLiteral("200000000%1").arg(i), nsu)).Resposta();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.at(QStringLiteral("009-000")), retornos[i]);
        if (retornos[i] == u"12") {
            EXPECT_EQ(r.at(QStringLiteral("030-000")), QStringLiteral("CANCELAMENTO NEGADO"));
            EXPECT_FALSE(r.count(QStringLiteral("029-001")));
        } else {
            // An approved cancellation points to the sale through 025-000 and keeps the sale's
            // type, here 10.
            EXPECT_EQ(r.at(QStringLiteral("025-000")), nsu);
            EXPECT_EQ(r.at(QStringLiteral("011-000")), QStringLiteral("10"));
        }
    }
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("CANCELADA")));
    EXPECT_EQ(s->Eventos(QStringLiteral("CANCELADA")).size(), 1);
    EXPECT_EQ(Campo(s->Eventos(QStringLiteral("CANCELADA")).first(), QStringLiteral("nsu")), nsu);

    // Cancelling it again is a repeat; undoing the approved cancellation gives it back.
    EXPECT_EQ(Trocar(*s, Cnc(QStringLiteral("2000000009"), nsu)).Resposta()[QStringLiteral("009-000")], QStringLiteral("0"));
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("REPETIDA")));
    EXPECT_EQ(Campo(s->Eventos(QStringLiteral("REPETIDA")).first(), QStringLiteral("estado")), QStringLiteral("cancelada"));
    // Names the cancellation that was really approved, not the repeat sent as 2000000009. Without
    // a 027-000 field, the id alone has to find it.
    Enviar(*s, Simples(QStringLiteral("NCN"), QStringLiteral("2000000002")));
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("CANCELAMENTO_DESFEITO")));
    // The event carries the NSU of the sale that was given back.
    EXPECT_EQ(Campo(s->Eventos(QStringLiteral("CANCELAMENTO_DESFEITO")).first(), QStringLiteral("nsu")), nsu);
    EXPECT_EQ(s->Eventos(QStringLiteral("CANCELADA")).size(), 1);
}

// If the till does not pick up an answer, the next one replaces it and the journal names the one
// that was lost.
TEST(SimuladorTef, RespostaNaoLidaESobrescritaEAnotada)
{
    auto s = Iniciado({});
    Enviar(*s, Crt(QStringLiteral("1000000001")));
    // Waits for the first answer and leaves it in place on purpose. Using Trocar here would delete
    // it and nothing would be overwritten.
    ASSERT_FALSE(s->EsperarArquivo(QStringLiteral("resp/intpos.001")).isEmpty());
    Enviar(*s, Crt(QStringLiteral("1000000002")));
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("SOBRESCRITA")));
    EXPECT_EQ(Campo(s->Eventos(QStringLiteral("SOBRESCRITA")).first(), QStringLiteral("id")), QStringLiteral("1000000001"));
    // The journal line may come before the new content is in place, so the file is polled until it
    // has the second id. A missing file reads as an empty id and simply keeps the loop going.
    QDeadlineTimer prazo(5000);
    while (CamposDe(Ler(s->Arquivo(QStringLiteral("resp/intpos.001"))))[QStringLiteral("001-000")] != u"1000000002" && !prazo.hasExpired())
        QThread::msleep(1);
    EXPECT_EQ(CamposDe(Ler(s->Arquivo(QStringLiteral("resp/intpos.001"))))[QStringLiteral("001-000")], QStringLiteral("1000000002"));
}

TEST(SimuladorTef, ArquivoDoRoteiroVaiComoRespostaDoPedidoByteAByte)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("resposta"));
    {
        // The inner block closes the file, and so flushes it, before the simulator is told to read
        // it.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // No trailer, another request's identification, a line the format does not know.
        f.write("000-000 = CRT\r\n001-000 = 1512103000\r\n009-000 = 0\r\n\x01lixo\xff\r\n028-000 = 200000\r\n");
    }
    auto s = Iniciado(QStringLiteral("acoes=arquivo\narquivo_resposta=%1\n").arg(arquivo));
    const Troca t = Trocar(*s, Crt(QStringLiteral("1215103045")));
    ASSERT_EQ(t.respostas.size(), 1);
    // Only the identification and the trailer are touched: the file's own 001-000 line is dropped,
    // and the request's id and 999-999 are added at the end, even though that breaks the key
    // order. The unknown line keeps its bytes 0x01 and 0xff, and the 028-000 count stays although
    // no voucher lines follow.
    EXPECT_EQ(t.respostas[0], QByteArray("000-000 = CRT\r\n009-000 = 0\r\n\x01lixo\xff\r\n028-000 = 200000\r\n"
                                         "001-000 = 1215103045\r\n999-999 = 0\r\n"));
    ASSERT_EQ(s->Eventos(QStringLiteral("RESPOSTA")).size(), 1);
    // The journal takes the return code from the 009-000 line of the supplied file.
    EXPECT_EQ(Campo(s->Eventos(QStringLiteral("RESPOSTA"))[0], QStringLiteral("retorno")), QStringLiteral("0"));
    // Without the file there is no answer, only the error in the journal.
    s->EscreverRoteiro(QStringLiteral("acoes=arquivo\narquivo_resposta=%1\n").arg(pasta.filePath(QStringLiteral("nada"))));
    // No answer is expected, so the wait is short; the missing file must show up as an ERRO line
    // instead.
    const Troca semArquivo = Trocar(*s, Crt(QStringLiteral("1215103046")), 300);
    EXPECT_TRUE(semArquivo.respostas.isEmpty());
    EXPECT_TRUE(s->EsperarEvento(QStringLiteral("ERRO")));
}

// A request that is already waiting when the simulator starts must stay untouched until the
// simulator says it is ready, and must then be answered.
TEST(SimuladorTef, InicioLentoSoPegaPedidosDepoisDePronto)
{
    SimuladorTef s(QStringLiteral("inicio_ms=500\n"));
    // Sent before any process exists; building the object is enough to have the folder.
    Enviar(s, Crt(QStringLiteral("1000000001")));
    QProcess p;
    // Run directly through QProcess so that the test can look at the time between the process
    // existing and PRONTO.
    p.start(simulador_tef::CaminhoSimulador(), {QStringLiteral("--pasta"), s.Pasta()});
    ASSERT_TRUE(p.waitForStarted());
    QDeadlineTimer prazo(5000);
    // The pid becomes known before the slow start is over, so it marks the beginning of the 500 ms
    // in which the checks below are made.
    while (s.Pid() == 0 && !prazo.hasExpired())
        QThread::msleep(1);
    EXPECT_EQ(s.Pid(), p.processId());
    EXPECT_TRUE(s.Eventos(QStringLiteral("PRONTO")).isEmpty());
    EXPECT_TRUE(QFile::exists(s.Arquivo(QStringLiteral("req/intpos.001"))));
    ASSERT_TRUE(s.EsperarEvento(QStringLiteral("PRONTO")));
    EXPECT_FALSE(s.EsperarArquivo(QStringLiteral("resp/intpos.001")).isEmpty());
    const QStringList diario = s.Diario();
    // `indexOf` gives -1 when nothing matches, and -1 would pass the "comes before" check that
    // follows, so the presence of PRONTO is checked first. The pattern has to match the whole
    // line, hence the ".*".
    EXPECT_GE(diario.indexOf(QRegularExpression(QStringLiteral("PRONTO .*"))), 0);
    EXPECT_LT(diario.indexOf(QRegularExpression(QStringLiteral("PRONTO .*"))), diario.indexOf(QRegularExpression(QStringLiteral("PEDIDO .*"))));
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(5000));
    // Being asked to terminate is an orderly end, with exit code 0.
    EXPECT_EQ(p.exitCode(), 0);
}

// An administrative request normally returns just a report; the script can make it stand for a
// cancellation done inside the payment client.
TEST(SimuladorTef, AdministrativaPodeSerCancelamento)
{
    struct Caso
    {
        const char* roteiro;
        // Expected 730-000, 025-000 and first voucher line. An empty value means that the field
        // must be absent.
        QString modo, cancelado, titulo;
    };
    const std::vector<Caso> casos = {
        {"", QString(), QString(), QStringLiteral("RELATORIO ADMINISTRATIVO")},
        {"adm_cancelamento=1\nadm_nsu_cancelado=000777\n", QStringLiteral("51"), QStringLiteral("000777"),
         QStringLiteral("RELATORIO ADMINISTRATIVO")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.roteiro);
        auto s = Iniciado(QLatin1String(c.roteiro));
        const Campos r = Trocar(*s, Simples(QStringLiteral("ADM"), QStringLiteral("1000000001"))).Resposta();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.at(QStringLiteral("009-000")), QStringLiteral("0"));
        EXPECT_EQ(r.at(QStringLiteral("029-001")), c.titulo);
        EXPECT_EQ(r.count(QStringLiteral("730-000")) ? r.at(QStringLiteral("730-000")) : QString(), c.modo);
        EXPECT_EQ(r.count(QStringLiteral("025-000")) ? r.at(QStringLiteral("025-000")) : QString(), c.cancelado);
        // The cancellation is recorded even though no sale with NSU 000777 was made in this
        // folder.
        EXPECT_EQ(s->Eventos(QStringLiteral("CANCELADA")).size(), c.modo.isEmpty() ? 0 : 1);
    }
}

// ATV asks whether the client is alive: the status alone is the reply, and with atv=ignorar not
// even the request is taken.
TEST(SimuladorTef, AtvRespondeSoComStatusOuFicaSemResposta)
{
    for (const bool responder : {true, false}) {
        SCOPED_TRACE(responder);
        auto s = Iniciado(responder ? QString() : QStringLiteral("atv=ignorar\n"));
        // Neither case brings an answer file, so the full wait is always used and is kept at 150
        // ms.
        const Troca t = Trocar(*s, Simples(QStringLiteral("ATV"), QStringLiteral("1000000001")), 150);
        EXPECT_EQ(t.pedidoFicou, !responder);
        EXPECT_EQ(t.status.isEmpty(), !responder);
        EXPECT_TRUE(t.respostas.isEmpty());
    }
}

// The old script has a second refusal left over. After the change it must not be used: the new
// list starts from its first action.
TEST(SimuladorTef, RoteiroTrocadoComOSimuladorRodandoValeDaPrimeiraAcao)
{
    auto s = Iniciado(QStringLiteral("acoes=recusar,recusar\n"));
    EXPECT_EQ(Trocar(*s, Crt(QStringLiteral("1000000001"))).Resposta()[QStringLiteral("009-000")], QStringLiteral("05"));
    s->EscreverRoteiro(QStringLiteral("# agora sem comprovante\nacoes=sem_comprovante\n"));
    // The first ROTEIRO line comes from the start and the second from the change. Sending before
    // the second one could still get the old refusal.
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("ROTEIRO"), 2));
    Campos r = Trocar(*s, Crt(QStringLiteral("1000000002"))).Resposta();
    EXPECT_EQ(r[QStringLiteral("009-000")], QStringLiteral("0"));
    EXPECT_FALSE(r.count(QStringLiteral("029-001")));
}

// Bad input on both sides, script and request, is reported in the journal, but the request is
// still answered.
TEST(SimuladorTef, EntradaMalFeitaViraErroNoDiarioSemPerderOPedido)
{
    auto s = Iniciado(QStringLiteral("acoes=voar\nintervalo_ms=x\n"));
    // One error for the unknown action and one for the interval that is not a number.
    ASSERT_TRUE(s->EsperarEvento(QStringLiteral("ERRO"), 2));
    // LF line ends, keys out of order, no trailer: still taken and answered.
    const Troca t = Trocar(*s, QByteArray("001-000 = 1000000001\n000-000 = CRT\n003-000 = 000000001050\n"));
    EXPECT_FALSE(t.status.isEmpty());
    // The unknown action does not block the sale, which is approved as with an empty script.
    EXPECT_EQ(t.Resposta()[QStringLiteral("009-000")], QStringLiteral("0"));
    const QString erros = s->Eventos(QStringLiteral("ERRO")).join(u'\n');
    // The first two fragments come from the script errors; the other three come from the request's
    // line ends, key order and missing trailer.
    for (const char* trecho : {"voar", "intervalo_ms", "LF", "fora de ordem", "999-999"})
        EXPECT_TRUE(erros.contains(QLatin1String(trecho))) << trecho << "\n" << erros.toStdString();
    EXPECT_EQ(s->Pedidos().size(), 1);
}

// A copy of the program placed in the exchange folder must find that folder with no arguments at
// all.
TEST(SimuladorTef, CopiaNaPastaSemArgumentosServeAPropriaPasta)
{
    SimuladorTef s;
    const QString copia = s.CopiarExecutavel(QStringLiteral("tef_dial"));
    qint64 pid = 0;
    // The working directory is set to the root, so the folder can only come from where the
    // executable is. A detached process is not tied to a QProcess object, which is why its pid is
    // taken here and compared below.
    ASSERT_TRUE(QProcess::startDetached(copia, {}, QDir::rootPath(), &pid));
    ASSERT_TRUE(s.EsperarEvento(QStringLiteral("PRONTO")));
    EXPECT_EQ(s.Pid(), pid);
    EXPECT_EQ(Trocar(s, Crt(QStringLiteral("1000000001"))).Resposta()[QStringLiteral("009-000")], QStringLiteral("0"));
    s.PararDestacado();
    EXPECT_TRUE(s.EsperarEvento(QStringLiteral("FIM")));
    // The reason recorded for the end must be the signal, not some other cause.
    EXPECT_EQ(Campo(s.Eventos(QStringLiteral("FIM")).first(), QStringLiteral("motivo")), QStringLiteral("sinal"));
}

// A simulator must not outlive its folder: once that is gone it ends by itself with code 0.
TEST(SimuladorTef, TerminaQuandoAPastaSome)
{
    SimuladorTef s;
    ASSERT_TRUE(s.Iniciar());
    // The simulator may write its journal while the folder goes: remove until it is gone.
    QDeadlineTimer prazo(3000);
    // The removal returns false if something was left, for instance a file written during the
    // sweep, so it is tried again for up to three seconds.
    while (!QDir(s.Pasta()).removeRecursively() && !prazo.hasExpired())
        QThread::msleep(5);
    ASSERT_FALSE(QFileInfo::exists(s.Pasta()));
    EXPECT_EQ(s.EsperarFim(), 0);
}

// The option is misspelt on purpose. The program must end by itself with code 2 and explain the
// problem on the error output, which is read as UTF-8.
TEST(SimuladorTef, ArgumentoErradoExplicaEmPortugues)
{
    QProcess p;
    p.start(simulador_tef::CaminhoSimulador(), {QStringLiteral("--pastaa"), QStringLiteral("/tmp")});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("Argumento desconhecido")));
}

} // namespace
