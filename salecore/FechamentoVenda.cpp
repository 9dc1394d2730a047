#include "salecore/FechamentoVenda.h"

#include <QFile>
#include <QStringList>
#include <functional>
#include <cmath>

#include "commerce/DocFiscal.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/ModoOperacao.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/SysEventLog.h"
#include "nfe/AcertoEnvios.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NfeErros.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "platform/DbTypes.h"
#include "records/FormasPgto.h"
#include "records/Pedidos.h"
#include "salecore/AuxiliaresFechamento.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/ComissoesVenda.h"
#include "salecore/ItensVenda.h"
#include "salecore/ContabilidadeVenda.h"
#include "salecore/ContasReceberVenda.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/DocumentoVenda.h"
#include "salecore/EntregasVendaPadrao.h"
#include "salecore/EstoqueVenda.h"
#include "salecore/ExtratosDocumento.h"
#include "salecore/PagamentosDocumento.h"
#include "salecore/PedidoVenda.h"
#include "salecore/VerificacoesVenda.h"

namespace salecore {

using core::Variant;

namespace {

// A stage that met another station's change of a shared row committed nothing: rolled back,
// it runs again from its start, this many times in all before the failure path.
constexpr int kTentativasEstagio = 3;

// The crash tests' hook under kAposCommitFechamento, read at each call.
void AvisarCommit(int estagio, bool depois)
{
    if (const auto aviso = core::ServicoOpcional(kAposCommitFechamento); aviso && *aviso)
        (*aviso)(estagio, depois);
}

platform::TIBDatabase* Banco()
{
    return data::Connection().GetDatabase();
}

platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

const QString kTituloCaixa = QStringLiteral("Vendalux - Caixa");
const QString kMsgErroFechamento = QStringLiteral("Ocorreu um erro tentando fechar a venda:\r\n");
const QString kMsgVendaMantida = QStringLiteral(
    "A venda continua na tela com os seus pagamentos: corrija o problema e pressione F9 para fechá-la, ou cancele a "
    "venda.");
const QString kMsgVendaMantidaSemResposta = QStringLiteral(
    "A SEFAZ não respondeu. A venda continua na tela com a NFC-e nº %s: pressione F9 para tentar de novo. Antes de "
    "qualquer novo envio a situação dessa NFC-e é consultada na SEFAZ, e nenhuma outra nota é emitida para esta "
    "venda enquanto a SEFAZ não responder.");
const QString kMsgAvisoVendaMantida = QStringLiteral("Venda não fechada: F9 tenta de novo");

// How a closing failed: nothing spent its number (a refusal SEFAZ or the database made, a
// send that never left); SEFAZ may hold the note; SEFAZ denied it, spending the number.
enum class TFalha { Comum, SemResposta, Denegada };

} // namespace

// ---- one run ------------------------------------------------------------------------------

struct TFechamentoVenda::Impl
{
    TFechamentoVenda& f;
    TContextoVenda& ctx;
    TDadosVenda& d;
    ITelaFechamentoVenda& tela;
    IServicosFechamentoVenda& servicos = ServicosFechamentoVenda();
    std::shared_ptr<core::ILogger> log = core::Logger();
    nfe::TNotas documentos{Banco(), Transacao()};
    TCondicoesFlags condicoes;
    int total = 9;
    Variant pedidoId;
    bool enviado = false;
    bool temServicos = false;
    bool retomando = false; // the recovery file said a closing was under way
    bool alternativo = false; // the alternate emission mode's closing
    bool ultimaTentativa = true; // no further run of the stage follows a conflict
    bool estagio1NestaExecucao = false; // this run stored the document
    QString textoDocumento;
    std::shared_ptr<ITransacaoContabilVenda> transacaoContabil;

    Impl(TFechamentoVenda& fech, bool alt)
        : f(fech), ctx(fech.m_ctx), d(fech.m_ctx.dados), tela(fech.m_tela), alternativo(alt)
    {
    }

    int FlagsApos(int flags, int estagio) const
    {
        return alternativo ? FlagsAposEstagioAlternativo(flags, estagio, condicoes)
                           : FlagsAposEstagio(flags, estagio, condicoes);
    }

    QString E(const QString& texto) const { return core::Format(QStringLiteral("[E=%d] "), d.estagio) + texto; }
    void Debug(const QString& texto) const { log->Debug(E(texto)); }
    void Status(int estagio)
    {
        core::MensagensOperador().TextoStatus(core::Format(QStringLiteral("Fechando venda... (%d/%d)"), estagio, total));
    }

