#include "shell/DlgSelecionarCFe.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/CodeTables.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "shell/Caixa.h"
#include "shell/FmePeriodo.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace shell {

using core::Variant;
using platform::FieldType;

namespace {

const QString kModeloRomaneio = QStringLiteral("00");
const QString kModeloCFe = QStringLiteral("59");
const QString kModeloNFCe = QStringLiteral("65");
const QString kCancelado = QStringLiteral("C");

QStringList SqlDocumentos()
{
    return {
        QStringLiteral(" select n.id, n.acodcliente, n.anomecliente, n.documento, n.dvenda, n.chave_acesso, "),
        QStringLiteral(" n.chave_acesso_canc, n.acgc, n.valor_contabil, n.numero_serie_ecf, n.modelo, n.astatus, "
                       "n.fin_cupom, "),
        QStringLiteral(" case n.modelo "),
        QStringLiteral("  when '") + kModeloNFCe + QStringLiteral("' then 'NFC-e' "),
        QStringLiteral("  when '") + kModeloCFe + QStringLiteral("' then 'CF-e' "),
        QStringLiteral("  else '---' end desc_modelo, coalesce(nullif(trim(c.email_nfe), ''), c.aemail) aemail "),
        QStringLiteral("from notas n left join cliente c on (n.acodcliente = c.acodcliente)"),
        QStringLiteral("where"),
        QStringLiteral(" n.sestacao = :sestacao and (n.dvenda between :dt_ini and :dt_fin)"),
        QStringLiteral(" and (n.modelo in ('") + kModeloRomaneio + QStringLiteral("','") + kModeloCFe
            + QStringLiteral("','") + kModeloNFCe + QStringLiteral("')) "),
        QStringLiteral("order by n.id desc"),
    };
}

bool Numerico(FieldType tipo)
{
    switch (tipo) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Numeric:
        return true;
    default:
        return false;
    }
}

bool DataHora(FieldType tipo)
{
    return tipo == FieldType::Date || tipo == FieldType::Time || tipo == FieldType::Timestamp;
}

// Nulls first, then by value; texts without regard to case.
int Comparar(const Variant& a, const Variant& b, FieldType tipo)
{
    const bool nulo1 = a.isNull() || a.isEmpty();
    const bool nulo2 = b.isNull() || b.isEmpty();
    if (nulo1 || nulo2)
        return nulo1 == nulo2 ? 0 : (nulo1 ? -1 : 1);
    if (Numerico(tipo) || DataHora(tipo)) {
        const double x = DataHora(tipo) ? a.toDateTime().value() : a.toDouble();
        const double y = DataHora(tipo) ? b.toDateTime().value() : b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// The display formats of the columns and the red of cancelled documents.
class TDelegateCFe : public QStyledItemDelegate
{
public:
    TDelegateCFe(ui::TzvDBGrid* grade, platform::TDataSet* cds) : QStyledItemDelegate(grade), m_grade(grade), m_cds(cds)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int linha = index.row() + 1;
        const QString campo = m_grade->ColumnFieldName(index.column()).toUpper();
        if (const platform::TField* f = m_cds->FindField(campo)) {
            const Variant v = m_cds->RecordValue(linha, f->Index());
            if (v.isNull() || v.isEmpty())
                option->text.clear();
            else if (campo == QLatin1String("ACODCLIENTE"))
                option->text = core::Format(QStringLiteral("%.6d"), v.toInt());
            else if (campo == QLatin1String("VALOR_CONTABIL"))
                option->text = core::Format(QStringLiteral("%.2n"), core::RoundCents(v.toDouble()));
            else if (campo == QLatin1String("DVENDA"))
                option->text = core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), v.toDateTime());
        }
        if (const platform::TField* status = m_cds->FindField(QStringLiteral("ASTATUS"))) {
            if (m_cds->RecordValue(linha, status->Index()).toString().trimmed() == kCancelado) {
                option->palette.setColor(QPalette::Text, Qt::red);
                option->palette.setColor(QPalette::HighlightedText, Qt::red);
            }
        }
    }

private:
    ui::TzvDBGrid* m_grade;
    platform::TDataSet* m_cds;
};

ui::TzvButton* Botao(QWidget* parent, const char* nome, const QString& texto, const QRect& area)
{
    auto* botao = new ui::TzvButton(parent);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->SetCaption(texto);
    botao->setGeometry(area);
    return botao;
}

} // namespace

