/*
 * Builds and validates the dialog for one cash movement and hands the operator's choices back to
 * the caller. The constructor connects the change signals, loads the lists and sizes the window;
 * Preparar then applies the caller's payment form and, on the ledger installation, loads the
 * ledger accounts. Changes in the inputs lead to AtualizarOk, which asks Pendencia for the first
 * missing thing and sets OK and the hint from that one answer. Confirmar repeats the check before
 * closing with mrOk, and Executar copies the outputs out only after that result.
 */
#include "shell/DlgMovimentCx.h"

#include "data/Instalacao.h"
#include "shell/DlgAbreFechaCx.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "core/Format.h"
#include "core/LimiteValor.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace shell {

using core::Variant;

namespace {

// Second data slot of a payment form row: Qt::UserRole already holds the code that findData and
// currentData use, so the amount needs a role of its own.
constexpr int kPapelValorEmCx = Qt::UserRole + 1;

// Two sizes: the ledger controls need the taller one.
constexpr int kLarguraSimples = 300;
constexpr int kAlturaSimples = 250;
constexpr int kLarguraContabil = 428;
constexpr int kAlturaContabil = 310;

// The label belongs to its parent, which deletes it, so callers keep a plain pointer.
QLabel* NovoRotulo(QWidget* parent, const char* nome, const QString& texto)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QString::fromLatin1(nome));
    return rotulo;
}

// Qt reports the main Enter as Key_Return and the keypad one as Key_Enter; both must count.
bool TeclaEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// ---- TfrmDlgMovimentCx ------------------------------------------------------------------------

