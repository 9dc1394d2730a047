// pdv_test_abrefecha_caixa <settings file> <database location> <abrir|fechar> <stage> <account> <amount>:
// runs the till facade's opening or closing as the operator would, user 5 logged in: the
// dialog gets the amount typed, the account chosen and Enter, or Esc when its OK is
// disabled. With a stage above 0 it dies with _exit(3), without a word to the database, right
// after that stage's commit, so the receipt is never reached. Exit 0: OK was pressed; 4: the
// dialog was cancelled; 1: a failure. The crash tests of the till's opening and closing use it.
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "printing/ImpressorComprovante.h"
#include "salecore/Caixa.h"
#include "shell/DlgAbreFechaCx.h"
#include "shell/SistemaPDV.h"
#include "tests/MensagensOperadorTeste.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 7) {
        std::fputs("usage: pdv_test_abrefecha_caixa <settings file> <database location> <abrir|fechar> <stage> "
                   "<account> <amount>\n",
                   stderr);
        return 2;
    }
    const QString operacao = QString::fromLocal8Bit(argv[3]);
    const bool abrir = operacao == QLatin1String("abrir");
    const int parada = QString::fromLocal8Bit(argv[4]).toInt();
    const int conta = QString::fromLocal8Bit(argv[5]).toInt();
    const QString valor = QString::fromLocal8Bit(argv[6]);
    int resultado = 0;
    try {
        core::InitVarConst();
        core::SetArquivoConfigLocal(QString::fromLocal8Bit(argv[1]));
        data::CreateLocalConfig();
        data::CreateConnection().SetDatabaseName(QString::fromLocal8Bit(argv[2]));
        data::Connection().Open();
        data::CreateConsultaFactory();
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        if (!usuarios->Localizar(core::Variant(5))) {
            std::fputs("pdv_test_abrefecha_caixa: user 5 not found\n", stderr);
            return 1;
        }
        // Every question (the receipt's print) answered Sim; any message is a failure.
        auto mensagens = std::make_shared<testutil::TMensagensOperadorTeste>();
        mensagens->respostaPadrao = true;
        mensagens->observar = [&](const testutil::TMensagemOperador& m) {
            if (m.pergunta)
                return;
            std::fprintf(stderr, "pdv_test_abrefecha_caixa: %s\n", m.texto.toLocal8Bit().constData());
            resultado = 1;
        };
        core::RegistrarServico<core::IMensagensOperador>(core::kMensagensOperador, mensagens);
        core::RegistrarServico(salecore::kAposEstagioCaixa, [&](const QString& qual, int estagio) {
            const QString esperado = abrir ? QStringLiteral("abertura") : QStringLiteral("fechamento");
            if (parada > 0 && qual == esperado && estagio == parada)
                _exit(3);
        });
        salecore::CreateCaixa();

        QTimer operador;
        operador.setInterval(10);
        QObject::connect(&operador, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<shell::TfrmDlgAbreFechaCx*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            operador.stop();
            if (!dlg->btnOk->isEnabled()) {
                resultado = 4;
                QTest::keyClick(dlg->edtValor, Qt::Key_Escape);
                return;
            }
            dlg->edtValor->setFocus();
            dlg->edtValor->selectAll();
            QTest::keyClicks(dlg->edtValor, valor);
            if (dlg->dlcbContas->isEnabled())
                dlg->SelecionarConta(conta);
            QTest::keyClick(dlg->edtValor, Qt::Key_Return);
            // A refusal leaves the dialog open: give up rather than hang.
            if (dlg->isVisible()) {
                resultado = 1;
                QTest::keyClick(dlg->edtValor, Qt::Key_Escape);
            }
        });
        operador.start();
        shell::TSistemaPDV& sistema = shell::TSistemaPDV::Instance();
        if (abrir)
            sistema.AbrirCaixa();
        else
            sistema.FecharCaixa();
        shell::FreeSistemaPDV();
        salecore::FreeCaixa();
        data::FreeUsuarios();
        data::FreeConfig();
        data::FreeEmpresas();
        data::FreeConsultaFactory();
        data::FreeConnection();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdv_test_abrefecha_caixa: %s\n", e.what());
        return 1;
    }
    return resultado;
}
