/*
 * Opens rows of the NOTAS table by various keys and keeps four detail modules on the current row
 * through the callbacks registered in Init. Handlers on the inherited qryDados supply defaults on
 * insert, an id and seal on write, and column flags on open. The arithmetic runs between header
 * and lines: the discount is spread first, because the freight step builds the tax bases from the
 * discounted line value. Sumarizar comes last, since it overwrites the header freight with the sum
 * of the lines, and a freight entered on the header but not yet spread would be lost.
 */
#include "records/DocumentosFiscais.h"

#include <cmath>
#include <functional>

#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "records/Notas_Cheques.h"
#include "records/Notas_Items.h"
#include "records/Notas_Pgtos.h"
#include "records/Notas_Ref.h"

namespace records {

using core::Variant;
using platform::TUpdateAction;
using platform::TUpdateKind;

namespace {

// The alias n belongs to the row select only. Conditions handed to the open calls may use it, but
// the separate count statements below select from notas without an alias.
data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("n.*"), .fromClause = QStringLiteral("notas n"),
            .keyFields = {QStringLiteral("ID")}};
}

// The columns that enter the seal, in seal order. Adding, removing or moving one changes the seal
// computed for rows that are already stored. The list is built once, on the first call, and
// callers that need a variant work on a copy.
const QStringList& ColunasSeloTabela()
{
    static const QStringList colunas{
        QStringLiteral("DOCUMENTO"),   QStringLiteral("SERIE"),        QStringLiteral("MODELO"),
        QStringLiteral("NUMERO_SERIE_ECF"), QStringLiteral("NUM_ECF"), QStringLiteral("DVENDA"),
        QStringLiteral("ASTATUS"),     QStringLiteral("ACODCLIENTE"),  QStringLiteral("ANOMECLIENTE"),
        QStringLiteral("AENDERECO"),   QStringLiteral("ABAIRRO"),      QStringLiteral("ACIDADE"),
        QStringLiteral("ACEP"),        QStringLiteral("ACGC"),         QStringLiteral("ACGF"),
        QStringLiteral("VALOR_CONTABIL")};
    return colunas;
}

// The NFC-e carries no service lines, so the header's ISS is informative only: a flat 5 %
// of its base. Each line keeps its own VR_ISS from its own rate.
constexpr double kAliquotaIssCabecalho = 0.05;

// NF-e documents, regular or cancelled, on time or late.
const QString kModeloNfe = core::TModelosDocFiscal::NFe();
const QStringList kStatusEmitidos{core::TStatusDocFiscal::Regular(), core::TStatusDocFiscal::RegularExtemporaneo(),
                                  core::TStatusDocFiscal::Cancelado(),
                                  core::TStatusDocFiscal::CanceladoExtemporaneo()};

// A line counts for totals and apportionment unless its status is exactly Cancelado; a line with
// an empty status is therefore active.
bool Ativo(const TNotas_Items& items)
{
    return items.GetAStatus() != core::TStatusDocFiscal::Cancelado();
}

// Changes the current line; a line left with the values it had is not written.
void AlterarLinha(TNotas_Items& items, const std::function<void()>& alterar)
{
    // The line has to be in edit mode before the callback sets fields on it, so callbacks passed
    // here must not call Edit or Save themselves.
    items.Edit();
    alterar();
    // Both branches leave edit mode, so the walk that called this can move on to the next line.
    if (items.GetDataSet().EditChanged())
        items.Save();
    else
        items.Cancel();
}

} // namespace

TDocumentosFiscais::TDocumentosFiscais()
    : TRegistroSelado(Tabela(), QStringLiteral("NOTAS"), QStringLiteral("ID"), ColunasSeloTabela())
{
    // Runs in the body, after the base is built, because Init asks the base for its database and
    // transaction.
    Init();
}

