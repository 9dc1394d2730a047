/*
 * Collects the CPF/CNPJ, name and address of a sale's consumer. Preencher loads the sale's values,
 * the first showEvent checks the number against the cliente table, and Dados reads the fields
 * back. Leaving the number field, or picking a customer in the search, brings code, credit, name
 * and address from the register and locks the name and address. m_numeroConferido holds the number
 * last looked up, so leaving the field unchanged runs no new query, and m_ocupado stops a check
 * from starting another while it runs. Handlers go through Protegido, which reports their errors
 * instead of letting them reach Qt's event loop.
 */
#include "sale/DlgEditarDadosConsumidor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

#include "core/ZvFunc.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Formatador.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "core/Validadores.h"
#include "commerce/CEPS.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/ServiceFactories.h"
#include "data/Usuarios.h"
#include "payments/ServicosPagamento.h"
#include "sale/DlgPesquisaCEP.h"
#include "sale/FrameEndereco.h"
#include "ui/Maiusculas.h"
#include "ui/CampoParaBanco.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

// Leaving a field: not the window losing its activation to a dialog or a popup list.
bool SaidaDoCampo(QEvent* event)
{
    // The cast holds only for focus events, so eventFilter tests for FocusOut before it calls
    // this.
    const Qt::FocusReason razao = static_cast<QFocusEvent*>(event)->reason();
    return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

} // namespace

namespace {

const QString kMsgObrigatorio = QStringLiteral(
    "O preenchimento do CPF/CNPJ e nome do Cliente é obrigatório em virtude da Lei que obriga informar o CPF/CNPJ "
    "do consumidor no cupom fiscal nas compras acima de %.2m");
const QString kMsgCancelar = QStringLiteral(
    "O preenchimento do CPF/CNPJ é obrigatório em virtude da Lei que obriga informar o CPF/CNPJ do consumidor no "
    "cupom fiscal nas compras acima de %.2m.\nSe você cancelar a venda não será realizada. Confirma?");

// The number through its mask: 14 digits as a CNPJ, any other length as a CPF.
QString Mascarado(const QString& numero)
{
    // Expects digits only: 12345678901 is shown as 123.456.789-01. A number of neither 11 nor 14
    // digits, the empty one included, comes back unchanged.
    return numero.size() == 14 ? core::FormatMaskText(QStringLiteral("99.999.999/9999-99;0; "), numero)
           : numero.size() == 11 ? core::FormatMaskText(QStringLiteral("999.999.999-99;0; "), numero)
                                 : numero;
}

// The query comes back unopened: the caller binds its parameters and then calls Open.
data::IConsultaPtr NovaConsulta(const QString& sql)
{
    auto consulta = data::Connection().GetLookupSession()->NewConsulta();
    consulta->GetSQL().SetText(sql);
    return consulta;
}

// Trimmed, so that blanks stored around a value do not reach the edit fields.
QString Campo(const data::IConsultaPtr& consulta, const char* nome)
{
    return consulta->FieldByName(QLatin1String(nome)).AsString().trimmed();
}

} // namespace