TfrmDlgMovimentCx::TfrmDlgMovimentCx(int modo, QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent), m_modo(modo)
{
    setObjectName(QStringLiteral("frmDlgMovimentCx"));
    setToolTip(kDica);
    setWindowTitle(modo == mmcSangria ? kCaptionSangria : kCaptionSuprimento);
    // Without a created configuration this stays false and the dialog takes its simple form. It is
    // settled before the lists, the layout and the first check, which all depend on it.
    m_instalacao4 = data::ConfigCreated() && data::Config().GetCodCliente() == data::ciContabil;

    lblFormasPgto = NovoRotulo(this, "lblFormasPgto", QStringLiteral("Forma de Pagamento:"));
    dlcbFormasPgto = new QComboBox(this);
    dlcbFormasPgto->setObjectName(QStringLiteral("dlcbFormasPgto"));
    lblValorFormPgto = NovoRotulo(this, "lblValorFormPgto", QStringLiteral("Em Caixa: "));
    edtValorFormPgto = new ui::TzvEdit(this);
    edtValorFormPgto->setObjectName(QStringLiteral("edtValorFormPgto"));
    edtValorFormPgto->SetEditStyle(ui::esCurrency);
    edtValorFormPgto->SetDecimalPlaces(2);
    edtValorFormPgto->setReadOnly(true);
    // The amount is for reading only, so neither a click nor Tab may stop on it.
    edtValorFormPgto->setFocusPolicy(Qt::NoFocus);

    lblValorMov = NovoRotulo(this, "lblValorMov", QStringLiteral("Valor:"));
    edtValorMov = new ui::TzvEdit(this);
    edtValorMov->setObjectName(QStringLiteral("edtValorMov"));
    edtValorMov->SetEditStyle(ui::esCurrency);
    edtValorMov->SetDecimalPlaces(2);
    edtValorMov->SetAsFloat(0);

    lblContas = NovoRotulo(this, "lblContas", QStringLiteral("Conta:"));
    dlcbContas = new QComboBox(this);
    dlcbContas->setObjectName(QStringLiteral("dlcbContas"));

    lblMotivo = NovoRotulo(this, "lblMotivo", QStringLiteral("Motivo:"));
    edtMotivo = new QLineEdit(this);
    edtMotivo->setObjectName(QStringLiteral("edtMotivo"));
    edtMotivo->setMaxLength(100);

    lblContasFinanceiras = NovoRotulo(this, "lblContasFinanceiras", QStringLiteral("Conta Financeira:"));
    dlcbContasFinanceiras = new QComboBox(this);
    dlcbContasFinanceiras->setObjectName(QStringLiteral("dlcbContasFinanceiras"));
    chkTransfDinheiro = new QCheckBox(this);
    chkTransfDinheiro->setObjectName(QStringLiteral("chkTransfDinheiro"));
    // The checkbox has no text of its own. Its question depends on the movement and is written
    // into this label by Preparar.
    lblTransfDinheiro = NovoRotulo(this, "lblTransfDinheiro", QString());
    lblTransfDinheiro->setBuddy(chkTransfDinheiro);

    lblDica = NovoRotulo(this, "lblDica", QString());
    lblDica->setStyleSheet(QStringLiteral("color: #a00000;"));

    actOk = new QAction(this);
    actOk->setObjectName(QStringLiteral("actOk"));
    connect(actOk, &QAction::triggered, this, [this] { Confirmar(); });
    // The click must not close the dialog by itself: closing with mrOk is left to Confirmar, after
    // the check has passed.
    btnOk->SetModalResult(ui::mrNone);
    btnOk->SetDefault(true);
    // The button only forwards to actOk, so a click and a direct trigger of the action run the
    // same confirmation.
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] {
        if (actOk->isEnabled())
            actOk->trigger();
    });

    setTabOrder(dlcbFormasPgto, edtValorMov);
    setTabOrder(edtValorMov, dlcbContas);
    setTabOrder(dlcbContas, edtMotivo);
    setTabOrder(edtMotivo, dlcbContasFinanceiras);
    setTabOrder(dlcbContasFinanceiras, chkTransfDinheiro);

    // The rule is looked at again on every change that can move it.
    connect(edtValorMov, &QLineEdit::textChanged, this, [this] { AtualizarOk(); });
    connect(edtMotivo, &QLineEdit::textChanged, this, [this] { AtualizarOk(); });
    connect(dlcbFormasPgto, &QComboBox::currentIndexChanged, this, [this] {
        MostrarValorEmCaixa();
        AtualizarOk();
    });
    connect(dlcbContas, &QComboBox::currentIndexChanged, this, [this] { AtualizarOk(); });
    connect(dlcbContasFinanceiras, &QComboBox::currentIndexChanged, this, [this] { AtualizarOk(); });
    connect(chkTransfDinheiro, &QCheckBox::toggled, this, [this] {
        TransfDinheiroAlterado();
        AtualizarOk();
    });

    // The signals are already connected, so filling the lists runs the handlers on half-loaded
    // data. That does no harm because AtualizarOk at the end of the constructor works the state
    // out again from the full lists.
    CarregarFormasPgto();
    CarregarContas();
    // The ledger controls are created on every installation and merely hidden here, so the other
    // methods can use their pointers without testing for null.
    for (QWidget* w : {static_cast<QWidget*>(lblContasFinanceiras), static_cast<QWidget*>(dlcbContasFinanceiras),
                       static_cast<QWidget*>(chkTransfDinheiro), static_cast<QWidget*>(lblTransfDinheiro)})
        w->setVisible(m_instalacao4);
    if (m_instalacao4)
        setFixedSize(kLarguraContabil, kAlturaContabil);
    else
        setFixedSize(kLarguraSimples, kAlturaSimples);
    // Dispor measures from width(), so the fixed size has to be set first.
    Dispor();
    AtualizarOk();
}

TfrmDlgMovimentCx::~TfrmDlgMovimentCx() = default;

