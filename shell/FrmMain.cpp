// The till's options menu.
#include "shell/FrmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/VXExceptions.h"
#include "core/CodeTables.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/DeviceConfig.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "salecore/ExtratosDocumento.h"
#include "sale/FrmVenda.h"
#include "shell/Autorizacao.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/Login.h"
#include "shell/PendenciasNFCe.h"
#include "shell/SistemaPDV.h"
#include "ui/DlgGeneric.h"
#include "ui/DlgMsgOperador.h"
#include "ui/InputFilter.h"
#include "ui/MessageBoxes.h"
#include "ui/StatusDialog.h"

namespace shell {

namespace {

// Decides what Rodar does before the action runs: Protegida goes through ExigirPermissao, Logada
// just writes a log line, Livre does neither. Cancelar Cupom is listed as Livre although its row
// names a permission, because CancelarCupom checks that permission itself.
enum class TTipoAcao { Protegida, Logada, Livre };

// One row of the menu. The constructor builds the button, its object name and its hint from it,
// and Rodar takes the permission, the log name and the busy handling from the same row.
struct TDefAcao
{
    // The number typed after the slash, and also the key of m_botoes and of the registered
    // actions. Def returns the first match, so it has to be unique in kAcoes.
    int numero;
    const char16_t* legenda;
    const char16_t* permissao; // empty: none
    const char16_t* handler;   // the name its log lines carry
    TTipoAcao tipo;
    bool ocupa;                // runs as a busy action
    // Forms the first part of the button's tooltip, which eventFilter also copies into memInfo
    // when the button gets the focus.
    const char16_t* dica;
};

// In button order.
const TDefAcao kAcoes[] = {
    {amAbrirCaixa, u"&1. Abrir Caixa", u"ABRIRCAIXA", u"actAbrirCaixaExecute", TTipoAcao::Protegida, true,
     u"Abre o caixa para as vendas"},
    {amStatusCaixa, u"&2. Status Caixa", u"STATUSCAIXA", u"actStatusCaixaExecute", TTipoAcao::Protegida, true,
     u"Mostra o movimento do caixa"},
    {amSuprimento, u"&3. Lançar Suprimentos", u"FZ_SUPRIMENTO", u"actSuprimentoExecute", TTipoAcao::Protegida, true,
     u"Lança um suprimento de dinheiro no caixa"},
    {amSangria, u"&4. Efetuar Sangria", u"FZ_SANGRIA", u"actSangriaExecute", TTipoAcao::Protegida, true,
     u"Retira dinheiro do caixa"},
    {amFecharCaixa, u"&5. Fechar Caixa", u"FECHARCAIXA", u"actFecharCaixaExecute", TTipoAcao::Protegida, true,
     u"Fecha o caixa"},
    {amConsultarCreditoCliente, u"&6. Consultar Crédito do Cliente", u"CON_CRD_CLI_CX", u"actConsultarCreditoClienteExecute",
     TTipoAcao::Protegida, true, u"Consulta o crédito disponível do cliente"},
    {amConsultarCliente, u"7. Consultar Cliente", u"", u"actConsultarClienteExecute", TTipoAcao::Livre, false,
     u"Pesquisa os clientes"},
    {amFecharMenu, u"&8. Fechar", u"", u"actFecharExecute", TTipoAcao::Livre, false, u"Fecha este menu"},
    {amSairSistema, u"&9. Sair do Sistema", u"", u"actSairExecute", TTipoAcao::Logada, false, u"Encerra o sistema"},
    {amFinalizarEntrega, u"10. Finalizar Entrega", u"FIN_ENTREGAS", u"actFinalizarEntregaExecute", TTipoAcao::Protegida, true,
     u"Finaliza as entregas"},
    {amRecebimentoConta, u"11. Recebimento de Conta", u"REC_CONTAS_CX", u"actRecebimentoContaExecute", TTipoAcao::Protegida, true,
     u"Recebe uma conta do cliente"},
    {amPagamentoConta, u"12. Pagamento de Conta", u"PAG_CONTAS_CX", u"actPagamentoContaExecute", TTipoAcao::Protegida, true,
     u"Paga uma conta"},
    {amLancamentoDespesa, u"13. Lançamento de Despesas", u"LAN_DESPESAS", u"actLanDespesaExecute", TTipoAcao::Protegida, true,
     u"Lança uma despesa paga pelo caixa"},
    {amLancamentoAdiantamento, u"14. Lançamento de Adiantamento", u"LAN_ADIANT_CX", u"actLanAdiantamentoExecute", TTipoAcao::Protegida,
     false, u"Lança um adiantamento do cliente"},
    {amRessarcimento, u"15. Ressarcimento", u"LAN_RESSAR_CX", u"actLanRessarcimentoExecute", TTipoAcao::Protegida, false,
     u"Lança um ressarcimento ao cliente"},
    {amRecebimentoContasEmLote, u"16. Recebimento de Contas em Lote", u"REC_CONTAS_CX", u"actRecebimentoContasEmLoteExecute",
     TTipoAcao::Protegida, true, u"Recebe várias contas do cliente de uma vez"},
    {amEmitirCupomRomaneio, u"17. Emitir CF Pelo Romaneio", u"", u"actEmitirCfRomaneio", TTipoAcao::Logada, false,
     u"Emite o cupom fiscal de um romaneio pendente"},
    {amReimprimirCupom, u"90. Re-impressão Cupom", u"", u"actReimprimirCupomExecute", TTipoAcao::Logada, false,
     u"Imprime de novo um documento emitido"},
    {amReimprimirFechamento, u"91. Reimpressão do Relatório de Fechamento", u"REL_FECHA_CX", u"actReimprimirRelFechamentoExecute",
     TTipoAcao::Protegida, false, u"Imprime de novo o relatório de fechamento do caixa"},
    {amBloquearCaixa, u"92. Bloquear Caixa", u"", u"actBloquearExecute", TTipoAcao::Logada, true,
     u"Bloqueia ou libera o caixa"},
    {amTefAdmin, u"93. TEF Admin", u"", u"actTEFAdminExecute", TTipoAcao::Logada, true,
     u"Funções administrativas do TEF"},
    {amEntradaOperador, u"94. Entrada de Operador", u"FZ_ENT_OPERADOR", u"actEntradaOperadorExecute", TTipoAcao::Protegida, true,
     u"Registra a entrada de um operador"},
    {amSaidaOperador, u"95. Saída de Operador", u"", u"actSaidaOperadorExecute", TTipoAcao::Logada, true,
     u"Registra a saída do operador"},
    {amCancelarCupom, u"98. Cancelar Cupom", u"CANCELARCUPOM", u"actCancelarCupomExecute", TTipoAcao::Livre, false,
     u"Cancela um documento emitido"},
    {amConfiguracoes, u"99. Configurações", u"CONFIG_CAIXA", u"actConfiguracoesExecute", TTipoAcao::Protegida, true,
     u"Configurações do caixa"},
};

// Linear search by action number, null when the number is not in kAcoes. ExecutarAcao tests for
// null first, which is why Rodar, ExigirPermissao and LogSolicitacao can dereference the result
// without a test of their own.
const TDefAcao* Def(int numero)
{
    for (const TDefAcao& a : kAcoes)
        if (a.numero == numero)
            return &a;
    return nullptr;
}

// Reads up to the terminating zero, so the table's literals need no length. An empty literal gives
// an empty string.
QString Q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// The registered action of the number, or an empty one.
TAcaoMenuCaixa AcaoRegistrada(int numero)
{
    // The service is optional: when nobody provides the map, or the map lacks the number, the
    // caller gets an empty action, which converts to false.
    const auto acoes = core::ServicoOpcional(kAcoesMenuCaixa);
    if (!acoes)
        return {};
    const auto it = acoes->find(numero);
    return it != acoes->end() ? it->second : TAcaoMenuCaixa();
}

// Takes the title first and the text second, the reverse of the order Mostrar expects.
void Informar(const QString& titulo, const QString& texto)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, texto, titulo);
}

