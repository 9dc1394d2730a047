/*
 * Turns a dataset field into fixed-form text for a row's seal, and checks at start-up that a tax
 * table covers today's date. The check finds the newest table, warns when there is none or when it
 * ends soon, and records its id in the company parameters when it differs from the one kept there.
 * Both warnings go through one path that logs first and then shows a box. The query handle is
 * confined to an inner block, so the reads are over before any message or parameter write begins.
 */
#include "commerce/Utilidades.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/DateTime.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Variant.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "platform/DataSet.h"
#include "platform/Database.h"

namespace commerce {

const QString TUtilidades::kSiteIBPTax = QStringLiteral("https://deolhonoimposto.ibpt.org.br");

namespace {

// A table ending sooner than this many whole days from today is announced.
constexpr int kDiasAviso = 10;

const QString kCaptionAviso = QStringLiteral("Aviso Importante");

// At least 18 digits, zero-padded, "-" in front of a negative value.
QString Digitos18(int64_t valor)
{
    // Subtracting from an unsigned zero gives the magnitude even of the lowest int64 value, whose
    // plain negation would overflow.
    const uint64_t absoluto = valor < 0 ? uint64_t(0) - static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor);
    // The width is a minimum and does not count the sign: 42 gives "000000000000000042", -42 the
    // same with "-" in front, and a 19-digit value is not cut.
    const QString digitos = QStringLiteral("%1").arg(absoluto, 18, 10, QChar(u'0'));
    return valor < 0 ? u'-' + digitos : digitos;
}

QString Digitos18(long double valor)
{
    const long double inteiro = std::round(valor); // half away from zero
    // Beyond 64 bits no amount is real; the digits are still written out.
    if (std::fabs(inteiro) < 9.0e18L)
        return Digitos18(static_cast<int64_t>(inteiro));
    // The 9.0e18 bound lies below the int64 maximum of about 9.22e18, so the cast above cannot
    // overflow. Larger values pass through double, so their low digits may be inexact.
    return QString::number(static_cast<double>(inteiro), 'f', 0);
}

bool SemValor(const core::Variant& valor)
{
    return valor.isNull() || valor.isEmpty();
}

void Avisar(const QString& mensagem)
{
    // The log gets the text as built; the replacement works on a copy made for the box.
    core::Logger()->Warn(mensagem);
    // The box breaks its lines at "\n" only.
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, QString(mensagem).replace(u'\r', u'\n'),
                                      kCaptionAviso);
}

QString MensagemSemTabela(bool informarAdministrador)
{
    const QString encaminhamento =
        informarAdministrador ? QStringLiteral("informe ao administrador do sistema ou abra o vendalux/faturamento e ")
                              : QString();
    return QStringLiteral("Não foi encontrado nenhuma tabela IBPTax dentro do prazo de vigência. Por favor, ") +
           encaminhamento + QStringLiteral("utilize a opção \"Importar tabela IBPTax\" no menu Ferramentas/Importadores "
                                           "para importar a nova tabela que pode ser encontrada no site ") +
           TUtilidades::kSiteIBPTax +
           QStringLiteral(".\rA menos que seja feito a importação da tabela, o sistema não poderá informar o valor "
                          "aproximado dos tributos conforme dita a Lei 12.741/2012");
}

QString MensagemVencendo(const core::DateTime& fim)
{
    // The date is filled in before the site is appended, so a "%" in the address could not be
    // taken for a placeholder.
    return QStringLiteral("Atenção! A tabela IBPTax atual só é válida até o dia %1. Por favor, faça o download da "
                          "tabela para o proximo periodo no site ")
               .arg(core::DateToStr(fim)) +
           TUtilidades::kSiteIBPTax;
}

int DiasEntre(const core::DateTime& a, const core::DateTime& b)
{
    // The time of day is dropped first and the sign is lost: three days before and three days
    // after both give 3. The caller relies on having selected a table whose last day has not
    // passed.
    return static_cast<int>(std::trunc(std::fabs(a.datePart().value() - b.datePart().value())));
}

