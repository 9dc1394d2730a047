// A till session's totals, movement list and receipt data documents, over sessions built
// with plain SQL: what each sum counts and leaves out, the documents key for key with their
// seal, and the opening and closing receipts printed from them.
#include <QDateTime>
#include <algorithm>
#include <QStringList>

#include "../commerce/CommerceFixture.h"
#include "tests/TestUtil.h"
#include "core/Bundle.h"
#include "core/CryptService.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "data/Usuarios.h"
#include "platform/DataSet.h"
#include "printing/ComprovantesCaixa.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaDados.h"

namespace {

using core::JsonValue;
using core::Variant;
using salecore::TCaixa;
using testutil::S;

// The till and session numbers turn up again as plain text in the expected documents ("numero":3,
// "sessao":12) and receipts ("PDV                  : 003", "Sessao               : 000012"), so
// changing either constant means changing those texts too.
constexpr int kCaixa = 3;
// Neighbouring numbers are used as well: SessaoComMovimentos opens kSessao + 1 (13) on the same
// till and kSessao + 2 (14) on till 4, and both must stay out of what is read for session 12.
constexpr int kSessao = 12;

// Gives the text a date-time has in the documents: local time, milliseconds and the offset from
// UTC. With a zone three hours behind UTC, Iso(2026, 12, 14, 8, 1, 2) is
// "2026-12-14T08:01:02.000-03:00". The offset comes from the machine's own zone at that date, so
// the expected text holds wherever the tests run.
QString Iso(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    QDateTime local(QDate(y, m, d), QTime(h, n, s));
    // Qt writes no offset for a date-time in plain local time. Turning it into one with a fixed
    // offset of the same size keeps the clock reading and makes toString append the offset.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// The document as it was sealed, and whether the seal is the MD5 of exactly that text.
struct TSelado
{
    // What is left after "md5" is taken out. The tests compare its text key for key, since the
    // seal depends on the machine's offset and could not be written into a fixed text.
    JsonValue semSelo;
    // Starts false and is set once, by Selo, so a document without a seal is reported as not
    // matching.
    bool seloConfere = false;
};

// Undoes the sealing and repeats it: reads the seal, removes it, writes the rest as text again and
// hashes that. The result holds only if the keys come out in the same order and the numbers in the
// same form as when the document was sealed, because a single different character gives another
// MD5.
TSelado Selo(const JsonValue& doc)
{
    TSelado r{doc};
    const QString md5 = doc.Texto(QStringLiteral("md5"));
    // The seal is the last key.
    const bool ultimo = doc.MemberCount() > 0 && doc.MemberName(doc.MemberCount() - 1) == QLatin1String("md5");
    // Has to come before the hash below: the seal was calculated over the document without its own
    // key.
    r.semSelo.Remove(QStringLiteral("md5"));
    // Three conditions together: the key is in last place, the text has the 32 hexadecimal digits
    // of an MD5, and it equals the hash calculated here. The length test also turns down an absent
    // seal, which reads as something other than 32 characters.
    r.seloConfere = ultimo && md5.size() == 32 && md5 == core::TCryptService::MD5(r.semSelo.ToJson());
    return r;
}

// Base of both suites here. SetUp commits one company, its parameters, operator 7 and six payment
// forms; the helpers then add sessions, movements, documents and orders row by row with plain SQL,
// so the code being tested finds data it did not write itself. Helpers only insert or update; each
// test decides which rows exist and calls Sessao before ValorEmCaixa, which needs the session's
// rows.
class CaixaDadosTest : public CommerceFixture
{
protected:
    // The order matters: the rows are committed first, then the company and configuration objects
    // are created over them, and last the user list is placed on operator 7.
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        // The forms called hidden below, 81, 90 and 97, are the ones with 2 in FLAGS (3, 2 and 2);
        // 00, 03 and 05 (1, 17 and 1) do not have it. The three hidden ones are needed together,
        // because the opening leaves all of them out while the closing keeps 81 and 97 and drops
        // 90.
        ExecCommittedAll({
            QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, ANOMEFANTASIA, AENDERECO, NNUMERO, ABAIRRO,"
                           " ACIDADE, AUF, ACGC, ACGF) values ('01', 'Bom Preco Comercio Ltda', 'MERCADO BOM PRECO',"
                           " 'Rua das Flores', 120, 'Centro', 'Campinas', 'SP', '12345678000195', '123456789110')"),
            QStringLiteral("insert into TABPARAM (ACODEMPRESA) values ('01')"),
            QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (7, 'ANA', '01', 'U')"),
            // Visible forms, two hidden ones the closing keeps and one hidden it leaves out.
            QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 1)"),
            QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('03', 'CARTAO CREDITO', 17)"),
            QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('05', 'VALE', 1)"),
            QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('81', 'PAGAMENTO CONTAS', 3)"),
            QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('90', 'INTERNA', 2)"),
            QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('97', 'CREDITO CLIENTE', 2)"),
        });
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        auto usuarios = data::CreateUsuarios();
        // Set before Localizar, because the setting acts at the moment the list is positioned on a
        // user.
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        // Code 7 is the ICODUSUARIO and COD_OPERADOR written by Mov and Sessao, and it comes back
        // in the documents as operator 7, ANA. Asserting here stops the set-up at once if the row
        // cannot be found.
        ASSERT_TRUE(usuarios->Localizar(Variant(7)));
    }

    void TearDown() override
    {
        // The user list goes before the base class takes down the data layer it was created over.
        data::FreeUsuarios();
        CommerceFixture::TearDown();
    }

    // A session row; `extra` adds "COLUMN" = literal pairs (the stored totals).
    void Sessao(int pk, int caixa, int status, const QString& extra = QString(), const QString& valores = QString())
    {
        // Status 1 is an open session and gets a null closing time; with another status the row is
        // closed at 22:03:04. Extra columns go in as %1, after STATUS, and their values as %6,
        // after the status value, so the two lists have to name the same number of items in the
        // same order. Opening time, operator 7 and the initial balance of 150 are the same for
        // each session made here.
        ExecCommitted(QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, DATAHORA_FECHAMENTO,"
                                     " COD_OPERADOR, SALDO_INICIAL, SUPERVISOR, STATUS%1) values (%2, '01', %3,"
                                     " '2026-12-14', '2026-12-14 08:01:02', %4, 7, 150, 1, %5%6)")
                          .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra)
                          .arg(pk)
                          .arg(caixa)
                          .arg(status == 1 ? QStringLiteral("null") : QStringLiteral("'2026-12-14 22:03:04'"))
                          .arg(status)
                          .arg(valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
    }

    // A movement of the session: operation, form, direction, amount, time and links
    // ("NOTA_ID = 100" pairs as column list and values).
    void Mov(int id, int sessao, int caixa, const char* op, const char* fp, const char* es, double valor,
             const char* hora = "10:00:00", const QString& colunas = QString(), const QString& valores = QString(),
             const char* empresa = "01")
    {
        // Each arg fills the lowest marker still open, so the calls must follow the numbering:
        // columns, id, company, till, then time, operation and form together, amount, direction,
        // session and values. %6 occurs twice, in COD_OP and in the description, which makes
        // operation "10" read "MOV 10" and lets the list test recognise a movement by its
        // operation. Qt reads %10 and %11 as two-digit markers, not as %1 followed by a digit.
        ExecCommitted(QStringLiteral("insert into MOVCAIXA (ID, ACODEMPRESA, CXID, DATACAIXA, HORA, COD_OP, PAGAMENTO,"
                                     " DESCRICAO, ICODUSUARIO, NVALORRECEBIDO, OPERACAO, SESSAO_ID%1) values (%2, '%3', %4,"
                                     " '2026-12-14', '2026-12-14 %5', '%6', '%7', 'MOV %6', 7, %8, '%9', %10%11)")
                          .arg(colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas)
                          .arg(id)
                          .arg(QLatin1String(empresa))
                          .arg(caixa)
                          .arg(QLatin1String(hora), QLatin1String(op), QLatin1String(fp))
                          .arg(valor, 0, 'f', 2)
                          .arg(QLatin1String(es))
                          .arg(sessao)
                          .arg(valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
    }

    // Sets the amount a session holds in one payment form. This is an update, so the CAIXA_FP row
    // for that session and form must exist already; with no such row the statement changes nothing
    // and the form would be absent from the document.
    void ValorEmCaixa(int sessao, const char* fp, double valor)
    {
        ExecCommitted(QStringLiteral("update CAIXA_FP set VALOR_EM_CX = %1 where SESSAO_ID = %2 and PAGAMENTO = '%3'")
                          .arg(valor, 0, 'f', 2)
                          .arg(sessao)
                          .arg(QLatin1String(fp)));
    }

    // Writes one fiscal document. Model 65 is an NFC-e, 59 a CF-e and 55 an NF-e; status E counts
    // as issued and C as cancelled in the totals and counters. An order id of 0 is stored as null,
    // meaning the document was not made from an order.
    void Nota(int id, const char* modelo, const char* documento, const char* status, double valor, int pedido = 0)
    {
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, ASTATUS, VALOR_CONTABIL,"
                                     " PEDIDO_ID) values (%1, '01', '%2', '%3', '%4', %5, %6)")
                          .arg(id)
                          .arg(QLatin1String(modelo), QLatin1String(documento), QLatin1String(status))
                          .arg(valor, 0, 'f', 2)
                          .arg(pedido ? QString::number(pedido) : QStringLiteral("null")));
    }

    // Writes one order. The type matters to the movement list, where V gives a number with the
    // prefix DAV and a type without a label gives none; status C makes its value count as
    // cancelled.
    void Pedido(int id, const char* tipo, int numero, const char* status, double valor)
    {
        ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, VALORPEDIDO)"
                                     " values (%1, '01', '%2', %3, '%4', %5)")
                          .arg(id)
                          .arg(QLatin1String(tipo))
                          .arg(numero)
                          .arg(QLatin1String(status))
                          .arg(valor, 0, 'f', 2));
    }

    // A record a movement links to: table, id, number (and status for deliveries).
    void Registro(const char* tabela, int id, int numero, const char* status = nullptr)
    {
        // STATUS is named only when one is passed: the tests give it for ENTREGAS, whose counters
        // tell finished from cancelled, and leave it out for the other tables.
        if (status)
            ExecCommitted(QStringLiteral("insert into %1 (ID, NUMERO, STATUS) values (%2, %3, '%4')")
                              .arg(QLatin1String(tabela))
                              .arg(id)
                              .arg(numero)
                              .arg(QLatin1String(status)));
        else
            ExecCommitted(QStringLiteral("insert into %1 (ID, NUMERO) values (%2, %3)")
                              .arg(QLatin1String(tabela))
                              .arg(id)
                              .arg(numero));
    }

    // Sales, cancellations and every group of operations, with the movements each sum must
    // leave out: other sessions and tills, other operations, a document or an order linked
    // twice.
    void SessaoComMovimentos(int status)
    {
        // Only the session being tested takes the requested status. The two neighbours stay open,
        // one on the same till and one on the next, so that a query that filters by till alone or
        // by session alone picks up their rows.
        Sessao(kSessao, kCaixa, status);
        Sessao(kSessao + 1, kCaixa, 1);
        Sessao(kSessao + 2, kCaixa + 1, 1);
        // Document 100 is paid by two movements, 150 in form 00 and 50 in form 03. Its value must
        // enter the sales once, as 200; adding it per movement would give 400.
        Nota(100, "65", "1234567890", "E", 200);
        Nota(101, "65", "1234567885", "C", 50);
        Nota(102, "65", "1234567891", "E", 999); // linked by a receipt movement only
        Nota(103, "65", "1234567892", "E", 777); // another session's
        Nota(104, "59", "000123", "E", 10, 502);
        Nota(105, "59", "000125", "C", 20);
        Nota(106, "55", "000001", "E", 40); // neither CF-e nor NFC-e
        Pedido(500, "V", 41, "F", 80);
        Pedido(501, "P", 42, "C", 30);
        // Order 502 is worth 70 and document 104, made from it, 10. The two amounts differ so that
        // a sum taking the order instead of the document, or both, shows in the total.
        Pedido(502, "V", 43, "F", 70); // billed: its document counts instead
        const QString nota = QStringLiteral("NOTA_ID");
        const QString pedido = QStringLiteral("PEDIDO_ID");
        // Movement ids run from 1 in the order of the calls, and the documents print two of them
        // as "cgo": the opening movement is 1 and, in a closed session, the closing movement is
        // 29. Adding, removing or moving a line here changes the 29 expected by the closing test.
        int id = 1;
        Mov(id++, kSessao, kCaixa, "01", "92", "E", 150);
        Mov(id++, kSessao, kCaixa, "10", "00", "E", 150, "10:00:00", nota, QStringLiteral("100"));
        Mov(id++, kSessao, kCaixa, "11", "03", "E", 50, "10:00:00", nota, QStringLiteral("100"));
        Mov(id++, kSessao, kCaixa, "12", "00", "E", 50, "10:05:00", nota, QStringLiteral("101"));
        // Operation 21 is a receipt. Its 40 goes to the receipts, while the 999 of the document it
        // links to must not reach the gross sales.
        Mov(id++, kSessao, kCaixa, "21", "00", "E", 40, "10:10:00", nota, QStringLiteral("102"));
        Mov(id++, kSessao, kCaixa, "10", "00", "E", 60, "10:15:00", pedido, QStringLiteral("500"));
        Mov(id++, kSessao, kCaixa, "10", "03", "E", 20, "10:15:00", pedido, QStringLiteral("500"));
        Mov(id++, kSessao, kCaixa, "10", "00", "E", 30, "10:20:00", pedido, QStringLiteral("501"));
        Mov(id++, kSessao, kCaixa, "10", "00", "E", 10, "10:25:00", nota + QStringLiteral(", ") + pedido,
            QStringLiteral("104, 502"));
        Mov(id++, kSessao, kCaixa, "12", "00", "E", 20, "10:26:00", nota, QStringLiteral("105"));
        Mov(id++, kSessao, kCaixa, "10", "00", "E", 40, "10:27:00", nota, QStringLiteral("106"));
        // From here on most groups have an entry and an exit, so their sums are net. Operation 20
        // gives 100 - 10 = 90 of advances, 49 gives 50 - 20 = 30, which with the opening's 150
        // makes 180 of supplies, and 50 gives 30 - 5 = 25 of withdrawals.
        Mov(id++, kSessao, kCaixa, "20", "00", "E", 100, "11:00:00");
        Mov(id++, kSessao, kCaixa, "20", "00", "S", 10, "11:01:00");
        Mov(id++, kSessao, kCaixa, "22", "00", "E", 5, "11:02:00");
        Mov(id++, kSessao, kCaixa, "49", "00", "E", 50, "11:03:00");
        Mov(id++, kSessao, kCaixa, "49", "00", "S", 20, "11:04:00");
        Mov(id++, kSessao, kCaixa, "50", "00", "S", 30, "11:05:00");
        Mov(id++, kSessao, kCaixa, "50", "00", "E", 5, "11:06:00");
        // Refunds are the 12 of operation 70. Payments join three operations: 7 of 80, 3 of 81 and
        // 2 - 1 of 82, which is 11. Receipts, above, are the 40 of 21 plus the 5 of 22, which is
        // 45.
        Mov(id++, kSessao, kCaixa, "70", "00", "S", 12, "11:07:00");
        Mov(id++, kSessao, kCaixa, "80", "00", "S", 7, "11:08:00");
        Mov(id++, kSessao, kCaixa, "81", "00", "S", 3, "11:09:00");
        Mov(id++, kSessao, kCaixa, "82", "00", "S", 2, "11:10:00");
        Mov(id++, kSessao, kCaixa, "82", "00", "E", 1, "11:11:00");
        // Operation 13 belongs to none of the totals and is also left out of the movement list;
        // 500 is large enough to be noticed in whichever sum took it.
        Mov(id++, kSessao, kCaixa, "13", "00", "E", 500, "11:12:00");
        // The four movements from here on belong to the neighbouring sessions. Amounts of 777 and
        // 1000 appear nowhere in session 12, so a failed comparison points to these rows.
        Mov(id++, kSessao + 1, kCaixa, "10", "00", "E", 777, "10:00:00", nota, QStringLiteral("103"));
        Mov(id++, kSessao + 1, kCaixa, "49", "00", "E", 1000);
        Mov(id++, kSessao + 2, kCaixa + 1, "10", "00", "E", 777, "10:00:00", nota, QStringLiteral("103"));
        Mov(id++, kSessao + 2, kCaixa + 1, "01", "92", "E", 1000);
        // A closed session also has its closing movement, at the same time as the closing stored
        // in its row. The 999 differs from the VR_FECHAMENTO the tests store, so a closing value
        // taken from the movement instead of the row would show.
        if (status != 1)
            Mov(id++, kSessao, kCaixa, "98", "93", "S", 999, "22:03:04");
    }
};

