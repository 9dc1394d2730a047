// pdv_test_fechamento_filho <settings file> <database location> <recovery folder> [options]:
// a sale screen of its own, offscreen, over a test database whose till session is open (till 1,
// operator 5), closing sales in emulator mode with recording services that write each call of
// the later stages into FECHAMENTO_CHAMADAS in the stage's transaction.
//   --morrer N antes|depois  keys a sale (item "12", F5, 50,00 cash) and presses F9; the process
//                            kills itself (SIGKILL) right before or right after stage N commits;
//   --morrer-no-caixa        the same sale, killed in the middle of stage 1: right after the
//                            till movement was written, before anything is committed;
//   (neither)                only makes the screen: its first showing resumes the closing the
//                            recovery file says was under way.
//   --a-prazo                with either of the first two: the sale is customer 7's and paid by
//                            cheque (F6, form "08") in three instalments of the screen's cheque
//                            list, so stage 4 makes receivable titles.
//   --credito                with either of the first two: the sale is customer 7's (CPF
//                            529.982.247-25) and paid whole from the customer's credit (Ctrl+F8).
//   --alternativo            in every run of a case: the NFC-e mode with an issuer double that
//                            authorises, picking lists allowed, and the sale closed with the
//                            emission mode off (Ctrl+F9, the alternate closing).
//   --sefaz PASTA            in every run of a case: the NFC-e mode with the real issuer and
//                            controller, SEFAZ named by "PASTA/DfeNFeServicos.ini" (the station's
//                            certificate, schemas and CA settings in the settings file);
//   --vender                 keys the sale and presses F9 with no death: a closing that fails keeps
//                            the sale in its recovery file for the next run.
//   --morrer-depois-do-f9    with --vender: killed once F9 and whatever its failure did are over.
//   --cancelamento-real      a failed closing is undone by the screen's own cancellation.
//   --na-retomada            the death options apply to the closing the first showing resumes
//                            (no sale keyed).
//   --morrer-na-situacao     with --sefaz: killed right after SEFAZ answered a situation query.
//   --morrer-na-resposta     with --sefaz: the sale keyed as above, killed right after SEFAZ
//                            answered the authorisation, before anything of it is committed.
// Prints "estagio <n>" (the screen's last stage) at the end and "mensagem <text>" for every
// message the screen shows. A process that was to die and did not prints "nao morreu".
#include <QApplication>
#include <QDate>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <memory>

#include "commerce/Produtos.h"
#include "core/VarConst.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "salecore/FechamentoVenda.h"
#include "sale/FrmVenda.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/Caixa.h"
#include "nfe/EmissorNFCe.h"
#include "tests/sale/CaixaComProdutos.h"
#include "tests/sale/ControladorQueMorre.h"
#include "tests/sale/ParcelasFilho.h"
#include "tests/sale/SaidaFilho.h"
#include "tests/sale/SefazDuplas.h"
#include "tests/sale/TelaFilho.h"
#include "tests/salecore/ServicosGravados.h"

