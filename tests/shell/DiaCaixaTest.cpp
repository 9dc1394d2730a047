// A whole day at a demo station in emulator mode, driven only by keys through the real
// program: the login, the till opened from the options menu, a sale paid in cash and closed,
// a supply, a withdrawal, an expense, the till closed, the program left. Then what the shop's
// IT person would look at: the till session, its movements, the expense, the sale and the
// receipts in the station's file printer. A second day brings the demo order into a sale and
// closes it; a third keys a delivery sale and looks at its stored and printed voucher. Every
// message of the run is collected; a stage that does not come fails with its name and the run
// is wound down, never left hanging.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "DemoDatabase.h"
#include "core/Format.h"
#include "printing/ImpressorComprovante.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/DlgDadosDaEntrega.h"
#include "sale/FrameEndereco.h"
#include "sale/FrmVenda.h"
#include "salecore/Caixa.h"
#include "shell/DlgAbreFechaCx.h"
#include "shell/DlgLanDespesas.h"
#include "shell/DlgMovimentCx.h"
#include "shell/Dm1.h"
#include "shell/FrmMain.h"
#include "shell/LancamentoDespesa.h"
#include "shell/Login.h"
#include "shell/Programa.h"
#include "tests/MensagensOperadorTeste.h"
#include "ui/zvEdit.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

std::string J(const QStringList& l)
{
    return l.join(QStringLiteral(" / ")).toStdString();
}

// The barcode of the demo's rice (24,90), as a scanner would type it.
const QString kCodigoArroz = QStringLiteral("7896000000019");

// The windows the day expects (the closing's progress window closes itself); any other modal
// window is a message nobody captured.
const QStringList kJanelasEsperadas{QStringLiteral("frmLogin"),          QStringLiteral("frmMain"),
                                    QStringLiteral("frmDlgAbreFechaCx"), QStringLiteral("frmDlgMovimentCx"),
                                    QStringLiteral("frmDlgLanDespesas"), QStringLiteral("frmDlgStatus"),
                                    QStringLiteral("frmDlgDadosDaEntrega")};

class DiaCaixaTest : public DataLayerFixture
{
protected:
    // One stage: waits until `pronto` holds (a deadline of its own), then runs `agir`, which
    // types; keys that open a modal window are sent after the poll returns, so the poll goes
    // on inside that window's loop.
    struct TEtapa
    {
        QString nome;
        std::function<bool()> pronto;
        std::function<void()> agir;
    };

    void SetUp() override
    {
        DataLayerFixture::SetUp();
        m_pastaAntes = QDir::currentPath();
        m_impressora = m_dir.filePath(QStringLiteral("impressora"));
        ASSERT_TRUE(QDir().mkpath(m_impressora));
        // The start-up's, the login's, the menu's, the till dialogs', the sale screen's and the
        // expense's messages, and the questions (the receipts' print among them), come through
        // the message sink; the exit question apart.
        m_operador->observar = [this](const testutil::TMensagemOperador& m) {
            if (!Saida(m))
                Anotar(m.pergunta ? "pergunta" : "mensagem", m.texto);
        };
        // Only the closing over the sale's pending coupon and the exit are agreed to.
        m_operador->responder = [this](const testutil::TMensagemOperador& m) {
            if (Saida(m)) {
                m_saida << m.texto;
                return true;
            }
            return m.texto == core::Format(shell::kPerguntaCuponsPendentes, 1);
        };
    }
    static bool Saida(const testutil::TMensagemOperador& m) { return m.confirmacao && m.texto == sale::kPerguntaSair; }

    void TearDown() override
    {
        m_poll.stop();
        core::RemoverServico(sale::kDlgListaPedidos);
        QDir::setCurrent(m_pastaAntes);
        DataLayerFixture::TearDown();
    }

    void Anotar(const char* origem, const QString& texto)
    {
        m_mensagens << QString::fromLatin1(origem) + QStringLiteral(": ") + texto;
    }

