// A title received with a card typed from a standalone POS terminal, all by key events on a real
// database through the payment dialogs the program registers: the combo's card form, the value and
// Enter, the wizard walked (instalments, brand, terminal), the voucher typed; a second voucher
// that repeats the first one's NSU refused; cash for the rest and F9, which writes the card
// columns, the till movements and the acquirer's receivables.
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "../salecore/RecebimentoTituloFixture.h"
#include "payments/DadosPagamentoPOS.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/DlgObterDadosPagamentoPOS.h"
#include "sale/DlgPagamento.h"
#include "sale/DlgRecebimentoContas.h"
#include "sale/ServicosVenda.h"
#include "sale/TelaVenda.h"
#include "tests/TestUtil.h"
#include "tests/ui/ControlsTestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::WhenModal;
using sale::TfrmDlgPagamento;
using sale::TfrmDlgRecebimentoContas;
using sale::TfrmObterDadosPagamentoPOS;
using testutil::S;

// The card form "09" paid at once and typed from a terminal (no TEF), brands VISA and MASTER, the
// acquirer 900 with its account 60 and its MASTER rates (1,5 % at once, 2,5 % in 3), and two
// terminals of that acquirer; then the session and the sale library's services.
class RecebimentoPosTest : public RecebimentoTituloFixture
{
protected:
    void SetUp() override
    {
        RecebimentoTituloFixture::SetUp();
        if (HasFatalFailure())
            return;
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, CARTAO) values ('09', 'CARTAO NO POS', 21, 'T')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AAPELIDO, TIPO_CADASTRO) "
            "values (900, '01', 'ADM REDE TESTE', 'REDE TESTE', 'A')",
            "insert into CONTAS (ID, NOME, TIPO, ACODEMPRESA, CLIENTE_ID, SALDO) "
            "values (60, 'ADM REDE TESTE', 'C', '01', 900, 0)",
            "insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO, CODIGO_BANDEIRA) values (1, 1, 'VISA', '01')",
            "insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO, CODIGO_BANDEIRA) values (2, 2, 'MASTER', '02')",
            "insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID, INATIVO) values (6, 'POS CAIXA', 'SN-6', 900, 'F')",
            "insert into POS (ID, NOME, SERIAL, ADM_CARTAO_ID, INATIVO) values (7, 'POS BALCAO', 'SN123', 900, 'F')",
            "insert into CARTOES_PARCELAS (ID, CODIGO, DESCRICAO, ADM_ID, BANDEIRA_ID, DT_INI) "
            "values (1, 1, 'REDE MASTER', 900, 2, '2020-01-01')",
            "insert into CARTOES_PARCELAS_TX (ID, CARTOES_PARCELAS_ID, NUM_PARCELAS, TAXA) values (1, 1, 1, 1.5)",
            "insert into CARTOES_PARCELAS_TX (ID, CARTOES_PARCELAS_ID, NUM_PARCELAS, TAXA) values (2, 1, 3, 2.5)",
        });
        AbrirSessao();
        // The payment dialogs as the program registers them, over the fixture's stand-in.
        sale::RegistrarServicosVenda();
        Titulo(9, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
        data::Usuarios()->CarregarPermissoes();
    }

    void TearDown() override
    {
        core::RemoverServico(sale::kCriadorTelaVenda);
        core::RemoverServico(sale::kDlgPagamentoPrazo);
        RecebimentoTituloFixture::TearDown();
    }

    // Committed rows as other stations read them, the fields joined by "|" ("-" for Null).
    QStringList Gravadas(const QString& select) const
    {
        auto conexao = OpenOther();
        auto sessao = conexao->NewSession(data::kReadOnlyTransactionParams);
        sessao->StartTransaction();
        auto q = sessao->NewConsulta();
        q->GetSQL().SetText(select);
        q->Open();
        QStringList linhas;
        for (q->First(); !q->GetEof(); q->Next()) {
            QStringList campos;
            for (int i = 0; i < q->GetFields().Count(); ++i)
                campos << (q->GetFields()[i].IsNull() ? QStringLiteral("-") : q->GetFields()[i].AsString());
            linhas << campos.join(u'|');
        }
        q.reset();
        sessao->Commit();
        return linhas;
    }

    static void Mostrar(TfrmDlgRecebimentoContas& d)
    {
        d.show();
        QApplication::setActiveWindow(&d);
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    }

    static void Digitar(QWidget* campo, const QString& texto)
    {
        campo->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(campo))
            edit->selectAll();
        QTest::keyClicks(campo, texto);
    }

    static QWidget* Foco() { return QApplication::focusWidget(); }
    // A key where the focus is; none is a failure, not a crash of the run.
    static void Tecla(Qt::Key tecla)
    {
        if (QWidget* w = Foco())
            QTest::keyClick(w, tecla);
        else
            ADD_FAILURE() << "no focus for the key " << tecla;
    }
    static QString NomeFoco() { return Foco() ? Foco()->objectName() : QString(); }
    static QString Pagina(TfrmDlgPagamento* f) { return f->pgcPagamento->currentWidget()->objectName(); }

    // The form chosen in the combo by the arrow keys, the value typed and Enter.
    static void Lancar(TfrmDlgRecebimentoContas& d, const QString& forma, const QString& valor)
    {
        // The offscreen platform gives no window back its activation when a modal one closes.
        Mostrar(d);
        d.dlcbFormaPgto->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(d.dlcbFormaPgto, Qt::Key_Home);
        for (int i = 0; i < d.dlcbFormaPgto->count() && d.dlcbFormaPgto->currentText() != forma; ++i)
            QTest::keyClick(d.dlcbFormaPgto, Qt::Key_Down);
        ASSERT_EQ(S(d.dlcbFormaPgto->currentText()), S(forma));
        QTest::keyClick(d.dlcbFormaPgto, Qt::Key_Tab);
        ASSERT_EQ(Foco(), d.edtValor);
        d.edtValor->selectAll();
        QTest::keyClicks(d.edtValor, valor);
        QTest::keyClick(d.edtValor, Qt::Key_Return);
    }

    static QString Grade(TfrmDlgRecebimentoContas& d)
    {
        QStringList linhas;
        for (int i = 0; i < d.dbgLancamentos->rowCount(); ++i)
            linhas << d.dbgLancamentos->item(i, 0)->text() + u'=' + d.dbgLancamentos->item(i, 1)->text();
        return linhas.join(u'|') + u'|' + d.lblVrRestante->text() + u' ' + d.edtRestante->text();
    }
};

