/*
 * Edits an address in one frame and keeps its state, city and municipality code in step. Choosing
 * a state reloads the city list, choosing a city fills in its code, and leaving the code field
 * finds state and city from the code. Focus leaving the CEP, city or code field passes through
 * eventFilter, which runs that field's check and reports what it throws. CEP changes and CEP
 * search results are only announced: the owner acts on them through OnCepAlterado and
 * OnCepSelecionado.
 */
#include "sale/FrameEndereco.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

#include "commerce/CEPS.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Variant.h"
#include "platform/DataSet.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "sale/DlgPesquisaCEP.h"
#include "ui/CampoParaBanco.h"
#include "ui/DlgMsgOperador.h"
#include "ui/StatusDialog.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

// Leaving a field: not the window losing its activation to a dialog or a popup list.
bool SaidaDoCampo(QEvent* event)
{
    // The cast is unchecked, so the event must already be known to be a focus event; eventFilter
    // tests the type first.
    const Qt::FocusReason razao = static_cast<QFocusEvent*>(event)->reason();
    return razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason;
}

} // namespace

void RelatarErroConsumidor(const std::exception& e)
{
    // The silent one: the operator stopped the work.
    if (dynamic_cast<const platform::EAbort*>(&e))
        return;
    const QString mensagem = core::ExceptionMessage(e);
    core::Logger()->Error(mensagem);
    ui::TfrmDlgMsgOperador::Execute(mensagem, QGuiApplication::applicationDisplayName(), ui::mtError, ui::mbOK);
}

namespace {

// Returns the query with its text set but not opened, so the caller can still fill in parameters
// before Open.
data::IConsultaPtr NovaConsulta(const QString& sql)
{
    auto consulta = data::Connection().GetLookupSession()->NewConsulta();
    consulta->GetSQL().SetText(sql);
    return consulta;
}

// A maximo of 0 or less leaves the field's default length in place. With maiusculas, only typed
// text is turned into capitals; text set by code keeps its case.
ui::TzvEdit* NovoEdit(QWidget* parent, const char* nome, int maximo, bool digitos, bool maiusculas)
{
    auto* edit = new ui::TzvEdit(parent);
    edit->setObjectName(QLatin1String(nome));
    if (maximo > 0)
        edit->setMaxLength(maximo);
    if (digitos)
        edit->SetOptions(ui::foNumeric);
    if (maiusculas) {
        // textEdited fires for the user's edits and not for setText, so the setText below does not
        // call this handler again.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& texto) {
            const QString upper = texto.toUpper();
            if (upper != texto) {
                // setText moves the cursor to the end; putting it back lets the operator go on
                // typing in the middle of the text.
                const int cursor = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(cursor);
            }
        });
    }
    return edit;
}

