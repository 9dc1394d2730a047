// The POS voucher dialog by keys: what is refused (with the field it sends the operator
// back to), card data the database cannot store, the amount question, and the card data
// handed back on OK and on cancel.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "commerce/DocFiscal.h"
#include "payments/DadosPagamentoPOS.h"
#include "sale/DlgObterDadosPagamentoPOS.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/sale/TextoRecusadoTeste.h"
#include "tests/ui/ControlsTestUtil.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::WhenModal;
using sale::TfrmObterDadosPagamentoPOS;

void Digitar(QWidget* campo, const QString& texto)
{
    campo->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(campo))
        edit->selectAll();
    QTest::keyClicks(campo, texto);
}

// Enter on the holder's name, where Ok is the default button.
void EnterNoNome(TfrmObterDadosPagamentoPOS* f)
{
    f->edtNomeProprietario->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return);
}

TEST(DlgObterDadosPagamentoPOSTest, RefusesShortAndRepeatedNumbersThenAsksAboutTheAmount)
{
    commerce::TItemsPgto pagamentos;
    pagamentos.Adicionar(3, QStringLiteral("CARTAO"), 10, 1)
        ->SetDadosPgto(QStringLiteral("Transacao.NSU=11111\r\nTransacao.NumAut=AUT77\r\n"));
    auto& mensagens = testutil::MensagensTeste();
    mensagens.respostas = {false, true}; // the amount question: No, then Yes
    QStringList avisos;
    QString focoAposAviso;
    bool renderizado = false;
    WhenModal<TfrmObterDadosPagamentoPOS> acao([&](TfrmObterDadosPagamentoPOS* f) {
        QApplication::setActiveWindow(f);
        EXPECT_EQ(f->windowTitle(), TfrmObterDadosPagamentoPOS::kTitulo);
        EXPECT_EQ(f->edtSerialPos->text(), QStringLiteral("SN-5521"));
        EXPECT_TRUE(f->edtSerialPos->isReadOnly());
        const auto ok = [&] {
            EnterNoNome(f);
            avisos = mensagens.Textos();
            focoAposAviso = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        Digitar(f->edtNSU, QStringLiteral("1234"));
        Digitar(f->edtNumAut, QStringLiteral("AUT01"));
        ok();
        EXPECT_EQ(avisos.last(), payments::kMsgNSUInvalido);
        EXPECT_EQ(focoAposAviso, QStringLiteral("edtNSU"));
        Digitar(f->edtNSU, QStringLiteral("22222"));
        Digitar(f->edtNumAut, QStringLiteral("aut77")); // another case: still the same number
        ok();
        EXPECT_EQ(avisos.last(), payments::kMsgNumAutRepetido);
        EXPECT_EQ(focoAposAviso, QStringLiteral("edtNumAut"));
        Digitar(f->edtNumAut, QStringLiteral("AUT88"));
        Digitar(f->edtNomeProprietario, QStringLiteral("maria silva"));
        EXPECT_EQ(f->edtNomeProprietario->text(), QStringLiteral("MARIA SILVA"));
        Digitar(f->edtValor, QStringLiteral("40,00"));
        if (!renderizado) {
            QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
            EXPECT_TRUE(f->grab().save(QStringLiteral(PDV_RENDER_DIR "/dlg_obter_dados_pagamento_pos.png")));
            renderizado = true;
        }
        ok(); // the amount differs: No keeps the dialog on the amount
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(focoAposAviso, QStringLiteral("edtValor"));
        ok(); // Yes
    });
    core::IBundlePtr dados;
    EXPECT_TRUE(TfrmObterDadosPagamentoPOS::ObterDados(QStringLiteral("SN-5521"), 1, 42.30, dados, &pagamentos));
    EXPECT_TRUE(acao.ran);
    EXPECT_FALSE(acao.timedOut);
    ASSERT_TRUE(dados);
    EXPECT_EQ(dados->GetString(QStringLiteral("Pos.Serial")), QStringLiteral("SN-5521"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.NSU")), QStringLiteral("22222"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.NumAut")), QStringLiteral("AUT88"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Cartao.NomeProprietario")), QStringLiteral("MARIA SILVA"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.Valor")), QStringLiteral("40"));
    const auto todas = mensagens.Mensagens();
    int perguntas = 0;
    for (const auto& m : todas)
        if (m.pergunta) {
            ++perguntas;
            EXPECT_EQ(m.texto, payments::kPerguntaValorPOSDifere);
            EXPECT_EQ(m.titulo, payments::kTituloValorPOS);
        }
    EXPECT_EQ(perguntas, 2);
}