// Places the controls from the right edge inwards. At width 300, direita is 288 and xEmCaixa 178,
// so the payment list is 158 wide, ends at 170 and leaves 8 pixels before the amount. At width 428
// the same list grows to 286.
void TfrmDlgMovimentCx::Dispor()
{
    const int largura = width();
    const int direita = largura - 12;
    const int xEmCaixa = direita - 110;
    lblFormasPgto->setGeometry(12, 62, xEmCaixa - 20, 16);
    dlcbFormasPgto->setGeometry(12, 78, xEmCaixa - 20, 24);
    lblValorFormPgto->setGeometry(xEmCaixa, 62, 110, 16);
    edtValorFormPgto->setGeometry(xEmCaixa, 78, 110, 24);
    lblValorMov->setGeometry(12, 106, 120, 16);
    edtValorMov->setGeometry(12, 122, 120, 24);
    lblContas->setGeometry(140, 106, direita - 140, 16);
    dlcbContas->setGeometry(140, 122, direita - 140, 24);
    lblMotivo->setGeometry(12, 150, direita - 12, 16);
    edtMotivo->setGeometry(12, 166, direita - 12, 24);
    // The hint goes below the last visible row: at 194 in the simple form, and at 262 once the
    // ledger block has added its 68.
    int y = 194;
    if (m_instalacao4) {
        lblContasFinanceiras->setGeometry(12, y, direita - 12, 16);
        dlcbContasFinanceiras->setGeometry(12, y + 16, direita - 12, 24);
        chkTransfDinheiro->setGeometry(12, y + 46, 18, 18);
        lblTransfDinheiro->setGeometry(34, y + 46, direita - 34, 18);
        y += 68;
    }
    lblDica->setGeometry(12, y, direita - 12, 16);
}

void TfrmDlgMovimentCx::CarregarFormasPgto()
{
    data::TConnection& conexao = data::Connection();
    // The inner join offers just the forms that have a row for this company, till and session.
    // Inactive forms, and those with the bit of value 2 set in flags, are left out.
    data::TConsulta IBQuery1(conexao.GetDatabase(), conexao.GetLookupTransaction());
    // Ordered by code so the first row does not depend on the engine's plan.
    IBQuery1.SetSQL({QStringLiteral("select fp.codigo, fp.descricao, f.valor_em_cx"),
                     QStringLiteral("from formas_pgto fp join caixa_fp f on fp.codigo = f.pagamento"),
                     QStringLiteral("where f.acodempresa = :acodempresa and f.caixa_id = :caixa_id and "
                                    "f.sessao_id = :sessao_id and bin_and(fp.flags, 2) = 0 and fp.linativo = 'F'"),
                     QStringLiteral("order by fp.codigo")});
    salecore::TCaixa& caixa = salecore::Caixa();
    IBQuery1.ParamByName(QStringLiteral("acodempresa")).SetValue(Variant(data::EmpresaAtual()));
    IBQuery1.ParamByName(QStringLiteral("caixa_id")).SetValue(Variant(caixa.GetNumeroCaixa()));
    IBQuery1.ParamByName(QStringLiteral("sessao_id")).SetValue(caixa.GetSessaoId());
    IBQuery1.Open();
    dlcbFormasPgto->clear();
    for (IBQuery1.First(); !IBQuery1.GetEof(); IBQuery1.Next()) {
        // Trimmed because Preparar looks up a trimmed code with findData; padding left in the item
        // would make that search fail.
        const QString codigo = IBQuery1.GetFieldValue(QStringLiteral("codigo")).toString().trimmed();
        dlcbFormasPgto->addItem(codigo + QStringLiteral(" - ")
                                    + IBQuery1.GetFieldValue(QStringLiteral("descricao")).toString().trimmed(),
                                codigo);
        // Rounded to cents on loading, as ValorDigitado rounds the typed amount, so that Pendencia
        // compares like with like.
        dlcbFormasPgto->setItemData(dlcbFormasPgto->count() - 1,
                                    core::RoundCents(IBQuery1.GetFieldValue(QStringLiteral("valor_em_cx")).toDouble()),
                                    kPapelValorEmCx);
    }
    // With no rows the index is -1, which Pendencia reports as a missing form for a withdrawal.
    dlcbFormasPgto->setCurrentIndex(dlcbFormasPgto->count() > 0 ? 0 : -1);
    // Needed even though the index signal also calls it: adding the first item selects it before
    // its amount is stored, so the field shows 0, and setting index 0 again emits nothing.
    MostrarValorEmCaixa();
}