void Relatar(const std::exception& e)
{
    // EAbort ends an action quietly, so it has to be tested before anything is logged or shown.
    if (dynamic_cast<const platform::EAbort*>(&e))
        return;
    core::Logger()->Error(core::ExceptionMessage(e));
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, core::ExceptionMessage(e), kTituloAplicacao,
                                      core::TFormaMensagem::Operador);
}

// The tests run from left to right: without a user service, or with no current user, the answer is
// false and the permissions are not consulted.
bool UsuarioAtualPode(const QString& permissao)
{
    const auto usuarios = data::Usuarios();
    return usuarios && data::CodigoUsuarioAtual() && usuarios->GetPermissoes().PodeAcessar(permissao);
}

// Prepares a query on the default session and starts the default transaction if it is inactive.
// The query comes back unopened: the caller sets the parameters and then calls Open.
data::IConsultaPtr Consulta(const QString& sql)
{
    data::TConnection& conexao = data::Connection();
    data::IniciarSeInativa(conexao.GetDefaultTransaction());
    data::IConsultaPtr q = conexao.GetDefaultSession()->NewConsulta();
    q->SetSQL(QStringList{sql});
    return q;
}

// The sale screen itself.
class MenuTelaVenda : public IMenuTelaVenda
{
public:
    explicit MenuTelaVenda(sale::TfrmVenda& tela)
        : m_tela(&tela)
    {
    }
    bool DocumentoAberto() const override { return m_tela && m_tela->DocumentoAberto(); }
    void EfetuarCancelamento(int notaId, int flags) override
    {
        if (m_tela)
            m_tela->Cancelamento().EfetuarCancelamento(notaId, flags);
    }
    void SetUsuarioResponsavel(int codUsuario) override
    {
        if (m_tela)
            m_tela->Controlador().SetUsuarioResponsavel(codUsuario);
    }
    void AtualizarStatus() override
    {
        if (m_tela)
            m_tela->AtualizarStatus();
    }

private:
    // QPointer turns null when the sale form is destroyed. From then on DocumentoAberto answers
    // false and the other calls do nothing, instead of reaching a dead form.
    QPointer<sale::TfrmVenda> m_tela;
};

// Any other sale screen: only whether a sale is open.
class MenuTelaGenerica : public IMenuTelaVenda
{
public:
    explicit MenuTelaGenerica(sale::ITelaVenda* tela)
        : m_tela(tela)
    {
    }
    bool DocumentoAberto() const override { return m_tela && m_tela->DocumentoAberto(); }
    void EfetuarCancelamento(int, int) override
    {
        // This screen type has no cancellation to offer. The exception climbs to ExecutarAcao,
        // which has Relatar log it and show it to the operator.
        throw core::EOperacaoInvalida(core::Format(kMsgAcaoMenuIndisponivel, QStringLiteral("98. Cancelar Cupom")));
    }
    void SetUsuarioResponsavel(int) override {}
    // Does nothing on purpose: AtualizarAcoes calls it for whichever screen is attached, so it
    // must not raise.
    void AtualizarStatus() override {}

private:
    // Not owned, and may be null when the menu is opened without a sale screen; DocumentoAberto
    // then answers false. The screen has to outlive this adapter.
    sale::ITelaVenda* m_tela;
};

} // namespace

