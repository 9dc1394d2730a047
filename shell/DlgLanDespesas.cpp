/*
 * Runs the entry of a cash expense, from the empty fields to the confirm handler. Typing in the
 * value or the description calls AtualizarOk, which switches actOk and the OK button together. OK
 * triggers actOk, and actOkExecute takes one snapshot with Dados, checks it against the cash
 * balance and the database, passes it to the handler and closes. Refusals are raised as
 * exceptions, and the private Executar around the event handlers turns them into a message, so
 * code called from a new event needs the same wrapper.
 */
#include "shell/DlgLanDespesas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/DlgPesquisaCentroCustos.h"
#include "ui/IconeLocalizar.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace shell {

using core::Variant;

namespace {

// The label belongs to its parent widget, which deletes it, so the pointers kept in the dialog's
// fields are never deleted by hand.
QLabel* NovoRotulo(QWidget* parent, const char* nome, const QString& texto, int x, int y)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setGeometry(x, y, 110, 20);
    return rotulo;
}

ui::TzvEdit* NovoEdit(QWidget* parent, const char* nome, int x, int y, int largura)
{
    auto* edit = new ui::TzvEdit(parent);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setGeometry(x, y, largura, 24);
    return edit;
}

} // namespace

// An exception raised while the categories load is not caught here; it reaches whoever creates the
// dialog.
TfrmDlgLanDespesas::TfrmDlgLanDespesas(QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent)
{
    setObjectName(QStringLiteral("frmDlgLanDespesas"));
    setWindowTitle(kCaption);
    setFixedSize(460, 360);

    // A label sits two pixels below its field so that both centre on one line: the value label
    // covers 70 to 90 and its field 68 to 92, both centred on 80. Keep that offset when adding a
    // row.
    constexpr int xRotulo = 16;
    constexpr int xCampo = 124;
    lblValor = NovoRotulo(this, "lblValor", QStringLiteral("Valor:"), xRotulo, 70);
    edtValor = NovoEdit(this, "edtValor", xCampo, 68, 130);
    edtValor->SetEditStyle(ui::esCurrency);
    edtValor->SetDecimalPlaces(2);
    edtValor->SetAsFloat(0);

    lblDescricao = NovoRotulo(this, "lblDescricao", QStringLiteral("Descrição:"), xRotulo, 100);
    edtDescricao = NovoEdit(this, "edtDescricao", xCampo, 98, 316);
    edtDescricao->setMaxLength(100);

    lblObservacoes = NovoRotulo(this, "lblObservacoes", QStringLiteral("Obs:"), xRotulo, 130);
    memObservacoes = new QPlainTextEdit(this);
    memObservacoes->setObjectName(QStringLiteral("memObservacoes"));
    memObservacoes->setGeometry(xCampo, 128, 316, 70);
    memObservacoes->setTabChangesFocus(true);

    lblNumDoc = NovoRotulo(this, "lblNumDoc", QStringLiteral("Nº Doc:"), xRotulo, 210);
    edtNumDoc = NovoEdit(this, "edtNumDoc", xCampo, 208, 160);
    edtNumDoc->setMaxLength(20);

    lblCategoria = NovoRotulo(this, "lblCategoria", QStringLiteral("Categoria:"), xRotulo, 240);
    dlcbCategoria = new QComboBox(this);
    dlcbCategoria->setObjectName(QStringLiteral("dlcbCategoria"));
    dlcbCategoria->setGeometry(xCampo, 238, 316, 24);

    lblCentroCustos = NovoRotulo(this, "lblCentroCustos", QStringLiteral("Centro Custos:"), xRotulo, 270);
    edtCodCentroCustos = NovoEdit(this, "edtCodCentroCustos", xCampo, 268, 70);
    edtCodCentroCustos->SetEditStyle(ui::esInteger);
    edtCodCentroCustos->setPlaceholderText(QStringLiteral("00000"));
    edtCodCentroCustos->OnExit = [this](ui::TzvCustomEdit*) { Executar([this] { ValidarCentroCustos(); }); };
    spdFindCentroCustos = new QToolButton(this);
    spdFindCentroCustos->setObjectName(QStringLiteral("spdFindCentroCustos"));
    spdFindCentroCustos->setGeometry(xCampo + 74, 268, 26, 24);
    spdFindCentroCustos->setIcon(ui::IconeLocalizar());
    // Without focus of its own, the button leaves the focus in the code field when clicked, so the
    // click alone does not count as leaving the field and validating a half-typed code.
    spdFindCentroCustos->setFocusPolicy(Qt::NoFocus);
    connect(spdFindCentroCustos, &QToolButton::clicked, this, [this] { Executar([this] { PesquisarCentroCustos(); }); });
    edtDescrCentroCustos = NovoEdit(this, "edtDescrCentroCustos", xCampo + 104, 268, 212);
    edtDescrCentroCustos->setReadOnly(true);
    edtDescrCentroCustos->setFocusPolicy(Qt::NoFocus);

    // OK runs the checks and the handler; it closes the dialog only once they pass.
    actOk = new QAction(this);
    actOk->setObjectName(QStringLiteral("actOk"));
    connect(actOk, &QAction::triggered, this, [this] { Executar([this] { actOkExecute(); }); });
    btnOk->SetModalResult(ui::mrNone);
    btnOk->SetDefault(true);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] {
        if (actOk->isEnabled())
            actOk->trigger();
    });
    // Connected only after actOk exists, because AtualizarOk uses it; the SetAsFloat(0) above
    // would otherwise reach a pointer not yet set. The direct call at the end of the constructor
    // gives the initial state.
    connect(edtValor, &QLineEdit::textChanged, this, [this] { AtualizarOk(); });
    connect(edtDescricao, &QLineEdit::textChanged, this, [this] { AtualizarOk(); });

    setTabOrder(edtValor, edtDescricao);
    setTabOrder(edtDescricao, memObservacoes);
    setTabOrder(memObservacoes, edtNumDoc);
    setTabOrder(edtNumDoc, dlcbCategoria);
    setTabOrder(dlcbCategoria, edtCodCentroCustos);

    CarregarCategorias();
    AtualizarOk();
}