QLabel* NovoLabel(QWidget* parent, const QString& texto, QWidget* buddy)
{
    auto* label = new QLabel(texto, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TfmeEndereco::TfmeEndereco(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fmeEndereco"));
    edtCEP = NovoEdit(this, "edtCEP", 8, true, false);
    spdFindCEP = new QToolButton(this);
    spdFindCEP->setObjectName(QStringLiteral("spdFindCEP"));
    spdFindCEP->setText(QStringLiteral("..."));
    // Without focus of its own, the button can be clicked while the CEP field keeps the focus, so
    // the click does not set off the field's exit check.
    spdFindCEP->setFocusPolicy(Qt::NoFocus);
    lkEditUF = new QComboBox(this);
    lkEditUF->setObjectName(QStringLiteral("lkEditUF"));
    dlcbCidade = new QComboBox(this);
    dlcbCidade->setObjectName(QStringLiteral("dlcbCidade"));
    dlcbCidade->setEditable(true);
    // The city can be typed, but typed text is not added to the list, where it would be an entry
    // with no municipality code.
    dlcbCidade->setInsertPolicy(QComboBox::NoInsert);
    // The IBGE municipality code has seven digits.
    edtCod_Municipio = NovoEdit(this, "edtCod_Municipio", 7, true, false);
    edtEndereco = NovoEdit(this, "edtEndereco", 45, false, true);
    edtNumero = NovoEdit(this, "edtNumero", 5, true, false);
    edtBairro = NovoEdit(this, "edtBairro", 72, false, true);
    cboPais = new QComboBox(this);
    cboPais->setObjectName(QStringLiteral("cboPais"));
    edtPontoReferencia = NovoEdit(this, "edtPontoReferencia", 45, false, false);

    lblCEP = NovoLabel(this, QStringLiteral("CEP"), edtCEP);
    lblUF = NovoLabel(this, QStringLiteral("UF"), lkEditUF);
    lblCidade = NovoLabel(this, QStringLiteral("Cidade"), dlcbCidade);
    lblCodMunicipio = NovoLabel(this, QStringLiteral("Código do Município"), edtCod_Municipio);
    lblEndereco = NovoLabel(this, QStringLiteral("Endereço"), edtEndereco);
    lblNumero = NovoLabel(this, QStringLiteral("Número"), edtNumero);
    lblBairro = NovoLabel(this, QStringLiteral("Bairro"), edtBairro);
    lblPais = NovoLabel(this, QStringLiteral("País"), cboPais);
    lblPontoReferencia = NovoLabel(this, QStringLiteral("Ponto de Referência"), edtPontoReferencia);

    // Labels take the even rows and their fields the odd row beneath. The city column alone
    // stretches when the frame widens.
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(0, 0, 0, 0);
    auto* cep = new QHBoxLayout;
    cep->addWidget(edtCEP);
    cep->addWidget(spdFindCEP);
    grade->addWidget(lblCEP, 0, 0);
    grade->addLayout(cep, 1, 0);
    grade->addWidget(lblUF, 0, 1);
    grade->addWidget(lkEditUF, 1, 1);
    grade->addWidget(lblCidade, 0, 2);
    grade->addWidget(dlcbCidade, 1, 2);
    grade->addWidget(lblCodMunicipio, 0, 3);
    grade->addWidget(edtCod_Municipio, 1, 3);
    grade->addWidget(lblEndereco, 2, 0, 1, 3);
    grade->addWidget(edtEndereco, 3, 0, 1, 3);
    grade->addWidget(lblNumero, 2, 3);
    grade->addWidget(edtNumero, 3, 3);
    grade->addWidget(lblBairro, 4, 0, 1, 2);
    grade->addWidget(edtBairro, 5, 0, 1, 2);
    grade->addWidget(lblPais, 4, 2);
    grade->addWidget(cboPais, 5, 2);
    grade->addWidget(lblPontoReferencia, 6, 0, 1, 4);
    grade->addWidget(edtPontoReferencia, 7, 0, 1, 4);
    grade->setColumnStretch(2, 1);

    setTabOrder(edtCEP, lkEditUF);
    setTabOrder(lkEditUF, dlcbCidade);
    setTabOrder(dlcbCidade, edtCod_Municipio);
    setTabOrder(edtCod_Municipio, edtEndereco);
    setTabOrder(edtEndereco, edtNumero);
    setTabOrder(edtNumero, edtBairro);
    setTabOrder(edtBairro, cboPais);
    setTabOrder(cboPais, edtPontoReferencia);

    // The lookup lists open with the frame. No country register exists in this database:
    // the list holds Brazil alone.
    auto ufs = NovaConsulta(QStringLiteral("select * from regioes order by auf"));
    ufs->Open();
    // The blank entry at index 0 stands for no state. It has no numeric state code, so choosing it
    // leaves the city list empty, and SetUF falls back to it.
    lkEditUF->addItem(QString(), QString());
    for (ufs->First(); !ufs->GetEof(); ufs->Next()) {
        const QString uf = ufs->FieldByName(QStringLiteral("AUF")).AsString().trimmed();
        // Each entry carries two values: the abbreviation in the default role, which UF() returns
        // and SetUF searches, and under UserRole + 1 the numeric code that AbrirCidades uses to
        // select the cities.
        lkEditUF->addItem(QStringLiteral("%1 - %2").arg(uf, ufs->FieldByName(QStringLiteral("ANOMEUF")).AsString()), uf);
        lkEditUF->setItemData(lkEditUF->count() - 1, ufs->FieldByName(QStringLiteral("ACODUF")).AsString().trimmed(),
                              Qt::UserRole + 1);
    }
    cboPais->addItem(QStringLiteral("1058 - BRASIL"), QStringLiteral("1058"));

    // Connected after the list is filled, because the first item added to an empty combo box
    // becomes current and would already start a city load.
    connect(lkEditUF, &QComboBox::currentIndexChanged, this, [this] { AbrirCidades(); });
    // activated comes from the operator's choice and not from setCurrentIndex, so SetCidade and
    // dlcbCidadeChange do not trigger it.
    connect(dlcbCidade, &QComboBox::activated, this, [this] { dlcbCidadeChange(); });
    connect(spdFindCEP, &QToolButton::clicked, this, [this] { spdFindCEPClick(); });
    for (QWidget* w : {static_cast<QWidget*>(edtCEP), static_cast<QWidget*>(dlcbCidade),
                       static_cast<QWidget*>(edtCod_Municipio)})
        w->installEventFilter(this);
    // The editable combo box and its inner line edit are both watched, so the city check runs
    // whichever of them receives the FocusOut.
    dlcbCidade->lineEdit()->installEventFilter(this);
}

TfmeEndereco::~TfmeEndereco() = default;

// Reloads the city list for the current state. The text in the city field survives the reload,
// even when the new list does not contain it, and the municipality code is not touched.
void TfmeEndereco::AbrirCidades()
{
    const QString texto = dlcbCidade->currentText();
    // Signals stay blocked during the rebuild so that listeners do not see the passing index
    // changes.
    dlcbCidade->blockSignals(true);
    dlcbCidade->clear();
    const QString codUF = lkEditUF->currentData(Qt::UserRole + 1).toString();
    bool numero = false;
    const int codigo = codUF.toInt(&numero);
    // A state entry without a numeric code, such as the blank one, runs no query and leaves the
    // list empty.
    if (numero) {
        auto cidades = NovaConsulta(QStringLiteral("select cidade_cod_ibge, cidade_descricao from cidade "
                                                   "where uf_cod_ibge = :uf_cod_ibge order by cidade_descricao"));
        cidades->ParamByName(QStringLiteral("uf_cod_ibge")).SetAsInteger(codigo);
        cidades->Open();
        for (cidades->First(); !cidades->GetEof(); cidades->Next())
            dlcbCidade->addItem(cidades->FieldByName(QStringLiteral("CIDADE_DESCRICAO")).AsString(),
                                cidades->FieldByName(QStringLiteral("CIDADE_COD_IBGE")).AsString());
    }
    // The first city added became the current one; clearing the index drops that selection before
    // the saved text is put back.
    dlcbCidade->setCurrentIndex(-1);
    dlcbCidade->setEditText(texto);
    dlcbCidade->blockSignals(false);
}

void TfmeEndereco::dlcbCidadeChange()
{
    // MatchFixedString compares the whole text without regard to case: "CAMPINAS" finds
    // "Campinas", while "Camp" finds nothing. Empty or unmatched text leaves the selection and the
    // code as they were; a match also replaces the typed text with the list's spelling.
    const int indice = dlcbCidade->findText(dlcbCidade->currentText(), Qt::MatchFixedString);
    if (dlcbCidade->currentText().isEmpty() || indice < 0)
        return;
    dlcbCidade->setCurrentIndex(indice);
    edtCod_Municipio->setText(dlcbCidade->itemData(indice).toString());
}

QString TfmeEndereco::Cep() const { return edtCEP->text().trimmed(); }

void TfmeEndereco::SetCep(const QString& value)
{
    edtCEP->setText(value);
    // Compares what the field holds after setText, not the argument. The new value is stored
    // before the callback, so setting the same CEP twice announces it once, and leaving the field
    // afterwards does not announce it again.
    if (Cep() != m_cepAnterior) {
        m_cepAnterior = Cep();
        if (OnCepAlterado)
            OnCepAlterado();
    }
}

QString TfmeEndereco::UF() const { return lkEditUF->currentData().toString(); }

void TfmeEndereco::SetUF(const QString& value)
{
    // Trimmed and in capitals, " sp " finds the entry stored as "SP"; an unknown state selects the
    // blank entry. A changed index reloads the cities through AbrirCidades before this method
    // returns.
    const int indice = lkEditUF->findData(value.trimmed().toUpper());
    lkEditUF->setCurrentIndex(indice < 0 ? 0 : indice);
}

QString TfmeEndereco::Cidade() const { return dlcbCidade->currentText().trimmed(); }

void TfmeEndereco::SetCidade(const QString& value)
{
    // The search covers only the cities of the current state, so SetUF has to come first. A city
    // that is not in the list stays as free text with no selection, and the municipality code
    // keeps its earlier value.
    const int indice = value.isEmpty() ? -1 : dlcbCidade->findText(value, Qt::MatchFixedString);
    dlcbCidade->setCurrentIndex(indice);
    dlcbCidade->setEditText(indice < 0 ? value : dlcbCidade->itemText(indice));
    if (indice >= 0)
        edtCod_Municipio->setText(dlcbCidade->itemData(indice).toString());
}

QString TfmeEndereco::CodMunicipio() const { return edtCod_Municipio->text().trimmed(); }
void TfmeEndereco::SetCodMunicipio(const QString& value) { edtCod_Municipio->setText(value); }
QString TfmeEndereco::Logradouro() const { return edtEndereco->text().trimmed(); }
void TfmeEndereco::SetLogradouro(const QString& value) { edtEndereco->setText(value.left(45)); }
// Zero means no number in both directions: an empty field reads as 0, and SetNumero shows 0 or a
// negative value as an empty field.
int TfmeEndereco::Numero() const { return edtNumero->text().trimmed().toInt(); }
void TfmeEndereco::SetNumero(int value) { edtNumero->setText(value > 0 ? QString::number(value) : QString()); }
QString TfmeEndereco::Bairro() const { return edtBairro->text().trimmed(); }
void TfmeEndereco::SetBairro(const QString& value) { edtBairro->setText(value); }
QString TfmeEndereco::CodPais() const { return cboPais->currentData().toString(); }
QString TfmeEndereco::PontoReferencia() const { return edtPontoReferencia->text().trimmed(); }
void TfmeEndereco::SetPontoReferencia(const QString& value) { edtPontoReferencia->setText(value); }

void TfmeEndereco::Limpar()
{
    edtCEP->clear();
    // The remembered CEP is cleared along with the field, so leaving the empty field later does
    // not count as a change and OnCepAlterado is not called.
    m_cepAnterior.clear();
    SetUF(QString());
    SetCidade(QString());
    edtCod_Municipio->clear();
    edtEndereco->clear();
    edtNumero->clear();
    edtBairro->clear();
    edtPontoReferencia->clear();
}

// Switches the whole frame between editing and display. Besides disabling it, the method marks
// line edits read-only and greys them, including those inside combo boxes, since findChildren also
// goes down into nested widgets.
void TfmeEndereco::SetSomenteLeitura(bool value)
{
    setEnabled(!value);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w))
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setReadOnly(value);
            QPalette p = edit->palette();
            p.setColor(QPalette::Base, value ? QColor(Qt::lightGray) : QColor(Qt::white));
            edit->setPalette(p);
        }
        // Only the frame's direct children get a new focus policy; inner parts of the combo boxes
        // are left alone, and the search button keeps its NoFocus in both states.
        if (w != spdFindCEP && w->parentWidget() == this)
            w->setFocusPolicy(value ? Qt::NoFocus : (qobject_cast<QComboBox*>(w) ? Qt::WheelFocus : Qt::StrongFocus));
    }
}

