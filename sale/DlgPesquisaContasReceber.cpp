/*
 * Searches the receivable titles and returns the document and its desdobramento for the chosen
 * one. The payments search object supplies the searchable fields, the table's column names and the
 * finished SQL parts; the dialog only passes it the field index, the typed text and the options,
 * then copies the answer into Query1. The same text is checked in ValidateSearch and built again
 * in BuildSearchSQL. The fields under the grid repeat the current row in the grid's formats.
 */
#include "sale/DlgPesquisaContasReceber.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>

#include "core/Exceptions.h"
#include "platform/DataSet.h"
#include "ui/DataSetModel.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

// Room for two rows of a caption with its field, 42 pixels apart, below the grid.
constexpr int kAlturaTitulo = 90;

QLabel* Rotulo(QWidget* parent, const char* nome, const QString& texto, int x, int y, int largura)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setGeometry(x, y, largura, 16);
    return rotulo;
}

} // namespace

TfrmDlgPesquisaContasReceber::TfrmDlgPesquisaContasReceber(QWidget* parent)
    : ui::TfrmDlgPesquisa(parent), Opcoes(payments::TPesquisaTitulos::OpcoesIniciais()),
      m_pesquisa(payments::TPesquisaTitulos::ContasReceber())
{
    setObjectName(QStringLiteral("frmDlgPesquisaContasReceber"));
    setWindowTitle(QStringLiteral("Pesquisa de contas a receber"));
    // The items keep the order of Campos(), because the combo's index is later used directly as
    // the index into that list and is passed to Montar. Sorting or inserting items here would make
    // the search use the wrong field.
    for (const payments::TCampoTitulo& campo : m_pesquisa.Campos())
        cboCampo->addItem(campo.item);
    cboCampo->setCurrentIndex(0);

    // The title's fields go under the grid: the window grows by their height.
    const int y1 = DBGrid1->geometry().bottom() + 6;
    const int y2 = y1 + 42;
    setFixedSize(width(), height() + kAlturaTitulo);
    // Must come after the resize: height() is then the new height, so the bar lands on the new
    // bottom edge instead of over the added fields.
    StatusBar1->move(0, height() - StatusBar1->height());
    lblDocumento = Rotulo(this, "lblDocumento", QStringLiteral("Documento"), 8, y1, 150);
    edtDocumento = CampoDoRegistro("edtDocumento", QRect(8, y1, 150, 0));
    lblParticipante = Rotulo(this, "lblParticipante", QStringLiteral("Participante"), 166, y1, 330);
    edtCodParticipante = CampoDoRegistro("edtCodParticipante", QRect(166, y1, 60, 0));
    edtNomeParticipante = CampoDoRegistro("edtNomeParticipante", QRect(230, y1, 266, 0));
    lblTipo = Rotulo(this, "lblTipo", QStringLiteral("Tipo"), 504, y1, 108);
    edtTipo = CampoDoRegistro("edtTipo", QRect(504, y1, 108, 0));
    lblDataEmissao = Rotulo(this, "lblDataEmissao", QStringLiteral("Data Emissão"), 8, y2, 100);
    edtDataEmissao = CampoDoRegistro("edtDataEmissao", QRect(8, y2, 100, 0));
    lblDataVencimento = Rotulo(this, "lblDataVencimento", QStringLiteral("Data Vencimento"), 116, y2, 110);
    edtDataVencimento = CampoDoRegistro("edtDataVencimento", QRect(116, y2, 110, 0));
    lblValorNominal = Rotulo(this, "lblValorNominal", QStringLiteral("Valor Nominal"), 234, y2, 110);
    edtValorNominal = CampoDoRegistro("edtValorNominal", QRect(234, y2, 110, 0));
    edtValorNominal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblStatus = Rotulo(this, "lblStatus", QStringLiteral("Status"), 352, y2, 100);
    edtStatus = CampoDoRegistro("edtStatus", QRect(352, y2, 100, 0));

    // The participant's code and name columns are named by the search's table description, so they
    // are taken from there rather than written out. They are put in upper case like the other
    // column names, and MostrarTitulo must build them the same way to find their formats.
    const QString participante = m_pesquisa.Tabela().colunaParticipante.toUpper();
    DBGrid1->SetColumns({{QStringLiteral("DOCUMENTO"), QStringLiteral("No. Documento"), 96},
                         {participante, QStringLiteral("Cód Cliente"), 72},
                         {m_pesquisa.Tabela().nomeParticipante.toUpper(), QStringLiteral("Nome"), 134},
                         {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Data Emissão"), 82},
                         {QStringLiteral("VALOR_NOMINAL"), QStringLiteral("Vr. Nominal"), 76},
                         {QStringLiteral("DESC_STATUS"), QStringLiteral("Status"), 58},
                         {QStringLiteral("DESC_TIPO"), QStringLiteral("Tipo"), 58}});
    ui::TDataSetModel* modelo = DBGrid1->Model();
    modelo->SetDisplayFormat(participante, QStringLiteral("00000"));
    modelo->SetDisplayFormat(QStringLiteral("DATA_EMISSAO"), QStringLiteral("dd/mm/yyyy"));
    // The due date has no grid column; its format is registered only for edtDataVencimento, which
    // MostrarTitulo formats through the same model.
    modelo->SetDisplayFormat(QStringLiteral("DATA_VENCTO"), QStringLiteral("dd/mm/yyyy"));
    modelo->SetDisplayFormat(QStringLiteral("VALOR_NOMINAL"), QStringLiteral("###,##0.00"));
    connect(modelo, &ui::TDataSetModel::CurrentRecordChanged, this, [this] { MostrarTitulo(); });
}

// Copies the current row into the fields under the grid, or blanks them all when the query is
// closed or empty.
void TfrmDlgPesquisaContasReceber::MostrarTitulo()
{
    const bool linha = Query1.Active() && !Query1.IsEmpty();
    const auto texto = [&](const QString& campo) {
        // Checked before FieldByName, so a closed query is never asked for a column.
        if (!linha)
            return QString();
        const platform::TField& f = Query1.FieldByName(campo);
        // Uses the display format registered for the grid, so dates and amounts read the same in
        // both places.
        return ui::TDataSetModel::FormattedText(f, Query1.RecNo(), DBGrid1->Model()->DisplayFormat(campo));
    };
    const QString participante = m_pesquisa.Tabela().colunaParticipante.toUpper();
    edtDocumento->setText(texto(QStringLiteral("DOCUMENTO")));
    edtCodParticipante->setText(texto(participante));
    edtNomeParticipante->setText(texto(m_pesquisa.Tabela().nomeParticipante.toUpper()));
    edtTipo->setText(texto(QStringLiteral("DESC_TIPO")));
    edtDataEmissao->setText(texto(QStringLiteral("DATA_EMISSAO")));
    edtDataVencimento->setText(texto(QStringLiteral("DATA_VENCTO")));
    edtValorNominal->setText(texto(QStringLiteral("VALOR_NOMINAL")));
    edtStatus->setText(texto(QStringLiteral("DESC_STATUS")));
}

// Fits the edit to the chosen field. The permissive setup comes first, with 30 characters of any
// kind, and stays in force when no valid field is selected, as with index -1.
void TfrmDlgPesquisaContasReceber::SearchFieldChanged()
{
    edtWhat->SetAcceptChars(QString());
    edtWhat->setMaxLength(30);
    edtWhat->SetOptions(ui::foAlpha | ui::foNumeric | ui::foChar);
    const int indice = cboCampo->currentIndex();
    if (indice < 0 || indice >= m_pesquisa.Campos().size())
        return;
    const payments::TCampoTitulo& campo = m_pesquisa.Campos().at(indice);
    // Builds the mask from the field's own rules: one that accepts letters and digits but nothing
    // else ends up with foAlpha | foNumeric. Single extra characters are passed separately through
    // SetAcceptChars.
    ui::TFilterEditOptions opcoes = 0;
    if (campo.aceitos.letras)
        opcoes |= ui::foAlpha;
    if (campo.aceitos.digitos)
        opcoes |= ui::foNumeric;
    if (campo.aceitos.outros)
        opcoes |= ui::foChar;
    edtWhat->SetOptions(opcoes);
    edtWhat->SetAcceptChars(campo.aceitos.extras);
    edtWhat->setMaxLength(campo.tamanhoMaximo);
}

// Builds the query only to see whether Montar accepts the input; the result is dropped. A
// validation error is shown as a warning and the focus goes back to the text, then EAbort stops
// the search from going on. Other exceptions pass through unchanged.
void TfrmDlgPesquisaContasReceber::ValidateSearch()
{
    try {
        m_pesquisa.Montar(cboCampo->currentIndex(), edtWhat->text(), Opcoes);
    } catch (const core::EValidationError& e) {
        ui::TfrmDlgMsgOperador::Execute(e.message(), windowTitle(), ui::mtWarning, ui::mbOK);
        edtWhat->setFocus(Qt::OtherFocusReason);
        throw platform::EAbort();
    }
}

void TfrmDlgPesquisaContasReceber::BuildSearchSQL()
{
    // Called with the same arguments as in ValidateSearch, so both steps judge the same input.
    // Nothing catches a validation error here.
    const payments::TConsultaTitulos consulta =
        m_pesquisa.Montar(cboCampo->currentIndex(), edtWhat->text(), Opcoes);
    Query1.SelectList = consulta.selectList;
    Query1.FromClause = consulta.fromClause;
    Query1.Conditions.clear();
    // A search without restrictions has an empty where, which must not be added as a condition.
    if (!consulta.where.isEmpty())
        Query1.Conditions << consulta.where;
    // The where text holds only parameter names; the values are bound here under those names.
    for (const data::TBoundValue& valor : consulta.valores)
        SetSearchParam(valor.name, valor.value);
    Query1.OrderByClause = consulta.orderBy;
}

bool TfrmDlgPesquisaContasReceber::Selecionar(core::IBundlePtr& resultado, const QString& opcoes,
                                              bool usarOpcoesGlobais)
{
    return SelecionarComOpcoes(resultado, payments::TPesquisaTitulos::Opcoes(opcoes, usarOpcoesGlobais));
}

bool TfrmDlgPesquisaContasReceber::SelecionarComOpcoes(core::IBundlePtr& resultado, const core::IBundlePtr& opcoes)
{
    // The caller's pointer gets a fresh empty bundle before the dialog opens, so after a cancel it
    // holds neither null nor an earlier choice. Callers must go by the return value.
    resultado = core::TBundle::Create();
    TfrmDlgPesquisaContasReceber form;
    // The given options are merged into the initial ones set by the constructor; with a null
    // bundle those initial options apply alone.
    if (opcoes)
        form.Opcoes->Merge(opcoes);
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    resultado->SetString(QStringLiteral("documento"), form.Query1.FieldByName(QStringLiteral("DOCUMENTO")).AsString());
    resultado->SetString(QStringLiteral("desdobramento"),
                         form.Query1.FieldByName(QStringLiteral("DESDOBRAMENTO")).AsString());
    return true;
}

} // namespace sale
