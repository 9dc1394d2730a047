/*
 * Receives the payment of one customer title at the till: the operator opens a title by document
 * and split, may give a discount, enters payments and confirms. m_titulo holds the title and its
 * amounts, and m_liquidacao, built over it, holds the payments; MostrarTitulo and AtualizarTotais
 * copy their state to the widgets. Most handlers do their work inside Executar, which turns an
 * exception into a message to the operator. Payments taken lock the title until they are undone,
 * and closing without OK cancels the card approvals.
 */
#include "sale/DlgRecebimentoContas.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/Config.h"
#include "data/Usuarios.h"
#include "records/CodigoPagamento.h"
#include "sale/AutorizacaoVenda.h"
#include "sale/DlgPesquisaContasReceber.h"
#include "ui/IconeLocalizar.h"
#include "ui/Maiusculas.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

using salecore::TRecebimentoTitulo;

const QString kPerguntaDesfazer = QStringLiteral("Deseja realmente desfazer todos os pagamentos?");

QLabel* Rotulo(QWidget* pai, const char* nome, const QString& texto, int x, int y, int largura = 120)
{
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setGeometry(x, y, largura, 18);
    return rotulo;
}

ui::TzvEdit* Campo(QWidget* pai, const char* nome, int x, int y, int largura)
{
    auto* campo = new ui::TzvEdit(pai);
    campo->setObjectName(QString::fromLatin1(nome));
    campo->setGeometry(x, y, largura, 24);
    return campo;
}

// Grey and outside the tab order: shown, never typed.
void SomenteLeitura(ui::TzvEdit* campo)
{
    campo->setReadOnly(true);
    campo->setFocusPolicy(Qt::NoFocus);
    QPalette p = campo->palette();
    p.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    campo->setPalette(p);
}

// An amount field starts at 0 with two decimals, the same precision to which LancarPagamento
// rounds what is typed.
ui::TzvEdit* Valor(QWidget* pai, const char* nome, int x, int y, int largura)
{
    ui::TzvEdit* campo = Campo(pai, nome, x, y, largura);
    campo->SetEditStyle(ui::esCurrency);
    campo->SetDecimalPlaces(2);
    campo->SetAsFloat(0);
    return campo;
}

ui::TzvButton* Botao(QWidget* pai, const char* nome, const QString& texto, int x, int y, int largura)
{
    auto* botao = new ui::TzvButton(pai);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->SetCaption(texto);
    botao->setGeometry(x, y, largura, 26);
    return botao;
}

} // namespace