    TFechamentoEmCurso EmCurso()
    {
        return TFechamentoEmCurso{ctx,         documentos,  static_cast<int>(d.notaId), textoDocumento, d.estagio,
                                  transacaoContabil, f.m_cheques, VendaTemServicos(ctx.venda.Itens()), f.m_caixa,
                                  f.m_cancelamento, alternativo};
    }

    // The flags change with the commit: a stage rolled back leaves nothing for the
    // cancellation to undo.
    void Commitar(int estagio, int flags)
    {
        AvisarCommit(estagio, false);
        Transacao()->CommitRetaining();
        d.flagsCancelamento = flags;
        AvisarCommit(estagio, true);
    }

    // The stage's number goes into the document row in the stage's own transaction, so the
    // row and the work never disagree; the file follows after the commit.
    void GravarEstagioNoDocumento(int estagio)
    {
        if (documentos.IsEmpty())
            return;
        documentos.Edit();
        documentos.SetEstagioOperacaoVdaCx(estagio);
        documentos.Save();
    }

    void Avancar(int estagio)
    {
        d.estagio = estagio;
        ctx.gravacao.SalvarVenda();
        if (ctx.controlador.Operacao() == TOperacao::opFechandoCupom)
            Debug(QStringLiteral("Fechando cupom"));
        else if (ctx.controlador.Operacao() == TOperacao::opCancelandoCupom)
            Debug(QStringLiteral("Cancelando cupom"));
    }

    void Concluir(int estagio)
    {
        const int flags = FlagsApos(d.flagsCancelamento, estagio);
        GravarEstagioNoDocumento(estagio);
        Commitar(estagio, flags);
        Avancar(estagio);
    }

    // Runs a stage that only writes to the database. An update conflict, a deadlock or a lock
    // wait that ran out (another station holding or having changed a shared row) leaves
    // nothing of the stage committed: it is rolled back, logged and run again, with the
    // document read afresh, up to kTentativasEstagio times in all.
    template <typename F>
    void Repetindo(int estagio, F&& executar)
    {
        for (int tentativa = 1;; ++tentativa) {
            try {
                ultimaTentativa = tentativa == kTentativasEstagio;
                executar();
                ultimaTentativa = true;
                return;
            } catch (const platform::EDatabaseError& erro) {
                ultimaTentativa = true;
                if (!erro.IsLockConflict() || tentativa >= kTentativasEstagio || d.estagio >= estagio)
                    throw;
                Transacao()->RollbackRetaining();
                log->Warn(E(core::Format(QStringLiteral("Conflito com outra estação no estágio %d (tentativa %d de %d), "
                                                        "estágio desfeito e repetido: %s"),
                                         estagio, tentativa, kTentativasEstagio, core::ExceptionMessage(erro))));
                documentos.Cancel();
                documentos.CancelUpdates();
                documentos.Close();
                tela.CursorOcupado(true);
            }
        }
    }

    int IdDaEstacao()
    {
        const Variant v = data::ValorEscalar(Banco(), Transacao(),
                                             QStringLiteral("select nota_id from estacoes where id = :id"),
                                             {{QStringLiteral("id"), Variant(NumeroCaixa())}});
        int id = -1;
        return data::ChaveInteira(v, id) ? id : -1;
    }

    int NumeroCaixa() const { return f.m_caixa ? f.m_caixa->NumeroCaixa() : data::LocalConfig()->GetEstacaoID(); }

    void LocalizarDocumento()
    {
        if (!documentos.IsEmpty()) {
            d.notaId = documentos.GetID();
            d.chaveAcesso = documentos.GetChaveAcesso().toString();
            return;
        }
        int id = static_cast<int>(d.notaId);
        if (id == -1 && retomando)
            id = IdDaEstacao();
        if (id == -1 && d.PedidoCarregado()) {
            const Variant v = data::ValorEscalar(
                Banco(), Transacao(),
                QStringLiteral("select max(id) from notas where pedido_id = :pedido and especie = 'C' and tipo = 'S' "
                               "and modelo in ('59', '65')"),
                {{QStringLiteral("pedido"), d.pedidoId}});
            data::ChaveInteira(v, id);
        }
        if (id == -1 || !documentos.LocalizarPorID(id))
            throw core::EValidationError(core::Format(QStringLiteral("Documento não localizado: Nota Id: %d"), id));
        d.notaId = id;
        d.modelo = documentos.GetModelo();
        d.chaveAcesso = documentos.GetChaveAcesso().toString();
    }