int TamanhoMaximoFiltroCFe(int campo)
{
    switch (campo) {
    case cfcDocumento: return 9;
    case cfcNomeCliente: return 45;
    case cfcCpfCnpj: return 18;
    case cfcChaveAcesso: return 44;
    default: throw core::EValidationError(TfrmDlgSelecionarCFe::kMsgCampoInvalido);
    }
}

int CampoFiltroCFeValido(int campo)
{
    return campo >= cfcDocumento && campo <= cfcChaveAcesso ? campo : cfcDocumento;
}

bool PassaFiltroCFe(int campo, const QString& texto, const std::function<QString(const QString& coluna)>& valor)
{
    const QString procurado = texto.trimmed().toUpper();
    if (procurado.isEmpty())
        return true;
    // A plain substring test: quotes, "%" and "_" in the text are characters like any other.
    const auto contem = [&](const char* coluna) {
        return valor(QString::fromLatin1(coluna)).toUpper().contains(procurado);
    };
    switch (campo) {
    case cfcDocumento: return contem("documento");
    case cfcNomeCliente: return contem("anomecliente");
    case cfcCpfCnpj: return contem("acgc");
    case cfcChaveAcesso: return contem("chave_acesso") || contem("chave_acesso_canc");
    default: throw core::EValidationError(TfrmDlgSelecionarCFe::kMsgCampoInvalido);
    }
}

// ---- TfrmDlgSelecionarCFe -------------------------------------------------------------------

TfrmDlgSelecionarCFe::TfrmDlgSelecionarCFe(int estacao, QWidget* parent)
    : ui::TfrmDlgOkCancelHelp(parent), m_estacao(estacao)
{
    setObjectName(QStringLiteral("frmDlgSelecionarCFe"));
    setWindowTitle(kCaption);
    setFixedSize(780, 470);

    auto* lblTitulo = new QLabel(kTitulo, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont fonte = lblTitulo->font();
    fonte.setPointSize(12);
    fonte.setBold(true);
    lblTitulo->setFont(fonte);
    lblTitulo->setGeometry(10, 6, 500, 24);

    lblFiltroItens = new QLabel(QStringLiteral("Filtrar por (Ctrl+F)"), this);
    lblFiltroItens->setObjectName(QStringLiteral("lblFiltroItens"));
    lblFiltroItens->setGeometry(10, 38, 120, 23);
    cboFiltro = new QComboBox(this);
    cboFiltro->setObjectName(QStringLiteral("cboFiltro"));
    cboFiltro->addItems({QStringLiteral("F4. No. Documento"), QStringLiteral("F5. Nome Cliente"),
                         QStringLiteral("F6. CPF/CNPJ"), QStringLiteral("F7. Chave de Acesso")});
    cboFiltro->setGeometry(132, 38, 150, 23);
    edtFiltro = new ui::TzvEdit(this);
    edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
    edtFiltro->setGeometry(288, 38, 330, 23);
    btnLimparFiltroItens = Botao(this, "btnLimparFiltroItens", QStringLiteral("<-- Limpar (ESC)"),
                                 QRect(624, 38, 110, 23));

    fmePeriodo1 = new TfmePeriodo(this);
    fmePeriodo1->setObjectName(QStringLiteral("fmePeriodo1"));
    fmePeriodo1->Label21->setText(QStringLiteral("&Período (Ctrl+P):"));
    fmePeriodo1->move(10, 68);
    btnAtualizar = Botao(this, "btnAtualizar", QStringLiteral("&Atualizar"), QRect(556, 68, 90, 23));

    dbgCuponsFiscais = new ui::TzvDBGrid(this);
    dbgCuponsFiscais->setObjectName(QStringLiteral("dbgCuponsFiscais"));
    dbgCuponsFiscais->setGeometry(10, 98, 760, 330);
    dbgCuponsFiscais->SetReadOnly(true);
    dbgCuponsFiscais->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgCuponsFiscais->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgCuponsFiscais->SetColumns({
        {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 80},
        {QStringLiteral("DESC_MODELO"), QStringLiteral("Modelo"), 55},
        {QStringLiteral("DVENDA"), QStringLiteral("Data/Hora"), 130},
        {QStringLiteral("ACODCLIENTE"), QStringLiteral("Cód."), 60},
        {QStringLiteral("ANOMECLIENTE"), QStringLiteral("Cliente"), 170},
        {QStringLiteral("ACGC"), QStringLiteral("CPF/CNPJ"), 120},
        {QStringLiteral("VALOR_CONTABIL"), QStringLiteral("Valor"), 80},
        {QStringLiteral("ASTATUS"), QStringLiteral("Sit."), 35},
        {QStringLiteral("CHAVE_ACESSO"), QStringLiteral("Chave de Acesso"), 300},
    });
    dbgCuponsFiscais->setItemDelegate(new TDelegateCFe(dbgCuponsFiscais, &cdsCFe));
    dbgCuponsFiscais->horizontalHeader()->setSortIndicatorShown(false);

    cdsCFe.OnLoad = [this](data::TClientDataSet& cds, bool refresh) { CarregarCds(cds, refresh); };
    dbgCuponsFiscais->SetDataSource(&cdsCFe);
    dbgCuponsFiscais->OnTitleClick = [this](ui::TzvDBGrid*, int coluna) { OrdenarPorColuna(coluna); };
    dbgCuponsFiscais->OnDblClick = [this](ui::TzvDBGrid*) { Confirmar(); };

    btnOk->SetModalResult(ui::mrNone); // OK checks there is a row first
    btnOk->setToolTip(QStringLiteral("Cique aqui ou pressione Ctrl+Enter para confirmar"));
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { Confirmar(); });
    connect(btnAtualizar, &ui::TzvButton::OnClick, this, [this] {
        try {
            Atualizar();
        } catch (const core::Exception& e) {
            MostrarErro(e.message());
        }
    });
    connect(btnLimparFiltroItens, &ui::TzvButton::OnClick, this, [this] { LimparFiltro(); });
    connect(edtFiltro, &QLineEdit::textChanged, this, [this] { FiltroMudou(); });
    connect(cboFiltro, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice >= 0)
            SetCampoFiltro(indice);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* novo) { FocoMudou(novo); });

    // Creation: the stored filter kind, the period of today.
    int campo = cfcNomeCliente;
    if (auto config = data::LocalConfig())
        campo = config->ReadInteger(kConfigCampoFiltro, cfcNomeCliente);
    {
        const QSignalBlocker bloqueio(cboFiltro);
        cboFiltro->setCurrentIndex(CampoFiltroCFeValido(campo));
    }
    SetCampoFiltro(CampoFiltroCFeValido(campo));
    fmePeriodo1->SelecionarPeriodo(0);

    setTabOrder(edtFiltro, fmePeriodo1->edtDataIni);
    setTabOrder(fmePeriodo1->edtDataIni, fmePeriodo1->edtDataFin);
    setTabOrder(fmePeriodo1->edtDataFin, btnAtualizar);
    setTabOrder(btnAtualizar, dbgCuponsFiscais);
}

