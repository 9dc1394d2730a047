#pragma once
// A till day at a demo station driven only by keys through the real program: the stages
// (each waits for its moment, then types), the demo station's settings and database, the
// login, the till opened from the options menu, a sale paid in cash and closed with F9, the
// menu's actions, the exit; every message of the run collected, a stage that does not come
// failing with its name and the run wound down, never left hanging. The days themselves are
// the suites' own.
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
#include "shell/DlgSelecionarCFe.h"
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

namespace dia_caixa {

inline std::string J(const QStringList& l)
{
    return l.join(QStringLiteral(" / ")).toStdString();
}

// The barcode of the demo's rice (24,90), as a scanner would type it.
inline const QString kCodigoArroz = QStringLiteral("7896000000019");

// The windows the day expects (the closing's progress window closes itself); any other modal
// window is a message nobody captured.
inline const QStringList kJanelasEsperadas{QStringLiteral("frmLogin"),          QStringLiteral("frmMain"),
                                           QStringLiteral("frmDlgAbreFechaCx"), QStringLiteral("frmDlgMovimentCx"),
                                           QStringLiteral("frmDlgLanDespesas"), QStringLiteral("frmDlgStatus"),
                                           QStringLiteral("frmDlgDadosDaEntrega"), QStringLiteral("frmDlgPagamento"),
                                           QStringLiteral("frmObterDadosPagamentoPOS")};

class DiaCaixaFixture : public DataLayerFixture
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

