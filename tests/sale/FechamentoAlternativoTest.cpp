// The closing of the alternate emission mode by real keys on a real database (embedded and
// through the server), with an NFC-e issuer double and SEFAZ's cancellation double: the eight
// stages with the flags after each commit, the non-sale document with the ICMS/ISS situations
// built from the product's origin, the payment rows without till movements, the stock
// decremented by product; the refusal of any mode but NFC-e before anything is written; a
// refusal at the issue that keeps the paid sale for another try; an authorised document whose
// closing fails afterwards voided at SEFAZ with its stock returned.
#include <QFile>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "data/Consulta.h"
#include "data/ServiceFactories.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NfeErros.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/FechamentoAlternativo.h"
#include "tests/sale/FechamentoFixture.h"
#include "tests/sale/SefazDuplas.h"
#include "ui/StatusDialog.h"

inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

using salecore::TOperacao;

// SEFAZ's cancellation: the keys it was asked to void.
class SefazCancela : public SefazSoCancelamento
{
public:
    QStringList chaves;
    void CancelarNFe(const QString& chave, const QString&, const QString&, const QString&, int, QString& nProtCanc,
                     QString& xmlPedido, QString& xmlRetorno, bool, nfe::TnfeDocumentoPtr&) override
    {
        chaves << chave;
        nProtCanc = QStringLiteral("135260000000999");
        xmlPedido = QStringLiteral("<evento/>");
        xmlRetorno = QStringLiteral("<retEnvEvento><cStat>128</cStat></retEnvEvento>");
    }
};

// SEFAZ refuses the document; nothing is authorised.
class EmissorRejeita : public nfe::IEmissorNFCe
{
public:
    void Enviar(nfe::TNotas&, int, bool) override
    {
        throw core::EValidationError(QStringLiteral("Rejeição 225: Falha no Schema XML"));
    }
};

class EmissorAutorizaSemGravar : public nfe::IEmissorNFCe
{
public:
    void Enviar(nfe::TNotas&, int, bool) override
    {
        throw nfe::EPosAutorizacaoNfeError(QStringLiteral("Autorizada, mas a autorização não foi gravada"));
    }
};

