// The till's dialogs at the demo station, reached by keys through the program from the options
// menu and the sale screen: each opens with the focus on the field the operator types first
// (never on a button), pictured with that focus. An operator without the right to supplies and
// withdrawals gets the supervisor's password, which one Enter checks; the movement dialog
// proposes the account the till opens from, and Enter walks its fields and books from the
// last. F10 takes a registered CPF, Enter moves past the name it locks and Enter on the last
// field confirms.
#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"
#include "Retrato.h"
#include "sale/DlgEditarDadosConsumidor.h"
#include "ui/PasswordDialog.h"

namespace {

using namespace dia_caixa;

class DiaCaixaDialogosTest : public DiaCaixaFixture
{
protected:
    static QString NomeDoFoco(QWidget* janela)
    {
        QWidget* foco = QApplication::focusWidget();
        return foco && foco->window() == janela ? foco->objectName() : QStringLiteral("<fora da janela>");
    }

    // When `janela` shows: its focused control noted as "janela: control", its picture taken
    // (foco_<janela><sufixo>.png), then Esc.
    void OlharEFechar(const QString& janela, QStringList& focos, const QString& sufixo = QString())
    {
        m_janelasEsperadas << janela;
        m_etapas.push_back({QStringLiteral("foco de ") + janela, [janela] { return Modal(janela) != nullptr; },
                            [janela, sufixo, &focos] {
                                QWidget* d = Modal(janela);
                                focos << janela + QStringLiteral(": ") + NomeDoFoco(d);
                                shelltest::Retratar(*d, QStringLiteral("foco_") + janela + sufixo);
                                QWidget* foco = QApplication::focusWidget();
                                Depois([foco, d] { QTest::keyClick(foco ? foco : d, Qt::Key_Escape); });
                            }});
    }

    // A key on the free sale screen, once `pronto` holds there.
    void TeclaNaTela(const QString& nome, Qt::Key tecla, Qt::KeyboardModifiers mods,
                     std::function<bool(sale::TfrmVenda*)> pronto)
    {
        m_etapas.push_back({nome,
                            [pronto] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && pronto(t);
                            },
                            [tecla, mods] {
                                sale::TfrmVenda* t = TelaLivre();
                                Depois([t, tecla, mods] { QTest::keyClick(t, tecla, mods); });
                            }});
    }

    // The supervisor's password typed where the prompt puts the focus, then one Enter.
    void SenhaDoSupervisor(QStringList& rastro)
    {
        m_janelasEsperadas << QStringLiteral("frmSenha");
        m_etapas.push_back({QStringLiteral("senha do supervisor"),
                            [] { return Modal(QStringLiteral("frmSenha")) != nullptr; }, [&rastro] {
                                QWidget* d = Modal(QStringLiteral("frmSenha"));
                                rastro << QStringLiteral("senha: ") + NomeDoFoco(d);
                                shelltest::Retratar(*d, QStringLiteral("foco_frmSenha"));
                                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234"));
                                QWidget* foco = QApplication::focusWidget();
                                Depois([foco] { QTest::keyClick(foco, Qt::Key_Return); });
                            }});
    }