TDocumentosFiscais::TDocumentosFiscais(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TRegistroSelado(Tabela(), QStringLiteral("NOTAS"), QStringLiteral("ID"), ColunasSeloTabela(), database,
                      transaction)
{
    Init();
}

TDocumentosFiscais::~TDocumentosFiscais()
{
    // The following of the current row is stopped before the modules go, so that no late row
    // change calls AbrirDetalhes on an object being destroyed.
    PararDetalhes();
    // qryDados belongs to the base and outlives this part of the object. Its handlers capture
    // this, so they are detached here; otherwise an event raised during the base's destruction
    // would run code of a destroyed class.
    qryDados.AfterOpen = nullptr;
    qryDados.OnNewRecord = nullptr;
    qryDados.OnUpdateRecord = nullptr;
    m_cheques.reset();
    m_pgtos.reset();
    m_items.reset();
    m_ref.reset();
}

void TDocumentosFiscais::Init()
{
    // The details share the header's database and transaction, so their changes are committed or
    // rolled back together with the header row.
    m_items = std::make_unique<TNotas_Items>(GetDatabase(), GetTransaction());
    m_pgtos = std::make_unique<TNotas_Pgtos>(GetDatabase(), GetTransaction());
    m_cheques = std::make_unique<TNotas_Cheques>(GetDatabase(), GetTransaction());
    m_ref = std::make_unique<TNotas_Ref>(GetDatabase(), GetTransaction());
    // The base calls the first function with the id of the row to follow and the second when the
    // details must be closed. Both test the module pointers before using them.
    SeguirDetalhes([this](int notaId) { AbrirDetalhes(notaId); }, [this] { FecharDetalhes(); });

    // A new payment belongs to the current record (Null while the record has no id yet).
    m_pgtos->GetDataSet().OnNewRecord = [this] {
        // The id is read as a Variant on purpose: GetID turns Null into 0, and the payment would
        // then point to a note 0 instead of to none.
        m_pgtos->FieldByName(QStringLiteral("NOTA_ID")).SetValue(LerValor(QStringLiteral("ID")));
    };

    // The call is virtual and happens when a record is inserted, not during construction, so a
    // subclass that overrides the defaults gets its own version.
    qryDados.OnNewRecord = [this] { PreencherPadroes(); };
    qryDados.OnUpdateRecord = [this](TUpdateKind kind, TUpdateAction& action) { GravarRegistro(kind, action); };
    // The flags are set on the field objects of the opened data set, so they are applied after
    // each open and not once here.
    qryDados.AfterOpen = [this] { MarcarColunas(); };
}

// ---- the detail modules ----------------------------------------------------------------------

void TDocumentosFiscais::FecharDetalhes()
{
    // The casts give the four different pointer types one common type, which the braced list needs
    // for the loop. A module that does not exist stays a null pointer and is skipped.
    for (data::TDataSetBizObj* detalhe : {static_cast<data::TDataSetBizObj*>(m_items.get()),
                                          static_cast<data::TDataSetBizObj*>(m_pgtos.get()),
                                          static_cast<data::TDataSetBizObj*>(m_cheques.get()),
                                          static_cast<data::TDataSetBizObj*>(m_ref.get())})
        if (detalhe)
            detalhe->Close();
}

void TDocumentosFiscais::AbrirDetalhes(int notaId)
{
    if (m_items)
        m_items->LocalizarPorNota(notaId, Variant::null());
    if (m_pgtos)
        m_pgtos->LocalizarPorNota(notaId, Variant::null(), false);
    if (m_cheques)
        m_cheques->LocalizarPorNota(notaId, Variant::null());
    if (m_ref)
        m_ref->LocalizarPorNota(notaId, Variant::null());
}

// ---- lookups ---------------------------------------------------------------------------------

bool TDocumentosFiscais::Localizar(const Variant& key)
{
    // In SQL a comparison with a bound Null is not true for any row, so the Null key gets a
    // condition of its own and the lookup ends with no record.
    if (key.isNull())
        return AbrirSemLinhas(QStringLiteral("n.id is null"));
    return AbrirComDetalhes(QStringLiteral("n.id = :id"), {{QStringLiteral("id"), key}}, true);
}

bool TDocumentosFiscais::LocalizarPorID(int id)
{
    return AbrirComDetalhes(QStringLiteral("id = :id"), {{QStringLiteral("id"), Variant(id)}}, false);
}

bool TDocumentosFiscais::LocalizarPorPedido(int pedidoId)
{
    return AbrirComDetalhes(QStringLiteral("pedido_id = :pedido_id"), {{QStringLiteral("pedido_id"), Variant(pedidoId)}},
                          false);
}

bool TDocumentosFiscais::LocalizarPorCupom(const Variant& cupomId)
{
    // A Null coupon is looked up as -1, which finds nothing as long as no record carries that
    // coupon id.
    return AbrirComDetalhes(QStringLiteral("cupom_id = :cupom_id"),
                          {{QStringLiteral("cupom_id"), cupomId.isNull() ? Variant(-1) : cupomId}}, true);
}

bool TDocumentosFiscais::AbrirTodos(const QString&, int)
{
    // The company is read at the moment of the call; after a change of company the list has to be
    // opened again.
    return AbrirComDetalhes(QStringLiteral("n.acodempresa = :acodempresa"),
                          {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}}, false);
}