class FechamentoAlternativoTest : public FechamentoFixture
{
protected:
    void SetUp() override
    {
        SetUpFechamento(QStringLiteral("TEF_HABILITADO, TN_OUTRAS, CFOP_VENDA_CONS_ST, IMPRIMIR_COMPROVANTE_ENTREGA"),
                        QStringLiteral("'T', 7, '5405', 'T'"));
        ExecCommittedAll({"insert into TIPOS_NOTA (ID, ATIPO) values (7, '05')"});
        // One product per legend, each 10,00; the first character of the tax situation is the origin.
        ProdutoTributado(20, "20", "520", "T", 0);
        ProdutoTributado(21, "21", "060", "F", 0);
        ProdutoTributado(22, "22", "200", "S", 5);
        ProdutoTributado(23, "23", "340", "I", 0);
        ProdutoTributado(24, "24", "041", "N", 0);
        for (const char* codigo : {"20", "21", "22", "23", "24"})
            ExecCommitted(QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                                         "NESTOQINICIAL, DENCERRAMENTO) values ('%1', '01', 1, 10, 10, '2024-03-01')")
                              .arg(QLatin1String(codigo)));
        m_caixa->situacao.modoOperacao = 3;
        m_caixa->config.permiteRomaneio = true; // the switch exists only where picking lists are allowed
        m_caixa->autorizador.permissoes = {QStringLiteral("CANCELARCUPOM")};
        m_sefaz = std::make_shared<SefazCancela>();
        core::RegistrarServico(data::kCriadorControladorNFCe,
            [this](const data::TNFCeControladorArgs&) -> nfe::INFeControladorPtr { return m_sefaz; });
    }
    void TearDown() override
    {
        core::RemoverServico(nfe::kEmissorNFCe);
        core::RemoverServico(data::kCriadorControladorNFCe);
        core::RemoverServico(salecore::kAposCommitCancelamento);
        FechamentoFixture::TearDown();
    }

    void ProdutoTributado(int id, const char* codigo, const char* situacao, const char* legenda, double iss)
    {
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, "
                                     "CLASS_FISCAL, ASITUACAOTRIB, ALEGENDAALIQUOTA, APOSICAOALIQUOTA, AUNIDADE, NISS) "
                                     "values (%1, '%2', '01', 'PRODUTO %2', 10, '22030000', '%3', '%4', '01', 'UN', %5)")
                          .arg(id)
                          .arg(QLatin1String(codigo), QLatin1String(situacao), QLatin1String(legenda))
                          .arg(iss));
    }

    // The five products sold and paid with 60,00 cash, then the emission mode off (the items go
    // in with the normal mode's stock rule: the switch itself is the screen's matter).
    sale::TfrmVenda& VendaAlternativa(const QStringList& codigos = {"20", "21", "22", "23", "24"},
                                      const QString& pago = QStringLiteral("60"))
    {
        sale::TfrmVenda& form = Criar();
        for (const QString& codigo : codigos)
            Digitar(codigo);
        Tecla(Qt::Key_F5);
        Digitar(pago);
        EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado)
            << (m_erros + m_mensagens).join(u'\n').toStdString();
        form.Controlador().SetModoEmissao(false);
        return form;
    }
    // With picking lists allowed the sale's own close is Ctrl+F9.
    void FecharCupom() { Tecla(Qt::Key_F9, Qt::ControlModifier); }
    QString Avisos() const { return (m_erros + m_mensagens).join(u'\n'); }
    QStringList Estoque() const
    {
        return CommittedRows(QStringLiteral("select trim(ACODPRODUTO) || '|' || cast(NQTDEMOV as integer) || '|' || "
                                            "trim(AOBSERVACAO) from MOVESTOQ where ATIPOMOV <> 'I' "
                                            "order by ICONTADOR"));
    }

    // The two products sold and paid; the stage's commit given fails.
    void Falhar(int estagioQueFalha, int flagsEsperadas, const QStringList& estoque)
    {
        core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutoriza>(kChaveNFCeTeste));
        m_servicos->semCancelamento = true; // the screen's own cancellation runs
        sale::TfrmVenda& form = VendaAlternativa({"20", "21"}, QStringLiteral("20"));
        core::RegistrarServico(salecore::kAposCommitFechamento, [estagioQueFalha](int estagio, bool depois) {
            if (estagio == estagioQueFalha && !depois)
                throw core::EValidationError(QStringLiteral("Falha simulada"));
        });
        FecharCupom();

        EXPECT_TRUE(Avisos().contains(QStringLiteral("Falha simulada"))) << Avisos().toStdString();
        EXPECT_EQ(m_servicos->cancelamentos, QList<int>{flagsEsperadas});
        EXPECT_EQ(m_sefaz->chaves, QStringList{kChaveNFCeTeste});
        EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS from NOTAS")), QStringList{"C"});
        EXPECT_EQ(Estoque(), estoque);
        EXPECT_EQ(form.Venda().Itens().Count(), 0);
    }

    std::shared_ptr<SefazCancela> m_sefaz;
};

PDV_DB_BACKENDS(FechamentoAlternativoTest);

