// pdv_test_sinais_filho <scenario> [stage]: the whole program (shell::ExecutarPrograma, "-emulador")
// in the program folder PDV_HOME names, logged in as the demo's supervisor, driven by key events
// on a poll until the scenario's point, where it prints "pronto" and waits for a line on stdin:
// the parent sends a signal meanwhile and then the line.
//   ocioso      the free sale screen;
//   digitando   two rice items keyed and a code half typed (no Enter);
//   menu        the till options menu open over the screen;
//   login       the program's own login dialog open;
//   fechando N  a cash sale closed with F9, stopped inside stage N, before its commit;
//   pergunta    the same sale with the print question open ("Deseja imprimir?");
//   consulta    no stop: a long statement runs on the program's connection while a thread of
//               the child sends SIGTERM, then a second one; prints "consulta ok" or
//               "consulta falhou: <message>" for each;
//   retrato     prints the sale as the screen shows it ("item <code> <quantity>"), then leaves
//               through the program's own exit, its question answered OK.
// Messages the program shows go to stdout as "mensagem <text>"; the end prints "fim <exit code>".
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "commerce/DocFiscal.h"
#include "core/SystemUtils.h"
#include "core/VersaoPrograma.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "salecore/FechamentoVenda.h"
#include "sale/FrmVenda.h"
#include "shell/Dm1.h"
#include "shell/Login.h"
#include "shell/Programa.h"
#include "tests/sale/SaidaFilho.h"
#include "ui/MensagensOperadorTela.h"

namespace {

const QString kCodigoArroz = QStringLiteral("7896000000019");

// After the line is printed, the parent's signal arrives while this waits.
void Pronto()
{
    Linha(QStringLiteral("pronto"));
    char resposta[16];
    if (!std::fgets(resposta, sizeof resposta, stdin))
        Linha(QStringLiteral("sem resposta"));
}

sale::TfrmVenda* Tela()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tela = dynamic_cast<sale::TfrmVenda*>(w); tela && tela->isVisible())
            return tela;
    return nullptr;
}

// The window activated as a window manager would (the offscreen platform leaves it to us).
bool Ativa(QWidget* w)
{
    if (w->isActiveWindow())
        return true;
    w->activateWindow();
    return false;
}

sale::TfrmVenda* TelaLivre()
{
    sale::TfrmVenda* tela = Tela();
    return tela && !QApplication::activeModalWidget() && Ativa(tela) ? tela : nullptr;
}

QWidget* Modal(const QString& nome)
{
    QWidget* w = QApplication::activeModalWidget();
    return w && w->objectName() == nome && w->isVisible() && Ativa(w) ? w : nullptr;
}

QString Rotulo(sale::TfrmVenda* tela, const char* nome)
{
    return tela->findChild<QLabel*>(QLatin1String(nome))->text();
}

void Depois(std::function<void()> acao)
{
    QTimer::singleShot(0, qApp, std::move(acao));
}

// The scenario's steps on a poll: each waits for its condition, then acts.
class Roteiro
{
public:
    Roteiro(const QString& cenario, int estagio) : m_cenario(cenario), m_estagio(estagio) {}

    void Iniciar()
    {
        Montar();
        // Owned by the application object, which the program makes and frees.
        m_poll = new QTimer(qApp);
        m_poll->setInterval(20);
        QObject::connect(m_poll, &QTimer::timeout, [this] { Passo(); });
        m_poll->start();
    }

private:
    struct TEtapa
    {
        std::function<bool()> pronto;
        std::function<void()> agir;
    };

    void Em(std::function<bool()> pronto, std::function<void()> agir) { m_etapas.push_back({std::move(pronto), std::move(agir)}); }

    void Passo()
    {
        if (m_atual >= m_etapas.size()) {
            m_poll->stop();
            return;
        }
        TEtapa& etapa = m_etapas[m_atual];
        if (!etapa.pronto())
            return;
        ++m_atual;
        Depois(etapa.agir);
    }

    void Teclar(const QString& texto, bool enter)
    {
        sale::TfrmVenda* t = TelaLivre();
        QTest::keyClicks(t, texto);
        if (enter)
            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
    }

    void ItemEPagamento()
    {
        Em([] { return TelaLivre() != nullptr; }, [this] { Teclar(kCodigoArroz, true); });
        Em([] {
               sale::TfrmVenda* t = TelaLivre();
               return t && Rotulo(t, "lblTotalAPagar") == QStringLiteral("24,90");
           },
           [] {
               sale::TfrmVenda* t = TelaLivre();
               QTest::keyClick(t, Qt::Key_F5);
               QTest::keyClicks(t, QStringLiteral("50"));
               Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
           });
        Em([] {
               sale::TfrmVenda* t = TelaLivre();
               return t && Rotulo(t, "lblAvisos") == QStringLiteral("Aguardando Fechamento (F9)");
           },
           [] {
               sale::TfrmVenda* t = TelaLivre();
               Depois([t] { QTest::keyClick(t, Qt::Key_F9); });
           });
    }

