// A whole day at a demo station in emulator mode, driven only by keys through the real
// program: the login, the till opened from the options menu, a sale paid in cash and closed,
// a supply, a withdrawal, an expense, the till closed, the program left. Then what the shop's
// IT person would look at: the till session, its movements, the expense, the sale and the
// receipts in the station's file printer. A second day brings the demo order into a sale and
// closes it; a third keys a delivery sale and looks at its stored and printed voucher; another
// scans the next customer's product during the closing's pause. Every message of the run is
// collected; a stage that does not come fails with its name and the run is wound down, never
// left hanging.
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"

namespace {

using namespace dia_caixa;

class DiaCaixaTest : public DiaCaixaFixture
{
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

// The closing's real pause after F9: the next customer's rice, scanned while the pause runs,
// becomes the next sale once its screen is ready, and that sale is paid and closed by keys.
TEST_P(DiaCaixaTest, TheNextCustomersScanDuringTheClosingsPauseOpensTheNextSale)
{
    Estacao();
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("primeira venda: arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("primeira venda paga"), QStringLiteral("24,90"), true, QStringLiteral("30"));
    m_etapas.push_back({QStringLiteral("F9 com a pausa final de verdade"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->findChild<QLabel*>(QStringLiteral("lblAvisos"))->text() ==
                                            QStringLiteral("Aguardando Fechamento (F9)");
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            t->Fechamento().SetPausaFinal(1000);
                            Depois([t] { QTest::keyClick(t, Qt::Key_F9); });
                        }});
    // The stages are over (no busy cursor) and the sale not yet let go: the pause.
    m_etapas.push_back({QStringLiteral("arroz do próximo cliente lido durante a pausa"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->Controlador().Operacao() == salecore::TOperacao::opFechandoCupom &&
                                   !QApplication::overrideCursor();
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            QTest::keyClicks(t, kCodigoArroz);
                            QTest::keyClick(t, Qt::Key_Return);
                        }});
    PagarEmDinheiro(QStringLiteral("segunda venda aberta pela leitura e paga"), QStringLiteral("24,90"), true,
                    QStringLiteral("25"));
    FecharVendaComF9(QStringLiteral("segunda venda: "));
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    // Two sales of one rice each: the scan during the pause went to the second alone.
    const QString arroz = QStringLiteral("|") + kCodigoArroz + QStringLiteral("|24.90");
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select p.ACODBARRAS, cast(cast(n.NTOTAL as numeric(15,2)) as varchar(20)) from NOTAS n "
                  "join NOTAS_ITEMS i on i.NOTA_ID = n.ID join PRODUTOS p on p.ACODPRODUTO = i.ACODPRODUTO "
                  "and p.ACODEMPRESA = '01' order by n.ID, i.ID"))
                  .replaceInStrings(QRegularExpression(QStringLiteral("^")), QStringLiteral("|"))),
              J({arroz, arroz}))
        << relato;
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