// Points the company parameters at the table (see the header on what is committed).
void GravarTabelaVigente(int id)
{
    data::TConfig& config = data::Config();
    try {
        config.Editar();
        config.SetTabelaIbptId(core::Variant(id));
        config.Salvar();
    } catch (...) {
        config.Cancelar();
        throw;
    }
    // The commit has its own try block: its failure must not cancel an edit already saved, nor a
    // failed save roll back the caller's work.
    platform::TIBTransaction* transaction = data::Connection().GetDefaultTransaction();
    try {
        transaction->CommitRetaining();
    } catch (...) {
        try {
            transaction->RollbackRetaining();
        } catch (const std::exception& e) {
            // A failed rollback is only logged, so the error raised below is still the commit's,
            // the one that explains the trouble.
            core::Logger()->Error(QStringLiteral("Falha ao desfazer a transação após o erro de gravação: ") +
                                  core::ExceptionMessage(e));
        }
        throw;
    }
}

} // namespace

QString TUtilidades::FormatarCampoMD5(const platform::TField& campo)
{
    core::Variant valor = campo.NewValue();
    // Only an unassigned value falls back to the old one. SemValor would also accept Null here and
    // seal the old content of a field that is being cleared.
    if (valor.isEmpty())
        valor = campo.OldValue();

    using platform::FieldType;
    switch (campo.DataType()) {
    case FieldType::Char:
    case FieldType::VarChar:
    case FieldType::TextBlob:
        return valor.toString();
    case FieldType::SmallInt:
    case FieldType::Integer:
        return Digitos18(valor.isNumeric() ? valor.toInt64() : int64_t(0));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Timestamp:
        return core::FormatDateTime(QStringLiteral("yyyymmddhhnnss"),
                                    SemValor(valor) ? core::DateTime(0) : valor.toDateTime());
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Numeric:
    case FieldType::BigInt:
        // The factor keeps four decimals without a separator: 12.5 becomes "000000000000125000".
        // BIGINT takes it too, so 7 gives "000000000000070000" here but "000000000000000007" as an
        // INTEGER.
        return Digitos18((valor.isNumeric() ? valor.toFloat() : 0.0L) * 10000.0L);
    default:
        return QString();
    }
}

void TUtilidades::VerificarTabelaIBPTax(bool informarAdministrador)
{
    // The newest table in force, for the warning and for the parameter alike.
    int id = 0;
    core::DateTime fim;
    bool encontrada = false;
    {
        data::IConsultaPtr query = data::ConsultaFactory()->NewConsulta();
        // Newest means the highest id, not the latest validity. An aggregate returns a row even
        // when nothing matches, so the absence of a table shows up as a Null id; between includes
        // both end dates.
        query->SetSQL({QStringLiteral("select max(id) id from tabela_ibptax t "
                                      "where current_date between dt_vigencia_ini and dt_vigencia_fin")});
        query->Open();
        const core::Variant maior = query->IsEmpty() ? core::Variant::null() : query->GetFieldValue(QStringLiteral("id"));
        id = SemValor(maior) ? 0 : maior.toInt();

        query->SetSQL({QStringLiteral("select * from tabela_ibptax t where id = :id")});
        query->ParamByName(QStringLiteral("id")).SetAsInteger(id);
        query->Open();
        encontrada = !query->IsEmpty();
        if (encontrada)
            fim = query->FieldByName(QStringLiteral("dt_vigencia_fin")).AsDateTime();
    }

    if (!encontrada) {
        Avisar(MensagemSemTabela(informarAdministrador));
        return;
    }
    // A table ending in 9 days is announced, one ending in 10 is not.
    if (DiasEntre(fim, core::DateTime::today()) < kDiasAviso)
        Avisar(MensagemVencendo(fim));

    // Comparing first spares the usual start-up a write and a commit that would change nothing.
    const core::Variant atual = data::Config().GetTabelaIbptId();
    if (SemValor(atual) || atual.toInt() != id)
        GravarTabelaVigente(id);
}

} // namespace commerce