// While the session is open nothing is stored in its row, and each total must come from the
// movements and the records they link to. The net sale is the gross less the cancelled amount, 430
// - 100 = 330, and the closing value stays at 0.
TEST_P(CaixaDadosTest, OpenSessionTotalsAreLiveSums)
{
    SessaoComMovimentos(1);
    // Documents 100, 101, 104, 105, 106 = 200 + 50 + 10 + 20 + 40 = 320; orders 500 and
    // 501 without a document = 80 + 30 = 110; cancelled: 101 (50), 105 (20), 501 (30).
    const QString esperado =
        QStringLiteral(R"({"totalizadores":{"vr_venda_bruta":430.0,"vr_cancelamentos":100.0,"vr_venda_liquida":330.0,)"
                       R"("vr_suprimentos":180.0,"vr_sangrias":25.0,"vr_adiantamentos":90.0,"vr_ressarcimentos":12.0,)"
                       R"("vr_recebimentos":45.0,"vr_pagamentos":11.0,"vr_fechamento":0.0}})");
    // On the default transaction and on a session of its own.
    EXPECT_EQ(S(TCaixa::TotalizarSessao(*data::Connection().GetDefaultSession(), kCaixa, kSessao).ToJson()),
              S(esperado));
    // A second session reads in its own transaction. It sees the same rows because the helpers
    // commit each insert.
    auto sessao = data::Connection().NewSession();
    EXPECT_EQ(S(TCaixa::TotalizarSessao(*sessao, kCaixa, kSessao).ToJson()), S(esperado));
    // The same session number on another till is another session.
    EXPECT_EQ(TCaixa::TotalizarSessao(*sessao, kCaixa + 1, kSessao).Numero(QStringLiteral("totalizadores.vr_venda_bruta")),
              0.0);
}