void TfrmDlgMovimentCx::CarregarContas()
{
    CarregarContasDoCaixa(dlcbContas);
    // The account the till opens from is proposed, as the opening proposes it.
    int conta = 0;
    // If the configured account is not in the list, findData gives -1 and the selection is
    // cleared, so Pendencia asks the operator to choose one.
    if (data::ConfigCreated() && data::ChaveInteira(data::Config().GetBxContaId(), conta))
        dlcbContas->setCurrentIndex(dlcbContas->findData(conta));
}

void TfrmDlgMovimentCx::CarregarContasFinanceiras()
{
    // The analytic accounts under the chart rows of the movement's CICC code, at any depth.
    data::TConnection& conexao = data::Connection();
    data::TConsulta qryContasFinanceiras(conexao.GetDatabase(), conexao.GetLookupTransaction());
    // The first select takes the chart rows carrying the code; the recursive part keeps adding
    // rows whose conta_mae_id points at one already found. Filtering on classificacao comes last,
    // because filtering inside the recursion would drop the parent rows needed to reach the lower
    // levels.
    qryContasFinanceiras.SetSQL(
        {QStringLiteral("with recursive ctas as (select ct.row_id, ct.codigo, ct.nome, ct.classificacao "
                        "from contas_contabeis ct where ct.codigo_cicc in (:codigo_cicc) "),
         QStringLiteral("union all "),
         QStringLiteral("select ctb.row_id, ctb.codigo, ctb.nome, ctb.classificacao "),
         QStringLiteral("from contas_contabeis ctb inner join ctas t on (ctb.conta_mae_id = t.row_id) "),
         QStringLiteral(") "), QStringLiteral("select o.* "), QStringLiteral("from ctas o "),
         QStringLiteral("where o.classificacao in ('A') "), QStringLiteral("order by o.nome")});
    qryContasFinanceiras.ParamByName(QStringLiteral("codigo_cicc"))
        .SetValue(Variant(m_modo == mmcSangria ? QStringLiteral("3") : QStringLiteral("4")));
    qryContasFinanceiras.Open();
    dlcbContasFinanceiras->clear();
    for (qryContasFinanceiras.First(); !qryContasFinanceiras.GetEof(); qryContasFinanceiras.Next())
        dlcbContasFinanceiras->addItem(
            qryContasFinanceiras.GetFieldValue(QStringLiteral("codigo")).toString().trimmed() + QStringLiteral(" - ")
                + qryContasFinanceiras.GetFieldValue(QStringLiteral("nome")).toString().trimmed(),
            qryContasFinanceiras.GetFieldValue(QStringLiteral("row_id")).toInt());
    // A combo box selects its first item as it is filled. Clearing that makes the operator choose
    // the ledger account instead of accepting whichever name sorts first.
    dlcbContasFinanceiras->setCurrentIndex(-1);
}

void TfrmDlgMovimentCx::Preparar(const QString& codPagamento)
{
    setWindowTitle(m_modo == mmcSangria ? kCaptionSangria : kCaptionSuprimento);
    // Kept apart from the list selection because CodPagamentoEscolhido returns this code in
    // preference to the selected row.
    m_codigoFixo = codPagamento.trimmed();
    if (!m_codigoFixo.isEmpty()) {
        // The form the caller gave is the one booked, whatever row came first.
        dlcbFormasPgto->setCurrentIndex(dlcbFormasPgto->findData(m_codigoFixo));
        dlcbFormasPgto->setEnabled(false);
        dlcbFormasPgto->setFocusPolicy(Qt::NoFocus);
    }
    // Until this has run the ledger list is empty, and on this installation OK would need the
    // transfer box ticked.
    if (m_instalacao4) {
        CarregarContasFinanceiras();
        lblTransfDinheiro->setText(m_modo == mmcSangria ? kTransfSangria : kTransfSuprimento);
    }
    MostrarValorEmCaixa();
    AtualizarOk();
}