class DlgObterDadosPagamentoPOSBancoTest : public DataLayerFixture
{
};

PDV_DB_BACKENDS(DlgObterDadosPagamentoPOSBancoTest);

// On the till's connection: card data the database cannot store are refused by OK with the
// field named and the focus on it, everything else kept; corrected, OK hands them back.
TEST_P(DlgObterDadosPagamentoPOSBancoTest, CardDataTheDatabaseCannotStoreAreRefusedWhereTyped)
{
    StartGlobal();
    const TCasoTextoRecusado casos[] = {
        {"edtNomeProprietario", QStringLiteral("MARIA ☕"),
         RecusaDoCaractere("O nome do dono do cartão", "☕"), QStringLiteral("MARIA")},
        // The numbers' key filter takes ASCII letters and digits only; an input method's text
        // never goes through it.
        {"edtNSU", QStringLiteral("12345😀"), RecusaDoCaractere("O NSU", "😀"), QStringLiteral("12345")},
        {"edtNumAut", QStringLiteral("AUT99😀"),
         RecusaDoCaractere("O número de autorização", "😀"), QStringLiteral("AUT99")},
    };
    for (const TCasoTextoRecusado& c : casos) {
        SCOPED_TRACE(c.campo);
        auto& mensagens = testutil::MensagensTeste();
        mensagens.Limpar();
        QString aviso, foco;
        bool mantido = false;
        WhenModal<TfrmObterDadosPagamentoPOS> acao([&](TfrmObterDadosPagamentoPOS* f) {
            QApplication::setActiveWindow(f);
            Digitar(f->edtNSU, QStringLiteral("54321"));
            Digitar(f->edtNumAut, QStringLiteral("AUT55"));
            Digitar(f->edtNomeProprietario, QStringLiteral("ANA"));
            QLineEdit* campo = LinhaDoCampo(f, c.campo);
            campo->setFocus(Qt::OtherFocusReason);
            campo->selectAll();
            controls_test::Type(campo, c.ruim);
            EnterNoNome(f);
            aviso = mensagens.Textos().value(0);
            foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            mantido = f->isVisible() &&
                      (campo == f->edtNSU || f->edtNSU->text() == QStringLiteral("54321")) &&
                      (campo == f->edtNomeProprietario || f->edtNomeProprietario->text() == QStringLiteral("ANA"));
            campo->selectAll();
            controls_test::Type(campo, c.bom);
            EnterNoNome(f);
        });
        core::IBundlePtr dados;
        EXPECT_TRUE(TfrmObterDadosPagamentoPOS::ObterDados(QStringLiteral("SN-1"), 1, 42.30, dados, nullptr));
        EXPECT_TRUE(acao.ran);
        EXPECT_EQ(aviso, c.mensagem);
        EXPECT_EQ(foco, QString::fromLatin1(c.campo));
        EXPECT_TRUE(mantido);
        const QString chave = qstrcmp(c.campo, "edtNSU") == 0      ? QStringLiteral("Transacao.NSU")
                              : qstrcmp(c.campo, "edtNumAut") == 0 ? QStringLiteral("Transacao.NumAut")
                                                                    : QStringLiteral("Cartao.NomeProprietario");
        EXPECT_EQ(dados->GetString(chave), c.bom);
    }
}

