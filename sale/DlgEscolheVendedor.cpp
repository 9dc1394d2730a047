/*
 * Asks for a salesperson by code, typed or picked in a search, and gives the code to the caller of
 * Execute. Leaving the code field looks the code up and shows the name, while OK checks again that
 * the code exists before it closes. The text of the code field is the only source of the result;
 * the name is just for display. Handlers run through Protegido, which shows their errors.
 */
#include "sale/DlgEscolheVendedor.h"

#include <QApplication>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <limits>

#include "commerce/Vendedores.h"
#include "core/Logger.h"
#include "sale/DlgPesquisaVendedor.h"
#include "ui/IconeLocalizar.h"
#include "ui/DlgMsgOperador.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

TfrmDlgEscolheVendedor::TfrmDlgEscolheVendedor(QWidget* parent)
    : ui::TfrmDlgOkCancelHelpCaixa(parent), m_vendedores(std::make_unique<commerce::TVendedores>())
{
    setObjectName(QStringLiteral("frmDlgEscolheVendedor"));
    setWindowTitle(kTitulo);
    setFixedSize(428, 190);

    lblVendedor = new QLabel(QStringLiteral("Vendedor"), this);
    lblVendedor->setObjectName(QStringLiteral("lblVendedor"));
    lblVendedor->setGeometry(16, 70, 200, 18);
    edtCodigo = new ui::TzvEdit(this);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->SetOptions(ui::foNumeric);
    // Nine digits at most, so a typed code fits an int: 999999999 is below 2147483647.
    edtCodigo->setMaxLength(9);
    edtCodigo->setText(QStringLiteral("000"));
    edtCodigo->setGeometry(16, 90, 70, 24);
    lblVendedor->setBuddy(edtCodigo);

    spdFindVendedor = new QToolButton(this);
    spdFindVendedor->setObjectName(QStringLiteral("spdFindVendedor"));
    spdFindVendedor->setToolTip(QStringLiteral("Pesquisar vendedores (F3)"));
    // A speed button: clicking it never leaves the code field.
    spdFindVendedor->setFocusPolicy(Qt::NoFocus);
    spdFindVendedor->setGeometry(90, 90, 26, 24);
    spdFindVendedor->setIcon(ui::IconeLocalizar());

    edtNome = new ui::TzvEdit(this);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setReadOnly(true);
    edtNome->setFocusPolicy(Qt::NoFocus);
    edtNome->setGeometry(120, 90, 292, 24);

    // OK checks the code and closes itself.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { Protegido([this] { btnOkClick(); }); });
    connect(spdFindVendedor, &QToolButton::clicked, this,
            [this] { Protegido([this] { spdFindVendedorClick(); }); });
    // Makes OK the default button while the code is being typed, so Enter confirms it.
    connect(edtCodigo, &ui::TzvCustomEdit::OnEnter, this, [this](ui::TzvCustomEdit*) { btnOk->SetDefault(true); });
    edtCodigo->OnExit = [this](ui::TzvCustomEdit*) {
        // Leaving for Cancel, or while closing, checks nothing.
        if (QApplication::focusWidget() == btnCancela || !isVisible() || result() != 0)
            return;
        Protegido([this] { edtCodigoExit(); });
    };
}

TfrmDlgEscolheVendedor::~TfrmDlgEscolheVendedor() = default;

// Selecting the text lets the first digit typed replace the initial 000. Spontaneous shows are
// left out, so restoring the window does not disturb a code half typed.
void TfrmDlgEscolheVendedor::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    if (!event->spontaneous()) {
        edtCodigo->setFocus(Qt::OtherFocusReason);
        edtCodigo->selectAll();
    }
}

void TfrmDlgEscolheVendedor::Protegido(const std::function<void()>& handler)
{
    ui::ExecutarMostrandoErro(handler, QStringLiteral("Erro"));
}

// Parsed in 64 bits first, so a value beyond int is refused instead of wrapping: 3000000000 gives
// no code. Empty text gives none either, while 007 gives 7 and 000 gives 0, which is looked up
// like any other.
std::optional<int> TfrmDlgEscolheVendedor::CodigoDigitado() const
{
    bool ok = false;
    const qlonglong valor = edtCodigo->text().trimmed().toLongLong(&ok);
    if (!ok || valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(valor);
}

void TfrmDlgEscolheVendedor::edtCodigoExit()
{
    const std::optional<int> codigo = CodigoDigitado();
    // Localizar has to succeed first, since GetNome then reads the salesperson it found.
    if (codigo && m_vendedores->Localizar(core::Variant(*codigo))) {
        edtNome->setText(m_vendedores->GetNome());
        return;
    }
    // The focus returns to the code before the warning opens, and the old name is cleared so that
    // it does not stand beside an unknown code.
    edtCodigo->setFocus(Qt::OtherFocusReason);
    edtNome->clear();
    ui::ShowWarning(kMsgVendedorNaoCadastrado, QStringLiteral("Aviso"));
}

void TfrmDlgEscolheVendedor::spdFindVendedorClick()
{
    core::IBundlePtr bag;
    // A cancelled search changes nothing. Otherwise code and name come from the same result, so no
    // lookup is needed here.
    if (!TfrmDlgPesquisaVendedor::Execute(bag, TfrmDlgPesquisaVendedor::kSomenteVendedores))
        return;
    edtCodigo->setText(QString::number(bag->GetInteger(QStringLiteral("codigo"))));
    edtNome->setText(bag->GetString(QStringLiteral("nome")));
}

void TfrmDlgEscolheVendedor::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The base class goes first; F3 opens the search only if the key is still set afterwards.
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
    if (key == Qt::Key_F3) {
        key = 0;
        Protegido([this] { spdFindVendedorClick(); });
    }
}

// Enter can press OK without the focus leaving the code field, so the exit check may not have run.
// The code is therefore checked here too, and an unknown one keeps the dialog open.
void TfrmDlgEscolheVendedor::btnOkClick()
{
    const std::optional<int> codigo = CodigoDigitado();
    if (codigo && m_vendedores->Existe(core::Variant(*codigo))) {
        done(ui::mrOk);
        return;
    }
    edtCodigo->setFocus(Qt::OtherFocusReason);
    ui::ShowWarning(kMsgVendedorNaoCadastrado, QStringLiteral("Aviso"));
}

bool TfrmDlgEscolheVendedor::Execute(int& codigoVendedor)
{
    // Set before the dialog opens, so a cancelled choice leaves -1 and not the caller's old value.
    codigoVendedor = -1;
    TfrmDlgEscolheVendedor form;
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    // btnOkClick ends with mrOk only for a code that parsed, so the -1 here is just a fallback.
    codigoVendedor = form.CodigoDigitado().value_or(-1);
    return true;
}

} // namespace sale