void TfmeEndereco::EsconderPaisEReferencia()
{
    for (QWidget* w : {static_cast<QWidget*>(lblPais), static_cast<QWidget*>(cboPais),
                       static_cast<QWidget*>(lblPontoReferencia), static_cast<QWidget*>(edtPontoReferencia)})
        w->hide();
}

// Ties the text fields' limits to the columns of the given table. edtNumero is not among them and
// keeps the five digits set in the constructor.
void TfmeEndereco::LimitarPelasColunas(const QString& tabela)
{
    ui::LimitarPelaColuna(edtCEP, tabela, QStringLiteral("ACEP"));
    ui::LimitarPelaColuna(dlcbCidade->lineEdit(), tabela, QStringLiteral("ACIDADE"));
    ui::LimitarPelaColuna(edtCod_Municipio, tabela, QStringLiteral("COD_MUNICIPIO"));
    ui::LimitarPelaColuna(edtEndereco, tabela, QStringLiteral("AENDERECO"));
    ui::LimitarPelaColuna(edtBairro, tabela, QStringLiteral("ABAIRRO"));
    ui::LimitarPelaColuna(edtPontoReferencia, tabela, QStringLiteral("APONTO_REFERENCIA"));
}

void TfmeEndereco::VerificarTextos()
{
    const std::pair<QLineEdit*, QString> campos[] = {
        {edtCEP, QStringLiteral("O CEP")},
        {dlcbCidade->lineEdit(), QStringLiteral("A cidade")},
        {edtCod_Municipio, QStringLiteral("O código do município")},
        {edtEndereco, QStringLiteral("O endereço")},
        {edtNumero, QStringLiteral("O número")},
        {edtBairro, QStringLiteral("O bairro")},
        {edtPontoReferencia, QStringLiteral("O ponto de referência")},
    };
    // Fields hidden by EsconderPaisEReferencia are skipped. isHidden is true only for a widget
    // hidden itself, so the fields are still checked when the frame as a whole is not on screen.
    for (const auto& [campo, nome] : campos)
        if (!campo->isHidden())
            ui::VerificarCampoParaBanco(campo, nome);
}

