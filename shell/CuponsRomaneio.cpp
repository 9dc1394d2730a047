/*
 * Turns picking lists of this till that still lack a coupon into coupons and sends those to SEFAZ.
 * CarregarRomaneiosPendentes fills two queues, and EmitirCupomRomaneioPendente takes at most one
 * item from them per call, coupons already saved but not yet sent coming first. A new coupon
 * passes through EmitirCupom, which commits it, and then through EnviarCupom, which commits the
 * outcome of the send. Both steps commit and roll back the connection's default transaction, so
 * anything else pending on it is kept or lost with them. TentarItemFila surrounds each queued
 * attempt, drops the item and turns an error into a notification.
 */
#include "shell/CuponsRomaneio.h"

#include <QApplication>
#include <QPointer>
#include <cmath>
#include <cstdlib>

#include "core/Exceptions.h"
#include "core/CodeTables.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "data/Notificacoes.h"
#include "data/Usuarios.h"
#include "nfe/CuponsFiscaisEletronicos.h"
#include "nfe/Notas.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/SistemaPDV.h"
#include "ui/StatusDialog.h"

namespace shell {

namespace {

// The transaction this unit commits and rolls back. A statement whose effect must stand or fall
// with the coupon has to run on this one.
platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

// Called from catch blocks: a failing rollback is logged and swallowed, since throwing here would
// replace the error the caller is about to pass on. The retaining form leaves the transaction
// usable for the next statement.
void Desfazer()
{
    try {
        Transacao()->RollbackRetaining();
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
    }
}

// The hourglass for the whole issue, whatever way it ends.
struct CursorEspera
{
    // Decided once, so the destructor undoes exactly what the constructor did. Qt stacks override
    // cursors, and each one set needs its own restore, which also lets these scopes nest.
    const bool ativo = QApplication::instance() != nullptr;
    CursorEspera()
    {
        if (ativo)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CursorEspera()
    {
        if (ativo)
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

void RegistrarGeradorCupomRomaneio()
{
    // EmitirCupom looks this service up on each issue, so the registration must have run before
    // the first one.
    core::RegistrarServico(kGeradorCupomRomaneio, [](int modo, int romaneioId, int tabelaPrecos, bool completa) {
        return tabelaPrecos < 0
                   ? nfe::TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(modo, romaneioId, completa)
                   : nfe::TCuponsFiscaisEletronicos::GerarCupomDoRomaneioComPrecos(modo, romaneioId, tabelaPrecos,
                                                                                   completa);
    });
}

// The parameter counts tables from 1 and the coupon store from 0: 1 gives 0 and 7 gives 6.
// Anything above 7 falls back to index 1, the same as parameter 2, and 0 or less gives -1, which
// callers read as "keep the list's own prices".
int TabelaPrecosCupomRomaneio(int tabelaPrecoCupom)
{
    if (tabelaPrecoCupom < 1)
        return -1;
    return tabelaPrecoCupom <= 7 ? tabelaPrecoCupom - 1 : 1;
}

int MinutosDesdeEmissao(const core::DateTime& emissao, const core::DateTime& agora)
{
    // Whole milliseconds first, so a minute exactly counts as one whatever the rounding.
    const long long ms = std::llabs(std::llround((agora.value() - emissao.value()) * 86400000.0));
    // The division drops the started minute: 119,999 ms give 1 and 120,000 ms give 2. The cap
    // keeps a very large distance from overflowing the int.
    return static_cast<int>(std::min<long long>(ms / 60000, INT32_MAX));
}

// ---- the facade's members ----

void TSistemaPDV::CarregarRomaneiosPendentes()
{
    // Built on the first call and reused afterwards with fresh parameters. The left join with
    // "c.cupom_id is null" keeps only lists no other note refers to, and distinct folds the rows
    // the item join yields back to one per list.
    if (!m_qryRomaneiosPendentes) {
        m_qryRomaneiosPendentes = data::Connection().GetLookupSession()->NewConsulta();
        m_qryRomaneiosPendentes->SetSQL({
            QStringLiteral("select distinct r.id, r.documento, r.sestacao, r.dvenda "),
            QStringLiteral("from notas r"),
            QStringLiteral("inner join notas_items i on (r.id = i.nota_id)"),
            QStringLiteral("  inner join produtos_estoque e on (i.acodproduto = e.acodproduto and r.acodempresa = "
                           "e.acodempresa and e.setor_id = 1)"),
            QStringLiteral("  left join notas c on (c.cupom_id = r.id)"),
            QStringLiteral("where r.sestacao = :estacao_id"),
            QStringLiteral("  and r.modelo = '00' "),
            QStringLiteral("  and c.cupom_id is null"),
            QStringLiteral("  and r.tipo = 'S' "),
            QStringLiteral("  and r.fin_cupom = :fin_cupom"),
            QStringLiteral("  and r.serie = 'F' "),
            QStringLiteral("  and e.nestoqatual >= i.nqtde"),
            QStringLiteral("  and r.astatus in ('E','T')"),
        });
    }
    data::IConsulta& q = *m_qryRomaneiosPendentes;
    q.Close();
    q.ParamByName(QStringLiteral("estacao_id")).SetValue(core::Variant(salecore::Caixa().GetNumeroCaixa()));
    q.ParamByName(QStringLiteral("fin_cupom")).SetValue(core::Variant(QStringLiteral("1")));
    q.Open();
    for (; !q.GetEof(); q.Next()) {
        TListaRomaneiosItem& item = m_romaneios.Add();
        item.Id = q.FieldByName(QStringLiteral("ID")).AsInteger();
        item.Documento = q.FieldByName(QStringLiteral("DOCUMENTO")).AsString();
        item.EstacaoId = q.FieldByName(QStringLiteral("SESTACAO")).AsInteger();
        item.DataEmissao = q.FieldByName(QStringLiteral("DVENDA")).AsDateTime();
    }
    q.Close();

    // Coupons that were committed but still await sending. The query above no longer returns their
    // picking list, because the coupon row already points to it, so without this second queue they
    // would not be picked up again.
    if (!m_qryCuponsPendentes) {
        m_qryCuponsPendentes = data::Connection().GetLookupSession()->NewConsulta();
        m_qryCuponsPendentes->SetSQL({
            QStringLiteral("select c.id, c.documento, c.sestacao, c.dvenda from notas c"),
            QStringLiteral("where c.sestacao = :estacao_id and c.modelo = '65' and c.astatus = :astatus"),
            QStringLiteral("  and c.cupom_id is not null and c.fin_cupom = '2'"),
            QStringLiteral("order by c.id"),
        });
    }
    data::IConsulta& c = *m_qryCuponsPendentes;
    c.Close();
    c.ParamByName(QStringLiteral("estacao_id")).SetValue(core::Variant(salecore::Caixa().GetNumeroCaixa()));
    c.ParamByName(QStringLiteral("astatus")).SetValue(core::Variant(core::TStatusDocFiscal::AguardandoEnvio()));
    c.Open();
    m_cuponsPendentes.Clear();
    for (; !c.GetEof(); c.Next()) {
        TListaRomaneiosItem& item = m_cuponsPendentes.Add();
        item.Id = c.FieldByName(QStringLiteral("ID")).AsInteger();
        item.Documento = c.FieldByName(QStringLiteral("DOCUMENTO")).AsString();
        item.EstacaoId = c.FieldByName(QStringLiteral("SESTACAO")).AsInteger();
        item.DataEmissao = c.FieldByName(QStringLiteral("DVENDA")).AsDateTime();
    }
    c.Close();
}

void TSistemaPDV::EmitirCupomRomaneio(int romaneioId, bool vinculacaoCompleta)
{
    EmitirCupom(romaneioId, vinculacaoCompleta, -1);
}

void TSistemaPDV::EmitirCupomRomaneioComPrecos(int romaneioId, bool vinculacaoCompleta, int tabelaPrecos)
{
    // A negative table would mean "no re-pricing" to EmitirCupom, so it is raised to 0 and this
    // entry point re-prices in every case.
    EmitirCupom(romaneioId, vinculacaoCompleta, std::max(0, tabelaPrecos));
}

// Creates and commits the coupon first and sends it second. An error before the commit leaves
// nothing of the coupon behind; an error after it leaves the saved coupon for the queue of unsent
// ones. Both reach the caller as exceptions.
void TSistemaPDV::EmitirCupom(int romaneioId, bool vinculacaoCompleta, int tabelaPrecos)
{
    CursorEspera cursor;
    auto log = core::Logger();
    const auto gerador = core::ServicoOpcional(kGeradorCupomRomaneio);
    // Two things can be absent: the registration itself, or the function inside it. Either is
    // refused before anything is written.
    if (!gerador || !*gerador)
        throw core::EOperacaoInvalida(kMsgCupomRomaneioIndisponivel);
    // Read once, so the coupon is created and the decision to send it taken under the same mode.
    const int modo = ModoOperacao();

    std::unique_ptr<nfe::TCuponsFiscaisEletronicos> cupom;
    int cupomId = 0;
    try {
        cupom = (*gerador)(modo, romaneioId, tabelaPrecos, vinculacaoCompleta);
        if (!cupom)
            throw core::EOperacaoInvalida(kMsgCupomRomaneioIndisponivel);
        cupomId = cupom->GetID();
        // Only a re-priced coupon gets its number written on its stock movements. The statement is
        // prepared on the default transaction, so the note is committed or undone together with
        // the coupon.
        if (tabelaPrecos >= 0) {
            if (!m_qryObservacaoMovEstoque) {
                m_qryObservacaoMovEstoque = data::ConsultaFactory()->NewConsultaOn(data::Connection().GetDatabase(),
                                                                                   Transacao());
                m_qryObservacaoMovEstoque->SetSQL(
                    {QStringLiteral("update movestoq set aobservacao = :aobservacao where anumnota = :nota_id")});
            }
            data::IConsulta& q = *m_qryObservacaoMovEstoque;
            q.ParamByName(QStringLiteral("aobservacao"))
                .SetAsString(core::Format(kObservacaoMovEstoqueCupom, cupom->GetDocumento()));
            q.ParamByName(QStringLiteral("nota_id")).SetAsString(QString::number(cupomId));
            q.Execute();
        }
        // The coupon and its number are kept before SEFAZ is asked: a number SEFAZ may hold
        // is never handed out again, and a coupon whose send fails waits for the next one.
        Transacao()->CommitRetaining();
    } catch (...) {
        Desfazer();
        throw;
    }

    // In the other modes the work ends with the saved coupon, and nothing is sent.
    if (modo == core::moNFCe) {
        EnviarCupom(*cupom, cupomId);
        log->InfoFmt(QStringLiteral("Cupom do romaneio %d emitido: Id: %d, Chave: %s, XML: %d caracteres"),
                     {romaneioId, cupomId, cupom->GetChaveAcesso().toString(), cupom->GetNfeXml().size()});
    } else {
        log->InfoFmt(QStringLiteral("Cupom do romaneio %d gravado sem envio: Id: %d"), {romaneioId, cupomId});
    }
}

// Expects the coupon row to be committed already: the rollback on failure then discards only what
// the send wrote, and the coupon with its number stays. The error is always rethrown, so the
// caller knows the send did not finish normally.
void TSistemaPDV::EnviarCupom(nfe::TCuponsFiscaisEletronicos& cupom, int cupomId)
{
    auto log = core::Logger();
    try {
        cupom.EnviarNFe(cupomId, true);
        if (const auto apos = core::ServicoOpcional(kAposEnvioCupomRomaneio); apos && *apos)
            (*apos)(cupomId);
        Transacao()->CommitRetaining();
    } catch (const core::EPosAutorizacaoNfeError&) {
        // SEFAZ authorised it and the store has logged what is needed to complete it by hand.
        try {
            // What was written up to the error is committed rather than rolled back, as it belongs
            // to a coupon SEFAZ has accepted. If even this commit fails, that second error is only
            // logged, and the caller still receives the first one.
            Transacao()->CommitRetaining();
        } catch (const std::exception& erro) {
            log->LogException(erro);
            Desfazer();
        }
        throw;
    } catch (...) {
        Desfazer();
        throw;
    }
    // Only read back for the log: the issue is committed and stands whatever happens here.
    try {
        cupom.Localizar(core::Variant(cupomId));
    } catch (const std::exception& erro) {
        log->LogException(erro);
    }
}

// Runs one attempt and takes the item off the queue whether it succeeded or not; no exception of
// the attempt gets out. The item must be the caller's own copy, not a reference into the queue,
// because its fields are still read for the notification after the entry is deleted.
void TSistemaPDV::TentarItemFila(TListaRomaneios& fila, const TListaRomaneiosItem& item,
                                 const std::function<void()>& tentar)
{
    // Searched by Id instead of assuming the first position, so the right entry goes even if the
    // queue changed during the attempt. An Id no longer there is simply ignored.
    const auto remover = [&fila, &item] {
        for (int i = 0; i < fila.Count(); ++i)
            if (fila.Items(i).Id == item.Id) {
                fila.Delete(i);
                return;
            }
    };
    const auto falhou = [&](const QString& mensagem) {
        // Tried once per run: what fails is found again at the next start.
        remover();
        try {
            // The subject identifies the list without opening it; station 2, for instance, appears
            // as "CX: 002". With no current user the notification is filed under code 0.
            const QString assunto =
                core::Format(kAssuntoErroCupomRomaneio, item.Id, item.Documento, item.EstacaoId,
                             core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), item.DataEmissao));
            data::TNotificacoesUtils::InserirNotificacao(data::CodigoUsuarioAtual().value_or(0),
                                                         kNotificacaoErroCupomRomaneio, assunto, mensagem);
        } catch (const std::exception& erro) {
            core::Logger()->LogException(erro);
        }
    };
    try {
        tentar();
        remover();
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
        falhou(core::ExceptionMessage(erro));
    } catch (...) {
        core::Logger()->Error(QStringLiteral("Erro desconhecido ao emitir o cupom do romaneio"));
        falhou(QStringLiteral("Erro desconhecido"));
    }
}

// Handles one item and returns, so a long queue is worked off over repeated calls. Unsent coupons
// take precedence and ignore the waiting time; forcar lifts that time for picking lists only.
void TSistemaPDV::EmitirCupomRomaneioPendente(bool forcar)
{
    if (ModoOperacao() == core::moNFCe && m_cuponsPendentes.Count() > 0) {
        const TListaRomaneiosItem item = m_cuponsPendentes.Items(0);
        const ui::TStatusScope status(kMsgAguardeOperacaoInterna);
        TentarItemFila(m_cuponsPendentes, item, [this, &item] {
            CursorEspera cursor;
            nfe::TCuponsFiscaisEletronicos cupom(data::Connection().GetDatabase(), Transacao());
            // The queue may be out of date, so the status is read again before sending. Returning
            // here counts as success, and TentarItemFila removes the item without a notification.
            if (!cupom.Localizar(core::Variant(item.Id)) ||
                cupom.GetAStatus() != core::TStatusDocFiscal::AguardandoEnvio())
                return; // sent meanwhile (another start of this till)
            EnviarCupom(cupom, item.Id);
        });
        return;
    }
    if (m_romaneios.Count() == 0)
        return;
    const TListaRomaneiosItem item = m_romaneios.Items(0);
    if (!forcar) {
        const int limite = data::LocalConfig()->GetTempoLimiteParaEmissaoCupomVinculado();
        // With a limit of 10, a list issued 9 min 59 s ago counts 9 and stays queued for a later
        // call; from 10 full minutes on it is issued.
        if (MinutosDesdeEmissao(item.DataEmissao, AgoraSistemaPDV()) < limite)
            return;
    }
    const ui::TStatusScope status(kMsgAguardeOperacaoInterna);
    TentarItemFila(m_romaneios, item, [this, &item] {
        // Read at the moment of issue, so a changed company parameter applies to lists already
        // queued. It also decides the link: complete when re-priced, not complete at the list's
        // own prices.
        const int tabela = TabelaPrecosCupomRomaneio(data::Config().GetTabelaPrecoCupom());
        if (tabela < 0)
            EmitirCupomRomaneio(item.Id, false);
        else
            EmitirCupomRomaneioComPrecos(item.Id, true, tabela);
    });
}

} // namespace shell