TfrmDlgRecebimentoContas::TfrmDlgRecebimentoContas(QWidget* parent)
    : ui::TfrmDlgOkCancelHelpCaixa(parent), m_liquidacao(std::make_unique<salecore::TLiquidacaoCaixa>(m_titulo))
{
    setObjectName(QStringLiteral("frmDlgRecebimentoContas"));
    setWindowTitle(kCaption);
    setFixedSize(780, 600);

    // ---- the title ----
    lblDocumento = Rotulo(this, "lblDocumento", QStringLiteral("Documento / Desdobramento"), 16, 48, 200);
    edtDocumento = Campo(this, "edtDocumento", 16, 66, 180);
    edtDocumento->setMaxLength(30);
    ui::ManterMaiusculas(edtDocumento);
    edtDesdobramento = Campo(this, "edtDesdobramento", 200, 66, 60);
    edtDesdobramento->setMaxLength(10);
    ui::ManterMaiusculas(edtDesdobramento);
    spdFindTitulo = new QToolButton(this);
    spdFindTitulo->setObjectName(QStringLiteral("spdFindTitulo"));
    spdFindTitulo->setGeometry(264, 66, 26, 24);
    spdFindTitulo->setIcon(ui::IconeLocalizar());
    // Clicking the lookup does not take the focus, so the cursor stays in the field where the
    // operator was.
    spdFindTitulo->setFocusPolicy(Qt::NoFocus);
    btnCarregarDocumento = Botao(this, "btnCarregarDocumento", QStringLiteral("Abrir"), 296, 65, 70);
    lblIdTitulo = Rotulo(this, "lblIdTitulo", QStringLiteral("Id"), 380, 48);
    edtIdTitulo = Campo(this, "edtIdTitulo", 380, 66, 110);
    SomenteLeitura(edtIdTitulo);

    lblPagador = Rotulo(this, "lblPagador", QStringLiteral("Pagador"), 16, 96);
    edtCodigoCliente = Campo(this, "edtCodigoCliente", 16, 114, 70);
    SomenteLeitura(edtCodigoCliente);
    edtNomeCliente = Campo(this, "edtNomeCliente", 90, 114, 400);
    SomenteLeitura(edtNomeCliente);
    lblCpfCnpj = Rotulo(this, "lblCpfCnpj", QStringLiteral("CPF/CNPJ"), 500, 96);
    edtCpfCnpj = Campo(this, "edtCpfCnpj", 500, 114, 150);
    SomenteLeitura(edtCpfCnpj);

    lblDataEmissao = Rotulo(this, "lblDataEmissao", QStringLiteral("Data de Emissão"), 16, 144);
    edtDataEmissao = Campo(this, "edtDataEmissao", 16, 162, 110);
    SomenteLeitura(edtDataEmissao);
    lblDataVencto = Rotulo(this, "lblDataVencto", QStringLiteral("Data de Vencimento"), 136, 144, 130);
    edtDataVencto = Campo(this, "edtDataVencto", 136, 162, 110);
    SomenteLeitura(edtDataVencto);
    lblDiasAtraso = Rotulo(this, "lblDiasAtraso", QStringLiteral("Atraso"), 276, 144);
    edtDiasAtraso = Campo(this, "edtDiasAtraso", 276, 162, 60);
    edtDiasAtraso->SetEditStyle(ui::esInteger);
    SomenteLeitura(edtDiasAtraso);

    lblVrNominal = Rotulo(this, "lblVrNominal", QStringLiteral("Valor Nominal"), 16, 192);
    edtVrNominal = Valor(this, "edtVrNominal", 16, 210, 110);
    SomenteLeitura(edtVrNominal);
    // The rebate and the subtotal come from the title: an edit there would go around the
    // discount limit.
    lblVrAbatimento = Rotulo(this, "lblVrAbatimento", QStringLiteral("Valor Abatim."), 136, 192);
    edtVrAbatimento = Valor(this, "edtVrAbatimento", 136, 210, 110);
    SomenteLeitura(edtVrAbatimento);
    lblVrTotalTitulo = Rotulo(this, "lblVrTotalTitulo", QStringLiteral("Subtotal"), 256, 192);
    edtVrTotalTitulo = Valor(this, "edtVrTotalTitulo", 256, 210, 110);
    SomenteLeitura(edtVrTotalTitulo);
    lblVrMulta = Rotulo(this, "lblVrMulta", QStringLiteral("Valor Multa"), 376, 192);
    edtVrMulta = Valor(this, "edtVrMulta", 376, 210, 110);
    SomenteLeitura(edtVrMulta);
    lblVrJuros = Rotulo(this, "lblVrJuros", QStringLiteral("Valor Juros"), 496, 192);
    edtVrJuros = Valor(this, "edtVrJuros", 496, 210, 110);
    SomenteLeitura(edtVrJuros);

    lblVrDesconto = Rotulo(this, "lblVrDesconto", QStringLiteral("Valor Desconto"), 16, 240);
    edtVrDesconto = Valor(this, "edtVrDesconto", 16, 258, 110);
    // Off until a title is loaded; MostrarTitulo and BloquearLancamentos switch it later.
    edtVrDesconto->setEnabled(false);
    lblVrAPagar = Rotulo(this, "lblVrAPagar", QStringLiteral("Valor à Pagar"), 136, 240);
    edtVrAPagar = Valor(this, "edtVrAPagar", 136, 258, 110);
    SomenteLeitura(edtVrAPagar);
    lblObservacao = Rotulo(this, "lblObservacao", QStringLiteral("Observação"), 256, 240);
    edtObservacao = Campo(this, "edtObservacao", 256, 258, 350);
    SomenteLeitura(edtObservacao);

    // ---- the payments ----
    lblFormaPgto = Rotulo(this, "lblFormaPgto", QStringLiteral("Forma de Pgto"), 16, 296);
    dlcbFormaPgto = new QComboBox(this);
    dlcbFormaPgto->setObjectName(QStringLiteral("dlcbFormaPgto"));
    dlcbFormaPgto->setGeometry(16, 314, 230, 24);
    lblValor = Rotulo(this, "lblValor", QStringLiteral("Valor"), 256, 296);
    edtValor = Valor(this, "edtValor", 256, 314, 110);
    btnLancar = Botao(this, "btnLancar", QStringLiteral("Lançar"), 376, 313, 80);
    btnLancar->setEnabled(false);

    dbgLancamentos = new QTableWidget(0, 2, this);
    dbgLancamentos->setObjectName(QStringLiteral("dbgLancamentos"));
    dbgLancamentos->setGeometry(16, 346, 440, 150);
    dbgLancamentos->setHorizontalHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("Valor")});
    dbgLancamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgLancamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgLancamentos->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgLancamentos->verticalHeader()->hide();
    dbgLancamentos->setColumnWidth(0, 300);
    dbgLancamentos->horizontalHeader()->setStretchLastSection(true);
    lblTotalLancado = Rotulo(this, "lblTotalLancado", QString(), 316, 498, 140);
    lblTotalLancado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The action gets no shortcut here: Del is handled in FormKeyDown, which checks this action's
    // enabled state before undoing the payments.
    actDeletarPgtos = new QAction(QStringLiteral("Limpar (Del)"), this);
    actDeletarPgtos->setObjectName(QStringLiteral("actDeletarPgtos"));
    actDeletarPgtos->setEnabled(false);
    connect(actDeletarPgtos, &QAction::triggered, this, [this] { DeletarPgtos(); });
    popLancamentos = new QMenu(this);
    popLancamentos->setObjectName(QStringLiteral("popLancamentos"));
    popLancamentos->addAction(actDeletarPgtos);
    dbgLancamentos->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in viewport coordinates, so it is mapped through the
    // viewport; mapping from the table itself would shift the menu by the header's height.
    connect(dbgLancamentos, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popLancamentos->exec(dbgLancamentos->viewport()->mapToGlobal(p)); });
    btnLimpar = Botao(this, "btnLimpar", QStringLiteral("Limpar (Del)"), 466, 346, 110);
    btnLimpar->setEnabled(false);
    btnLimpar->setFocusPolicy(Qt::NoFocus);

    lblVrRestante = Rotulo(this, "lblVrRestante", QStringLiteral("Restante"), 596, 296);
    edtRestante = Valor(this, "edtRestante", 596, 314, 130);
    // Read-only but still focusable, unlike the fields passed to SomenteLeitura, because Enter
    // pressed here also enters the payment.
    edtRestante->setReadOnly(true);
    chkConverterValorExcedenteEmCredito =
        new QCheckBox(QStringLiteral("Converter o valor excedente em crédito (F10)"), this);
    chkConverterValorExcedenteEmCredito->setObjectName(QStringLiteral("chkConverterValorExcedenteEmCredito"));
    chkConverterValorExcedenteEmCredito->setGeometry(466, 470, 300, 22);
    // Without the permission the box is hidden, and FormKeyDown tests its visibility so that F10
    // cannot toggle it either.
    chkConverterValorExcedenteEmCredito->setVisible(data::Config().GetPermAdiantRecTitulos());

    // ---- the buttons ----
    btnOk->SetCaption(QStringLiteral("Ok (F9)"));
    // With no modal result the button does not close the dialog by itself: btnOkClick calls done
    // once the payment is confirmed, so a refusal leaves the dialog open.
    btnOk->SetModalResult(ui::mrNone);
    btnOk->setEnabled(false);
    // Clicking OK must leave the focus where it was: btnOkClick looks at it to find a discount
    // that was typed but not yet left.
    btnOk->setFocusPolicy(Qt::NoFocus);
    btnCancela->SetCaption(QStringLiteral("Cancelar"));
    // This button clears the title and payments and keeps the dialog open, so the cancel role
    // passes to the help button, which is captioned "Fechar" and closes.
    btnCancela->SetCancel(false);
    btnCancela->SetModalResult(ui::mrNone);
    btnAjuda->SetCaption(QStringLiteral("Fechar"));
    btnAjuda->SetCancel(true);
    btnAjuda->SetModalResult(ui::mrCancel);

    connect(btnCarregarDocumento, &ui::TzvButton::OnClick, this, [this] { CarregarDadosDoDocumento(); });
    connect(spdFindTitulo, &QToolButton::clicked, this, [this] { ProcurarTitulo(); });
    connect(btnLancar, &ui::TzvButton::OnClick, this, [this] { LancarPagamento(); });
    connect(btnLimpar, &ui::TzvButton::OnClick, this, [this] { DeletarPgtos(); });
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { btnOkClick(); });
    connect(btnCancela, &ui::TzvButton::OnClick, this, [this] { btnCancelaClick(); });
    // Also fires when LimparControles unchecks the box, which resets the option in m_liquidacao
    // too. The totals are redrawn outside Executar, so they follow even when the change was
    // refused.
    connect(chkConverterValorExcedenteEmCredito, &QCheckBox::toggled, this, [this](bool marcado) {
        Executar([this, marcado] { m_liquidacao->SetConverterExcedente(marcado); });
        AtualizarTotais();
    });
    edtVrDesconto->OnExit = [this](ui::TzvCustomEdit*) { SairDoDesconto(); };

    setTabOrder(edtDocumento, edtDesdobramento);
    setTabOrder(edtDesdobramento, btnCarregarDocumento);
    // What comes after this button matters beyond the Tab key: CarregarDadosDoDocumento focuses it
    // and steps to the next control.
    setTabOrder(btnCarregarDocumento, edtVrDesconto);
    setTabOrder(edtVrDesconto, dlcbFormaPgto);
    setTabOrder(dlcbFormaPgto, edtValor);
    setTabOrder(edtValor, btnLancar);
    setTabOrder(btnLancar, dbgLancamentos);

    // Without the permission the discount is shown, never typed.
    const auto usuarios = data::Usuarios();
    // With no users object the permission counts as not granted. The read-only state set below
    // survives the later setEnabled calls, which change a different property.
    m_podeDarDesconto = usuarios && usuarios->GetPermissoes().PodeAcessar(QStringLiteral("DARDESCRECTIT"));
    if (!m_podeDarDesconto)
        SomenteLeitura(edtVrDesconto);

    m_titulo.solicitarSupervisor = SenhaSupervisorVenda();
    // A reprint requested by m_titulo goes through m_liquidacao; the callback captures the dialog
    // because it owns both.
    m_titulo.reimprimirComprovante = [this](int id) { m_liquidacao->ImprimirComprovante(id); };
    // These calls write to the widgets and read the title and the payments, so they come after
    // everything above is built. The dialog opens with payments locked, as no title is loaded yet.
    CarregarFormas();
    AtualizarTotais();
    BloquearLancamentos(true);
}

