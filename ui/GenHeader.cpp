/*
 * Builds the bands at the top and bottom of a report page and gathers what they print. Mostrar
 * runs the report, shows the preview and then commits. Preparar fixes the time, fills m_cabecalho
 * and calls AbrirDados, and the painting functions read those members through the report object,
 * which must therefore still exist when a band is painted. The company is read on the session that
 * Sessao creates on demand.
 */
#include "ui/GenHeader.h"

#include <QCoreApplication>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/SystemUtils.h"
#include "core/Validadores.h"
#include "core/Variant.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"
#include "ui/ReportPages.h"

namespace ui {

namespace {

const QString kParametrosTransacao = QStringLiteral("concurrency\nnowait\nread");
const QString kMascaraCnpj = QStringLiteral("99.999.999/9999-99;0; ");

// Three screen pixels of the report designer, in millimetres.
constexpr double kTresPixels = 3 * 25.4 / 96;

// Text made only of blanks counts as not filled in.
bool Preenchido(const QString& texto)
{
    return !texto.trimmed().isEmpty();
}

// Removes punctuation before the mask is applied, so a number stored as "12.345/6" and one stored
// as "123456" give the mask the same characters.
QString SoLetrasEDigitos(const QString& texto)
{
    QString resultado;
    for (const QChar c : texto) {
        if (c.isLetterOrNumber())
            resultado.append(c);
    }
    return resultado;
}

} // namespace

TqrGenHeader::TqrGenHeader()
{
    SetTamanhoPagina(kPaginaA4);
    // QMarginsF takes left, top, right and bottom: the left margin is the 5.
    SetMargens(QMarginsF(5, 10, 10, 10));
    SetImprimirSeVazio(false);
    try {
        m_versao = core::GetFileVersionText(QCoreApplication::applicationFilePath());
    } catch (const core::Exception&) {
        m_versao = QStringLiteral("0.0.0.0"); // the footer is no place to fail
    }
    // Stands outside the try block, so an error here leaves the constructor and no report object
    // exists.
    ConfigurarImpressora();
}

TqrGenHeader::~TqrGenHeader() = default;

// The commit waits until the modal preview has closed, so a transaction opened by the run stays
// open while the operator looks at the pages. If Gerar throws, neither the preview nor the commit
// is reached.
void TqrGenHeader::Mostrar()
{
    Gerar();
    Paginas().PreviewModal();
    ConcluirTransacao();
}

void TqrGenHeader::SetCabecalhoEmpresa(const TCabecalhoEmpresa& cabecalho)
{
    // Takes effect at the next Preparar; until then CabecalhoEmpresa() still returns the block of
    // the last run.
    m_cabecalhoDado = cabecalho;
}

// The session is created once and kept, while a transaction is started whenever none is active. A
// run after ConcluirTransacao thus reads in a new transaction on the same session. The report owns
// the session, so the reference must not be kept beyond it.
data::IConnectionSession& TqrGenHeader::Sessao()
{
    if (!m_sessao)
        m_sessao = data::Connection().NewSession(kParametrosTransacao);
    if (!m_sessao->GetTransaction()->InTransaction())
        m_sessao->StartTransaction();
    return *m_sessao;
}

void TqrGenHeader::ConcluirTransacao()
{
    // Without a session or an active transaction there is nothing to commit, so extra calls are
    // harmless.
    if (TransacaoAtiva())
        m_sessao->Commit();
}

bool TqrGenHeader::TransacaoAtiva() const
{
    return m_sessao && m_sessao->GetTransaction()->InTransaction();
}

TCabecalhoEmpresa TqrGenHeader::MontarCabecalhoEmpresa(const TDadosEmpresaCabecalho& dados,
                                                      const TOpcoesCabecalho& opcoes)
{
    TCabecalhoEmpresa cabecalho;
    cabecalho.nome = opcoes.razaoSocial ? dados.razaoSocial : dados.nomeFantasia;
    if (opcoes.cnpj)
        cabecalho.nome += QStringLiteral(" - ") + core::FormatMaskText(kMascaraCnpj, SoLetrasEDigitos(dados.cnpj));

    // Each part but the state brings its own separator, so a missing district leaves no double
    // comma: "Rua A, 10", no district, "Santos" and "SP" give "Rua A, 10, Santos, SP".
    QString endereco;
    if (Preenchido(dados.enderecoCompleto))
        endereco += dados.enderecoCompleto + QStringLiteral(", ");
    if (Preenchido(dados.bairro))
        endereco += dados.bairro + QStringLiteral(", ");
    if (Preenchido(dados.cidade))
        endereco += dados.cidade + QStringLiteral(", ");
    if (Preenchido(dados.uf))
        endereco += dados.uf;
    // The street alone stands in when all four parts are blank.
    cabecalho.endereco = Preenchido(endereco) ? endereco : dados.endereco;

    cabecalho.fone = dados.fone;
    if (opcoes.email)
        cabecalho.email = dados.email;
    cabecalho.logo = dados.logo;
    return cabecalho;
}

TCabecalhoEmpresa TqrGenHeader::LerCabecalhoEmpresa(data::IConnectionSession& sessao)
{
    data::TEmpresas empresas(sessao.GetDatabase(), sessao.GetTransaction());
    TDadosEmpresaCabecalho dados;
    // When the company is not found, dados stays empty and the block is still built from it.
    if (empresas.Localizar(core::Variant(data::EmpresaAtual()))) {
        dados.nomeFantasia = empresas.GetAFantasia();
        dados.razaoSocial = empresas.GetARazaoSocial();
        dados.cnpj = empresas.GetACGC();
        dados.enderecoCompleto = empresas.GetEnderecoCompleto();
        dados.endereco = empresas.GetAEndereco();
        dados.bairro = empresas.GetABairro();
        dados.cidade = empresas.GetACidade();
        dados.uf = empresas.GetAUF();
        dados.fone = empresas.GetAFone();
        dados.email = empresas.GetAEmail();
        const platform::TField& logo = empresas.GetDataSet().FieldByName(QStringLiteral("GLOGOTIPO"));
        // A company without a logo is passed over here, so no load is tried and no warning is
        // logged for it.
        if (!logo.IsNull() && !logo.AsString().isEmpty()) {
            try {
                empresas.CarregarFoto(dados.logo);
            } catch (const core::Exception& e) {
                // A picture that cannot be read leaves the block without a logo.
                core::Logger()->Warn(QStringLiteral("Logotipo da empresa ilegível: ") + e.message());
                // Drops whatever the failed load left behind; CabecalhoPagina takes a null image
                // as no logo.
                dados.logo = QImage();
            }
        }
    }
    const data::TConfig& config = data::Config();
    TOpcoesCabecalho opcoes;
    opcoes.razaoSocial = config.GetImprimirRazSclNosRelatorios();
    opcoes.cnpj = config.GetImprimirCnpjNosRelatorios();
    opcoes.email = config.GetImprimirEmailNosRelatorios();
    return MontarCabecalhoEmpresa(dados, opcoes);
}

void TqrGenHeader::Preparar()
{
    // Taken once per run, so the pages of one run carry the same time.
    m_dataHora = core::DateTime::now();
    // Outside the try block: a failure to read the company stops the run, while an error from
    // AbrirDados becomes a warning.
    m_cabecalho = m_cabecalhoDado ? *m_cabecalhoDado : LerCabecalhoEmpresa(Sessao());
    try {
        AbrirDados();
    } catch (const std::exception& e) {
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, core::ExceptionMessage(e), QStringLiteral("Aviso"));
    }
}