    // The demo station in NFC-e mode (the run says "-emulador"), product codes typed at the
    // till, its receipt and coupon printers writing to files in the test's folder and the
    // opening and closing receipts printed unasked.
    void Estacao()
    {
        m_path = m_dir.filePath(QStringLiteral("pdv.fdb"));
        QByteArray ini = "[Data Location]\r\nservername=" + ServerPrefix().chopped(1).toUtf8() + "\r\nvendalux=" +
                         m_path.toUtf8() + "\r\n";
        if (IsServer() && qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
            ini += "[Database]\r\nPassword=" + qgetenv("PDV_DB_PASSWORD") + "\r\n";
        // Typing product codes at the till is a station setting.
        ini += "ModoStandAlone=1\r\n[Estacao]\r\nID=1\r\n[Caixa]\r\nConfigInicialCXRealizada=1\r\n[Dispositivos]\r\nmodo_operacao_cx=3\r\n"
               "[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" +
               m_impressora.toUtf8() + "\r\n[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" +
               m_impressora.toUtf8() + "\r\n[Miscelaneas]\r\nImprimirRelAbertFechCaixa=1\r\n";
        WriteIni(ini);
        // The demo company lets the till close over coupons still waiting, after a question.
        ASSERT_TRUE(shelltest::CopyDemo(m_path));
    }

    int Executar()
    {
        QByteArray nome("pdv");
        QByteArray emulador("-emulador");
        char* argv[] = {nome.data(), emulador.data(), nullptr};
        return shell::ExecutarPrograma(2, argv);
    }

    static sale::TfrmVenda* Tela()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tela = dynamic_cast<sale::TfrmVenda*>(w); tela && tela->isVisible())
                return tela;
        return nullptr;
    }

    // The window activated as a window manager does when the one over it closes (the
    // offscreen platform leaves that to the caller); true once it is active, so keys reach it.
    static bool Ativa(QWidget* w)
    {
        if (w->isActiveWindow())
            return true;
        w->activateWindow();
        return false;
    }

    // The active modal window when it has the name.
    static QWidget* Modal(const QString& nome)
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != nome || !w->isVisible() || !Ativa(w))
            return nullptr;
        return w;
    }

    // The sale screen with nothing over it.
    static sale::TfrmVenda* TelaLivre()
    {
        sale::TfrmVenda* tela = Tela();
        return tela && !QApplication::activeModalWidget() && Ativa(tela) ? tela : nullptr;
    }

    static void Depois(std::function<void()> acao) { QTimer::singleShot(0, qApp, std::move(acao)); }

    // Types into the field as the operator does: the old text selected and replaced.
    static void Digitar(QWidget* campo, const QString& texto)
    {
        campo->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(campo))
            edit->selectAll();
        QTest::keyClick(campo, Qt::Key_Backspace);
        QTest::keyClicks(campo, texto);
    }

    // The list's own keyboard search picks the entry when none is chosen yet.
    static void Escolher(QComboBox* lista, const QString& inicio)
    {
        if (lista->currentIndex() >= 0 || !lista->isEnabled())
            return;
        lista->setFocus();
        QTest::keyClicks(lista, inicio);
    }

    // Ctrl+F12 on the sale screen, then "/", the number and Enter in the menu.
    void AcaoDoMenu(int numero, const QString& janela, std::function<void(QWidget*)> preencher)
    {
        m_etapas.push_back({QStringLiteral("menu para a ação %1").arg(numero), [] { return TelaLivre() != nullptr; },
                            [] {
                                sale::TfrmVenda* tela = TelaLivre();
                                Depois([tela] { QTest::keyClick(tela, Qt::Key_F12, Qt::ControlModifier); });
                            }});
        ComandoNoMenu(numero, janela, std::move(preencher));
    }

    // In the open menu: "/", the number, Enter; then the action's dialog typed into and confirmed;
    // then the menu again.
    void ComandoNoMenu(int numero, const QString& janela, std::function<void(QWidget*)> preencher)
    {
        m_etapas.push_back({QStringLiteral("comando %1 no menu").arg(numero),
                            [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [numero] {
                                QWidget* menu = Modal(QStringLiteral("frmMain"));
                                // Each key to the control with the focus, as the keyboard sends it.
                                const auto foco = [menu] {
                                    return QApplication::focusWidget() ? QApplication::focusWidget() : menu;
                                };
                                QTest::keyClick(foco(), Qt::Key_Slash);
                                for (const QChar c : QString::number(numero))
                                    QTest::keyClick(foco(), c.toLatin1());
                                Depois([] {
                                    QWidget* m = Modal(QStringLiteral("frmMain"));
                                    if (!m)
                                        return;
                                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m,
                                                    Qt::Key_Return);
                                });
                            }});
        m_etapas.push_back({QStringLiteral("diálogo %1 da ação %2").arg(janela).arg(numero),
                            [janela] { return Modal(janela) != nullptr; },
                            [janela, preencher] { preencher(Modal(janela)); }});
        m_etapas.push_back({QStringLiteral("volta ao menu depois da ação %1").arg(numero),
                            [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [] {}});
    }

    void FecharMenu()
    {
        m_etapas.push_back({QStringLiteral("menu fechado com Esc"),
                            [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [] {
                                QWidget* menu = Modal(QStringLiteral("frmMain"));
                                QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : menu;
                                Depois([alvo] { QTest::keyClick(alvo, Qt::Key_Escape); });
                            }});
    }

    // The operator logs in with the supervisor's code and password.
    void Entrar()
    {
        m_etapas.push_back({QStringLiteral("login"), [] { return Modal(QStringLiteral("frmLogin")) != nullptr; }, [] {
                                auto* edit = Modal(QStringLiteral("frmLogin"))->findChild<QLineEdit*>(
                                    QStringLiteral("edtCodigo"));
                                QTest::keyClicks(edit, QStringLiteral("011234"));
                                Depois([edit] { QTest::keyClick(edit, Qt::Key_Return); });
                            }});
        m_etapas.push_back({QStringLiteral("tela de venda"), [] { return TelaLivre() != nullptr; }, [this] {
                                sale::TfrmVenda* tela = TelaLivre();
                                tela->Fechamento().SetPausaFinal(0);
                                m_painel << tela->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text();
                            }});
    }

    // The till opened from the menu with 100,00 from the shop's cash account, the menu closed.
    void AbrirCaixa()
    {
        AcaoDoMenu(1, QStringLiteral("frmDlgAbreFechaCx"), [](QWidget* w) {
            auto* f = static_cast<shell::TfrmDlgAbreFechaCx*>(w);
            Escolher(f->dlcbContas, QStringLiteral("CAIXA"));
            Digitar(f->edtValor, QStringLiteral("100"));
            Depois([f] { QTest::keyClick(f->edtValor, Qt::Key_Return); });
        });
        FecharMenu();
    }

    // Waits until the open sale's total is `total`, then hands over `valor` in cash: F5 first
    // unless the cash payment already waits for the amount.
    void PagarEmDinheiro(const QString& nome, const QString& total, bool comF5, const QString& valor)
    {
        m_etapas.push_back({nome,
                            [total] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && t->DocumentoAberto() &&
                                       t->findChild<QLabel*>(QStringLiteral("lblTotalAPagar"))->text() == total;
                            },
                            [comF5, valor] {
                                sale::TfrmVenda* t = TelaLivre();
                                if (comF5)
                                    QTest::keyClick(t, Qt::Key_F5);
                                QTest::keyClicks(t, valor);
                                Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                            }});
    }

    // Waits until the sale is paid, then F9; then until the screen is free again.
    void FecharVendaComF9(const QString& prefixo = QString())
    {
        m_etapas.push_back({prefixo + QStringLiteral("pago, F9 fecha a venda"),
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && t->findChild<QLabel*>(QStringLiteral("lblAvisos"))->text() ==
                                                QStringLiteral("Aguardando Fechamento (F9)");
                            },
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                Depois([t] { QTest::keyClick(t, Qt::Key_F9); });
                            }});
        m_etapas.push_back({prefixo + QStringLiteral("venda fechada e a tela livre"),
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && !t->DocumentoAberto() &&
                                       t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text() ==
                                           QStringLiteral("Caixa Livre");
                            },
                            [] {}});
    }

    // The program left from the free sale screen; the exit question answered OK.
    void Sair()
    {
        m_etapas.push_back({QStringLiteral("saída do programa"), [] { return TelaLivre() != nullptr; }, [this] {
                                sale::TfrmVenda* t = TelaLivre();
                                m_painel << t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text();
                                Depois([t] { t->Fechar(); });
                            }});
    }

    // Runs the program over the stages; the stages' report for the failures.
    std::string Rodar()
    {
        Iniciar();
        const int resultado = Executar();
        m_poll.stop();
        const std::string relato = ("etapas concluídas: " + m_concluidas.join(QStringLiteral(" > ")) +
                                    "\nmensagens:\n" + m_mensagens.join(u'\n'))
                                       .toStdString();
        EXPECT_TRUE(m_falha.isEmpty()) << m_falha.toStdString() << "\n" << relato;
        EXPECT_EQ(resultado, 0) << relato;
        EXPECT_EQ(m_atual, m_etapas.size()) << relato;
        // What the shop's IT person checks, on a connection of the test.
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        return relato;
    }

    // Runs the stages on a poll; a stage past its deadline is recorded and the run wound down:
    // every window left open is closed and the sale screen too.
    void Iniciar()
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Passo(); });
        m_relogio.start();
        m_poll.start();
    }

    void Passo()
    {
        // A modal window nobody expects is a message that escaped every hook.
        if (QWidget* w = QApplication::activeModalWidget(); w && !kJanelasEsperadas.contains(w->objectName())) {
            QStringList textos;
            for (QLabel* l : w->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    textos << l->text();
            Anotar("janela inesperada", w->objectName() + QStringLiteral(" [") + w->windowTitle() +
                                            QStringLiteral("] ") + textos.join(u' '));
            FecharJanela(w);
            return;
        }
        if (m_abortado) {
            Encerrar();
            return;
        }
        if (m_atual >= m_etapas.size()) {
            m_poll.stop();
            return;
        }
        TEtapa& etapa = m_etapas[m_atual];
        if (etapa.pronto()) {
            m_concluidas << etapa.nome;
            ++m_atual;
            m_relogio.restart();
            // Run after the poll returns: whatever the keys open, the poll goes on inside it.
            Depois(etapa.agir);
            return;
        }
        if (m_relogio.elapsed() > kPrazoMs) {
            QWidget* w = QApplication::activeModalWidget();
            QWidget* foco = QApplication::focusWidget();
            QString info;
            if (auto* menu = qobject_cast<shell::TfrmMain*>(w))
                info = QStringLiteral(", menu: modo %1, \"%2\"").arg(menu->ModoEntrada()).arg(menu->memInfo->toPlainText());
            else if (sale::TfrmVenda* t = Tela())
                for (const char* nome : {"lblMainPanel", "lblAvisos", "lblTotalAPagar", "lblRecebido", "lblRestante"})
                    info += QStringLiteral(", %1: %2").arg(QLatin1String(nome), t->findChild<QLabel*>(QLatin1String(nome))->text());
            m_falha = QStringLiteral("a etapa \"%1\" não aconteceu em %2 s (janela ativa: %3, foco: %4%5)")
                          .arg(etapa.nome)
                          .arg(kPrazoMs / 1000)
                          .arg(w ? w->objectName() : QStringLiteral("nenhuma"))
                          .arg(foco ? foco->objectName() : QStringLiteral("nenhum"))
                          .arg(info);
            m_abortado = true;
            m_relogio.restart();
        }
    }

    static void FecharJanela(QWidget* w)
    {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }

    // Winds the run down: the open windows first, then the sale screen (its exit question
    // answered OK), so the program returns.
    void Encerrar()
    {
        if (QWidget* w = QApplication::activeModalWidget()) {
            FecharJanela(w);
            return;
        }
        if (sale::TfrmVenda* tela = Tela()) {
            m_poll.stop();
            tela->Fechar();
            return;
        }
        if (m_relogio.elapsed() > kPrazoMs)
            m_poll.stop();
    }

    QByteArray Impresso() const
    {
        QFile f(QDir(m_impressora).filePath(QStringLiteral("ImpressoraCaixa.prn")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The picking lists in the till printer's file, in order, each from its heading to the
    // closing line (as the bytes of the configured model: one byte per accented letter).
    QStringList Romaneios() const
    {
        const QByteArray bytes = Impresso();
        const QByteArray inicio("*** L I S T A G E M ***");
        const QByteArray fim("N\xC3O VALE COMO COMPROVANTE FISCAL");
        QStringList romaneios;
        for (qsizetype de = bytes.indexOf(inicio); de >= 0; de = bytes.indexOf(inicio, de + 1)) {
            const qsizetype ate = bytes.indexOf(fim, de);
            romaneios << (ate < 0 ? QStringLiteral("<sem fim>") : QString::fromLatin1(bytes.mid(de, ate + fim.size() - de)));
        }
        return romaneios;
    }

    static constexpr qint64 kPrazoMs = 20000;

    QString m_pastaAntes;
    QString m_impressora;
    QStringList m_mensagens;
    testutil::TMensagensTemporarias m_operador;
    std::vector<TEtapa> m_etapas;
    size_t m_atual = 0;
    QStringList m_concluidas;
    QTimer m_poll;
    QElapsedTimer m_relogio;
    bool m_abortado = false;
    QString m_falha;
    QStringList m_painel; // the sale screen's main panel at the stages that look at it
    QStringList m_saida;  // the exit question
};

TEST_P(DiaCaixaTest, AWholeEmulatorDayByKeys)
{
    Estacao();
    double caixaAntesFechar = -1;

    // 1. The operator logs in with the supervisor's code and password.
    Entrar();
    // 2. The till opened from the menu with 100,00 from the shop's cash account.
    AbrirCaixa();

    // 3. The rice by its barcode, 50,00 in cash, F9 closes the sale and the screen is free again.
    m_etapas.push_back({QStringLiteral("item"), [] { return TelaLivre() != nullptr; }, [this] {
                            sale::TfrmVenda* t = TelaLivre();
                            m_painel << t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text();
                            QTest::keyClicks(t, kCodigoArroz);
                            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                        }});
    PagarEmDinheiro(QStringLiteral("item registrado e pago em dinheiro"), QStringLiteral("24,90"), true,
                    QStringLiteral("50"));
    FecharVendaComF9();

    // 4. A supply of 30,00 and a withdrawal of 20,00 in cash.
    AcaoDoMenu(3, QStringLiteral("frmDlgMovimentCx"), [](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgMovimentCx*>(w);
        Digitar(f->edtValorMov, QStringLiteral("30"));
        Escolher(f->dlcbContas, QStringLiteral("CAIXA"));
        Digitar(f->edtMotivo, QStringLiteral("TROCO DA TARDE"));
        Depois([f] { QTest::keyClick(f->edtMotivo, Qt::Key_Return); });
    });
    ComandoNoMenu(4, QStringLiteral("frmDlgMovimentCx"), [](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgMovimentCx*>(w);
        Digitar(f->edtValorMov, QStringLiteral("20"));
        Escolher(f->dlcbContas, QStringLiteral("BANCO"));
        Digitar(f->edtMotivo, QStringLiteral("DEPOSITO"));
        Depois([f] { QTest::keyClick(f->edtMotivo, Qt::Key_Return); });
    });

    // 5. An expense of 5,00 for the shop's cost centre.
    ComandoNoMenu(13, QStringLiteral("frmDlgLanDespesas"), [](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgLanDespesas*>(w);
        Digitar(f->edtValor, QStringLiteral("5"));
        Digitar(f->edtDescricao, QStringLiteral("CAFE DA EQUIPE"));
        f->memObservacoes->setFocus();
        QTest::keyClicks(f->memObservacoes, QStringLiteral("padaria da esquina"));
        Digitar(f->edtNumDoc, QStringLiteral("NF-77"));
        f->dlcbCategoria->setFocus();
        QTest::keyClicks(f->dlcbCategoria, QStringLiteral("DESP"));
        Digitar(f->edtCodCentroCustos, QStringLiteral("1"));
        Depois([f] {
            QWidget* foco = QApplication::focusWidget();
            QTest::keyClick(foco ? foco : static_cast<QWidget*>(f), Qt::Key_Return, Qt::ControlModifier);
        });
    });

    // 6. The till closed with what the drawer holds, into the account it came from.
    ComandoNoMenu(5, QStringLiteral("frmDlgAbreFechaCx"), [&caixaAntesFechar](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgAbreFechaCx*>(w);
        caixaAntesFechar = salecore::Caixa().GetSaldoDinheiro();
        Escolher(f->dlcbContas, QStringLiteral("CAIXA"));
        Digitar(f->edtValor, QStringLiteral("129,90"));
        Depois([f] { QTest::keyClick(f->edtValor, Qt::Key_Return); });
    });
    FecharMenu();

    // 7. The program left from the free sale screen; the exit question answered OK.
    Sair();

    const std::string relato = Rodar();
    // The picking list and the expense receipt printed; the closing asks over the picking
    // list's pending coupon. Nothing else was said all day.
    EXPECT_EQ(J(m_mensagens),
              J({QStringLiteral("pergunta: ") + core::Format(shell::kPerguntaCuponsPendentes, 1)}))
        << relato;
    EXPECT_EQ(J(m_painel), J({QStringLiteral("Caixa Fechado"), QStringLiteral("Caixa Livre"),
                              QStringLiteral("Caixa Fechado")}));
    EXPECT_EQ(J(m_saida), J({sale::kPerguntaSair}));
    EXPECT_DOUBLE_EQ(caixaAntesFechar, 129.90) << "100 + 24,90 + 30 - 20 - 5";

    EXPECT_EQ(J(CommittedRows("select ID, STATUS, cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)), "
                              "COD_OPERADOR, iif(DATAHORA_FECHAMENTO is null, 'aberto', 'fechado'), "
                              "cast(cast(VR_VENDA_BRUTA as numeric(15,2)) as varchar(20)), "
                              "cast(cast(VR_SUPRIMENTOS as numeric(15,2)) as varchar(20)), "
                              "cast(cast(VR_SANGRIAS as numeric(15,2)) as varchar(20)), "
                              "cast(cast(VR_FECHAMENTO as numeric(15,2)) as varchar(20)) from CAIXA")),
              J({QStringLiteral("1|0|100.00|1|fechado|24.90|130.00|20.00|129.90")}))
        << "opened with 100,00 (a supply of the session), the sale, 30,00 in, 20,00 out, closed with 129,90";
    const QStringList nota = CommittedRows(QStringLiteral(
        "select ID, cast(cast(NTOTAL as numeric(15,2)) as varchar(20)) from NOTAS"));
    ASSERT_EQ(nota.size(), 1) << "the sale is in NOTAS";
    const QString notaId = nota[0].section(u'|', 0, 0);
    EXPECT_EQ(nota[0].section(u'|', 1), QStringLiteral("24.90"));
    EXPECT_EQ(CommittedCount(QStringLiteral("NOTAS_ITEMS where NOTA_ID = ") + notaId), 1);
    const QString despesaId = CommittedRows(QStringLiteral("select ID from DESPESAS")).value(0);
    EXPECT_EQ(J(CommittedRows("select COD_OP, PAGAMENTO, OPERACAO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as "
                            "varchar(20)), coalesce(NOTA_ID, 0), coalesce(DESPESA_ID, 0) from MOVCAIXA where "
                            "COD_OP in ('49', '50', '82') or NOTA_ID is not null order by ID")),
              J({QStringLiteral("10|00|E|24.90|%1|0").arg(notaId),
                           QStringLiteral("49|00|E|30.00|0|0"),
                           QStringLiteral("50|00|S|20.00|0|0"),
                           QStringLiteral("82|00|S|5.00|0|%1").arg(despesaId)}))
        << "the sale's cash, the supply, the withdrawal and the expense";
    EXPECT_EQ(J(CommittedRows("select DESCRICAO, NUM_DOC, cast(cast(VALOR as numeric(15,2)) as varchar(20)), "
                            "CATEGORIA_ID, CENTRO_CUSTO_ID, iif(ATTACHMENT_ID is null, 'sem operador', "
                            "'com operador') from DESPESAS")),
              J({QStringLiteral("CAFE DA EQUIPE|NF-77|5.00|1|1|com operador")}));

    // The sale's picking list: its document, the rice, the total and the cash with its change.
    const QStringList romaneios = Romaneios();
    ASSERT_EQ(romaneios.size(), 1) << Impresso().toStdString();
    const QStringList padroes = {
        QStringLiteral("No\\. DOCUMENTO: ") + CommittedRows(QStringLiteral("select DOCUMENTO from NOTAS")).value(0),
        QStringLiteral("No\\. CAIXA    : 001"),
        QStringLiteral("001 000001 ARROZ TIPO 1 5KG"),
        QStringLiteral("1,000 UN +24,90 +24,90"),
        QStringLiteral("TOTAL R\\$: +24,90"),
        QStringLiteral("DINHEIRO +24,90"),
        QStringLiteral("TROCO +25,10"),
    };
    for (const QString& padrao : padroes)
        EXPECT_TRUE(romaneios[0].contains(QRegularExpression(padrao))) << padrao.toStdString() << "\n"
                                                                       << romaneios[0].toStdString();
    // The receipts of the day in the station's file printer, in order, each with what it is
    // about; the closing one with the day's totals and no difference in the drawer.
    const QString impresso = QString::fromLatin1(Impresso());
    const struct
    {
        const char* titulo;
        QStringList linhas; // patterns within the receipt
    } recibos[] = {
        {"ABERTURA DO CAIXA", {QStringLiteral("Operador\\(a\\) +: 001-SUPERVISOR"), QStringLiteral("00-DINHEIRO +100,00")}},
        {"SUPRIMENTO", {QStringLiteral("Valor +: 30,00"), QStringLiteral("Motivo +: TROCO DA TARDE")}},
        {"SANGRIA", {QStringLiteral("Valor +: 20,00"), QStringLiteral("Motivo +: DEPOSITO")}},
        {"FECHAMENTO DO CAIXA",
         {QStringLiteral("Venda Bruta Diaria: +24,90"), QStringLiteral("Suprimentos: +130,00"),
          QStringLiteral("Sangrias: +20,00"), QStringLiteral("Pagamentos/Despesas: +5,00"),
          QStringLiteral("Vr Dinh. Informado: +129,90"), QStringLiteral("Diferenca: +0,00")}},
    };
    QList<qsizetype> inicios;
    qsizetype posicao = 0;
    for (const auto& recibo : recibos) {
        const qsizetype achado = impresso.indexOf(QLatin1String(recibo.titulo), posicao);
        ASSERT_GE(achado, 0) << recibo.titulo << " missing after position " << posicao << "\n"
                             << impresso.toStdString();
        inicios << achado;
        posicao = achado + 1;
    }
    inicios << impresso.size();
    for (int i = 0; i < 4; ++i) {
        const QString texto = impresso.mid(inicios[i], inicios[i + 1] - inicios[i]);
        for (const QString& linha : recibos[i].linhas)
            EXPECT_TRUE(texto.contains(QRegularExpression(linha))) << recibos[i].titulo << ": " << linha.toStdString()
                                                                    << "\n" << texto.toStdString();
    }
    // The expense's receipt, between the withdrawal and the closing, names its operator.
    const qsizetype despesa = impresso.indexOf(QLatin1String("COMPROVANTE DE DESPESA"));
    const qsizetype fechamento = impresso.indexOf(QLatin1String("FECHAMENTO DO CAIXA"));
    EXPECT_GT(despesa, impresso.indexOf(QLatin1String("SANGRIA"))) << impresso.toStdString();
    EXPECT_LT(despesa, fechamento);
    const qsizetype carimbo = impresso.indexOf(QLatin1String(" DSP: 000001"));
    EXPECT_TRUE(carimbo > impresso.indexOf(QLatin1String("SANGRIA")) && carimbo < despesa) << "the stamp heads it";
    const QString textoDespesa = impresso.mid(despesa, fechamento - despesa);
    for (const QString& linha : {QStringLiteral("Valor +: 5,00"),
                                 QStringLiteral("Descricao +: CAFE DA EQUIPE"), QStringLiteral("DINHEIRO +5,00"),
                                 QStringLiteral("Operador\\(a\\): SUPERVISOR")})
        EXPECT_TRUE(textoDespesa.contains(QRegularExpression(linha))) << linha.toStdString() << "\n"
                                                                        << textoDespesa.toStdString();
}

// The demo DAV brought into a sale with Ctrl+F10 (the order list, of a subsystem not in this
// version, answers with it), paid in cash by the typed amount and closed with F9: the order
// is billed once by the one fiscal document, with its payment row and the payment's text and
// the billing in its history.
TEST_P(DiaCaixaTest, TheDemoOrderLoadedPaidAndClosedByKeys)
{
    Estacao();
    QList<int> modos;
    core::RegistrarServico(sale::kDlgListaPedidos, [&modos](int& pedidoId, int modo) {
        modos << modo;
        pedidoId = 1;
        return true;
    });
    Entrar();
    AbrirCaixa();
    m_etapas.push_back({QStringLiteral("Ctrl+F10 abre o pedido"), [] { return TelaLivre() != nullptr; }, [] {
                            sale::TfrmVenda* t = TelaLivre();
                            Depois([t] { QTest::keyClick(t, Qt::Key_F10, Qt::ControlModifier); });
                        }});
    // 2 x 24,90 + 3 x 8,49; the order's cash payment waits for the amount handed over.
    PagarEmDinheiro(QStringLiteral("pedido carregado, pago em dinheiro"), QStringLiteral("75,27"), false,
                    QStringLiteral("80"));
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(modos, QList<int>{sale::kModoListaPedidosVenda});
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList romaneios = Romaneios();
    ASSERT_EQ(romaneios.size(), 1) << Impresso().toStdString();
    EXPECT_TRUE(romaneios[0].contains(QRegularExpression(QStringLiteral("TOTAL R\\$: +75,27")))) << romaneios[0].toStdString();

    const QStringList notas = CommittedRows(QStringLiteral(
        "select ID, coalesce(PEDIDO_ID, 0), ASTATUS, cast(cast(NTOTAL as numeric(15,2)) as varchar(20)) from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    const QString notaId = notas[0].section(u'|', 0, 0);
    EXPECT_EQ(notas[0].section(u'|', 1), QStringLiteral("1|E|75.27"));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select STATUS, LFATURADO, NOTA_ID from PEDIDOS where ID = 1"))),
              J({QStringLiteral("B|T|") + notaId}))
        << "billed by the one document";
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)) from PEDIDOS_PGTOS "
                  "where PEDIDO_ID = 1"))),
              J({QStringLiteral("00|75.27")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select OBSERVACOES, STATUS from PEDIDOS_HIST where PEDIDO_ID = 1 "
                                             "order by ID"))),
              J({QStringLiteral("PAGTO: 00-DINHEIRO|X"), QStringLiteral("DAV (PEDIDO) BAIXADO(A)|B")}))
        << "stage 4's payment text, then the billing";
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select OPERACAO, PAGAMENTO, "
                                             "cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) "
                                             "from MOVCAIXA where NOTA_ID = ") +
                              notaId)),
              J({QStringLiteral("E|00|75.27")}));
}