// For a closed session the stored columns count and the movements, still there and adding up to
// other values, must be ignored. The net sale has no column in the update: it is worked out as
// 1250.4 - 50.4 = 1200.0.
TEST_P(CaixaDadosTest, ClosedSessionTotalsComeFromItsRow)
{
    SessaoComMovimentos(0);
    // The nine stored values all differ from one another, so two columns exchanged in the reading
    // cannot pass unnoticed.
    ExecCommitted(QStringLiteral("update CAIXA set VR_VENDA_BRUTA = 1250.4, VR_CANCELAMENTOS = 50.4, VR_SUPRIMENTOS = 150,"
                                 " VR_SANGRIAS = 1000, VR_ADIANTAMENTOS = 1, VR_RECEBIMENTOS = 2, VR_PAGAMENTOS = 3,"
                                 " VR_RESSARCIMENTOS = 4, VR_FECHAMENTO = 140.25 where PK_ID = %1")
                      .arg(kSessao));
    struct Caso
    {
        int caixa;
        int sessao;
        QString esperado;
    } casos[] = {
        {kCaixa, kSessao,
         QStringLiteral(R"({"totalizadores":{"vr_venda_bruta":1250.4,"vr_cancelamentos":50.4,"vr_venda_liquida":1200.0,)"
                        R"("vr_suprimentos":150.0,"vr_sangrias":1000.0,"vr_adiantamentos":1.0,"vr_ressarcimentos":4.0,)"
                        R"("vr_recebimentos":2.0,"vr_pagamentos":3.0,"vr_fechamento":140.25}})")},
        // No such session: zeros (the closing reports the missing row itself).
        {kCaixa, 999,
         QStringLiteral(R"({"totalizadores":{"vr_venda_bruta":0.0,"vr_cancelamentos":0.0,"vr_venda_liquida":0.0,)"
                        R"("vr_suprimentos":0.0,"vr_sangrias":0.0,"vr_adiantamentos":0.0,"vr_ressarcimentos":0.0,)"
                        R"("vr_recebimentos":0.0,"vr_pagamentos":0.0,"vr_fechamento":0.0}})")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(S(TCaixa::TotalizarSessao(*data::Connection().GetDefaultSession(), c.caixa, c.sessao).ToJson()),
                  S(c.esperado))
            << c.sessao;
}

// The session already has sales, withdrawals and payments, yet the opening document must carry
// only the supplies (150 + 30 = 180) among its totals, with all counters at zero. It describes the
// till as it was opened, whatever has happened since.
TEST_P(CaixaDadosTest, OpeningDocumentKeyForKey)
{
    SessaoComMovimentos(1);
    // Only this form gets through, so "meios_pagamentos" has the single entry 00 with 150.5. Forms
    // 03 and 05 fail on the amount, 81 and 97 on being hidden, although those two have positive
    // amounts.
    ValorEmCaixa(kSessao, "00", 150.5);
    ValorEmCaixa(kSessao, "03", 0);      // nothing in the till: left out
    ValorEmCaixa(kSessao, "05", -10);    // below 0: left out
    ValorEmCaixa(kSessao, "81", 30);     // hidden: left out of the opening
    ValorEmCaixa(kSessao, "97", 20);     // hidden: left out of the opening
    ValorEmCaixa(kSessao + 1, "00", 99); // another session

    const TSelado doc = Selo(TCaixa::ObterDadosAbertura(kCaixa, kSessao));
    EXPECT_TRUE(doc.seloConfere) << S(doc.semSelo.ToJson());
    // Three shapes of counter: fiscal documents split the quantity into issued and cancelled,
    // deliveries into finished and cancelled, and the others have the total alone. The keys are
    // present even when nothing is counted.
    const QString contadores = QStringLiteral(
        R"("contadores":{"cfe":{"ini":0,"fin":0,"qtd_total":0,"qtd_emitidos":0,"qtd_cancelados":0},)"
        R"("nfce":{"ini":0,"fin":0,"qtd_total":0,"qtd_emitidos":0,"qtd_cancelados":0},)"
        R"("entregas":{"ini":0,"fin":0,"qtd_total":0,"qtd_finalizadas":0,"qtd_canceladas":0},)"
        R"("recebimentos":{"ini":0,"fin":0,"qtd_total":0},"pagamentos":{"ini":0,"fin":0,"qtd_total":0},)"
        R"("despesas":{"ini":0,"fin":0,"qtd_total":0},"adiantamentos":{"ini":0,"fin":0,"qtd_total":0},)"
        R"("ressarcimentos":{"ini":0,"fin":0,"qtd_total":0}})");
    // "cgo" is 1, the id of the opening movement. The movement date is written as midnight with
    // the offset, so Iso is called with the day alone. The arg call applies only to the literal
    // before the plus sign; the counters are joined afterwards and have no markers.
    const QString esperado =
        QStringLiteral(
            R"({"empresa":{"nome":"Bom Preco Comercio Ltda","fantasia":"MERCADO BOM PRECO","endereco":"Rua das Flores",)"
            R"("numero":120,"bairro":"Centro","cidade":"Campinas","uf":"SP","cnpj":"12345678000195","ie":"123456789110"},)"
            R"("cgo":1,"numero":3,"caixa":{"numero":3,"sessao":12,"dt_mov":"%1","dh_abertura":"%2",)"
            R"("operador":{"cod":7,"nome":"ANA"}},)"
            R"("totalizadores":{"vr_venda_bruta":0.0,"vr_cancelamentos":0.0,"vr_venda_liquida":0.0,)"
            R"("vr_suprimentos":180.0,"vr_sangrias":0.0,"vr_adiantamentos":0.0,"vr_ressarcimentos":0.0,)"
            R"("vr_recebimentos":0.0,"vr_pagamentos":0.0,"vr_fechamento":0.0},)"
            R"("meios_pagamentos":[{"codigo":"00","descricao":"DINHEIRO","valor":150.5}],)")
            .arg(Iso(2026, 12, 14), Iso(2026, 12, 14, 8, 1, 2)) +
        contadores + u'}';
    EXPECT_EQ(S(doc.semSelo.ToJson()), S(esperado));
}

// The closing joins three sources: the totals stored in the session row, the amounts per form, and
// counters drawn from the records its movements link to. Each source has rows that must be left
// out, so a wrong filter shows in its own part of the document.
TEST_P(CaixaDadosTest, ClosingDocumentOfAClosedSession)
{
    SessaoComMovimentos(0);
    // Only three totals are stored. The remaining ones must come out as 0.0 although the movements
    // of the session add up to more.
    ExecCommitted(QStringLiteral("update CAIXA set VR_VENDA_BRUTA = 430, VR_CANCELAMENTOS = 100, VR_FECHAMENTO = 140"
                                 " where PK_ID = %1")
                      .arg(kSessao));
    ValorEmCaixa(kSessao, "00", 150);
    ValorEmCaixa(kSessao, "81", 30);
    ValorEmCaixa(kSessao, "90", 5); // hidden and not one of the till's own: left out
    ValorEmCaixa(kSessao, "97", 20);
    // Deliveries, receipts, payments, expenses, advances and refunds linked to the
    // session's movements (one linked twice), and one of another session.
    Registro("ENTREGAS", 1, 5, "F");
    // Numbers deliberately do not follow the ids: first and last must be the lowest and highest
    // number, not those of the first and last row. Deliveries 5, 8 and 6 give 5 to 8, and the one
    // with status E counts in the total of 3 but neither as finished nor as cancelled.
    Registro("ENTREGAS", 2, 8, "C");
    Registro("ENTREGAS", 3, 6, "E");
    Registro("ENTREGAS", 4, 2, "F");
    Registro("CAIXA_SESSAO_REC", 1, 31);
    Registro("CAIXA_SESSAO_REC", 2, 29);
    Registro("CAIXA_SESSAO_PAG", 1, 3);
    Registro("DESPESAS", 1, 17);
    Registro("ADIANTAMENTOS", 1, 4);
    Registro("RESSARCIMENTOS", 1, 9);
    Registro("RESSARCIMENTOS", 2, 11);
    // Read side by side with ids: position i gives the link column and the record it points to, so
    // both lists need the same length. Positions 2 and 3 both link delivery 3, which must be
    // counted once.
    const QStringList vinculos = {QStringLiteral("ENTREGA_ID"),      QStringLiteral("ENTREGA_ID"),
                                  QStringLiteral("ENTREGA_ID"),      QStringLiteral("ENTREGA_ID"),
                                  QStringLiteral("RECEBIMENTO_ID"),  QStringLiteral("RECEBIMENTO_ID"),
                                  QStringLiteral("PAGAMENTO_ID"),    QStringLiteral("DESPESA_ID"),
                                  QStringLiteral("ADIANTAMENTO_ID"), QStringLiteral("RESSARCIMENTO_ID")};
    const int ids[] = {1, 2, 3, 3, 1, 2, 1, 1, 1, 1};
    // These movements are worth 0, since only their links matter here, and their ids start at 200
    // to stay clear of those given by SessaoComMovimentos.
    for (int i = 0; i < vinculos.size(); ++i)
        Mov(200 + i, kSessao, kCaixa, "80", "00", "E", 0, "12:00:00", vinculos[i], QString::number(ids[i]));
    // Delivery 4 has number 2 and refund 2 has number 11. If the other session's links were
    // counted, the deliveries would start at 2 and the refunds would end at 11.
    Mov(300, kSessao + 1, kCaixa, "80", "00", "E", 0, "12:00:00", QStringLiteral("ENTREGA_ID"), QStringLiteral("4"));
    Mov(301, kSessao + 1, kCaixa, "80", "00", "E", 0, "12:00:00", QStringLiteral("RESSARCIMENTO_ID"), QStringLiteral("2"));

    const TSelado doc = Selo(TCaixa::ObterDadosFechamento(kCaixa, kSessao));
    EXPECT_TRUE(doc.seloConfere) << S(doc.semSelo.ToJson());
    // Some keys differ from the opening: the operator's code is "codigo" here and "cod" there, and
    // the till also has a status. Document 102, kept out of the sales because only a receipt links
    // to it, does count among the NFC-e: three documents, two issued and one cancelled.
    const QString esperado =
        QStringLiteral(
            R"({"empresa":{"nome":"Bom Preco Comercio Ltda","fantasia":"MERCADO BOM PRECO","endereco":"Rua das Flores",)"
            R"("numero":120,"bairro":"Centro","cidade":"Campinas","uf":"SP","cnpj":"12345678000195","ie":"123456789110"},)"
            R"("cgo":29,"numero":3,"caixa":{"numero":3,"sessao":12,"status":"F","dt_mov":"%1","dh_fechamento":"%2",)"
            R"("operador":{"codigo":7,"nome":"ANA"}},)"
            // The stored totals, not the movements' sums.
            R"("totalizadores":{"vr_venda_bruta":430.0,"vr_cancelamentos":100.0,"vr_venda_liquida":330.0,)"
            R"("vr_suprimentos":0.0,"vr_sangrias":0.0,"vr_adiantamentos":0.0,"vr_ressarcimentos":0.0,)"
            R"("vr_recebimentos":0.0,"vr_pagamentos":0.0,"vr_fechamento":140.0},)"
            R"("meios_pagamentos":[{"codigo":"00","descricao":"DINHEIRO","valor":150.0},)"
            R"({"codigo":"81","descricao":"PAGAMENTO CONTAS","valor":30.0},)"
            R"({"codigo":"97","descricao":"CREDITO CLIENTE","valor":20.0}],)"
            // CF-e 104 and 105, NFC-e 100, 101 and 102 (each once; 103 is another
            // session's, 106 is neither model).
            R"("contadores":{"cfe":{"ini":123,"fin":125,"qtd_total":2,"qtd_emitidos":1,"qtd_cancelados":1},)"
            R"("nfce":{"ini":1234567885,"fin":1234567891,"qtd_total":3,"qtd_emitidos":2,"qtd_cancelados":1},)"
            R"("entregas":{"ini":5,"fin":8,"qtd_total":3,"qtd_finalizadas":1,"qtd_canceladas":1},)"
            R"("recebimentos":{"ini":29,"fin":31,"qtd_total":2},"pagamentos":{"ini":3,"fin":3,"qtd_total":1},)"
            R"("despesas":{"ini":17,"fin":17,"qtd_total":1},"adiantamentos":{"ini":4,"fin":4,"qtd_total":1},)"
            R"("ressarcimentos":{"ini":9,"fin":9,"qtd_total":1}}})")
            .arg(Iso(2026, 12, 14), Iso(2026, 12, 14, 22, 3, 4));
    EXPECT_EQ(S(doc.semSelo.ToJson()), S(esperado));
}

// A closing document can be asked for before the session is closed. It then shows status A and the
// totals of the movements so far, the same 430 and 330 as the live sums. Fields are checked one by
// one because the closing time has no fixed value to compare with.
TEST_P(CaixaDadosTest, ClosingDocumentOfAnOpenSessionCarriesLiveTotals)
{
    SessaoComMovimentos(1);
    const JsonValue doc = TCaixa::ObterDadosFechamento(kCaixa, kSessao);
    EXPECT_EQ(S(doc.Texto(QStringLiteral("caixa.status"))), "A");
    EXPECT_EQ(doc.Inteiro(QStringLiteral("cgo")), 0); // no closing movement yet
    EXPECT_EQ(doc.Numero(QStringLiteral("totalizadores.vr_venda_bruta")), 430.0);
    EXPECT_EQ(doc.Numero(QStringLiteral("totalizadores.vr_venda_liquida")), 330.0);
    EXPECT_EQ(doc.Numero(QStringLiteral("totalizadores.vr_sangrias")), 25.0);
    EXPECT_EQ(doc.Numero(QStringLiteral("totalizadores.vr_fechamento")), 0.0);
    // The closing time of a session still open is a valid date-time the receipt can print.
    core::DateTime dh;
    EXPECT_TRUE(doc.DataHoraIso(QStringLiteral("caixa.dh_fechamento"), dh));
    EXPECT_TRUE(Selo(doc).seloConfere);
}

// Only session 12 on till 3 exists. The other two cases change one number each, which shows that
// the till and the session must match together.
TEST_P(CaixaDadosTest, MissingSessionAndItsExistence)
{
    Sessao(kSessao, kCaixa, 1);
    struct Caso
    {
        int caixa;
        int sessao;
        bool existe;
    } casos[] = {{kCaixa, kSessao, true}, {kCaixa + 1, kSessao, false}, {kCaixa, kSessao + 1, false}};
    for (const Caso& c : casos) {
        EXPECT_EQ(TCaixa::ExisteSessao(c.caixa, c.sessao), c.existe) << c.caixa << "/" << c.sessao;
        // The rest of the loop is for sessions that do not exist: both documents must be refused
        // with a validation error and its message, instead of coming out with zeros as the totals
        // do.
        if (c.existe)
            continue;
        EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>([&] { TCaixa::ObterDadosAbertura(c.caixa, c.sessao); })),
                  "Sessão não encontrada");
        EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>([&] { TCaixa::ObterDadosFechamento(c.caixa, c.sessao); })),
                  "Sessão não encontrada");
    }
}