    // The demo station in NFC-e mode (the emulator days' runs say "-emulador"), product codes
    // typed at the till, its receipt and coupon printers writing to files in the test's folder
    // and the opening and closing receipts printed unasked; `maisAjustes` adds settings of the
    // day's own ("[Section]\r\nKey=Value\r\n").
    void Estacao(const QByteArray& maisAjustes = {})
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
               m_impressora.toUtf8() + "\r\n[Miscelaneas]\r\nImprimirRelAbertFechCaixa=1\r\n" + maisAjustes;
        WriteIni(ini);
        // The demo company lets the till close over coupons still waiting, after a question.
        ASSERT_TRUE(shelltest::CopyDemo(m_path));
    }

    int Executar()
    {
        QByteArray nome("pdv");
        QByteArray emulador("-emulador");
        char* argv[] = {nome.data(), m_emulador ? emulador.data() : nullptr, nullptr};
        return shell::ExecutarPrograma(m_emulador ? 2 : 1, argv);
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

    // The list's own keyboard search picks the entry unless it is the one proposed.
    static void Escolher(QComboBox* lista, const QString& inicio)
    {
        if (lista->currentText().startsWith(inicio) || !lista->isEnabled())
            return;
        lista->setFocus();
        QTest::keyClicks(lista, inicio);
    }

    // Ctrl+F12 on the free sale screen opens the till options menu.
    void AbrirMenu(const QString& nome = QStringLiteral("menu"))
    {
        m_etapas.push_back({nome, [] { return TelaLivre() != nullptr; }, [] {
                                sale::TfrmVenda* tela = TelaLivre();
                                Depois([tela] { QTest::keyClick(tela, Qt::Key_F12, Qt::ControlModifier); });
                            }});
    }

    // Ctrl+F12 on the sale screen, then "/", the number and Enter in the menu.
    void AcaoDoMenu(int numero, const QString& janela, std::function<void(QWidget*)> preencher)
    {
        AbrirMenu(QStringLiteral("menu para a ação %1").arg(numero));
        ComandoNoMenu(numero, janela, std::move(preencher));
    }

    // In the open menu: "/", the number, Enter; then the action's dialog typed into and confirmed;
    // then the menu again.
    void ComandoNoMenu(int numero, const QString& janela, std::function<void(QWidget*)> preencher)
    {
        DigitarComando(numero);
        m_etapas.push_back({QStringLiteral("diálogo %1 da ação %2").arg(janela).arg(numero),
                            [janela] { return Modal(janela) != nullptr; },
                            [janela, preencher] { preencher(Modal(janela)); }});
        m_etapas.push_back({QStringLiteral("volta ao menu depois da ação %1").arg(numero),
                            [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [] {}});
    }

    // "/", the number and Enter in the open menu; the window behind it is the next stage's.
    void DigitarComando(int numero)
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

    // The operator logs in with the access code, the supervisor's by default.
    void Entrar(const QString& codigoAcesso = QStringLiteral("011234"))
    {
        m_etapas.push_back({QStringLiteral("login"), [] { return Modal(QStringLiteral("frmLogin")) != nullptr; },
                            [codigoAcesso] {
                                auto* edit = Modal(QStringLiteral("frmLogin"))->findChild<QLineEdit*>(
                                    QStringLiteral("edtCodigo"));
                                QTest::keyClicks(edit, codigoAcesso);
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

    // The till closed from the menu with `valor` into the shop's cash account, the menu closed.
    void FecharCaixa(const QString& valor)
    {
        AcaoDoMenu(5, QStringLiteral("frmDlgAbreFechaCx"), [valor](QWidget* w) {
            auto* f = static_cast<shell::TfrmDlgAbreFechaCx*>(w);
            Escolher(f->dlcbContas, QStringLiteral("CAIXA"));
            Digitar(f->edtValor, valor);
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
        PressionarF9(prefixo);
        m_etapas.push_back({prefixo + QStringLiteral("venda fechada e a tela livre"),
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && !t->DocumentoAberto() &&
                                       t->findChild<QLabel*>(QStringLiteral("lblMainPanel"))->text() ==
                                           QStringLiteral("Caixa Livre");
                            },
                            [] {}});
    }

    // Waits until the sale is paid, then F9.
    void PressionarF9(const QString& prefixo = QString())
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
    }

    // The code typed at the free screen with no sale open, as a scanner types it.
    void RegistrarCodigo(const QString& nome, const QString& codigo)
    {
        m_etapas.push_back({nome,
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && !t->DocumentoAberto();
                            },
                            [codigo] {
                                sale::TfrmVenda* t = TelaLivre();
                                QTest::keyClicks(t, codigo);
                                Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                            }});
    }

    // Menu action 98 on the list's first row (this till's last document), confirmed with
    // Ctrl+Enter on the grid; the menu closed afterwards.
    // `olhar` sees the list as the operator does before the choice.
    void CancelarUltimoDocumentoPeloMenu(std::function<void(shell::TfrmDlgSelecionarCFe&)> olhar = {})
    {
        m_janelasEsperadas << QStringLiteral("frmDlgSelecionarCFe");
        AcaoDoMenu(98, QStringLiteral("frmDlgSelecionarCFe"), [olhar](QWidget* w) {
            auto* lista = static_cast<shell::TfrmDlgSelecionarCFe*>(w);
            if (olhar)
                olhar(*lista);
            QWidget* grade = lista->dbgCuponsFiscais;
            Depois([grade] { QTest::keyClick(grade, Qt::Key_Return, Qt::ControlModifier); });
        });
        FecharMenu();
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
        if (QWidget* w = QApplication::activeModalWidget(); w && !m_janelasEsperadas.contains(w->objectName())) {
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
        if (m_agirPendente)
            return;
        TEtapa& etapa = m_etapas[m_atual];
        if (etapa.pronto()) {
            // Run after the poll returns: whatever the keys open, the poll goes on inside it. The
            // moment is checked again then, as the stage acts: an event handled in between (a
            // window shown and gone, activated afterwards by the window system) can take it away,
            // and the poll waits for it again.
            m_agirPendente = true;
            QTimer::singleShot(0, &m_poll, [this] {
                m_agirPendente = false;
                if (m_abortado || m_atual >= m_etapas.size() || !m_etapas[m_atual].pronto())
                    return;
                const std::function<void()> agir = m_etapas[m_atual].agir;
                m_concluidas << m_etapas[m_atual].nome;
                ++m_atual;
                m_relogio.restart();
                agir();
            });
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

    bool m_emulador = true;                          // the run says "-emulador"
    QStringList m_janelasEsperadas = kJanelasEsperadas; // a day adds the windows of its own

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
    bool m_agirPendente = false; // a stage found ready acts once the poll has returned
    QString m_falha;
    QStringList m_painel; // the sale screen's main panel at the stages that look at it
    QStringList m_saida;  // the exit question
};

} // namespace dia_caixa