// Picks the adapter by the dynamic type of the screen. A null pointer fails the cast as well and
// ends in the generic adapter, which accepts null.
std::unique_ptr<IMenuTelaVenda> CriarMenuTelaVenda(sale::ITelaVenda* tela)
{
    if (auto* frm = dynamic_cast<sale::TfrmVenda*>(tela))
        return std::make_unique<MenuTelaVenda>(*frm);
    return std::make_unique<MenuTelaGenerica>(tela);
}

// Pure rule table shared by AtualizarAcoes, which greys the buttons, and ExecutarAcao, which
// guards the run, so a typed command obeys the same rules as a click. Example: till open but
// blocked, no sale, not busy: 2 to 6 are off because livre is false, while 7, 92, 94 and 95 stay
// on.
bool AcaoMenuHabilitada(int numero, const TCondicoesMenuCaixa& c)
{
    // No open sale, no block by the user and no action running; the open and expired states are
    // tested case by case below.
    const bool livre = !c.venda && !c.bloqueado && !c.ocupado;
    switch (numero) {
    case amAbrirCaixa:
        return !c.aberto && livre;
    case amStatusCaixa: case amSuprimento: case amSangria: case amFecharCaixa: case amConsultarCreditoCliente:
    case amFinalizarEntrega: case amEmitirCupomRomaneio:
        return c.aberto && livre;
    case amRecebimentoConta: case amPagamentoConta: case amLancamentoDespesa: case amLancamentoAdiantamento:
    case amRessarcimento: case amRecebimentoContasEmLote: case amCancelarCupom:
        // These also need a session that has not expired, whereas status, supply, withdrawal and
        // closing above stay available on an expired one, so an expired till can still be closed.
        return c.aberto && !c.vencido && livre;
    case amConsultarCliente:
        // Does not look at bloqueado: the customer search works on a blocked till.
        return c.aberto && !c.venda && !c.ocupado;
    case amBloquearCaixa: case amEntradaOperador: case amSaidaOperador:
        // Must not depend on bloqueado, since action 92 is also the one that releases the till:
        // with livre here a blocked till could not be unblocked from the menu.
        return !c.venda && !c.ocupado;
    case amTefAdmin:
        return c.tefHabilitado && c.aberto && !c.vencido && !c.venda && !c.ocupado;
    case amFecharMenu: case amSairSistema: case amReimprimirCupom: case amReimprimirFechamento: case amConfiguracoes:
        // Enabled in every state, even during a sale or while another action is busy.
        return true;
    default:
        // A row added to kAcoes without a case here gets a button that stays disabled and a
        // command that does nothing.
        return false;
    }
}

const std::vector<int>& NumerosAcoesMenu()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order is that of the buttons, not necessarily numeric.
    static const std::vector<int> numeros = [] {
        std::vector<int> v;
        for (const TDefAcao& a : kAcoes)
            v.push_back(a.numero);
        return v;
    }();
    return numeros;
}

// Only number 92 has a caption that follows the state. The others come from the table with their
// '&' shortcut mark still in place, and an unknown number gives an empty text.
QString LegendaAcaoMenu(int numero, bool bloqueado)
{
    if (numero == amBloquearCaixa)
        return bloqueado ? QStringLiteral("92. Liberar Caixa") : QStringLiteral("92. Bloquear Caixa");
    const TDefAcao* def = Def(numero);
    return def ? Q(def->legenda) : QString();
}

bool AcaoMenuCaixaRegistrada(int numero)
{
    // A number registered with an empty action counts as not registered, the same as a number
    // absent from the map.
    return static_cast<bool>(AcaoRegistrada(numero));
}

// One delivery in status A, E or D is enough for the delivery flags. Example: "F" and "A " give
// kFlagsCancelamentoCupomEntrega, because the text is trimmed before comparing; "F" and "C", or an
// empty list, give kFlagsCancelamentoCupom.
int FlagsCancelamentoCupom(const QStringList& statusEntregas)
{
    for (const QString& s : statusEntregas) {
        const QString st = s.trimmed();
        if (st == u"A" || st == u"E" || st == u"D")
            return kFlagsCancelamentoCupomEntrega;
    }
    return kFlagsCancelamentoCupom;
}

int FlagsCancelamentoCupomNota(int notaId)
{
    // The inner join returns no row for a document without deliveries, so the list stays empty and
    // the plain flags result.
    data::IConsultaPtr q = Consulta(QStringLiteral(
        "select status from entregas e inner join notas n on (e.nota_id = n.id) where n.id = :nota_id"));
    q->ParamByName(QStringLiteral("nota_id")).SetValue(core::Variant(notaId));
    q->Open();
    QStringList status;
    // A document may have had more than one delivery: any still out keeps the till movements.
    for (; !q->GetEof(); q->Next())
        status << q->FieldByName(QStringLiteral("status")).AsString();
    return FlagsCancelamentoCupom(status);
}