// Every product the demo ships sells at its till: each in a sale of its own, its barcode typed
// as a scanner does, paid in cash and closed with F9 in emulator mode. A service goes with the
// first good, since a coupon of services alone is refused at payment. The till opens with
// Enter alone, from the account the demo proposes.
TEST_P(DiaCaixaTest, EveryDemoProductSellsAndClosesAtTheDemoTill)
{
    Estacao();
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    struct TProduto
    {
        QString codigo;
        QString barras;
        QString descricao;
        bool servico;
    };
    QList<TProduto> produtos;
    for (const QString& linha : CommittedRows(QStringLiteral(
             "select acodproduto, acodbarras, adescricao, iif(tipoproduto in ('2', '3'), 'S', 'N') from produtos "
             "where acodempresa = '01' and coalesce(linativo, 'F') <> 'T' order by acodproduto")))
        produtos.push_back({linha.section(u'|', 0, 0), linha.section(u'|', 1, 1), linha.section(u'|', 2, 2),
                            linha.section(u'|', 3, 3) == u"S"});
    ASSERT_GE(produtos.size(), 8);
    ASSERT_FALSE(produtos.front().servico);
    const QString contaProposta = CommittedRows(QStringLiteral(
        "select c.nome from tabparam t join contas c on c.id = t.bx_conta_id where t.acodempresa = '01'")).value(0);
    EXPECT_EQ(contaProposta, QStringLiteral("CAIXA GERAL"));

    Entrar();

    // The opening dialog as the demo shows it, and Enter.
    QString contaNoDialogo;
    AcaoDoMenu(1, QStringLiteral("frmDlgAbreFechaCx"), [&contaNoDialogo](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgAbreFechaCx*>(w);
        contaNoDialogo = f->dlcbContas->currentText();
        QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        Depois([foco] { QTest::keyClick(foco, Qt::Key_Return); });
    });
    FecharMenu();

    // One sale per product; the codes typed one after another.
    const auto vender = [this](const QString& nome, const QStringList& codigos) {
        for (int i = 0; i < codigos.size(); ++i) {
            const QString volumes = QString::number(i + 1);
            const QString codigo = codigos[i];
            m_etapas.push_back({nome + QStringLiteral(": código %1 digitado").arg(codigo),
                                [i] {
                                    sale::TfrmVenda* t = TelaLivre();
                                    return t && (i == 0 ? !t->DocumentoAberto() : t->DocumentoAberto());
                                },
                                [codigo] {
                                    sale::TfrmVenda* t = TelaLivre();
                                    QTest::keyClicks(t, codigo);
                                    Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                                }});
            m_etapas.push_back({nome + QStringLiteral(": código %1 vendido").arg(codigo),
                                [volumes] {
                                    sale::TfrmVenda* t = TelaLivre();
                                    return t && t->DocumentoAberto() &&
                                           t->findChild<QLabel*>(QStringLiteral("lblVolumes"))->text() == volumes;
                                },
                                [] {}});
        }
        m_etapas.push_back({nome + QStringLiteral(": pago em dinheiro"), [] { return TelaLivre() != nullptr; }, [] {
                                sale::TfrmVenda* t = TelaLivre();
                                const QString total = t->findChild<QLabel*>(QStringLiteral("lblTotalAPagar"))->text();
                                QTest::keyClick(t, Qt::Key_F5);
                                QTest::keyClicks(t, QString(total).remove(u'.'));
                                Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                            }});
        FecharVendaComF9(nome + QStringLiteral(": "));
    };
    for (const TProduto& p : produtos) {
        QStringList codigos{p.barras};
        if (p.servico)
            codigos.prepend(produtos.front().barras);
        vender(QStringLiteral("venda de %1 %2").arg(p.codigo, p.descricao), codigos);
    }

    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(contaNoDialogo, QStringLiteral("CAIXA GERAL"));
    // Nothing was said all day: each sale printed its picking list.
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    // Each sale's picking list, in the order of the sales, with its product.
    const QStringList romaneios = Romaneios();
    ASSERT_EQ(romaneios.size(), produtos.size()) << Impresso().toStdString();
    for (int i = 0; i < romaneios.size(); ++i)
        EXPECT_TRUE(romaneios[i].contains(produtos[i].descricao)) << produtos[i].descricao.toStdString() << "\n"
                                                                   << romaneios[i].toStdString();

    EXPECT_EQ(J(CommittedRows(QStringLiteral("select c.nome from estacoes e join contas c on c.id = e.conta_id_abertura_cx "
                                             "where e.id = 1"))),
              J({QStringLiteral("CAIXA GERAL")}))
        << "the till opened from the proposed account";
    EXPECT_EQ(CommittedCount(QStringLiteral("notas")), produtos.size());
    const QStringList vendidos =
        CommittedRows(QStringLiteral("select distinct acodproduto from notas_items order by acodproduto"));
    for (const TProduto& p : produtos)
        EXPECT_TRUE(vendidos.contains(p.codigo)) << p.codigo.toStdString() << " " << p.descricao.toStdString()
                                                 << " was not sold";
}