TfrmDlgSelecionarCFe::~TfrmDlgSelecionarCFe()
{
    disconnect(qApp, nullptr, this, nullptr);
    try {
        if (auto config = data::LocalConfig())
            config->WriteInteger(kConfigCampoFiltro, CampoFiltro());
    } catch (const std::exception& e) {
        // A settings file that cannot be written must not take the dialog's answer with it.
        core::Logger()->Error(QString::fromUtf8(e.what()));
    }
    dbgCuponsFiscais->SetDataSource(nullptr);
}

bool TfrmDlgSelecionarCFe::Executar(QString& chaveAcesso, QString& modelo, QString& status, QString& finCupom,
                                    QString& email, int& id, QWidget* parent)
{
    TfrmDlgSelecionarCFe dlg(Caixa().GetNumeroCaixa(), parent);
    if (dlg.exec() != ui::mrOk)
        return false;
    TCFeEscolhido escolhido;
    if (!dlg.LinhaAtual(escolhido))
        return false;
    chaveAcesso = escolhido.chaveAcesso;
    modelo = escolhido.modelo;
    status = escolhido.status;
    finCupom = escolhido.finCupom;
    email = escolhido.email;
    id = escolhido.id;
    return true;
}

void TfrmDlgSelecionarCFe::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelp::showEvent(event);
    if (m_mostrado || event->spontaneous())
        return;
    m_mostrado = true;
    dbgCuponsFiscais->setFocus();
    try {
        Atualizar();
    } catch (const core::Exception& e) {
        MostrarErro(e.message());
    }
}