    // A resumed closing takes the higher of the file's stage and the row's, and the flags the
    // stages in between would have set.
    void Retomar()
    {
        // The station's binding is read only for a closing the file says was under way: a
        // binding left by another sale is never taken for this one.
        if (d.notaId == -1 && !retomando)
            return;
        try {
            LocalizarDocumento();
        } catch (const core::EValidationError&) {
            return; // nothing of stage 1 was committed
        }
        const int doBanco = documentos.GetEstagioOperacaoVdaCx();
        for (int e = d.estagio + 1; e <= doBanco; ++e)
            d.flagsCancelamento = FlagsApos(d.flagsCancelamento, e);
        if (doBanco > d.estagio) {
            log->Info(core::Format(QStringLiteral("Fechamento retomado no estágio %d do documento (arquivo: %d)"),
                                   doBanco, d.estagio));
            d.estagio = doBanco;
        }
        // What stage 1 left in memory, rebuilt from what it stored.
        textoDocumento = TextoDocumento();
        const Variant delivery = data::ValorEscalar(
            Banco(), Transacao(),
            QStringLiteral("select sum(valor) from notas_pgtos where nota_id = :nota_id and pgto_id = '82'"),
            {{QStringLiteral("nota_id"), Variant(static_cast<int>(d.notaId))}});
        d.vrDelivery = delivery.isNull() ? 0.0 : delivery.toDouble();
        if (condicoes.contabil && ExisteContabilidadeVenda())
            transacaoContabil = ContabilidadeVenda().LocalizarTransacaoContabil(static_cast<int>(d.notaId));
    }

    QString TextoDocumento()
    {
        return TextoDocumentoVenda(documentos.GetModelo(), documentos.GetDocumento());
    }

    void Preparar()
    {
        log->Debug(alternativo ? QStringLiteral("TfrmVenda.FecharVenda1") : QStringLiteral("TfrmVenda.FecharVenda"));
        condicoes.pedido = d.PedidoCarregado();
        // Stage 1 writes the delivery record of a delivery sale (the alternate mode writes none).
        condicoes.entrega = d.delivery && !alternativo;
        condicoes.contabil = ctx.config.codigoInstalacao == data::ciContabil && !alternativo;
        condicoes.tefHabilitado = data::Config().GetTefHabilitado();
        total = alternativo ? 8 : data::Config().GetTemIntegracaoAtivmob() ? 10 : 9;
        enviado = false;
        temServicos = VendaTemServicos(ctx.venda.Itens());
        retomando = ctx.controlador.Operacao() == TOperacao::opFechandoCupom;
        d.dataHoraVenda = core::DateTime::now();
        tela.CursorOcupado(true);
        tela.MostrarAvisoFechamento(QStringLiteral("Fechando venda..."));
        pedidoId = d.PedidoCarregado() ? d.pedidoId : Variant::null();
        const int modoEstacao = f.m_modoEstacao >= 0 ? f.m_modoEstacao : d.modoOperacao;
        if (alternativo) {
            d.modoOperacao = modoEstacao;
            if (d.modoOperacao != core::moNFCe)
                throw core::EValidationError(QStringLiteral("O Modo de Operação selecionado não é mais suportado"));
            core::MensagensOperador().AbrirStatus(QStringLiteral("Fechando venda..."));
            return;
        }
        records::TFormasPgto formas;
        if (!TemPagamentoRomaneio(ctx.venda, formas) ||
            (data::Config().GetEmiCfDirSeTodosItEstf() &&
             TodosItensComEstoqueFiscal(ctx.venda, *ctx.produtos, data::Config())))
            d.modoOperacao = modoEstacao;
        core::MensagensOperador().AbrirStatus(QStringLiteral("Fechando venda..."));
    }

    void Estagio1(TDocumentoVenda& documento, TPagamentosDocumento& pagamentos)
    {
        // The alternate mode's failure before the issue removes the document itself.
        if (!alternativo) {
            d.flagsCancelamento |= fc::MovimentosCaixa | fc::TransacoesTef;
            if (condicoes.pedido)
                d.flagsCancelamento |= fc::Pedido;
        }
        Status(1);
        Debug(QStringLiteral("Iniciando o fechamento da venda..."));
        tela.LimparEntrada();
        ctx.controlador.SetOperacao(TOperacao::opFechandoCupom);
        d.notaId = data::ProximoValorGerador(Banco(), Transacao(), QStringLiteral("notas_idgen")).toInt();
        // On disk before the stage commits: a stop after the commit finds this document again
        // instead of storing the sale twice.
        ctx.gravacao.SalvarVendaAgora();
        Debug(QStringLiteral("Calculando impostos..."));
        documento.GravarDocumento();
        if (alternativo) {
            Debug(QStringLiteral("Registrando pagamentos..."));
            pagamentos.GravarPagamentosAlternativo();
            documento.CompletarDocumento();
            documento.NumerarDocumento();
            textoDocumento = TextoDocumento();
            d.modelo = documento.Modelo();
            Concluir(1);
            return;
        }
        pagamentos.GravarPagamentos();
        documento.CompletarDocumento();
        documento.NumerarDocumento();
        if (d.delivery) {
            pagamentos.RegistrarEntrega();
            condicoes.entrega = (d.flagsCancelamento & fc::Entrega) != 0;
        }
        pagamentos.RegistrarPagamentosCaixa();
        textoDocumento = pagamentos.TextoDocumento();
        transacaoContabil = pagamentos.TransacaoContabil();
        if (textoDocumento.isEmpty())
            textoDocumento = TextoDocumento();
        d.modelo = documento.Modelo();
        Concluir(1);
    }

