// Card and credit sales at the demo till by keys, through the program. By POS: the rice
// scanned, F7 opens the payment-form wizard on the credit card, paid at once, a brand chosen
// and the till's POS terminal, the amount confirmed, the POS voucher typed, F9 closes; the
// payment row keeps the voucher's NSU and authorisation; an amount above the total is refused with
// the display back on the card's prompt and the amount due, and the voucher is typed from where
// its dialog puts the focus, Enter walking its fields. By TEF, against the simulated payment
// client: the same walk without the terminal, the client approves, F9 closes, the vouchers print
// once and the approval is confirmed; a client that dies after its acknowledgement is waited for
// under a window that says so, the keys typed meanwhile are swallowed and Esc gives the wait up.
// From the customer's credit: F10 names
// the customer by CPF, Ctrl+F8 pays from the credit, F9 closes; the credit is used once.
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <QSpinBox>
#include <QStackedWidget>
#include <QWindow>

#include "sale/DlgEditarDadosConsumidor.h"
#include "sale/DlgObterDadosPagamentoPOS.h"
#include "sale/DlgPagamento.h"
#include "salecore/PagamentosVenda.h"
#include "DiaCaixaFixture.h"
#include "Retrato.h"
#include "sale/TelaVenda.h"
#include "tests/tef/simulador/SimuladorTef.h"
#include "ui/BloqueioEntrada.h"
#include "ui/StatusDialog.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using namespace dia_caixa;

class DiaCaixaCartaoTest : public DiaCaixaFixture
{
protected:
    // The card acquirers' titles the closing booked.
    QStringList Titulos() const
    {
        return CommittedRows(QStringLiteral(
            "select TIPO_DOC || '|' || CLIENTE_ID || '|' || VENDA_ID || '|' || "
            "cast(cast(VALOR_NOMINAL as numeric(15,2)) as varchar(20)) || '|' || "
            "cast(cast(DATA_VENCTO_REAL as date) as varchar(10)) || '|' || CRT_REDE_ADQ || '|' || CRT_NSU || '|' || "
            "CRT_NUM_AUTZ || '|' || CRT_NOME_ADM from CONTASRECEBER where VENDA_ID is not null"));
    }