void TfrmDlgSelecionarCFe::Atualizar()
{
    const Variant inicio = fmePeriodo1->GetInicio();
    const Variant fim = fmePeriodo1->GetFim();
    if (inicio.isNull() || fim.isNull())
        throw core::EValidationError(kMsgPeriodoIncompleto);
    const QDate primeiro = inicio.toDateTime().date();
    const QDate ultimo = fim.toDateTime().date();

    data::TConnection& conexao = data::Connection();
    data::TConsulta qryCFe(conexao.GetDatabase(), conexao.GetLookupTransaction());
    qryCFe.SetSQL(SqlDocumentos());
    qryCFe.ParamByName(QStringLiteral("sestacao")).SetAsInteger(m_estacao);
    qryCFe.ParamByName(QStringLiteral("dt_ini")).SetAsDateTime(core::DateTime::fromQDate(primeiro));
    qryCFe.ParamByName(QStringLiteral("dt_fin"))
        .SetAsDateTime(core::DateTime::encodeDateTime(ultimo.year(), ultimo.month(), ultimo.day(), 23, 59, 59, 999));
    qryCFe.Open();

    std::vector<TColuna> colunas;
    for (platform::TField* f : qryCFe.GetFields())
        colunas.push_back({f->FieldName(), f->DataType(), f->Size(), f->Scale()});
    std::vector<std::vector<Variant>> linhas;
    for (qryCFe.First(); !qryCFe.GetEof(); qryCFe.Next()) {
        std::vector<Variant> valores;
        valores.reserve(colunas.size());
        for (platform::TField* f : qryCFe.GetFields())
            valores.push_back(f->Value());
        linhas.push_back(std::move(valores));
    }
    qryCFe.Close();

    m_colunas = std::move(colunas);
    m_linhas = std::move(linhas);
    cdsCFe.Close();
    cdsCFe.Open();
    cdsCFe.First();
}

