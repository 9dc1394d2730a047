/*
 * Opens and validates the holiday rows through the inherited data set, and computes due dates from
 * them. Both constructors run Init, which hooks the data set so that each opening sets the
 * weight's label and validation again through AposAbrir. Localizar and Existe turn their key into
 * a day with DiaDaChave before they query. The static functions need no object: ProximoDiaUtil
 * asks EFeriado day by day, while ProximoDiaDoMes does calendar arithmetic alone and does not look
 * at holidays.
 */
#include "payments/CadastroFeriados.h"

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Criteria.h"
#include "data/Empresas.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"

namespace payments {

using core::Variant;

namespace {

const QString kCampoPeso = QStringLiteral("PESO_DIA");
const QString kSqlEFeriado =
    QStringLiteral("select count(*) from feriados where data = :data and acodempresa = :acodempresa");

bool FimDeSemana(const QDate& dia)
{
    return dia.dayOfWeek() == Qt::Saturday || dia.dayOfWeek() == Qt::Sunday;
}

} // namespace

TFeriados::TFeriados() : TCodDescBizObj(Tabela(), QStringLiteral("ID"))
{
    Init();
}

TFeriados::TFeriados(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TCodDescBizObj(Tabela(), QStringLiteral("ID"), QStringLiteral("ADESCRICAO"), database, transaction)
{
    Init();
}

// The handlers capture this object, but the data set belongs to the base class and outlives the
// members declared here. Unhooking them first keeps a late event from reaching a destroyed object.
TFeriados::~TFeriados()
{
    qryDados.RemoveObserver(m_observadorAbertura);
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

data::TTableDef TFeriados::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("FERIADOS"),
            .keyFields = {QStringLiteral("ID")},
            .statements = commerce::InstrucoesDeGravacao(QStringLiteral("FERIADOS"), QStringLiteral("ID"),
                                                         {"ACODEMPRESA", "ADESCRICAO", "DATA", "ID", "PESO_DIA"})};
}

// Meant to run once per object: a second call would overwrite the observer's number, and the
// destructor could then remove only the newer one.
void TFeriados::Init()
{
    qryDados.OnNewRecord = [this] {
        FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(data::EmpresaAtual());
        // Starting at 0 keeps a new row's weight from being Null, which ValidarPesoDia refuses.
        FieldByName(kCampoPeso).SetValue(Variant(0.0));
    };
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ID"), GetDatabase(), GetTransaction(),
                              QStringLiteral("GEN_FERIADOS_ID"));
    m_observadorAbertura = qryDados.AddObserver([this](platform::TDataEvent evento, platform::TField*) {
        // The Active() test limits the work to openings, as the fields are wanted only while the
        // set is open.
        if (evento == platform::TDataEvent::ActiveChanged && qryDados.Active())
            AposAbrir();
    });
}

void TFeriados::AposAbrir()
{
    m_fieldDisplay.Clear(qryDados);
    if (platform::TField* peso = qryDados.FindField(kCampoPeso)) {
        m_fieldDisplay.Edit(qryDados, kCampoPeso).displayLabel = kRotuloPesoDia;
        peso->OnValidate = [this](platform::TField& campo) { ValidarPesoDia(campo); };
    }
}

data::TFieldDisplay TFeriados::FieldDisplay(const QString& fieldName) const
{
    return m_fieldDisplay.Get(qryDados, fieldName);
}

void TFeriados::ValidarPesoDia(const platform::TField& campo) const
{
    QString rotulo = m_fieldDisplay.Get(qryDados, campo.FieldName()).displayLabel;
    // Falls back to the fixed label so that the message still names the field when no label is set
    // for it.
    if (rotulo.isEmpty())
        rotulo = kRotuloPesoDia;
    if (campo.IsNull())
        throw core::EValidationError(kMsgPesoRequerido, rotulo);
    const double peso = campo.AsFloat();
    // Both limits are valid. Written as a negation, the test also refuses NaN, for which every
    // comparison is false.
    if (!(peso >= 0.0 && peso <= 1.0))
        throw core::EValidationError(kMsgPesoForaDaFaixa, rotulo);
}