    void Estagio2()
    {
        Status(2);
        LocalizarDocumento();
        try {
            if (d.modoOperacao == core::moNFCe) {
                Debug(QStringLiteral("FecharVenda: Enviando NFCe p/ SEFAZ"));
                try {
                    // A document stored by an earlier run may have gone to SEFAZ: that number is
                    // settled first, and a new number it needs is committed before anything
                    // leaves. A document stage 1 stored just now has sent nothing yet.
                    const bool retomado = !estagio1NestaExecucao;
                    if (!retomado || !documentos.AcertarEnviosNFe(static_cast<int>(d.notaId))) {
                        if (retomado)
                            Transacao()->CommitRetaining();
                        documentos.EnviarNFe(static_cast<int>(d.notaId), d.informarCpfNoCupom || alternativo);
                    }
                } catch (const nfe::EPosAutorizacaoNfeError&) {
                    // Authorised: from here a cancellation must void it at SEFAZ.
                    d.flagsCancelamento = FlagsApos(d.flagsCancelamento, 2);
                    Transacao()->CommitRetaining();
                    ctx.gravacao.SalvarVenda();
                    throw;
                }
                documentos.Refresh();
                d.chaveAcesso = documentos.GetChaveAcesso().toString();
                enviado = true;
            }
            Concluir(2);
        } catch (...) {
            Transacao()->RollbackRetaining();
            throw;
        }
    }

    void Estagio3()
    {
        Status(3);
        LocalizarDocumento();
        data::ExecutarComando(
            Banco(), Transacao(),
            QStringLiteral("update movcaixa set descricao = :descricao where nota_id = :nota_id and operacao = 'E'"),
            {{QStringLiteral("descricao"), Variant(core::Format(QStringLiteral("CF %s"), documentos.GetDocumento()))},
             {QStringLiteral("nota_id"), Variant(static_cast<int>(d.notaId))}});
        Concluir(3);
    }