// The communication type is looked at first, and the model matters only for types 0 to 2. Example:
// type 1 with the NFC-e model gives ExtratoNFCe, type 3 gives DANFE whatever the model, and 4 or
// -1 gives Pdf.
TRotaReimpressao RotaReimpressao(int tipoComunicacao, const QString& modelo)
{
    if (tipoComunicacao >= 0 && tipoComunicacao <= 2) {
        if (modelo == core::TModelosDocFiscal::CFe())
            return TRotaReimpressao::CupomCFe;
        if (modelo == core::TModelosDocFiscal::NFCe())
            return TRotaReimpressao::ExtratoNFCe;
        if (modelo == core::TModelosDocFiscal::Romaneio())
            return TRotaReimpressao::ExtratoRomaneio;
        // A model outside the three above has no printout on these types; ReimprimirCupom then
        // prints no copy of the document.
        return TRotaReimpressao::Nenhuma;
    }
    if (tipoComunicacao == 3)
        return TRotaReimpressao::DANFE;
    return TRotaReimpressao::Pdf;
}

// Counts the till's deliveries whose status is neither C nor F. A null status is not counted,
// because NOT IN yields unknown for it in SQL.
int QtdeEntregasPendentes(int numeroCaixa)
{
    data::IConsultaPtr q = Consulta(
        QStringLiteral("select count(*) qtd from entregas where status not in ('C','F') and caixa_id = :caixa_id"));
    q->ParamByName(QStringLiteral("caixa_id")).SetValue(core::Variant(numeroCaixa));
    q->Open();
    // A count without grouping returns one row even when nothing matches, so the field can be read
    // without testing for the end.
    return q->FieldByName(QStringLiteral("qtd")).AsInteger();
}

int QtdeCuponsPendentes(int numeroCaixa)
{
    // The joins repeat a note once per matching item, hence count(distinct): a note with three
    // items in stock counts as 1. One item with enough stock is sufficient for the note to count.
    // The left join together with "c.cupom_id is null" keeps the notes to which no other note
    // points through cupom_id.
    data::IConsultaPtr q = Consulta(QStringLiteral(
        "select count(distinct r.id) qtd from notas r "
        "inner join notas_items i on (r.id = i.nota_id) "
        "inner join produtos_estoque e on (i.acodproduto = e.acodproduto and r.acodempresa = e.acodempresa "
        "and e.setor_id = 1) "
        "left join notas c on (c.cupom_id = r.id) "
        "where r.sestacao = :estacao_id and r.modelo = :modelo and c.cupom_id is null and r.tipo = 'S' "
        "and r.fin_cupom = '1' and r.serie = 'F' and e.nestoqatual >= i.nqtde "
        "and r.astatus in (:regular, :extemporaneo)"));
    // The station column is compared with the till number, so the caller's numeroCaixa serves as
    // the station id here.
    q->ParamByName(QStringLiteral("estacao_id")).SetValue(core::Variant(numeroCaixa));
    q->ParamByName(QStringLiteral("modelo")).SetValue(core::Variant(core::TModelosDocFiscal::Romaneio()));
    q->ParamByName(QStringLiteral("regular")).SetValue(core::Variant(core::TStatusDocFiscal::Regular()));
    q->ParamByName(QStringLiteral("extemporaneo"))
        .SetValue(core::Variant(core::TStatusDocFiscal::RegularExtemporaneo()));
    q->Open();
    return q->FieldByName(QStringLiteral("qtd")).AsInteger();
}

// ---- the form ----

