/*
 * Finds the newest receipt or picking list issued today at a till and decides whether a document
 * may be cancelled. ObterUltimoCupom only reads a row into its result, while ValidarCancelamento
 * and ValidarCupomComplementar run the small Checar functions in a fixed order, and the first that
 * fails throws, so the later ones do not run. ChecarEncontrado has to come first because it
 * positions the shared TNotas on the row the other checks read. ChecarSessao alone runs SQL of its
 * own, since the session is stored on the till movements.
 */
#include "salecore/ValidacaoCancelamento.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/MensagensOperador.h"
#include "core/VarConst.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "platform/IBSQL.h"
#include "sat/SAT.h"

namespace salecore {

using core::Variant;

namespace {

// The inner query picks the highest id and the outer one fetches its row. When nothing qualifies,
// max(id) is null, the comparison matches no row, and the caller gets an empty result rather than
// a row of nulls.
const QString kSqlUltimoCupom = QStringLiteral(
    "select n.id, n.modelo, n.numero_serie_ecf, n.fin_cupom from notas n where n.id = (select max(id) from notas "
    "where (especie in ('C','R')) and modelo in ('59','65','00') and sestacao = :sestacao and cupom_id is null and "
    "dvenda >= :hoje)");

// The inner join gives a note without till movements an empty result, which ChecarSessao takes as
// nothing to compare.
const QString kSqlSessaoMovimentos =
    QStringLiteral("select\n m.sessao_id\nfrom\n notas n\n inner join movcaixa m on (n.id = m.nota_id)\nwhere\n n.id = :id");

const QString kPergunta24Horas = QStringLiteral(
    "Atenção! O prazo limite para o cancelamento ultrapassou as 24 horas. Se continuar estará sujeito a punições "
    "prevista na legislação vigente. Deseja continuar mesmo assim?");

constexpr int64_t kMsPorHora = 3600000;

using St = core::TStatusDocFiscal;

// The comparison is exact, so callers trim the status first; with trailing blanks a listed status
// would look absent.
bool StatusEm(const QString& status, std::initializer_list<QString> lista)
{
    for (const QString& s : lista)
        if (status == s)
            return true;
    return false;
}

QString NomeDocumento(const QString& modelo)
{
    return modelo == core::TModelosDocFiscal::CFe() ? QStringLiteral("CFe") : QStringLiteral("NFCe");
}

// Whole hours between two moments, counted on whole milliseconds so that a day exactly
// is 24 hours and not 23,999... of a floating-point day.
int64_t HorasEntre(const core::DateTime& a, const core::DateTime& b)
{
    const auto ms = [](const core::DateTime& d) { return std::llround(d.value() * 86400000.0); };
    // The absolute value makes the argument order irrelevant, and the integer division drops the
    // partial hour: 86,399,999 ms gives 23 and 86,400,000 ms gives 24.
    return std::llabs(ms(a) - ms(b)) / kMsPorHora;
}

void ChecarEncontrado(nfe::TNotas& documentos, int id)
{
    if (!documentos.Localizar(Variant(id)))
        throw core::ERecNotFoundError(core::Format(QStringLiteral("Erro: Documento não localizado. Id: %d"), id));
}

void ChecarNaoCancelado(const nfe::TNotas& documentos, int id)
{
    // CanceladoNaSefaz is not in this list, so such a document passes here and can still be
    // cancelled locally; ChecarAutorizado accepts that status too.
    if (StatusEm(documentos.GetAStatus().trimmed(), {St::Cancelado(), St::CanceladoExtemporaneo()}))
        throw core::ERecNotFoundError(core::Format(QStringLiteral("Erro: O documento já foi cancelado. Id: %d"), id));
}

// A CF-e is cancelled by the MF-e that issued it. This program never links a device, so
// without one the check cannot be made and the cancellation is refused.
void ChecarMFe(nfe::TNotas& documentos)
{
    if (documentos.GetModelo().trimmed() != core::TModelosDocFiscal::CFe())
        return;
    const QString serieDocumento = documentos.FieldByName(QStringLiteral("NUMERO_SERIE_ECF")).AsString().trimmed();
    const core::ISATPtr sat = core::SATAtual();
    if (!sat)
        throw core::EValidationError(core::Format(
            QStringLiteral("Erro: Não é possível cancelar o CFe: nenhum MFe está vinculado ao sistema (o documento foi "
                           "emitido pelo MFe %s)."),
            serieDocumento));
    const QString serieDispositivo = sat->NumeroSerie().trimmed();
    // Both serials were trimmed, so padding alone cannot cause a refusal.
    if (serieDispositivo != serieDocumento)
        throw core::EValidationError(
            core::Format(QStringLiteral("Erro: O MFe (%s) vinculado ao sistema diverge do MFe (%s) que emitiu o último "
                                        "documento."),
                         serieDocumento, serieDispositivo));
}

void ChecarAutorizado(const nfe::TNotas& documentos)
{
    const QString modelo = documentos.GetModelo().trimmed();
    if (modelo != core::TModelosDocFiscal::CFe() && modelo != core::TModelosDocFiscal::NFCe())
        return;
    const Variant chave = documentos.GetChaveAcesso();
    // Without an access key the status is not examined, and the document passes whatever it says.
    if (chave.isNull() || chave.isEmpty() || chave.toString().trimmed().isEmpty())
        return;
    const QString status = documentos.GetAStatus().trimmed();
    // A note issued off-line awaits its authorisation: the cancellation sends it first.
    if (modelo == core::TModelosDocFiscal::NFCe() && status == St::AguardandoAutorizacao() &&
        nfe::AguardaEnvioContingencia(chave.toString(), documentos.GetNumProtocolo()))
        return;
    if (!StatusEm(status, {St::Pendente(), St::Regular(), St::RegularExtemporaneo(), St::CanceladoNaSefaz()}))
        throw core::EValidationError(core::Format(
            QStringLiteral("Erro: Não é possível cancelar um %s que não foi autorizado"), NomeDocumento(modelo)));
}

void ChecarPrazo(const nfe::TNotas& documentos, const core::DateTime& agora)
{
    // Unlike ChecarAutorizado, this check runs whatever the cancellation flags say, so an NFCe
    // cancelled without the authority bit can still raise the question.
    if (documentos.GetModelo().trimmed() != core::TModelosDocFiscal::NFCe() ||
        !StatusEm(documentos.GetAStatus().trimmed(),
                  {St::Regular(), St::RegularExtemporaneo(), St::CanceladoNaSefaz()}))
        return;
    // A sale 23 h 59 min old gives 23 and passes silently; at exactly 24 h the result is 24 and
    // the operator is asked.
    if (HorasEntre(documentos.GetDVendaAsDateTime(), agora) <= 23)
        return;
    if (!core::MensagensOperador().Perguntar(kPergunta24Horas, QStringLiteral("Cancelar Documento")))
        throw platform::EAbort();
}

// Only the first movement is compared; a document without movements passes.
void ChecarSessao(int notaId, const QString& modelo, const Variant& sessaoAtual)
{
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    platform::TIBSQL sql(conexao.GetDatabase(), conexao.GetDefaultTransaction());
    sql.SetSQL(kSqlSessaoMovimentos);
    sql.ParamByName(QStringLiteral("id")).SetValue(Variant(notaId));
    sql.ExecQuery();
    if (sql.Eof())
        return;
    // Kept in a local because the comparison is made after the query is closed.
    const Variant sessao = sql.Field(0);
    sql.Close();
    const bool semSessao = sessao.isNull() || sessao.isEmpty();
    const bool semAtual = sessaoAtual.isNull() || sessaoAtual.isEmpty();
    // Two absent sessions match, one absent and one present do not, and toInt is reached only when
    // both exist. Movement session 7 against current 7 passes; 7 against Null is refused.
    const bool mesma = semSessao == semAtual && (semSessao || sessao.toInt() == sessaoAtual.toInt());
    if (!mesma)
        throw core::EValidationError(core::Format(
            QStringLiteral("Erro: Não é possível cancelar. A sessão do %s é diferente da atual"), NomeDocumento(modelo)));
}

} // namespace

bool ObterUltimoCupom(int numeroCaixa, TUltimoCupom& cupom)
{
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    platform::TIBSQL sql(conexao.GetDatabase(), conexao.GetDefaultTransaction());
    sql.SetSQL(kSqlUltimoCupom);
    sql.ParamByName(QStringLiteral("sestacao")).SetValue(Variant(numeroCaixa));
    // The station's date, as the sale's date was written: a server kept in another zone may
    // already be in the next day.
    sql.ParamByName(QStringLiteral("hoje")).SetValue(Variant(core::DateTime::today()));
    sql.ExecQuery();
    // On false, cupom is left exactly as the caller passed it.
    if (sql.Eof())
        return false;
    cupom.id = sql.FieldByName(QStringLiteral("id")).toInt();
    cupom.modelo = sql.FieldByName(QStringLiteral("modelo")).toString().trimmed();
    const Variant fin = sql.FieldByName(QStringLiteral("fin_cupom"));
    cupom.finCupom = fin.isNull() ? QString() : fin.toString().trimmed();
    sql.Close();
    return true;
}

int ValidarCancelamento(nfe::TNotas& documentos, int notaId, int flagsCancelamento, const Variant& sessaoAtual,
                        const core::DateTime& agora)
{
    ChecarEncontrado(documentos, notaId);
    // Read only once ChecarEncontrado has moved to the row; earlier it would belong to whichever
    // row was current.
    const int estagio = documentos.GetEstagioOperacaoVdaCx();
    ChecarNaoCancelado(documentos, notaId);
    ChecarMFe(documentos);
    // Tests one bit and ignores the rest: 0x0012 contains 0x0010 and runs the check, 0x0002 skips
    // it.
    if (flagsCancelamento & kFlagCancelarNaAutoridade)
        ChecarAutorizado(documentos);
    ChecarPrazo(documentos, agora);
    // The movements are selected by notaId; the positioned row supplies only the model named in
    // the error text.
    ChecarSessao(notaId, documentos.GetModelo().trimmed(), sessaoAtual);
    return estagio;
}

void ValidarCupomComplementar(nfe::TNotas& documento, int id, const core::DateTime& agora)
{
    // Moves documento to id, so a caller that passes the TNotas it used for the main document
    // loses its position there.
    ChecarEncontrado(documento, id);
    ChecarNaoCancelado(documento, id);
    ChecarMFe(documento);
    ChecarAutorizado(documento);
    ChecarPrazo(documento, agora);
}

} // namespace salecore
