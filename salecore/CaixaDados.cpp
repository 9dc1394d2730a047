// The till session's totals, its movement list and the data documents the opening and
// closing receipts are printed from. Everything here reads; nothing is written or
// committed. Every statement has a fixed text with its values bound, so the connection's
// statement cache prepares each one once.
#include <QDateTime>
#include <QStringList>
#include <optional>

#include "core/CodeTables.h"
#include "core/CryptService.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "nfe/AcertoEnvios.h"
#include "platform/DataSet.h"
#include "platform/IBQuery.h"
#include "printing/Comprovante.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaDados.h"
#include "salecore/RelatoriosCaixa.h"
#include "salecore/OperacaoCaixa.h"

namespace salecore {

using core::JsonValue;
using core::Variant;

namespace {

using TValores = std::vector<std::pair<QString, Variant>>;

// The names in valores must be the ones the statement marks with a colon. The statements built in
// this unit are opened through here, so their values travel as parameters and not inside the SQL
// text.
data::IConsultaPtr Abrir(data::IConnectionSession& sessao, const QString& sql, const TValores& valores)
{
    return data::AbrirConsulta(sessao, sql, valores);
}

// The receipts and lists read through the connection's default session. With no session open this
// raises EOperacaoInvalida, so callers use the returned reference without a null check of their
// own.
data::IConnectionSession& SessaoPadrao()
{
    data::IConnectionSessionPtr sessao = data::Connection().GetDefaultSession();
    if (!sessao)
        throw core::EOperacaoInvalida(QStringLiteral("A conexão com o banco de dados não está aberta"));
    return *sessao;
}

// The pair that identifies a session. In table caixa the till number is column id and the session
// is pk_id, while movcaixa holds the same two values as cxid and sessao_id; swapping the arguments
// would still compile, as both are int.
TValores ChaveSessao(int numeroCaixa, int sessaoId)
{
    return {{QStringLiteral("caixa_id"), Variant(numeroCaixa)}, {QStringLiteral("sessao_id"), Variant(sessaoId)}};
}

// Reads by column position on the cursor's current row, so the order of the columns in a select is
// part of its contract with the code that reads it. The amount comes back rounded to cents.
double Valor(const data::IConsultaPtr& q, int indice)
{
    return core::RoundCents(q->GetFields()[indice].AsFloat());
}

// ---- totals -------------------------------------------------------------------------------

const QString kSessao = QStringLiteral("select * from caixa where id = :caixa_id and pk_id = :sessao_id");

// The session's sale movements; a document or an order linked to several movements counts
// once, hence the "in".
const QString kVendasNotas = QStringLiteral(
    "select coalesce(sum(n.valor_contabil), 0),"
    " coalesce(sum(case when n.astatus = 'C' then n.valor_contabil else 0 end), 0)"
    " from notas n"
    " where n.id in (select m.nota_id from movcaixa m"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.cod_op in ('10', '11', '12'))");

// The sales that have an order but no fiscal document. The last condition keeps a sale from
// counting twice: a movement with both a nota_id and a pedido_id is already in kVendasNotas and is
// skipped here. Cancelled orders stay in the first sum and are also given apart in the second.
const QString kVendasPedidos = QStringLiteral(
    "select coalesce(sum(p.valorpedido), 0),"
    " coalesce(sum(case when p.status = 'C' then p.valorpedido else 0 end), 0)"
    " from pedidos p"
    " where p.id in (select m.pedido_id from movcaixa m"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.cod_op in ('10', '11', '12')"
    " and m.nota_id is null)");

// Per group of operations: incoming minus outgoing.
#define PDV_SALDO(CONDICAO) \
    " coalesce(sum(case when " CONDICAO " then (case when m.operacao = 'E' then m.nvalorrecebido" \
    " else -m.nvalorrecebido end) else 0 end), 0)"
// One pass over the session's movements gives six balances, which TotaisAoVivo reads by position:
// advances, receipts, supplies, withdrawals, refunds, payments. A row whose operacao is not 'E' is
// subtracted, so code '50' with 100.00 going out and 20.00 coming back yields -80.00. The coalesce
// turns the Null sum of a session without movements into 0.
const QString kSaldosOperacoes = QStringLiteral(
    "select" PDV_SALDO("m.cod_op = '20'") "," PDV_SALDO("m.cod_op in ('21', '22')") ","
    PDV_SALDO("m.cod_op in ('49', '01')") "," PDV_SALDO("m.cod_op = '50'") "," PDV_SALDO("m.cod_op = '70'") ","
    PDV_SALDO("m.cod_op in ('80', '81', '82')")
    " from movcaixa m where m.cxid = :caixa_id and m.sessao_id = :sessao_id");
#undef PDV_SALDO

// The same balance as the third column of kSaldosOperacoes, by itself, because the opening
// document fills in no other total. A change to the codes that count as supplies has to be made in
// both statements.
const QString kSuprimentos = QStringLiteral(
    "select coalesce(sum(case when m.operacao = 'E' then m.nvalorrecebido else -m.nvalorrecebido end), 0)"
    " from movcaixa m"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.cod_op in ('49', '01')");

// Amounts as the documents show them: money that leaves the till is held as a positive figure. The
// net sale has no field because EscreverTotais derives it, and fechamento is filled only from a
// stored row, so it stays 0 in live totals.
struct TTotais
{
    double vendaBruta = 0;
    double cancelamentos = 0;
    double suprimentos = 0;
    double sangrias = 0;
    double adiantamentos = 0;
    double ressarcimentos = 0;
    double recebimentos = 0;
    double pagamentos = 0;
    double fechamento = 0;
};

// Every key is written, zeros included, so the block has the same shape for an opening, an open
// session and a closed one. The dotted key places each amount inside the "totalizadores" object.
void EscreverTotais(JsonValue& doc, const TTotais& t)
{
    const auto put = [&](const char* chave, double valor) {
        doc.Put(QStringLiteral("totalizadores.") + QLatin1String(chave), JsonValue(core::RoundCents(valor)));
    };
    put("vr_venda_bruta", t.vendaBruta);
    put("vr_cancelamentos", t.cancelamentos);
    // Derived here for live and stored totals alike, so the net always agrees with the two figures
    // above it: 500.00 gross with 50.00 cancelled gives 450.00.
    put("vr_venda_liquida", t.vendaBruta - t.cancelamentos);
    put("vr_suprimentos", t.suprimentos);
    put("vr_sangrias", t.sangrias);
    put("vr_adiantamentos", t.adiantamentos);
    put("vr_ressarcimentos", t.ressarcimentos);
    put("vr_recebimentos", t.recebimentos);
    put("vr_pagamentos", t.pagamentos);
    put("vr_fechamento", t.fechamento);
}

// Takes the totals kept in the session's own caixa row. The cursor must be on that row, and
// columns are found by name because kSessao selects every column of the table.
TTotais TotaisDaLinha(const data::IConsultaPtr& q)
{
    const auto v = [&](const char* coluna) { return core::RoundCents(q->FieldByName(QLatin1String(coluna)).AsFloat()); };
    TTotais t;
    t.vendaBruta = v("vr_venda_bruta");
    t.cancelamentos = v("vr_cancelamentos");
    t.suprimentos = v("vr_suprimentos");
    t.sangrias = v("vr_sangrias");
    t.adiantamentos = v("vr_adiantamentos");
    t.ressarcimentos = v("vr_ressarcimentos");
    t.recebimentos = v("vr_recebimentos");
    t.pagamentos = v("vr_pagamentos");
    t.fechamento = v("vr_fechamento");
    return t;
}

// Sums the movements with three statements that share one key. Fiscal documents come first and
// orders without one are added to them: documents of 300.00 with 50.00 cancelled plus orders of
// 200.00 give a gross sale of 500.00 and cancellations of 50.00.
TTotais TotaisAoVivo(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId)
{
    const TValores chave = ChaveSessao(numeroCaixa, sessaoId);
    TTotais t;
    data::IConsultaPtr q = Abrir(sessao, kVendasNotas, chave);
    t.vendaBruta = Valor(q, 0);
    t.cancelamentos = Valor(q, 1);
    q = Abrir(sessao, kVendasPedidos, chave);
    // Rounded again after the addition, since two amounts that are exact to the cent can leave a
    // binary remainder when summed as doubles.
    t.vendaBruta = core::RoundCents(t.vendaBruta + Valor(q, 0));
    t.cancelamentos = core::RoundCents(t.cancelamentos + Valor(q, 1));
    q = Abrir(sessao, kSaldosOperacoes, chave);
    t.adiantamentos = Valor(q, 0);
    t.recebimentos = Valor(q, 1);
    t.suprimentos = Valor(q, 2);
    // Withdrawals, refunds and payments leave the till: outgoing minus incoming.
    t.sangrias = -Valor(q, 3);
    // The query counts what comes in as positive, so the sign is turned: a balance of -80.00
    // becomes 80.00 on the receipt. A group in which more came in than went out ends up negative.
    t.ressarcimentos = -Valor(q, 4);
    t.pagamentos = -Valor(q, 5);
    return t;
}

// The session's totals: the stored ones once it is closed, live sums while it is open. A
// session that does not exist gives zeros (the closing reports the missing row itself).
TTotais Totais(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId)
{
    data::IConsultaPtr q = Abrir(sessao, kSessao, ChaveSessao(numeroCaixa, sessaoId));
    if (q->IsEmpty())
        return {};
    // Status 1 is an open session; any other value is treated as closed and answered from the row
    // already read, without touching movcaixa.
    if (q->FieldByName(QStringLiteral("status")).AsInteger() != 1)
        return TotaisDaLinha(q);
    // The session row is no longer needed, so its cursor is let go before the live statements are
    // opened on the same connection session.
    q.reset();
    return TotaisAoVivo(sessao, numeroCaixa, sessaoId);
}

// ---- the receipt documents ----------------------------------------------------------------

// Local wall time with the station's UTC offset and milliseconds.
QString Iso(const core::DateTime& dataHora)
{
    const QDateTime local = dataHora.toQDateTime();
    // A plain local time is printed by Qt without any offset. Converting it to a fixed offset
    // keeps the same instant and makes the text end in the offset, such as "-03:00".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// When a session has several movements with the given code, the highest id, the latest one, is
// taken. As an aggregate without grouping it returns one row even if there is no such movement.
const QString kMovimentoDaSessao = QStringLiteral(
    "select max(m.id) from movcaixa m"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id and m.cod_op = :cod_op");

// Per payment form, the running amounts of the session at its opening: visible forms only
// (the closing's are LerResumoFormas).
const QString kMeiosAbertura = QStringLiteral(
    "select fp.codigo, fp.descricao, sum(c.valor_em_cx)"
    " from caixa_fp c inner join formas_pgto fp on fp.codigo = c.pagamento"
    " where c.caixa_id = :caixa_id and c.sessao_id = :sessao_id"
    " and bin_and(coalesce(fp.flags, 0), 2) = 0"
    " group by fp.codigo, fp.descricao order by fp.codigo");

// The fiscal documents of the session's movements, each once.
const QString kDocumentos = QStringLiteral(
    "select n.modelo, n.documento, n.astatus from notas n"
    " where n.modelo in ('59', '65') and n.id in (select m.nota_id from movcaixa m"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id)");

// The column order is what ContadorDe expects with comStatus set: lowest number, highest number,
// total, finished, cancelled. The "in" counts a delivery once however many movements point to it,
// and a delivery in another status shows up only in the total.
const QString kEntregas = QStringLiteral(
    "select min(e.numero), max(e.numero), count(*),"
    " coalesce(sum(case when e.status = 'F' then 1 else 0 end), 0),"
    " coalesce(sum(case when e.status = 'C' then 1 else 0 end), 0)"
    " from entregas e where e.id in (select m.entrega_id from movcaixa m"
    " where m.cxid = :caixa_id and m.sessao_id = :sessao_id)");

// One kind of numbered record: the key of its block under "contadores" and the statement that
// counts it.
struct TRegistroContado
{
    const char* chave;
    QString sql;
};

// Table and column names cannot be bound as parameters, so they are set into the text here. Both
// must come from literals in the code, as they do in RegistrosContados; the till and the session
// remain bound values.
QString ContagemPorNumero(const char* tabela, const char* vinculo)
{
    return QStringLiteral("select min(r.numero), max(r.numero), count(*) from %1 r"
                          " where r.id in (select m.%2 from movcaixa m"
                          " where m.cxid = :caixa_id and m.sessao_id = :sessao_id)")
        .arg(QLatin1String(tabela), QLatin1String(vinculo));
}

// The list is built on the first call and kept, so the statement texts stay the same from then on.
// Its order is significant: entry i belongs to slot 3 + i of the counters array, both when
// ObterDados fills it and when EscreverContadores prints it. A new kind also needs a larger array
// and longer loops in both places.
const std::vector<TRegistroContado>& RegistrosContados()
{
    static const std::vector<TRegistroContado> registros = {
        {"recebimentos", ContagemPorNumero("caixa_sessao_rec", "recebimento_id")},
        {"pagamentos", ContagemPorNumero("caixa_sessao_pag", "pagamento_id")},
        {"despesas", ContagemPorNumero("despesas", "despesa_id")},
        {"adiantamentos", ContagemPorNumero("adiantamentos", "adiantamento_id")},
        {"ressarcimentos", ContagemPorNumero("ressarcimentos", "ressarcimento_id")},
    };
    return registros;
}

struct TContador
{
    int64_t ini = 0;
    int64_t fin = 0;
    int64_t total = 0;
    int64_t status1 = 0; // emitted / finished
    int64_t status2 = 0; // cancelled
};

// The slots are fixed: 0 for cfe, 1 for nfce, 2 for deliveries, 3 to 7 for RegistrosContados in
// its order. An empty slot is written as zeros and not left out, which is how the opening document
// gets its full set of counters.
void EscreverContadores(JsonValue& doc, const std::optional<TContador> (&c)[8])
{
    const auto put = [&](const QString& prefixo, const char* chave, int64_t valor) {
        doc.Put(QStringLiteral("contadores.") + prefixo + u'.' + QLatin1String(chave), JsonValue(valor));
    };
    // A null chave1 or chave2 leaves that key out of the block, for records that are counted
    // without a status.
    const auto bloco = [&](const QString& prefixo, const TContador& v, const char* chave1, const char* chave2) {
        put(prefixo, "ini", v.ini);
        put(prefixo, "fin", v.fin);
        put(prefixo, "qtd_total", v.total);
        if (chave1)
            put(prefixo, chave1, v.status1);
        if (chave2)
            put(prefixo, chave2, v.status2);
    };
    const TContador zero;
    bloco(QStringLiteral("cfe"), c[0].value_or(zero), "qtd_emitidos", "qtd_cancelados");
    bloco(QStringLiteral("nfce"), c[1].value_or(zero), "qtd_emitidos", "qtd_cancelados");
    bloco(QStringLiteral("entregas"), c[2].value_or(zero), "qtd_finalizadas", "qtd_canceladas");
    for (int i = 0; i < 5; ++i)
        bloco(QLatin1String(RegistrosContados()[i].chave), c[3 + i].value_or(zero), nullptr, nullptr);
}

// Splits the session's fiscal documents between the two counters in a single pass over the rows.
// Both are given a value before the loop, so a session without documents yields zeros.
void ContarDocumentos(data::IConnectionSession& sessao, const TValores& chave, std::optional<TContador>& cfe,
                      std::optional<TContador>& nfce)
{
    cfe = TContador{};
    nfce = TContador{};
    data::IConsultaPtr q = Abrir(sessao, kDocumentos, chave);
    // Tells "no number seen yet" apart from a real 0. Without it the lowest number would stay at
    // the initial 0: for 120, 118 and 125 the range has to come out as 118 to 125.
    bool primeiro[2] = {true, true};
    for (; !q->GetEof(); q->Next()) {
        // The statement returns only models 59 and 65, so whatever is not a CFe belongs to nfce. A
        // further model in kDocumentos would be counted as nfce unless this test changes too.
        const bool ehCfe = q->GetFields()[0].AsString().trimmed() == core::TModelosDocFiscal::CFe();
        TContador& c = ehCfe ? *cfe : *nfce;
        bool& inicial = primeiro[ehCfe ? 0 : 1];
        // Counted before status and number are looked at, so the total includes documents that are
        // neither regular nor cancelled and those left out of the range. It can therefore exceed
        // the sum of the two status counts.
        ++c.total;
        const QString status = q->GetFields()[2].AsString().trimmed();
        if (status == core::TStatusDocFiscal::Regular())
            ++c.status1;
        else if (status == core::TStatusDocFiscal::Cancelado())
            ++c.status2;
        // The number column is text; a number that is not a whole one stays out of the range.
        bool ok = false;
        const int64_t numero = q->GetFields()[1].AsString().trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        if (inicial || numero < c.ini)
            c.ini = numero;
        if (inicial || numero > c.fin)
            c.fin = numero;
        // Cleared only after a usable number, so when the first document has none, the next valid
        // one still starts the range.
        inicial = false;
    }
}

// Reads the single row of an aggregate by position. Pass comStatus only for a statement with five
// columns such as kEntregas; those from ContagemPorNumero have three, and their status counts stay
// 0.
TContador ContadorDe(const data::IConsultaPtr& q, bool comStatus)
{
    TContador c;
    c.ini = q->GetFields()[0].AsLargeInt();
    c.fin = q->GetFields()[1].AsLargeInt();
    c.total = q->GetFields()[2].AsLargeInt();
    if (comStatus) {
        c.status1 = q->GetFields()[3].AsLargeInt();
        c.status2 = q->GetFields()[4].AsLargeInt();
    }
    return c;
}

// The logged-in operator: code 0 and no name when nobody is.
std::pair<int, QString> Operador()
{
    const std::optional<int> codigo = data::CodigoUsuarioAtual();
    if (!codigo)
        return {0, QString()};
    return {*codigo, data::Usuarios()->GetNome()};
}

// The NFC-e numbers kept for their settling with SEFAZ, for the shop's IT person to see on
// the closing receipt; no key when there is none.
void EscreverAcertosPendentes(JsonValue& doc)
{
    const std::vector<nfe::TAcertoPendente> pendentes = nfe::AcertosPendentes(data::Connection().GetDatabase());
    if (pendentes.empty())
        return;
    JsonValue& lista = doc.Set(QStringLiteral("nfce_acertos_pendentes"), JsonValue::Array());
    for (const nfe::TAcertoPendente& p : pendentes) {
        JsonValue item = JsonValue::Object();
        item.Set(QStringLiteral("numero"), p.numero);
        item.Set(QStringLiteral("serie"), p.serie);
        item.Set(QStringLiteral("chave"), p.chave);
        item.Set(QStringLiteral("recusado"), p.recusado);
        item.Set(QStringLiteral("mensagem"), p.mensagem);
        lista.Append(std::move(item));
    }
}

// Builds both receipt documents; fechamento selects the variant. The opening carries only the
// supplies, the visible payment forms above zero and counters at zero, while the closing has full
// totals, the forms from LerResumoFormas, real counts and any pending settlements. An unknown
// session raises EValidationError before anything is built.
JsonValue ObterDados(int numeroCaixa, int sessaoId, bool fechamento)
{
    data::IConnectionSession& sessao = SessaoPadrao();
    const TValores chave = ChaveSessao(numeroCaixa, sessaoId);
    data::IConsultaPtr linha = Abrir(sessao, kSessao, chave);
    if (linha->IsEmpty())
        throw core::EValidationError(QStringLiteral("Sessão não encontrada"));
    const bool aberta = linha->FieldByName(QStringLiteral("status")).AsInteger() == 1;

    JsonValue doc = JsonValue::Object();
    printing::EscreverEmpresaComprovante(doc, false);

    // A copy gets the extra parameter because only the movement statement names cod_op; the plain
    // key goes on serving the others.
    TValores chaveMovimento = chave;
    chaveMovimento.emplace_back(QStringLiteral("cod_op"),
                                Variant(fechamento ? TOperacaoCaixa::kFechamento : TOperacaoCaixa::kAbertura));
    data::IConsultaPtr q = Abrir(sessao, kMovimentoDaSessao, chaveMovimento);
    doc.Put(QStringLiteral("cgo"), q->GetFields()[0].AsInteger());

    doc.Put(QStringLiteral("numero"), numeroCaixa);
    doc.Put(QStringLiteral("caixa.numero"), numeroCaixa);
    doc.Put(QStringLiteral("caixa.sessao"), sessaoId);
    // A closing document can also be taken while the session is still open; "A" marks that case
    // and "F" a closed session.
    if (fechamento)
        doc.Put(QStringLiteral("caixa.status"), aberta ? QStringLiteral("A") : QStringLiteral("F"));
    doc.Put(QStringLiteral("caixa.dt_mov"), Iso(linha->FieldByName(QStringLiteral("data")).AsDateTime()));
    if (fechamento) {
        // An open session has no closing time yet: the document shows the moment it was taken.
        const platform::TField& dh = linha->FieldByName(QStringLiteral("datahora_fechamento"));
        doc.Put(QStringLiteral("caixa.dh_fechamento"), Iso(dh.IsNull() ? core::DateTime::now() : dh.AsDateTime()));
    } else {
        doc.Put(QStringLiteral("caixa.dh_abertura"), Iso(linha->FieldByName(QStringLiteral("dh_abertura")).AsDateTime()));
    }
    const auto [codOperador, nomeOperador] = Operador();
    // The key of the operator's code differs between the two documents, "codigo" in the closing
    // and "cod" in the opening, so whoever reads them has to look for the right one.
    doc.Put(fechamento ? QStringLiteral("caixa.operador.codigo") : QStringLiteral("caixa.operador.cod"), codOperador);
    doc.Put(QStringLiteral("caixa.operador.nome"), nomeOperador);

    TTotais totais;
    if (fechamento) {
        // Follows the same open or closed rule as Totais, but uses the row that is already at hand
        // instead of selecting it again.
        totais = aberta ? TotaisAoVivo(sessao, numeroCaixa, sessaoId) : TotaisDaLinha(linha);
    } else {
        q = Abrir(sessao, kSuprimentos, chave);
        totais.suprimentos = Valor(q, 0);
    }
    // Must stay below the last use of the session row: the dates and the stored totals above are
    // read through this cursor.
    linha.reset();
    EscreverTotais(doc, totais);

    JsonValue& meios = doc.Set(QStringLiteral("meios_pagamentos"), JsonValue::Array());
    std::vector<TLinhaResumoForma> formas;
    if (fechamento) {
        formas = LerResumoFormas(sessao, numeroCaixa, sessaoId);
    } else {
        for (q = Abrir(sessao, kMeiosAbertura, chave); !q->GetEof(); q->Next()) {
            // Forms whose amounts sum to zero or less are not listed at the opening, so 50.00 in
            // and 50.00 out of one form leaves no line for it.
            const double valor = Valor(q, 2);
            if (valor > 0)
                formas.push_back({q->GetFields()[0].AsString().trimmed(), q->GetFields()[1].AsString(), valor});
        }
    }
    for (const TLinhaResumoForma& forma : formas) {
        JsonValue meio = JsonValue::Object();
        meio.Set(QStringLiteral("codigo"), forma.codigo);
        meio.Set(QStringLiteral("descricao"), forma.descricao);
        meio.Set(QStringLiteral("valor"), forma.valor);
        meios.Append(std::move(meio));
    }

    // For an opening all eight stay empty, no counting statement is run, and EscreverContadores
    // prints zeros.
    std::optional<TContador> contadores[8];
    if (fechamento) {
        ContarDocumentos(sessao, chave, contadores[0], contadores[1]);
        contadores[2] = ContadorDe(Abrir(sessao, kEntregas, chave), true);
        for (int i = 0; i < 5; ++i)
            contadores[3 + i] = ContadorDe(Abrir(sessao, RegistrosContados()[i].sql, chave), false);
    }
    EscreverContadores(doc, contadores);
    if (fechamento)
        EscreverAcertosPendentes(doc);

    // The seal covers exactly the text of the document without it.
    doc.Put(QStringLiteral("md5"), core::TCryptService::MD5(doc.ToJson()));
    // Nothing may be added to the document after the md5 key is put: the hash was taken from the
    // JSON text as it stood just before, and a later key would no longer be covered by it.
    return doc;
}

// ---- the movement list --------------------------------------------------------------------

const QString kMovimentos = QStringLiteral(
    "select m.datacaixa, m.hora, m.descricao, n.documento as num_cupom,"
    " (case p.tipo when 'P' then 'PV' when 'V' then 'DAV' when 'T' then 'DAT' when 'C' then 'C'"
    "  when 'S' then 'OSP' when 'O' then 'OCP' when 'R' then 'OSS' when 'X' then 'OCP' end)"
    "  || lpad(cast(p.numero as varchar(11)), 11, '0') as num_pedido,"
    " r.numero as num_recbto, pg.numero as num_pgto, e.numero as num_entrega,"
    " a.numero as num_adiantamento, rs.numero as num_ressarcimento, d.numero as num_despesa,"
    " sum(case when m.operacao = 'E' then m.nvalorrecebido end) as vr_ent,"
    " sum(case when m.operacao = 'S' then m.nvalorrecebido end) as vr_sai"
    " from movcaixa m"
    " inner join caixa c on c.pk_id = m.sessao_id"
    " left join notas n on n.id = m.nota_id"
    " left join pedidos p on p.id = n.pedido_id"
    " left join caixa_sessao_rec r on r.id = m.recebimento_id"
    " left join caixa_sessao_pag pg on pg.id = m.pagamento_id"
    " left join entregas e on e.id = m.entrega_id"
    " left join adiantamentos a on a.id = m.adiantamento_id"
    " left join ressarcimentos rs on rs.id = m.ressarcimento_id"
    " left join despesas d on d.id = m.despesa_id"
    " where c.id = :caixa_id and c.pk_id = :sessao_id and m.acodempresa = :acodempresa and m.cod_op <> '13'"
    " group by 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11"
    " order by 1, 2");

// The rows of the query into the caller's data set, which takes the query's columns when it
// has no fields of its own; the cursor ends on the first row.
void CopiarLinhas(const data::IConsultaPtr& q, platform::TDataSet& dados)
{
    dados.Close();
    const platform::TFields& origem = q->GetFields();
    // Fields are created only for a data set that has none. They are still there on the next call,
    // so a data set filled before keeps its columns, and one with its own fields receives just the
    // columns whose names match.
    if (dados.FieldCount() == 0) {
        for (int i = 0; i < origem.Count(); ++i) {
            const platform::TField& f = origem[i];
            dados.AddField(f.FieldName(), f.DataType(), f.Size(), f.Scale());
        }
    }
    // Target fields are looked up once, by the position of the source column. A null entry means
    // the data set has no such field, and that column is skipped in the row loop.
    std::vector<platform::TField*> destino;
    for (int i = 0; i < origem.Count(); ++i)
        destino.push_back(dados.FindField(origem[i].FieldName()));
    dados.Open();
    // Keeps attached controls from following each appended row; they are released after the cursor
    // has gone back to the first one.
    dados.DisableControls();
    for (; !q->GetEof(); q->Next()) {
        dados.Append();
        for (int i = 0; i < origem.Count(); ++i)
            if (destino[i])
                destino[i]->SetValue(origem[i].Value());
        dados.Post();
    }
    dados.First();
    dados.EnableControls();
}

} // namespace

// Reads through the caller's session, unlike the receipt methods, which use the default one. An
// unknown session gives a document of zeros here, where ObterDados raises an error.
JsonValue TCaixa::TotalizarSessao(data::IConnectionSession& sessao, int numeroCaixa, int sessaoId)
{
    JsonValue doc = JsonValue::Object();
    EscreverTotais(doc, Totais(sessao, numeroCaixa, sessaoId));
    return doc;
}

JsonValue TCaixa::ObterDadosAbertura(int numeroCaixa, int sessaoId)
{
    return ObterDados(numeroCaixa, sessaoId, false);
}

JsonValue TCaixa::ObterDadosFechamento(int numeroCaixa, int sessaoId)
{
    return ObterDados(numeroCaixa, sessaoId, true);
}

// Both ids have to match, so a session that belongs to another till is reported as missing. The
// count always returns a row, which makes an end-of-data check unnecessary.
bool TCaixa::ExisteSessao(int numeroCaixa, int sessaoId)
{
    data::IConsultaPtr q = Abrir(SessaoPadrao(),
                                 QStringLiteral("select count(*) from caixa c where c.pk_id = :sessao_id and c.id = :caixa_id"),
                                 ChaveSessao(numeroCaixa, sessaoId));
    return q->GetFields()[0].AsInteger() > 0;
}

// Movements with the same date, time, description and linked records are merged into one row: two
// payments of 30.00 and 20.00 for one sale show as a single entry of 50.00, with vr_sai Null. Code
// '13' is left out and only the current company's movements are listed. A Null sessaoId matches no
// row, as SQL equality with Null is never true.
void TCaixa::ObterMovimentos(int numeroCaixa, const Variant& sessaoId, platform::TDataSet& dados, bool decrescente)
{
    TValores valores = {{QStringLiteral("caixa_id"), Variant(numeroCaixa)},
                        {QStringLiteral("sessao_id"), sessaoId},
                        {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}};
    // Built from kMovimentos so that both lists have the same columns and filters. The suffix
    // attaches to whatever ends that text, so the order by clause has to remain last in it.
    static const QString kDecrescente = kMovimentos + QStringLiteral(" desc");
    CopiarLinhas(Abrir(SessaoPadrao(), decrescente ? kDecrescente : kMovimentos, valores), dados);
}

// ---- the amounts per payment form and the sessions of a day -----------------------------------

namespace {

// Both lists select the same three columns and differ only in the condition spliced in, which must
// be a literal because the pieces are joined at compile time. A condition with an "or" needs its
// own parentheses, since it follows an "and".
#define PDV_VALORES_FORMAS(CONDICAO)                                                                         \
    "select fp.codigo, fp.descricao, f.valor_em_cx from caixa_fp f"                                          \
    " join formas_pgto fp on fp.codigo = f.pagamento"                                                        \
    " where f.acodempresa = :acodempresa and f.caixa_id = :caixa_id and f.sessao_id = :sessao_id"            \
    " and fp.linativo = 'F' and " CONDICAO " order by fp.codigo"
// Troco de entrega, despesas, juros, multa and the two operator totals: money that moved
// without being a sale.
const QString kTotalizadoresNaoFiscais =
    QStringLiteral(PDV_VALORES_FORMAS("fp.codigo in ('81', '82', '90', '91', '94', '95')"));
// The forms the session's balance counts (GetSaldoEmCaixa).
const QString kValoresFormasPgto = QStringLiteral(
    PDV_VALORES_FORMAS("(bin_and(coalesce(fp.flags, 0), 2) = 0 or fp.codigo in ('81', '82', '97'))"));
#undef PDV_VALORES_FORMAS

const QString kSessoesDoDia = QStringLiteral(
    "select c.pk_id as sessao_id, c.data, c.dh_abertura, c.datahora_fechamento from caixa c"
    " where c.data between :dt_ini and :dt_fin and c.id = :id order by c.pk_id");

// The key for caixa_fp, which is also filtered by company. The session stays a Variant so that it
// is bound just as the caller holds it.
TValores ChaveFormas(int numeroCaixa, const Variant& sessaoId)
{
    return {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
            {QStringLiteral("caixa_id"), Variant(numeroCaixa)},
            {QStringLiteral("sessao_id"), sessaoId}};
}

} // namespace

void TCaixa::ObterTotalizadoresNaoFiscais(int numeroCaixa, const Variant& sessaoId, platform::TDataSet& dados)
{
    CopiarLinhas(Abrir(SessaoPadrao(), kTotalizadoresNaoFiscais, ChaveFormas(numeroCaixa, sessaoId)), dados);
}

void TCaixa::ObterValoresFormasPgto(int numeroCaixa, const Variant& sessaoId, platform::TDataSet& dados)
{
    CopiarLinhas(Abrir(SessaoPadrao(), kValoresFormasPgto, ChaveFormas(numeroCaixa, sessaoId)), dados);
}

// "between" includes both ends, so the range runs from the start of the day to 23:59:59.999 and
// also catches sessions whose date carries a time of day.
void TCaixa::ObterSessoesDoDia(int numeroCaixa, const QDate& dia, platform::TDataSet& dados)
{
    const TValores valores = {
        {QStringLiteral("dt_ini"), Variant(core::DateTime::fromQDate(dia))},
        {QStringLiteral("dt_fin"),
         Variant(core::DateTime::encodeDateTime(dia.year(), dia.month(), dia.day(), 23, 59, 59, 999))},
        {QStringLiteral("id"), Variant(numeroCaixa)}};
    CopiarLinhas(Abrir(SessaoPadrao(), kSessoesDoDia, valores), dados);
}

// The sign is set apart before padding, so -31 gives "-000031" and not zeros in front of the
// minus. Longer numbers are not cut: 1234567 stays as it is.
QString TextoNumeroMovimento(qint64 numero)
{
    return (numero < 0 ? QStringLiteral("-") : QString()) +
           QString::number(numero < 0 ? -numero : numero).rightJustified(6, u'0');
}

QString TextoMovimento(const platform::TField& campo)
{
    return TextoMovimento(campo.FieldName(), campo.Value());
}

// The format is chosen by field name alone. Null and empty values leave first, so none of the
// conversions below has to deal with them.
QString TextoMovimento(const QString& campo, const Variant& valor)
{
    if (valor.isNull() || valor.isEmpty())
        return QString();
    // Names are compared in lower case, so a column reported as "DATACAIXA" gets the same format
    // as "datacaixa".
    const QString nome = campo.toLower();
    if (nome == QLatin1String("datacaixa"))
        return core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), valor.toDateTime());
    if (nome == QLatin1String("hora"))
        return core::FormatDateTime(QStringLiteral("hh:nn:ss"), valor.toDateTime());
    if (nome == QLatin1String("vr_ent") || nome == QLatin1String("vr_sai"))
        return core::FloatToStrFixed(valor.toDouble(), 2, true);
    static const QStringList numeros = {QStringLiteral("num_recbto"),       QStringLiteral("num_pgto"),
                                        QStringLiteral("num_entrega"),      QStringLiteral("num_adiantamento"),
                                        QStringLiteral("num_ressarcimento"), QStringLiteral("num_despesa")};
    // num_cupom and num_pedido are not in the list and fall through as plain text. The query
    // already shapes the order number, with a type prefix and eleven digits: type 'P' and number
    // 31 arrive as "PV00000000031".
    if (numeros.contains(nome))
        return TextoNumeroMovimento(valor.toInt64());
    return valor.toString();
}

} // namespace salecore