TfrmDlgLanDespesas::~TfrmDlgLanDespesas() = default;

bool TfrmDlgLanDespesas::Executar(TConfirmaDespesa confirmar)
{
    // The dialog lives on the stack and the handler runs inside exec(), so a handler may capture
    // the caller's local variables by reference.
    TfrmDlgLanDespesas dialogo;
    dialogo.SetConfirmar(std::move(confirmar));
    dialogo.setWindowModality(Qt::ApplicationModal);
    return dialogo.exec() == ui::mrOk;
}

// Fills the combo in order of description (the second column) and keeps the category code as item
// data, which Dados reads back.
void TfrmDlgLanDespesas::CarregarCategorias()
{
    data::TConnection& conexao = data::Connection();
    data::TConsulta categorias(conexao.GetDatabase(), conexao.GetLookupTransaction());
    categorias.SetSQL({QStringLiteral("select acodcategoria, adescricao from categoria order by 2")});
    categorias.Open();
    dlcbCategoria->clear();
    for (categorias.First(); !categorias.GetEof(); categorias.Next())
        dlcbCategoria->addItem(categorias.GetFieldValue(QStringLiteral("adescricao")).toString(),
                               categorias.GetFieldValue(QStringLiteral("acodcategoria")).toInt());
    // Qt selects the first item added to an empty combo by itself. Clearing the selection makes
    // the operator choose: Dados turns index -1 into a null category, and actOkExecute refuses it.
    dlcbCategoria->setCurrentIndex(-1);
}

// Needs the action, the button and both fields to exist. The category, cost centre and document
// number do not count here; they are checked when OK is pressed.
void TfrmDlgLanDespesas::AtualizarOk()
{
    actOk->setEnabled(edtDescricao->text().length() >= 4 && RecusaValor().isEmpty());
    btnOk->setEnabled(actOk->isEnabled());
    setToolTip(edtDescricao->text().isEmpty() ? kDica : QString());
}

// The sign is tested first, so -5 gets the negative-number message rather than the one about zero.
QString TfrmDlgLanDespesas::RecusaValor() const
{
    // A minus sign typed counts, "-0" too: the value is never read without it.
    if (core::TemSinalNegativo(edtValor->text()) || (edtValor->IsValid() && edtValor->GetAsFloat() < 0))
        return core::Format(core::kMsgNumeroNegativo, kCampoValorDespesa);
    // The margin absorbs floating-point noise around zero: 0.00 is refused, while one cent, 0.01,
    // is above 0.001 and passes.
    if (!edtValor->IsValid() || edtValor->GetAsFloat() <= 0.001)
        return kMsgValorDespesaZero;
    return QString();
}

// Returns 0 for a blank, invalid or out-of-range code. Negative codes inside the range come back
// as they are, so callers test for <= 0 and not for == 0.
int TfrmDlgLanDespesas::CodigoCentroCustos() const
{
    if (edtCodCentroCustos->text().trimmed().isEmpty() || !edtCodCentroCustos->IsValid())
        return 0;
    // Read in 64 bits so that the range is checked before narrowing: 4294967297 cut to 32 bits
    // would become 1, the code of another cost centre.
    const int64_t codigo = edtCodCentroCustos->GetAsInteger();
    // A code out of range is no cost centre: read as "none" so OK refuses it.
    if (codigo > INT32_MAX || codigo < INT32_MIN)
        return 0;
    return static_cast<int>(codigo);
}

// Never raises for a missing entry: an invalid value becomes 0, an unselected category null and an
// unusable cost centre 0. Refusing them is left to the callers.
TDadosDespesa TfrmDlgLanDespesas::Dados() const
{
    TDadosDespesa dados;
    dados.valor = edtValor->IsValid() ? core::RoundCents(static_cast<double>(edtValor->GetAsFloat())) : 0;
    dados.descricao = edtDescricao->text();
    dados.observacoes = memObservacoes->toPlainText();
    dados.numDoc = edtNumDoc->text();
    dados.categoria = dlcbCategoria->currentIndex() < 0 ? Variant::null()
                                                         : Variant(dlcbCategoria->currentData().toInt());
    dados.codCentroCustos = CodigoCentroCustos();
    return dados;
}