    void Montar()
    {
        if (m_cenario == QLatin1String("login")) {
            Em([] { return Modal(QStringLiteral("frmLogin")) != nullptr; }, Pronto);
            return;
        }
        if (m_cenario == QLatin1String("ocioso")) {
            Em([] { return TelaLivre() != nullptr; }, Pronto);
        } else if (m_cenario == QLatin1String("digitando")) {
            for (const char* total : {"24,90", "49,80"}) {
                Em([] { return TelaLivre() != nullptr; }, [this] { Teclar(kCodigoArroz, true); });
                Em([total] {
                       sale::TfrmVenda* t = TelaLivre();
                       return t && Rotulo(t, "lblTotalAPagar") == QLatin1String(total);
                   },
                   [] {});
            }
            Em([] { return TelaLivre() != nullptr; }, [this] {
                Teclar(QStringLiteral("789"), false);
                TelaLivre()->Sessao().AguardarGravacao();
                Pronto();
            });
        } else if (m_cenario == QLatin1String("menu")) {
            Em([] { return TelaLivre() != nullptr; }, [] {
                sale::TfrmVenda* t = TelaLivre();
                Depois([t] { QTest::keyClick(t, Qt::Key_F12, Qt::ControlModifier); });
            });
            Em([] { return Modal(QStringLiteral("frmMain")) != nullptr; }, Pronto);
        } else if (m_cenario == QLatin1String("fechando")) {
            const int parada = m_estagio;
            core::RegistrarServico(salecore::kAposCommitFechamento, [parada](int estagio, bool depois) {
                if (estagio == parada && !depois)
                    Pronto();
            });
            ItemEPagamento();
        } else if (m_cenario == QLatin1String("pergunta")) {
            ItemEPagamento();
            Em([] {
                   auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                   return caixa && caixa->isVisible() && caixa->text() == QStringLiteral("Deseja imprimir?");
               },
               Pronto);
        } else if (m_cenario == QLatin1String("consulta")) {
            Em([] { return TelaLivre() != nullptr; }, [] {
                std::thread([] {
                    ::usleep(300000);
                    ::kill(::getpid(), SIGTERM);
                }).detach();
                for (const char* sql : {"execute block as declare i integer = 0; begin while (i < 20000000) do i = i + 1; end",
                                        "execute block as declare i integer = 0; begin i = 1; end"}) {
                    try {
                        data::IConnectionSessionPtr sessao = data::Connection().NewSession();
                        sessao->StartTransaction();
                        data::IConsultaPtr consulta = sessao->NewConsulta();
                        consulta->GetSQL().SetText(QString::fromLatin1(sql));
                        consulta->Execute();
                        consulta.reset();
                        sessao->Commit();
                        Linha(QStringLiteral("consulta ok"));
                    } catch (const std::exception& e) {
                        Linha(QStringLiteral("consulta falhou: ") + QString::fromUtf8(e.what()));
                    }
                }
            });
        } else if (m_cenario == QLatin1String("retrato")) {
            Em([] { return TelaLivre() != nullptr; }, [] {
                sale::TfrmVenda* t = TelaLivre();
                const commerce::TDFItems& itens = t->Venda().Itens();
                for (int i = 0; i < itens.Count(); ++i)
                    Linha(QStringLiteral("item %1 %2%3")
                              .arg(itens.GetItem(i)->GetCodigo())
                              .arg(static_cast<double>(itens.GetItem(i)->GetQuant()))
                              .arg(itens.GetItem(i)->GetCancelado() ? QStringLiteral(" cancelado") : QString()));
                t->Fechar(); // its exit question answered OK
            });
        } else {
            Linha(QStringLiteral("cenário desconhecido: ") + m_cenario);
        }
    }

    QString m_cenario;
    int m_estagio;
    std::vector<TEtapa> m_etapas;
    size_t m_atual = 0;
    QTimer* m_poll = nullptr;
};

} // namespace

// The child carries the program's version, so the demo database is its own.
PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fputs("usage: pdv_test_sinais_filho <scenario> [stage]\n", stderr);
        return 2;
    }
    const QString cenario = QString::fromLocal8Bit(argv[1]);
    Roteiro roteiro(cenario, argc > 2 ? std::atoi(argv[2]) : 0);

    // The program's messages printed; its yes/no questions answered No, except in the question
    // scenario, which waits at the screens' own box.
    if (cenario == QLatin1String("pergunta"))
        RegistrarMensagensFilho([](const testutil::TMensagemOperador& m) {
            return ui::TMensagensOperadorTela().Perguntar(m.texto, m.titulo, m.tipo, m.naoPadrao, m.forma);
        });
    else
        RegistrarMensagensFilho();
    // The poll starts inside the program, which makes the application object.
    core::RegistrarServico(shell::kEtapaLogin, [&] {
        roteiro.Iniciar();
        return cenario == QLatin1String("login") ? shell::EfetuarLogin() : shell::ConcluirLogin(QStringLiteral("011234"));
    });

    QByteArray nome("pdv");
    QByteArray emulador("-emulador");
    char* argumentos[] = {nome.data(), emulador.data(), nullptr};
    const int resultado = shell::ExecutarPrograma(2, argumentos);
    Linha(QStringLiteral("fim %1").arg(resultado));
    return resultado;
}