    void Estagio4()
    {
        Status(4);
        if (alternativo) {
            try {
                LocalizarDocumento();
                BaixarEstoqueAgrupado(static_cast<int>(d.notaId), documentos.GetDocumento(), d.dataHoraVenda);
                Concluir(4);
            } catch (...) {
                log->Warn(QStringLiteral("Fechamento da venda: Rollback"));
                Transacao()->RollbackRetaining();
                while (f.m_vales && !f.m_vales->IsEmpty()) {
                    f.m_vales->First();
                    f.m_vales->Delete();
                }
                tela.CursorOcupado(false);
                throw;
            }
            return;
        }
        try {
            LocalizarDocumento();
            const Variant cliente = documentos.GetACodCliente();
            if (!cliente.isNull() && !cliente.toString().trimmed().isEmpty()) {
                log->Debug(core::Format(QStringLiteral("Atualizando ultima compra do cliente %.6d"), cliente.toInt()));
                data::ExecutarComando(Banco(), Transacao(),
                                      QStringLiteral("update cliente set ddataultimacompra = :data, "
                                                     "nvalorultcompra = :valor where acodcliente = :cliente"),
                                      {{QStringLiteral("data"), Variant(d.dataHoraVenda)},
                                       {QStringLiteral("valor"), Variant(documentos.GetValorContabil())},
                                       {QStringLiteral("cliente"), cliente}});
            }
            TFechamentoEmCurso emCurso = EmCurso();
            if (data::Config().GetRegistrarComissoes() && ctx.config.codigoInstalacao != data::ciSemComissaoPorClasse)
                servicos.LancarComissoesPorClasse(emCurso);
            if (core::IsZero(d.vrDelivery)) {
                servicos.GerarContasReceber(emCurso);
                if (condicoes.pedido)
                    servicos.AtualizarPagamentosPedido(emCurso);
            }
            if (condicoes.pedido)
                servicos.BaixarPedido(emCurso);
            // Each commission on its own: a broker's failure no longer skips the seller's.
            for (auto [lancar, nome] : {std::pair{&IServicosFechamentoVenda::LancarComissaoCorretor, "corretor"},
                                        std::pair{&IServicosFechamentoVenda::LancarComissaoVendedor, "vendedor"}}) {
                // What a failed commission wrote goes with it; the rest of the stage stays.
                data::ExecutarComando(Banco(), Transacao(), QStringLiteral("savepoint comissao"), {});
                try {
                    (servicos.*lancar)(emCurso);
                    data::ExecutarComando(Banco(), Transacao(), QStringLiteral("release savepoint comissao"), {});
                } catch (const std::exception& erro) {
                    data::ExecutarComando(Banco(), Transacao(), QStringLiteral("rollback to savepoint comissao"), {});
                    // A shared account held by another station: the whole stage runs again
                    // while it may, rather than leave the commission out.
                    if (const auto* banco = dynamic_cast<const platform::EDatabaseError*>(&erro);
                        banco && banco->IsLockConflict() && !ultimaTentativa)
                        throw;
                    log->LogException(erro);
                    const QString texto = core::Format(QStringLiteral("Comissão do %s não gerada. Nota ID %d: %s"),
                                                       QString::fromLatin1(nome), static_cast<int>(d.notaId),
                                                       core::ExceptionMessage(erro));
                    try {
                        data::SysEventLogger()->RegistrarEventoUsuarioAtual(data::TipoEvento::ComissaoNaoGerada,
                                                                            texto);
                    } catch (const std::exception& falha) {
                        log->LogException(falha);
                    }
                }
            }
            // The stock last, right before the stage's commit: a product every station sells
            // (a bag) has its rows held by one closing from this update to that commit, and
            // the others wait for them that long.
            servicos.BaixarEstoque(emCurso, d.dataHoraVenda);
            Concluir(4);
        } catch (...) {
            log->Warn(E(QStringLiteral("Fechamento da venda: Rollback")));
            Transacao()->RollbackRetaining();
            tela.CursorOcupado(false);
            throw;
        }
    }

    // A picking list whose items are in sector 1's stock waits for its fiscal coupon.
    void SerieRomaneio()
    {
        if (documentos.IsEmpty() || documentos.GetModelo() != core::TModelosDocFiscal::Romaneio() ||
            documentos.GetSerie() == QLatin1String("F"))
            return;
        if (!TemItemComEstoqueSetor(ctx.venda, *ctx.produtos))
            return;
        try {
            tela.AdicionarRomaneioPendente(static_cast<int>(d.notaId), documentos.GetDVendaAsDateTime());
            Debug(QStringLiteral("Alterando a série do romaneio p/ \"F\""));
            documentos.Edit();
            documentos.SetSerie(QStringLiteral("F"));
            documentos.Save();
            Transacao()->CommitRetaining();
        } catch (...) {
            Transacao()->RollbackRetaining();
            throw;
        }
    }

    void Estagio5()
    {
        Status(5);
        LocalizarDocumento();
        Debug(alternativo ? core::Format(QStringLiteral("Fechamento da venda: Estagio = %d"), d.estagio)
                          : QStringLiteral("Finalizando a venda..."));
        tela.RodapeCupom();
        auto aoFechar = std::move(ctx.venda.OnFechar);
        ctx.venda.OnFechar = nullptr;
        try {
            ctx.venda.Fechar();
        } catch (...) {
            ctx.venda.OnFechar = std::move(aoFechar);
            throw;
        }
        ctx.venda.OnFechar = std::move(aoFechar);
        Concluir(5);
    }

    // An NFC-e issued off-line stays awaiting its authorisation until SEFAZ grants one.
    QString StatusEmitido()
    {
        return nfe::AguardaEnvioContingencia(documentos.GetChaveAcesso().toString(), documentos.GetNumProtocolo())
                   ? core::TStatusDocFiscal::AguardandoAutorizacao()
                   : core::TStatusDocFiscal::Regular();
    }

    void Estagio6()
    {
        Status(6);
        try {
            LocalizarDocumento();
            Debug(QStringLiteral("Alterando o status do cupom p/ REGULAR"));
            documentos.Edit();
            documentos.SetAStatus(StatusEmitido());
            documentos.Save();
            Concluir(6);
        } catch (...) {
            Transacao()->RollbackRetaining();
            throw;
        }
    }

