/*
 * Lets the operator pick a seller or broker and returns the code, broker code and name in a
 * bundle. Execute sets the option bits, runs the dialog modally and reads the chosen row from
 * Query1. BuildSearchSQL turns the options, the field caption and the typed text into the parts of
 * Query1; as the current record changes, the grid's model signals MostrarRegistro, which copies
 * the row to the fields under the grid. The captions are also the keys that the input rules, the
 * search and the order compare with.
 */
#include "sale/DlgPesquisaVendedor.h"

#include <QComboBox>
#include <QStatusBar>
#include <optional>
#include <QLabel>
#include <limits>

#include "core/Exceptions.h"
#include "ui/DataSetModel.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"
#include "ui/zvButton.h"

namespace sale {

namespace {

const QString kCampoCodigo = QStringLiteral("Codigo");
const QString kCampoNome = QStringLiteral("Nome");
const QString kCampoApelido = QStringLiteral("Apelido");
const QString kCampoCorretor = QStringLiteral("Corretor");

constexpr int kAlturaRegistro = 60;

// The label's object name is derived from the field's: mid(3) drops "edt" and "lbl" goes in front,
// so "edtCodigo" gives "lblCodigo". The prefix must therefore be three letters long. The height in
// the area is not used; the label is 16 pixels high.
QLabel* RotuloDoRegistro(QWidget* parent, const char* nome, const QString& texto, const QRect& area)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(nome).mid(3));
    rotulo->setGeometry(area.x(), area.y(), area.width(), 16);
    return rotulo;
}

// A code typed as text: the number, or nothing when it is none an INTEGER column holds.
std::optional<int> Codigo(const QString& texto)
{
    bool ok = false;
    // The 64-bit read lets the range test see numbers just past int: "2147483648" parses and is
    // then refused.
    const qlonglong valor = texto.toLongLong(&ok);
    if (!ok || valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(valor);
}

} // namespace

TfrmDlgPesquisaVendedor::TfrmDlgPesquisaVendedor(QWidget* parent) : ui::TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaVendedor"));
    setWindowTitle(QStringLiteral("Pesquisa Vendedor/Corretor"));
    cboCampo->addItems({kCampoCodigo, kCampoNome, kCampoApelido, kCampoCorretor});
    cboCampo->setCurrentIndex(1);

    // The record's fields go under the grid: the window grows by their height.
    const int y = DBGrid1->geometry().bottom() + 6;
    setFixedSize(width(), height() + kAlturaRegistro);
    // The status bar is placed by position, so it moves after the resize, when height() already
    // includes the added 60 pixels.
    StatusBar1->move(0, height() - StatusBar1->height());
    // One call fills two members: the label comes back through the reference and the field is the
    // result.
    const auto registro = [this](const char* nome, QLabel*& rotulo, const QString& texto, const QRect& area) {
        rotulo = RotuloDoRegistro(this, nome, texto, area);
        return CampoDoRegistro(nome, area);
    };
    edtCodigo = registro("edtCodigo", lblCodigo, QStringLiteral("Código:"), QRect(8, y, 80, 0));
    edtNome = registro("edtNome", lblNome, QStringLiteral("Nome:"), QRect(96, y, 270, 0));
    edtApelido = registro("edtApelido", lblApelido, QStringLiteral("Apelido:"), QRect(374, y, 140, 0));
    edtCodCorretor = registro("edtCodCorretor", lblCodCorretor, QStringLiteral("Cód Corretor:"), QRect(522, y, 90, 0));

    DBGrid1->SetColumns({{QStringLiteral("ACODVENDEDOR"), QStringLiteral("Código"), 70},
                         {QStringLiteral("ANOME"), QStringLiteral("Nome"), 280},
                         {QStringLiteral("AAPELIDO"), QStringLiteral("Apelido"), 140},
                         {QStringLiteral("ACODCORRETOR"), QStringLiteral("Cód Corretor"), 90}});
    connect(DBGrid1->Model(), &ui::TDataSetModel::CurrentRecordChanged, this, [this] { MostrarRegistro(); });
}

void TfrmDlgPesquisaVendedor::MostrarRegistro()
{
    // Without an open query or a row there is nothing to read, so the fields are blanked and do
    // not keep the record of an earlier search.
    const bool linha = Query1.Active() && !Query1.IsEmpty();
    const auto valor = [&](const char* campo) {
        return linha ? Query1.FieldByName(QString::fromLatin1(campo)).AsString() : QString();
    };
    edtCodigo->setText(valor("ACODVENDEDOR"));
    edtNome->setText(valor("ANOME"));
    edtApelido->setText(valor("AAPELIDO"));
    edtCodCorretor->setText(valor("ACODCORRETOR"));
}

