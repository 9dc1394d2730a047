/*
 * Searches the postal-code table by CEP or street, optionally narrowed by state and city, and
 * returns the chosen row as a bag of strings. The constructor adds the filter lists and detail
 * labels to the inherited search dialog and fills the states once; choosing a state reloads its
 * cities. The filters are read when the SQL is built, so changing one does not touch a result
 * already open. The labels and the returned bag both read the current row of the shared Query1.
 */
#include "sale/DlgPesquisaCEP.h"

#include <QComboBox>
#include <QLabel>
#include <QShowEvent>

#include "data/Connection.h"
#include "data/Consulta.h"
#include "ui/DataSetModel.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

// Looks the column up with FindField, so a column the result lacks gives an empty string instead
// of an error. The text comes back trimmed, so padding from fixed-width columns reaches neither
// the labels nor the bag.
QString Texto(platform::TDataSet& dados, const char* campo)
{
    platform::TField* f = dados.FindField(QLatin1String(campo));
    return f ? f->AsString().trimmed() : QString();
}

} // namespace

TfrmDlgPesquisaCEP::TfrmDlgPesquisaCEP(QWidget* parent) : ui::TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaCEP"));
    setWindowTitle(QStringLiteral("Pesquisa CEP"));
    cboCampo->addItems({kCampoCEP, kCampoLogradouro});
    cboCampo->setCurrentIndex(1);
    edtWhat->setToolTip(QStringLiteral("Pesquisar palavra/frase do início em diante digite o sinal de %: \n"
                                       "Ex.: MONS. AGOSTINHO% do contrário a palavra/frase será procurada em qualquer "
                                       "posição"));

    // The state and city filters and the chosen row's fields take the grid's lower part.
    QRect grade = DBGrid1->geometry();
    // The grid gives up 110 pixels and the window keeps its size. The controls start 6 below the
    // new bottom edge, and the last label row sits at y + 86 with a height of 16, so it ends just
    // above the old edge. Another row needs a larger value here.
    const int altura = 110;
    grade.setHeight(grade.height() - altura);
    DBGrid1->setGeometry(grade);
    const int y = grade.bottom() + 6;
    auto* lblFiltroUF = new QLabel(QStringLiteral("UF"), this);
    lblFiltroUF->setGeometry(8, y, 60, 16);
    lkEditUF = new QComboBox(this);
    lkEditUF->setObjectName(QStringLiteral("lkEditUF"));
    lkEditUF->setGeometry(8, y + 17, 180, 23);
    auto* lblFiltroCidade = new QLabel(QStringLiteral("Cidade"), this);
    lblFiltroCidade->setGeometry(196, y, 100, 16);
    dlcbCidade = new QComboBox(this);
    dlcbCidade->setObjectName(QStringLiteral("dlcbCidade"));
    dlcbCidade->setGeometry(196, y + 17, 330, 23);
    // Places a caption and, 80 pixels to its right, the label for the value. Only the value label
    // is returned; the dialog, as parent, owns both.
    const auto campo = [this](const QString& titulo, int x, int linha, int largura) {
        auto* rotulo = new QLabel(titulo, this);
        rotulo->setGeometry(x, linha, 80, 16);
        auto* valor = new QLabel(this);
        valor->setGeometry(x + 80, linha, largura, 16);
        return valor;
    };
    lblTipo = campo(QStringLiteral("Tipo:"), 8, y + 46, 150);
    lblLogradouro = campo(QStringLiteral("Logradouro:"), 240, y + 46, 400);
    lblComplemento = campo(QStringLiteral("Complemento:"), 8, y + 66, 400);
    lblBairro = campo(QStringLiteral("Bairro:"), 8, y + 86, 150);
    lblCidade = campo(QStringLiteral("Cidade:"), 240, y + 86, 200);
    lblUF = campo(QStringLiteral("UF:"), 520, y + 86, 40);
    setTabOrder(edtWhat, lkEditUF);
    setTabOrder(lkEditUF, dlcbCidade);

    auto ufs = data::Connection().GetLookupSession()->NewConsulta();
    ufs->GetSQL().SetText(QStringLiteral("select * from regioes order by auf"));
    ufs->Open();
    // The blank first entry carries empty data, which BuildSearchSQL takes as no state filter.
    lkEditUF->addItem(QString(), QString());
    for (ufs->First(); !ufs->GetEof(); ufs->Next()) {
        const QString uf = ufs->FieldByName(QStringLiteral("AUF")).AsString().trimmed();
        // Each state holds two values: the abbreviation under the default role, compared with
        // o.auf in the search, and below it the numeric code under UserRole + 1, which
        // AbrirCidades uses to find the cities.
        lkEditUF->addItem(QStringLiteral("%1 - %2").arg(uf, ufs->FieldByName(QStringLiteral("ANOMEUF")).AsString()), uf);
        lkEditUF->setItemData(lkEditUF->count() - 1, ufs->FieldByName(QStringLiteral("ACODUF")).AsString().trimmed(),
                              Qt::UserRole + 1);
    }
    // Connected after the list is filled, because the first addItem already changes the current
    // index and would run AbrirCidades for nothing.
    connect(lkEditUF, &QComboBox::currentIndexChanged, this, [this] { AbrirCidades(); });
    connect(DBGrid1->Model(), &ui::TDataSetModel::CurrentRecordChanged, this, [this] { MostrarLinha(); });
    // A reset replaces the whole result, possibly with an empty one, so the labels are refreshed
    // here as well as on a row change.
    connect(DBGrid1->Model(), &QAbstractItemModel::modelReset, this, [this] { MostrarLinha(); });
}