    void Estagio7()
    {
        Status(7);
        if (alternativo) {
            Concluir(7); // the alternate mode prints no document
            return;
        }
        try {
            LocalizarDocumento();
            const int padrao = ctx.config.codigoInstalacao == data::ciEmissaoDireta ? 0 : 1;
            const int imprimir = data::LocalConfig()->ReadInteger(QStringLiteral("Miscelaneas.ImprimirCupomCaixa"), padrao);
            TFechamentoEmCurso emCurso = EmCurso();
            if (imprimir == 0) {
                if (core::MensagensOperador().Perguntar(QStringLiteral("Deseja imprimir?"), QStringLiteral("Vendalux - Caixa"))) {
                    servicos.ImprimirDocumento(emCurso);
                    Debug(core::Format(QStringLiteral("Imprimindo o cupom ID %d"), static_cast<int>(d.notaId)));
                } else {
                    Debug(core::Format(QStringLiteral("Operador decidiu não imprimir o cupom ID %d"),
                                       static_cast<int>(d.notaId)));
                }
            } else if (imprimir == 1) {
                servicos.ImprimirDocumento(emCurso);
                Debug(core::Format(QStringLiteral("Imprimindo o cupom ID %d"), static_cast<int>(d.notaId)));
            }
        } catch (const std::exception& erro) {
            log->Error(core::ExceptionMessage(erro));
            MensagemErroVenda(QStringLiteral("Ocorreu um erro tentando imprimir o cupom: ") + core::ExceptionMessage(erro),
                              QStringLiteral("Caixa"));
        }
        Concluir(7);
    }

    void Estagio8()
    {
        Status(8);
        Concluir(8);
    }

    // The TEF conclusion: stage 9, the alternate mode's 8.
    void EstagioTef(int estagio)
    {
        Status(estagio);
        if (condicoes.tefHabilitado) {
            Debug(QStringLiteral("Concluindo transacoes TEF"));
            TFechamentoEmCurso emCurso = EmCurso();
            servicos.ConcluirTransacoesTef(emCurso);
        }
        Concluir(estagio);
    }

    void Estagio10()
    {
        if (d.estagio <= 9 && d.delivery) {
            core::MensagensOperador().TextoStatus(core::Format(
                QStringLiteral("Enviando dados da entrega para a plataforma Ativmob... (10/%d)"), total));
            try {
                LocalizarDocumento();
                TFechamentoEmCurso emCurso = EmCurso();
                servicos.EnviarEntregaPlataforma(emCurso);
            } catch (const std::exception& erro) {
                log->Error(core::ExceptionMessage(erro));
                MensagemErroVenda(
                    QStringLiteral("Ocorreu um erro tentando enviar os dados da entrega para a plataforma Ativmob: ") +
                        core::ExceptionMessage(erro),
                    QStringLiteral("Caixa"));
            }
        }
        Concluir(10);
    }

    void DesvincularEstacao()
    {
        data::ExecutarComando(Banco(), Transacao(), QStringLiteral("update estacoes set nota_id = NULL where id = :id"),
                              {{QStringLiteral("id"), Variant(NumeroCaixa())}});
        Transacao()->CommitRetaining();
    }

