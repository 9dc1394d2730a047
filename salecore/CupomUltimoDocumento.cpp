/*
 * Turns the stored picking list into an NFC-e in place and sends it. The close key leads to
 * EmitirCupomPeloUltimoDocumento, which locates the document, lets
 * ValidarEmissaoPeloUltimoDocumento refuse it before anything changes, and hands it to Emitir.
 * There the header and lines are rewritten, the receipt is sent, the stock and movement texts
 * follow, and one commit on the default transaction closes the work. Errors up to that commit roll
 * back and reach the caller; a stock or movement failure only lowers a flag, and a print failure
 * is shown to the operator.
 */
#include "salecore/CupomUltimoDocumento.h"

#include <cmath>

#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/ModoOperacao.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/NFCeConfig.h"
#include "data/Sequencias.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/Notas.h"
#include "platform/Database.h"
#include "records/FormasPgto.h"
#include "records/Notas_Items.h"
#include "records/Notas_Pgtos.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/DocumentoVenda.h"
#include "salecore/EstoqueVenda.h"
#include "salecore/ExtratosDocumento.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/ValidacaoCancelamento.h"
#include "salecore/VerificacoesFechamento.h"

namespace salecore {

using core::Variant;

namespace {

// Later stages append their own text to it, so each appended piece starts with a space.
const QString kAguarde = QStringLiteral("Aguarde enquanto a operação é realizada...");

platform::TIBDatabase* Banco()
{
    return data::Connection().GetDatabase();
}

// The document edits, the movement updates and the commit or rollback in Emitir share this
// transaction; only the receipt number is drawn outside it.
platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

// The receipt's number, drawn and committed on a transaction of its own: the request
// carries it to SEFAZ, so it is spent whatever becomes of the issue, never handed out again
// by the rollback of a failed one.
int NumeroNFCeProprio(int serie, int ambiente)
{
    int numero = 0;
    data::ExecutarEmTransacaoPropria(Banco(), {}, [&](platform::TIBTransaction& propria) {
        numero = data::TSequencias::CreateWith(Banco(), &propria)->ProximoNumeroNFCeAmbiente(serie, ambiente, 1);
    });
    return numero;
}

// Totals stored as doubles: a cent's half apart counts as the same amount.
bool MesmoValor(double a, double b)
{
    // 10.00 and 10.004 match, 10.00 and 10.01 do not. An exact comparison would also tell apart
    // totals that differ only in their binary remainder.
    return std::fabs(a - b) < 0.005;
}

} // namespace

TCupomUltimoDocumento::TCupomUltimoDocumento(TContextoVenda& contexto, ITelaCupomUltimoDocumento& tela)
    : m_ctx(contexto), m_tela(tela)
{
}

TCupomUltimoDocumento::~TCupomUltimoDocumento() = default;

// ---- the close key ------------------------------------------------------------------------

void TCupomUltimoDocumento::TeclaFecharSemVenda()
{
    ControladorVenda& c = m_ctx.controlador;
    const TSituacaoCupomUltimo s = m_tela.SituacaoCupomUltimo();
    TUltimoCupom ultimo;
    // The order of the tests matters: ObterUltimoCupom fills `ultimo`, so its fields are read only
    // after it has returned true. GravarCabecalho stores finCupom "1" for an ordinary sale and "3"
    // for an alternative one, so the latter is refused here.
    if (!s.permiteEmissaoRomaneio || !c.ModoEmissao() || !ObterUltimoCupom(s.numeroCaixa, ultimo) ||
        ultimo.finCupom.trimmed() != QLatin1String("1") ||
        ultimo.modelo.trimmed() != core::TModelosDocFiscal::Romaneio()) {
        c.MostrarMensagemTeclado(kMsgSemVendaEmAndamento);
        return;
    }
    // A "no" leaves by exception, so the issue below runs only after a "yes".
    if (!core::MensagensOperador().Perguntar(kPerguntaEmitirCupomUltimo, kTituloEmitirCupomUltimo))
        throw core::ERecNotFoundError(kMsgUltimoDocumentoNaoLocalizado);
    core::Logger()->Debug(QStringLiteral("Processando tecla Ctrl+F9 - Emitindo cupom fiscal via 00"));
    // The controller holds the busy flag while the key runs.
    EmitirCupomPeloUltimoDocumento(ultimo.id);
}

// ---- the receipt --------------------------------------------------------------------------

void TCupomUltimoDocumento::EmitirCupomPeloUltimoDocumento(int notaId)
{
    // Restores the screen when EmitirCupomPeloUltimoDocumento ends, by return or by exception. It
    // is created before the cursor and status window change, so a refusal at the first check is
    // covered too. Errors are logged inside the destructor because one escaping it would terminate
    // the program.
    struct Encerrar
    {
        TCupomUltimoDocumento& u;
        ~Encerrar()
        {
            try {
                core::MensagensOperador().FecharStatus();
                u.m_tela.CursorOcupado(false);
                u.m_tela.PrepararTela();
                u.m_ctx.controlador.SetOperacao(TOperacao::opNenhuma);
                u.m_tela.IniciarTimer2();
            } catch (const std::exception& erro) {
                core::Logger()->LogException(erro);
            }
        }
    } encerrar{*this};

    m_tela.CursorOcupado(true);
    core::MensagensOperador().AbrirStatus(kAguarde);
    m_tela.MostrarAvisoFechamento(QStringLiteral("Emitindo cupom..."));
    core::Logger()->DebugFmt(QStringLiteral("Emitindo cupom fiscal pelo ultimo documento: Localizando registro no "
                                            "banco de dados... NotaId = %d"),
                             {notaId});
    core::MensagensOperador().TextoStatus(kAguarde + QStringLiteral(" Analisando os dados"));

    // Opened on the default transaction, so the rollback in Emitir reaches the edits made through
    // it.
    nfe::TNotas documentos(Banco(), Transacao());
    if (!documentos.Localizar(Variant(notaId)))
        throw core::ERecNotFoundError(core::Format(kMsgDocumentoUltimoNaoLocalizado, notaId));
    ValidarEmissaoPeloUltimoDocumento(documentos);
    Emitir(documentos, notaId);
}

// The order of the checks decides the message: a cancelled receipt is reported as cancelled, not
// as already issued, because the status is looked at before the model. Nothing is written here, so
// a refusal needs no rollback.
void TCupomUltimoDocumento::ValidarEmissaoPeloUltimoDocumento(nfe::TNotas& documentos)
{
    const int id = documentos.GetID();
    const QString status = documentos.GetAStatus().trimmed();
    if (status == core::TStatusDocFiscal::Cancelado() || status == core::TStatusDocFiscal::CanceladoExtemporaneo())
        throw core::ERecNotFoundError(core::Format(kMsgDocumentoUltimoCancelado, id));
    if (documentos.GetModelo().trimmed() != core::TModelosDocFiscal::Romaneio())
        throw core::Exception(kMsgCupomJaEmitidoUltimo);
    if (status != core::TStatusDocFiscal::Regular() && status != core::TStatusDocFiscal::RegularExtemporaneo())
        throw core::Exception(kMsgDocumentoNaoAutorizadoUltimo);
    VerificarEnderecoConsumidor(m_ctx.dados);

    if (!m_consultaEmitidos) {
        m_consultaEmitidos = data::Connection().GetLookupSession()->NewConsulta();
        m_consultaEmitidos->SetSQL({QStringLiteral("select n.id, n.valor_contabil  from notas n where n.cupom_id = "
                                                   ":cupom_id and n.astatus in ('E','T')")});
    }
    data::IConsulta& q = *m_consultaEmitidos;
    // An exception in an earlier run may have left the kept query open, so it is closed before the
    // new id is bound.
    q.Close();
    q.ParamByName(QStringLiteral("cupom_id")).SetValue(Variant(id));
    q.Open();
    const double valor = documentos.GetValorContabil();
    for (; !q.GetEof(); q.Next()) {
        const platform::TField& campo = q.FieldByName(QStringLiteral("VALOR_CONTABIL"));
        // Being linked is not enough to refuse; the amount must match too. For a picking list of
        // 50.00, a linked document of 30.00 lets the issue go on and one of 50.00 stops it. A Null
        // amount matches nothing.
        if (!campo.IsNull() && MesmoValor(campo.AsFloat(), valor)) {
            q.Close();
            throw core::Exception(kMsgDocumentoJaEmitidoUltimo);
        }
    }
    q.Close();
}

void TCupomUltimoDocumento::Emitir(nfe::TNotas& documentos, int notaId)
{
    auto log = core::Logger();
    // Read once, so the mode tested here is the one the receipt is printed with.
    const int modo = m_tela.SituacaoCupomUltimo().modoOperacao;
    // Outside the NFC-e mode nothing would be issued: no receipt to print, no stock to take.
    if (modo != core::moNFCe)
        throw core::EOperacaoInvalida(kMsgCupomUltimoSoNFCe);

    log->Debug(QStringLiteral("Emitindo cupom fiscal pelo ultimo documento: modificando o setor..."));
    bool falhaMovimentos = false;
    try {
        core::MensagensOperador().TextoStatus(kAguarde + QStringLiteral(" atualizando os dados do documento"));
        AtualizarDocumento(documentos);
        documentos.EnviarNFe(notaId, true);
        // Located again after the sending, so the access key and the document number used below
        // come from the stored row.
        if (!documentos.Localizar(Variant(notaId)))
            throw core::ERecNotFoundError(core::Format(kMsgDocumentoUltimoNaoLocalizado, notaId));
        m_ctx.dados.chaveAcesso = documentos.GetChaveAcesso().toString();
        // Reports failure by its result instead of throwing, since an exception here would roll
        // back a receipt already sent.
        falhaMovimentos = !AtualizarMovimentos(documentos, notaId);
        Transacao()->CommitRetaining();
    } catch (...) {
        // A failing rollback is only logged, so the `throw` below still passes on the error that
        // stopped the issue.
        try {
            Transacao()->RollbackRetaining();
        } catch (const std::exception& erro) {
            log->LogException(erro);
        }
        throw;
    }
    // Issued and committed: the picking list no longer waits for its coupon.
    m_tela.RemoverRomaneioPendente(notaId);

    // Both dialogs come after the commit, so no pending change waits for the operator's answer.
    if (falhaMovimentos)
        AvisoVenda(kMsgErroEstoqueCupomUltimo, kTituloErroEstoqueCupomUltimo);
    if (core::MensagensOperador().Perguntar(kPerguntaImprimirCupomUltimo, kTituloImprimirCupomUltimo))
        Imprimir(notaId, modo);
}

void TCupomUltimoDocumento::AtualizarDocumento(nfe::TNotas& documentos)
{
    const auto [cstIbs, classeIbs] = TDocumentoVenda::ClassesIbsCbsTipoNota();
    data::TNFCeConfig& nfce = data::Config().GetNFCeConfig();
    const int serie = nfce.GetSerie();
    const int ambiente = nfce.GetAmbiente();

    documentos.Edit();
    documentos.SetSerie(core::Format(QStringLiteral("%.3d"), serie));
    documentos.SetEspecie(QStringLiteral("C"));
    documentos.SetModelo(core::TModelosDocFiscal::NFCe());
    documentos.SetAmbiente(Variant(ambiente));
    // GravarCabecalho may have stored the picking list under sector 1001; as an NFC-e it takes
    // sector 1, the same a direct NFC-e sale gets.
    documentos.SetSetorID(Variant(1));
    // A number an earlier try left with SEFAZ is the one this try settles and keeps.
    const int pendente = nfe::NumeroEnvioPendente(Banco(), documentos.GetID());
    // Zero or less means no pending number, and only then is a new one drawn. Number 42 is stored
    // as "000000042".
    const int numero = pendente > 0 ? pendente : NumeroNFCeProprio(serie, ambiente);
    documentos.SetDocumento(core::Format(QStringLiteral("%.9d"), numero));
    documentos.SetAStatus(core::TStatusDocFiscal::Regular());
    documentos.Save();

    // Each line saved before the issue, which reads the stored document.
    const bool classes = TDocumentoVenda::EnviarClassesIbsCbs(documentos.GetAmbiente(), documentos.GetModelo());
    records::TNotas_Items& itens = documentos.Items();
    for (itens.First(); itens.NotEof(); itens.Next()) {
        itens.Edit();
        // With the tags switched off the lines keep the classes they had. The calculation below
        // runs either way, because it checks each line's CST itself.
        if (classes) {
            itens.SetCstIbsCbs(cstIbs);
            itens.SetClassTribIbsCbs(classeIbs);
        }
        TDocumentoVenda::CalcularValoresIbsCbs(itens);
        itens.Save();
    }
}

// The first error ends the remaining steps and yields false, and Emitir commits all the same. The
// stock comes first, so the text update also reaches movement rows that step may add for this id.
bool TCupomUltimoDocumento::AtualizarMovimentos(nfe::TNotas& documentos, int notaId)
{
    try {
        BaixarEstoqueUltimoDocumento(documentos);
        const QString documento = documentos.GetDocumento();
        data::ExecutarComando(Banco(), Transacao(),
                              QStringLiteral("update movestoq set aobservacao = :aobservacao where anumnota = :nota_id"),
                              {{QStringLiteral("aobservacao"), Variant(core::Format(QStringLiteral("VDA %s"), documento))},
                               {QStringLiteral("nota_id"), Variant(notaId)}});
        records::TFormasPgto formas;
        records::TNotas_Pgtos& pagamentos = documentos.Pgtos();
        for (pagamentos.First(); pagamentos.NotEof(); pagamentos.Next()) {
            const QString codigo = pagamentos.GetPgtoID();
            // Payment forms that are not found, or that have GetDoSistema other than 0, keep their
            // till text. The others get "CF", the number and the form's description, such as "CF
            // 000000042" before it.
            if (!formas.Localizar(Variant(codigo)) || formas.GetDoSistema() != 0)
                continue;
            data::ExecutarComando(
                Banco(), Transacao(),
                QStringLiteral("update movcaixa set descricao = :descricao where nota_id = :nota_id and pagamento = "
                               ":pagamento"),
                {{QStringLiteral("descricao"),
                  Variant(core::Format(QStringLiteral("CF %s %s"), documento, formas.GetDescricao()))},
                 {QStringLiteral("nota_id"), Variant(notaId)},
                 {QStringLiteral("pagamento"), Variant(codigo)}});
        }
        return true;
    } catch (const std::exception& erro) {
        core::Logger()->LogException(erro);
        return false;
    }
}

// The receipt is already committed when this runs, so a printing error stops here and does not
// reach the caller as a failed issue.
void TCupomUltimoDocumento::Imprimir(int notaId, int modoOperacao)
{
    try {
        ImprimirCupom(notaId, modoOperacao, 0);
    } catch (const std::exception& erro) {
        const QString mensagem = QString::fromUtf8(erro.what());
        core::Logger()->Error(mensagem);
        // Closed before the message is shown; Encerrar calls it again when the issue ends.
        core::MensagensOperador().FecharStatus();
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, kMsgErroImpressaoCupomUltimo + mensagem,
                                          kTituloErroImpressaoCupomUltimo);
    }
}

} // namespace salecore