bool TDocumentosFiscais::Existe(const Variant& key)
{
    if (key.isNull())
        return false;
    // Counts in a statement of its own, so the open data set and its current row stay where they
    // are.
    const Variant quantidade = data::ValorEscalar(GetDatabase(), GetTransaction(),
                                                  QStringLiteral("select count(*) from notas where id = :id"),
                                                  {{QStringLiteral("id"), key}});
    return !quantidade.isNull() && quantidade.toInt() > 0;
}

bool TDocumentosFiscais::AbrirEmitidosNoPeriodo(const core::IPeriodo& periodo, int& quantidade, const QString& cfop)
{
    // Fixes the model and the status list; subclasses can reach the general version below with
    // values of their own.
    return AbrirEmitidos(periodo, quantidade, cfop, kModeloNfe, kStatusEmitidos);
}

bool TDocumentosFiscais::AbrirEmitidos(const core::IPeriodo& periodo, int& quantidade, const QString& cfop,
                                       const QString& modelo, const QStringList& status)
{
    // The time of day is dropped from both ends and a full day is added to the last one. A period
    // ending on the 31st at 14:00 therefore still covers a document issued on the 31st at 22:15.
    const QDate inicio = periodo.GetInicio().toDateTime().date();
    const QDate fim = periodo.GetFim().toDateTime().date();
    const core::DateTime dtIni = core::DateTime::fromQDate(inicio);
    // Date and time are added as numbers, the day plus the fraction of a day up to 23:59:59.999,
    // because between includes its upper bound.
    const core::DateTime dtFin(core::DateTime::fromQDate(fim).value() +
                               core::DateTime::encodeTime(23, 59, 59, 999).value());

    // Each status gets a parameter of its own: two of them give the text ":status1, :status2" with
    // the values bound under status1 and status2. The list must hold at least one status, since an
    // empty one would leave "in ()", which is not valid SQL.
    QStringList marcadores;
    data::TParamValues valores{{QStringLiteral("modelo"), Variant(modelo)}};
    for (int i = 0; i < status.size(); ++i) {
        const QString nome = QStringLiteral("status%1").arg(i + 1);
        marcadores << u':' + nome;
        valores.emplace_back(nome, Variant(status[i]));
    }
    valores.emplace_back(QStringLiteral("dt_ini"), Variant(dtIni));
    valores.emplace_back(QStringLiteral("dt_fin"), Variant(dtFin));
    // Model and date first: the (MODELO, DVENDA) index serves both.
    QString condicao = QStringLiteral("modelo = :modelo and dvenda between :dt_ini and :dt_fin and astatus in (") +
                       marcadores.join(QStringLiteral(", ")) + QStringLiteral(") and emitida = 'T'");
    // Text made of spaces also counts as no CFOP, and neither the condition nor the parameter is
    // added. The two must go together, as a bound name has to occur in the statement.
    if (!cfop.trimmed().isEmpty()) {
        condicao += QStringLiteral(" and cfop = :cfop");
        valores.emplace_back(QStringLiteral("cfop"), Variant(cfop));
    }

    // The same condition and values serve the count and the open below, so both select by the same
    // rules. The column names must stay without the n prefix, because this statement gives the
    // table no alias.
    const Variant contagem =
        data::ValorEscalar(GetDatabase(), GetTransaction(), QStringLiteral("select count(*) from notas where ") + condicao,
                           valores);
    // The count is set before the open, so the caller has it even when the result is empty.
    quantidade = contagem.isNull() ? 0 : contagem.toInt();

    return AbrirComDetalhes(condicao, valores, false, QStringLiteral("dvenda"));
}