// Checks the list in three ways: its lines whatever their order within the same time, the sequence
// of times in both directions, and the text shown for each field of one line.
TEST_P(CaixaDadosTest, MovementListGroupedInTimeOrder)
{
    SessaoComMovimentos(1);
    Pedido(503, "Z", 44, "F", 1); // a type without a label
    Nota(107, "65", "1234567893", "E", 1, 503);
    Registro("ENTREGAS", 1, 5, "F");
    Registro("CAIXA_SESSAO_REC", 1, 31);
    Registro("CAIXA_SESSAO_PAG", 1, 3);
    Registro("DESPESAS", 1, 17);
    Registro("ADIANTAMENTOS", 1, 4);
    Registro("RESSARCIMENTOS", 1, 9);
    Mov(400, kSessao, kCaixa, "10", "00", "E", 1, "12:00:00", QStringLiteral("NOTA_ID"), QStringLiteral("107"));
    // This movement and the next have the same time, description and links and differ in
    // direction, so they must form one line with 1234.50 as entry and 3.00 as exit. Being the
    // latest time of the session, it is also the last line of the ascending list.
    Mov(401, kSessao, kCaixa, "21", "00", "E", 1234.5, "12:01:00",
        QStringLiteral("RECEBIMENTO_ID, PAGAMENTO_ID, ENTREGA_ID, ADIANTAMENTO_ID, RESSARCIMENTO_ID, DESPESA_ID"),
        QStringLiteral("1, 1, 1, 1, 1, 1"));
    Mov(402, kSessao, kCaixa, "21", "00", "S", 3, "12:01:00",
        QStringLiteral("RECEBIMENTO_ID, PAGAMENTO_ID, ENTREGA_ID, ADIANTAMENTO_ID, RESSARCIMENTO_ID, DESPESA_ID"),
        QStringLiteral("1, 1, 1, 1, 1, 1"));
    Mov(403, kSessao, kCaixa, "49", "00", "E", 1000, "12:02:00", QString(), QString(), "02"); // another company

    platform::TDataSet dados;
    // Turns the current content of the data set into one text per row, with "-" for null so that
    // it is told apart from an empty text or a zero. It walks the data set to its end, so the
    // caller has to position it again before reading a single row.
    const auto linhas = [&] {
        QStringList l;
        for (dados.First(); !dados.Eof(); dados.Next()) {
            QStringList campos;
            for (const char* nome : {"hora", "descricao", "num_cupom", "num_pedido", "num_recbto", "num_pgto", "num_entrega",
                                     "num_adiantamento", "num_ressarcimento", "num_despesa", "vr_ent", "vr_sai"}) {
                const platform::TField& f = dados.FieldByName(QLatin1String(nome));
                if (f.IsNull())
                    campos << QStringLiteral("-");
                else if (QLatin1String(nome) == QLatin1String("hora"))
                    campos << f.AsDateTime().toQDateTime().toString(QStringLiteral("hh:mm:ss"));
                else if (QLatin1String(nome).startsWith(QLatin1String("vr_")))
                    campos << QString::number(f.AsFloat(), 'f', 2);
                else
                    campos << f.AsString().trimmed();
            }
            l << campos.join(u'|');
        }
        return l;
    };
    // One line per time, description and linked records: two payments of a sale at the
    // same moment are one line; operation "13", other sessions and companies stay out.
    const QStringList esperado = {
        QStringLiteral("10:00:00|MOV 01|-|-|-|-|-|-|-|-|150.00|-"),
        QStringLiteral("10:00:00|MOV 10|1234567890|-|-|-|-|-|-|-|150.00|-"),
        QStringLiteral("10:00:00|MOV 11|1234567890|-|-|-|-|-|-|-|50.00|-"),
        QStringLiteral("10:05:00|MOV 12|1234567885|-|-|-|-|-|-|-|50.00|-"),
        QStringLiteral("10:10:00|MOV 21|1234567891|-|-|-|-|-|-|-|40.00|-"),
        QStringLiteral("10:15:00|MOV 10|-|-|-|-|-|-|-|-|80.00|-"),
        QStringLiteral("10:20:00|MOV 10|-|-|-|-|-|-|-|-|30.00|-"),
        QStringLiteral("10:25:00|MOV 10|000123|DAV00000000043|-|-|-|-|-|-|10.00|-"),
        QStringLiteral("10:26:00|MOV 12|000125|-|-|-|-|-|-|-|20.00|-"),
        QStringLiteral("10:27:00|MOV 10|000001|-|-|-|-|-|-|-|40.00|-"),
        QStringLiteral("11:00:00|MOV 20|-|-|-|-|-|-|-|-|100.00|-"),
        QStringLiteral("11:01:00|MOV 20|-|-|-|-|-|-|-|-|-|10.00"),
        QStringLiteral("11:02:00|MOV 22|-|-|-|-|-|-|-|-|5.00|-"),
        QStringLiteral("11:03:00|MOV 49|-|-|-|-|-|-|-|-|50.00|-"),
        QStringLiteral("11:04:00|MOV 49|-|-|-|-|-|-|-|-|-|20.00"),
        QStringLiteral("11:05:00|MOV 50|-|-|-|-|-|-|-|-|-|30.00"),
        QStringLiteral("11:06:00|MOV 50|-|-|-|-|-|-|-|-|5.00|-"),
        QStringLiteral("11:07:00|MOV 70|-|-|-|-|-|-|-|-|-|12.00"),
        QStringLiteral("11:08:00|MOV 80|-|-|-|-|-|-|-|-|-|7.00"),
        QStringLiteral("11:09:00|MOV 81|-|-|-|-|-|-|-|-|-|3.00"),
        QStringLiteral("11:10:00|MOV 82|-|-|-|-|-|-|-|-|-|2.00"),
        QStringLiteral("11:11:00|MOV 82|-|-|-|-|-|-|-|-|1.00|-"),
        // An order type without a label gives no order number.
        QStringLiteral("12:00:00|MOV 10|1234567893|-|-|-|-|-|-|-|1.00|-"),
        // Entry and exit of the same group side by side.
        QStringLiteral("12:01:00|MOV 21|-|-|31|3|5|4|9|17|1234.50|3.00"),
    };
    // Lines of the same time come in no particular order.
    const auto conteudo = [](QStringList l) {
        // Sorting both sides removes the order from the comparison: the three lines of 10:00:00
        // may come in any order without failing the test.
        l.sort();
        return S(l.join(u'\n'));
    };
    // The first eight characters of a line are its time as "hh:mm:ss". Comparing these alone
    // checks the order that conteudo leaves out.
    const auto horas = [](const QStringList& l) {
        QStringList h;
        for (const QString& linha : l)
            h << linha.left(8);
        return h;
    };
    // Not constant because it is reversed further down for the descending list.
    QStringList horasEsperadas = horas(esperado);

    TCaixa::ObterMovimentos(kCaixa, Variant(kSessao), dados, false);
    const QStringList ascendente = linhas();
    // The two parts of order 500, 60 and 20 at 10:15:00, must appear as one line of 80.00.
    // Movements linked to an order alone show no order number; the line at 10:25:00, which has
    // document 104 as well, shows DAV00000000043.
    EXPECT_EQ(conteudo(ascendente), conteudo(esperado));
    EXPECT_EQ(horas(ascendente), horasEsperadas);
    // What the list shows of its last line.
    dados.Last();
    // The same fields go through the formatting used on screen: numbers are filled with zeros to
    // six digits, amounts get the Brazilian separators, and the null receipt number becomes an
    // empty text, seen as the two bars together.
    QStringList mostrado;
    for (const char* nome : {"datacaixa", "hora", "num_cupom", "num_recbto", "num_pgto", "num_entrega", "num_adiantamento",
                             "num_ressarcimento", "num_despesa", "vr_ent", "vr_sai", "descricao"})
        mostrado << salecore::TextoMovimento(dados.FieldByName(QLatin1String(nome)));
    EXPECT_EQ(S(mostrado.join(u'|')), "14/12/2026|12:01:00||000031|000003|000005|000004|000009|000017|1.234,50|3,00|MOV 21");

    // Descending, into the same data set again.
    TCaixa::ObterMovimentos(kCaixa, Variant(kSessao), dados, true);
    const QStringList descendente = linhas();
    // Equal content also proves that the second reading replaced the first: rows left in the data
    // set would appear twice here.
    EXPECT_EQ(conteudo(descendente), conteudo(esperado));
    std::reverse(horasEsperadas.begin(), horasEsperadas.end());
    EXPECT_EQ(horas(descendente), horasEsperadas);
}