TfrmDlgRecebimentoContas::~TfrmDlgRecebimentoContas() = default;

// This overload opens the dialog; the one below, taking an action, is the error guard used by the
// handlers.
void TfrmDlgRecebimentoContas::Executar()
{
    TfrmDlgRecebimentoContas dialogo;
    dialogo.setWindowModality(Qt::ApplicationModal);
    dialogo.exec();
}

// After a failure it reports the message and returns normally, with no result. A caller that must
// know whether the action finished sets a flag as its last step, as btnOkClick does.
void TfrmDlgRecebimentoContas::Executar(const std::function<void()>& acao)
{
    // No exception may cross the event loop.
    try {
        acao();
    } catch (const std::exception& e) {
        const QString mensagem = core::ExceptionMessage(e);
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, TRecebimentoTitulo::kTitulo,
                                          core::TFormaMensagem::Operador);
    }
}

void TfrmDlgRecebimentoContas::CarregarFormas()
{
    dlcbFormaPgto->clear();
    // The code travels as item data; LancarPagamento reads it back, so the descriptions can change
    // freely.
    for (const salecore::TFormaLiquidacao& forma : m_titulo.FormasOferecidas())
        dlcbFormaPgto->addItem(forma.descricao, forma.codigo);
    // When cash is not among the forms offered, findData gives -1 and the combo is left with
    // nothing selected.
    dlcbFormaPgto->setCurrentIndex(dlcbFormaPgto->findData(records::TCodigoPagamento::kDinheiro.Texto()));
}