// A delivery sale at the demo till, by keys: the rice, Alt+E with the courier, the address by its
// postal code and number and a remark, paid in cash with change and closed with F9, the company
// asking for the delivery voucher. The voucher the start-up registered is stored on the sale's
// ENTREGAS row and the till printer got that same text.
TEST_P(DiaCaixaTest, ADeliverySaleStoresAndPrintsItsVoucherByKeys)
{
    Estacao();
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    ExecCommittedAll({
        "update TABPARAM set IMPRIMIR_COMPROVANTE_ENTREGA = 'T' where ACODEMPRESA = '01'",
        "insert into ENTREGADORES (ACODENTREGADOR, ANOME, AAPELIDO, INATIVO, ACODEMPRESA) values (7, "
        "'CARLOS DA BIKE', 'CARLAO', 'F', '01')",
    });
    Entrar();
    AbrirCaixa();
    m_etapas.push_back({QStringLiteral("arroz digitado"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && !t->DocumentoAberto();
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            QTest::keyClicks(t, kCodigoArroz);
                            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("Alt+E abre os dados da entrega"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->DocumentoAberto() &&
                                   t->findChild<QLabel*>(QStringLiteral("lblVolumes"))->text() == QStringLiteral("1");
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            Depois([t] { QTest::keyClick(t, Qt::Key_E, Qt::AltModifier); });
                        }});
    QString entregadorNoDialogo;
    m_etapas.push_back({QStringLiteral("entregador, endereço e observação digitados"),
                        [] { return Modal(QStringLiteral("frmDlgDadosDaEntrega")) != nullptr; },
                        [&entregadorNoDialogo] {
                            auto* d = static_cast<sale::TfrmDlgDadosDaEntrega*>(
                                Modal(QStringLiteral("frmDlgDadosDaEntrega")));
                            Digitar(d->edtCodEntregador, QStringLiteral("7"));
                            // Tab leaves the courier for the postal code, which fills the street.
                            QTest::keyClick(d->edtCodEntregador, Qt::Key_Tab);
                            Digitar(d->fmeEndereco1->edtCEP, QStringLiteral("01001000"));
                            QTest::keyClick(d->fmeEndereco1->edtCEP, Qt::Key_Tab);
                            Digitar(d->fmeEndereco1->edtNumero, QStringLiteral("120"));
                            Digitar(d->edtObservacoes, QStringLiteral("PORTAO AZUL"));
                            entregadorNoDialogo = d->edtNome->text();
                            Depois([d] {
                                QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return,
                                                Qt::ControlModifier);
                            });
                        }});
    PagarEmDinheiro(QStringLiteral("entrega paga em dinheiro"), QStringLiteral("24,90"), true, QStringLiteral("50"));
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    EXPECT_EQ(entregadorNoDialogo, QStringLiteral("CARLOS DA BIKE")) << "the courier's name on leaving its code";

    const QStringList notas = CommittedRows(QStringLiteral("select ID from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    const QStringList entregas = CommittedRows(QStringLiteral(
        "select NOTA_ID, ENTREGADOR_ID, OBSERVACOES, cast(cast(VR_TROCO as numeric(15,2)) as varchar(20)) "
        "from ENTREGAS"));
    EXPECT_EQ(J(entregas), J({notas[0] + QStringLiteral("|7|PORTAO AZUL|25.10")})) << "the sale's one delivery";
    const QString guardado = CommittedRows(QStringLiteral("select COMPROVANTE from ENTREGAS")).value(0);
    const QStringList linhas = guardado.split(QStringLiteral("\r\n"));
    // The street from the postal code's register, the typed number; the change given at the till.
    for (const char* linha : {"<ac><n>COMPROVANTE DE ENTREGA</n>", "Cliente   : CONSUMIDOR",
                              "Endereco  : Rua das Flores, 120", "Bairro    : Centro", "Vr Compra :        24,90",
                              "Vr Troco  :        25,10", "Vr Total  :        50,00", "Observ. : PORTAO AZUL",
                              "<ac>007-CARLOS DA BIKE"})
        EXPECT_TRUE(linhas.contains(QString::fromUtf8(linha))) << linha << "\n" << guardado.toStdString();

    // The till printer got the same voucher: every line of it, tags aside, in order.
    const QString impresso = QString::fromLatin1(Impresso());
    qsizetype posicao = impresso.indexOf(QLatin1String("COMPROVANTE DE ENTREGA"));
    ASSERT_GE(posicao, 0) << impresso.toStdString();
    const qsizetype inicio = linhas.indexOf(QStringLiteral("<ac><n>COMPROVANTE DE ENTREGA</n>"));
    ASSERT_GE(inicio, 0);
    for (qsizetype i = inicio + 1; i < linhas.size(); ++i) {
        const QString texto = QString(linhas[i]).remove(QRegularExpression(QStringLiteral("</?[a-z]+>"))).trimmed();
        if (texto.isEmpty())
            continue;
        const qsizetype achado = impresso.indexOf(texto, posicao);
        ASSERT_GE(achado, 0) << "not printed after position " << posicao << ": " << texto.toStdString() << "\n"
                             << impresso.toStdString();
        posicao = achado + texto.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DiaCaixaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