void TfrmDlgSelecionarCFe::CarregarCds(data::TClientDataSet& cds, bool refresh)
{
    if (!refresh) {
        for (const TColuna& c : m_colunas) {
            platform::TField& f = cds.AddColumn(c.nome, c.tipo, c.tamanho, c.escala);
            // The cursor stays on the same document when the rows are filtered or sorted again.
            if (c.nome.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                f.SetProviderFlags(platform::pfInKey);
        }
    }
    const auto indiceDe = [this](const QString& nome) {
        for (size_t i = 0; i < m_colunas.size(); ++i)
            if (m_colunas[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    };

    std::vector<const std::vector<Variant>*> visiveis;
    const int campo = CampoFiltro();
    const QString texto = edtFiltro->text();
    for (const auto& linha : m_linhas) {
        const bool passa = PassaFiltroCFe(campo, texto, [&](const QString& coluna) {
            const int i = indiceDe(coluna);
            return i < 0 ? QString() : linha[static_cast<size_t>(i)].toString();
        });
        if (passa)
            visiveis.push_back(&linha);
    }

    if (!m_indice.isEmpty()) {
        const bool desc = m_indice.endsWith(QLatin1String("$Desc"), Qt::CaseInsensitive);
        QString nome = m_indice.mid(4);
        if (desc)
            nome.chop(5);
        const int i = indiceDe(nome);
        if (i >= 0) {
            const FieldType tipo = m_colunas[static_cast<size_t>(i)].tipo;
            std::stable_sort(visiveis.begin(), visiveis.end(), [&](const auto* a, const auto* b) {
                const int c = Comparar((*a)[static_cast<size_t>(i)], (*b)[static_cast<size_t>(i)], tipo);
                return desc ? c > 0 : c < 0;
            });
        }
    }
    for (const auto* linha : visiveis)
        cds.AddRow(*linha);
}

void TfrmDlgSelecionarCFe::OrdenarPorColuna(int coluna)
{
    const QString campo = dbgCuponsFiscais->ColumnFieldName(coluna);
    if (campo.isEmpty())
        return;
    const QString asc = QStringLiteral("idx_") + campo;
    m_indice = m_indice.compare(asc, Qt::CaseInsensitive) == 0 ? asc + QStringLiteral("$Desc") : asc;
    dbgCuponsFiscais->horizontalHeader()->setSortIndicatorShown(true);
    dbgCuponsFiscais->horizontalHeader()->setSortIndicator(
        coluna, m_indice.endsWith(QLatin1String("$Desc")) ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (cdsCFe.Active())
        cdsCFe.Refresh();
}

int TfrmDlgSelecionarCFe::CampoFiltro() const
{
    return cboFiltro->currentIndex();
}

void TfrmDlgSelecionarCFe::SetCampoFiltro(int campo)
{
    const int tamanho = TamanhoMaximoFiltroCFe(campo);
    if (cboFiltro->currentIndex() != campo) {
        const QSignalBlocker bloqueio(cboFiltro);
        cboFiltro->setCurrentIndex(campo);
    }
    edtFiltro->clear();
    edtFiltro->setMaxLength(tamanho);
    switch (campo) {
    case cfcNomeCliente:
        edtFiltro->SetOptions(ui::foAlpha | ui::foNumeric | ui::foChar);
        edtFiltro->SetAcceptChars(QString());
        break;
    case cfcCpfCnpj:
        edtFiltro->SetOptions(ui::foNumeric);
        edtFiltro->SetAcceptChars(QStringLiteral("/.-"));
        break;
    default:
        edtFiltro->SetOptions(ui::foNumeric);
        edtFiltro->SetAcceptChars(QString());
        break;
    }
}

bool TfrmDlgSelecionarCFe::FiltroAtivo() const
{
    return !edtFiltro->text().trimmed().isEmpty();
}

void TfrmDlgSelecionarCFe::FiltroMudou()
{
    // While a filter is on, Cancel neither closes nor answers Esc: Esc clears the filter.
    const bool ativo = FiltroAtivo();
    btnCancela->SetCancel(!ativo);
    btnCancela->SetModalResult(ativo ? ui::mrNone : ui::mrCancel);
    if (cdsCFe.Active())
        cdsCFe.Refresh();
}

void TfrmDlgSelecionarCFe::LimparFiltro()
{
    edtFiltro->clear();
}

bool TfrmDlgSelecionarCFe::LinhaAtual(TCFeEscolhido& escolhido) const
{
    if (!cdsCFe.Active() || cdsCFe.IsEmpty())
        return false;
    const auto texto = [this](const char* campo) { return cdsCFe.FieldByName(QString::fromLatin1(campo)).AsString(); };
    escolhido.chaveAcesso = texto("chave_acesso");
    escolhido.modelo = texto("modelo");
    escolhido.id = cdsCFe.FieldByName(QStringLiteral("id")).AsInteger();
    escolhido.email = texto("aemail");
    escolhido.finCupom = texto("fin_cupom");
    escolhido.status = texto("astatus");
    return true;
}

void TfrmDlgSelecionarCFe::Confirmar()
{
    if (!cdsCFe.Active() || cdsCFe.IsEmpty()) {
        MostrarErro(kMsgNenhumDocumento);
        return;
    }
    done(ui::mrOk);
}

void TfrmDlgSelecionarCFe::MostrarErro(const QString& texto)
{
    ui::ShowError(texto);
}

bool TfrmDlgSelecionarCFe::FocoNoFiltro() const
{
    QWidget* foco = focusWidget();
    return foco == cboFiltro || foco == edtFiltro || (foco && cboFiltro->isAncestorOf(foco));
}

void TfrmDlgSelecionarCFe::FocoMudou(QWidget* novo)
{
    if (!novo || novo->window() != this)
        return;
    btnOk->SetDefault(novo == dbgCuponsFiscais);
    btnAtualizar->SetDefault(novo == fmePeriodo1->edtDataFin);
}

void TfrmDlgSelecionarCFe::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = (shift & Qt::ControlModifier) != 0;
    const bool semModificador = (shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == 0;
    if (key == Qt::Key_Escape && semModificador) {
        if (FocoNoFiltro() && FiltroAtivo())
            LimparFiltro();
        else
            done(ui::mrCancel);
        key = 0;
        return;
    }
    if (semModificador && key >= Qt::Key_F4 && key <= Qt::Key_F7 && FocoNoFiltro()) {
        SetCampoFiltro(key - Qt::Key_F4);
        key = 0;
        return;
    }
    if (ctrl && key == Qt::Key_F) {
        edtFiltro->setFocus();
        edtFiltro->selectAll();
        key = 0;
        return;
    }
    if (ctrl && key == Qt::Key_P) {
        fmePeriodo1->edtDataIni->setFocus();
        key = 0;
        return;
    }
    ui::TfrmDlgOkCancelHelp::FormKeyDown(key, shift);
}

} // namespace shell