TfrmDlgPesquisaCEP::~TfrmDlgPesquisaCEP() = default;

// Rebuilds the city list for the current state. Clearing it first also drops the chosen city, so a
// city of the previous state cannot stay behind as a filter.
void TfrmDlgPesquisaCEP::AbrirCidades()
{
    dlcbCidade->clear();
    dlcbCidade->addItem(QString(), QString());
    bool numero = false;
    const int codigo = lkEditUF->currentData(Qt::UserRole + 1).toString().toInt(&numero);
    // The blank state, or one whose code is not a number, ends here with only the blank city in
    // the list.
    if (!numero)
        return;
    auto cidades = data::Connection().GetLookupSession()->NewConsulta();
    cidades->GetSQL().SetText(QStringLiteral("select cidade_cod_ibge, cidade_descricao from cidade "
                                             "where uf_cod_ibge = :uf_cod_ibge order by cidade_descricao"));
    cidades->ParamByName(QStringLiteral("uf_cod_ibge")).SetAsInteger(codigo);
    cidades->Open();
    for (cidades->First(); !cidades->GetEof(); cidades->Next())
        dlcbCidade->addItem(cidades->FieldByName(QStringLiteral("CIDADE_DESCRICAO")).AsString(),
                            cidades->FieldByName(QStringLiteral("CIDADE_COD_IBGE")).AsString());
}