    // The movement dialog typed from its focus: the amount, Enter, Enter past the account it
    // proposes, the reason, Enter. The proposed account and each focus go to `rastro`.
    void MovimentoPeloFoco(const QString& valor, const QString& motivo, QStringList& rastro)
    {
        m_etapas.push_back(
            {QStringLiteral("movimento pelo foco"), [] { return Modal(QStringLiteral("frmDlgMovimentCx")) != nullptr; },
             [valor, motivo, &rastro] {
                 auto* f = static_cast<shell::TfrmDlgMovimentCx*>(Modal(QStringLiteral("frmDlgMovimentCx")));
                 rastro << QStringLiteral("conta: ") + f->dlcbContas->currentText();
                 rastro << QStringLiteral("movimento: ") + NomeDoFoco(f);
                 QTest::keyClicks(QApplication::focusWidget(), valor);
                 for (int i = 0; i < 2; ++i) {
                     QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                     rastro << QStringLiteral("Enter: ") + NomeDoFoco(f);
                 }
                 QTest::keyClicks(QApplication::focusWidget(), motivo);
                 QWidget* foco = QApplication::focusWidget();
                 Depois([foco] { QTest::keyClick(foco, Qt::Key_Return); });
             }});
        m_etapas.push_back({QStringLiteral("volta ao menu depois do movimento"),
                            [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [] {}});
    }
};

PDV_DB_BACKENDS(DiaCaixaDialogosTest);

bool SemVenda(sale::TfrmVenda* t)
{
    return !t->DocumentoAberto();
}

bool ComOArroz(sale::TfrmVenda* t)
{
    return t->DocumentoAberto() && t->findChild<QLabel*>(QStringLiteral("lblTotalAPagar"))->text() == QStringLiteral("24,90");
}

// Every dialog the supervisor reaches from the menu and the sale screen, opened and left with Esc.
TEST_P(DiaCaixaDialogosTest, EveryTillDialogOpensOnTheFieldToType)
{
    Estacao();
    Entrar();
    QStringList focos;
    AbrirMenu();
    DigitarComando(1);
    m_etapas.push_back({QStringLiteral("abertura pelo foco"),
                        [] { return Modal(QStringLiteral("frmDlgAbreFechaCx")) != nullptr; }, [&focos] {
                            QWidget* d = Modal(QStringLiteral("frmDlgAbreFechaCx"));
                            focos << QStringLiteral("frmDlgAbreFechaCx: ") + NomeDoFoco(d);
                            shelltest::Retratar(*d, QStringLiteral("foco_frmDlgAbreFechaCx"));
                            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("100"));
                            QWidget* foco = QApplication::focusWidget();
                            Depois([foco] { QTest::keyClick(foco, Qt::Key_Return); });
                        }});
    DigitarComando(3);
    OlharEFechar(QStringLiteral("frmDlgMovimentCx"), focos, QStringLiteral("_suprimento"));
    DigitarComando(4);
    OlharEFechar(QStringLiteral("frmDlgMovimentCx"), focos, QStringLiteral("_sangria"));
    DigitarComando(13);
    OlharEFechar(QStringLiteral("frmDlgLanDespesas"), focos);
    DigitarComando(94);
    OlharEFechar(QStringLiteral("frmDlgAutorizacaoCaixa"), focos);
    DigitarComando(95);
    OlharEFechar(QStringLiteral("frmDlgEntSaiOperador"), focos);
    DigitarComando(99);
    OlharEFechar(QStringLiteral("frmDlgConfigInicialCaixa"), focos);
    FecharMenu();

    TeclaNaTela(QStringLiteral("Ctrl+T"), Qt::Key_T, Qt::ControlModifier, SemVenda);
    OlharEFechar(QStringLiteral("frmDlgSelecionaTabelaPrecos"), focos);
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    TeclaNaTela(QStringLiteral("F10"), Qt::Key_F10, Qt::NoModifier, ComOArroz);
    OlharEFechar(QStringLiteral("frmDlgEditarDadosConsumidor"), focos);
    TeclaNaTela(QStringLiteral("Alt+E"), Qt::Key_E, Qt::AltModifier, ComOArroz);
    OlharEFechar(QStringLiteral("frmDlgDadosDaEntrega"), focos);
    TeclaNaTela(QStringLiteral("Alt+V"), Qt::Key_V, Qt::AltModifier, ComOArroz);
    OlharEFechar(QStringLiteral("frmDlgEscolheVendedor"), focos);
    TeclaNaTela(QStringLiteral("F12"), Qt::Key_F12, Qt::NoModifier, ComOArroz);
    OlharEFechar(QStringLiteral("frmDlgAbreCheques"), focos);
    TeclaNaTela(QStringLiteral("F7"), Qt::Key_F7, Qt::NoModifier, ComOArroz);
    OlharEFechar(QStringLiteral("frmDlgPagamento"), focos);
    PagarEmDinheiro(QStringLiteral("pago em dinheiro"), QStringLiteral("24,90"), true, QStringLiteral("30"));
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(focos),
              J({QStringLiteral("frmDlgAbreFechaCx: edtValor"), QStringLiteral("frmDlgMovimentCx: edtValorMov"),
                 QStringLiteral("frmDlgMovimentCx: edtValorMov"), QStringLiteral("frmDlgLanDespesas: edtValor"),
                 QStringLiteral("frmDlgAutorizacaoCaixa: edtCodigo"),
                 QStringLiteral("frmDlgEntSaiOperador: edtCodOperador"),
                 QStringLiteral("frmDlgConfigInicialCaixa: rbModoNFCe"),
                 QStringLiteral("frmDlgSelecionaTabelaPrecos: cboTabelaPrecos"),
                 QStringLiteral("frmDlgEditarDadosConsumidor: edtCNPJ"),
                 QStringLiteral("frmDlgDadosDaEntrega: edtCodEntregador"),
                 QStringLiteral("frmDlgEscolheVendedor: edtCodigo"), QStringLiteral("frmDlgAbreCheques: grdCheques"),
                 QStringLiteral("frmDlgPagamento: radAVista")}))
        << relato;
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
}

