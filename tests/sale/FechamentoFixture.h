#pragma once
// A sale screen ready to close sales on the store of VendaFixture: the screen's till with the
// store's protected prompts and till movements, the screen made and shown at 1024x768, its keys
// and labels, and its messages sorted as the screen shows them.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "sale/FrmVenda.h"
#include "tests/sale/CaixaComProdutos.h"
#include "tests/sale/MensagensTelaVenda.h"
#include "tests/salecore/VendaFixture.h"

class CaixaFechamento : public CaixaComProdutos
{
public:
    salecore::IAutorizadorVenda* Autorizador() override { return &autorizador; }
    AutorizadorTeste autorizador;
    salecore::ICaixaMovimentosVenda* MovimentosCaixa() override { return &movimentos; }
    void AdicionarRomaneioPendente(int notaId, const core::DateTime&) override { romaneios << notaId; }
    salecore::TCaixaMovimentosVenda movimentos;
    QList<int> romaneios;
};

class FechamentoFixture : public VendaFixture<CaixaFechamento>
{
protected:
    void TearDown() override
    {
        m_form.reset();
        VendaFixture<CaixaFechamento>::TearDown();
    }

    sale::TfrmVenda& Criar()
    {
        m_form = std::make_unique<sale::TfrmVenda>(m_caixa);
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        // Yes to everything but a retry, which would ask again for ever.
        testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador& m) {
            m_perguntas << m.texto;
            return !m.texto.contains(QStringLiteral("tentar novamente"));
        };
        m_form->show();
        m_form->setWindowState(Qt::WindowNoState);
        m_form->resize(1024, 768);
        QApplication::processEvents();
        m_form->InicializarPdv();
        m_form->Fechamento().SetPausaFinal(0);
        return *m_form;
    }

    void Tecla(int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QTest::keyClick(m_form.get(), Qt::Key(tecla), mod);
    }
    void Digitar(const QString& texto)
    {
        QTest::keyClicks(m_form.get(), texto);
        Tecla(Qt::Key_Return);
    }
    // One "12" item (42,30) paid with 50,00 cash, waiting for F9.
    void VendaPaga(const QString& pago = QStringLiteral("50"))
    {
        Digitar(QStringLiteral("12"));
        Tecla(Qt::Key_F5);
        Digitar(pago);
    }
    QString Texto(const char* nome) const
    {
        auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(nome));
        return label ? label->text() : QString();
    }
    // The product codes of the sale on the screen, in order.
    QStringList Codigos() const
    {
        QStringList codigos;
        const commerce::TDFItems& itens = m_form->Venda().Itens();
        for (int i = 0; i < itens.Count(); ++i)
            codigos << itens.GetItem(i)->GetCodigo().trimmed();
        return codigos;
    }

    std::unique_ptr<sale::TfrmVenda> m_form;
    QStringList m_erros, m_mensagens, m_perguntas;
    TMensagensTelaVenda m_saidaTela{m_erros, m_mensagens, true};
};