// Takes real documents from the sessions built by the base fixture through to the printed text.
// The inherited helpers and data stay the same; what is added is a fixed clock, printer settings
// and helpers to look for lines in the text.
class CaixaDadosComprovantesTest : public CaixaDadosTest
{
protected:
    void SetUp() override
    {
        CaixaDadosTest::SetUp();
        // With the clock fixed at 22:05:00 the issue time in the header and footer can be compared
        // as text. What the registration returns is kept so that TearDown can register it again.
        m_relogio = core::RegistrarServico(printing::kRelogioComprovantes,
            [] { return core::DateTime::encodeDateTime(2026, 12, 14, 22, 5, 0, 0); });
    }
    void TearDown() override
    {
        // The clock is put back before the base class takes the rest down, so that the fixed time
        // does not remain registered for tests that run afterwards.
        core::RegistrarServico(printing::kRelogioComprovantes, m_relogio);
        CaixaDadosTest::TearDown();
    }

    // Receipt settings of their own: the station has no till printer.
    static core::IBundlePtr Ajustes()
    {
        auto c = core::TConfiguration::Create();
        c->SetBoolean(QStringLiteral("impressao_comprovante.ativar_guilhotina"), true);
        c->SetInteger(QStringLiteral("impressao_comprovante.qtde_linhas_avancar"), 2);
        return c;
    }