// With obrigatorio set, OK demands a number and a name, and cancelling asks for confirmation. The
// widgets are children of the dialog, so Qt deletes them with it.
TfrmDlgEditarDadosConsumidor::TfrmDlgEditarDadosConsumidor(QWidget* parent, bool obrigatorio)
    : ui::TfrmDlgOkCancelHelpCaixa(parent), m_obrigatorio(obrigatorio)
{
    setObjectName(QStringLiteral("frmDlgEditarDadosConsumidor"));
    setWindowTitle(QStringLiteral("Informe os dados do consumidor"));
    setFixedSize(620, 420);
    SetKeyPreview(true);

    const auto rotulo = [this](const QString& texto, int x, int y, int largura) {
        auto* label = new QLabel(texto, this);
        label->setGeometry(x, y, largura, 16);
        return label;
    };
    rotulo(QStringLiteral("CPF/CNPJ"), 16, 70, 150);
    edtCNPJ = new ui::TzvEdit(this);
    edtCNPJ->setObjectName(QStringLiteral("edtCNPJ"));
    edtCNPJ->setToolTip(QStringLiteral("CPF/CNPJ do Cliente"));
    edtCNPJ->SetOptions(ui::foNumeric);
    // Room for a punctuated CNPJ: 14 digits and 4 separators.
    edtCNPJ->setMaxLength(18);
    edtCNPJ->setGeometry(16, 87, 160, 23);
    spdFindCliente = new QToolButton(this);
    spdFindCliente->setObjectName(QStringLiteral("spdFindCliente"));
    spdFindCliente->setText(QStringLiteral("..."));
    // A click must not take the focus from the number field, or its exit check would run before
    // the search opens.
    spdFindCliente->setFocusPolicy(Qt::NoFocus);
    spdFindCliente->setGeometry(178, 87, 23, 23);
    rotulo(QStringLiteral("Código"), 210, 70, 80);
    edtCodigo = new ui::TzvEdit(this);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    // This text is also where the customer code is kept: ClienteId() parses it back, so it must be
    // written through SetClienteId.
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    edtCodigo->setGeometry(210, 87, 70, 23);
    lblCreditoDisponivel = rotulo(QStringLiteral("Crédito Disponível:"), 300, 70, 150);
    edtVrCredito = new ui::TzvEdit(this);
    edtVrCredito->setObjectName(QStringLiteral("edtVrCredito"));
    edtVrCredito->setReadOnly(true);
    edtVrCredito->setFocusPolicy(Qt::NoFocus);
    edtVrCredito->setAlignment(Qt::AlignRight);
    edtVrCredito->setGeometry(300, 87, 120, 23);
    rotulo(QStringLiteral("Nome"), 16, 115, 100);
    edtNomeCliente = new ui::TzvEdit(this);
    edtNomeCliente->setObjectName(QStringLiteral("edtNomeCliente"));
    edtNomeCliente->setMaxLength(60);
    ui::LimitarPelaColuna(edtNomeCliente, QStringLiteral("NOTAS"), QStringLiteral("ANOMECLIENTE"));
    edtNomeCliente->setGeometry(16, 132, 588, 23);
    ui::ManterMaiusculas(edtNomeCliente);
    fmeEndereco1 = new TfmeEndereco(this);
    fmeEndereco1->setGeometry(16, 162, 588, 160);
    fmeEndereco1->EsconderPaisEReferencia();
    // The sale's document keeps the consumer's address.
    fmeEndereco1->LimitarPelasColunas(QStringLiteral("NOTAS"));
    chkInformarCPFCupom = new QCheckBox(QStringLiteral("Informar CPF/CNPJ no cupom (F10)"), this);
    chkInformarCPFCupom->setObjectName(QStringLiteral("chkInformarCPFCupom"));
    chkInformarCPFCupom->setChecked(true);
    chkInformarCPFCupom->setGeometry(16, 330, 300, 20);
    MostrarCredito(0);

    setTabOrder(edtCNPJ, edtNomeCliente);
    setTabOrder(edtNomeCliente, fmeEndereco1->edtCEP);
    setTabOrder(fmeEndereco1->edtBairro, chkInformarCPFCupom);

    fmeEndereco1->OnCepSelecionado = [this](QObject*, const core::IBundlePtr& resultado) {
        CepSelecionado(resultado);
    };
    // Preencher and PreencherDoCliente switch this callback off around SetCep and then assign the
    // same lambda again, so a change to it has to be made in all three places.
    fmeEndereco1->OnCepAlterado = [this] { Protegido([this] { CepAlterado(); }); };
    connect(fmeEndereco1->dlcbCidade, &QComboBox::activated, this, [this] {
        // The city chosen from the list gives the municipality code.
        const int i = fmeEndereco1->dlcbCidade->currentIndex();
        // With no current item the index is -1, and the municipality code already set stays.
        if (i >= 0)
            fmeEndereco1->SetCodMunicipio(fmeEndereco1->dlcbCidade->itemData(i).toString());
    });
    connect(spdFindCliente, &QToolButton::clicked, this, [this] { Protegido([this] { PesquisarCliente(); }); });
    // The OK button checks before it closes.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnOkClick(); });
    // Cancela (and Esc) asks first when the data are mandatory.
    btnCancela->SetModalResult(ui::mrNone);
    connect(btnCancela, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { reject(); });
    edtCNPJ->installEventFilter(this);
    fmeEndereco1->edtCEP->installEventFilter(this);
}

TfrmDlgEditarDadosConsumidor::~TfrmDlgEditarDadosConsumidor() = default;