    // Once the rice is the sale's total, `tecla` on the free screen.
    void TeclaComOTotal(Qt::Key tecla)
    {
        m_etapas.push_back({QStringLiteral("tecla %1 com o total").arg(QKeySequence(tecla).toString()),
                            [] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && t->DocumentoAberto() &&
                                       t->findChild<QLabel*>(QStringLiteral("lblTotalAPagar"))->text() ==
                                           QStringLiteral("24,90");
                            },
                            [tecla] {
                                sale::TfrmVenda* t = TelaLivre();
                                Depois([t, tecla] { QTest::keyClick(t, tecla); });
                            }});
    }

    // F7 with the total; the wizard opens on the proposed credit card's financing page: at
    // once, then the first brand, Enter. `botao` takes the forward button's caption there.
    void CartaoAVista(QString* botao = nullptr)
    {
        TeclaComOTotal(Qt::Key_F7);
        m_etapas.push_back({QStringLiteral("assistente: à vista"),
                            [] { return Pagina(&sale::TfrmDlgPagamento::tbsTipoFinanciamento) != nullptr; },
                            [] {
                                auto* f = Pagina(&sale::TfrmDlgPagamento::tbsTipoFinanciamento);
                                Depois([f] { QTest::keyClick(f->radAVista, Qt::Key_Return); });
                            }});
        m_etapas.push_back({QStringLiteral("assistente: bandeira"),
                            [] { return Pagina(&sale::TfrmDlgPagamento::tbsBandeiras) != nullptr; },
                            [botao] {
                                auto* f = Pagina(&sale::TfrmDlgPagamento::tbsBandeiras);
                                if (botao)
                                    *botao = f->btnOk->Caption();
                                f->cboBandeiras->setFocus();
                                QTest::keyClick(f->cboBandeiras, Qt::Key_Down);
                                Depois([f] { QTest::keyClick(f->cboBandeiras, Qt::Key_Return); });
                            }});
    }

    // TEF switched on as a shop's IT person does: the company's TEF flag, the credit card form
    // through TEF, the acquirer's nickname the network's name the client answers with, the TEF
    // folder and tef.conf in the program folder naming the client's folder.
    void LigarTef(simulador_tef::SimuladorTef& sim)
    {
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        ExecCommittedAll({
            "update TABPARAM set TEF_HABILITADO = 'T' where ACODEMPRESA = '01'",
            "update FORMAS_PGTO set PERMITE_TEF = 'T' where CODIGO = '02'",
            "update CLIENTE set AAPELIDO = 'REDE TESTE' where ACODCLIENTE = 3",
        });
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("tef")));
        QFile conf(QDir(m_dir.path()).filePath(sale::kArquivoTefConf));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("tef.cfg.pasta_gp=" + sim.Pasta().toUtf8() +
                   "\ntef.cfg.tempo_entre_tentativas=1\ntef.cfg.qtde_tentativas=2000\n"
                   "tef.cfg.tempo_destaque_comprovante=0\ntef.cfg.tempo_max_resposta=10\n"
                   "tef.cfg.ativar_gp_auto=False\n");
    }

    // TEF switched on against `sim`, started; the operator in, the till opened, the rice
    // scanned and the credit card chosen at once in the wizard (`botao` as CartaoAVista).
    void ArrozNoCartaoTef(simulador_tef::SimuladorTef& sim, QString* botao = nullptr)
    {
        Estacao();
        ASSERT_NO_FATAL_FAILURE(LigarTef(sim));
        ASSERT_TRUE(sim.Iniciar());
        Entrar();
        AbrirCaixa();
        RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
        CartaoAVista(botao);
    }

    // The wizard when it shows the page.
    static sale::TfrmDlgPagamento* Pagina(QWidget* sale::TfrmDlgPagamento::*pagina)
    {
        auto* f = qobject_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
        return f && f->pgcPagamento->currentWidget() == f->*pagina ? f : nullptr;
    }

    // The card payment's amount `valor` refused as more than is due: the refusal told, then
    // the display's two lines as the operator reads them before typing again.
    void ValorRecusado(const QString& valor, QStringList& linhas)
    {
        m_etapas.push_back({QStringLiteral("valor recusado"), [] { return TelaLivre() != nullptr; }, [valor] {
                                sale::TfrmVenda* t = TelaLivre();
                                QTest::keyClicks(t, valor);
                                Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                            }});
        m_etapas.push_back({QStringLiteral("visor depois da recusa"),
                            [this] { return TelaLivre() != nullptr && !m_mensagens.isEmpty(); },
                            [&linhas] {
                                sale::TfrmVenda* t = TelaLivre();
                                for (const char* nome : {"lblLinha1", "lblLinha2"})
                                    linhas << t->findChild<QLabel*>(QLatin1String(nome))->text();
                            }});
    }

    // The card payment's amount: the whole.
    void ValorDoCartao()
    {
        m_etapas.push_back({QStringLiteral("valor do cartão"), [] { return TelaLivre() != nullptr; }, [] {
                                sale::TfrmVenda* t = TelaLivre();
                                QTest::keyClicks(t, QStringLiteral("24,90"));
                                Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                            }});
    }

    // The first business day from `dias` days after today on (weekends and the company's
    // holidays skipped), as the titles' real due dates are moved.
    QString DiaUtil(int dias) const
    {
        const QStringList feriados = CommittedRows(QStringLiteral("select cast(cast(DATA as date) as varchar(10)) from FERIADOS"));
        QDate d = QDate::currentDate().addDays(dias);
        while (d.dayOfWeek() > 5 || feriados.contains(d.toString(Qt::ISODate)))
            d = d.addDays(1);
        return d.toString(Qt::ISODate);
    }
};

PDV_DB_BACKENDS(DiaCaixaCartaoTest);