// ---- defaults and writing --------------------------------------------------------------------

void TDocumentosFiscais::PreencherPadroes()
{
    // Runs while a new record is being inserted, so the setters need no Edit first. The values are
    // a starting point that the caller or a subclass overwrites before the record is saved.
    SetLImpresso(false);
    SetCanCancel(true);
    SetIsVenda(false);
    SetACodEmpresa(Variant(data::EmpresaAtual()));
    const int estacao = data::LocalConfig()->GetEstacaoID();
    // The sector comes from the station's row. The result is passed on as a Variant, so a Null
    // sector is stored as Null and not as 0.
    SetSetorID(data::ValorEscalar(GetDatabase(), GetTransaction(),
                                  QStringLiteral("select setor_id from estacoes where id = :id"),
                                  {{QStringLiteral("id"), Variant(estacao)}}));
    SetSEstacao(Variant(estacao));
    SetEspecie(QStringLiteral("N"));
    SetAStatus(core::TStatusDocFiscal::Regular());
    SetModelo(QStringLiteral("01"));
    SetSerie(QStringLiteral("1"));
    SetTipoFatura(QStringLiteral("1"));
    SetFrete(QStringLiteral("1"));
    SetTipo(QStringLiteral("E"));
    // The amounts start at 0 and not at Null. The getters of this class read both as 0, but in SQL
    // an expression with a Null operand is itself Null, which matters for columns and queries
    // computed in the database.
    SetNValorComissao(0);
    SetNValorComissaoCorretor(0);
    SetNValorDesc(0);
    SetNTotDescIt(0);
    SetNTotal(0);
    SetICMSRetido(0);
    SetICMSAntecipado(0);
    SetValorFrete(0);
    SetValorContabil(0);
    SetValorIPI(0);
    SetVrIpiDevolucao(0);
    SetValorSeguro(0);
    SetVrICMSNormal(0);
    SetVrICMS2(0);
    SetVrICMS3(0);
    SetVrICMSSubst(0);
    SetVrIsentasIPI(0);
    SetVrOutrasIPI(0);
    SetVrISS(0);
    SetOutrasDespesas(0);
    SetBaseICMSNormal(0);
    SetBaseIsentas(0);
    SetBaseOutras(0);
    SetBaseAntecipado(0);
    SetBaseCALC2(0);
    SetBaseCALC3(0);
    SetBaseICMSSubst(0);
    SetBaseIPI(0);
    SetBaseISS(0);
    SetBaseReducao(0);
    SetVrBasePIS(0);
    SetVrBaseCofins(0);
    SetNPesoBRUTO(0);
    SetNPesoLIQ(0);
    SetNVrDescSUFRAMA(0);
    SetVrTotImp(0);
    SetVrTotImpFed(0);
    SetVrTotImpEst(0);
    SetVrTotImpMun(0);
    SetVrBaseFcp(0);
    SetVrBaseFcpSt(0);
    SetVrBaseFcpStRet(0);
    SetVrFcp(0);
    SetVrFcpSt(0);
    SetVrFcpStRet(0);
    SetVrBaseIs(0);
    SetVrIs(0);
    SetVrBaseIbsCbs(0);
    SetVrIbsUf(0);
    SetVrIbsMun(0);
    SetVrCbs(0);
    SetVolumes(0);
    SetIsNfServico(false);
    SetTipoPrecoNfEntrada(false);
    SetNNumero(0);
    SetFinNfe(QStringLiteral("1"));
    SetFinCupom(QStringLiteral("1"));
    // AbrirEmitidos asks for emitida = 'T', so a new record stays out of those lists until this
    // flag is set.
    SetEmitida(false);
    SetNPercICMSFrete(0);
    SetLRomaneioImpresso(false);
    SetBaseNaoTribIcms(0);
    SetTotalizado(false);
}