PDV_DB_BACKENDS(RecebimentoPosTest);

TEST_P(RecebimentoPosTest, OCartaoDoPosPorTeclasEGravadoComOComprovanteEACobrancaDaAdministradora)
{
    auto& mensagens = testutil::MensagensTeste();
    TfrmDlgRecebimentoContas d;
    Mostrar(d);
    d.edtDocumento->setFocus();
    QTest::keyClicks(d.edtDocumento, QStringLiteral("123"));
    QTest::keyClick(d.edtDocumento, Qt::Key_Return);
    QTest::keyClicks(d.edtDesdobramento, QStringLiteral("1"));
    QTest::keyClick(d.edtDesdobramento, Qt::Key_Return);
    ASSERT_EQ(S(d.edtVrAPagar->text()), "R$ 103,00"); // 100,00 with the fine 2,00 and the interest 1,00

    // ---- 1: the card in 3 instalments on the second terminal, the voucher for 60,00 of 103,00 ----
    QStringList passos, terminais;
    QString serial;
    mensagens.Limpar();
    mensagens.respostas = {true}; // the voucher's amount differs from the one asked: go on
    {
        WhenModal<TfrmDlgPagamento> assistente([&](TfrmDlgPagamento* f) {
            QApplication::setActiveWindow(f);
            // The combo's form is the one proposed: the wizard starts on the financing.
            passos << Pagina(f) + u'|' + NomeFoco();
            Tecla(Qt::Key_Down);
            passos << NomeFoco() + u'|' +
                          (f->radParceladoPelaAdm->isChecked() ? QStringLiteral("checked") : QStringLiteral("-"));
            Tecla(Qt::Key_Return);
            passos << Pagina(f) + u'|' + NomeFoco();
            Tecla(Qt::Key_Down);
            Tecla(Qt::Key_Down);
            passos << f->cboBandeiras->currentText();
            Tecla(Qt::Key_Return);
            passos << Pagina(f) + u'|' + NomeFoco();
            f->edtQtdeParcelas->selectAll();
            QTest::keyClicks(f->edtQtdeParcelas, QStringLiteral("3"));
            Tecla(Qt::Key_Return);
            passos << Pagina(f) + u'|' + NomeFoco();
            for (int i = 0; i < f->dbgPOS->model()->rowCount(); ++i)
                terminais << f->dbgPOS->model()->index(i, 0).data().toString();
            Tecla(Qt::Key_Down);
            Tecla(Qt::Key_Return);
        });
        WhenModal<TfrmObterDadosPagamentoPOS> comprovante([&](TfrmObterDadosPagamentoPOS* f) {
            QApplication::setActiveWindow(f);
            serial = f->edtSerialPos->text();
            passos << NomeFoco() + u'|' + f->edtValor->text();
            Digitar(f->edtNSU, QStringLiteral("778899"));
            Digitar(f->edtNumAut, QStringLiteral("AUT123"));
            Digitar(f->edtUltDigitos, QStringLiteral("4321"));
            Digitar(f->edtNomeProprietario, QStringLiteral("maria silva"));
            Digitar(f->edtValor, QStringLiteral("60,00"));
            // Back on the holder's name, where Enter confirms.
            f->edtNomeProprietario->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return);
        });
        Lancar(d, QStringLiteral("CARTAO NO POS"), QStringLiteral("103"));
        EXPECT_TRUE(assistente.ran);
        EXPECT_TRUE(comprovante.ran);
        EXPECT_FALSE(assistente.timedOut || comprovante.timedOut);
    }
    EXPECT_EQ(J(passos), J({"tbsTipoFinanciamento|radAVista", "radParceladoPelaAdm|checked",
                            "tbsBandeiras|cboBandeiras", "MASTER", "tbsParcelamento|edtQtdeParcelas", "tbsPOS|dbgPOS",
                            "edtNSU|103,00"}));
    EXPECT_EQ(J(terminais), J({"POS CAIXA", "POS BALCAO"}));
    EXPECT_EQ(S(serial), "SN123");
    EXPECT_EQ(S(mensagens.Textos().join(u'|')), S(payments::kPerguntaValorPOSDifere));
    // The grid and what remains go by the voucher's amount.
    EXPECT_EQ(S(Grade(d)), "CARTAO NO POS=60,00|Restante R$ 43,00");

    // ---- 2: a second voucher repeating the first one's NSU is refused; Esc leaves no payment ----
    passos.clear();
    mensagens.Limpar();
    {
        WhenModal<TfrmDlgPagamento> assistente([&](TfrmDlgPagamento* f) {
            QApplication::setActiveWindow(f);
            Tecla(Qt::Key_Return); // at once
            Tecla(Qt::Key_Down);
            Tecla(Qt::Key_Down);
            Tecla(Qt::Key_Return); // MASTER: paid at once, on to the terminal
            passos << Pagina(f) + u'|' + f->btnOk->Caption();
            Tecla(Qt::Key_Return);
        });
        WhenModal<TfrmObterDadosPagamentoPOS> comprovante([&](TfrmObterDadosPagamentoPOS* f) {
            QApplication::setActiveWindow(f);
            passos << f->edtSerialPos->text() + u'|' + f->edtValor->text();
            Digitar(f->edtNSU, QStringLiteral("778899"));
            Digitar(f->edtNumAut, QStringLiteral("AUT999"));
            Digitar(f->edtNomeProprietario, QStringLiteral("JOAO"));
            QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return);
            passos << NomeFoco() + u'|' + (f->isVisible() ? QStringLiteral("aberto") : QStringLiteral("fechado"));
            if (f->isVisible())
                Tecla(Qt::Key_Escape);
        });
        Lancar(d, QStringLiteral("CARTAO NO POS"), QStringLiteral("43"));
        EXPECT_TRUE(assistente.ran);
        EXPECT_TRUE(comprovante.ran);
        EXPECT_FALSE(assistente.timedOut || comprovante.timedOut);
    }
    EXPECT_EQ(J(passos), J({"tbsPOS|&Ok", "SN-6|43,00", "edtNSU|aberto"}));
    EXPECT_EQ(S(mensagens.Textos().join(u'|')), S(payments::kMsgNSURepetido));
    EXPECT_EQ(S(Grade(d)), "CARTAO NO POS=60,00|Restante R$ 43,00");
    EXPECT_EQ(d.Liquidacao().Pagamentos().Count(), 1);

    // ---- 3: cash for the rest and F9 ----
    Lancar(d, QStringLiteral("DINHEIRO"), QStringLiteral("43"));
    EXPECT_EQ(S(Grade(d)), "CARTAO NO POS=60,00|DINHEIRO=43,00|Restante R$ 0,00");
    mensagens.Limpar();
    ASSERT_EQ(Foco(), d.dlcbFormaPgto);
    Tecla(Qt::Key_F9);
    EXPECT_EQ(S(mensagens.Textos().join(u'|')), "");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), ui::mrOk);
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select STATUS from CONTASRECEBER where ID = 9"))), "B");

    // The card row carries the voucher, the acquirer, the brand, the terminal and the instalments.
    EXPECT_EQ(J(Gravadas(QStringLiteral("select cod_fp, valor, nsu, num_aut, rede_adq, nome_cartao, pos_id, qtd_parc, "
                                        "dig_fin_cartao, dono_cartao from caixa_sessao_rec_pgtos order by id"))),
              J({"09|60|778899|AUT123|ADM REDE TESTE|MASTER|7|3|4321|MARIA SILVA", "00|43|-|-|-|-|-|-|-|-"}));
    EXPECT_EQ(J(Gravadas(QStringLiteral("select m.cod_op, m.operacao, m.pagamento, m.nvalorrecebido, "
                                        "iif(m.recebimento_id = r.id, 'rec', '-') from movcaixa m "
                                        "left join caixa_sessao_rec r on (r.id = m.recebimento_id) "
                                        "where m.cod_op <> '01' order by m.id"))),
              J({"21|E|09|60|rec", "21|E|00|43|rec"}));
    // The acquirer's receivable: the electronic receipt at the rate of 3 instalments, the net
    // 58,50 in three titles of type "T" for the acquirer, and its account credited with it.
    EXPECT_EQ(J(Gravadas(QStringLiteral("select adm_id, tipo, nsu, num_aut, bandeira_id, vr_venda, perc_taxa_adm, "
                                        "vr_liq, num_parcelas, tipo_parcelamento, cliente_id from recbto_eletr"))),
              J({"900|CC|778899|AUT123|2|60|2,5|58,5|3|A|7"}));
    EXPECT_EQ(J(Gravadas(QStringLiteral("select c.cliente_id, c.desdobramento, c.valor_nominal, c.crt_nsu, "
                                        "c.crt_num_autz, c.crt_rede_adq, c.crt_nome_adm, c.status, "
                                        "iif(c.recbto_eletr_id = r.id, 'recbto', '-') from contasreceber c "
                                        "left join recbto_eletr r on (r.id = c.recbto_eletr_id) "
                                        "where c.tipo_doc = 'T' order by c.desdobramento"))),
              J({"900|1|19,5|778899|AUT123|ADM REDE TESTE|MASTER|A|recbto",
                 "900|2|19,5|778899|AUT123|ADM REDE TESTE|MASTER|A|recbto",
                 "900|3|19,5|778899|AUT123|ADM REDE TESTE|MASTER|A|recbto"}));
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select SALDO from CONTAS where ID = 60"))), "58,5");
}

} // namespace