TEST_P(DiaCaixaCartaoTest, APosCardSaleByKeysAtTheDemoTill)
{
    Estacao();
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    // The wizard opens on the proposed credit card's financing page: at once, the first
    // brand, the till's terminal.
    CartaoAVista();
    m_etapas.push_back({QStringLiteral("assistente: POS"),
                        [] { return Pagina(&sale::TfrmDlgPagamento::tbsPOS) != nullptr; },
                        [] {
                            auto* f = Pagina(&sale::TfrmDlgPagamento::tbsPOS);
                            Depois([f] { QTest::keyClick(f->dbgPOS, Qt::Key_Return); });
                        }});
    ValorDoCartao();
    m_etapas.push_back({QStringLiteral("comprovante do POS"),
                        [] { return Modal(QStringLiteral("frmObterDadosPagamentoPOS")) != nullptr; },
                        [] {
                            auto* f = static_cast<sale::TfrmObterDadosPagamentoPOS*>(
                                Modal(QStringLiteral("frmObterDadosPagamentoPOS")));
                            Digitar(f->edtNSU, QStringLiteral("778899"));
                            Digitar(f->edtNumAut, QStringLiteral("AUT123"));
                            Digitar(f->edtNomeProprietario, QStringLiteral("MARIA"));
                            Depois([f] { QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return); });
                        }});
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList notas = CommittedRows(QStringLiteral("select ID, ASTATUS from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    // The acquirer's name is longer than the network column: its first 30 characters.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)), NSU, "
                                             "NUM_AUT, POS_ID, REDE_ADQ, DONO_CARTAO from NOTAS_PGTOS"))),
              J({QStringLiteral("02|24.90|778899|AUT123|1|ADMINISTRADORA DE CARTOES EXEM|MARIA")}))
        << relato;
    // The acquirer's title: 24,90 less its 3,2 %, a card paid at once due the next business day.
    EXPECT_EQ(J(Titulos()), J({QStringLiteral("T|3|%1|24.10|%2|ADMINISTRADORA DE CARTOES EXEMPLO SA|778899|AUT123|VISA")
                                   .arg(notas[0].section(u'|', 0, 0), DiaUtil(1))}));
}

// The POS voucher typed as a cashier does, from where the dialog puts the focus: an amount
// above the total is refused first and the display goes back to the card's prompt and the
// amount due; then the whole, and the dialog opens on the NSU, Enter walks NSU, authorisation,
// last digits and holder, and Enter on the holder confirms.
TEST_P(DiaCaixaCartaoTest, APosVoucherTypedFromTheFocusAfterARefusedAmount)
{
    Estacao();
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    CartaoAVista();
    m_etapas.push_back({QStringLiteral("assistente: POS"),
                        [] { return Pagina(&sale::TfrmDlgPagamento::tbsPOS) != nullptr; },
                        [] {
                            auto* f = Pagina(&sale::TfrmDlgPagamento::tbsPOS);
                            Depois([f] { QTest::keyClick(f->dbgPOS, Qt::Key_Return); });
                        }});
    QStringList linhas;
    ValorRecusado(QStringLiteral("30"), linhas);
    ValorDoCartao();
    QStringList focos;
    m_etapas.push_back({QStringLiteral("comprovante do POS pelo foco"),
                        [] { return Modal(QStringLiteral("frmObterDadosPagamentoPOS")) != nullptr; },
                        [&focos] {
                            QWidget* f = Modal(QStringLiteral("frmObterDadosPagamentoPOS"));
                            const auto foco = [] { return QApplication::focusWidget(); };
                            focos << foco()->objectName();
                            shelltest::Retratar(*f, QStringLiteral("dlg_pos_ao_abrir"));
                            for (const QString& texto : {QStringLiteral("778899"), QStringLiteral("AUT123"), QString()}) {
                                QTest::keyClicks(foco(), texto);
                                QTest::keyClick(foco(), Qt::Key_Return);
                                focos << foco()->objectName();
                            }
                            QTest::keyClicks(foco(), QStringLiteral("MARIA"));
                            Depois([foco] { QTest::keyClick(foco(), Qt::Key_Return); });
                        }});
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens),
              J({QStringLiteral("mensagem: A forma de pagamento selecionada não permite troco. (Forma de pagamento: "
                                "02-CARTAO DE CREDITO)")}))
        << relato;
    EXPECT_EQ(J(linhas), J({QStringLiteral("Valor (CARTAO DE CREDITO): "), QStringLiteral("Restante: 24,90")}));
    EXPECT_EQ(J(focos), J({QStringLiteral("edtNSU"), QStringLiteral("edtNumAut"), QStringLiteral("edtUltDigitos"),
                           QStringLiteral("edtNomeProprietario")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)), NSU, "
                                             "NUM_AUT, DONO_CARTAO from NOTAS_PGTOS"))),
              J({QStringLiteral("02|24.90|778899|AUT123|MARIA")}))
        << relato;
}