// Runs for each row as it is written. The id has to exist before GravarLinha, which writes the row
// by that key. An id already set by the caller is kept and draws nothing from the generator, and a
// delete needs no new one.
void TDocumentosFiscais::GravarRegistro(TUpdateKind kind, TUpdateAction& action)
{
    if (kind != TUpdateKind::Delete) {
        platform::TField& id = FieldByName(QStringLiteral("ID"));
        if (id.IsNull())
            id.SetNewValue(data::ProximoValorGerador(GetDatabase(), GetTransaction(), QStringLiteral("NOTAS_IDGEN")));
    }
    GravarLinha(kind, action, QStringLiteral("ID"));
}

// A column is in the set part of an update through pfInUpdate and in its where part through other
// flags, so setting this one alone removes the comparison with the old value. Columns missing from
// the select are skipped, because FindField gives a null pointer for them.
void TDocumentosFiscais::MarcarColunas()
{
    // Written but never compared: a status or seal changed meanwhile by another station
    // does not make this station's update fail (the seal is made from the stored row).
    for (const QString& coluna : {QStringLiteral("ASTATUS"), QStringLiteral("MD5")})
        if (platform::TField* campo = qryDados.FindField(coluna))
            campo->SetProviderFlags(platform::pfInUpdate);
    // Computed by the database.
    if (platform::TField* total = qryDados.FindField(QStringLiteral("VR_NF_TOT")))
        total->SetProviderFlags(platform::pfNone);
}

// ---- the seal --------------------------------------------------------------------------------

QStringList TDocumentosFiscais::ColunasSeloNotas(const platform::TDataSet& dataSet)
{
    // Works on a copy, so the shared list keeps the names of the table. The replacement happens in
    // place: MODELO_CF takes the third position and ASTATUS_CF the seventh, which keeps the order
    // of the sealed values the same for both kinds of data set.
    QStringList colunas = ColunasSeloTabela();
    if (dataSet.FindField(QStringLiteral("MODELO_CF")))
        colunas.replace(colunas.indexOf(QStringLiteral("MODELO")), QStringLiteral("MODELO_CF"));
    if (dataSet.FindField(QStringLiteral("ASTATUS_CF")))
        colunas.replace(colunas.indexOf(QStringLiteral("ASTATUS")), QStringLiteral("ASTATUS_CF"));
    return colunas;
}

QString TDocumentosFiscais::CalcularMD5Registro(const platform::TDataSet& dataSet)
{
    // Takes its columns from the same function as the override below, so a seal computed from
    // outside and one computed on writing cover the same columns.
    return TRegistroSelado::CalcularMD5Registro(dataSet, ColunasSeloNotas(dataSet));
}

QStringList TDocumentosFiscais::ColunasSelo(const platform::TDataSet& dataSet) const
{
    return ColunasSeloNotas(dataSet);
}

// ---- totals and apportionments ---------------------------------------------------------------