std::optional<TBanda> TqrGenHeader::CabecalhoPagina(int)
{
    TBanda banda;
    banda.alturaMm = AlturaCabecalho();
    banda.pintar = [this](const TDesenhoBanda& d) {
        const TCabecalhoEmpresa& c = m_cabecalho;
        const bool temLogo = !c.logo.isNull();
        // Without a logo the text block starts where the logo would be.
        const double x = temLogo ? kXTexto : kXLogo;
        if (temLogo)
            d.Imagem(kXLogo, 0.8, 20.4, 18.5, c.logo);

        const QFont fonte8 = FonteRelatorioFixa(8);
        const QString dataHora = core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), m_dataHora);
        // The top line is laid out from the right edge inwards: the date at its measured width
        // plus 0.5 mm to spare, a gap of about 0.79 mm, then the label.
        const double larguraData = LarguraTextoMm(dataHora, fonte8) + 0.5;
        const double xData = d.LarguraMm() - larguraData;
        const QString rotuloData = QStringLiteral("Data/Hora:");
        const double larguraRotulo = LarguraTextoMm(rotuloData, fonte8) + 0.5;
        const double xRotulo = xData - kTresPixels - larguraRotulo;
        d.Texto(xData, 0.8, larguraData, 4, dataHora, fonte8, Qt::AlignRight | Qt::AlignTop);
        d.Texto(xRotulo, 0.8, larguraRotulo, 4, rotuloData, fonte8, Qt::AlignRight | Qt::AlignTop);

        // The name ends 1 mm before the date label. The floor of 10 mm keeps the width positive
        // when little room is left.
        const double larguraTexto = std::max(10.0, xRotulo - 1 - x);
        d.Texto(x, 0.5, larguraTexto, 5, c.nome, FonteRelatorioFixa(10, true));
        d.Texto(x, 5.3, d.LarguraMm() - x, 4, c.endereco, fonte8);
        d.Texto(x, 9.5, 9.3, 4, QStringLiteral("Fone:"), fonte8);
        // 31.5 - 22.2 = 9.3 mm is the width of the "Fone:" box, so the number starts where the
        // label ends: at 31.5 mm with a logo and at 10.4 mm without one.
        d.Texto(x + (31.5 - kXTexto), 9.5, d.LarguraMm() - x - 9.3, 4, c.fone, fonte8);
        d.Texto(x, 13.8, d.LarguraMm() - x, 4, c.email, FonteRelatorioFixa(7));

        d.Texto(0, TopoTitulo(), d.LarguraMm(), 5, Titulo(), FonteRelatorioFixa(10, true), Qt::AlignHCenter | Qt::AlignTop);
        // Called last, so what a derived report adds is painted over the base header.
        PintarCabecalho(d);
    };
    return banda;
}

std::optional<TBanda> TqrGenHeader::RodapePagina(int pagina)
{
    TBanda banda;
    banda.alturaMm = 8.7;
    // The page number is captured by value because the band is painted after this call has
    // returned.
    banda.pintar = [this, pagina](const TDesenhoBanda& d) {
        d.Texto(0, 2, d.LarguraMm() / 2, 4, QStringLiteral("Vendalux ") + m_versao, FonteRelatorioSans(7),
                Qt::AlignLeft | Qt::AlignVCenter);
        // Centred over the full width, not over the half that the version leaves free, so the
        // number stands in the middle of the page band.
        d.Texto(0, 2, d.LarguraMm(), 4, QStringLiteral("Página: %1").arg(pagina), FonteRelatorioSans(8),
                Qt::AlignHCenter | Qt::AlignVCenter);
    };
    return banda;
}

} // namespace ui