void TfrmDlgRecebimentoContas::MostrarTitulo()
{
    const bool carregado = m_titulo.DocumentoCarregado();
    const salecore::TTituloReceber& t = m_titulo.DadosTitulo();
    // A date whose value is 0 stands for no date and is shown blank.
    const auto data = [](const core::DateTime& d) { return d.value() == 0 ? QString() : core::DateToStr(d.datePart()); };
    // Padded with zeros: title 123 appears as "0000000123" and customer 45 as "00045".
    edtIdTitulo->setText(core::Format(QStringLiteral("%.10d"), t.id));
    edtCodigoCliente->setText(core::Format(QStringLiteral("%.5d"), t.clienteId));
    edtNomeCliente->setText(t.nomeCliente);
    // Written for a loaded title only, which is why LimparControles has to clear this field
    // itself.
    if (carregado)
        edtCpfCnpj->setText(t.cpfCnpj);
    edtDataEmissao->setText(carregado ? data(t.dataEmissao) : QString());
    edtDataVencto->setText(carregado ? data(t.dataVenctoReal) : QString());
    edtVrNominal->SetAsFloat(m_titulo.ValorNominal());
    edtVrAbatimento->SetAsFloat(m_titulo.Abatimento());
    edtVrTotalTitulo->SetAsFloat(m_titulo.Subtotal());
    edtDiasAtraso->SetAsInteger(m_titulo.DiasAtraso());
    edtVrJuros->SetAsFloat(m_titulo.Juros());
    edtVrMulta->SetAsFloat(m_titulo.Multa());
    edtVrDesconto->SetAsFloat(m_titulo.Desconto());
    edtVrAPagar->SetAsFloat(m_titulo.ValorAPagar());
    edtObservacao->clear();
    edtVrDesconto->setEnabled(carregado);
    // Comes after the setEnabled above, because it ends in BloquearLancamentos, which may turn the
    // discount off again when the payments are locked.
    AtualizarTotais();
}