void TDocumentosFiscais::Sumarizar()
{
    // Works in two stages: the lines are read into local sums first, then the header is edited
    // once with the results. The walk leaves the lines positioned at their end, so a caller that
    // depends on the current line must find it again.
    core::Logger()->Debug(QStringLiteral("Sumarizando nota/cupom..."));

    // Header column <- line column, summed over the active lines.
    static const std::vector<std::pair<QString, QString>> kSomas{
        {QStringLiteral("BASE_OUTRAS"), QStringLiteral("VR_BASE_OUTRAS_ICMS")},
        {QStringLiteral("BASE_ISENTAS"), QStringLiteral("VR_BASE_ISENTAS_ICMS")},
        {QStringLiteral("BASE_NAO_TRIB_ICMS"), QStringLiteral("VR_BASE_NAO_TRIB_ICMS")},
        {QStringLiteral("VR_BASE_PIS"), QStringLiteral("VR_BASE_PIS")},
        {QStringLiteral("VR_BASE_COFINS"), QStringLiteral("VR_BASE_COFINS")},
        {QStringLiteral("BASE_IPI"), QStringLiteral("VR_BASE_IPI")},
        {QStringLiteral("VALOR_IPI"), QStringLiteral("VR_IPI")},
        {QStringLiteral("VR_IPI_DEVOLUCAO"), QStringLiteral("VR_IPI_DEVOLUCAO")},
        {QStringLiteral("BASE_ICMS_NORMAL"), QStringLiteral("VR_BASE_ICMS")},
        {QStringLiteral("VR_ICMS_NORMAL"), QStringLiteral("VR_ICMS")},
        {QStringLiteral("BASE_ICMS_SUBST"), QStringLiteral("VR_BASE_ICMS_ST")},
        {QStringLiteral("VR_ICMS_SUBST"), QStringLiteral("VR_ICMS_ST")},
        {QStringLiteral("VALOR_FRETE"), QStringLiteral("VR_FRETE")},
        {QStringLiteral("VALOR_SEGURO"), QStringLiteral("VR_SEGURO")},
        {QStringLiteral("OUTRAS_DESPESAS"), QStringLiteral("VR_DESPESAS")},
        {QStringLiteral("NTOTDESCIT"), QStringLiteral("NVALORDESC")},
        {QStringLiteral("VR_TOT_IMP_FED"), QStringLiteral("VR_IMP_FED")},
        {QStringLiteral("VR_TOT_IMP_EST"), QStringLiteral("VR_IMP_EST")},
        {QStringLiteral("VR_TOT_IMP_MUN"), QStringLiteral("VR_IMP_MUN")},
        {QStringLiteral("VR_TOT_IMP"), QStringLiteral("VR_TOT_IMP")},
        {QStringLiteral("VR_BASE_FCP"), QStringLiteral("VR_BASE_FCP")},
        {QStringLiteral("VR_FCP"), QStringLiteral("VR_FCP")},
        {QStringLiteral("VR_BASE_FCP_ST"), QStringLiteral("VR_BASE_FCP_ST")},
        {QStringLiteral("VR_FCP_ST"), QStringLiteral("VR_FCP_ST")},
        {QStringLiteral("VR_BASE_FCP_ST_RET"), QStringLiteral("VR_BASE_FCP_ST_RET")},
        {QStringLiteral("VR_FCP_ST_RET"), QStringLiteral("VR_FCP_ST_RET")},
        {QStringLiteral("VR_BASE_IS"), QStringLiteral("VR_BASE_IS")},
        {QStringLiteral("VR_IS"), QStringLiteral("VR_IS")},
        {QStringLiteral("VR_BASE_IBS_CBS"), QStringLiteral("VR_BASE_IBS_CBS")},
        {QStringLiteral("VR_IBS_UF"), QStringLiteral("VR_IBS_UF")},
        {QStringLiteral("VR_IBS_MUN"), QStringLiteral("VR_IBS_MUN")},
        {QStringLiteral("VR_CBS"), QStringLiteral("VR_CBS")}};

    TNotas_Items& items = Items();
    platform::TDataSet& linhas = items.GetDataSet();
    double total = 0;
    double baseIss = 0;
    std::vector<double> somas(kSomas.size(), 0.0);
    for (items.First(); !items.GetEof(); items.Next()) {
        if (!Ativo(items))
            continue;
        // A service line goes to the ISS base and stays out of NTOTAL. A "T" line of 100.00 and an
        // "S" line of 50.00 give a total of 100.00 and a base of 50.00; the accounting value adds
        // the two later.
        if (items.GetTributacao() == QLatin1String("S"))
            baseIss += items.GetVrBaseIss();
        else
            total += items.GetNSubTotal();
        // These sums take in service lines as well, so their discounts, freight and approximate
        // taxes reach the header too.
        for (size_t i = 0; i < kSomas.size(); ++i)
            somas[i] += linhas.FieldByName(kSomas[i].second).AsFloat();
    }

    core::Logger()->Debug(QStringLiteral("Valores calculados. Atualizando registro no banco de dados..."));
    Edit();
    // Sums of amounts in cents are amounts in cents; the approximate taxes are summed as
    // their lines keep them.
    GravarT2(QStringLiteral("NTOTAL"), total);
    GravarT2(QStringLiteral("BASE_ISS"), baseIss);
    // Rounded here and written with Gravar, because GravarT2 would cut the value instead. A base
    // of 50.55 gives 2.5275, stored as 2.53 and not as 2.52.
    Gravar(QStringLiteral("VR_ISS"), Variant(core::RoundCents(kAliquotaIssCabecalho * baseIss)));
    // The prefix matches the overall approximate tax and its federal, state and municipal parts.
    // They are written uncut, as their setters do; the other sums are cut to two decimals.
    for (size_t i = 0; i < kSomas.size(); ++i) {
        if (kSomas[i].first.startsWith(QLatin1String("VR_TOT_IMP")))
            Gravar(kSomas[i].first, Variant(somas[i]));
        else
            GravarT2(kSomas[i].first, somas[i]);
    }

    // Reads back the header columns written just above, so it must stay after them; the header
    // discount is not a sum of lines and keeps the value it had. With NTOTAL 100.00, BASE_ISS
    // 50.00, item discounts of 10.00 and nothing else, this gives 140.00, and the service rule
    // below brings it to 150.00.
    double contabil = GetNTotal() - GetNValorDesc() - GetNTotDescIt() + GetValorIPI() +
                      LerFloat(QStringLiteral("VR_IPI_DEVOLUCAO")) + GetBaseISS() + GetVrICMSSubst() +
                      GetValorFrete() + GetValorSeguro() + GetOutrasDespesas() + GetVrFcpSt();
    // Service lines keep their item discounts in the accounting value.
    if (GetBaseISS() > 0)
        contabil += GetNTotDescIt();
    GravarT2(QStringLiteral("VALOR_CONTABIL"), contabil);
    // The contents of VALOR_CONTABIL are part of the seal, so the column has to be final before
    // the row is saved.
    Save();
    core::Logger()->Debug(QStringLiteral("Nota/cupom sumarizado com sucesso"));
}