void TfmeEndereco::spdFindCEPClick()
{
    core::IBundlePtr resultado;
    // The result is passed on only when the selection succeeded and a callback is set. The frame
    // fills in none of its fields here; that is left to the callback.
    if (TfrmDlgPesquisaCEP::Selecionar(resultado, window()) && OnCepSelecionado)
        OnCepSelecionado(this, resultado);
}

bool TfmeEndereco::LocalizarCep(commerce::TCEPS& ceps, const QString& cep)
{
    // Gives ceps a way to run its service query under a status message, with a flag through which
    // the query can be interrupted. The CEP is captured by copy because this function object stays
    // in ceps after the method returns.
    ceps.ExecutorConsulta = [cep](const commerce::TCEPS::TConsultaServico& consulta) {
        core::ICepInfoPtr resposta;
        ui::ExecutarComStatus(QStringLiteral("Aguarde... Consultando o CEP %1").arg(cep),
                              [&](const std::atomic<bool>& interromper) { resposta = consulta(interromper); });
        return resposta;
    };
    return ceps.Localizar(core::Variant(cep));
}

void TfmeEndereco::edtCEPExit()
{
    // Entering and leaving the field without a change does nothing. As the value is stored before
    // the callback, a callback that throws is not called again until the CEP changes.
    if (Cep() != m_cepAnterior) {
        m_cepAnterior = Cep();
        if (OnCepAlterado)
            OnCepAlterado();
    }
}

