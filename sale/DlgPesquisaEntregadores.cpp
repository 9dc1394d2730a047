/*
 * Lets the operator pick a courier of the current company and hands the code and name back in a
 * bundle. Execute opens the dialog modally, BuildSearchSQL turns the chosen field and the typed
 * text into the conditions, order and bound parameters of Query1, and the chosen row is read from
 * that same query after OK. The field captions double as keys: the combo shows them, and the input
 * rules, the search and the order compare its current text with them, so a new field has to be
 * added in all of those places.
 */
#include "sale/DlgPesquisaEntregadores.h"

#include <QComboBox>
#include <limits>
#include <optional>

#include "core/Exceptions.h"
#include "data/Empresas.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace sale {

namespace {

const QString kCampoCodigo = QStringLiteral("Código");
const QString kCampoNome = QStringLiteral("Nome");
const QString kCampoApelido = QStringLiteral("Apelido");

// A code typed as text: the number, or nothing when it is none an INTEGER column holds.
std::optional<int> Codigo(const QString& texto)
{
    bool ok = false;
    // Read through 64 bits so that a number too big for int still parses and is then refused by
    // the range test: "3000000000" is read, exceeds 2147483647 and gives nothing.
    const qlonglong valor = texto.toLongLong(&ok);
    if (!ok || valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(valor);
}

} // namespace

TfrmDlgPesquisaEntregadores::TfrmDlgPesquisaEntregadores(QWidget* parent) : ui::TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaEntregadores"));
    setWindowTitle(QStringLiteral("Pesquisa de Entregadores"));
    cboCampo->addItems({kCampoCodigo, kCampoNome, kCampoApelido});
    cboCampo->setCurrentIndex(1);
    DBGrid1->SetColumns({{QStringLiteral("ACODENTREGADOR"), QStringLiteral("Código"), 70},
                         {QStringLiteral("ANOME"), QStringLiteral("Nome"), 300},
                         {QStringLiteral("AAPELIDO"), QStringLiteral("Apelido"), 160}});
}

void TfrmDlgPesquisaEntregadores::SearchFieldChanged()
{
    // The wide rules are set first and narrowed below, so leaving the code field lifts its
    // digits-only rule again.
    edtWhat->SetOptions(ui::foAlpha | ui::foNumeric | ui::foChar);
    edtWhat->setMaxLength(45);
    const QString campo = cboCampo->currentText();
    if (campo == kCampoCodigo) {
        edtWhat->SetOptions(ui::foNumeric);
        edtWhat->setMaxLength(10);
    } else if (campo == kCampoApelido) {
        edtWhat->setMaxLength(30);
    }
}

void TfrmDlgPesquisaEntregadores::BuildSearchSQL()
{
    Query1.SelectList = QStringLiteral("o.acodentregador, o.anome, o.aapelido");
    Query1.FromClause = QStringLiteral("entregadores o");
    // Conditions are appended below; without this the filters of the previous search would stay in
    // force.
    Query1.Conditions.clear();
    // Only the current company's couriers: the others are refused when chosen.
    Query1.Conditions << QStringLiteral("o.acodempresa = :ACODEMPRESA");
    SetSearchParam(QStringLiteral("ACODEMPRESA"), core::Variant(data::EmpresaAtual()));
    if (!MostrarInativos)
        Query1.Conditions << QStringLiteral("coalesce(o.inativo, 'F') = 'F'");

    const QString campo = cboCampo->currentText();
    const QString texto = edtWhat->text();
    if (campo == kCampoCodigo) {
        Query1.OrderByClause = QStringLiteral("o.acodentregador");
        // An empty text adds no condition, so the list then holds whatever the company and
        // inactive filters let through.
        if (!texto.isEmpty()) {
            const std::optional<int> codigo = Codigo(texto);
            if (!codigo) {
                Query1.Conditions << QStringLiteral("1 = 0"); // no INTEGER holds it: nobody has it
            } else {
                Query1.Conditions << QStringLiteral("o.acodentregador = :CODIGO");
                SetSearchParam(QStringLiteral("CODIGO"), core::Variant(*codigo));
            }
        }
    } else if (campo == kCampoNome) {
        Query1.OrderByClause = QStringLiteral("o.anome");
        if (!texto.isEmpty()) {
            Query1.Conditions << QStringLiteral("o.anome like :NOME");
            // A prefix search: "jo" becomes "JO%". The nickname below is matched as typed, without
            // the upper-casing.
            SetSearchParam(QStringLiteral("NOME"), core::Variant(texto.toUpper() + u'%'));
        }
    } else if (campo == kCampoApelido) {
        Query1.OrderByClause = QStringLiteral("o.aapelido");
        if (!texto.isEmpty()) {
            Query1.Conditions << QStringLiteral("o.aapelido like :APELIDO");
            SetSearchParam(QStringLiteral("APELIDO"), core::Variant(texto + u'%'));
        }
    } else {
        throw core::EOperacaoInvalida(kMsgCampoNaoImplementado);
    }
}

// The column is ignored: the order follows the chosen search field and agrees with the
// OrderByClause set by BuildSearchSQL.
QString TfrmDlgPesquisaEntregadores::GetOrderFieldName(int)
{
    const QString campo = cboCampo->currentText();
    if (campo == kCampoCodigo)
        return QStringLiteral("o.acodentregador");
    if (campo == kCampoApelido)
        return QStringLiteral("o.aapelido");
    return QStringLiteral("o.anome");
}

bool TfrmDlgPesquisaEntregadores::Execute(core::IBundlePtr& resultado, bool mostrarInativos)
{
    resultado = core::TBundle::Create();
    TfrmDlgPesquisaEntregadores form;
    form.MostrarInativos = mostrarInativos;
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    // Query1 belongs to the local form, so the values must be taken into the bundle before this
    // function returns.
    resultado->SetInteger(QStringLiteral("codigo"), form.Query1.FieldByName(QStringLiteral("ACODENTREGADOR")).AsInteger());
    resultado->SetString(QStringLiteral("nome"), form.Query1.FieldByName(QStringLiteral("ANOME")).AsString());
    return true;
}

} // namespace sale