void TfrmDlgLanDespesas::ValidarCentroCustos()
{
    const int codigo = CodigoCentroCustos();
    // An empty code is no error at this point, so the operator can leave the field and fill it
    // later; actOkExecute is what demands it.
    if (codigo <= 0) {
        edtDescrCentroCustos->clear();
        return;
    }
    const Variant descricao = DescricaoCentroCustos(codigo);
    if (descricao.isNull()) {
        edtDescrCentroCustos->clear();
        // The focus goes back before the exception is raised, since nothing after the throw runs.
        edtCodCentroCustos->setFocus();
        throw core::ERecNotFoundError(kMsgCentroCustoNaoCadastrado);
    }
    edtDescrCentroCustos->setText(descricao.toString());
}

void TfrmDlgLanDespesas::PesquisarCentroCustos()
{
    core::IBundlePtr escolhido;
    if (!TfrmDlgPesquisaCentroCustos::Executar(escolhido))
        return;
    // Setting the code from the program does not leave the field, so the validation is called here
    // to fill the description. A cancelled search returns earlier and keeps the code and
    // description as they were.
    edtCodCentroCustos->SetAsInteger(escolhido->GetInteger(QStringLiteral("codigo")));
    ValidarCentroCustos();
}

void TfrmDlgLanDespesas::actOkExecute()
{
    // Read once, so the handler receives exactly the values that were checked.
    const TDadosDespesa dados = Dados();
    if (core::ValorAcimaDoMaximo(dados.valor)) {
        edtValor->setFocus();
        throw core::EValidationError(core::MensagemValorAcimaDoMaximo(kCampoValorDespesa));
    }
    // The tolerance lets the whole balance be spent despite rounding in the doubles: with 100.00
    // in cash, 100.00 passes, while 100.01 exceeds it by 0.01 and is refused.
    if (dados.valor - salecore::Caixa().GetSaldoDinheiro() > 0.0001) {
        edtValor->setFocus();
        throw core::EOperacaoInvalida(kMsgSaldoIndisponivel);
    }
    // A negative code is no cost centre either, and an unknown one is refused here too:
    // the code may have been typed without leaving the field.
    if (dados.codCentroCustos <= 0) {
        edtCodCentroCustos->setFocus();
        throw core::EOperacaoInvalida(kMsgCentroCustoNaoInformado);
    }
    if (IdCentroCustos(dados.codCentroCustos).isNull()) {
        edtDescrCentroCustos->clear();
        edtCodCentroCustos->setFocus();
        throw core::EOperacaoInvalida(kMsgCentroCustoNaoCadastrado);
    }
    if (dados.categoria.isNull()) {
        dlcbCategoria->setFocus();
        throw core::EOperacaoInvalida(kMsgCategoriaInvalida);
    }
    if (dados.numDoc.trimmed().isEmpty()) {
        edtNumDoc->setFocus();
        throw core::EOperacaoInvalida(kMsgNumDocInvalido);
    }
    // The handler is optional. If it raises, done() is not reached and the dialog stays open with
    // its fields intact.
    if (m_confirmar)
        m_confirmar(dados);
    done(ui::mrOk);
}

void TfrmDlgLanDespesas::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Other modifier bits are masked out, so the Enter of the numeric keypad, which carries
    // Qt::KeypadModifier, is treated like the main one.
    const Qt::KeyboardModifiers acordes = shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (key == Qt::Key_F3 && acordes == Qt::NoModifier && edtCodCentroCustos->hasFocus()) {
        key = 0;
        Executar([this] { PesquisarCentroCustos(); });
        return;
    }
    // Enter that would press OK, disabled by the value, says why instead of nothing.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    QWidget* foco = focusWidget();
    // Applies only when the value is what blocks OK; a short description alone falls through to
    // the base class. Where Enter moves between fields, plain Enter must keep doing so and only
    // Ctrl+Enter gets the message. Cancel, Help and the multi-line notes keep their own use of
    // Enter.
    if (enter && !btnOk->isEnabled() && !RecusaValor().isEmpty() && foco != btnCancela && foco != btnAjuda &&
        foco != memObservacoes && ((acordes & Qt::ControlModifier) || !ui::EnterAsTab())) {
        key = 0;
        Executar([this] {
            edtValor->setFocus();
            throw core::EValidationError(RecusaValor());
        });
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

void TfrmDlgLanDespesas::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    edtValor->setFocus();
}

// Shares its name with the static Executar that shows the dialog. A lambda without parameters
// cannot convert to TConfirmaDespesa, so such calls resolve to this one.
void TfrmDlgLanDespesas::Executar(const std::function<void()>& acao)
{
    // No exception may cross the event loop.
    try {
        acao();
    } catch (const std::exception& e) {
        const QString mensagem = core::ExceptionMessage(e);
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
    }
}

} // namespace shell