void TfrmDlgMovimentCx::MostrarValorEmCaixa()
{
    const int i = dlcbFormasPgto->currentIndex();
    // For display only: Pendencia reads the amount from the item data, not from this field. No
    // selected form shows 0.
    edtValorFormPgto->SetAsFloat(i < 0 ? 0 : dlcbFormasPgto->itemData(i, kPapelValorEmCx).toDouble());
}

void TfrmDlgMovimentCx::TransfDinheiroAlterado()
{
    // A plain transfer has no ledger account: the list is locked and greyed.
    const bool transferencia = chkTransfDinheiro->isChecked();
    // Locking keeps the selected account. ContaFinanceiraEscolhida ignores it while the transfer
    // is ticked, and it counts again when the tick is removed.
    dlcbContasFinanceiras->setEnabled(!transferencia);
    QPalette paleta = dlcbContasFinanceiras->palette();
    // The normal colour comes from the dialog's palette, since the list's own palette may still
    // hold the grey of an earlier tick.
    const QColor cor = transferencia ? QColor(Qt::lightGray) : palette().color(QPalette::Base);
    paleta.setColor(QPalette::Base, cor);
    paleta.setColor(QPalette::Button, cor);
    dlcbContasFinanceiras->setPalette(paleta);
}

// An unreadable text gives 0, the same as a typed zero, so a caller that must tell them apart has
// to test IsValid first, as Pendencia does.
double TfrmDlgMovimentCx::ValorDigitado() const
{
    if (!edtValorMov->IsValid())
        return 0;
    return core::RoundCents(static_cast<double>(edtValorMov->GetAsFloat()));
}

// Checks in a fixed order and returns at the first failure, so the operator sees one message at a
// time. The readable-number test must come before ValorDigitado, which would turn a bad text into
// 0.
QString TfrmDlgMovimentCx::Pendencia() const
{
    if (edtMotivo->text().trimmed().isEmpty())
        return kDica;
    if (!edtValorMov->IsValid())
        return core::Format(kMsgValorInvalido, edtValorMov->text());
    // For "-0" the number is not below zero, so the typed text has to be examined as well.
    const double valor = ValorDigitado();
    // A minus sign typed is refused, "-0" too: never read as the amount without it.
    if (valor < 0 || core::TemSinalNegativo(edtValorMov->text()))
        return kMsgValorNegativo;
    if (core::ValorAcimaDoMaximo(valor))
        return core::MensagemValorAcimaDoMaximo(salecore::kCampoValorMovimentoCaixa);
    // A withdrawal is limited by what the session holds in the chosen form, so it needs a selected
    // row. A supply has no such limit but must be above zero.
    if (m_modo == mmcSangria) {
        const int i = dlcbFormasPgto->currentIndex();
        if (i < 0)
            return kMsgSemForma;
        // With 100.00 held, 100.00 passes, while 100.01 exceeds it by a cent, far more than the
        // 0.0001 tolerance, and is refused.
        const double emCaixa = dlcbFormasPgto->itemData(i, kPapelValorEmCx).toDouble();
        // Both amounts are whole cents: the tolerance only absorbs their binary form.
        if (valor - emCaixa > 0.0001)
            return core::Format(kMsgAcimaDoCaixa, valor, emCaixa);
    } else if (valor <= 0.0001) {
        // Amounts are whole cents, so 0.01 is the smallest supply that gets past this test.
        return kMsgSuprimentoZero;
    }
    if (dlcbContas->currentIndex() < 0)
        return kMsgSemConta;
    // On the ledger installation either an account or the transfer tick is required; elsewhere the
    // hidden controls are not consulted.
    if (m_instalacao4 && !chkTransfDinheiro->isChecked() && dlcbContasFinanceiras->currentIndex() < 0)
        return kMsgSemContaFinanceira;
    return QString();
}

