/*
 * Counts a station's NFC-e still waiting for transmission, turns the count into a text and warns
 * the operator. The query result passes through the text function, whose empty string means there
 * is nothing to tell, so the log and the message appear only for a count above zero.
 */
#include "shell/PendenciasNFCe.h"

#include "core/CodeTables.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "nfe/AcertoEnvios.h"
#include "platform/DataSet.h"

namespace shell {

TNFCeContingencia NFCeContingencia(int estacao)
{
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    data::IConsultaPtr q = conexao.GetDefaultSession()->NewConsulta();
    // An aggregate without grouping returns one row even when no note matches. In the 44-digit
    // access key, position 35 follows the 34 digits of state, date, CNPJ, model, series and
    // number. The coalesce lets a null protocol count like an empty one.
    q->SetSQL(QStringList{QStringLiteral(
        "select count(*) qtd, min(n.dvenda) mais_antiga from notas n where n.sestacao = :estacao_id and "
        "n.modelo = :modelo and substring(n.chave_acesso from 35 for 1) = '9' and coalesce(n.num_protocolo, '') = '' "
        "and n.astatus not in (:cancelado, :extemporaneo)")});
    q->ParamByName(QStringLiteral("estacao_id")).SetValue(core::Variant(estacao));
    q->ParamByName(QStringLiteral("modelo")).SetValue(core::Variant(core::TModelosDocFiscal::NFCe()));
    q->ParamByName(QStringLiteral("cancelado")).SetValue(core::Variant(core::TStatusDocFiscal::Cancelado()));
    q->ParamByName(QStringLiteral("extemporaneo"))
        .SetValue(core::Variant(core::TStatusDocFiscal::CanceladoExtemporaneo()));
    q->Open();
    TNFCeContingencia contingencia;
    contingencia.quantidade = q->FieldByName(QStringLiteral("qtd")).AsInteger();
    // With a count of 0 the minimum is null, so the date is read only when a note exists.
    if (contingencia.quantidade > 0)
        contingencia.maisAntiga = q->FieldByName(QStringLiteral("mais_antiga")).AsDateTime();
    return contingencia;
}

QString TextoNFCeContingencia(const TNFCeContingencia& contingencia)
{
    if (contingencia.quantidade == 0)
        return {};
    // In this date pattern "nn" is the minutes; "mm" is the month.
    return core::Format(kMsgNFCeContingencia, contingencia.quantidade,
                        core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), contingencia.maisAntiga));
}

void AvisarPendenciasNFCe(int estacao)
{
    // Comes first, so the early return below for an empty text does not skip this notice.
    nfe::AvisarAcertosRecusados();
    try {
        const QString texto = TextoNFCeContingencia(NFCeContingencia(estacao));
        if (texto.isEmpty())
            return;
        // Logged before it is shown, so the warning is on record even if showing it fails.
        core::Logger()->Warn(texto);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, kTituloNFCeContingencia);
    } catch (const std::exception& e) {
        core::Logger()->LogException(e);
    }
}

} // namespace shell