    // The failure path: the error told once; a sale not yet issued kept for F9, a denied or an
    // issued one undone by the cancellation; the silent abort in place of the error.
    [[noreturn]] void Falhar(const QString& mensagem, TFalha tipo)
    {
        log->Error(mensagem);
        core::MensagensOperador().FecharStatus();
        bool novaVenda = false;
        try {
            const bool semConexao = data::Connection().ConnectionLost();
            if (!semConexao)
                Transacao()->RollbackRetaining();
            TFechamentoEmCurso emCurso = EmCurso();
            const int idDocumento = !documentos.IsEmpty() ? documentos.GetID() : -1;
            // Before the issue the alternate mode keeps the paid sale on the screen; an
            // authorised document is never removed, whatever stage it reached.
            const bool emitido = enviado || (d.flagsCancelamento & fc::DocumentoEmitido) || d.estagio >= 2;
            if (semConexao) {
                // Nothing can be undone on a dead attachment: the sale waits, whole, for the
                // screen to attach again and for F9.
                MensagemOperadorVenda(kMsgErroFechamento + mensagem + QStringLiteral("\r\n\r\n") + kMsgVendaMantida,
                                      kTituloCaixa);
                ManterVenda();
            } else if (alternativo && !emitido) {
                MensagemOperadorVenda(kMsgErroFechamento + mensagem, kTituloCaixa);
                DesfazerAntesDaEmissao(idDocumento);
            } else if (!emitido && tipo != TFalha::Denegada) {
                // A rejection spends no number: the paid sale, its payments and its number (or
                // the one SEFAZ may hold) stay for the next F9, which settles that number first.
                MensagemOperadorVenda(kMsgErroFechamento + mensagem + QStringLiteral("\r\n\r\n") +
                                          (tipo == TFalha::SemResposta ? TextoMantidaSemResposta() : kMsgVendaMantida),
                                      kTituloCaixa);
                ManterVenda();
            } else {
                MensagemOperadorVenda(kMsgErroFechamento + mensagem, kTituloCaixa);
                if (!condicoes.pedido && enviado && d.estagio == 1) {
                    Debug(QStringLiteral("Carregando o XML do cupom emitido para efetuar o cancelamento..."));
                    RegularizarAntesDeCancelar();
                    log->Debug(QStringLiteral("Efetuando o cancelamento..."));
                } else {
                    Debug(QStringLiteral("Cancelando a operação"));
                }
                // A cancellation that could not finish leaves the sale, its stage and its file for
                // F9 or the cancel key: never a stored document with no sale left to resume.
                novaVenda = servicos.EfetuarCancelamento(emCurso, idDocumento, d.flagsCancelamento);
                if (!novaVenda)
                    ManterVenda();
            }
        } catch (const std::exception& erro) {
            // The sale, its flags and its file stay for the operator and a later attempt.
            log->LogException(erro);
            MensagemErroVenda(platform::MensagemParaOperador(erro), kTituloCaixa);
        }
        tela.CursorOcupado(false);
        // A cancelled sale leaves the session for the next one.
        if (novaVenda) {
            ctx.venda.Limpar();
            ctx.controlador.SetOperacao(TOperacao::opNenhuma);
        }
        tela.FechamentoFalhou(novaVenda);
        throw platform::EAbort();
    }

    QString TextoMantidaSemResposta()
    {
        const QString numero = documentos.IsEmpty() ? QString() : QString::number(documentos.GetDocumento().toInt());
        return core::Format(kMsgVendaMantidaSemResposta, numero);
    }

    // The sale kept as the failure left it, on the screen and in its file. A stage 1 rolled
    // back stored nothing: the sale is as before its closing, its card approvals still pending.
    // A stored document keeps its number and payments at stage 1, and F9 resumes at the issue.
    void ManterVenda()
    {
        if (d.estagio == 0) {
            documentos.Close();
            d.notaId = -1;
            d.flagsCancelamento &= fc::TransacoesTef;
            ctx.controlador.SetOperacao(TOperacao::opNenhuma);
        } else {
            ctx.controlador.SetOperacao(TOperacao::opFechandoCupom);
        }
        ctx.gravacao.SalvarVendaAgora();
        tela.MostrarAvisoFechamento(kMsgAvisoVendaMantida);
    }

    // The alternate mode's failure before the issue: the order back to "P", the document
    // removed, the sale ready to be closed again.
    void DesfazerAntesDaEmissao(int idDocumento)
    {
        if (condicoes.pedido) {
            records::TPedidos pedidos(Banco(), Transacao());
            if (pedidos.Localizar(d.pedidoId))
                pedidos.AlterarStatus(QStringLiteral("P"));
        }
        data::ExecutarComando(Banco(), Transacao(), QStringLiteral("update estacoes set nota_id = NULL where id = :id"),
                              {{QStringLiteral("id"), Variant(NumeroCaixa())}});
        if (idDocumento > 0) {
            ExcluirLinhasDocumento(idDocumento);
            documentos.Close();
        }
        d.estagio = 0;
        d.notaId = -1;
        ctx.gravacao.SalvarVenda();
        Transacao()->CommitRetaining();
    }

    // The issued NFC-e's row brought back to regular, with its own number and series, so that
    // the cancellation at SEFAZ finds it whole.
    void RegularizarAntesDeCancelar()
    {
        LocalizarDocumento();
        QString xml = documentos.GetNfeXml();
        if (!d.arquivoXmlEmitido.isEmpty()) {
            QFile arquivo(d.arquivoXmlEmitido);
            if (arquivo.open(QIODevice::ReadOnly))
                xml = QString::fromUtf8(arquivo.readAll());
        }
        Debug(QStringLiteral("Alterando o status do cupom p/ REGULAR antes de efetuar o cancelamento"));
        documentos.Edit();
        documentos.SetDVendaAsDateTime(core::DateTime::now());
        documentos.SetChaveAcesso(Variant(d.chaveAcesso));
        documentos.SetNfeXml(xml);
        documentos.SetAStatus(StatusEmitido());
        documentos.Save();
        Transacao()->CommitRetaining();
    }

