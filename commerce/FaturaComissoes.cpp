/*
 * Finds or opens a seller's commission invoice, writes commission and reversal postings to it and
 * closes it with their sum. An invoice object is obtained through one of the two static creators,
 * which fill it from its row or from the values just inserted; the other operations then work on
 * the id it holds. New postings and reversals meet in one insert routine, while reads go through
 * one row decoder that keeps money as scaled integers. The stored codes for origin, type and
 * status are translated here in both directions, and a code or value outside the tables raises.
 * Postings are read from the database on each request, so the object caches only the invoice's own
 * fields.
 */
#include "commerce/FaturaComissoes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QMutex>
#include <QThread>

#include "core/Exceptions.h"
#include "core/Validadores.h"
#include "core/Variant.h"
#include "data/Consulta.h"
#include "platform/DbTypes.h"

namespace commerce {

namespace {

// Engine status codes of a duplicate key: the unique index's own error, the constraint's,
// and the lock conflict a nowait insert meets on another's uncommitted key.
constexpr intptr_t kIscNoDup = 335544349;
constexpr intptr_t kIscUniqueKeyViolation = 335544665;
constexpr intptr_t kIscLockConflict = 335544345;

// Counts a lock conflict as a duplicate too, because the rival key may belong to a transaction
// that has not committed yet. CreateAtual answers a match by waiting for the other invoice,
// Inserir by reporting that the posting was already reversed.
bool ChaveDuplicada(const platform::EDatabaseError& e)
{
    return e.HasGdsCode(kIscNoDup) || e.HasGdsCode(kIscUniqueKeyViolation) || e.HasGdsCode(kIscLockConflict);
}

// One row ties an origin to the code stored in the database and to the wording shown in a
// posting's description.
struct TOrigemInfo
{
    TOrigemComissao origem;
    const char* codigo;
    const char* texto;
};

// The codes are unique, but the wording is not: three origins share "sobre a venda", so an origin
// can be recovered from its code and not from its text. A new origin needs a row here before it
// can be stored or read back.
const TOrigemInfo kOrigens[] = {
    {TOrigemComissao::Venda, "01", "sobre a venda"},  {TOrigemComissao::Corretor, "02", "sobre a venda"},
    {TOrigemComissao::Grupo, "03", "por grupo"},      {TOrigemComissao::Faixa, "04", "por faixa"},
    {TOrigemComissao::Produto, "05", "por produto"},  {TOrigemComissao::Global, "06", "sobre a venda"},
};

// Unlike OrigemParaCodigo, an origin without a row gives an empty string here instead of an
// exception, since this text only feeds a description.
QString TextoOrigem(TOrigemComissao origem)
{
    for (const auto& o : kOrigens)
        if (o.origem == origem)
            return QString::fromUtf8(o.texto);
    return QString();
}

// Keeps a null column apart from a stored 0, so a posting without a note or order is not mistaken
// for one linked to id 0.
std::optional<int> Opcional(const platform::TField& f)
{
    if (f.IsNull())
        return std::nullopt;
    return f.AsInteger();
}

// The inverse of Opcional: an absent link is written as null, not as 0.
core::Variant ParaVariant(const std::optional<int>& v)
{
    return v ? core::Variant(*v) : core::Variant::null();
}

// Numeric columns come back as doubles; these read the exact scaled integer instead.
const QString kLancCampos = QStringLiteral(
    "c.*, cast(c.valor * 10000 as bigint) valor_x, cast(c.base_calculo * 10000 as bigint) base_x");

// Builds a posting from the current row. The query must select kLancCampos, because the amounts
// are read from the valor_x and base_x aliases: a value of 7.5 arrives as 75000. An unknown type
// or origin code raises, which also ends the whole list being read by Ler.
TLancamentoComissaoPtr LerLancamento(data::IConsulta& q)
{
    auto l = std::make_shared<TLancamentoComissao>();
    l->Id = q.FieldByName(QStringLiteral("id")).AsInteger();
    l->DhLanc = q.FieldByName(QStringLiteral("dh_lanc")).AsDateTime();
    l->NotaId = Opcional(q.FieldByName(QStringLiteral("nota_id")));
    l->PedidoId = Opcional(q.FieldByName(QStringLiteral("pedido_id")));
    l->AcodUsuario = q.FieldByName(QStringLiteral("acodusuario")).AsInteger();
    l->TipoOp = CodigoParaTipoOp(q.FieldByName(QStringLiteral("tipo_op")).AsString());
    l->Origem = CodigoParaOrigem(q.FieldByName(QStringLiteral("origem")).AsString());
    l->Valor = q.FieldByName(QStringLiteral("valor_x")).AsLargeInt();
    l->InfoAd = q.FieldByName(QStringLiteral("info_ad")).AsString();
    l->Percentual = q.FieldByName(QStringLiteral("percentual")).AsFloat();
    l->BaseCalculo = q.FieldByName(QStringLiteral("base_x")).AsLargeInt();
    l->IdRef = Opcional(q.FieldByName(QStringLiteral("id_ref")));
    l->ContasReceberId = Opcional(q.FieldByName(QStringLiteral("contas_receber_id")));
    // Only a loose posting shows its stored text. For the others the description is rebuilt from
    // type, origin and receivable: a reversal with origin "03" reads "Devolucao: Comissão por
    // grupo", and a commission with origin "04" tied to a receivable reads "Comissão por faixa ref
    // pgto parcela".
    if (l->TipoOp == TTipoOpComissao::Avulso) {
        l->Observacao = q.FieldByName(QStringLiteral("observacao")).AsString();
    } else {
        const QString prefixo = l->TipoOp == TTipoOpComissao::Estorno ? QStringLiteral("Devolucao: ") : QString();
        l->Observacao = QStringLiteral("%1Comissão %2").arg(prefixo, TextoOrigem(l->Origem));
        if (l->ContasReceberId)
            l->Observacao += QStringLiteral(" ref pgto parcela");
    }
    return l;
}

// The current invoice's id, 0 when there is none. Current: open, today within its period,
// not a receivables invoice.
int IdFaturaAtual(data::IConnectionSession& sessao, const QString& empresa, int vendedorId, core::DateTime hoje)
{
    auto q = sessao.NewConsulta();
    // A null end date means the invoice stays current until it is closed. In a number such as
    // 007-202403/A the substring is 202403, the year and month, so this test depends on the layout
    // built in CreateAtual. If several invoices qualify, the lowest id wins.
    q->GetSQL().SetText(QStringLiteral(
        "select f.id from tbl_comissoes_fatura f "
        "where f.tipo_participante = 'V' and f.vendedor_id = :vendedor_id and f.acodempresa = :acodempresa "
        "and f.status = 'A' and f.dt_ini <= :hoje and (f.dt_fin is null or f.dt_fin >= :hoje) "
        "and substring(f.numero from 5 for 6) <> '000000' order by f.id"));
    q->ParamByName(QStringLiteral("vendedor_id")).SetAsInteger(vendedorId);
    q->ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    // Must be a date without a time. CreateAtual stores the end as a bare date, so on the last day
    // a value carrying the current time would compare as later than the end and the invoice would
    // no longer be found.
    q->ParamByName(QStringLiteral("hoje")).SetAsDateTime(hoje);
    q->Open();
    return q->IsEmpty() ? 0 : q->GetFields()[0].AsInteger();
}

// True when an open invoice with this number is visible to the session (committed or its own).
bool FaturaAbertaVisivel(data::IConnectionSession& sessao, const QString& empresa, int vendedorId, const QString& numero)
{
    auto q = sessao.NewConsulta();
    // Looks at the number and status but not at the dates, unlike IdFaturaAtual. A match here with
    // no current invoice there tells CreateAtual that more waiting is pointless.
    q->GetSQL().SetText(QStringLiteral(
        "select count(*) from tbl_comissoes_fatura f where f.tipo_participante = 'V' and f.vendedor_id = :vendedor_id "
        "and f.acodempresa = :acodempresa and f.numero = :numero and f.status = 'A'"));
    q->ParamByName(QStringLiteral("vendedor_id")).SetAsInteger(vendedorId);
    q->ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    q->ParamByName(QStringLiteral("numero")).SetAsString(numero);
    q->Open();
    return q->GetFields()[0].AsInteger() > 0;
}

} // namespace

// ---- codes ----------------------------------------------------------------------------------

QString OrigemParaCodigo(TOrigemComissao origem)
{
    for (const auto& o : kOrigens)
        if (o.origem == origem)
            return QString::fromLatin1(o.codigo);
    throw core::EValidationError(QStringLiteral("A origem da comissão não foi informada corretamente ou é inválida"));
}

// The comparison is exact, so "1" or "01 " with a trailing space matches no row and raises.
TOrigemComissao CodigoParaOrigem(const QString& codigo)
{
    for (const auto& o : kOrigens)
        if (codigo == QLatin1String(o.codigo))
            return o.origem;
    throw core::EValidationError(
        QStringLiteral("O código da origem da comissão não foi informada corretamente ou é inválida"));
}

// The code "02" is also written out in the queries that leave reversals aside, and in
// EstornarLancamento. Changing it here alone would let reversals be reversed.
QString TipoOpParaCodigo(TTipoOpComissao tipo)
{
    switch (tipo) {
    case TTipoOpComissao::Comissao: return QStringLiteral("01");
    case TTipoOpComissao::Estorno: return QStringLiteral("02");
    case TTipoOpComissao::Avulso: return QStringLiteral("03");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    throw core::EValidationError(QStringLiteral("O tipo de operação não foi informado corretamente ou é inválido"));
}

// These codes overlap with the origin codes but mean something else: "01" is a commission here and
// a sale there, so the two columns must not be decoded with each other's function.
TTipoOpComissao CodigoParaTipoOp(const QString& codigo)
{
    if (codigo == QLatin1String("01"))
        return TTipoOpComissao::Comissao;
    if (codigo == QLatin1String("02"))
        return TTipoOpComissao::Estorno;
    if (codigo == QLatin1String("03"))
        return TTipoOpComissao::Avulso;
    throw core::EValidationError(
        QStringLiteral("O codigo do tipo de operação não foi informado corretamente ou é inválido"));
}

// The letters "A" and "F" also appear literally in the SQL that finds, opens and closes invoices;
// they have to change together.
QString StatusParaCodigo(TStatusFatura status)
{
    switch (status) {
    case TStatusFatura::Aberta: return QStringLiteral("A");
    case TStatusFatura::Fechada: return QStringLiteral("F");
    }
    throw core::EValidationError(QStringLiteral("O status da comissão não foi informado corretamente ou é inválido"));
}

TStatusFatura CodigoParaStatus(const QString& codigo)
{
    if (codigo == QLatin1String("A"))
        return TStatusFatura::Aberta;
    if (codigo == QLatin1String("F"))
        return TStatusFatura::Fechada;
    throw core::EValidationError(
        QStringLiteral("O sigla do status da comissão não foi informada corretamente ou é inválido"));
}

core::DateTime AgoraComissoes()
{
    const auto relogio = core::ServicoOpcional(kRelogioComissoes);
    // Tests both the service and the function inside it, because calling an empty std::function
    // throws. An empty registration falls back to the system clock.
    return relogio && *relogio ? (*relogio)() : core::DateTime::now();
}

// ---- construction ---------------------------------------------------------------------------

TFaturaComissoesPtr TFaturaComissoes::CreatePorNumero(data::IConnectionSessionPtr sessao, const QString& numero)
{
    const auto invalido = [&] { return core::Exception(QStringLiteral("Número da fatura inválido: %1").arg(numero)); };
    if (!core::TValidador::ValidarNumeroFatura(numero))
        throw invalido();
    // Uses new because the constructor is private: std::make_shared could not reach it, while this
    // static member can.
    TFaturaComissoesPtr fatura(new TFaturaComissoes(sessao));
    auto q = sessao->NewConsulta();
    // The open one first, should a closed invoice of an earlier run of the period share it.
    q->GetSQL().SetText(QStringLiteral(
        "select id from tbl_comissoes_fatura where numero = :numero order by iif(status = 'A', 0, 1), id desc"));
    q->ParamByName(QStringLiteral("numero")).SetAsString(numero);
    q->Open();
    if (q->IsEmpty())
        throw invalido();
    fatura->CarregarPorId(q->GetFields()[0].AsInteger());
    return fatura;
}

TFaturaComissoesPtr TFaturaComissoes::CreateAtual(data::IConnectionSessionPtr sessao, const QString& empresa,
                                                  int vendedorId)
{
    TFaturaComissoesPtr fatura(new TFaturaComissoes(sessao));
    // Read once and reused for the lookup, the period, the number and the retries, so they all
    // agree even if midnight passes during the wait below. The time is cut off because the period
    // is compared by whole days.
    const core::DateTime hoje = AgoraComissoes().datePart();

    // Stands when the seller has no row. Any frequency other than "Q" or "M" is handled the same
    // way further down: suffix "I" and no end date.
    QString frequencia = QStringLiteral("I");
    {
        auto q = sessao->NewConsulta();
        q->GetSQL().SetText(QStringLiteral("select v.freq_pgto_fatura from vendedores v where v.acodvendedor = :vendedor_id"));
        q->ParamByName(QStringLiteral("vendedor_id")).SetAsInteger(vendedorId);
        q->Open();
        if (!q->IsEmpty())
            frequencia = q->GetFields()[0].AsString().trimmed();
    }

    if (const int id = IdFaturaAtual(*sessao, empresa, vendedorId, hoje)) {
        fatura->CarregarPorId(id);
        return fatura;
    }

    const QDate d = hoje.date();
    QString sufixo = QStringLiteral("I");
    std::optional<core::DateTime> fim;
    // Splits the month after day 15. On 10 March 2024 the suffix is "A" and the end is 15 March;
    // on 20 February 2024 the suffix is "B" and the end is 29 February, as daysInMonth allows for
    // leap years.
    if (frequencia == QLatin1String("Q")) {
        sufixo = d.day() < 16 ? QStringLiteral("A") : QStringLiteral("B");
        fim = core::DateTime::encodeDate(d.year(), d.month(), d.day() <= 15 ? 15 : d.daysInMonth());
    } else if (frequencia == QLatin1String("M")) {
        // A monthly invoice shares its suffix with the first half of a fortnightly one, so the
        // same seller and month can give the same number under both frequencies.
        sufixo = QStringLiteral("A");
        fim = core::DateTime::encodeDate(d.year(), d.month(), d.daysInMonth());
    }
    // Seller 7 in March 2024 with suffix "A" gives 007-202403/A. IdFaturaAtual reads the year and
    // month by position from this text, so a change of layout must be made in both places.
    const QString numero = QStringLiteral("%1-%2%3/%4")
                               .arg(vendedorId, 3, 10, QLatin1Char('0'))
                               .arg(d.year(), 4, 10, QLatin1Char('0'))
                               .arg(d.month(), 2, 10, QLatin1Char('0'))
                               .arg(sufixo);

    int id = 0;
    {
        // The id is drawn before the insert so the object knows it without reading the row back. A
        // Firebird generator is not rolled back, so a failed insert leaves a gap in the ids, and
        // code must not rely on them being consecutive.
        auto q = sessao->NewConsulta();
        q->GetSQL().SetText(QStringLiteral("select gen_id(gen_comissoes_fatura_id, 1) from rdb$database"));
        q->Open();
        id = q->GetFields()[0].AsInteger();
    }
    try {
        auto q = sessao->NewConsulta();
        q->GetSQL().SetText(QStringLiteral(
            "insert into tbl_comissoes_fatura (id, numero, tipo_participante, vendedor_id, status, acodempresa, valor, "
            "dt_ini, dt_fin) values (:id, :numero, 'V', :vendedor_id, 'A', :acodempresa, 0, :dt_ini, :dt_fin)"));
        q->ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q->ParamByName(QStringLiteral("numero")).SetAsString(numero);
        q->ParamByName(QStringLiteral("vendedor_id")).SetAsInteger(vendedorId);
        q->ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        // The period starts on the day the invoice is opened, not on the first day of the
        // fortnight or month: one opened on 10 March starts on the 10th.
        q->ParamByName(QStringLiteral("dt_ini")).SetAsDateTime(hoje);
        if (fim)
            q->ParamByName(QStringLiteral("dt_fin")).SetAsDateTime(*fim);
        else
            q->ParamByName(QStringLiteral("dt_fin")).Clear();
        q->Execute();
    } catch (const platform::EDatabaseError& e) {
        // Only a key clash means that another invoice is in the way. Any other database error goes
        // to the caller unchanged.
        if (!ChaveDuplicada(e))
            throw;
        // Another station opened this period first: its invoice is the current one once it
        // commits. Wait a bounded while for that commit; an open invoice with the number
        // that is not current (a period whose frequency changed) will never be.
        for (int tentativa = 0; tentativa < 50; ++tentativa) {
            // Visibility first: the other station may commit between the two reads, and
            // seen in this order a committed current invoice is never taken for a stale one.
            const bool visivel = FaturaAbertaVisivel(*sessao, empresa, vendedorId, numero);
            // This can find the other station's invoice only if the session's transaction sees
            // rows committed after it began. Under a snapshot that hides them, the loop would run
            // to its end.
            if (const int outra = IdFaturaAtual(*sessao, empresa, vendedorId, hoje)) {
                fatura->CarregarPorId(outra);
                return fatura;
            }
            // Example: a fortnightly invoice 007-202403/A ended on 15 March but is still open, and
            // the seller is now monthly. On 20 March the new number is the same, the old invoice
            // is visible yet not current, and no amount of waiting would change that.
            if (visivel)
                break;
            // Fifty rounds of 100 ms bound the wait to about five seconds plus the time of the
            // queries. The calling thread is blocked meanwhile.
            QThread::msleep(100);
        }
        // Reached both when the wait runs out and when a stale open invoice holds the number, so
        // the message covers the two cases.
        throw core::EOperacaoInvalida(
            QStringLiteral("Não foi possível abrir a fatura de comissões %1: outra fatura aberta ou em criação "
                           "tem o mesmo número. Tente novamente.")
                .arg(numero));
    }
    // Mirrors the inserted values instead of reading the row again. A column added to the insert
    // has to be set here as well as in CarregarPorId, or a new invoice would differ from a loaded
    // one.
    fatura->m_id = id;
    fatura->m_numero = numero;
    fatura->m_vendedorId = vendedorId;
    fatura->m_status = TStatusFatura::Aberta;
    fatura->m_empresa = empresa;
    fatura->m_dtIni = hoje;
    fatura->m_dtFin = fim;
    fatura->m_valor = 0;
    fatura->m_contasPagarId = 0;
    return fatura;
}

// Replaces the object's fields with those of the stored row, including values set only in memory.
// The check for a missing row comes before the first assignment, so in that case the object stays
// as it was.
void TFaturaComissoes::CarregarPorId(int id)
{
    auto q = m_sessao->NewConsulta();
    q->GetSQL().SetText(
        QStringLiteral("select f.*, cast(f.valor * 10000 as bigint) valor_x from tbl_comissoes_fatura f where f.id = :id"));
    q->ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q->Open();
    if (q->IsEmpty())
        throw core::Exception(QStringLiteral("Fatura não encontrada: %1").arg(id));
    m_id = q->FieldByName(QStringLiteral("id")).AsInteger();
    m_numero = q->FieldByName(QStringLiteral("numero")).AsString();
    m_vendedorId = q->FieldByName(QStringLiteral("vendedor_id")).AsInteger();
    m_status = CodigoParaStatus(q->FieldByName(QStringLiteral("status")).AsString());
    m_empresa = q->FieldByName(QStringLiteral("acodempresa")).AsString();
    m_dtIni = q->FieldByName(QStringLiteral("dt_ini")).AsDateTime();
    const auto& dtFin = q->FieldByName(QStringLiteral("dt_fin"));
    // A null end date becomes an empty optional, the mark of an open-ended invoice; Fechar fills
    // it in later.
    m_dtFin = dtFin.IsNull() ? std::nullopt : std::optional<core::DateTime>(dtFin.AsDateTime());
    // Read from the scaled alias and not from the plain valor column, which would pass through a
    // double.
    m_valor = q->FieldByName(QStringLiteral("valor_x")).AsLargeInt();
    m_contasPagarId = q->FieldByName(QStringLiteral("contas_pagar_id")).AsInteger();
}

// ---- postings -------------------------------------------------------------------------------

void TFaturaComissoes::Inserir(const TLancamentoComissao& l)
{
    // Codes first: a value without one raises before anything is written.
    const QString origem = OrigemParaCodigo(l.Origem);
    const QString tipo = TipoOpParaCodigo(l.TipoOp);
    auto q = m_sessao->NewConsulta();
    q->GetSQL().SetText(QStringLiteral(
        "insert into tbl_comissoes_lanc (comissoes_fatura_id, dh_lanc, observacao, origem, tipo_op, base_calculo, "
        "percentual, valor, info_ad, nota_id, pedido_id, acodusuario, id_ref, contas_receber_id) values "
        "(:comissoes_fatura_id, :dh_lanc, :observacao, :origem, :tipo_op, :base_calculo, :percentual, :valor, "
        ":info_ad, :nota_id, :pedido_id, :acodusuario, :id_ref, :contas_receber_id)"));
    q->ParamByName(QStringLiteral("comissoes_fatura_id")).SetAsInteger(m_id);
    q->ParamByName(QStringLiteral("dh_lanc")).SetAsDateTime(l.DhLanc);
    q->ParamByName(QStringLiteral("observacao")).SetAsString(l.Observacao);
    q->ParamByName(QStringLiteral("origem")).SetAsString(origem);
    q->ParamByName(QStringLiteral("tipo_op")).SetAsString(tipo);
    // Hands over the count of ten-thousandths itself, so 75000 stands for 7.5 and must not be
    // divided first.
    q->ParamByName(QStringLiteral("base_calculo")).SetValue(core::Variant::currencyRaw(l.BaseCalculo));
    q->ParamByName(QStringLiteral("percentual")).SetAsFloat(l.Percentual);
    q->ParamByName(QStringLiteral("valor")).SetValue(core::Variant::currencyRaw(l.Valor));
    q->ParamByName(QStringLiteral("info_ad")).SetAsString(l.InfoAd);
    q->ParamByName(QStringLiteral("nota_id")).SetValue(ParaVariant(l.NotaId));
    q->ParamByName(QStringLiteral("pedido_id")).SetValue(ParaVariant(l.PedidoId));
    q->ParamByName(QStringLiteral("acodusuario")).SetAsInteger(l.AcodUsuario);
    q->ParamByName(QStringLiteral("id_ref")).SetValue(ParaVariant(l.IdRef));
    q->ParamByName(QStringLiteral("contas_receber_id")).SetValue(ParaVariant(l.ContasReceberId));
    try {
        q->Execute();
    } catch (const platform::EDatabaseError& e) {
        // Only a reversal has a key that can clash: another station reversed it first.
        if (l.IdRef && ChaveDuplicada(e))
            throw core::EOperacaoInvalida(QStringLiteral("O lançamento já foi estornado"));
        throw;
    }
}

void TFaturaComissoes::AdicionarLancamento(const QString& observacao, TOrigemComissao origem, core::DateTime dhLanc,
                                           std::optional<int> notaId, std::optional<int> pedidoId,
                                           TValor4 baseCalculo, double percentual, TValor4 valor, int acodUsuario,
                                           const QString& infoAd, std::optional<int> contasReceberId)
{
    TLancamentoComissao l;
    l.Observacao = observacao;
    l.Origem = origem;
    // The type is fixed here and IdRef stays empty, as only reversals point at another posting.
    // For that reason a key clash on this path is passed on by Inserir as the original database
    // error.
    l.TipoOp = TTipoOpComissao::Comissao;
    l.DhLanc = dhLanc;
    l.NotaId = notaId;
    l.PedidoId = pedidoId;
    l.BaseCalculo = baseCalculo;
    l.Percentual = percentual;
    l.Valor = valor;
    l.AcodUsuario = acodUsuario;
    l.InfoAd = infoAd;
    l.ContasReceberId = contasReceberId;
    Inserir(l);
}

// Leaves the original row untouched and writes a second one that refers to it through id_ref. The
// row is read directly instead of through LerLancamento, because the stored description is needed
// here and not the rebuilt one.
void TFaturaComissoes::EstornarLancamento(int lancamentoId, int acodUsuario)
{
    auto q = m_sessao->NewConsulta();
    q->GetSQL().SetText(QStringLiteral("select %1 from tbl_comissoes_lanc c where c.id = :id").arg(kLancCampos));
    q->ParamByName(QStringLiteral("id")).SetAsInteger(lancamentoId);
    q->Open();
    if (q->IsEmpty())
        throw core::EOperacaoInvalida(QStringLiteral("Lançamento não encontrado. Id: %1").arg(lancamentoId));
    // A reversal can't be reversed, so a posting has at most one counterpart and chains do not
    // arise.
    if (q->FieldByName(QStringLiteral("tipo_op")).AsString() == QLatin1String("02"))
        throw core::EOperacaoInvalida(QStringLiteral("Lançamento não estornável"));

    // Sees only reversals visible to this session. One that another station writes in the meantime
    // shows up as a key clash in Inserir, which raises the same message.
    auto ja = m_sessao->NewConsulta();
    ja->GetSQL().SetText(QStringLiteral("select first 1 id from tbl_comissoes_lanc where id_ref = :id"));
    ja->ParamByName(QStringLiteral("id")).SetAsInteger(lancamentoId);
    ja->Open();
    if (!ja->IsEmpty())
        throw core::EOperacaoInvalida(QStringLiteral("O lançamento já foi estornado"));

    TLancamentoComissao l;
    l.DhLanc = AgoraComissoes();
    l.TipoOp = TTipoOpComissao::Estorno;
    l.Origem = CodigoParaOrigem(q->FieldByName(QStringLiteral("origem")).AsString());
    l.NotaId = Opcional(q->FieldByName(QStringLiteral("nota_id")));
    l.PedidoId = Opcional(q->FieldByName(QStringLiteral("pedido_id")));
    l.BaseCalculo = q->FieldByName(QStringLiteral("base_x")).AsLargeInt();
    l.Percentual = q->FieldByName(QStringLiteral("percentual")).AsFloat();
    // Only the amount changes sign; base and percentage are kept as a record of the calculation. A
    // posting of 5 percent on 200 has 100000 here and its reversal -100000, so the pair adds
    // nothing to the sum taken by Fechar.
    l.Valor = -q->FieldByName(QStringLiteral("valor_x")).AsLargeInt();
    // This prefix stays in the stored column. Lists read through LerLancamento show the rebuilt
    // "Devolucao: " text for a reversal instead.
    l.Observacao = QStringLiteral("ESTRN ") + q->FieldByName(QStringLiteral("observacao")).AsString();
    l.AcodUsuario = acodUsuario;
    l.IdRef = lancamentoId;
    Inserir(l);
}

// Runs a query whose first column is a posting id and reverses each result on this invoice. The
// ids are collected first, and the query goes out of scope before any insert, so the new rows
// can't interfere with a cursor still reading the same table.
void TFaturaComissoes::EstornarLinhas(const QString& sql, const QString& parametro, int valor, int acodUsuario)
{
    std::vector<int> ids;
    {
        auto q = m_sessao->NewConsulta();
        q->GetSQL().SetText(sql);
        q->ParamByName(parametro).SetAsInteger(valor);
        // The query decides its own reach: EstornarPorNota names this parameter and is held to the
        // current invoice, while EstornarPorPedido leaves it out and spans all invoices.
        if (q->GetParams().FindParam(QStringLiteral("comissoes_fatura_id")))
            q->ParamByName(QStringLiteral("comissoes_fatura_id")).SetAsInteger(m_id);
        q->Open();
        for (; !q->GetEof(); q->Next())
            ids.push_back(q->GetFields()[0].AsInteger());
    }
    // An exception stops the loop with the earlier reversals already written in the session's
    // transaction. The caller has to roll back if it wants all or nothing.
    for (const int id : ids)
        EstornarLancamento(id, acodUsuario);
}

void TFaturaComissoes::EstornarPorNota(int notaId, int acodUsuario)
{
    // The self join looks for a row that refers to c1, and c2.id being null means there is none.
    // Calling this twice therefore selects nothing the second time. Loose postings of the note,
    // type "03", qualify as well as commissions.
    EstornarLinhas(QStringLiteral("select c1.id from tbl_comissoes_lanc c1 left join tbl_comissoes_lanc c2 on "
                                  "(c2.id_ref = c1.id) where c1.nota_id = :nota_id and c1.comissoes_fatura_id = "
                                  ":comissoes_fatura_id and c2.id is null and c1.tipo_op <> '02' order by c1.id"),
                   QStringLiteral("nota_id"), notaId, acodUsuario);
}

void TFaturaComissoes::EstornarPorPedido(int pedidoId, int acodUsuario)
{
    // Originals may sit on other invoices, even closed ones, but their reversals are written to
    // this one. The stored total of the invoice holding the original does not change.
    EstornarLinhas(QStringLiteral("select c1.id from tbl_comissoes_lanc c1 left join tbl_comissoes_lanc c2 on "
                                  "(c2.id_ref = c1.id) where c1.pedido_id = :pedido_id and c2.id is null and "
                                  "c1.tipo_op <> '02' order by c1.id"),
                   QStringLiteral("pedido_id"), pedidoId, acodUsuario);
}

// Expects a query that selects kLancCampos and has the one integer parameter named by the caller.
// No rows give an empty list, not an error.
TLancamentosComissao TFaturaComissoes::Ler(const QString& sql, const QString& parametro, int valor) const
{
    auto q = m_sessao->NewConsulta();
    q->GetSQL().SetText(sql);
    q->ParamByName(parametro).SetAsInteger(valor);
    q->Open();
    TLancamentosComissao lista;
    for (; !q->GetEof(); q->Next())
        lista.push_back(LerLancamento(*q));
    return lista;
}

TLancamentosComissao TFaturaComissoes::GetLancamentos() const
{
    // Queries the database on every call, so postings just added in this session are included.
    // Ordering by id keeps the list stable between calls.
    return Ler(QStringLiteral("select %1 from tbl_comissoes_lanc c where c.comissoes_fatura_id = :comissoes_fatura_id "
                              "order by c.id")
                   .arg(kLancCampos),
               QStringLiteral("comissoes_fatura_id"), m_id);
}

TLancamentosComissao TFaturaComissoes::GetLancamentosPorContaReceber(int contasReceberId) const
{
    // Not limited to this invoice: postings tied to the receivable are returned from whichever
    // invoice holds them.
    return Ler(QStringLiteral("select %1 from tbl_comissoes_lanc c where c.contas_receber_id = :contas_receber_id "
                              "order by c.id")
                   .arg(kLancCampos),
               QStringLiteral("contas_receber_id"), contasReceberId);
}

// ---- invoice --------------------------------------------------------------------------------

void TFaturaComissoes::Fechar()
{
    // Status, value and end stamp together, with or without postings.
    auto q = m_sessao->NewConsulta();
    // Reversals count with their negative amounts: postings of 10, -10 and 5 close at 5. A planned
    // end date is kept, so an invoice due to end on 15 March and closed on the 12th still ends on
    // the 15th; only an open-ended one takes the closing time.
    q->GetSQL().SetText(QStringLiteral(
        "update tbl_comissoes_fatura f set f.status = 'F', f.valor = coalesce((select sum(l.valor) from "
        "tbl_comissoes_lanc l where l.comissoes_fatura_id = f.id), 0), f.dt_fin = coalesce(f.dt_fin, :dt_fin) "
        "where f.id = :id"));
    q->ParamByName(QStringLiteral("dt_fin")).SetAsDateTime(AgoraComissoes());
    q->ParamByName(QStringLiteral("id")).SetAsInteger(m_id);
    q->Execute();
    // The database worked out the total and the end date, so the object is reloaded to show them
    // together with the new status.
    CarregarPorId(m_id);
}

void TFaturaComissoes::VincularContaPagar(int contasPagarId)
{
    auto q = m_sessao->NewConsulta();
    q->GetSQL().SetText(QStringLiteral("update tbl_comissoes_fatura set contas_pagar_id = :contas_pagar_id where id = :id"));
    q->ParamByName(QStringLiteral("contas_pagar_id")).SetAsInteger(contasPagarId);
    q->ParamByName(QStringLiteral("id")).SetAsInteger(m_id);
    q->Execute();
    // Set after the update has run, so a database error leaves the object with its earlier link.
    m_contasPagarId = contasPagarId;
}

void TFaturaComissoes::TransferirLancamentosDoTitulo(int contasReceberId)
{
    // This may open a new invoice, and does so even if no posting turns out to match the
    // receivable. If this invoice is still the current one, it comes back as a second object with
    // the same id.
    const auto atual = CreateAtual(m_sessao, m_empresa, m_vendedorId);
    auto q = m_sessao->NewConsulta();
    // Selects by receivable alone, so matching postings are moved whichever invoice they are on.
    // Only the link to the invoice changes; amounts, dates and references to reversed postings
    // stay.
    q->GetSQL().SetText(QStringLiteral(
        "update tbl_comissoes_lanc set comissoes_fatura_id = :comissoes_fatura_id where contas_receber_id = :contas_receber_id"));
    q->ParamByName(QStringLiteral("comissoes_fatura_id")).SetAsInteger(atual->GetId());
    q->ParamByName(QStringLiteral("contas_receber_id")).SetAsInteger(contasReceberId);
    q->Execute();
}

QJsonObject TFaturaComissoes::ParaJSON() const
{
    QJsonObject json;
    json.insert(QStringLiteral("cod_vendedor"), m_vendedorId);
    json.insert(QStringLiteral("cod_empresa"), m_empresa);
    json.insert(QStringLiteral("status"), StatusParaCodigo(m_status));
    // Absent links are written as an explicit JSON null, so the keys are present in every posting
    // and a reader can tell "no note" from id 0.
    const auto nulo = [](const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    QJsonArray lancamentos;
    for (const auto& l : GetLancamentos()) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), l->Id);
        // The time is converted to UTC before formatting: 09:30 at UTC-3 becomes 12:30:00,000Z.
        // Milliseconds follow a comma, not a point, and the quotes keep T and Z as literal letters
        // in Qt's format.
        o.insert(QStringLiteral("dh_lanc"),
                 l->DhLanc.toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss,zzz'Z'")));
        o.insert(QStringLiteral("tipo_op"), TipoOpParaCodigo(l->TipoOp));
        o.insert(QStringLiteral("origem"), OrigemParaCodigo(l->Origem));
        o.insert(QStringLiteral("nota_id"), nulo(l->NotaId));
        o.insert(QStringLiteral("pedido_id"), nulo(l->PedidoId));
        // Scaled back to units for the reader, 75000 becoming 7.5. The double exists only in this
        // output; calculations should keep using the integer.
        o.insert(QStringLiteral("base_calculo"), static_cast<double>(l->BaseCalculo) / 10000.0);
        o.insert(QStringLiteral("percentual"), l->Percentual);
        o.insert(QStringLiteral("valor"), static_cast<double>(l->Valor) / 10000.0);
        o.insert(QStringLiteral("info_ad"), l->InfoAd);
        o.insert(QStringLiteral("observacao"), l->Observacao);
        o.insert(QStringLiteral("cod_usuario"), l->AcodUsuario);
        o.insert(QStringLiteral("id_ref"), nulo(l->IdRef));
        lancamentos.append(o);
    }
    // Without postings the key is left out instead of holding an empty array, so readers must
    // accept its absence.
    if (!lancamentos.isEmpty())
        json.insert(QStringLiteral("lancamentos"), lancamentos);
    return json;
}

} // namespace commerce
