// pdv_test_cancelamento_filho <settings file> <database location> <folder> [options]: a sale
// screen of its own, offscreen, over a test database whose till session is open (till 1,
// operator 5), issuing NFC-e through a double that authorises every document, and a SEFAZ
// double whose cancelled keys live in "<folder>/sefaz_canceladas.txt", outside the process: a
// key asked again is answered with a duplicate event (573).
//   --vender               keys a sale (item "12", F5, 50,00 cash), closes it (F9), then cancels
//                          it with Alt+F2, "S" and Enter;
//   --a-prazo              with --vender: the sale is customer 7's, paid by cheque (F6, form
//                          "08") in three instalments, so the closing makes receivable titles;
//   --morrer PONTO         the process ends (_exit(77)) during the cancellation (the one keyed,
//                          or the one the screen resumes):
//                            meio           the till counter-movement written, nothing committed;
//                            antes-sefaz    SEFAZ about to be asked;
//                            depois-sefaz   SEFAZ answered (cancelled the key, or said it
//                                           had), nothing committed yet;
//                            commit-N-antes / commit-N-depois
//                                           right before / after the Nth commit of the
//                                           cancellation's committed phase;
//   (no --vender)          only makes and shows the screen, which resumes a pending cancellation.
//   --sefaz PASTA          in every run of a case: the real issuer and controller instead of the
//                          doubles, SEFAZ named by "PASTA/DfeNFeServicos.ini" (the station's
//                          certificate, schemas and CA settings in the settings file); the points
//                          antes-sefaz and depois-sefaz fall right before the cancellation event
//                          leaves and right after SEFAZ's answer arrived.
// Prints "mensagem <text>" for every message the screen shows and "nao morreu" when it was to
// die and did not.
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/ServiceFactories.h"
#include "data/Usuarios.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFeControlador.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "nfe/Notas.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/FechamentoVenda.h"
#include "sale/FrmVenda.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/Caixa.h"
#include "tests/sale/CaixaComProdutos.h"
#include "tests/sale/ControladorQueMorre.h"
#include "tests/sale/ParcelasFilho.h"
#include "tests/sale/SaidaFilho.h"
#include "tests/sale/SefazDuplas.h"
#include "tests/sale/TelaFilho.h"
#include "tests/salecore/ServicosGravados.h"

namespace {

const QString kChave = kChaveNFCeTeste;

QString g_morrer;

void Morrer(const QString& ponto)
{
    if (ponto != g_morrer)
        return;
    std::fflush(stdout);
    ::_exit(77);
}

// SEFAZ: the keys it cancelled are appended (and synced) to a file, which outlives the process.
class SefazEmArquivo : public SefazSoCancelamento
{
public:
    explicit SefazEmArquivo(QString arquivo)
        : m_arquivo(std::move(arquivo))
    {
    }

    void CancelarNFe(const QString& chave, const QString&, const QString&, const QString&, int, QString& nProtCanc,
                     QString& xmlPedido, QString& xmlRetorno, bool, nfe::TnfeDocumentoPtr&) override
    {
        Morrer(QStringLiteral("antes-sefaz"));
        QFile f(m_arquivo);
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).split(u'\n').contains(chave)) {
            Morrer(QStringLiteral("depois-sefaz"));
            throw nfe::ENfeException(QStringLiteral("Rejeição: Duplicidade de evento"),
                                     QStringLiteral("<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>573"
                                                    "</cStat></infEvento></retEvento></retEnvEvento>"),
                                     573);
        }
        f.close();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            throw nfe::ENfeException(QStringLiteral("SEFAZ da prova sem arquivo"));
        f.write((chave + u'\n').toUtf8());
        f.flush();
        ::fsync(f.handle());
        f.close();
        Morrer(QStringLiteral("depois-sefaz"));
        nProtCanc = QStringLiteral("135260000000999");
        xmlPedido = QStringLiteral("<evento/>");
        xmlRetorno = QStringLiteral("<retEnvEvento><cStat>128</cStat></retEnvEvento>");
    }

    // A key in the file was cancelled by the event of the protocol given above.
    void ConsultarSituacaoNFe(const QString& chave, nfe::TnfeDocumentoPtr& resposta) override
    {
        QFile f(m_arquivo);
        const bool cancelada = f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).split(u'\n').contains(chave);
        resposta = nfe::CriarDocumentoXml(
            cancelada ? QStringLiteral("<retConsSitNFe><cStat>101</cStat><procEventoNFe><retEvento><infEvento>"
                                       "<cStat>135</cStat><tpEvento>110111</tpEvento><nProt>135260000000999</nProt>"
                                       "</infEvento></retEvento></procEventoNFe></retConsSitNFe>")
                      : QStringLiteral("<retConsSitNFe><cStat>100</cStat></retConsSitNFe>"));
    }

private:
    QString m_arquivo;
};

// The shell's real till movements; the counter-movement of a cancellation can end the process.
class MovimentosQueMorrem : public salecore::TCaixaMovimentosVenda
{
public:
    int LancarSaida(const QString& codOperacao, const records::TCodigoPagamento& codPagamento, const salecore::TVinculosMovimento& v,
                    int codUsuario, const core::DateTime& dataHora, double valor, const QString& descricao) override
    {
        const int id =
            salecore::TCaixaMovimentosVenda::LancarSaida(codOperacao, codPagamento, v, codUsuario, dataHora, valor, descricao);
        if (codOperacao == QLatin1String("60"))
            Morrer(QStringLiteral("meio"));
        return id;
    }
};

