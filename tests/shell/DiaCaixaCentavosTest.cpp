// A day at the demo till by keys whose amounts do not add up in binary: the beans at a price
// of five decimals (1,23456) sold three at a time, the rice, part in cash and the rest by a
// POS card, a supply of 30,33, a withdrawal of 20,17, the till closed. The beans' line says
// the same total on the screen, in the on-screen receipt, in the stored line, in the printed
// picking list and in the sum; and every amount the day stored, in whatever table, is a
// whole number of cents.
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"
#include "sale/CupomFiscal.h"
#include "sale/DlgObterDadosPagamentoPOS.h"
#include "sale/DlgPagamento.h"
#include "ui/zvButton.h"

namespace {

using namespace dia_caixa;

// The beans of the demo, priced at 1,23456 by the test.
const QString kCodigoFeijao = QStringLiteral("7896000000026");

// Columns that keep more than cents by nature: prices, quantities, weights, percentages,
// rates, factors, stock, and the approximate taxes of the lines and their sums, kept as
// computed.
bool NaoEhDinheiro(const QString& coluna)
{
    static const QRegularExpression kPadrao(QStringLiteral(
        "^(N?PERC|PERCENTUAL|ALIQ|N?PRECO|VALORUNIT|N?QTDE|QUANT|N?PESO|N?FATOR|MVA$|NUNID_TRANS$|AEMBALAGEM$|"
        "N?ESTOQ|ESTOQUEATUAL$|NCOMIS|TAXA$|NLUCRO|NICMS|NIPI|NISS|NIOF$|NJUROSMORA$|NMAIORDESC|NDESCONTO_MAX$|"
        "NDESCCONV$|MEDIA$|VOLUME$|BASE_CALCULO_PRECO$|NPONTORESSUP$|NAGREGADO$|DESC_(INI|FIN|MAX)|"
        "VR_IMP_(FED|EST|MUN)$|VR_TOT_IMP)"));
    return kPadrao.match(coluna).hasMatch();
}

class DiaCaixaCentavosTest : public DiaCaixaFixture
{
protected:
    // The payment-form wizard when it shows the page.
    static sale::TfrmDlgPagamento* Pagina(QWidget* sale::TfrmDlgPagamento::*pagina)
    {
        auto* f = qobject_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
        return f && f->pgcPagamento->currentWidget() == f->*pagina ? f : nullptr;
    }

    static QString Rotulo(sale::TfrmVenda* t, const char* nome)
    {
        return t->findChild<QLabel*>(QLatin1String(nome))->text();
    }

