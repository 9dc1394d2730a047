/*
 * Collects the courier, address and notes of a delivery, and on OK returns the courier code, an
 * address id and the notes. Execute fills the dialog from the caller's values, runs it, and only
 * after an accepted close stores the address, reusing an identical row when there is one. While
 * the dialog is open, a changed postal code refills the address and leaving the courier field
 * looks up the name. A stored address is loaded with the postal-code callback switched off, so its
 * own data is kept. Errors in these callbacks are reported in the dialog, while errors in storing
 * the address reach Execute's caller.
 */
#include "sale/DlgDadosDaEntrega.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>

#include "commerce/CEPS.h"
#include "commerce/Entregadores.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/ComandoSql.h"
#include "data/Consulta.h"
#include "platform/DataSet.h"
#include "sale/DlgPesquisaEntregadores.h"
#include "sale/FrameEndereco.h"
#include "ui/CampoParaBanco.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

using core::Variant;

namespace {

// Read committed sees addresses that others have already committed, and nowait makes a lock
// conflict fail at once instead of holding up the sale.
const QString kParamsEndereco = QStringLiteral("read_committed\nrec_version\nnowait");

// Leaving a field: not the window losing its activation to a dialog or a popup list.
bool SaidaDoCampo(QEvent* event)
{
    // The cast is valid only for focus events, so the caller tests the event type first.
    const Qt::FocusReason razao = static_cast<QFocusEvent*>(event)->reason();
    return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

// An empty text is stored (and so compared) as Null.
Variant TextoOuNulo(const QString& texto)
{
    // Spaces alone become Null and " Centro " becomes "Centro", so outer blanks do not make two
    // addresses differ.
    return texto.trimmed().isEmpty() ? Variant::null() : Variant(texto.trimmed());
}

} // namespace

TfrmDlgDadosDaEntrega::TfrmDlgDadosDaEntrega(QWidget* parent)
    : ui::TfrmDlgOkCancelHelpCaixa(parent), m_entregadores(std::make_unique<commerce::TEntregadores>())
{
    setObjectName(QStringLiteral("frmDlgDadosDaEntrega"));
    setWindowTitle(QStringLiteral("Dados da entrega..."));
    setFixedSize(620, 450);
    SetKeyPreview(true);

    const auto rotulo = [this](const QString& texto, int x, int y, int largura) {
        auto* label = new QLabel(texto, this);
        label->setGeometry(x, y, largura, 16);
        return label;
    };
    const auto edit = [this](const char* nome, const QRect& area, bool somenteLeitura) {
        auto* e = new ui::TzvEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setGeometry(area);
        // Display-only edits take no focus, so Tab and clicks pass them by.
        if (somenteLeitura) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    rotulo(QStringLiteral("Entregador (F3):"), 16, 70, 120);
    edtCodEntregador = edit("edtCodEntregador", QRect(16, 87, 80, 23), false);
    edtCodEntregador->SetOptions(ui::foNumeric);
    // Ten digits fit the largest int, 2147483647. A larger number such as 9999999999 can be typed,
    // but toInt fails on it and it is handled as an invalid code.
    edtCodEntregador->setMaxLength(10);
    spdFindEntregador = new QToolButton(this);
    spdFindEntregador->setObjectName(QStringLiteral("spdFindEntregador"));
    spdFindEntregador->setText(QStringLiteral("..."));
    // Without focus of its own, the button can be clicked without the courier field losing focus,
    // so the exit lookup does not run on a half-typed code.
    spdFindEntregador->setFocusPolicy(Qt::NoFocus);
    spdFindEntregador->setGeometry(98, 87, 23, 23);
    rotulo(QStringLiteral("Nome:"), 130, 70, 100);
    edtNome = edit("edtNome", QRect(130, 87, 300, 23), true);
    rotulo(QStringLiteral("Apelido:"), 438, 70, 100);
    edtApelido = edit("edtApelido", QRect(438, 87, 166, 23), true);

    fmeEndereco1 = new TfmeEndereco(this);
    fmeEndereco1->setGeometry(16, 117, 588, 200);
    fmeEndereco1->LimitarPelasColunas(QStringLiteral("ENDERECOS"));

    rotulo(QStringLiteral("Observações:"), 16, 322, 120);
    edtObservacoes = edit("edtObservacoes", QRect(16, 339, 430, 23), false);
    edtObservacoes->setMaxLength(2000);
    ui::LimitarPelaColuna(edtObservacoes, QStringLiteral("ENTREGAS"), QStringLiteral("OBSERVACOES"));
    rotulo(QStringLiteral("Troco para:"), 454, 322, 120);
    // Shown only: the dialog does not return it.
    edtVrTrocoPara = edit("edtVrTrocoPara", QRect(454, 339, 150, 23), true);
    edtVrTrocoPara->setAlignment(Qt::AlignRight);

    setTabOrder(edtCodEntregador, fmeEndereco1->edtCEP);
    setTabOrder(fmeEndereco1->edtPontoReferencia, edtObservacoes);

    fmeEndereco1->OnCepSelecionado = [this](QObject*, const core::IBundlePtr& resultado) {
        if (resultado)
            fmeEndereco1->SetCep(resultado->GetStringDef(QStringLiteral("cep"), QString()));
    };
    // The postal-code lookup may throw, and this is called from the frame, so it goes through
    // Protegido. SetEnderecoId removes this callback for a while and must put back the same one.
    fmeEndereco1->OnCepAlterado = [this] { Protegido([this] { CepAlterado(); }); };
    // The activated signal comes only from a user's choice, so a city set by code does not
    // overwrite the municipality code set with it.
    connect(fmeEndereco1->dlcbCidade, &QComboBox::activated, this, [this] {
        // The city chosen from the list gives the municipality code.
        const int i = fmeEndereco1->dlcbCidade->currentIndex();
        // An index of -1 means no list entry is selected, and the present code is kept.
        if (i >= 0)
            fmeEndereco1->SetCodMunicipio(fmeEndereco1->dlcbCidade->itemData(i).toString());
    });
    connect(spdFindEntregador, &QToolButton::clicked, this, [this] { Protegido([this] { spdFindEntregadorClick(); }); });
    // The button has no result of its own; only btnOkClick closes the dialog with OK, after
    // Validar.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { btnOkClick(); });
    edtCodEntregador->installEventFilter(this);
}

TfrmDlgDadosDaEntrega::~TfrmDlgDadosDaEntrega() = default;

// Slots, frame callbacks and the event filter are called from the event loop, which exceptions
// must not cross; they are reported here instead.
void TfrmDlgDadosDaEntrega::Protegido(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        RelatarErroConsumidor(e);
    }
}

void TfrmDlgDadosDaEntrega::Preencher(const Variant& codEntregador, const Variant& enderecoId, double vrTrocoPara,
                                      const Variant& observacao)
{
    // Without an address id nothing is loaded and the tab order stays as it was built.
    if (!enderecoId.isNull() && !enderecoId.isEmpty())
        SetEnderecoId(enderecoId);
    edtObservacoes->setText(observacao.toString());
    edtVrTrocoPara->setText(core::Format(QStringLiteral("%.2n"), vrTrocoPara));
    if (!codEntregador.isNull() && !codEntregador.isEmpty()) {
        edtCodEntregador->setText(codEntregador.toString());
        QString nome;
        QString apelido;
        // The answer is not tested: an unknown courier gives no warning while the dialog is being
        // filled, and Validar refuses it on OK.
        commerce::TEntregadores::ObterNome(codEntregador.toInt(), nome, apelido);
        edtNome->setText(nome);
        edtApelido->setText(apelido);
    }
}

bool TfrmDlgDadosDaEntrega::Execute(Variant& codEntregador, Variant& enderecoId, double vrTrocoPara,
                                    Variant& observacao, QWidget* parent)
{
    TfrmDlgDadosDaEntrega dlg(parent);
    dlg.Preencher(codEntregador, enderecoId, vrTrocoPara, observacao);
    dlg.setWindowModality(Qt::ApplicationModal);
    // Cancelling returns before GravarEndereco, so nothing is stored and the caller's values stay
    // as they were.
    if (dlg.exec() != ui::mrOk)
        return false;
    bool ok = false;
    // Validar has already required a number that converts, so Null is only a fallback.
    const int codigo = dlg.edtCodEntregador->text().toInt(&ok);
    codEntregador = ok ? Variant(codigo) : Variant::null();
    // The address is stored after the dialog has closed, so a database error goes to the caller
    // and is not shown in the dialog.
    enderecoId = Variant(dlg.GravarEndereco());
    observacao = Variant(dlg.edtObservacoes->text());
    return true;
}

void TfrmDlgDadosDaEntrega::PorNaOrdemDeTab(bool todos)
{
    const auto ajustar = [todos](QWidget* w, const QString& valor) {
        w->setFocusPolicy(todos || valor.trimmed().isEmpty() ? Qt::StrongFocus : Qt::NoFocus);
    };
    TfmeEndereco& f = *fmeEndereco1;
    ajustar(f.edtCEP, f.Cep());
    ajustar(f.edtEndereco, f.Logradouro());
    ajustar(f.edtBairro, f.Bairro());
    ajustar(f.dlcbCidade, f.Cidade());
    ajustar(f.edtCod_Municipio, f.CodMunicipio());
    ajustar(f.cboPais, f.CodPais());
    ajustar(f.lkEditUF, f.UF());
    // The raw text is tested because a blank number and a zero must be told apart.
    ajustar(f.edtNumero, f.edtNumero->text());
    ajustar(f.edtPontoReferencia, f.PontoReferencia());
}

void TfrmDlgDadosDaEntrega::SetEnderecoId(const Variant& id)
{
    m_enderecoId = id;
    // The stored address is not replaced by the postal-code register's.
    fmeEndereco1->OnCepAlterado = nullptr;
    // The guard gives the callback back on every way out, including the early returns and a
    // failing query. Without it, a postal code typed later would no longer fill the address.
    const auto restaurar = qScopeGuard([this] {
        fmeEndereco1->OnCepAlterado = [this] { Protegido([this] { CepAlterado(); }); };
    });
    int chave = 0;
    // The conversion runs only when the id has a value, thanks to the short circuit. Zero and
    // negative ids count as no address, and every field is opened for typing.
    if (id.isNull() || id.isEmpty() || (chave = id.toInt()) < 1) {
        PorNaOrdemDeTab(true);
        return;
    }
    data::IConsultaPtr q = data::Connection().GetLookupSession()->NewConsulta();
    q->GetSQL().SetText(QStringLiteral("select * from enderecos where id = :id"));
    q->ParamByName(QStringLiteral("id")).SetValue(Variant(chave));
    q->Open();
    // An id with no row is treated like no id: the fields are left alone and all can be reached.
    if (q->IsEmpty()) {
        PorNaOrdemDeTab(true);
        return;
    }
    const auto campo = [&](const char* nome) { return q->FieldByName(QString::fromLatin1(nome)).AsString().trimmed(); };
    TfmeEndereco& f = *fmeEndereco1;
    f.SetCep(campo("ACEP"));
    f.SetLogradouro(campo("AENDERECO"));
    f.SetBairro(campo("ABAIRRO"));
    f.SetUF(campo("AUF"));
    f.SetCidade(campo("ACIDADE"));
    f.SetCodMunicipio(campo("COD_MUNICIPIO"));
    // An unknown country code gives -1, which leaves the combo with nothing selected.
    const int pais = f.cboPais->findData(campo("COD_PAIS"));
    f.cboPais->setCurrentIndex(pais);
    // A Null number leaves the edit blank, so Validar will ask for it instead of accepting a
    // number nobody typed.
    if (q->FieldByName(QStringLiteral("NNUMERO")).IsNull())
        f.edtNumero->clear();
    else
        f.SetNumero(q->FieldByName(QStringLiteral("NNUMERO")).AsInteger());
    f.SetPontoReferencia(campo("APONTO_REFERENCIA"));
    // Runs last because it decides from the values just loaded which fields still need typing.
    PorNaOrdemDeTab(false);
}

// Either fills the address from the postal-code register or clears it. The house number and the
// reference point are not touched in either case.
void TfrmDlgDadosDaEntrega::CepAlterado()
{
    TfmeEndereco& f = *fmeEndereco1;
    const QString cep = f.Cep();
    commerce::TCEPS ceps;
    if (!cep.isEmpty() && TfmeEndereco::LocalizarCep(ceps, cep)) {
        f.SetLogradouro(ceps.GetLogradouroCompleto());
        f.SetBairro(ceps.GetBairro());
        f.SetUF(ceps.GetUF());
        f.SetCidade(ceps.GetCidade());
        f.SetCodMunicipio(ceps.GetCodIBGECidade());
        // The register gives no country here, so the entry whose data is "1058" is selected; if
        // the list lacks it, the combo is left empty.
        f.cboPais->setCurrentIndex(f.cboPais->findData(QStringLiteral("1058")));
        return;
    }
    // An empty or unknown postal code clears what the previous one filled in, so the old street
    // does not stay beside the new code.
    f.SetLogradouro(QString());
    f.SetBairro(QString());
    f.SetUF(QString());
    f.SetCidade(QString());
    f.SetCodMunicipio(QString());
    f.cboPais->setCurrentIndex(-1);
}

void TfrmDlgDadosDaEntrega::edtCodEntregadorExit()
{
    QString nome;
    QString apelido;
    bool ok = false;
    const int codigo = edtCodEntregador->text().toInt(&ok);
    // Text that is not a number fails before the lookup and clears the names, just like a code
    // that is not found.
    if (ok && commerce::TEntregadores::ObterNome(codigo, nome, apelido)) {
        edtNome->setText(nome);
        edtApelido->setText(apelido);
        return;
    }
    edtNome->clear();
    edtApelido->clear();
    // Passing through the empty field (to type the address first) names no courier.
    if (edtCodEntregador->text().trimmed().isEmpty())
        return;
    ui::ShowWarning(kMsgEntregadorNaoCadastrado, QStringLiteral("Entrega"));
}

void TfrmDlgDadosDaEntrega::spdFindEntregadorClick()
{
    core::IBundlePtr resultado;
    if (!TfrmDlgPesquisaEntregadores::Execute(resultado, true))
        return;
    edtCodEntregador->setText(QString::number(resultado->GetInteger(QStringLiteral("codigo"))));
    // Setting the text does not move the focus, so the exit step is called directly to show the
    // names.
    edtCodEntregadorExit();
}

// Throws at the first rule broken, so the user sees one message at a time, and changes no field.
void TfrmDlgDadosDaEntrega::Validar()
{
    bool ok = false;
    const int codigo = edtCodEntregador->text().toInt(&ok);
    // The conversion is tested first; a failed one yields 0, which must not be looked up as a
    // courier.
    if (!ok || !m_entregadores->Existe(Variant(codigo)))
        throw core::EValidationError(kMsgEntregadorInvalido);
    TfmeEndereco& f = *fmeEndereco1;
    if (f.Logradouro().trimmed().isEmpty())
        throw core::EValidationError(kMsgLogradouroInvalido);
    // City and neighbourhood are required only when this setting is on; street and number are
    // required in both cases.
    if (data::Config().GetInfEndEntgCupom()) {
        if (f.Cidade().trimmed().isEmpty())
            throw core::EValidationError(kMsgCidadeInvalida);
        if (f.Bairro().trimmed().isEmpty())
            throw core::EValidationError(kMsgBairroInvalido);
    }
    if (f.edtNumero->text().trimmed().isEmpty())
        throw core::EValidationError(kMsgNumeroInvalido);
    // What storing the address or the delivery could not hold is refused here, with every
    // field kept.
    f.VerificarTextos();
    ui::VerificarCampoParaBanco(edtObservacoes, QStringLiteral("A observação da entrega"));
}

void TfrmDlgDadosDaEntrega::btnOkClick()
{
    try {
        Validar();
    } catch (const std::exception& e) {
        // Returning without done keeps the dialog open for correction.
        RelatarErroConsumidor(e);
        return;
    }
    done(ui::mrOk);
}

// Returns the id of a stored address equal to the fields, inserting one if none exists. Search and
// insert share a single transaction.
int TfrmDlgDadosDaEntrega::GravarEndereco()
{
    TfmeEndereco& f = *fmeEndereco1;
    // A blank number is stored as Null, not as 0.
    const Variant numero = f.edtNumero->text().trimmed().isEmpty() ? Variant::null() : Variant(f.Numero());
    // The same values feed both the search and the insert, so a row stored here is found by the
    // next identical address. A column added to one statement must be added to the other as well.
    const data::TParamValues chave = {
        {QStringLiteral("auf"), TextoOuNulo(f.UF())},
        {QStringLiteral("aendereco"), Variant(f.Logradouro())},
        {QStringLiteral("acidade"), TextoOuNulo(f.Cidade())},
        {QStringLiteral("abairro"), TextoOuNulo(f.Bairro())},
        {QStringLiteral("acep"), TextoOuNulo(f.Cep())},
        {QStringLiteral("nnumero"), numero},
        {QStringLiteral("cod_pais"), TextoOuNulo(f.CodPais())},
        {QStringLiteral("cod_municipio"), TextoOuNulo(f.CodMunicipio())},
    };
    // A session of its own means the commit or rollback here affects only this address.
    data::IConnectionSessionPtr sessao = data::Connection().NewSession(kParamsEndereco);
    sessao->StartTransaction();
    try {
        data::IConsultaPtr q = sessao->NewConsulta();
        // "is not distinct from" treats two Nulls as equal. With "=", an address without a postal
        // code would never match its stored row, and each delivery would insert it again.
        q->SetSQL({QStringLiteral("select id from enderecos "), QStringLiteral("where"),
                   QStringLiteral("auf is not distinct from :auf and"),
                   QStringLiteral("aendereco is not distinct from :aendereco and"),
                   QStringLiteral("acidade is not distinct from :acidade and"),
                   QStringLiteral("abairro is not distinct from :abairro and"),
                   QStringLiteral("acep is not distinct from :acep and"),
                   QStringLiteral("nnumero is not distinct from :nnumero and"),
                   QStringLiteral("cod_pais is not distinct from :cod_pais and"),
                   QStringLiteral("cod_municipio is not distinct from :cod_municipio")});
        for (const auto& [nome, valor] : chave)
            q->ParamByName(nome).SetValue(valor);
        q->Open();
        int id = 0;
        if (!q->IsEmpty()) {
            id = q->FieldByName(QStringLiteral("ID")).AsInteger();
            q->Close();
        } else {
            q->Close();
            // Taking the id from the generator beforehand makes it known without reading the row
            // back. Generators stand outside transactions, so a failed insert just leaves a gap.
            id = data::ProximoValorGerador(sessao->GetDatabase(), sessao->GetTransaction(),
                                           QStringLiteral("gen_enderecos_id"))
                     .toInt();
            data::IConsultaPtr ins = sessao->NewConsulta();
            ins->GetSQL().SetText(QStringLiteral(
                "insert into enderecos (id, cod_pais, acep, aendereco, acidade, abairro, nnumero, cod_municipio, "
                "auf, aponto_referencia) values (:id, :cod_pais, :acep, :aendereco, :acidade, :abairro, :nnumero, "
                ":cod_municipio, :auf, :aponto_referencia)"));
            ins->ParamByName(QStringLiteral("id")).SetValue(Variant(id));
            for (const auto& [nome, valor] : chave)
                ins->ParamByName(nome).SetValue(valor);
            // The reference point is not part of the match above; it is written only with a new
            // row.
            ins->ParamByName(QStringLiteral("aponto_referencia")).SetValue(TextoOuNulo(f.PontoReferencia()));
            ins->Execute();
        }
        sessao->Commit();
        // Set after the commit, so the member never names an address that was rolled back.
        m_enderecoId = Variant(id);
        return id;
    } catch (...) {
        // A failing rollback is only logged, so that the rethrow below delivers the original error
        // and not this one.
        try {
            sessao->Rollback();
        } catch (const std::exception& e) {
            core::Logger()->Error(core::ExceptionMessage(e));
        }
        throw;
    }
}

void TfrmDlgDadosDaEntrega::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F3 && shift == Qt::NoModifier) {
        key = 0;
        // In the courier field F3 opens the search; from elsewhere it only moves the focus there,
        // and a second F3 then searches.
        if (focusWidget() == edtCodEntregador)
            Protegido([this] { spdFindEntregadorClick(); });
        else
            edtCodEntregador->setFocus();
        return;
    }
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

bool TfrmDlgDadosDaEntrega::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCodEntregador && event->type() == QEvent::FocusOut && SaidaDoCampo(event) && !m_ocupado &&
        isVisible()) {
        // The warning shown by the exit step can move the focus again; the flag stops the step
        // from starting inside itself. The visibility test keeps it from running while the dialog
        // is closing. The event still goes on to the base, so the edit handles its focus loss
        // normally.
        m_ocupado = true;
        Protegido([this] { edtCodEntregadorExit(); });
        m_ocupado = false;
    }
    return ui::TfrmDlgOkCancelHelpCaixa::eventFilter(watched, event);
}

} // namespace sale