// Slots and event handlers have no caller that could catch, so errors end here. Only types derived
// from std::exception are caught, and handlers must throw nothing else.
void TfrmDlgEditarDadosConsumidor::Protegido(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        RelatarErroConsumidor(e);
    }
}

// Call it before the dialog is shown: the first showEvent then checks the number set here, and a
// registered customer's data replace the name and address given. The credit in dados is not used,
// since that check works it out again.
void TfrmDlgEditarDadosConsumidor::Preencher(const TDadosConsumidor& dados)
{
    SetCpfCnpj(dados.CpfCnpj);
    SetClienteId(dados.ClienteId);
    SetNome(dados.Nome);
    fmeEndereco1->OnCepAlterado = nullptr; // the sale's own address is not replaced by the register's
    fmeEndereco1->SetCep(dados.Cep);
    fmeEndereco1->OnCepAlterado = [this] { Protegido([this] { CepAlterado(); }); };
    fmeEndereco1->SetUF(dados.UF);
    fmeEndereco1->SetCidade(dados.Cidade);
    fmeEndereco1->SetCodMunicipio(dados.CodMunicipio);
    fmeEndereco1->SetBairro(dados.Bairro);
    fmeEndereco1->SetLogradouro(dados.Logradouro);
    fmeEndereco1->SetNumero(dados.Numero);
    fmeEndereco1->SetPontoReferencia(dados.PontoReferencia);
}

TDadosConsumidor TfrmDlgEditarDadosConsumidor::Dados() const
{
    TDadosConsumidor dados;
    dados.ClienteId = ClienteId();
    dados.Nome = Nome();
    dados.CpfCnpj = CpfCnpj();
    dados.Cep = fmeEndereco1->Cep();
    dados.UF = fmeEndereco1->UF();
    dados.Cidade = fmeEndereco1->Cidade();
    dados.CodMunicipio = fmeEndereco1->CodMunicipio();
    dados.Bairro = fmeEndereco1->Bairro();
    dados.Logradouro = fmeEndereco1->Logradouro();
    dados.Numero = fmeEndereco1->Numero();
    dados.PontoReferencia = fmeEndereco1->PontoReferencia();
    dados.InformarCpfNoCupom = InformarCpfNoCupom();
    // Credit belongs to a registered customer only, so without a code it is given as 0 whatever
    // m_credito holds.
    dados.CreditoDisponivel = dados.ClienteId > 0 ? m_credito : 0;
    return dados;
}

QString TfrmDlgEditarDadosConsumidor::Nome() const { return edtNomeCliente->text().trimmed(); }
// Upper case comes before the cut because it can lengthen a text (ß becomes SS). The 60 matches
// the field's maximum length.
void TfrmDlgEditarDadosConsumidor::SetNome(const QString& value) { edtNomeCliente->setText(value.toUpper().left(60)); }
QString TfrmDlgEditarDadosConsumidor::CpfCnpj() const { return edtCNPJ->text().trimmed(); }
void TfrmDlgEditarDadosConsumidor::SetCpfCnpj(const QString& value) { edtCNPJ->setText(value); }
// Leading zeros do no harm: 000042 gives 42. Text that is not a number gives 0, which stands for
// no registered customer.
int TfrmDlgEditarDadosConsumidor::ClienteId() const { return edtCodigo->text().toInt(); }

// Pads to six digits, so 42 is shown as 000042, and zero or a negative value as 000000. Longer
// codes are not cut.
void TfrmDlgEditarDadosConsumidor::SetClienteId(int value)
{
    edtCodigo->setText(QStringLiteral("%1").arg(value > 0 ? value : 0, 6, 10, QChar(u'0')));
}

bool TfrmDlgEditarDadosConsumidor::InformarCpfNoCupom() const { return chkInformarCPFCupom->isChecked(); }

QString TfrmDlgEditarDadosConsumidor::EnderecoCompleto() const
{
    // A number of 0 or below means none and goes to the formatter as an empty text, so no 0 is
    // passed as a house number.
    const int numero = fmeEndereco1->Numero();
    return core::TFormatador::FormatarEndereco(fmeEndereco1->Logradouro(), numero > 0 ? QString::number(numero) : QString(),
                                               fmeEndereco1->Bairro(), fmeEndereco1->Cidade(),
                                               fmeEndereco1->CodMunicipio(), fmeEndereco1->UF(), fmeEndereco1->Cep(),
                                               fmeEndereco1->PontoReferencia());
}

