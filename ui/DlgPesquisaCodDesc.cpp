/*
 * Turns the field picked in cboCampo into typing rules for edtWhat and into the parts of Query1.
 * SearchFieldChanged limits what may be typed, and BuildSearchSQL rebuilds the columns, table,
 * order and condition from the names a descendant returns. Both compare the combo's text with
 * kCampoCodigo, so that caption is also the key of the choice.
 */
#include "ui/DlgPesquisaCodDesc.h"

#include <QComboBox>

#include "core/Exceptions.h"
#include "ui/zvEdit.h"

namespace ui {

const QString TfrmDlgPesquisaCodDesc::kCampoCodigo = QStringLiteral("Código");
const QString TfrmDlgPesquisaCodDesc::kCampoDescricao = QStringLiteral("Descrição");

namespace {
const QString kParamCodigo = QStringLiteral("CODIGO");
} // namespace

TfrmDlgPesquisaCodDesc::TfrmDlgPesquisaCodDesc(QWidget* parent) : TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaCodDesc"));
    cboCampo->addItems({kCampoCodigo, kCampoDescricao});
    // Index 1 is the description, the second item added above.
    cboCampo->setCurrentIndex(1);
}

void TfrmDlgPesquisaCodDesc::SearchFieldChanged()
{
    if (cboCampo->currentText() == kCampoCodigo) {
        edtWhat->SetOptions(foNumeric);
        // Ten characters hold the largest int, 2147483647, but also 9999999999, which toInt
        // refuses in BuildSearchSQL.
        edtWhat->setMaxLength(10);
    } else {
        edtWhat->SetOptions(foAlpha | foNumeric | foChar);
        // The description is compared as a text of at most 100 characters.
        edtWhat->setMaxLength(100);
    }
}

void TfrmDlgPesquisaCodDesc::BuildSearchSQL()
{
    const QString codigo = GetCodeFieldName();
    const QString descricao = GetDescFieldName();
    Query1.SelectList = codigo + QStringLiteral(", ") + descricao;
    Query1.FromClause = GetTableName();
    // Cleared on each build, or the condition of the previous search would stay beside the new
    // one.
    Query1.Conditions.clear();
    const bool porCodigo = cboCampo->currentText() == kCampoCodigo;
    Query1.OrderByClause = porCodigo ? codigo : descricao;

    const QString texto = edtWhat->text();
    // With no text no condition is added here; the columns, table and order are already set.
    if (texto.isEmpty())
        return;
    if (porCodigo) {
        bool numero = false;
        const int valor = texto.trimmed().toInt(&numero);
        if (!numero)
            throw core::EConvertError(QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
        // Compared as numbers, so a text code "001" is found by 1.
        Query1.Conditions << codigo + QStringLiteral(" = cast(:") + kParamCodigo + QStringLiteral(" as integer)");
        SetSearchParam(kParamCodigo, core::Variant(valor));
    } else {
        Query1.Conditions << BuildQuery(QStringLiteral("(cast(") + descricao +
                                            QStringLiteral(" as varchar(100) character set ISO8859_1) collate PT_BR)"),
                                        texto);
    }
}

} // namespace ui