void TfrmDlgRecebimentoContas::CarregarDadosDoDocumento()
{
    Executar([this] {
        bool carregado = false;
        // There are three outcomes: true shows the title, false clears the dialog without a
        // message, and an exception is passed on to Executar once the screen is in order. If the
        // document or the split is blank and no title is loaded, the fields are left alone, so the
        // half already typed is not lost.
        try {
            carregado = m_titulo.Carregar(edtDocumento->text(), edtDesdobramento->text());
        } catch (...) {
            // A title worth nothing stays loaded and shown; any other refusal clears the dialog.
            if (m_titulo.DocumentoCarregado())
                MostrarTitulo();
            else if (!edtDocumento->text().trimmed().isEmpty() && !edtDesdobramento->text().trimmed().isEmpty())
                LimparControles();
            throw;
        }
        if (!carregado) {
            LimparControles();
            return;
        }
        MostrarTitulo();
        // OK is turned on here alone; a title shown after an exception does not reach this line.
        btnOk->setEnabled(true);
        // On to what follows "Abrir": the discount, or the payment form.
        btnCarregarDocumento->setFocus();
        ui::FocusNextControl(this);
    });
}

void TfrmDlgRecebimentoContas::ProcurarTitulo()
{
    Executar([this] {
        core::IBundlePtr escolhido;
        // The last argument leaves the program's default search options out, so the one option
        // given decides: open titles are listed, settled and cancelled ones are not.
        if (!TfrmDlgPesquisaContasReceber::Selecionar(escolhido, QStringLiteral("ExibirAbertos=True"), false))
            return;
        // The choice fills the two fields without loading the title; that waits for "Abrir" or for
        // Enter in the split.
        edtDocumento->setText(escolhido->GetString(QStringLiteral("documento")));
        edtDesdobramento->setText(escolhido->GetString(QStringLiteral("desdobramento")));
    });
}

void TfrmDlgRecebimentoContas::SairDoDesconto()
{
    if (!m_titulo.DocumentoCarregado())
        return;
    // A text that is not a valid amount counts as 0, which asks for no discount.
    const double desconto = edtVrDesconto->IsValid() ? static_cast<double>(edtVrDesconto->GetAsFloat()) : 0;
    // A refusal raises with the discount kept as typed (the field keeps the focus); OK refuses
    // it again.
    const bool autorizado = m_titulo.AlterarDesconto(desconto);
    // Redraws the amounts and replaces the typed text with the discount m_titulo now holds. If it
    // was not authorised, the focus then goes back for another try.
    MostrarTitulo();
    if (!autorizado)
        edtVrDesconto->setFocus();
}