// The rounded amount is the one kept, so Dados and CreditoDisponivel give the same value as the
// field shows.
void TfrmDlgEditarDadosConsumidor::MostrarCredito(double valor)
{
    m_credito = core::RoundABNT(valor, 2);
    edtVrCredito->setText(core::Format(QStringLiteral("%.2n"), m_credito));
}

// Locks the name and address of a registered customer, or opens them for typing. Read-only alone
// would still let Tab stop at the name, hence the change of focus policy; the grey background
// shows the state.
void TfrmDlgEditarDadosConsumidor::Bloquear(bool value)
{
    edtNomeCliente->setReadOnly(value);
    QPalette p = edtNomeCliente->palette();
    p.setColor(QPalette::Base, value ? QColor(Qt::lightGray) : QColor(Qt::white));
    edtNomeCliente->setPalette(p);
    edtNomeCliente->setFocusPolicy(value ? Qt::NoFocus : Qt::StrongFocus);
    fmeEndereco1->SetSomenteLeitura(value);
    // Leaving the number for the name it just locked: on to the next field still open.
    if (value && edtNomeCliente->hasFocus())
        focusNextChild();
}

// Checks the number and loads its customer. forcar is set when the dialog opens: it skips the test
// for an unchanged number and keeps the sale's name and address if no customer is found. An
// invalid number is thrown to the caller, which must run this inside Protegido.
void TfrmDlgEditarDadosConsumidor::edtCNPJExit(bool forcar)
{
    const QString numero = core::zvfunc::DigitsOnly(edtCNPJ->text());
    // Digits are compared with digits, so a number that only gained its punctuation counts as
    // unchanged. At the start both are empty, and leaving an untouched empty field does nothing.
    if (!forcar && numero == m_numeroConferido)
        return;
    if (numero.isEmpty()) {
        // No number, no customer: the code and the credit go, what was typed stays.
        m_numeroConferido.clear();
        SetClienteId(0);
        MostrarCredito(0);
        Bloquear(false);
        return;
    }
    try {
        // Only 14 digits are checked as a CNPJ; every other length, 12 for instance, goes to the
        // CPF check.
        if (numero.size() == 14)
            core::TCNPJ::CheckValid(numero, true);
        else
            core::TCPF::CheckValid(numero, true);
    } catch (...) {
        // The focus goes back before the error is reported. m_numeroConferido is not yet updated,
        // so leaving the field again repeats the check.
        edtCNPJ->setFocus(Qt::OtherFocusReason);
        throw;
    }
    edtCNPJ->setText(Mascarado(numero));

    // coalesce takes acgc only where acpf is null. The parameter has digits only, so a row matches
    // only if its column holds the number without punctuation.
    auto cliente = NovaConsulta(QStringLiteral(
        "select acodcliente, anome, acep, auf, acidade, abairro, aendereco, nnumero, cod_municipio, "
        "coalesce(acpf, acgc) cpf_cnpj from cliente where coalesce(acpf, acgc) = :cpf_cnpj"));
    cliente->ParamByName(QStringLiteral("cpf_cnpj")).SetAsString(numero);
    cliente->Open();
    const bool aberturaDoDialogo = forcar;
    // Set only after the query has opened: if it fails, the old value stays and the next exit
    // tries again.
    m_numeroConferido = numero;
    // A valid number without a customer is accepted: the code and credit become 0 and the fields
    // open for typing. Outside the opening check they are also emptied, so the previous customer's
    // name and address do not stay beside a new number.
    if (cliente->IsEmpty()) {
        SetClienteId(0);
        MostrarCredito(0);
        Bloquear(false);
        // What the sale already carried stays when the dialog opens on it.
        if (!aberturaDoDialogo) {
            edtNomeCliente->clear();
            fmeEndereco1->Limpar();
        }
        return;
    }
    Bloquear(true);
    double credito = 0;
    // An unavailable credit service must not stop the sale: it is logged and the credit stays 0.
    // Other errors go on to the caller.
    try {
        credito = payments::NovosCreditos()->GetSaldo(numero);
    } catch (const data::EServicoIndisponivel& e) {
        core::Logger()->Warn(e.message());
    }
    MostrarCredito(credito);
    SetClienteId(cliente->FieldByName(QStringLiteral("ACODCLIENTE")).AsInteger());
    edtCNPJ->setText(Mascarado(Campo(cliente, "CPF_CNPJ")));
    PreencherDoCliente(cliente);
}