// The operator, without the right to supplies and withdrawals, opens the till and asks for
// both: the supervisor's password and one Enter let each through; the dialog proposes the cash
// account the till opened from, the amount typed where the focus is, Enter past the account,
// the reason, Enter books it.
TEST_P(DiaCaixaDialogosTest, AnOperatorsSupplyAndWithdrawalTakeOneEnterOnThePasswordAndTheProposedAccount)
{
    Estacao();
    Entrar(QStringLiteral("021111"));
    AbrirCaixa();
    QStringList rastro;
    AbrirMenu();
    DigitarComando(3);
    SenhaDoSupervisor(rastro);
    MovimentoPeloFoco(QStringLiteral("30"), QStringLiteral("TROCO"), rastro);
    DigitarComando(4);
    SenhaDoSupervisor(rastro);
    MovimentoPeloFoco(QStringLiteral("20"), QStringLiteral("DEPOSITO"), rastro);
    FecharMenu();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList umMovimento{QStringLiteral("senha: edtSenha"), QStringLiteral("conta: CAIXA GERAL"),
                                  QStringLiteral("movimento: edtValorMov"), QStringLiteral("Enter: dlcbContas"),
                                  QStringLiteral("Enter: edtMotivo")};
    EXPECT_EQ(J(rastro), J(umMovimento + umMovimento));
    EXPECT_EQ(J(CommittedRows("select COD_OP, PAGAMENTO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)), "
                              "DESCRICAO from MOVCAIXA where COD_OP in ('49', '50') order by ID")),
              J({QStringLiteral("49|00|30.00|TROCO"), QStringLiteral("50|00|20.00|DEPOSITO")}))
        << relato;
    EXPECT_EQ(J(CommittedRows("select c.NOME, cast(h.VALOR as varchar(20)) from HISTORICOCONTAS h join CONTAS c on "
                              "c.ID = h.CONTA_ID where h.DESCRICAO starting with 'S' order by h.ID")),
              J({QStringLiteral("CAIXA GERAL|-30.00"), QStringLiteral("CAIXA GERAL|20.00")}))
        << "both from and into the account proposed";
}

// F10 on a sale: the registered CPF typed where the dialog opens, Enter moves past the name and
// address it locks to the last field still open, Enter there confirms; the sale is hers.
TEST_P(DiaCaixaDialogosTest, F10TakesARegisteredCpfWithEnterAndConfirmsFromTheLastField)
{
    Estacao();
    m_janelasEsperadas << QStringLiteral("frmDlgEditarDadosConsumidor");
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    TeclaNaTela(QStringLiteral("F10"), Qt::Key_F10, Qt::NoModifier, ComOArroz);
    QStringList rastro;
    m_etapas.push_back({QStringLiteral("CPF e Enter"),
                        [] { return Modal(QStringLiteral("frmDlgEditarDadosConsumidor")) != nullptr; }, [&rastro] {
                            QWidget* d = Modal(QStringLiteral("frmDlgEditarDadosConsumidor"));
                            rastro << NomeDoFoco(d);
                            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("52998224725"));
                            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                            rastro << NomeDoFoco(d);
                            shelltest::Retratar(*d, QStringLiteral("foco_consumidor_cadastrado"));
                            QWidget* foco = QApplication::focusWidget();
                            Depois([foco] { QTest::keyClick(foco, Qt::Key_Return); });
                        }});
    PagarEmDinheiro(QStringLiteral("pago em dinheiro"), QStringLiteral("24,90"), true, QStringLiteral("30"));
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    EXPECT_EQ(J(rastro), J({QStringLiteral("edtCNPJ"), QStringLiteral("chkInformarCPFCupom")}));
    EXPECT_EQ(J(CommittedRows("select ACODCLIENTE, ACGC, ANOMECLIENTE from NOTAS")),
              J({QStringLiteral("1|52998224725|MARIA DA SILVA")}))
        << relato;
}

} // namespace