// Maria (CPF 529.982.247-25) has 50,00 of credit, 20,00 refundable: F10 names her by CPF,
// the dialog shows the credit, Ctrl+F8 takes the rice's 24,90 from it and F9 closes. One use
// entry for the document, the refundable part first, named on the payment row and the till's
// movement; the document is hers.
TEST_P(DiaCaixaCartaoTest, ACreditSaleByKeysAtTheDemoTillUsesTheCreditOnce)
{
    Estacao();
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    ExecCommittedAll({
        "insert into CREDITOS (ID, CPF_CNPJ, VR_SALDO, VR_RESSARCIVEL) "
        "values (next value for GEN_CREDITOS_ID, '52998224725', 50, 20)",
        "insert into CREDITOS_LANC (ID, CREDITO_ID, COD_OP, ACODEMPRESA, DH_LANC, VALOR, VR_RESSARCIVEL) "
        "select next value for GEN_CREDITOS_LANC_ID, ID, '03', '01', current_timestamp, 50, 20 from CREDITOS",
    });
    m_janelasEsperadas << QStringLiteral("frmDlgEditarDadosConsumidor");
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    TeclaComOTotal(Qt::Key_F10);
    QString credito;
    m_etapas.push_back({QStringLiteral("CPF do consumidor"),
                        [] { return Modal(QStringLiteral("frmDlgEditarDadosConsumidor")) != nullptr; },
                        [] {
                            auto* d = static_cast<sale::TfrmDlgEditarDadosConsumidor*>(
                                Modal(QStringLiteral("frmDlgEditarDadosConsumidor")));
                            Digitar(d->edtCNPJ, QStringLiteral("52998224725"));
                            QTest::keyClick(d->edtCNPJ, Qt::Key_Tab);
                        }});
    m_etapas.push_back({QStringLiteral("cliente achado, Ctrl+Enter"),
                        [] {
                            auto* d = qobject_cast<sale::TfrmDlgEditarDadosConsumidor*>(
                                Modal(QStringLiteral("frmDlgEditarDadosConsumidor")));
                            return d && d->ClienteId() == 1;
                        },
                        [&credito] {
                            auto* d = static_cast<sale::TfrmDlgEditarDadosConsumidor*>(
                                Modal(QStringLiteral("frmDlgEditarDadosConsumidor")));
                            credito = d->edtVrCredito->text();
                            QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : d;
                            Depois([foco] { QTest::keyClick(foco, Qt::Key_Return, Qt::ControlModifier); });
                        }});
    m_etapas.push_back({QStringLiteral("Ctrl+F8 com o crédito"), [] { return TelaLivre() != nullptr; }, [] {
                            sale::TfrmVenda* t = TelaLivre();
                            QTest::keyClick(t, Qt::Key_F8, Qt::ControlModifier);
                            QTest::keyClicks(t, QStringLiteral("24,90"));
                            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                        }});
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    EXPECT_EQ(credito.toStdString(), "50,00");
    const QStringList notas = CommittedRows(QStringLiteral("select ID || '|' || ACODCLIENTE || '|' || ASTATUS from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    const QString id = notas[0].section(u'|', 0, 0);
    EXPECT_EQ(notas[0].section(u'|', 1, 1), QStringLiteral("1"));
    const QStringList usos = CommittedRows(QStringLiteral(
        "select ID || '|' || NOTA_ID || '|' || cast(cast(VALOR as numeric(15,2)) as varchar(20)) || '|' || "
        "cast(cast(VR_RESSARCIVEL as numeric(15,2)) as varchar(20)) from CREDITOS_LANC where VALOR < 0"));
    ASSERT_EQ(usos.size(), 1) << J(usos);
    const QString lancamento = usos[0].section(u'|', 0, 0);
    EXPECT_EQ(usos[0].section(u'|', 1), id + QStringLiteral("|-24.90|-20.00"));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select cast(cast(VR_SALDO as numeric(15,2)) as varchar(20)) || '|' || "
                                             "cast(cast(VR_RESSARCIVEL as numeric(15,2)) as varchar(20)) from CREDITOS"))),
              J({QStringLiteral("25.10|0.00")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)), "
                                             "CREDITO_LANC_ID from NOTAS_PGTOS"))),
              J({QStringLiteral("97|24.90|") + lancamento}))
        << relato;
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PAGAMENTO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)), "
                                             "CREDITO_LANC_ID from MOVCAIXA where NOTA_ID = %1").arg(id))),
              J({QStringLiteral("97|24.90|") + lancamento}));
}

