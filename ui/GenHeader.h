#pragma once
// The base of the program's A4 page reports: the company block, the date and the title at
// the top of every page, the program's name and version and the page number at its bottom,
// one read-only transaction for every read of the report, and the station's report printer.
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "core/DateTime.h"
#include "ui/RelatorioGenerico.h"

namespace data {
class IConnectionSession;
}

namespace ui {

// The company block as it prints.
struct TCabecalhoEmpresa
{
    QString nome;     // the trade or the legal name, with " - " and the masked CNPJ when asked
    QString endereco; // street and number, district, city, state
    QString fone;
    QString email;    // empty when the e-mail is not printed
    QImage logo;      // a null picture: no logo, and the text block starts where it would be
};

// A company's row as the header reads it.
struct TDadosEmpresaCabecalho
{
    QString nomeFantasia;
    QString razaoSocial;
    QString cnpj; // digits
    QString enderecoCompleto; // street with number
    QString endereco;         // the street alone (AENDERECO)
    QString bairro;
    QString cidade;
    QString uf;
    QString fone;
    QString email;
    QImage logo;
};

struct TOpcoesCabecalho
{
    bool razaoSocial = false; // imprimir_raz_scl_nos_relatorios
    bool cnpj = false;        // imprimir_cnpj_nos_relatorios
    bool email = false;       // Imprimir_Email_Nos_Relatorios
};

class TqrGenHeader : public TqrGenerico
{
public:
    // A4 portrait on the station's report printer (ConfigurarImpressora): a printer that is
    // not installed raises EPrinterError and the report is not made. Prints nothing when
    // its data is empty.
    TqrGenHeader();
    ~TqrGenHeader() override;

    // One launch: the run, the preview until it closes (printing from it), the commit of
    // the read-only transaction. What the run raises reaches the caller before anything
    // shows.
    void Mostrar();

    // The program file's version ("%d.%d.%d.%d"), read at construction.
    QString Versao() const { return m_versao; }

    // The company block; read from the current company at each run unless given here.
    void SetCabecalhoEmpresa(const TCabecalhoEmpresa& cabecalho);
    const TCabecalhoEmpresa& CabecalhoEmpresa() const { return m_cabecalho; }
    // The date and time the last run printed.
    core::DateTime DataHora() const { return m_dataHora; }

    // The report's read-only transaction ("concurrency", "nowait", "read") on the global
    // connection, started at its first use; every read of the report goes through it.
    data::IConnectionSession& Sessao();
    // Commits the read-only transaction when active: after printing and after the preview
    // closes.
    void ConcluirTransacao();
    bool TransacaoAtiva() const;

    // The header's texts by the company parameters.
    static TCabecalhoEmpresa MontarCabecalhoEmpresa(const TDadosEmpresaCabecalho& dados,
                                                   const TOpcoesCabecalho& opcoes);
    // The current company's block on the session, by the company parameters.
    static TCabecalhoEmpresa LerCabecalhoEmpresa(data::IConnectionSession& sessao);

    // Where the block's elements stand, in millimetres from the band's top left.
    static constexpr double kXLogo = 1.1;
    static constexpr double kXTexto = 22.2;

protected:
    // The header preparation: the date, the company block, then AbrirDados. An error while
    // the data opens is shown as a warning (caption "Aviso") and the run goes on without
    // data.
    void Preparar() override;
    // Opens the report's data; a derived report leaves its data empty when it fails.
    virtual void AbrirDados() {}

    // The page header band: its height, the title's top, and additions of a derived report.
    virtual double AlturaCabecalho() const { return 23.5; }
    virtual double TopoTitulo() const { return 16.1; }
    virtual void PintarCabecalho(const TDesenhoBanda& /*desenho*/) const {}

    std::optional<TBanda> CabecalhoPagina(int pagina) override;
    std::optional<TBanda> RodapePagina(int pagina) override;

private:
    QString m_versao;
    std::optional<TCabecalhoEmpresa> m_cabecalhoDado;
    TCabecalhoEmpresa m_cabecalho;
    core::DateTime m_dataHora;
    std::shared_ptr<data::IConnectionSession> m_sessao;
};

} // namespace ui
