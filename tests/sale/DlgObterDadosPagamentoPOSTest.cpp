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
            QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return);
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
            QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return);
            aviso = mensagens.Textos().value(0);
            foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            mantido = f->isVisible() &&
                      (campo == f->edtNSU || f->edtNSU->text() == QStringLiteral("54321")) &&
                      (campo == f->edtNomeProprietario || f->edtNomeProprietario->text() == QStringLiteral("ANA"));
            campo->selectAll();
            controls_test::Type(campo, c.bom);
            QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return);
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