namespace {

[[noreturn]] void Morrer()
{
    std::fflush(stdout);
    std::raise(SIGKILL);
    std::abort(); // not reached
}

// The shell's real till movements; optionally the process dies right after the first entry.
class MovimentosQueMatam : public salecore::TCaixaMovimentosVenda
{
public:
    bool morrerNaEntrada = false;
    int LancarEntrada(const QString& codOperacao, const records::TCodigoPagamento& codPagamento, const salecore::TVinculosMovimento& v,
                      int codUsuario, const core::DateTime& dataHora, double valor, const QString& descricao) override
    {
        const int id =
            salecore::TCaixaMovimentosVenda::LancarEntrada(codOperacao, codPagamento, v, codUsuario, dataHora, valor, descricao);
        if (morrerNaEntrada)
            Morrer();
        return id;
    }
};

class CaixaFechamento : public CaixaComProdutos
{
public:
    salecore::ICaixaMovimentosVenda* MovimentosCaixa() override { return &movimentos; }
    void AdicionarRomaneioPendente(int, const core::DateTime&) override {}
    MovimentosQueMatam movimentos;
};

// The instalments the cheque dialog would have left in the screen's list: 20,00 + 12,30 +
// 10,00 = the sale's 42,30; the second has no number of its own and falls on a Sunday.
void Parcelas(platform::TDataSet& cheques)
{
    AdicionarParcelas(cheques, {{"CH1", "C", QDate(2027, 1, 5), 20.0}, {nullptr, "D", QDate(2027, 1, 10), 12.3},
                                {"DP3", "D", QDate(2027, 2, 5), 10.0}});
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: pdv_test_fechamento_filho <settings file> <database location> <recovery folder> "
                   "[--morrer N antes|depois | --morrer-no-caixa | --morrer-na-resposta] [--a-prazo | --credito] "
                   "[--alternativo | --sefaz PASTA]\n",
                   stderr);
        return 2;
    }
    int estagioMorte = 0;
    bool depoisDoCommit = false, noCaixa = false, aPrazo = false, alternativo = false, naResposta = false,
         credito = false, soVender = false, naRetomada = false, naSituacao = false, depoisDoF9 = false,
         cancelamentoReal = false;
    QString pastaSefaz;
    for (int i = 4; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--morrer") && i + 2 < args.size()) {
            estagioMorte = args[i + 1].toInt();
            depoisDoCommit = args[i + 2] == QLatin1String("depois");
            i += 2;
        } else if (args[i] == QLatin1String("--morrer-no-caixa")) {
            noCaixa = true;
        } else if (args[i] == QLatin1String("--a-prazo")) {
            aPrazo = true;
        } else if (args[i] == QLatin1String("--credito")) {
            credito = true;
        } else if (args[i] == QLatin1String("--alternativo")) {
            alternativo = true;
        } else if (args[i] == QLatin1String("--sefaz") && i + 1 < args.size()) {
            pastaSefaz = args[++i];
        } else if (args[i] == QLatin1String("--morrer-na-resposta")) {
            naResposta = true;
        } else if (args[i] == QLatin1String("--morrer-na-situacao")) {
            naSituacao = true;
        } else if (args[i] == QLatin1String("--vender")) {
            soVender = true;
        } else if (args[i] == QLatin1String("--morrer-depois-do-f9")) {
            depoisDoF9 = true;
        } else if (args[i] == QLatin1String("--cancelamento-real")) {
            cancelamentoReal = true;
        } else if (args[i] == QLatin1String("--na-retomada")) {
            naRetomada = true;
        } else {
            std::fprintf(stderr, "pdv_test_fechamento_filho: unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    const bool vender = soVender || (!naRetomada && (estagioMorte > 0 || noCaixa || naResposta));
    try {
        IniciarFilho(args[1], args[2]);
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        if (!usuarios->Localizar(core::Variant(5)))
            throw core::EValidationError(QStringLiteral("operador 5 não cadastrado"));
        salecore::CreateCaixa();
        // The program's start-up registers the holidays the titles' due dates move over.
        payments::RegistrarServicosPagamento();
        auto servicos = std::make_shared<ServicosGravados>();
        servicos->lancamentosReais = true;
        servicos->semCancelamento = cancelamentoReal;
        servicos->aoCancelar = [](int notaId, int flags) {
            Mensagem(QStringLiteral("cancelamento da nota %1 com flags %2").arg(notaId).arg(flags, 0, 16));
        };
        core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, servicos);

        auto caixa = std::make_shared<CaixaFechamento>();
        // Emulator mode: no fiscal transmission.
        caixa->AbrirParaTeste(args[3] + QStringLiteral("/venda_bck.dat"), 0);
        if (alternativo) {
            caixa->situacao.modoOperacao = 3;
            caixa->config.permiteRomaneio = true;
            core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutoriza>(kChaveNFCeTeste));
        }
        if (!pastaSefaz.isEmpty()) {
            caixa->situacao.modoOperacao = 3;
            nfe::RegistrarEmissorNFCe();
            RegistrarControladorQueMorre(pastaSefaz, [naResposta, naSituacao](const QString& operacao, bool depois) {
                const bool situacao = operacao == QLatin1String("situacao");
                if (depois && ((naResposta && operacao == QLatin1String("autorizacao")) || (naSituacao && situacao)))
                    Morrer();
            });
        }

        if (naRetomada && estagioMorte > 0)
            core::RegistrarServico(salecore::kAposCommitFechamento, [=](int estagio, bool depois) {
                if (estagio == estagioMorte && depois == depoisDoCommit)
                    Morrer();
            });
        // Its first showing resumes a closing under way.
        auto form = AbrirTelaFilho(caixa, [](const QString&) { return true; });
        if (vender) {
            if (credito) {
                QTest::keyClicks(form.get(), QStringLiteral("12"));
                QTest::keyClick(form.get(), Qt::Key_Return);
                form->SetClienteId(7);
                form->Dados().cpfCnpjConsumidor = QStringLiteral("52998224725");
                QTest::keyClick(form.get(), Qt::Key_F8, Qt::ControlModifier);
                QTest::keyClick(form.get(), Qt::Key_Return); // the amount still due
            } else {
                VenderNoFilho(*form, aPrazo ? Parcelas : nullptr);
            }
            if (form->Controlador().State() != salecore::TfrmVendaState::vsPagamentoRealizado)
                Mensagem(QStringLiteral("venda não ficou paga: ") + salecore::NomeState(form->Controlador().State()));
            form->Dados().vendedorId = core::Variant(8);
            caixa->movimentos.morrerNaEntrada = noCaixa;
            if (estagioMorte > 0)
                core::RegistrarServico(salecore::kAposCommitFechamento, [=](int estagio, bool depois) {
                    if (estagio == estagioMorte && depois == depoisDoCommit)
                        Morrer();
                });
            if (alternativo) {
                // With picking lists allowed the sale's own close is Ctrl+F9.
                form->Controlador().SetModoEmissao(false);
                QTest::keyClick(form.get(), Qt::Key_F9, Qt::ControlModifier);
            } else {
                QTest::keyClick(form.get(), Qt::Key_F9);
            }
            QApplication::processEvents();
            if (depoisDoF9)
                Morrer();
            Linha(QStringLiteral("nao morreu"));
        }
        form->Sessao().AguardarGravacao();
        Linha(QStringLiteral("estagio %1").arg(form->Dados().estagio));
        form.reset();
        core::RemoverServico(salecore::kAposCommitFechamento);
        core::RemoverServico(salecore::kServicosFechamentoVenda);
        core::RemoverServico(nfe::kEmissorNFCe);
        core::RemoverServico(data::kCriadorControladorNFCe);
        salecore::FreeCaixa();
        data::FreeUsuarios();
        data::FreeConfig();
        data::FreeEmpresas();
        data::FreeConsultaFactory();
        data::FreeConnection();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdv_test_fechamento_filho: %s\n", e.what());
        return 1;
    }
    return 0;
}