// TEF switched on as a shop's IT person does. F7, at once, a brand and "&Ok >"
// (no terminal); the client approves the 24,90; F9 closes: both copies printed once, one
// confirmation, the payment row with the approval's NSU and network, the acquirer's title.
TEST_P(DiaCaixaCartaoTest, ATefCardSaleByKeysAtTheDemoTill)
{
    simulador_tef::SimuladorTef sim(QStringLiteral("acoes=aprovar\n"));
    QString botao;
    ASSERT_NO_FATAL_FAILURE(ArrozNoCartaoTef(sim, &botao));
    ValorDoCartao();
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(botao.toStdString(), "&Ok >");
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList notas = CommittedRows(QStringLiteral("select ID from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    const QStringList respostas = sim.Eventos(QStringLiteral("RESPOSTA"));
    ASSERT_EQ(respostas.size(), 1) << relato;
    const QString nsu = simulador_tef::Campo(respostas[0], QStringLiteral("nsu"));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)), NSU, "
                                             "REDE_ADQ, coalesce(POS_ID, 0) from NOTAS_PGTOS"))),
              J({QStringLiteral("02|24.90|%1|REDE TESTE|0").arg(nsu)}))
        << relato;
    // The approval confirmed once, its vouchers printed once on the till printer.
    ASSERT_TRUE(sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(sim.Eventos(QStringLiteral("CONFIRMADA")).size(), 1);
    EXPECT_TRUE(sim.Eventos(QStringLiteral("DESFEITA")).isEmpty());
    EXPECT_EQ(Impresso().count("VIA DO ESTABELECIMENTO"), 1) << Impresso().toStdString();
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("transacoes_tef.dat"))));
    // The acquirer's title: 24,90 less its 3,2 %, due in its 30 days moved off the weekend,
    // under the approval's network and numbers, which the TEF cancellation looks it up by.
    EXPECT_EQ(J(Titulos()), J({QStringLiteral("T|3|%1|24.10|%2|REDE TESTE|%3|A%4|VISA")
                                   .arg(notas[0], DiaUtil(30), nsu, nsu.right(5))}));
}

// The client refuses the first card request: its message is told, the display goes back to
// the card's prompt and the amount due, not the amount typed; the amount typed again is
// approved and F9 closes with that one approval.
TEST_P(DiaCaixaCartaoTest, ATefRefusalPutsTheCardPromptBackAndTheNextAmountIsApproved)
{
    simulador_tef::SimuladorTef sim(QStringLiteral("acoes=recusar,aprovar\n"));
    ASSERT_NO_FATAL_FAILURE(ArrozNoCartaoTef(sim));
    QStringList linhas;
    ValorRecusado(QStringLiteral("24,90"), linhas);
    ValorDoCartao();
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({QStringLiteral("mensagem: TRANSACAO NEGADA\n") + salecore::kMsgCartaoNaoAprovado}))
        << relato;
    EXPECT_EQ(J(linhas), J({QStringLiteral("Valor (CARTAO DE CREDITO): "), QStringLiteral("Restante: 24,90")}));
    EXPECT_EQ(sim.Eventos(QStringLiteral("RESPOSTA")).size(), 2) << relato;
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)) "
                                             "from NOTAS_PGTOS"))),
              J({QStringLiteral("02|24.90")}))
        << relato;
}