// Shared by the number check and the customer search. Both queries must select every column read
// here, and the query must be open on a row.
void TfrmDlgEditarDadosConsumidor::PreencherDoCliente(const data::IConsultaPtr& cliente)
{
    // The registered name and address; the postal code is set without looking it up again.
    SetNome(Campo(cliente, "ANOME"));
    fmeEndereco1->OnCepAlterado = nullptr;
    fmeEndereco1->SetCep(Campo(cliente, "ACEP"));
    fmeEndereco1->OnCepAlterado = [this] { Protegido([this] { CepAlterado(); }); };
    fmeEndereco1->SetUF(Campo(cliente, "AUF"));
    fmeEndereco1->SetCidade(Campo(cliente, "ACIDADE"));
    fmeEndereco1->SetCodMunicipio(Campo(cliente, "COD_MUNICIPIO"));
    fmeEndereco1->SetBairro(Campo(cliente, "ABAIRRO"));
    fmeEndereco1->SetLogradouro(Campo(cliente, "AENDERECO"));
    fmeEndereco1->SetNumero(cliente->FieldByName(QStringLiteral("NNUMERO")).AsInteger());
}

void TfrmDlgEditarDadosConsumidor::PesquisarCliente()
{
    core::IBundlePtr resultado;
    // A cancelled search, or one without a result, leaves all fields as they were.
    if (!payments::DialogosPagamento().PesquisarCliente(resultado) || !resultado)
        return;
    // A result without a code is looked up as 0; when the query finds no row, the error below
    // names that code.
    const int codigo = resultado->GetIntegerDef(QStringLiteral("codigo"), 0);
    auto cliente = NovaConsulta(QStringLiteral(
        "select acodcliente, anome, acep, auf, acidade, abairro, aendereco, nnumero, cod_municipio from cliente "
        "where acodcliente = :acodcliente"));
    cliente->ParamByName(QStringLiteral("acodcliente")).SetAsInteger(codigo);
    cliente->Open();
    if (cliente->IsEmpty()) {
        fmeEndereco1->Limpar();
        throw core::ERecNotFoundError(QStringLiteral("Cliente"), QString::number(codigo));
    }
    // The chosen customer is the sale's customer: its code and its credit come with it.
    const QString numero = core::zvfunc::DigitsOnly(resultado->GetStringDef(QStringLiteral("cpf_cnpj"), QString()));
    // Recorded as already looked up, so leaving the number field afterwards does not query and
    // fill everything a second time.
    m_numeroConferido = numero;
    edtCNPJ->setText(Mascarado(numero));
    SetClienteId(codigo);
    double credito = 0;
    try {
        // Asked by code and not by number, because the search result may come without a CPF/CNPJ.
        credito = payments::NovosCreditos()->GetSaldoPorCodigo(codigo);
    } catch (const data::EServicoIndisponivel& e) {
        core::Logger()->Warn(e.message());
    }
    MostrarCredito(credito);
    PreencherDoCliente(cliente);
    Bloquear(true);
}

// Reached with F3 in the postal code field. Without a user service, or without the right to
// consult CEPS, it throws and Protegido reports the refusal.
void TfrmDlgEditarDadosConsumidor::PesquisarCEP()
{
    auto usuarios = data::Usuarios();
    if (!usuarios || !usuarios->GetPermissoes().PodeConsultar(QStringLiteral("CEPS")))
        throw core::ESecurityError(QStringLiteral("Acesso negado"));
    fmeEndereco1->spdFindCEPClick();
}

// Only the postal code is taken from the result. OnCepAlterado stays connected here, so the change
// can fill the rest of the address through CepAlterado.
void TfrmDlgEditarDadosConsumidor::CepSelecionado(const core::IBundlePtr& resultado)
{
    if (resultado)
        fmeEndereco1->SetCep(resultado->GetStringDef(QStringLiteral("cep"), QString()));
}