// The logged-in operator holds every permission.
class AutorizaTudo : public salecore::IAutorizadorVenda
{
public:
    bool UsuarioTemPermissao(const QString&, int& usuarioId) override
    {
        usuarioId = 5;
        return true;
    }
    bool AutorizarCodigoAcesso(const QString&, const QString&, int&, data::TRecusaAcesso&) override { return false; }
};

class CaixaCancelamento : public CaixaComProdutos
{
public:
    salecore::ICaixaMovimentosVenda* MovimentosCaixa() override { return &movimentos; }
    salecore::IAutorizadorVenda* Autorizador() override { return &autorizador; }
    void AdicionarRomaneioPendente(int, const core::DateTime&) override {}
    MovimentosQueMorrem movimentos;
    AutorizaTudo autorizador;
};

// 20,00 + 12,30 + 10,00 = the sale's 42,30.
void Parcelas(platform::TDataSet& cheques)
{
    AdicionarParcelas(cheques, {{"CH1", "C", QDate(2027, 1, 5), 20.0}, {"CH2", "C", QDate(2027, 1, 12), 12.3},
                                {"CH3", "C", QDate(2027, 2, 5), 10.0}});
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: pdv_test_cancelamento_filho <settings file> <database location> <folder> "
                   "[--vender [--a-prazo] [--morrer PONTO]] [--sefaz PASTA]\n",
                   stderr);
        return 2;
    }
    bool vender = false, aPrazo = false;
    QString pastaSefaz;
    for (int i = 4; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--vender"))
            vender = true;
        else if (args[i] == QLatin1String("--a-prazo"))
            aPrazo = true;
        else if (args[i] == QLatin1String("--morrer") && i + 1 < args.size())
            g_morrer = args[++i];
        else if (args[i] == QLatin1String("--sefaz") && i + 1 < args.size())
            pastaSefaz = args[++i];
        else {
            std::fprintf(stderr, "pdv_test_cancelamento_filho: unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    try {
        IniciarFilho(args[1], args[2]);
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        if (!usuarios->Localizar(core::Variant(5)))
            throw core::EValidationError(QStringLiteral("operador 5 não cadastrado"));
        salecore::CreateCaixa();
        payments::RegistrarServicosPagamento();
        auto servicos = std::make_shared<ServicosGravados>();
        servicos->lancamentosReais = true;
        servicos->semCancelamento = true;
        core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, servicos);
        if (pastaSefaz.isEmpty()) {
            core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutoriza>(kChave));
            auto sefaz = std::make_shared<SefazEmArquivo>(args[3] + QStringLiteral("/sefaz_canceladas.txt"));
            core::RegistrarServico(data::kCriadorControladorNFCe,
                [sefaz](const data::TNFCeControladorArgs&) -> nfe::INFeControladorPtr { return sefaz; });
        } else {
            nfe::RegistrarEmissorNFCe();
            RegistrarControladorQueMorre(pastaSefaz, [](const QString& operacao, bool depois) {
                if (operacao == QLatin1String("cancelamento"))
                    Morrer(depois ? QStringLiteral("depois-sefaz") : QStringLiteral("antes-sefaz"));
            });
        }

        auto caixa = std::make_shared<CaixaCancelamento>();
        caixa->AbrirParaTeste(args[3] + QStringLiteral("/venda_bck.dat"), 3); // NFC-e

        // Set before the screen is made: its first showing may resume a cancellation.
        int commits = 0;
        core::RegistrarServico(salecore::kAposCommitCancelamento, [&commits](int, bool depois) {
            if (!depois)
                ++commits;
            Morrer(QStringLiteral("commit-%1-%2").arg(commits).arg(depois ? QStringLiteral("depois")
                                                                            : QStringLiteral("antes")));
        });
        // The first showing resumes a cancellation under way.
        auto form = AbrirTelaFilho(
            caixa, [](const QString& texto) { return !texto.contains(QStringLiteral("tentar novamente")); });
        if (vender) {
            VenderNoFilho(*form, aPrazo ? Parcelas : nullptr);
            QTest::keyClick(form.get(), Qt::Key_F9);
            QApplication::processEvents();
            form->Sessao().AguardarGravacao();
            // The next sale's timer: the closed sale leaves the screen.
            form->Timer2Timer();
            form->Controlador().Timer2Tick();
            Linha(QStringLiteral("fechada"));
            commits = 0;
            QTest::keyClick(form.get(), Qt::Key_F2, Qt::AltModifier);
            QTest::keyClicks(form.get(), QStringLiteral("S"));
            QTest::keyClick(form.get(), Qt::Key_Return);
            QApplication::processEvents();
        }
        if (!g_morrer.isEmpty())
            Linha(QStringLiteral("nao morreu"));
        Linha(QStringLiteral("commits %1").arg(commits));
        form.reset();
        core::RemoverServico(salecore::kAposCommitCancelamento);
        core::RemoverServico(data::kCriadorControladorNFCe);
        core::RemoverServico(nfe::kEmissorNFCe);
        core::RemoverServico(salecore::kServicosFechamentoVenda);
        salecore::FreeCaixa();
        data::FreeUsuarios();
        data::FreeConfig();
        data::FreeEmpresas();
        data::FreeConsultaFactory();
        data::FreeConnection();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdv_test_cancelamento_filho: %s\n", e.what());
        return 1;
    }
    return 0;
}
