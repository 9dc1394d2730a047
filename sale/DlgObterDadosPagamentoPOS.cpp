/*
 * Collects the voucher data of a card payment and hands them over in a bundle. ObterDados prepares
 * the bundle and the form, runs it, and on OK writes what Digitados reads from the boxes; on
 * cancel the bundle goes to LimparDadosPOS. The OK button does not close the dialog by itself:
 * btnOkClick first runs the storage checks, then the payment rules, then the question about a
 * different amount, and closes only when all three pass.
 */
#include "sale/DlgObterDadosPagamentoPOS.h"

#include <QLabel>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "payments/DadosPagamentoPOS.h"
#include "ui/CampoParaBanco.h"
#include "ui/Maiusculas.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

// Puts a label at y and its edit box 17 pixels lower, so y = 50 gives a label from 50 to 66 and a
// box from 67 to 90. A maximum of 0 sets no length limit, as for the terminal serial. Both widgets
// belong to pai, which deletes them.
ui::TzvEdit* Campo(QWidget* pai, const QString& nome, const QString& rotulo, int x, int y, int largura, int maximo)
{
    auto* texto = new QLabel(rotulo, pai);
    texto->setGeometry(x, y, largura, 16);
    auto* edit = new ui::TzvEdit(pai);
    edit->setObjectName(nome);
    edit->setGeometry(x, y + 17, largura, 23);
    if (maximo > 0)
        edit->setMaxLength(maximo);
    texto->setBuddy(edit);
    return edit;
}

} // namespace

TfrmObterDadosPagamentoPOS::TfrmObterDadosPagamentoPOS(QWidget* parent) : ui::TfrmDlgOkCancelHelpCaixa(parent)
{
    setObjectName(QStringLiteral("frmObterDadosPagamentoPOS"));
    setWindowTitle(kTitulo);
    setFixedSize(540, 300);
    SetKeyPreview(true);

    edtNSU = Campo(this, QStringLiteral("edtNSU"), QStringLiteral("No. DOC (NSU) *"), 16, 50, 248, 20);
    edtNSU->SetAlignment(Qt::AlignRight);
    edtNSU->SetOptions(ui::foAlpha | ui::foNumeric);
    edtNumAut = Campo(this, QStringLiteral("edtNumAut"), QStringLiteral("No. Autorização *"), 276, 50, 248, 15);
    edtNumAut->SetAlignment(Qt::AlignRight);
    edtNumAut->SetOptions(ui::foAlpha | ui::foNumeric);
    edtUltDigitos = Campo(this, QStringLiteral("edtUltDigitos"), QStringLiteral("Últimos 4 Dígitos"), 16, 95, 120, 4);
    edtUltDigitos->SetOptions(ui::foNumeric);
    // Not marked as required on the screen; left untouched, it is handed on as 0000.
    edtUltDigitos->setText(QStringLiteral("0000"));
    edtNomeProprietario =
        Campo(this, QStringLiteral("edtNomeProprietario"), QStringLiteral("Nome Dono Cartão"), 156, 95, 368, 45);
    ui::ManterMaiusculas(edtNomeProprietario);
    // On the holder's name Ok is the default button: Enter there confirms.
    connect(edtNomeProprietario, &ui::TzvCustomEdit::OnEnter, this, [this] { btnOk->SetDefault(true); });
    // Undoes the default set on entering, so OK has that role only while the holder's name has the
    // focus.
    edtNomeProprietario->OnExit = [this](ui::TzvCustomEdit*) { btnOk->SetDefault(false); };
    auto* rotuloValor = new QLabel(QStringLiteral("Valor *"), this);
    rotuloValor->setGeometry(16, 140, 120, 16);
    edtValor = new ui::TNumEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->SetEditStyle(ui::esCurrency);
    edtValor->SetDecimalPlaces(2);
    edtValor->SetDisplaySymbol(false);
    edtValor->setGeometry(16, 157, 120, 23);
    rotuloValor->setBuddy(edtValor);
    edtSerialPos = Campo(this, QStringLiteral("edtSerialPos"), QStringLiteral("Serial POS"), 156, 140, 368, 0);
    // The serial comes from the caller, so the box is shown but cannot be edited or reached with
    // Tab.
    edtSerialPos->setReadOnly(true);
    edtSerialPos->setFocusPolicy(Qt::NoFocus);
    auto* obrigatorio = new QLabel(QStringLiteral("*Campos obrigatórios"), this);
    obrigatorio->setObjectName(QStringLiteral("lblObrigatorio"));
    obrigatorio->setGeometry(16, 190, 200, 16);
    auto* info = new QLabel(QStringLiteral("Atenção, verifique o serial do POS e o valor do pagamento"), this);
    info->setObjectName(QStringLiteral("lblInfo"));
    info->setGeometry(16, 210, 508, 16);
    info->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));

    setTabOrder(edtNSU, edtNumAut);
    setTabOrder(edtNumAut, edtUltDigitos);
    setTabOrder(edtUltDigitos, edtNomeProprietario);
    setTabOrder(edtNomeProprietario, edtValor);
    // OK closes only once the data pass; the button has no result of its own.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnOkClick(); });
}