// The client acknowledges the card and then dies. While the card is awaited the screen goes on
// repainting under a window that says what is awaited and for how long; the keys the cashier
// types meanwhile (Ctrl+F4, F5, an amount, Enter), delivered as the window system delivers
// them, are swallowed; Esc gives the wait up at once: the cashier reads in Portuguese that the
// payment was not made, the sale stays open and cash pays it; nothing typed during the wait
// was acted on.
TEST_P(DiaCaixaCartaoTest, ATefClientThatDiesAfterItsAcknowledgementIsGivenUpWithEsc)
{
    simulador_tef::SimuladorTef sim(QStringLiteral("acoes=morrer\n"));
    ASSERT_NO_FATAL_FAILURE(ArrozNoCartaoTef(sim));
    ValorDoCartao();
    const auto janela = []() -> ui::TfrmDlgStatus* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* j = qobject_cast<ui::TfrmDlgStatus*>(w); j && j->isVisible())
                return j;
        return nullptr;
    };
    class Pinturas : public QObject
    {
    public:
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++n;
            return false;
        }
    };
    auto pinturas = std::make_shared<Pinturas>();
    QString texto;
    m_etapas.push_back({QStringLiteral("janela da espera pelo cartão"),
                        [janela] {
                            ui::TfrmDlgStatus* j = janela();
                            return j && j->Label1->text().startsWith(QStringLiteral("Aguardando resposta"));
                        },
                        [janela, pinturas, &texto] {
                            ui::TfrmDlgStatus* j = janela();
                            ASSERT_NE(j, nullptr);
                            texto = j->Label1->text();
                            shelltest::Retratar(*j, QStringLiteral("dia_caixa_espera_tef"));
                            sale::TfrmVenda* t = Tela();
                            t->installEventFilter(pinturas.get());
                            t->update();
                        }});
    m_etapas.push_back({QStringLiteral("tela repintada durante a espera"),
                        [janela, pinturas] { return pinturas->n > 0 && janela() && ui::TBloqueioEntrada::Bloqueada(); },
                        [pinturas] {
                            sale::TfrmVenda* t = Tela();
                            t->removeEventFilter(pinturas.get());
                            const auto postar = [t](int tecla, const QString& txt = {},
                                                    Qt::KeyboardModifiers mod = Qt::NoModifier) {
                                QCoreApplication::postEvent(t->windowHandle(),
                                                            new QKeyEvent(QEvent::KeyPress, tecla, mod, txt));
                                QCoreApplication::postEvent(t->windowHandle(),
                                                            new QKeyEvent(QEvent::KeyRelease, tecla, mod, txt));
                            };
                            postar(Qt::Key_F4, {}, Qt::ControlModifier);
                            postar(Qt::Key_F5);
                            postar(Qt::Key_7, QStringLiteral("7"));
                            postar(Qt::Key_Return, QStringLiteral("\r"));
                            postar(Qt::Key_Escape);
                        }});
    m_etapas.push_back({QStringLiteral("desistência dita, a venda aberta"),
                        [this, janela] {
                            return TelaLivre() && !janela() && !ui::TBloqueioEntrada::Bloqueada() &&
                                   !m_mensagens.isEmpty();
                        },
                        [] {}});
    PagarEmDinheiro(QStringLiteral("dinheiro depois da desistência"), QStringLiteral("24,90"), true,
                    QStringLiteral("24,90"));
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({QStringLiteral("mensagem: O gerenciador padrão não respondeu; o pagamento não foi feito.")}))
        << relato;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Aguardando resposta do gerenciador padrão \\(\\d+ s de 10 s\\)\\.\n"
                                                  "Esc: desistir de aguardar$"))
                    .match(texto)
                    .hasMatch())
        << texto.toStdString();
    // Cash alone paid the sale: no F5, no amount and no cancellation from the keys of the wait.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)) "
                                             "from NOTAS_PGTOS"))),
              J({QStringLiteral("00|24.90")}))
        << relato;
    EXPECT_EQ(sim.Eventos(QStringLiteral("PEDIDO")).filter(QStringLiteral("tipo=CRT")).size(), 1);
    EXPECT_EQ(sim.Eventos(QStringLiteral("MORRE")).size(), 1);
    // The request stays recorded, so an answer the client gives later is settled.
    EXPECT_TRUE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("transacoes_tef.dat"))));
}

} // namespace
