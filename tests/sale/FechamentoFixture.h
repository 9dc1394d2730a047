#pragma once
// A sale screen ready to close sales on a real database: company "01" (NFC-e series 1,
// homologation), station 1 with an open till session and operator 5 logged in, the cash,
// change and card forms, two products taxed by ICMS, and the services of the later stages
// replaced by recording ones that write their calls in the stage's transaction, so a
// rolled-back stage leaves none and a repeated stage shows twice.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "../commerce/CommerceFixture.h"
#include "core/Format.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Usuarios.h"
#include "salecore/FechamentoVenda.h"
#include "sale/FrmVenda.h"
#include "salecore/SegundaViaCupom.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/Caixa.h"
#include "tests/sale/CaixaComProdutos.h"
#include "tests/sale/LojaFechamento.h"
#include "tests/sale/MensagensTelaVenda.h"
#include "tests/sale/ServicosGravados.h"

// The protected prompts: the logged-in user holds the permissions listed; the supervisor's
// access code grants any.
class AutorizadorTeste : public salecore::IAutorizadorVenda
{
public:
    QSet<QString> permissoes;
    int usuario = 5;
    int supervisor = 1;
    QString codigoSupervisor = QStringLiteral("011234");
    bool UsuarioTemPermissao(const QString& codigo, int& usuarioId) override
    {
        if (!permissoes.contains(codigo))
            return false;
        usuarioId = usuario;
        return true;
    }
    bool AutorizarCodigoAcesso(const QString&, const QString& codigoAcesso, int& usuarioId,
                               data::TRecusaAcesso& recusa) override
    {
        if (codigoAcesso != codigoSupervisor) {
            recusa = {data::TMotivoRecusaAcesso::SenhaInvalida, supervisor};
            return false;
        }
        usuarioId = supervisor;
        return true;
    }
};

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

class FechamentoFixture : public CommerceFixture
{
protected:
    // The company's extra parameters ("COLUNA, ..." and their literals).
    void SetUpFechamento(const QString& colunas = QString(), const QString& valores = QString())
    {
        CommerceFixture::SetUp();
        AddSettings("[Miscelaneas]\r\nImprimirCupomCaixa=2\r\n");
        StartGlobal();
        AbrirEmpresa(QStringLiteral("LVENDERSEMESTOQUE, NFCE_SERIE, NFCE_AMBIENTE") +
                         (colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas),
                     QStringLiteral("'T', 1, 2") + (valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
        ExecCommittedAll(LinhasLojaFechamento());
        ExecCommittedAll({
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('08', 'CHEQUE', 1)",
            "create table FECHAMENTO_CHAMADAS (CHAMADA varchar(30), NOTA_ID integer)",
        });
        data::Empresas().Refresh();
        Produto(1, "12", "CERVEJA LATA", "42.30");
        Produto(2, "13", "CHOPP LITRO", "10");
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(usuarios->Localizar(core::Variant(5)));
        salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::now());
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        m_servicos = std::make_shared<ServicosGravados>();
        core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, m_servicos);
        m_caixa = std::make_shared<CaixaFechamento>();
        // Emulator mode: no fiscal transmission.
        m_caixa->AbrirParaTeste(m_pasta.filePath(QStringLiteral("venda_bck.dat")), 0);
        // The coupon copies of the closings stay with the test.
        salecore::SetPastaSegundaViaCupom(m_pasta.path());
    }

    void TearDown() override
    {
        m_form.reset();
        core::RemoverServico(salecore::kAposCommitFechamento);
        core::RemoverServico(salecore::kServicosFechamentoVenda);
        salecore::SetPastaSegundaViaCupom(QString());
        salecore::FreeCaixa();
        data::FreeUsuarios();
        CommerceFixture::TearDown();
    }

    void Produto(int id, const char* codigo, const char* descricao, const char* preco)
    {
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, "
                                     "CLASS_FISCAL, ASITUACAOTRIB, ALEGENDAALIQUOTA, APOSICAOALIQUOTA, AUNIDADE) "
                                     "values (%1, '%2', '01', '%3', %4, '22030000', '000', 'T', '01', 'UN')")
                          .arg(id)
                          .arg(QLatin1String(codigo), QLatin1String(descricao), QLatin1String(preco)));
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
    QStringList Chamadas() const
    {
        return CommittedRows(QStringLiteral("select CHAMADA from FECHAMENTO_CHAMADAS order by CHAMADA"));
    }
    QString Gravado(const QString& select) const { return ValorGravado(select); }
    // What the demo sale's emulator closing stores: the picking list, its payment rows with the
    // change, its till movement, stage 4's calls, the station's row free.
    void ConferirVendaDemoFechada(int64_t notaId)
    {
        ASSERT_GT(notaId, 0);
        const QString id = QString::number(notaId);
        EXPECT_EQ(CommittedRows(QStringLiteral("select MODELO || '|' || ESPECIE || '|' || SERIE || '|' || SETOR_ID "
                                               "|| '|' || ASTATUS || '|' || DOCUMENTO || '|' || "
                                               "ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
                  QStringList{"00|R|G|1|E|000000001|9"});
        EXPECT_EQ(CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) "
                                               "from NOTAS_PGTOS where NOTA_ID = %1 order by ID")
                                    .arg(id)),
                  (QStringList{"80|7.70", "00|42.30"}));
        EXPECT_EQ(CommittedRows(QStringLiteral("select OPERACAO || '|' || COD_OP || '|' || PAGAMENTO || '|' || "
                                               "cast(NVALORRECEBIDO as numeric(15,2)) || '|' || DESCRICAO "
                                               "from MOVCAIXA where NOTA_ID = %1")
                                    .arg(id)),
                  QStringList{"E|10|00|42.30|CF 000000001"});
        EXPECT_EQ(Chamadas(), (QStringList{"BaixarEstoque", "ComissaoCorretor", "ComissaoVendedor", "ConcluirTef",
                                           "ContasReceber"}));
        EXPECT_EQ(Gravado(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), "<null>");
    }

    QTemporaryDir m_pasta;
    std::shared_ptr<ServicosGravados> m_servicos;
    std::shared_ptr<CaixaFechamento> m_caixa;
    std::unique_ptr<sale::TfrmVenda> m_form;
    QStringList m_erros, m_mensagens, m_perguntas;
    TMensagensTelaVenda m_saidaTela{m_erros, m_mensagens, true};
};
