#include "shell/CuponsRomaneio.h"

#include <QApplication>
#include <QPointer>
#include <cmath>
#include <cstdlib>

#include "core/Exceptions.h"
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

platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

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
    core::RegistrarServico(kGeradorCupomRomaneio, [](int modo, int romaneioId, int tabelaPrecos, bool completa) {
        return tabelaPrecos < 0
                   ? nfe::TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(modo, romaneioId, completa)
                   : nfe::TCuponsFiscaisEletronicos::GerarCupomDoRomaneioComPrecos(modo, romaneioId, tabelaPrecos,
                                                                                   completa);
    });
}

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
    return static_cast<int>(std::min<long long>(ms / 60000, INT32_MAX));
}

// ---- the facade's members ----

void TSistemaPDV::CarregarRomaneiosPendentes()
{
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
}

void TSistemaPDV::EmitirCupomRomaneio(int romaneioId, bool vinculacaoCompleta)
{
    EmitirCupom(romaneioId, vinculacaoCompleta, -1);
}

void TSistemaPDV::EmitirCupomRomaneioComPrecos(int romaneioId, bool vinculacaoCompleta, int tabelaPrecos)
{
    EmitirCupom(romaneioId, vinculacaoCompleta, std::max(0, tabelaPrecos));
}

void TSistemaPDV::EmitirCupom(int romaneioId, bool vinculacaoCompleta, int tabelaPrecos)
{
    CursorEspera cursor;
    auto log = core::Logger();
    const auto gerador = core::ServicoOpcional(kGeradorCupomRomaneio);
    if (!gerador || !*gerador)
        throw core::EOperacaoInvalida(kMsgCupomRomaneioIndisponivel);
    const int modo = ModoOperacao();

    std::unique_ptr<nfe::TCuponsFiscaisEletronicos> cupom;
    int cupomId = 0;
    try {
        cupom = (*gerador)(modo, romaneioId, tabelaPrecos, vinculacaoCompleta);
        if (!cupom)
            throw core::EOperacaoInvalida(kMsgCupomRomaneioIndisponivel);
        cupomId = cupom->GetID();
        if (tabelaPrecos >= 0) {
            // Labelled before the send: once SEFAZ authorises, nothing else may fail in the unit.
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
        if (modo == core::moNFCe)
            cupom->EnviarNFe(cupomId, true);
        Transacao()->CommitRetaining();
    } catch (const core::EPosAutorizacaoNfeError&) {
        // SEFAZ authorised it: the coupon stays (the picking list is never issued twice) and the
        // store has logged what is needed to complete it by hand.
        try {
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

    if (modo == core::moNFCe) {
        // Only read back for the log: the issue is committed and stands whatever happens here.
        try {
            if (cupom->Localizar(core::Variant(cupomId)))
                log->InfoFmt(QStringLiteral("Cupom do romaneio %d emitido: Id: %d, Chave: %s, XML: %d caracteres"),
                             {romaneioId, cupomId, cupom->GetChaveAcesso().toString(), cupom->GetNfeXml().size()});
        } catch (const std::exception& erro) {
            log->LogException(erro);
        }
    } else {
        log->InfoFmt(QStringLiteral("Cupom do romaneio %d gravado sem envio: Id: %d"), {romaneioId, cupomId});
    }
}

void TSistemaPDV::EmitirCupomRomaneioPendente(bool forcar)
{
    if (m_romaneios.Count() == 0)
        return;
    const TListaRomaneiosItem item = m_romaneios.Items(0);
    if (!forcar) {
        const int limite = data::LocalConfig()->GetTempoLimiteParaEmissaoCupomVinculado();
        if (MinutosDesdeEmissao(item.DataEmissao, AgoraSistemaPDV()) < limite)
            return;
    }
    const ui::TStatusScope status(kMsgAguardeOperacaoInterna);
    const auto remover = [this, &item] {
        for (int i = 0; i < m_romaneios.Count(); ++i)
            if (m_romaneios.Items(i).Id == item.Id) {
                m_romaneios.Delete(i);
                return;
            }
    };
    const auto falhou = [&](const QString& mensagem) {
        // Tried once per run: a picking list that fails is found again at the next start.
        remover();
        try {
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
        const int tabela = TabelaPrecosCupomRomaneio(data::Config().GetTabelaPrecoCupom());
        if (tabela < 0)
            EmitirCupomRomaneio(item.Id, false);
        else
            EmitirCupomRomaneioComPrecos(item.Id, true, tabela);
        remover();
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
        falhou(core::ExceptionMessage(erro));
    } catch (...) {
        core::Logger()->Error(QStringLiteral("Erro desconhecido ao emitir o cupom do romaneio"));
        falhou(QStringLiteral("Erro desconhecido"));
    }
}

} // namespace shell