TEST_P(FechamentoAlternativoTest, ClosesTheNonSaleNfceInEightStagesWithTheTaxTableOfTheLegends)
{
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutoriza>(kChaveNFCeTeste));
    sale::TfrmVenda& form = VendaAlternativa();
    QList<int> flags;
    QStringList status;
    core::RegistrarServico(salecore::kAposCommitFechamento, [&](int, bool depois) {
        if (!depois)
            return;
        flags << form.Dados().flagsCancelamento;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<ui::TfrmDlgStatus*>(w); s && s->isVisible())
                status << s->Label1->text();
    });
    FecharCupom();
    ASSERT_TRUE(Avisos().isEmpty()) << Avisos().toStdString();

    EXPECT_EQ(form.Dados().estagio, 8);
    // The document, its issue and the stock are what a cancellation would undo; TEF confirmed last.
    EXPECT_EQ(flags, (QList<int>{0x48, 0x38, 0x38, 0x838, 0x838, 0x838, 0x838, 0x83A}));
    ASSERT_EQ(status.size(), 8);
    EXPECT_EQ(status.first(), "Fechando venda... (1/8)");
    EXPECT_EQ(status.last(), "Fechando venda... (8/8)");

    const QString id = QString::number(form.Dados().notaId);
    EXPECT_EQ(CommittedRows(QStringLiteral(
                  "select MODELO || '|' || SERIE || '|' || ASTATUS || '|' || TIPO_NOTA_ID || '|' || IS_VENDA || '|' || "
                  "FIN_CUPOM || '|' || cast(VALOR_FRETE as numeric(15,2)) || '|' || DOCUMENTO || '|' || "
                  "ESTAGIO_OPERACAO_VDA_CX || '|' || CHAVE_ACESSO from NOTAS")),
              QStringList{"65|001|E|7|F|3|0.00|000000001|8|" + kChaveNFCeTeste});
    // Origin plus the legend's situation; the fuel-free items keep "5102" but the tax-substituted one.
    EXPECT_EQ(CommittedRows(QStringLiteral(
                  "select ITEM_ID || '|' || trim(ACODPRODUTO) || '|' || TRIBUTACAO || '|' || CST || '|' || CFOP || '|' "
                  "|| cast(coalesce(VR_BASE_ICMS, 0) as numeric(15,2)) || '|' || cast(coalesce(VR_ICMS, 0) as "
                  "numeric(15,2)) || '|' || cast(coalesce(VR_BASE_ISS, 0) as numeric(15,2)) || '|' || "
                  "cast(coalesce(NPERCISS, 0) as numeric(15,4)) || '|' || cast(coalesce(VR_ISS, 0) as numeric(15,2)) || '|' || cast(coalesce(VR_BASE_OUTRAS_ICMS, 0) + coalesce(VR_BASE_ISENTAS_ICMS, 0) + "
                  "coalesce(VR_BASE_NAO_TRIB_ICMS, 0) as numeric(15,2)) from NOTAS_ITEMS where NOTA_ID = %1 "
                  "order by ITEM_ID")
                  .arg(id)),
              (QStringList{"1|20|T|520|5102|10.00|1.80|0.00|0.0000|0.00|0.00",
                           "2|21|F|060|5405|0.00|0.00|0.00|0.0000|0.00|10.00",
                           "3|22|S|241|5102|0.00|0.00|10.00|0.0500|0.50|0.00",
                           "4|23|I|340|5102|0.00|0.00|0.00|0.0000|0.00|10.00",
                           "5|24|N|041|5102|0.00|0.00|0.00|0.0000|0.00|10.00"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select PGTO_ID || '|' || cast(VALOR as numeric(15,2)) from NOTAS_PGTOS "
                                           "where NOTA_ID = %1 order by ID")
                                .arg(id)),
              (QStringList{"80|10.00", "00|50.00"}));
    // No till movement, receivable, commission or order work; the stock went out by product.
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where NOTA_ID = %1").arg(id)),
              QStringList{"0"});
    EXPECT_EQ(Chamadas(), QStringList{"ConcluirTef"});
    EXPECT_EQ(Estoque(), (QStringList{"20|-1|VDA 000000001", "21|-1|VDA 000000001", "22|-1|VDA 000000001",
                                      "23|-1|VDA 000000001", "24|-1|VDA 000000001"}));
    EXPECT_EQ(Gravado(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), "<null>");
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    EXPECT_EQ(Texto("lblMainPanel"), "Obrigado. Volte Sempre");
    EXPECT_EQ(form.Controlador().Operacao(), TOperacao::opNenhuma);
}

TEST_P(FechamentoAlternativoTest, AnyModeButNfceIsRefusedBeforeAnythingIsWritten)
{
    m_caixa->situacao.modoOperacao = 0;
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutoriza>(kChaveNFCeTeste));
    sale::TfrmVenda& form = VendaAlternativa();
    FecharCupom();

    EXPECT_TRUE(Avisos().contains(QStringLiteral("O Modo de Operação selecionado não é mais suportado")))
        << Avisos().toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from ULTIMOS_NUMEROS_NFCE")), QStringList{"0"});
    EXPECT_EQ(form.Dados().estagio, 0);
    EXPECT_EQ(form.Venda().Itens().Count(), 5);
    EXPECT_TRUE(Estoque().isEmpty());
}