// Replaces the address with the one found for the postal code. If the code is empty or not found,
// the same fields are emptied, so the address of an earlier code does not remain. The house number
// and the reference point are left alone.
void TfrmDlgEditarDadosConsumidor::CepAlterado()
{
    const QString cep = fmeEndereco1->Cep();
    commerce::TCEPS ceps;
    if (!cep.isEmpty() && TfmeEndereco::LocalizarCep(ceps, cep)) {
        fmeEndereco1->SetLogradouro(ceps.GetLogradouroCompleto());
        fmeEndereco1->SetBairro(ceps.GetBairro());
        fmeEndereco1->SetUF(ceps.GetUF());
        fmeEndereco1->SetCidade(ceps.GetCidade());
        fmeEndereco1->SetCodMunicipio(ceps.GetCodIBGECidade());
        return;
    }
    fmeEndereco1->SetLogradouro(QString());
    fmeEndereco1->SetBairro(QString());
    fmeEndereco1->SetUF(QString());
    fmeEndereco1->SetCidade(QString());
    fmeEndereco1->SetCodMunicipio(QString());
}

// Serves only for the amount named in the two messages; whether the data are mandatory was decided
// by whoever passed obrigatorio.
double TfrmDlgEditarDadosConsumidor::LimiteMinimo() const
{
    return data::Config().GetLimiteMinCpfCnpjNoCf();
}

// The button has no modal result, so each return before done() leaves the dialog open. Nome() is
// trimmed, so a name of blanks counts as missing.
void TfrmDlgEditarDadosConsumidor::btnOkClick()
{
    if (m_obrigatorio && (edtCNPJ->text().isEmpty() || Nome().isEmpty())) {
        ui::ShowError(core::Format(kMsgObrigatorio, LimiteMinimo()), QStringLiteral("Aviso"));
        return;
    }
    // What the closing could not store is refused here, with every field kept.
    try {
        ui::VerificarCampoParaBanco(edtCNPJ, QStringLiteral("O CPF/CNPJ"));
        ui::VerificarCampoParaBanco(edtNomeCliente, QStringLiteral("O nome do cliente"));
        fmeEndereco1->VerificarTextos();
    } catch (const std::exception& e) {
        RelatarErroConsumidor(e);
        return;
    }
    done(ui::mrOk);
}

// Both Cancela and Esc end here, so one question covers them. No is the default button, so
// pressing Enter by habit does not give up the sale.
void TfrmDlgEditarDadosConsumidor::reject()
{
    if (m_obrigatorio) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Aviso"), core::Format(kMsgCancelar, LimiteMinimo()),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setButtonText(QMessageBox::Yes, QStringLiteral("Sim"));
        box.setButtonText(QMessageBox::No, QStringLiteral("Não"));
        box.setDefaultButton(QMessageBox::No);
        // Anything but Yes, closing the box included, returns to the dialog with its fields
        // intact.
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    done(ui::mrCancel);
}

// A key handled here is set to 0 and not passed to the base class. F3 depends on the focused
// field: customer search in the number, postal code search in the CEP, and anywhere else the base
// class gets it.
void TfrmDlgEditarDadosConsumidor::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F10 && shift == Qt::NoModifier) {
        chkInformarCPFCupom->toggle();
        key = 0;
        return;
    }
    if (key == Qt::Key_F3 && shift == Qt::NoModifier) {
        if (focusWidget() == edtCNPJ) {
            key = 0;
            Protegido([this] { PesquisarCliente(); });
            return;
        }
        if (focusWidget() == fmeEndereco1->edtCEP) {
            key = 0;
            Protegido([this] { PesquisarCEP(); });
            return;
        }
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

void TfrmDlgEditarDadosConsumidor::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelpCaixa::showEvent(event);
    // The opening check runs once. Spontaneous events come from the window system, as when a
    // minimised window is restored, and must not trigger it.
    if (m_mostrado || event->spontaneous())
        return;
    m_mostrado = true;
    // An error box opened by the check can move the focus, and the resulting FocusOut must not
    // start a second check.
    m_ocupado = true;
    Protegido([this] { edtCNPJExit(true); });
    m_ocupado = false;
}

// Runs the number check when the field is left. The event is still passed on, so the field handles
// its own focus loss. The flag is reset after Protegido, which has by then absorbed any standard
// exception.
bool TfrmDlgEditarDadosConsumidor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCNPJ && event->type() == QEvent::FocusOut && SaidaDoCampo(event) && !m_ocupado) {
        m_ocupado = true;
        Protegido([this] { edtCNPJExit(false); });
        m_ocupado = false;
    }
    return ui::TfrmDlgOkCancelHelpCaixa::eventFilter(watched, event);
}

} // namespace sale