void TfrmDlgRecebimentoContas::LancarPagamento()
{
    Executar([this] {
        // No form chosen goes as an empty code, which the payment refuses.
        const QString codigo = dlcbFormaPgto->currentIndex() < 0 ? QString() : dlcbFormaPgto->currentData().toString();
        // Rounded to cents before it is entered, so 12.349 goes in as 12.35; an invalid text goes
        // in as 0.
        const double valor = edtValor->IsValid() ? core::RoundCents(static_cast<double>(edtValor->GetAsFloat())) : 0;
        const bool lancou = m_liquidacao->Lancar(codigo, valor);
        // Refreshed even when the payment was not taken. In that case the typed value and the form
        // stay for another try; after a success they return to 0 and cash.
        AtualizarTotais();
        if (!lancou)
            return;
        edtValor->SetAsFloat(0);
        dlcbFormaPgto->setCurrentIndex(dlcbFormaPgto->findData(records::TCodigoPagamento::kDinheiro.Texto()));
        dlcbFormaPgto->setFocus();
    });
}

void TfrmDlgRecebimentoContas::AtualizarTotais()
{
    const auto& lancamentos = m_liquidacao->Lancamentos();
    // The table is rebuilt from the payments at each call: a lower count drops the surplus rows,
    // and setItem deletes the item it replaces, so nothing is freed by hand.
    dbgLancamentos->setRowCount(static_cast<int>(lancamentos.size()));
    for (int i = 0; i < static_cast<int>(lancamentos.size()); ++i) {
        dbgLancamentos->setItem(i, 0, new QTableWidgetItem(lancamentos[i].descricao));
        auto* valor = new QTableWidgetItem(core::Format(QStringLiteral("%.2n"), lancamentos[i].valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dbgLancamentos->setItem(i, 1, valor);
    }
    lblTotalLancado->setText(core::Format(QStringLiteral("%.2n"), m_liquidacao->TotalLancado()));
    // The caption comes together with the amount, so both must be taken from the same result to
    // agree.
    const salecore::TRestanteLiquidacao restante = m_liquidacao->Restante();
    lblVrRestante->setText(restante.rotulo);
    edtRestante->SetAsFloat(restante.valor);
    const bool temPagamentos = !lancamentos.empty();
    actDeletarPgtos->setEnabled(temPagamentos);
    btnLimpar->setEnabled(temPagamentos);
    // Once a payment is taken the title cannot change until the payments go.
    edtDocumento->setEnabled(!temPagamentos);
    edtDesdobramento->setEnabled(!temPagamentos);
    btnCarregarDocumento->setEnabled(!temPagamentos);
    spdFindTitulo->setEnabled(!temPagamentos);
    // Runs last and has the final word on the entry controls: they are locked without a title, or
    // when m_liquidacao reports itself blocked.
    BloquearLancamentos(!m_titulo.DocumentoCarregado() || m_liquidacao->Bloqueado());
}

void TfrmDlgRecebimentoContas::BloquearLancamentos(bool bloquear)
{
    btnLancar->setEnabled(!bloquear);
    // The permission is not tested here: for a user without it the field is read-only, so enabling
    // it does not let anything be typed.
    edtVrDesconto->setEnabled(!bloquear && m_titulo.DocumentoCarregado());
    // Unlocking is not enough for this box; m_liquidacao must also still allow the choice to be
    // changed.
    chkConverterValorExcedenteEmCredito->setEnabled(!bloquear && m_liquidacao->PodeAlterarConverterExcedente());
}

void TfrmDlgRecebimentoContas::DeletarPgtos()
{
    // Nothing to undo means no question to the operator.
    if (m_liquidacao->Lancamentos().empty())
        return;
    if (!core::MensagensOperador().Perguntar(kPerguntaDesfazer, TRecebimentoTitulo::kTitulo))
        return;
    Executar([this] { m_liquidacao->DeletarPgtos(); });
    // Redrawn outside the guard, so that if undoing fails the screen shows the payments that
    // remain.
    AtualizarTotais();
}

void TfrmDlgRecebimentoContas::LimparControles()
{
    // Undone without asking, unlike DeletarPgtos, and while the title they belong to is still
    // loaded; the title is emptied afterwards.
    Executar([this] { m_liquidacao->DeletarPgtos(); });
    m_titulo.Limpar();
    edtDocumento->clear();
    edtDesdobramento->clear();
    edtCpfCnpj->clear();
    chkConverterValorExcedenteEmCredito->setChecked(false);
    // Redraws from the emptied title and, through AtualizarTotais, enables the document fields
    // again once no payment is left.
    MostrarTitulo();
    btnOk->setEnabled(false);
}

void TfrmDlgRecebimentoContas::btnCancelaClick()
{
    LimparControles();
    // Focus comes after the clearing: while payments exist the document field is disabled and
    // could not take it.
    edtDocumento->setFocus();
}

void TfrmDlgRecebimentoContas::btnOkClick()
{
    int id = 0;
    bool confirmado = false;
    Executar([&] {
        // The discount typed and not yet left counts as it stands.
        if (edtVrDesconto->hasFocus())
            SairDoDesconto();
        id = m_liquidacao->Confirmar();
        // Set last, so an exception from the discount or from the confirmation leaves it false.
        confirmado = true;
    });
    if (!confirmado) {
        // The dialog stays open for a correction, with the title redrawn from the current state.
        MostrarTitulo();
        return;
    }
    // Guarded apart from the confirmation: by now the payment is confirmed, so a printing error is
    // reported without turning it into a failure, and the dialog still closes.
    Executar([&] { m_liquidacao->ImprimirComprovante(id); });
    LimparControles();
    // Closing with mrOk keeps the override of done from cancelling the card approvals.
    done(ui::mrOk);
}

// QDialog's accept and reject both end in done, which makes it the one place to catch a closing.
// An error while cancelling is reported and the dialog closes all the same.
void TfrmDlgRecebimentoContas::done(int resultado)
{
    // Closed without OK: no card approval is left behind.
    if (resultado != ui::mrOk)
        Executar([this] { m_liquidacao->CancelarTef(); });
    ui::TfrmDlgOkCancelHelpCaixa::done(resultado);
}

void TfrmDlgRecebimentoContas::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The keypad flag is masked out, so Enter on the numeric keypad counts as a plain Enter. In
    // the branches below, setting key to 0 marks it as handled.
    const Qt::KeyboardModifiers acordes = shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    QWidget* foco = focusWidget();
    if (key == Qt::Key_F9 && acordes == Qt::NoModifier) {
        key = 0;
        // F9 is the OK button's key: nothing to confirm while the button is off.
        if (btnOk->isEnabled())
            btnOkClick();
        return;
    }
    if (key == Qt::Key_F10 && acordes == Qt::NoModifier) {
        key = 0;
        // toggle emits the same signal as a click, so F10 also updates m_liquidacao and the
        // totals.
        if (chkConverterValorExcedenteEmCredito->isVisible() && chkConverterValorExcedenteEmCredito->isEnabled())
            chkConverterValorExcedenteEmCredito->toggle();
        return;
    }
    // The two fields are disabled once a payment is taken and then cannot hold the focus, so F3
    // cannot swap the title under existing payments.
    if (key == Qt::Key_F3 && acordes == Qt::NoModifier && (foco == edtDocumento || foco == edtDesdobramento)) {
        key = 0;
        ProcurarTitulo();
        return;
    }
    // Limited to these controls because in a text field Del has to go on erasing characters.
    if (key == Qt::Key_Delete && acordes == Qt::NoModifier && actDeletarPgtos->isEnabled() &&
        (foco == dbgLancamentos || foco == btnLimpar || foco == dlcbFormaPgto)) {
        key = 0;
        DeletarPgtos();
        return;
    }
    if (enter && acordes == Qt::NoModifier) {
        // In the value (or the remaining amount) Enter enters the payment; in the split it opens the title.
        if ((foco == edtValor || foco == edtRestante) && btnLancar->isEnabled()) {
            key = 0;
            LancarPagamento();
            return;
        }
        if (foco == edtDesdobramento && btnCarregarDocumento->isEnabled()) {
            key = 0;
            CarregarDadosDoDocumento();
            return;
        }
        if (foco == edtDocumento) {
            key = 0;
            edtDesdobramento->setFocus();
            return;
        }
    }
    // Whatever was not handled above goes on to the base dialog, including Enter in the other
    // controls.
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

void TfrmDlgRecebimentoContas::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    // Set after the base handler, so a focus chosen there does not replace this one.
    edtDocumento->setFocus();
}

} // namespace sale