    // Empty lines are kept by split, so the position of blank lines in the receipt takes part in
    // the comparisons.
    static QStringList Linhas(const QString& texto) { return texto.split(QStringLiteral("\r\n")); }

    // The lines from `inicio` on, as many as `esperado` has.
    static QStringList Trecho(const QStringList& linhas, const QString& inicio, qsizetype n)
    {
        // Looks for a whole line equal to `inicio`, not a part of one. If there is none, the
        // returned list has a single text naming it, so the failure says which line was expected;
        // near the end of the text mid returns fewer than n lines, and the comparison fails too.
        const qsizetype i = linhas.indexOf(inicio);
        return i < 0 ? QStringList{QStringLiteral("<ausente: ") + inicio + u'>'} : linhas.mid(i, n);
    }

    std::shared_ptr<printing::TRelogioComprovantes> m_relogio;
};

// Blanks between a label and its value. Receipt lines are 55 columns wide: "Suprimentos:" filled
// to 20, 29 blanks and the 6 characters of "150,50" make 55. Tags such as <n> take no columns, so
// "Total", 44 blanks and "150,50" are also 55.
QString Sp(int n)
{
    return QString(n, u' ');
}

TEST_P(CaixaDadosComprovantesTest, OpeningReceiptFromTheSession)
{
    Sessao(kSessao, kCaixa, 1);
    // The explicit id 345 is what the receipt prints as CGO, with six digits: 000345. Its 150.5
    // feeds the supplies line, while the cash line comes from ValorEmCaixa below.
    Mov(345, kSessao, kCaixa, "01", "92", "E", 150.5);
    ValorEmCaixa(kSessao, "00", 150.5);
    auto dados = std::make_shared<const JsonValue>(TCaixa::ObterDadosAbertura(kCaixa, kSessao));
    const QStringList l = Linhas(printing::TComprovanteAberturaCaixa(dados, Ajustes()).GerarTexto());
    const QString texto = l.join(u'\n');
    EXPECT_TRUE(l.contains(QStringLiteral("<fa><ac><n>MERCADO BOM PRECO</n>"))) << S(texto);
    EXPECT_TRUE(l.contains(QStringLiteral("Rua das Flores, 120"))) << S(texto);
    EXPECT_TRUE(l.contains(QStringLiteral("<ae>14/12/2026 22:05:00") + Sp(24) + QStringLiteral(" CGO: 000345")));
    const QStringList cabecalho = {
        QStringLiteral("Data Movimento       : 14/12/2026"), QStringLiteral("Data/Hora Abertura   : 14/12/2026 08:01:02"),
        QStringLiteral("PDV                  : 003"),        QStringLiteral("Sessao               : 000012"),
        QStringLiteral("Operador(a)          : 007-ANA")};
    // Compared as a block, so the five lines must follow one another without anything in between.
    EXPECT_EQ(Trecho(l, cabecalho.first(), cabecalho.size()), cabecalho);
    EXPECT_EQ(Trecho(l, QStringLiteral("<ae><n>CONTADORES - NFCe</n>"), 2),
              (QStringList{QStringLiteral("<ae><n>CONTADORES - NFCe</n>"),
                           QStringLiteral("Inicial:            ") + Sp(26) + QStringLiteral("000000000")}));
    EXPECT_TRUE(l.contains(QStringLiteral("Suprimentos:        ") + Sp(29) + QStringLiteral("150,50")));
    EXPECT_TRUE(l.contains(QStringLiteral("00-DINHEIRO") + Sp(38) + QStringLiteral("150,50"))) << S(texto);
    EXPECT_TRUE(l.contains(QStringLiteral("<n>Total") + Sp(44) + QStringLiteral("150,50</n>"))) << S(texto);
    // The footer repeats the seal of the very document that was printed, so it is read from there
    // instead of being written out.
    EXPECT_TRUE(l.contains(QStringLiteral("14/12/2026 22:05:00    ") + dados->Texto(QStringLiteral("md5"))));
}