// Has three outcomes: false for a key without a day, including a text of blanks, true with `dia`
// filled, or an exception. Any time of day in the key is dropped.
bool TFeriados::DiaDaChave(const Variant& chave, QDate& dia)
{
    if (chave.isNull() || chave.isEmpty() || (chave.isString() && chave.toString().trimmed().isEmpty()))
        return false;
    try {
        dia = chave.toDateTime().date();
    } catch (const core::Exception&) {
        // Raised again as a validation error, so callers see the same type and message whether the
        // conversion fails or yields an invalid date.
        throw core::EValidationError(kMsgDataInvalida, chave.toString());
    }
    if (!dia.isValid())
        throw core::EValidationError(kMsgDataInvalida, chave.toString());
    return true;
}

bool TFeriados::Localizar(const Variant& data)
{
    QDate dia;
    if (!DiaDaChave(data, dia))
        return OpenWhere(QStringLiteral("data is null"));
    data::ICriteriaPtr criterio = data::CriteriaFactory()->NovaCriteria();
    // The range runs from the first to the last moment of the day, and no company is added to the
    // condition, unlike in Existe and EFeriado.
    criterio->Add(data::Restricoes()->Entre(QStringLiteral("DATA"),
                                            Variant(core::DateTime::fromQDateTime(dia.startOfDay())),
                                            Variant(core::DateTime::fromQDateTime(dia.endOfDay())), data::ft::Date));
    const data::TBoundSQL condicao =
        criterio->GetBoundWhere({qryDados.SelectList, qryDados.FromClause, qryDados.GroupByClause});
    data::TParamValues valores;
    // The values keep the names the generated condition uses, since they are bound by name.
    for (const data::TBoundValue& valor : condicao.values)
        valores.emplace_back(valor.name, valor.value);
    return OpenWhere(condicao.text, valores);
}

bool TFeriados::AbrirTodos(const QString& orderBy, int)
{
    // The order text becomes part of the statement, so the check has to stay ahead of the opening.
    data::VerificarOrdem(orderBy);
    return OpenAll(orderBy.trimmed());
}

bool TFeriados::Existe(const Variant& data)
{
    QDate dia;
    if (!DiaDaChave(data, dia))
        return false;
    return ExistsWhere(QStringLiteral("data = :data and acodempresa = :acodempresa"),
                       {{QStringLiteral("data"), Variant(core::DateTime::fromQDate(dia))},
                        {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}});
}

bool TFeriados::EFeriado(const QDate& data)
{
    // The attachment keeps the statement prepared: each call only binds and runs it.
    data::TConnection& conexao = data::Connection();
    // The company is read at each call, so a change of current company counts from the next call
    // on.
    const Variant contagem =
        data::ValorEscalar(conexao.GetDatabase(), conexao.GetLookupTransaction(), kSqlEFeriado,
                           {{QStringLiteral("data"), Variant(core::DateTime::fromQDate(data))},
                            {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}});
    return !contagem.isNull() && contagem.toInt() > 0;
}

QDate TFeriados::ProximoDiaUtil(const QDate& data)
{
    QDate dia = data.addDays(1);
    if (dia.dayOfWeek() == Qt::Sunday)
        dia = dia.addDays(1);
    else if (dia.dayOfWeek() == Qt::Saturday)
        dia = dia.addDays(2);
    // Steps over holidays and any weekend they lead into. From a Friday the start is Monday; if
    // that is a holiday, the answer is Tuesday. The weekend test comes first and spares a query
    // for those days.
    while (FimDeSemana(dia) || EFeriado(dia))
        dia = dia.addDays(1);
    return dia;
}

QDate TFeriados::ProximoDiaDoMes(int dia)
{
    return ProximoDiaDoMes(dia, QDate::currentDate());
}

// Takes today as an argument, so the result depends on the arguments alone. When today is the due
// day itself, today is the answer, unless it is a Sunday.
QDate TFeriados::ProximoDiaDoMes(int dia, const QDate& hoje)
{
    // There is no upper limit here, because days beyond the month's end are clamped below.
    if (dia < 1)
        throw core::EValidationError(QStringLiteral("Dia do mês inválido: %d"), dia);
    // addMonths keeps the day, or takes the month's last one when it is shorter.
    const QDate base = hoje.day() > dia ? hoje.addMonths(1) : hoje;
    const int ultimo = base.daysInMonth();
    // Only the month and year of `base` are used. Due day 5 seen from 31 January gives 5 February,
    // and due day 31 seen from 15 April gives 30 April.
    QDate resultado(base.year(), base.month(), dia > ultimo ? ultimo : dia);
    if (resultado.dayOfWeek() == Qt::Sunday)
        resultado = resultado.addDays(1);
    return resultado;
}

} // namespace payments