TfrmMain::TfrmMain(IMenuTelaVenda& tela, QWidget* parent)
    : QDialog(parent)
    , m_tela(tela)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaptionMenu);
    // Only the system menu icon: no minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    new ui::TWindowDragger(this);

    auto* raiz = new QVBoxLayout(this);
    lblTitulo = new QLabel(kTituloMenu, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
    raiz->addWidget(lblTitulo);

    grpOpcoes1 = new QGroupBox(this);
    grpOpcoes1->setObjectName(QStringLiteral("grpOpcoes1"));
    auto* grade = new QGridLayout(grpOpcoes1);
    // Rounds up so that an odd count leaves the extra button in the first column. With the 25 rows
    // of the table this is (25 + 1) / 2 = 13: indexes 0 to 12 fill column 0, and index 13 starts
    // column 1 at row 0.
    const int linhas = (static_cast<int>(std::size(kAcoes)) + 1) / 2;
    int i = 0;
    for (const TDefAcao& a : kAcoes) {
        auto* botao = new QPushButton(Q(a.legenda), grpOpcoes1);
        const QString nome = Q(a.handler);
        // Drops the "act" prefix and the "Execute" suffix, 3 + 7 = 10 characters.
        // "actAbrirCaixaExecute" has 20 characters, so mid(3, 10) gives "AbrirCaixa" and the name
        // btnAbrirCaixa. A handler without the suffix, such as actEmitirCfRomaneio, keeps all that
        // follows "act", since -1 means up to the end.
        botao->setObjectName(QStringLiteral("btn") + nome.mid(3, nome.endsWith(u"Execute") ? nome.size() - 10 : -1));
        botao->setFlat(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one of them.
        botao->setAutoDefault(false);
        botao->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 8px;"));
        const QString comando = QStringLiteral("tecle / (barra), o número %1 e <Enter>").arg(a.numero);
        botao->setToolTip(Q(a.dica) + QStringLiteral("\r\n\r\nACESSO VIA COMANDO: ") + comando);
        // Lets eventFilter see the button receive the focus and show its hint in memInfo.
        botao->installEventFilter(this);
        const int numero = a.numero;
        connect(botao, &QPushButton::clicked, this, [this, numero] { ExecutarAcao(numero); });
        grade->addWidget(botao, i % linhas, i / linhas);
        m_botoes[a.numero] = botao;
        ++i;
    }
    raiz->addWidget(grpOpcoes1);

    memInfo = new QPlainTextEdit(this);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setReadOnly(true);
    memInfo->setFixedHeight(70);
    // Keeps the Tab key moving among the buttons; command mode gives the field the focus by code.
    memInfo->setFocusPolicy(Qt::ClickFocus);
    raiz->addWidget(memInfo);

    // The positions follow m_modo: 0 is normal mode, 1 is command entry. TeclaPrevia feeds keys to
    // the second filter alone.
    m_filtros[0] = new ui::TNullInputFilter(this);
    // The range reaches 99, the highest number in kAcoes.
    m_filtros[1] = new ui::TInputIntegerNumberFilter(0, 99, this);
    connect(m_filtros[1]->Buffer(), &ui::TInputBuffer::OnChange, this,
            [this](ui::TInputBuffer*, const QString& texto) {
                // Outside command mode changes to the buffer are ignored. SairModoComando relies
                // on this: it sets m_modo to 0 before clearing the buffer, so the waiting prompt
                // does not come back.
                if (m_modo == 1)
                    MostrarDica(texto.isEmpty() ? kAguardandoComando : texto);
            });
    connect(m_filtros[1], &ui::TInputFilter::OnSubmit, this,
            [this](ui::TInputFilter*, const QString& texto) { ComandoSubmetido(texto); });
    connect(m_filtros[1], &ui::TInputFilter::OnCancel, this, [this](ui::TInputFilter*) { SairModoComando(); });

    m_preview = std::make_unique<ui::TKeyPreview>(this, [this](QKeyEvent* e) { return TeclaPrevia(e); });

    // Read once per menu, so a changed setting takes effect when the menu is next created. Without
    // a local configuration the built-in default applies.
    if (const auto estacao = data::LocalConfig())
        m_codigoServico = estacao->ReadString(kCfgCodigoServicoFabricante, kCodigoServicoFabricantePadrao);
    else
        m_codigoServico = kCodigoServicoFabricantePadrao;
}

TfrmMain::~TfrmMain() = default;

// Null when no button carries the number, so callers have to test the result.
QPushButton* TfrmMain::Botao(int numero) const
{
    const auto it = m_botoes.find(numero);
    return it == m_botoes.end() ? nullptr : it->second;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A menu shown again starts outside command entry, even if it was hidden in the middle of a
    // command.
    m_modo = 0;
    AtualizarAcoes();
    ui::CenterOnScreen(this);
}

// Takes a fresh snapshot on each call. When there is no till object the three till fields keep the
// defaults of TCondicoesMenuCaixa.
TCondicoesMenuCaixa TfrmMain::Condicoes() const
{
    TCondicoesMenuCaixa c;
    if (salecore::ExisteCaixa()) {
        c.aberto = salecore::Caixa().GetCaixaAberto();
        c.bloqueado = salecore::Caixa().GetBloqueadoPorUsuario();
        c.vencido = SistemaPDV().SessaoCaixaVencida();
    }
    c.venda = m_tela.DocumentoAberto();
    c.ocupado = m_ocupado;
    // Config() is reached only after ConfigCreated() has confirmed that it exists.
    c.tefHabilitado = data::ConfigCreated() && data::Config().GetTefHabilitado();
    return c;
}

// Has to be called again after whatever changes the conditions; Rodar does so on entering and on
// leaving a busy action. It also refreshes the sale screen's status.
void TfrmMain::AtualizarAcoes()
{
    const TCondicoesMenuCaixa c = Condicoes();
    for (auto& [numero, botao] : m_botoes)
        botao->setEnabled(AcaoMenuHabilitada(numero, c));
    m_tela.AtualizarStatus();
    m_botoes[amBloquearCaixa]->setText(LegendaAcaoMenu(amBloquearCaixa, c.bloqueado));
}

void TfrmMain::MostrarDica(const QString& texto)
{
    memInfo->setPlainText(texto);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The hint of the focused button, while no command is being typed.
    if (event->type() == QEvent::FocusIn && m_modo == 0)
        if (auto* botao = qobject_cast<QPushButton*>(watched))
            MostrarDica(botao->toolTip());
    // The filter only observes: the focus event goes on to the button as usual.
    return QDialog::eventFilter(watched, event);
}

// Sees the keys ahead of the focused widget. True means the key has been dealt with here; false
// leaves it to the buttons, which need the arrows, Space and shortcuts in normal mode.
bool TfrmMain::TeclaPrevia(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The keypad flag is removed so that digits and Enter from the numeric keypad count as
    // unmodified keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int tecla = event->key();
    const QString texto = event->text();
    // Combinations with Ctrl or Alt are left alone, among them the Alt shortcuts that the '&' in
    // the captions creates.
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return false;

    // Runs in both modes and before any return below, so letters and digits are collected even
    // when they also belong to a command.
    for (const QChar c : texto)
        if (c.isLetterOrNumber())
            AcrescentarLetra(c);

    if (tecla == Qt::Key_Escape) {
        // Esc also restarts the collection of letters. The first Esc during command entry goes
        // back to the buttons; in normal mode it closes the menu.
        m_letras.clear();
        if (m_modo == 1)
            SairModoComando();
        else
            reject();
        return true;
    }
    // The slash is recognised by its Qt key or by either of two native key codes.
    const bool barra = tecla == Qt::Key_Slash || event->nativeVirtualKey() == 193 ||
                       event->nativeVirtualKey() == 47;
    if (m_modo == 0) {
        if (barra && mods == Qt::NoModifier) {
            EntrarModoComando();
            return true;
        }
        return false;
    }
    // Command entry: the filter takes digits, Backspace and Enter.
    if (barra)
        return true;
    // Stays null for keys without a single character, such as the arrows, which are then swallowed
    // without reaching the filter. Example: slash, 9, 2 and Enter pass '9', '2' and 13 to the
    // filter, whose OnSubmit leads to ExecutarAcao(92).
    QChar c;
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
        c = QChar(13);
    else if (tecla == Qt::Key_Backspace)
        c = QChar(8);
    else if (texto.size() == 1)
        c = texto.at(0);
    if (!c.isNull())
        m_filtros[1]->ProcessKey(c);
    // During command entry each key that gets this far is consumed, so none of them moves the
    // focus or presses a button.
    return true;
}

// Compares everything collected so far with the service code, matching case. One wrong character
// therefore spoils the sequence until Esc clears it. With a code of 4 characters, m_letras stops
// growing at 5. An empty code turns the check off.
void TfrmMain::AcrescentarLetra(QChar c)
{
    if (m_codigoServico.isEmpty())
        return;
    // Once longer than the code the letters can only match after Esc: no need to keep more.
    if (m_letras.size() <= m_codigoServico.size())
        m_letras.append(c);
    if (m_letras != m_codigoServico)
        return;
    m_letras.clear();
    // Makes VerificarFechamento skip the pending coupon check; pending deliveries still hold the
    // closing. It belongs to this menu object, and Executar creates a new one each time.
    m_pendentesPermitidos = true;
    Informar(kTituloPendentesAutorizado, kMsgPendentesAutorizado);
    // Zero stands in for the number when no till object exists, so the use is logged in that case
    // too.
    const int caixa = salecore::ExisteCaixa() ? salecore::Caixa().GetNumeroCaixa() : 0;
    auto log = core::Logger();
    log->Info(core::Format(kLogPendentesAutorizado, caixa));
    log->Info(core::Format(QStringLiteral("Código de serviço do fabricante usado no caixa %.3d pelo usuário %s"),
                           caixa, salecore::NomeUsuarioAtual()));
}

void TfrmMain::EntrarModoComando()
{
    m_modo = 1;
    m_filtros[1]->Buffer()->Clear();
    MostrarDica(kAguardandoComando);
    memInfo->setFocus();
    // Hides the caret, because the typed digits go to the filter's buffer and memInfo merely
    // displays them.
    memInfo->setCursorWidth(0);
}

void TfrmMain::SairModoComando()
{
    // Comes before the buffer is cleared, so the OnChange handler stays silent, and before the
    // focus moves, so eventFilter is back in normal mode.
    m_modo = 0;
    m_filtros[1]->Buffer()->Clear();
    memInfo->setCursorWidth(1);
    // Focuses the first enabled button in table order; m_botoes is ordered by its own key and is
    // not used for the search.
    for (const TDefAcao& a : kAcoes) {
        QPushButton* b = m_botoes[a.numero];
        if (b->isEnabled()) {
            b->setFocus();
            break;
        }
    }
    // Last on purpose: giving a button the focus makes eventFilter write its hint, and this leaves
    // the field empty.
    memInfo->clear();
}

void TfrmMain::ComandoSubmetido(const QString& texto)
{
    bool ok = false;
    const int numero = texto.toInt(&ok);
    // The action runs in normal mode: keys it lets through are not part of a command.
    m_modo = 0;
    // A number the filter accepts but the table lacks, such as 50, runs nothing and shows no
    // message.
    if (ok && Def(numero))
        ExecutarAcao(numero);
    // Actions such as 8 and 9 close the menu, and there is then no button to return the focus to.
    if (isVisible())
        SairModoComando();
}

// Returns false when the number is unknown or disabled, true once the action was attempted, even
// if it failed or was refused. Standard exceptions stop here, since this runs from Qt signal
// handlers and they must not pass into the event loop.
bool TfrmMain::ExecutarAcao(int numero)
{
    // Evaluates the conditions anew instead of trusting the button's state, which dates from the
    // last AtualizarAcoes.
    if (!Def(numero) || !AcaoMenuHabilitada(numero, Condicoes()))
        return false;
    try {
        Rodar(numero);
    } catch (const std::exception& e) {
        Relatar(e);
    }
    return true;
}

// Returns normally when the current user holds the permission or a supervisor approves by
// password; otherwise it raises, and Rodar goes no further. The number must exist in kAcoes.
void TfrmMain::ExigirPermissao(int numero)
{
    const TDefAcao& a = *Def(numero);
    const QString permissao = Q(a.permissao);
    const QString usuario = salecore::NomeUsuarioAtual();
    auto log = core::Logger();
    if (UsuarioAtualPode(permissao)) {
        // The handler name becomes part of the format text, so names in kAcoes must not contain a
        // percent sign.
        log->Debug(core::Format(QStringLiteral("Função ") + Q(a.handler) +
                                    QStringLiteral(" requisitada pelo usuário %s com permissão concedida a função"),
                                usuario));
        return;
    }
    QString aprovador;
    if (!SolicitarSenhaSupervisor(aprovador))
        throw core::ESecurityPolicyError();
    log->Debug(core::Format(QStringLiteral("Função ") + Q(a.handler) +
                                QStringLiteral(" requisitada pelo usuário %s aprovada por senha do usuário %s"),
                            usuario, aprovador));
}

void TfrmMain::LogSolicitacao(int numero)
{
    core::Logger()->Debug(core::Format(
        QStringLiteral("Função ") + Q(Def(numero)->handler) + QStringLiteral(" requisitada pelo usuário %s"),
        salecore::NomeUsuarioAtual()));
}

// Runs one action in a fixed order: closing checks, permission or log line, then the action
// itself, wrapped in the busy state when its row asks for it.
void TfrmMain::Rodar(int numero)
{
    const TDefAcao& a = *Def(numero);
    // Leaves before the common path because the document is chosen first and the permission is
    // asked for afterwards.
    if (numero == amCancelarCupom) {
        CancelarCupom();
        return;
    }
    // Checked ahead of the permission, so no supervisor password is requested for a closing that
    // cannot go on.
    if (numero == amFecharCaixa && !VerificarFechamento())
        return;
    if (a.tipo == TTipoAcao::Protegida)
        ExigirPermissao(numero);
    else if (a.tipo == TTipoAcao::Logada)
        LogSolicitacao(numero);

    // Opening and closing fall back to SistemaPDV only when nothing is registered for them; a
    // registered action takes precedence. Numbers without a case go straight to ChamarRegistrada.
    auto executar = [this, numero] {
        switch (numero) {
        case amFecharMenu:
            reject();
            return;
        case amSairSistema:
            // A result of its own, distinct from the reject of action 8, which tells Executar to
            // close the sale screen once the menu is gone.
            done(kResultadoAbort);
            return;
        case amReimprimirCupom:
            ReimprimirCupom();
            return;
        case amAbrirCaixa:
            if (!AcaoMenuCaixaRegistrada(amAbrirCaixa)) {
                SistemaPDV().AbrirCaixa();
                return;
            }
            break;
        case amFecharCaixa:
            if (!AcaoMenuCaixaRegistrada(amFecharCaixa)) {
                SistemaPDV().FecharCaixa();
                return;
            }
            break;
        default:
            break;
        }
        ChamarRegistrada(numero);
    };
    if (!a.ocupa) {
        executar();
        return;
    }
    // Set before AtualizarAcoes, which reads it through Condicoes to disable the buttons while the
    // action runs.
    m_ocupado = true;
    AtualizarAcoes();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restaurar = [this] {
        m_ocupado = false;
        QApplication::restoreOverrideCursor();
        // Clicks made while the action ran must not start another one.
        QCoreApplication::removePostedEvents(this, QEvent::MouseButtonPress);
        AtualizarAcoes();
    };
    // The busy state and the cursor are restored on both paths: override cursors stack up in Qt,
    // so each set needs its restore. The exception is passed on for ExecutarAcao to report.
    try {
        executar();
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

void TfrmMain::ChamarRegistrada(int numero)
{
    const TAcaoMenuCaixa acao = AcaoRegistrada(numero);
    // The '&' is taken out because a message would show it literally: action 1 is named "1. Abrir
    // Caixa".
    if (!acao)
        throw core::EOperacaoInvalida(
            core::Format(kMsgAcaoMenuIndisponivel, LegendaAcaoMenu(numero).remove(u'&')));
    acao();
}

// Decides whether the till may close. Pending deliveries refuse it outright, pending NFC-e only
// give a notice, and pending coupons ask or refuse according to the configuration.
bool TfrmMain::VerificarFechamento()
{
    const int caixa = salecore::Caixa().GetNumeroCaixa();
    const int entregas = QtdeEntregasPendentes(caixa);
    if (entregas > 0) {
        Informar(kTituloAplicacao, core::Format(kMsgEntregasPendentes, entregas));
        return false;
    }
    // What the NFC-e still owe SEFAZ is told, and does not hold the closing: the program
    // sends none of it by itself, so a refusal would only keep the till open.
    AvisarPendenciasNFCe(caixa);
    // Placed after the delivery check and the NFC-e notice, so the service code waives nothing but
    // the coupon check.
    if (m_pendentesPermitidos)
        return true;
    const int cupons = QtdeCuponsPendentes(caixa);
    if (cupons == 0)
        return true;
    if (data::Config().GetPermFecharCxComCfePend())
        // Não is the default: an Enter typed in haste never closes the till over pending coupons.
        return core::MensagensOperador().Perguntar(core::Format(kPerguntaCuponsPendentes, cupons), kTituloAplicacao,
                                                   core::TTipoMensagem::Pergunta, true);
    Informar(kTituloAplicacao, core::Format(kMsgCuponsPendentes, cupons));
    return false;
}

namespace {

bool SelecionarDocumento(TDocumentoSelecionado& documento)
{
    const auto selecao = core::ServicoOpcional(kSelecaoDocumentoMenu);
    // Two tests: the service may be absent, or present but holding an empty function.
    if (!selecao || !*selecao)
        throw core::EOperacaoInvalida(kMsgSelecaoDocumentoIndisponivel);
    // False means no document was chosen, and both callers then return without a message.
    return (*selecao)(documento);
}

} // namespace

void TfrmMain::CancelarCupom()
{
    const TCondicoesMenuCaixa c = Condicoes();
    if (!c.aberto || c.vencido || !isVisible())
        return;
    // Two separate blocks, each with its own message: the till's own and the one set by a user.
    if (salecore::Caixa().GetBloqueado())
        throw core::EOperacaoInvalida(kMsgCaixaBloqueadoMenu);
    if (salecore::Caixa().GetBloqueadoPorUsuario())
        throw core::EOperacaoInvalida(core::Format(kMsgCaixaBloqueadoUsuarioMenu, salecore::NomeUsuarioAtual()));

    TDocumentoSelecionado doc;
    if (!SelecionarDocumento(doc))
        return;
    // Worked out before any approval, so both the permitted path and the approved one use the same
    // flags.
    const int flags = FlagsCancelamentoCupomNota(doc.id);
    const ui::TStatusScope status(kStatusCancelandoDocumento, QStringLiteral("Interromper"), [](ui::TfrmDlgStatus*) {});
    auto log = core::Logger();
    const QString usuario = salecore::NomeUsuarioAtual();
    if (UsuarioAtualPode(QStringLiteral("CANCELARCUPOM"))) {
        log->Debug(core::Format(QStringLiteral("Função actCancelarCupomExecute requisitada pelo usuário %s com "
                                               "permissão concedida a função"),
                                usuario));
        m_tela.EfetuarCancelamento(doc.id, flags);
        return;
    }
    QString codigoAcesso;
    // Giving up at the prompt ends the cancellation quietly, unlike a refused code, which raises
    // below.
    if (!TfrmPedeUsuarioESenhaOperador::Executar(codigoAcesso))
        return;
    int codUsuario = 0;
    data::TRecusaAcesso recusa;
    if (!data::AutorizarUsuario(QStringLiteral("CANCELARCUPOM"), codigoAcesso, codUsuario, &recusa)) {
        // Why, beside the refusal's own line: the user's code only.
        log->Info(data::LinhaLogRecusaAcesso(recusa));
        throw core::ESecurityPolicyError();
    }
    log->Debug(core::Format(
        QStringLiteral("Função actCancelarCupomExecute requisitada pelo usuário %s aprovada por senha do usuário %d"),
        usuario, codUsuario));
    // The approving user is handed to the sale screen before the cancellation starts, because
    // EfetuarCancelamento itself receives no user.
    m_tela.SetUsuarioResponsavel(codUsuario);
    m_tela.EfetuarCancelamento(doc.id, flags);
}

// Prints the chosen document again by the route that fits the configured printer and the
// document's model, then adds a cancellation receipt if the document was cancelled.
void TfrmMain::ReimprimirCupom()
{
    TDocumentoSelecionado doc;
    if (!SelecionarDocumento(doc))
        return;
    const ui::TStatusScope status(kStatusImprimindoDocumento, QStringLiteral("Interromper"), [](ui::TfrmDlgStatus*) {});
    data::TLocalConfig& estacao = *data::LocalConfig();
    switch (RotaReimpressao(estacao.ImpressoraCupomCaixa().GetTipoComunicacao(), doc.modelo)) {
    case TRotaReimpressao::CupomCFe:
        salecore::ReimprimirCupom(doc.id);
        break;
    case TRotaReimpressao::ExtratoNFCe:
        salecore::ImprimirExtratoNFCe(doc.id);
        break;
    case TRotaReimpressao::ExtratoRomaneio:
        salecore::ImprimirExtratoRomaneio(doc.id);
        // A romaneio goes out as two calls, the extract first and then the ComprovanteFiado.
        salecore::ImprimirComprovanteFiado(doc.id, false);
        break;
    case TRotaReimpressao::DANFE:
        // Without the settings in the local configuration the DANFE is previewed and not e-mailed.
        nfe::TNotas::ImprimirDANFEPorId(doc.id, estacao.ReadBool(QStringLiteral("Miscelaneas.EnviarEmailDANFE"), false),
                                        estacao.GetQtdeCopiasDANFE(),
                                        estacao.ReadBool(QStringLiteral("Miscelaneas.PreVisualizarDANFE"), true),
                                        doc.email, QStringLiteral("selecionar"));
        break;
    case TRotaReimpressao::Pdf:
        // The PDF route finds the document by its key, where the other routes use the id.
        TSistemaPDV::ReimprimirCupomPdf(doc.chave);
        break;
    case TRotaReimpressao::Nenhuma:
        break;
    }
    // Reached after every route, Nenhuma included, so a cancelled document gets its receipt even
    // when no copy was printed. The status is trimmed so that padding does not defeat the
    // comparison.
    const QString st = doc.status.trimmed();
    if (st == core::TStatusDocFiscal::Cancelado() || st == core::TStatusDocFiscal::CanceladoExtemporaneo())
        salecore::ImprimirComprovanteCancelamento(doc.id, 0);
}

void TfrmMain::Executar(sale::ITelaVenda* tela)
{
    // Declared ahead of the menu because TfrmMain keeps a reference to it and must be destroyed
    // first.
    const std::unique_ptr<IMenuTelaVenda> menuTela = CriarMenuTelaVenda(tela);
    int resultado = 0;
    {
        // The inner block destroys the menu before FecharTelaVenda runs, since the menu's parent
        // is the window of the sale screen. With a null tela the menu has no parent.
        TfrmMain menu(*menuTela, tela ? tela->Janela() : nullptr);
        resultado = menu.exec();
    }
    if (resultado == kResultadoAbort)
        SistemaPDV().FecharTelaVenda();
}

} // namespace shell