void TDocumentosFiscais::Ratear(double valor, const std::function<void()>& zerar,
                                const std::function<void(double parte, bool resto)>& aplicar)
{
    // Three walks over the lines: one for the sum of net values, one for the shares, one for the
    // remainder. The callback must leave the net value itself unchanged, because the second and
    // third walks read it again.
    TNotas_Items& items = Items();
    double soma = 0;
    for (items.First(); !items.GetEof(); items.Next())
        if (Ativo(items))
            soma += items.GetNValorLiquido();

    // With no net value there is no proportion to follow, and the division below would be by zero.
    // Cancelled lines are reset here too, whereas the normal path leaves them as they are.
    if (core::IsZero(soma)) {
        for (items.First(); !items.GetEof(); items.Next())
            AlterarLinha(items, zerar);
        return;
    }

    double rateado = 0;
    double maior = 0;
    for (items.First(); !items.GetEof(); items.Next()) {
        if (!Ativo(items))
            continue;
        const double liquido = items.GetNValorLiquido();
        // For 10.00 over three lines of equal net value each share is 3.33. They add up to 9.99,
        // so a remainder of 0.01 is left for the last walk.
        const double parte = core::RoundCents(liquido * (valor / soma));
        AlterarLinha(items, [&aplicar, parte] { aplicar(parte, false); });
        rateado += parte;
        maior = std::max(maior, liquido);
    }

    // The rounding remainder goes to the first of the largest lines.
    const double resto = valor - rateado;
    // The remainder can be negative: 20.00 over three equal lines gives 6.67 each, 20.01 in all,
    // and the first line goes back to 6.66. With a remainder of 0 the callback sets the values the
    // line already has, and AlterarLinha does not write it.
    for (items.First(); !items.GetEof(); items.Next()) {
        // Compared with a tolerance because the values are floating point. The break matters when
        // several lines share the largest value, since each of them would otherwise receive the
        // remainder.
        if (Ativo(items) && core::IsZero(items.GetNValorLiquido() - maior)) {
            AlterarLinha(items, [&aplicar, resto] { aplicar(resto, true); });
            break;
        }
    }
}