// Single place where OK, its action and the hint are set, so they cannot disagree. It must run
// after any change to an input.
void TfrmDlgMovimentCx::AtualizarOk()
{
    // ContaFinanceiraEscolhida relies on this copy of the tick, so the checkbox handler has to end
    // in this method.
    if (m_instalacao4)
        m_transferencia = chkTransfDinheiro->isChecked();
    const QString pendencia = Pendencia();
    actOk->setEnabled(pendencia.isEmpty());
    btnOk->setEnabled(pendencia.isEmpty());
    lblDica->setText(pendencia);
}

QString TfrmDlgMovimentCx::CodPagamentoEscolhido() const
{
    // The locked code is returned even when the list has no row for it and its index is -1.
    if (!m_codigoFixo.isEmpty())
        return m_codigoFixo;
    return dlcbFormasPgto->currentIndex() < 0 ? QString() : dlcbFormasPgto->currentData().toString();
}

Variant TfrmDlgMovimentCx::ContaFinanceiraEscolhida() const
{
    // A transfer wins over an account still selected in the locked list, so the result is -1 in
    // that case too.
    if (!m_instalacao4 || m_transferencia || dlcbContasFinanceiras->currentIndex() < 0)
        return Variant(-1);
    return Variant(dlcbContasFinanceiras->currentData().toInt());
}

Variant TfrmDlgMovimentCx::ContaEscolhida() const
{
    if (dlcbContas->currentIndex() < 0)
        return Variant::null();
    return Variant(dlcbContas->currentData().toInt());
}

void TfrmDlgMovimentCx::Confirmar()
{
    // Checked again at the moment of closing, so mrOk is given only for input that is valid now.
    AtualizarOk();
    if (!actOk->isEnabled())
        return;
    done(ui::mrOk);
}

void TfrmDlgMovimentCx::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Masking drops the keypad flag, so Delete and Enter from the keypad act like the main keys.
    const Qt::KeyboardModifiers acordes = shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // The list cannot be edited to blank, so Delete is the way to undo a ledger account choice.
    if (key == Qt::Key_Delete && acordes == Qt::NoModifier && focusWidget() == dlcbContasFinanceiras) {
        dlcbContasFinanceiras->setCurrentIndex(-1);
        key = 0;
        return;
    }
    // Enter that would press a disabled OK says why it is disabled.
    if (TeclaEnter(key) && !btnOk->isEnabled() && focusWidget() != btnCancela && focusWidget() != btnAjuda
        && ((acordes & Qt::ControlModifier) || !ui::EnterAsTab() || IsLastField(focusWidget()))) {
        // Reached when Enter would confirm: with Ctrl, with Enter not acting as Tab, or on the
        // last field. Cancel and Help keep their own Enter. Zeroing the key marks it as used.
        key = 0;
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, Pendencia(), kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

void TfrmDlgMovimentCx::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    // Entry starts at the amount although the payment form comes first in the tab order; with the
    // text selected, typing replaces the initial value.
    edtValorMov->setFocus();
    edtValorMov->selectAll();
}

bool TfrmDlgMovimentCx::Executar(int modo, records::TCodigoPagamento& codPagamento, Variant& contaFinanceira, Variant& conta,
                                 QString& motivo, double& valor)
{
    TfrmDlgMovimentCx dialogo(modo);
    dialogo.Preparar(codPagamento.Texto());
    dialogo.setWindowModality(Qt::ApplicationModal);
    // On any other result the caller's variables keep the values they came in with.
    if (dialogo.exec() != ui::mrOk)
        return false;
    // The outputs are read from the controls while the local dialog still exists. Pendencia was
    // empty at mrOk, so the 0 here cannot stand for an unreadable text.
    valor = dialogo.ValorDigitado();
    codPagamento = records::TCodigoPagamento::DeTextoOuVazio(dialogo.CodPagamentoEscolhido());
    motivo = dialogo.edtMotivo->text().trimmed();
    conta = dialogo.ContaEscolhida();
    contaFinanceira = dialogo.ContaFinanceiraEscolhida();
    return true;
}

} // namespace shell