    // Every floating column of the database's own tables, as "TABLE.COLUMN", that holds a
    // value which is not a whole number of cents, read as the double the column stores; the
    // columns that are no amount of money left out.
    QStringList ValoresForaDosCentavos() const
    {
        const QStringList colunas = CommittedRows(QStringLiteral(
            "select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf "
            "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
            "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and r.RDB$VIEW_BLR is null and f.RDB$FIELD_TYPE in (10, 27) "
            "order by 1, 2"));
        EXPECT_GT(colunas.size(), 100);
        QStringList fora;
        auto conexao = OpenOther();
        auto sessao = conexao->NewSession(data::kReadOnlyTransactionParams);
        sessao->StartTransaction();
        auto consulta = sessao->NewConsulta();
        for (const QString& linha : colunas) {
            const QString tabela = linha.section(u'|', 0, 0);
            const QString coluna = linha.section(u'|', 1, 1);
            if (NaoEhDinheiro(coluna))
                continue;
            consulta->Close();
            consulta->GetSQL().SetText(
                QStringLiteral("select %2 from %1 where %2 is not null").arg(tabela, coluna));
            consulta->Open();
            for (; !consulta->GetEof(); consulta->Next()) {
                const double v = consulta->GetFields()[0].AsFloat();
                // The double nearest the amount in cents, and nothing else.
                if (v != std::nearbyint(v * 100) / 100) {
                    fora << QStringLiteral("%1.%2=%3").arg(tabela, coluna, QString::number(v, 'g', QLocale::FloatingPointShortest));
                    break;
                }
            }
        }
        consulta.reset();
        sessao->Commit();
        return fora;
    }
};

PDV_DB_BACKENDS(DiaCaixaCentavosTest);

TEST_P(DiaCaixaCentavosTest, AFiveDecimalPriceAndOddCentsStoreWholeCentsEverywhere)
{
    Estacao();
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    const QStringList antes = ValoresForaDosCentavos();
    EXPECT_EQ(J(antes), J({})) << "the demo itself stores whole cents";
    ExecCommitted(QStringLiteral(
        "update PRODUTOS set NPRECOVENDA = 1.23456, NPRECOVENDALIQ = 1.23456, NPRECO_A = 1.23456, "
        "NPRECO_B = 1.23456, NPRECOATACADO_AP = 1.23456, NPRECOATACADO_AV = 1.23456 where ACODBARRAS = '%1'")
                      .arg(kCodigoFeijao));
    Entrar();
    AbrirCaixa();

    // Three beans: the screen's line, the on-screen receipt's line and the sale's total.
    QString linhaTela;
    QStringList cupom;
    QString totalFeijao;
    RegistrarCodigo(QStringLiteral("três feijões"), QStringLiteral("3*") + kCodigoFeijao);
    m_etapas.push_back({QStringLiteral("feijões vendidos, arroz digitado"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->DocumentoAberto() && Rotulo(t, "lblVolumes") == QStringLiteral("1");
                        },
                        [&] {
                            sale::TfrmVenda* t = TelaLivre();
                            linhaTela = Rotulo(t, "lblLinha2");
                            cupom = t->findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"))->Linhas();
                            totalFeijao = Rotulo(t, "lblTotalAPagar");
                            QTest::keyClicks(t, kCodigoArroz);
                            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                        }});
    // 3,69 + 24,90: 10,00 in cash, the rest by the POS card.
    PagarEmDinheiro(QStringLiteral("parte em dinheiro"), QStringLiteral("28,59"), true, QStringLiteral("10"));
    m_etapas.push_back({QStringLiteral("F7 com o restante"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && Rotulo(t, "lblRestante") == QStringLiteral("18,59");
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            Depois([t] { QTest::keyClick(t, Qt::Key_F7); });
                        }});
    m_etapas.push_back({QStringLiteral("assistente: à vista"),
                        [] { return Pagina(&sale::TfrmDlgPagamento::tbsTipoFinanciamento) != nullptr; },
                        [] {
                            auto* f = Pagina(&sale::TfrmDlgPagamento::tbsTipoFinanciamento);
                            Depois([f] { QTest::keyClick(f->radAVista, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("assistente: bandeira"),
                        [] { return Pagina(&sale::TfrmDlgPagamento::tbsBandeiras) != nullptr; },
                        [] {
                            auto* f = Pagina(&sale::TfrmDlgPagamento::tbsBandeiras);
                            f->cboBandeiras->setFocus();
                            QTest::keyClick(f->cboBandeiras, Qt::Key_Down);
                            Depois([f] { QTest::keyClick(f->cboBandeiras, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("assistente: POS"),
                        [] { return Pagina(&sale::TfrmDlgPagamento::tbsPOS) != nullptr; },
                        [] {
                            auto* f = Pagina(&sale::TfrmDlgPagamento::tbsPOS);
                            Depois([f] { QTest::keyClick(f->dbgPOS, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("valor do cartão"), [] { return TelaLivre() != nullptr; }, [] {
                            sale::TfrmVenda* t = TelaLivre();
                            QTest::keyClicks(t, QStringLiteral("18,59"));
                            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("comprovante do POS"),
                        [] { return Modal(QStringLiteral("frmObterDadosPagamentoPOS")) != nullptr; },
                        [] {
                            auto* f = static_cast<sale::TfrmObterDadosPagamentoPOS*>(
                                Modal(QStringLiteral("frmObterDadosPagamentoPOS")));
                            Digitar(f->edtNSU, QStringLiteral("445566"));
                            Digitar(f->edtNumAut, QStringLiteral("AUT777"));
                            Digitar(f->edtNomeProprietario, QStringLiteral("JOANA"));
                            Depois([f] { QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return); });
                        }});
    FecharVendaComF9();

    // A supply of 30,33 and a withdrawal of 20,17 in cash.
    AcaoDoMenu(3, QStringLiteral("frmDlgMovimentCx"), [](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgMovimentCx*>(w);
        Digitar(f->edtValorMov, QStringLiteral("30,33"));
        Escolher(f->dlcbContas, QStringLiteral("CAIXA"));
        Digitar(f->edtMotivo, QStringLiteral("TROCO"));
        Depois([f] { QTest::keyClick(f->edtMotivo, Qt::Key_Return); });
    });
    ComandoNoMenu(4, QStringLiteral("frmDlgMovimentCx"), [](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgMovimentCx*>(w);
        Digitar(f->edtValorMov, QStringLiteral("20,17"));
        Escolher(f->dlcbContas, QStringLiteral("BANCO"));
        Digitar(f->edtMotivo, QStringLiteral("DEPOSITO"));
        Depois([f] { QTest::keyClick(f->edtMotivo, Qt::Key_Return); });
    });
    // Closed with what the drawer holds: 100 + 10 + 30,33 - 20,17.
    double gaveta = -1;
    ComandoNoMenu(5, QStringLiteral("frmDlgAbreFechaCx"), [&gaveta](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgAbreFechaCx*>(w);
        gaveta = salecore::Caixa().GetSaldoDinheiro();
        Escolher(f->dlcbContas, QStringLiteral("CAIXA"));
        Digitar(f->edtValor, QStringLiteral("120,16"));
        Depois([f] { QTest::keyClick(f->edtValor, Qt::Key_Return); });
    });
    FecharMenu();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({QStringLiteral("pergunta: ") + core::Format(shell::kPerguntaCuponsPendentes, 1)}))
        << relato;
    EXPECT_DOUBLE_EQ(gaveta, 120.16);

    // The beans' line: 1,23 (the price the sale keeps) times 3 is 3,69 on the screen, in the
    // on-screen receipt, in the sale's total, in the stored line and on the picking list.
    EXPECT_EQ(linhaTela, QStringLiteral("3,000 UN  x  1,23  =   3,69"));
    ASSERT_GE(cupom.size(), 2);
    EXPECT_TRUE(cupom.last().trimmed().endsWith(QStringLiteral("3,69"))) << J(cupom);
    EXPECT_EQ(totalFeijao, QStringLiteral("3,69"));
    const QStringList notas = CommittedRows(QStringLiteral(
        "select ID, cast(cast(NTOTAL as numeric(15,2)) as varchar(20)) from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    EXPECT_EQ(notas[0].section(u'|', 1), QStringLiteral("28.59"));
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select i.ITEM_ID, cast(cast(i.NSUBTOTAL as numeric(15,2)) as varchar(20)), "
                  "cast(cast(i.NVALORLIQUIDO as numeric(15,2)) as varchar(20)), "
                  "cast(cast(i.VR_LIQ as numeric(15,2)) as varchar(20)) from NOTAS_ITEMS i order by i.ITEM_ID"))),
              J({QStringLiteral("1|3.69|3.69|3.69"), QStringLiteral("2|24.90|24.90|24.90")}));
    const QStringList romaneios = Romaneios();
    ASSERT_EQ(romaneios.size(), 1) << Impresso().toStdString();
    for (const char* padrao : {"3,000 UN +1,23 +3,69", "1,000 UN +24,90 +24,90", "TOTAL R\\$: +28,59"})
        EXPECT_TRUE(romaneios[0].contains(QRegularExpression(QString::fromLatin1(padrao))))
            << padrao << "\n" << romaneios[0].toStdString();
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)) from NOTAS_PGTOS order by PGTO_ID"))),
              J({QStringLiteral("00|10.00"), QStringLiteral("02|18.59")}));

    // Every amount the day stored is a whole number of cents, in every table it wrote.
    EXPECT_EQ(J(ValoresForaDosCentavos()), J({})) << relato;
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select cast(cast(VR_VENDA_BRUTA as numeric(15,2)) as varchar(20)), "
                  "cast(cast(VR_SUPRIMENTOS as numeric(15,2)) as varchar(20)), "
                  "cast(cast(VR_SANGRIAS as numeric(15,2)) as varchar(20)), "
                  "cast(cast(VR_FECHAMENTO as numeric(15,2)) as varchar(20)) from CAIXA"))),
              J({QStringLiteral("28.59|130.33|20.17|120.16")}));
}

} // namespace