void TDocumentosFiscais::RatearDesconto()
{
    // The first pass starts from the net value and not from VR_LIQ, so running it again replaces
    // the earlier shares instead of deducting the discount twice.
    TNotas_Items& items = Items();
    Ratear(
        GetNValorDesc(),
        [&items] {
            items.SetVrLiq(0);
            items.SetVrRateioDesc(0);
        },
        [&items](double parte, bool resto) {
            // The remainder is added to the share the line received in the previous walk. A net
            // value of 50.00 with a share of 5.00 stands at 45.00; a remainder of 0.01 takes it to
            // 44.99 with a share of 5.01.
            if (resto) {
                items.SetVrLiq(items.GetVrLiq() - parte);
                items.SetVrRateioDesc(items.GetVrRateioDesc() + parte);
            } else {
                items.SetVrLiq(items.GetNValorLiquido() - parte);
                items.SetVrRateioDesc(parte);
            }
        });
}

void TDocumentosFiscais::AplicarFrete(double frete)
{
    // Expects the current line to be in edit mode already. VR_LIQ must hold the value after
    // discount, so a discount spread again later requires the freight to be spread again as well.
    TNotas_Items& items = Items();
    items.SetVrFrete(frete);
    const double base = items.GetVrLiq() + items.GetVrFrete();
    // The code selects which one base receives the value; the other bases keep what they had. With
    // a code not listed here, just the freight share changes.
    const QString tributacao = items.GetTributacao();
    if (tributacao == QLatin1String("T")) {
        items.SetVrBaseIcms(base);
        // ICMS is cut to cents, not rounded: 18 % of 105.55 is 18.999 and is stored as 18.99.
        items.SetVrIcms(static_cast<double>(core::TruncTo(items.GetNPercICMS() * items.GetVrBaseIcms() / 100, -2)));
    } else if (tributacao == QLatin1String("S")) {
        // ISS is rounded to cents, unlike ICMS above: a rate of 0.05 on 105.55 gives 5.2775,
        // stored as 5.28.
        items.SetVrBaseIss(base);
        // The line's ISS rate is a factor, not a percentage.
        items.SetVrIss(core::RoundCents(items.GetNPercISS() * items.GetVrBaseIss()));
    } else if (tributacao == QLatin1String("F")) {
        items.SetVrBaseOutrasIcms(base);
    } else if (tributacao == QLatin1String("I")) {
        items.SetVrBaseIsentasIcms(base);
    } else if (tributacao == QLatin1String("N")) {
        items.SetVrBaseNaoTribIcms(base);
    }
}

void TDocumentosFiscais::RatearFrete()
{
    TNotas_Items& items = Items();
    // AplicarFrete sets the whole share and rebuilds the base from it, so the remainder is passed
    // as the present freight plus the difference. Passing the remainder alone would replace the
    // share of that line.
    Ratear(
        GetValorFrete(), [&items] { items.SetVrFrete(0); },
        [this, &items](double parte, bool resto) { AplicarFrete(resto ? items.GetVrFrete() + parte : parte); });
}

// ---- status ----------------------------------------------------------------------------------

void TDocumentosFiscais::Cancelar()
{
    // Changes the header row alone; the lines keep their own status. ASTATUS is a seal column, so
    // the new status also changes the seal of the row.
    Edit();
    SetAStatus(core::TStatusDocFiscal::Cancelado());
    Save();
}

bool TDocumentosFiscais::IsCancelado() const
{
    // A Null status reads as empty text and so counts as not cancelled. Unlike the test for a
    // line, this one accepts both cancelled codes.
    const QString status = GetAStatus();
    return status == core::TStatusDocFiscal::Cancelado() || status == core::TStatusDocFiscal::CanceladoExtemporaneo();
}

} // namespace records
