// pdv_test_venda_filho <settings file> <database location> <recovery folder> [options] [entries...]:
// a sale screen of its own, offscreen, over the test database, with its recovery file in the
// given folder (the screen rebuilds the sale found there when it is made).
//   --retrato   prints the sale as rebuilt and exits (entries are ignored);
//   --retratos  prints the sale after creation and after every entry;
//   --pausa     after each "passo N" waits for a line on stdin before the next entry, so a
//               test can kill it with the sale exactly as that entry left it.
// Each entry is typed by real key events: "F5", "Esc", "Ctrl+V", "Ctrl+Alt+V" are keys; anything
// else is typed and followed by Enter. After each entry is processed "passo N" is printed and
// flushed. Messages the screen shows go to stdout as "mensagem <text>". The crash tests of the
// sale screen kill it between entries and compare what a new one rebuilds.
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <memory>

#include "commerce/Produtos.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "sale/CupomFiscal.h"
#include "sale/FrmVenda.h"
#include "tests/sale/CaixaComProdutos.h"
#include "tests/sale/SaidaFilho.h"
#include "tests/sale/TelaFilho.h"

namespace {

QString Numero(double valor)
{
    return QString::number(valor, 'f', 4);
}

void Retrato(sale::TfrmVenda& form)
{
    Linha(QStringLiteral("retrato"));
    const commerce::TDFItems& itens = form.Venda().Itens();
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem* item = itens.GetItem(i);
        Linha(QStringLiteral("item %1 %2 x %3 desconto %4%5")
                  .arg(item->GetCodigo(), Numero(static_cast<double>(item->GetQuant())),
                       Numero(static_cast<double>(item->GetValorUnit())),
                       Numero(static_cast<double>(item->GetValorDesconto())),
                       item->GetCancelado() ? QStringLiteral(" cancelado") : QString()));
    }
    const commerce::TItemsPgto& pgtos = form.Venda().Pagamentos();
    for (int i = 0; i < pgtos.Count(); ++i) {
        const commerce::TItemPgto* p = pgtos.GetItem(i);
        Linha(QStringLiteral("pgto %1 %2%3")
                  .arg(p->Codigo())
                  .arg(Numero(static_cast<double>(p->Valor())), p->Efetuado() ? QStringLiteral(" efetuado") : QString()));
    }
    Linha(QStringLiteral("total ") + form.findChild<QLabel*>(QStringLiteral("lblTotalGeral"))->text());
    Linha(QStringLiteral("state ") + salecore::NomeState(form.Controlador().State()));
    Linha(QStringLiteral("wait ") + salecore::NomeWaitState(form.Controlador().WaitState()));
    // The header's date is the moment the sale was (re)opened.
    for (const QString& linha : form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"))->Linhas())
        if (!linha.startsWith(QStringLiteral("DATA")))
            Linha(QStringLiteral("cupom ") + linha);
    Linha(QStringLiteral("fim"));
}

void Teclar(QWidget* alvo, const QString& entrada)
{
    static const QRegularExpression tecla(QStringLiteral("^((?:Ctrl\\+|Alt\\+|Shift\\+)*)(F\\d{1,2}|Esc|[A-Z])$"));
    const QRegularExpressionMatch m = tecla.match(entrada);
    const bool ehTecla = m.hasMatch() && (!m.captured(1).isEmpty() || m.captured(2).size() > 1);
    if (!ehTecla) {
        QTest::keyClicks(alvo, entrada);
        QTest::keyClick(alvo, Qt::Key_Return);
        return;
    }
    Qt::KeyboardModifiers mods;
    if (m.captured(1).contains(QLatin1String("Ctrl")))
        mods |= Qt::ControlModifier;
    if (m.captured(1).contains(QLatin1String("Alt")))
        mods |= Qt::AltModifier;
    if (m.captured(1).contains(QLatin1String("Shift")))
        mods |= Qt::ShiftModifier;
    const QString nome = m.captured(2);
    Qt::Key key;
    if (nome == QLatin1String("Esc"))
        key = Qt::Key_Escape;
    else if (nome.size() > 1)
        key = static_cast<Qt::Key>(Qt::Key_F1 + nome.mid(1).toInt() - 1);
    else
        key = static_cast<Qt::Key>(Qt::Key_A + (nome[0].unicode() - u'A'));
    QTest::keyClick(alvo, key, mods);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: pdv_test_venda_filho <settings file> <database location> <recovery folder> "
                   "[--retrato] [--retratos] [--pausa] [entries...]\n",
                   stderr);
        return 2;
    }
    bool soRetrato = false, retratos = false, pausa = false;
    QStringList entradas;
    for (int i = 4; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--retrato"))
            soRetrato = true;
        else if (args[i] == QLatin1String("--retratos"))
            retratos = true;
        else if (args[i] == QLatin1String("--pausa"))
            pausa = true;
        else
            entradas << args[i];
    }
    try {
        IniciarFilho(args[1], args[2]);

        auto caixa = std::make_shared<CaixaComProdutos>();
        caixa->situacao.caixaAberto = true;
        caixa->situacao.dataMovimento = QDateTime::currentDateTime();
        caixa->situacao.permiteDigitarItem = true;
        caixa->situacao.modoOperacao = 3;
        caixa->config.usarCodBarras = false;
        caixa->config.maiorDescUnit = 10;
        caixa->config.maiorDescGlobal = 10;
        caixa->config.arquivoRecuperacao = args[3] + QStringLiteral("/venda_bck.dat");
        RegistrarMensagensFilho();

        auto form = std::make_unique<sale::TfrmVenda>(caixa);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        form->resize(1024, 768);
        QApplication::processEvents();
        form->InicializarPdv();
        QApplication::processEvents();
        if (soRetrato || retratos)
            Retrato(*form);
        if (!soRetrato) {
            for (int n = 0; n < entradas.size(); ++n) {
                Teclar(form.get(), entradas[n]);
                QApplication::processEvents();
                // A step is done once its save is on disk (the screen writes it off its thread).
                form->Sessao().AguardarGravacao();
                Linha(QStringLiteral("passo %1").arg(n + 1));
                if (retratos)
                    Retrato(*form);
                if (pausa) {
                    char resposta[16];
                    if (!std::fgets(resposta, sizeof resposta, stdin))
                        break;
                }
            }
        }
        form.reset();
        data::FreeConfig();
        data::FreeEmpresas();
        data::FreeConsultaFactory();
        data::FreeConnection();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdv_test_venda_filho: %s\n", e.what());
        return 1;
    }
    return 0;
}