// Values go by position into the structure: NSU, authorisation, holder, last digits, amount. The
// holder comes before the digits, unlike on the screen; as both are texts, swapping them would
// still compile and store each in the other's place.
payments::TDadosDigitadosPOS TfrmObterDadosPagamentoPOS::Digitados() const
{
    return {edtNSU->text(), edtNumAut->text(), edtNomeProprietario->text(), edtUltDigitos->text(),
            static_cast<double>(edtValor->GetAsFloat())};
}

void TfrmObterDadosPagamentoPOS::btnOkClick()
{
    // The card data go with the sale's payment: what it could not store is refused here.
    try {
        // The checks stop at the first one that raises, so the operator sees one warning at a time
        // and the dialog stays open.
        ui::VerificarCampoParaBanco(edtNSU, QStringLiteral("O NSU"));
        ui::VerificarCampoParaBanco(edtNumAut, QStringLiteral("O número de autorização"));
        ui::VerificarCampoParaBanco(edtNomeProprietario, QStringLiteral("O nome do dono do cartão"));
    } catch (const core::EValidationError& e) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, e.message(), QStringLiteral("Aviso"));
        return;
    }
    const payments::TDadosDigitadosPOS dados = Digitados();
    try {
        // Receives the payments already taken along with the typed data. The list is borrowed from
        // the caller of ObterDados and starts as null when none was set.
        payments::ValidarDadosPOS(dados, m_pagamentos);
    } catch (const payments::EDadosPOS& erro) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, erro.message(), QStringLiteral("Aviso"));
        // Puts the cursor in the box the error refers to, so the operator can correct it at once.
        switch (erro.Campo()) {
        case payments::TCampoDadosPOS::NSU: edtNSU->setFocus(Qt::OtherFocusReason); break;
        case payments::TCampoDadosPOS::NumAut: edtNumAut->setFocus(Qt::OtherFocusReason); break;
        case payments::TCampoDadosPOS::Valor: edtValor->setFocus(Qt::OtherFocusReason); break;
        }
        return;
    }
    // A different amount is not refused, only questioned. The question comes last, so it is asked
    // only about data that passed the other checks; answering no returns to the amount box.
    if (payments::ValorPOSDifere(dados.valor, m_valorSolicitado) &&
        !core::MensagensOperador().Perguntar(payments::kPerguntaValorPOSDifere, payments::kTituloValorPOS)) {
        edtValor->setFocus(Qt::OtherFocusReason);
        return;
    }
    done(ui::mrOk);
}

bool TfrmObterDadosPagamentoPOS::ObterDados(const QString& serial, int /*qtdeParcelas*/, double valor,
                                            core::IBundlePtr& dados, const commerce::TItemsPgto* pagamentos)
{
    TfrmObterDadosPagamentoPOS form;
    form.setWindowModality(Qt::ApplicationModal);
    form.m_pagamentos = pagamentos;
    // The amount asked is kept apart from the box, which starts with the same value but can be
    // edited. With 50.00 asked and 45.00 typed, btnOkClick still has the 50.00 to compare with.
    form.m_valorSolicitado = valor;
    form.edtSerialPos->setText(serial);
    form.edtValor->SetAsFloat(valor);
    // The bundle is passed by reference, so one created here reaches the caller even when the
    // dialog is cancelled.
    if (!dados)
        dados = core::TBundle::Create();
    payments::PrepararDadosPOS(dados, form.edtSerialPos->text());
    core::Logger()->Debug(QStringLiteral("Dados do POS: abrindo..."));
    // Closing the window in any way other than OK counts as cancelling.
    if (form.exec() != ui::mrOk) {
        payments::LimparDadosPOS(dados);
        return false;
    }
    // The form is hidden by now but still exists, so its boxes can be read again; they hold the
    // values that btnOkClick checked.
    payments::GravarDadosPOS(dados, form.Digitados());
    return true;
}

} // namespace sale