void TfmeEndereco::dlcbCidadeExit()
{
    // Matching against the list first fills in the code and the list's spelling, so the query
    // below sees the corrected name.
    dlcbCidadeChange();
    if (Cidade().isEmpty())
        return;
    // The count runs over the whole cidade table and not over the loaded list, so a typed city can
    // be accepted even while no state is chosen.
    auto consulta = NovaConsulta(QStringLiteral("select count(*) from cidade where cidade_descricao = :cidade"));
    consulta->ParamByName(QStringLiteral("cidade")).SetAsString(Cidade());
    consulta->Open();
    if (consulta->GetFields()[0].AsInteger() == 0) {
        // The focus returns to the city before the throw, because eventFilter ends the exception
        // by showing it. m_ocupado is still set there, so this focus change starts no second
        // check.
        dlcbCidade->setFocus();
        throw core::EValidationError(QStringLiteral("Cidade não localizada"));
    }
}

// Works from the code back to the names. An empty code is accepted, and an unknown one throws
// before the state or city is changed.
void TfmeEndereco::edtCod_MunicipioExit()
{
    if (CodMunicipio().isEmpty())
        return;
    auto consulta = NovaConsulta(QStringLiteral(
        "select c.cidade_descricao, r.auf from cidade c inner join regioes r on (c.uf_cod_ibge = r.acoduf) "
        "where cidade_cod_ibge = :cidade_cod_ibge "));
    consulta->ParamByName(QStringLiteral("cidade_cod_ibge")).SetAsString(CodMunicipio());
    consulta->Open();
    if (consulta->IsEmpty())
        throw core::ERecNotFoundError(QStringLiteral("Município não localizado."));
    // SetCidade looks up by name and may write the code of the list entry it finds, so the typed
    // code is kept here and restored at the end.
    const QString codigo = CodMunicipio();
    // Setting the state first loads the list in which SetCidade then searches.
    SetUF(consulta->FieldByName(QStringLiteral("AUF")).AsString());
    SetCidade(consulta->FieldByName(QStringLiteral("CIDADE_DESCRICAO")).AsString());
    edtCod_Municipio->setText(codigo);
}

bool TfmeEndereco::eventFilter(QObject* watched, QEvent* event)
{
    // m_ocupado stops nested checks: moving the focus or showing an error can produce another
    // FocusOut while the first is still being handled.
    if (event->type() == QEvent::FocusOut && SaidaDoCampo(event) && !m_ocupado) {
        m_ocupado = true;
        try {
            if (watched == edtCEP)
                edtCEPExit();
            else if (watched == dlcbCidade || watched == dlcbCidade->lineEdit())
                dlcbCidadeExit();
            else if (watched == edtCod_Municipio)
                edtCod_MunicipioExit();
        } catch (const std::exception& e) {
            // Errors end here because an exception must not travel through Qt's event delivery.
            RelatarErroConsumidor(e);
        }
        m_ocupado = false;
    }
    // The event goes on to normal handling even after a failed check, so the widget still
    // completes its own loss of focus.
    return QFrame::eventFilter(watched, event);
}

} // namespace sale