void TfrmDlgPesquisaCEP::showEvent(QShowEvent* event)
{
    ui::TfrmDlgPesquisa::showEvent(event);
    // Only the first show sets the starting state. Spontaneous events come from the window system,
    // such as restoring a minimised window, and must not wipe what the user typed.
    if (m_mostrado || event->spontaneous())
        return;
    m_mostrado = true;
    // Opens on the street field with an empty text and the focus on the state list.
    cboCampo->setCurrentIndex(1);
    edtWhat->clear();
    lkEditUF->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgPesquisaCEP::SearchFieldChanged()
{
    if (cboCampo->currentText() == kCampoCEP) {
        edtWhat->SetOptions(ui::foNumeric);
        edtWhat->setMaxLength(8);
    } else {
        edtWhat->SetOptions(ui::foAlpha | ui::foNumeric | ui::foChar);
        edtWhat->setMaxLength(50);
    }
}

// Rebuilds the whole query from the current filters. The city is reached through the bairro, so
// with the left joins a postal code without a bairro is still listed, but it drops out once a city
// is chosen.
void TfrmDlgPesquisaCEP::BuildSearchSQL()
{
    Query1.SelectList = QStringLiteral(
        "o.acep, t.tipo ||' '|| o.alogradouro as alogradouro, t.tipo, b.bairro_descricao as nome_bairro, "
        "cd.cidade_descricao as nome_cidade, o.auf, o.acomplement, cd.cidade_cod_ibge ");
    Query1.FromClause = QStringLiteral(
        " ceps o left join bairro b on (o.bairro_id = b.bairro_id) left join tipos_lograd t on (o.tipo_id = t.id) "
        "left join cidade cd on (cd.cidade_cod_ibge = b.cidade_cod_ibge)");
    // Query1 lives as long as the dialog, so the conditions of the previous search would otherwise
    // pile up with the new ones.
    Query1.Conditions.clear();
    const QString uf = lkEditUF->currentData().toString();
    if (!uf.isEmpty()) {
        // Both come from their lists, so they are compared exactly (a pattern would not fit
        // the two-character state column).
        Query1.Conditions << QStringLiteral("o.auf = :UF");
        SetSearchParam(QStringLiteral("UF"), core::Variant(uf));
    }
    const QString cidade = dlcbCidade->currentData().toString();
    if (!cidade.isEmpty()) {
        Query1.Conditions << QStringLiteral("cd.cidade_cod_ibge = :COD_IBGE");
        SetSearchParam(QStringLiteral("COD_IBGE"), core::Variant(cidade));
    }
    const QString texto = edtWhat->text().trimmed();
    if (cboCampo->currentText() == kCampoCEP) {
        Query1.OrderByClause = QStringLiteral("o.acep");
        if (!texto.isEmpty())
            Query1.Conditions << BuildQuery(QStringLiteral("o.acep"), texto);
    } else {
        Query1.OrderByClause = QStringLiteral("o.alogradouro");
        // Filters on the bare street column, not on the selected alias that has the type in front,
        // and in upper case: "Augusta" is searched as "AUGUSTA".
        if (!texto.isEmpty())
            Query1.Conditions << BuildQuery(QStringLiteral("o.alogradouro"), texto.toUpper());
    }
}

// Without an open, non-empty result every label is blanked, so no details of an earlier row stay
// on screen.
void TfrmDlgPesquisaCEP::MostrarLinha()
{
    const bool linha = Query1.Active() && !Query1.IsEmpty();
    lblTipo->setText(linha ? Texto(Query1, "TIPO") : QString());
    lblLogradouro->setText(linha ? Texto(Query1, "ALOGRADOURO") : QString());
    lblComplemento->setText(linha ? Texto(Query1, "ACOMPLEMENT") : QString());
    lblBairro->setText(linha ? Texto(Query1, "NOME_BAIRRO") : QString());
    lblCidade->setText(linha ? Texto(Query1, "NOME_CIDADE") : QString());
    lblUF->setText(linha ? Texto(Query1, "AUF") : QString());
}

core::IBundlePtr TfrmDlgPesquisaCEP::Resultado()
{
    auto bag = core::TBundle::Create();
    bag->SetString(QStringLiteral("cep"), Texto(Query1, "ACEP"));
    bag->SetString(QStringLiteral("endereco"), Texto(Query1, "ALOGRADOURO"));
    bag->SetString(QStringLiteral("complemento"), Texto(Query1, "ACOMPLEMENT"));
    bag->SetString(QStringLiteral("nome_bairro"), Texto(Query1, "NOME_BAIRRO"));
    bag->SetString(QStringLiteral("nome_cidade"), Texto(Query1, "NOME_CIDADE"));
    bag->SetString(QStringLiteral("cod_ibge"), Texto(Query1, "CIDADE_COD_IBGE"));
    bag->SetString(QStringLiteral("uf"), Texto(Query1, "AUF"));
    return bag;
}

bool TfrmDlgPesquisaCEP::Selecionar(core::IBundlePtr& resultado, QWidget* parent)
{
    TfrmDlgPesquisaCEP dlg(parent);
    // OK on a closed or empty result counts as not chosen: the caller gets false and its bag stays
    // untouched.
    if (dlg.exec() != ui::mrOk || !dlg.Query1.Active() || dlg.Query1.IsEmpty())
        return false;
    resultado = dlg.Resultado();
    return true;
}

} // namespace sale