// The voucher typed from where the dialog opens, each field's text then Enter. With the company's
// Enter-as-Tab on, Enter walks the fields and confirms on the holder's name (Ok is its default
// button) or from the amount, the last field; off, Enter in a field has no default button to
// reach and leaves the focus where it is.
TEST(DlgObterDadosPagamentoPOSTest, OpensOnTheNsuAndEnterWalksTheFieldsToConfirm)
{
    struct Caso
    {
        const char* nome;
        bool enterComoTab;
        int campos;           // fields typed, each followed by Enter
        const char* focos;    // the focus at opening and after each Enter that kept the dialog open
        bool confirmado;
    };
    const Caso casos[] = {
        {"confirmed on the holder's name", true, 4, "edtNSU edtNumAut edtUltDigitos edtNomeProprietario", true},
        {"confirmed from the amount", true, 5, "edtNSU edtNumAut edtUltDigitos edtNomeProprietario", true},
        {"Enter-as-Tab off", false, 1, "edtNSU edtNSU", false},
    };
    const QStringList textos{QStringLiteral("778899"), QStringLiteral("AUT123"), QStringLiteral("4321"),
                             QStringLiteral("maria"), QStringLiteral("24,90")};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        controls_test::EnterAsTabGuard enterComoTab(c.enterComoTab);
        QStringList focos;
        WhenModal<TfrmObterDadosPagamentoPOS> acao([&](TfrmObterDadosPagamentoPOS* f) {
            ASSERT_TRUE(controls_test::ShowActive(*f));
            const auto foco = [] { return QApplication::focusWidget(); };
            focos << foco()->objectName();
            for (int i = 0; i < c.campos && f->isVisible(); ++i) {
                if (auto* edit = qobject_cast<QLineEdit*>(foco()))
                    edit->selectAll();
                QTest::keyClicks(foco(), textos[i]);
                // To the amount, the holder's name is left by Tab: Enter there confirms.
                QTest::keyClick(foco(), i == 3 && c.campos == 5 ? Qt::Key_Tab : Qt::Key_Return);
                if (f->isVisible() && i < 3)
                    focos << foco()->objectName();
            }
            if (f->isVisible())
                f->done(ui::mrCancel);
        });
        core::IBundlePtr dados;
        EXPECT_EQ(TfrmObterDadosPagamentoPOS::ObterDados(QStringLiteral("SN-1"), 1, 24.90, dados, nullptr),
                  c.confirmado);
        EXPECT_FALSE(acao.timedOut);
        EXPECT_EQ(focos.join(u' '), QString::fromLatin1(c.focos));
        if (c.confirmado) {
            EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.NSU")), QStringLiteral("778899"));
            EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.NumAut")), QStringLiteral("AUT123"));
            EXPECT_EQ(dados->GetString(QStringLiteral("Cartao.UltimosQuatroDigitos")), QStringLiteral("4321"));
            EXPECT_EQ(dados->GetString(QStringLiteral("Cartao.NomeProprietario")), QStringLiteral("MARIA"));
        }
    }
}

TEST(DlgObterDadosPagamentoPOSTest, CancelLeavesNothingTypedNorAnAmount)
{
    WhenModal<TfrmObterDadosPagamentoPOS> acao([&](TfrmObterDadosPagamentoPOS* f) {
        QApplication::setActiveWindow(f);
        Digitar(f->edtNSU, QStringLiteral("12345"));
        QTest::keyClick(f->edtNSU, Qt::Key_Escape);
    });
    core::IBundlePtr dados = core::TBundle::Create();
    EXPECT_FALSE(TfrmObterDadosPagamentoPOS::ObterDados(QStringLiteral("SN-1"), 1, 10, dados, nullptr));
    EXPECT_TRUE(acao.ran);
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.NSU")), QString());
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.Valor")), QString());
    EXPECT_EQ(dados->GetString(QStringLiteral("Pos.Serial")), QStringLiteral("SN-1"));
}

} // namespace