TEST_P(CaixaDadosComprovantesTest, ClosingReceiptFromTheSession)
{
    // The columns and the values are paired by position: 1250.4 gross, 50.4 cancelled, 1000
    // withdrawn and 140 of declared cash.
    Sessao(kSessao, kCaixa, 0, QStringLiteral("VR_VENDA_BRUTA, VR_CANCELAMENTOS, VR_SANGRIAS, VR_FECHAMENTO"),
           QStringLiteral("1250.4, 50.4, 1000, 140"));
    Mov(350, kSessao, kCaixa, "98", "93", "S", 170, "22:03:04");
    Nota(100, "65", "1234567890", "E", 1250.4);
    Mov(351, kSessao, kCaixa, "10", "00", "E", 1250.4, "10:00:00", QStringLiteral("NOTA_ID"), QStringLiteral("100"));
    Registro("ENTREGAS", 1, 5, "F");
    Mov(352, kSessao, kCaixa, "10", "00", "E", 0, "10:00:00", QStringLiteral("ENTREGA_ID"), QStringLiteral("1"));
    ValorEmCaixa(kSessao, "00", 150);
    ValorEmCaixa(kSessao, "97", 20);
    auto dados = std::make_shared<const JsonValue>(TCaixa::ObterDadosFechamento(kCaixa, kSessao));
    const QStringList l = Linhas(printing::TComprovanteFechamentoCaixa(dados, Ajustes()).GerarTexto());
    const QString texto = l.join(u'\n');
    EXPECT_TRUE(l.contains(QStringLiteral("<ae>14/12/2026 22:05:00") + Sp(24) + QStringLiteral(" CGO: 000350")))
        << S(texto);
    EXPECT_TRUE(l.contains(QStringLiteral("Data/Hora Fechamento : 14/12/2026 22:03:04"))) << S(texto);
    EXPECT_TRUE(l.contains(QStringLiteral("Operador(a)          : 007-ANA"))) << S(texto);
    // The number has ten digits, one more than the nine zeros of an empty counter, so 25 blanks
    // are expected here where the opening has 26: 20 + 25 + 10 = 55.
    const QStringList nfce = {QStringLiteral("<ae><n>CONTADORES - NFCe</n>"),
                              QStringLiteral("Inicial:            ") + Sp(25) + QStringLiteral("1234567890"),
                              QStringLiteral("Final:              ") + Sp(25) + QStringLiteral("1234567890"),
                              QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0001"),
                              QStringLiteral("Qtde Emitidos:      ") + Sp(31) + QStringLiteral("0001"),
                              QStringLiteral("Qtde Cancelados:    ") + Sp(31) + QStringLiteral("0000")};
    EXPECT_EQ(Trecho(l, nfce.first(), nfce.size()), nfce);
    const QStringList entregas = {QStringLiteral("<ae><n>CONTADORES - ENTREGAS</n>"),
                                  QStringLiteral("Inicial:            ") + Sp(29) + QStringLiteral("000005"),
                                  QStringLiteral("Final:              ") + Sp(29) + QStringLiteral("000005"),
                                  QStringLiteral("Qtde Total:         ") + Sp(31) + QStringLiteral("0001"),
                                  QStringLiteral("Qtde Finalizadas:   ") + Sp(31) + QStringLiteral("0001")};
    EXPECT_EQ(Trecho(l, entregas.first(), entregas.size()), entregas);
    // The net sale, 1.250,40 - 50,40 = 1.200,00, is printed from the document, which works it out
    // from the two stored totals.
    const QStringList totais = {QStringLiteral("Venda Bruta Diaria: ") + Sp(27) + QStringLiteral("1.250,40"),
                                QStringLiteral("Cancelamentos:      ") + Sp(30) + QStringLiteral("50,40"),
                                QStringLiteral("Venda Liquida:      ") + Sp(27) + QStringLiteral("1.200,00")};
    EXPECT_EQ(Trecho(l, totais.first(), totais.size()), totais);
    EXPECT_TRUE(l.contains(QStringLiteral("Sangrias:           ") + Sp(27) + QStringLiteral("1.000,00"))) << S(texto);
    // The total adds both forms, 150,00 + 20,00, but the difference checked next sets the declared
    // cash against form 00 alone.
    const QStringList meios = {QStringLiteral("00-DINHEIRO") + Sp(38) + QStringLiteral("150,00"),
                               QStringLiteral("97-CREDITO CLIENTE") + Sp(32) + QStringLiteral("20,00"),
                               QStringLiteral("<n>Total") + Sp(44) + QStringLiteral("170,00</n>")};
    EXPECT_EQ(Trecho(l, meios.first(), meios.size()), meios) << S(texto);
    // The declared cash against the cash form: 140,00 - 150,00.
    const QStringList diferenca = {QStringLiteral("Vr Dinh. Informado: ") + Sp(29) + QStringLiteral("140,00"),
                                   QStringLiteral("Diferenca:          ") + Sp(29) + QStringLiteral("-10,00")};
    EXPECT_EQ(Trecho(l, diferenca.first(), diferenca.size()), diferenca) << S(texto);
}