TEST_P(FechamentoAlternativoTest, ARefusalAtTheIssueRemovesTheDocumentAndKeepsTheSaleForAnotherTry)
{
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorRejeita>());
    sale::TfrmVenda& form = VendaAlternativa();
    int estagioNaFalha = -1;
    core::RegistrarServico(salecore::kAposCommitFechamento, [&](int estagio, bool depois) {
        if (estagio == 1 && depois)
            estagioNaFalha = form.Dados().estagio;
    });
    FecharCupom();

    EXPECT_EQ(estagioNaFalha, 0); // stage 1 was committed; the file follows right after
    EXPECT_TRUE(Avisos().contains(QStringLiteral("Ocorreu um erro tentando fechar a venda:\r\nRejeição 225")))
        << Avisos().toStdString();
    EXPECT_TRUE(m_servicos->cancelamentos.isEmpty());
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS_ITEMS")), QStringList{"0"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS_PGTOS")), QStringList{"0"});
    EXPECT_EQ(Gravado(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), "<null>");
    EXPECT_EQ(form.Dados().estagio, 0);
    EXPECT_EQ(form.Venda().Itens().Count(), 5);
    EXPECT_TRUE(Estoque().isEmpty());

    // Accepted now: the same sale closes whole, once.
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutoriza>(kChaveNFCeTeste));
    core::RemoverServico(salecore::kAposCommitFechamento);
    m_erros.clear();
    m_mensagens.clear();
    FecharCupom();
    ASSERT_TRUE(Avisos().isEmpty()) << Avisos().toStdString();
    EXPECT_EQ(form.Dados().estagio, 8);
    EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
              QStringList{"E|8"});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS_ITEMS")), QStringList{"5"});
    // The refused try's number is spent; the sale goes out once, under the next.
    EXPECT_EQ(Estoque(), (QStringList{"20|-1|VDA 000000002", "21|-1|VDA 000000002", "22|-1|VDA 000000002",
                                      "23|-1|VDA 000000002", "24|-1|VDA 000000002"}));
}

// After the issue a failure goes to the document cancellation with the flags of the stages
// committed: the NFC-e is voided at SEFAZ, its row kept, and stock taken by a committed stage 4
// comes back.

TEST_P(FechamentoAlternativoTest, AFailureInTheStockStageVoidsTheNfceAndTakesNoStock)
{
    Falhar(4, 0x38, {});
}

TEST_P(FechamentoAlternativoTest, AFailureAfterTheStockStageVoidsTheNfceAndReturnsTheStock)
{
    Falhar(6, 0x838, {"20|-1|VDA 000000001", "21|-1|VDA 000000001", "20|1|CAN 000000001", "21|1|CAN 000000001"});
}

TEST_P(FechamentoAlternativoTest, AnAuthorisedButUnstoredNfceKeepsItsRowForTheCancellation)
{
    core::RegistrarServico<nfe::IEmissorNFCe>(nfe::kEmissorNFCe, std::make_shared<EmissorAutorizaSemGravar>());
    VendaAlternativa({"20"}, QStringLiteral("10"));
    FecharCupom();

    EXPECT_EQ(m_servicos->cancelamentos, QList<int>{0x38});
    EXPECT_EQ(CommittedRows(QStringLiteral("select MODELO || '|' || ESTAGIO_OPERACAO_VDA_CX from NOTAS")),
              QStringList{"65|1"});
}

// The alternate closing writes no delivery record, so it prints no delivery receipt.
TEST_P(FechamentoAlternativoTest, TheAlternateClosingPrintsNoDeliveryReceipt)
{
    sale::TfrmVenda& form = VendaAlternativa({"20"}, QStringLiteral("10"));
    form.Dados().delivery = true;
    EXPECT_TRUE(salecore::ComprovantesFechamento(form.Contexto()).entrega);
    EXPECT_FALSE(salecore::ComprovantesFechamento(form.Contexto(), true, false).Algum());
    EXPECT_FALSE(salecore::ComprovantesFechamento(form.Contexto(), true, true).Algum()); // cash: no split
}

} // namespace