    void Executar()
    {
        try {
            Preparar();
        } catch (...) {
            core::MensagensOperador().FecharStatus();
            tela.CursorOcupado(false);
            throw;
        }
        try {
            Retomar();
            try {
                if (d.estagio == 0) {
                    Repetindo(1, [this] {
                        // Made afresh for each run: a run rolled back leaves nothing of its own.
                        TDocumentoVenda documento(ctx, documentos, f.m_cheques);
                        documento.SetAlternativo(alternativo);
                        if (!alternativo)
                            documento.LerClassesIbsCbs();
                        TPagamentosDocumento pagamentos(ctx, documentos, *f.m_caixa);
                        pagamentos.SetVales(f.m_vales);
                        Estagio1(documento, pagamentos);
                    });
                    estagio1NestaExecucao = true;
                }
            } catch (...) {
                tela.CursorOcupado(false);
                throw;
            }
            if (d.estagio <= 1)
                Estagio2();
            if (d.estagio <= 2)
                Repetindo(3, [this] { Estagio3(); });
            // The alternate mode's stage 4 empties the voucher list when it fails: run once.
            if (d.estagio <= 3 && alternativo)
                Estagio4();
            else if (d.estagio <= 3)
                Repetindo(4, [this] { Estagio4(); });
            if (!alternativo)
                SerieRomaneio();
            if (d.estagio <= 4)
                Estagio5();
            if (d.estagio <= 5)
                Repetindo(6, [this] { Estagio6(); });
            if (d.estagio <= 6)
                Estagio7();
            if (d.estagio <= 7 && alternativo)
                EstagioTef(8);
            else if (d.estagio <= 7)
                Estagio8();
            if (d.estagio <= 8 && !alternativo)
                EstagioTef(9);
            if (total == 10)
                Estagio10();
            DesvincularEstacao();
            core::MensagensOperador().FecharStatus();
        } catch (const platform::EAbort&) {
            Falhar(QStringLiteral("Operação interrompida"), TFalha::Comum);
        } catch (const nfe::ENfeSemRespostaException& erro) {
            Falhar(core::ExceptionMessage(erro), TFalha::SemResposta);
        } catch (const nfe::EnfeDenegadaException& erro) {
            Falhar(core::ExceptionMessage(erro), TFalha::Denegada);
        } catch (const std::exception& erro) {
            // A database error reaches the operator as a sentence; the engine's text is logged.
            log->Error(core::ExceptionMessage(erro));
            Falhar(platform::MensagemParaOperador(erro), TFalha::Comum);
        }
        Sucesso();
    }

    void Sucesso()
    {
        // The receipts after the stages; a sale that needs none asks nothing of the printing.
        if (ComprovantesFechamento(ctx, alternativo, temServicos).Algum()) {
            // The sale is stored, issued and posted: a receipt that cannot be printed is told and
            // reprinted later, never left holding a finished sale on the screen and in its file.
            try {
                TFechamentoEmCurso emCurso = EmCurso();
                servicos.ImprimirComprovantesFechamento(emCurso);
            } catch (const std::exception& erro) {
                log->LogException(erro);
                MensagemErroVenda(core::ExceptionMessage(erro), QStringLiteral("Caixa"));
            }
        }
        tela.CursorOcupado(false);
        tela.Pausa(f.m_pausaFinal);
        ctx.gravacao.ApagarArquivoRecuperacao();
        log->Debug(QStringLiteral("Fechamento da venda: Emissão do cupom concluída com sucesso"));
        ctx.controlador.SetOperacao(TOperacao::opNenhuma);
        // A resumed closing may start past the stage that closed the sale in memory, over a
        // sale rebuilt open from the file: a stored sale must not stay open for the next items.
        if (ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto)
            ctx.venda.Limpar();
        tela.VendaConcluida();
        // SEFAZ answers again: the numbers an earlier closing left with it are settled now,
        // while a cancellation is still in time.
        if (enviado)
            nfe::AcertarEnviosPendentes();
    }
};

TFechamentoVenda::TFechamentoVenda(TContextoVenda& contexto, ITelaFechamentoVenda& tela, ICaixaMovimentosVenda* caixa)
    : m_ctx(contexto), m_tela(tela), m_caixa(caixa)
{
}

TFechamentoVenda::~TFechamentoVenda() = default;

void TFechamentoVenda::FecharVenda()
{
    Executar(false);
}

void TFechamentoVenda::Executar(bool alternativo)
{
    if (!m_caixa || !m_ctx.produtos)
        throw core::EOperacaoInvalida(QStringLiteral("O caixa não está disponível para o fechamento da venda."));
    Impl impl(*this, alternativo);
    impl.Executar();
}

} // namespace salecore