// The NFC-e numbers kept for their settling with SEFAZ whose sale is gone: the closing names
// them, unanswered or refused, for the shop's IT person; settled ones, those of a document
// still stored (its own closing settles them), other companies' and the other environment's
// are left out, and so is the opening.
TEST_P(CaixaDadosComprovantesTest, ClosingReceiptNamesTheNFCeNumbersAwaitingTheirSettling)
{
    Sessao(kSessao, kCaixa, 0);
    // Keeps document 100 stored, so the number 990 below, linked to it, is not to be listed.
    Nota(100, "65", "000000990", "P", 10);
    const auto chave = [](const char* cnpj, int numero) {
        // Builds a 44-digit access key: state 35, year and month 2612, the company's CNPJ, model
        // 65, series 001, a nine-digit number, and ten closing digits. The number's first zero is
        // already in "650010", so 987 is added as 00000987. The insert below has no column for
        // number, series or company: the document has to take them from the key.
        return QStringLiteral("352612") + QLatin1String(cnpj) + QStringLiteral("650010") +
               QStringLiteral("%1").arg(numero, 8, 10, QChar(u'0')) + QStringLiteral("1123456780");
    };
    const QString recusa = QStringLiteral(
        "501-Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao (a nota foi autorizada ha mais de "
        "24 horas e o cancelamento deve ser feito no portal da SEFAZ)");
    // The first two rows are to be listed, one unanswered and one refused. Each of the others has
    // one reason to stay out, in this order: already settled, document still stored, status other
    // than A, another company's CNPJ, the other environment. The last field holds two SQL values,
    // for ACERTO and its message, already quoted.
    const struct
    {
        const char* cnpj;
        int numero, notaId, ambiente;
        const char* status;
        QString acerto;
    } envios[] = {
        {"12345678000195", 987, 900, 2, "A", QStringLiteral("null, null")},
        {"12345678000195", 125, 901, 2, "A", QStringLiteral("'F', '%1'").arg(recusa)},
        {"12345678000195", 126, 902, 2, "A", QStringLiteral("'C', 'Cancelada pela SEFAZ'")},
        {"12345678000195", 990, 100, 2, "A", QStringLiteral("null, null")},
        {"12345678000195", 991, 903, 2, "E", QStringLiteral("null, null")},
        {"99888777000166", 992, 904, 2, "A", QStringLiteral("null, null")},
        {"12345678000195", 993, 905, 1, "A", QStringLiteral("null, null")},
    };
    for (const auto& e : envios)
        ExecCommitted(QStringLiteral("insert into NOTAS_ENVIOS (ID, NOTA_ID, CHAVE_ACESSO, ASTATUS, AMBIENTE, ACERTO, "
                                     "ACERTO_MENSAGEM) values (next value for NOTAS_ENVIOS_IDGEN, %1, '%2', '%3', %4, %5)")
                          .arg(e.notaId)
                          .arg(chave(e.cnpj, e.numero), QLatin1String(e.status))
                          .arg(e.ambiente)
                          .arg(e.acerto));

    const JsonValue doc = TCaixa::ObterDadosFechamento(kCaixa, kSessao);
    // Asserted, not just expected, because the next check follows the pointer. The entries come in
    // the order they were inserted, 987 before 125, not in the order of their numbers.
    ASSERT_NE(doc.Find(QStringLiteral("nfce_acertos_pendentes")), nullptr);
    EXPECT_EQ(S(doc.Find(QStringLiteral("nfce_acertos_pendentes"))->ToJson()),
              S(QStringLiteral(R"([{"numero":987,"serie":1,"chave":"%1","recusado":false,"mensagem":""},)"
                               R"({"numero":125,"serie":1,"chave":"%2","recusado":true,"mensagem":"%3"}])")
                    .arg(chave("12345678000195", 987), chave("12345678000195", 125), recusa)));
    EXPECT_EQ(TCaixa::ObterDadosAbertura(kCaixa, kSessao).Find(QStringLiteral("nfce_acertos_pendentes")), nullptr);

    const QStringList l = Linhas(
        printing::TComprovanteFechamentoCaixa(std::make_shared<const JsonValue>(doc), Ajustes()).GerarTexto());
    // Numbers are printed with nine digits and series with three. The refusal text breaks after
    // "superior ao" because that line has 47 characters and a blank plus "previsto" would make 56,
    // one more than fits. The block is looked for from the difference line before it, which is
    // then dropped from the result.
    const QStringList pendentes = {
        QStringLiteral("<ae>") + QString(55, u'-'),
        QStringLiteral("<ae><n>NFC-e AGUARDANDO ACERTO COM A SEFAZ</n>"),
        QStringLiteral("NFC-e nº 000000987, série 001 - sem resposta"),
        QStringLiteral("Chave: ") + chave("12345678000195", 987),
        QStringLiteral("NFC-e nº 000000125, série 001 - acerto recusado"),
        QStringLiteral("Chave: ") + chave("12345678000195", 125),
        // SEFAZ's words broken between words within the receipt's 55 columns.
        QStringLiteral("501-Rejeicao: Prazo de cancelamento superior ao"),
        QStringLiteral("previsto na Legislacao (a nota foi autorizada ha mais"),
        QStringLiteral("de 24 horas e o cancelamento deve ser feito no portal"),
        QStringLiteral("da SEFAZ)"),
        QString(),
    };
    // Right after the declared cash and its difference, before the signatures.
    EXPECT_EQ(Trecho(l, QStringLiteral("Diferenca:          ") + Sp(31) + QStringLiteral("0,00"), pendentes.size() + 1)
                  .mid(1),
              pendentes)
        << S(l.join(u'\n'));
}

// Parameterized tests run only for the parameters given to their own suite. The derived fixture is
// a suite apart, so it needs its own line.
PDV_DB_BACKENDS(CaixaDadosTest);
PDV_DB_BACKENDS(CaixaDadosComprovantesTest);

} // namespace