void TfrmDlgPesquisaVendedor::SearchFieldChanged()
{
    // The wide rules come first and the branches narrow them; the name search keeps these as they
    // are.
    edtWhat->SetOptions(ui::foAlpha | ui::foNumeric | ui::foChar);
    edtWhat->setMaxLength(45);
    const QString campo = cboCampo->currentText();
    if (campo == kCampoCodigo || campo == kCampoCorretor) {
        edtWhat->SetOptions(ui::foNumeric);
        edtWhat->setMaxLength(10);
    } else if (campo == kCampoApelido) {
        edtWhat->setMaxLength(30);
    }
}

void TfrmDlgPesquisaVendedor::BuildSearchSQL()
{
    Query1.SelectList = QStringLiteral("o.acodvendedor, o.anome, o.aapelido, o.acodcorretor");
    Query1.FromClause = QStringLiteral("vendedores o");
    Query1.Conditions.clear();
    // The value 7 is singled out because it contains bit 1 and would otherwise list sellers alone.
    // With both type bits but not 4 (value 3) the seller test wins, and with neither (0 or 4) the
    // type is not filtered.
    if (Opcoes != kTodos) {
        if (Opcoes & kSomenteVendedores)
            Query1.Conditions << QStringLiteral("o.atipo_vendedor = 'V'");
        else if (Opcoes & kSomenteCorretores)
            Query1.Conditions << QStringLiteral("o.atipo_vendedor = 'C'");
    }
    // Tested apart from the type, so 5 lists sellers including inactive ones. A null inativo
    // counts as 'F', that is, active.
    if (!(Opcoes & kIncluirInativos))
        Query1.Conditions << QStringLiteral("coalesce(o.inativo, 'F') = 'F'");

    const QString campo = cboCampo->currentText();
    const QString texto = edtWhat->text();
    // Shared by the two code searches. Both bind the same parameter name, which cannot clash
    // because one branch runs per build.
    const auto codigoIgual = [&](const QString& coluna) {
        const std::optional<int> codigo = Codigo(texto);
        if (!codigo) {
            // Not a code an INTEGER column can hold: nobody has it.
            Query1.Conditions << QStringLiteral("1 = 0");
            return;
        }
        Query1.Conditions << coluna + QStringLiteral(" = :CODIGO");
        SetSearchParam(QStringLiteral("CODIGO"), core::Variant(*codigo));
    };
    if (campo == kCampoCodigo) {
        Query1.OrderByClause = QStringLiteral("o.acodvendedor");
        if (!texto.isEmpty())
            codigoIgual(QStringLiteral("o.acodvendedor"));
    } else if (campo == kCampoNome) {
        Query1.OrderByClause = QStringLiteral("o.anome");
        if (!texto.isEmpty()) {
            Query1.Conditions << QStringLiteral("o.anome like :NOME");
            // The name is upper-cased and matched from its start, so "ana" looks for "ANA%"; the
            // nickname below keeps the case typed.
            SetSearchParam(QStringLiteral("NOME"), core::Variant(texto.toUpper() + u'%'));
        }
    } else if (campo == kCampoApelido) {
        Query1.OrderByClause = QStringLiteral("o.aapelido");
        if (!texto.isEmpty()) {
            Query1.Conditions << QStringLiteral("o.aapelido like :APELIDO");
            SetSearchParam(QStringLiteral("APELIDO"), core::Variant(texto + u'%'));
        }
    } else if (campo == kCampoCorretor) {
        Query1.OrderByClause = QStringLiteral("o.acodcorretor");
        if (!texto.isEmpty())
            codigoIgual(QStringLiteral("o.acodcorretor"));
    } else {
        throw core::EOperacaoInvalida(kMsgCampoNaoImplementado);
    }
}

// The column is ignored; the order follows the search field, with the name as the fallback.
QString TfrmDlgPesquisaVendedor::GetOrderFieldName(int)
{
    const QString campo = cboCampo->currentText();
    if (campo == kCampoCodigo)
        return QStringLiteral("o.acodvendedor");
    if (campo == kCampoApelido)
        return QStringLiteral("o.aapelido");
    if (campo == kCampoCorretor)
        return QStringLiteral("o.acodcorretor");
    return QStringLiteral("o.anome");
}

bool TfrmDlgPesquisaVendedor::Execute(core::IBundlePtr& resultado, quint8 opcoes)
{
    resultado = core::TBundle::Create();
    TfrmDlgPesquisaVendedor form;
    // Must be set before exec, because BuildSearchSQL reads the options while the dialog runs.
    form.Opcoes = opcoes;
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    resultado->SetInteger(QStringLiteral("codigo"), form.Query1.FieldByName(QStringLiteral("ACODVENDEDOR")).AsInteger());
    // Stored as a string, unlike the integer "codigo", so it has to be read back as a string.
    resultado->SetString(QStringLiteral("codigo_corretor"),
                         form.Query1.FieldByName(QStringLiteral("ACODCORRETOR")).AsString());
    resultado->SetString(QStringLiteral("nome"), form.Query1.FieldByName(QStringLiteral("ANOME")).AsString());
    return true;
}

} // namespace sale
