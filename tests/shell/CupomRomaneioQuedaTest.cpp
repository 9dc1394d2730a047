// A queued picking list in NFC-e mode made into a coupon and issued by the till facade with
// the real coupon store, issuer and controller, against the loopback SEFAZ playing SEFAZ, in
// child processes: once to the end, once stopped right after SEFAZ authorised and then
// started again, and once refused by SEFAZ and started again once SEFAZ accepts.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "tests/nfe/ControladorFixture.h"
#include "tests/salecore/LojaFechamento.h"
#include "tests/sale/RodarFilho.h"

inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

using controlador_teste::kCsc;
using controlador_teste::kSerial;
using controlador_teste::kUrlChave;
using controlador_teste::kUrlConsulta;

class CupomRomaneioQuedaTest : public CommerceFixture, public controlador_teste::AmbienteSefazTeste
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        PrepararSefaz();
        AddSettings(AjustesEstacaoNFe());
        StartGlobal();
        AbrirEmpresa(QStringLiteral("NFCE_AMBIENTE, NFCE_UF_SEFAZ, NFCE_ID_TOKEN, NFCE_CSC, NFCE_SERIE, "
                                    "NFCE_WS_CONS_HOM, NFCE_WS_CONS_QRCODE_CHAVE, MODO_EMISSAO_NFE, LAYOUT_NFE, "
                                    "NUMMAXTENTATIVASWS, INTERVALOENTRECONSULTASWS, LVENDERSEMESTOQUE"),
                     QStringLiteral("2, 'SP', 1, '%1', 1, '%2', '%3', 0, 5, 2, 10, 'T'")
                         .arg(kCsc, kUrlConsulta, kUrlChave));
        ExecCommittedAll(LinhasLojaFechamento());
        ExecCommittedAll(LinhasEmpresaNFCe());
        ExecCommittedAll({
            QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, "
                           "ASITUACAOTRIB, AUNIDADE) values (1, 'P1', '01', 'CERVEJA LATA', '22030000', '000', 'UN')"),
            QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, "
                           "NESTOQINICIAL) values ('P1', '01', 1, 10, 10)"),
            // The picking list of this till (station 1), two cans at 5,00, closed in emulator mode.
            QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, TIPO, ESPECIE, FIN_CUPOM, FIN_NFE, SERIE, "
                           "ASTATUS, SESTACAO, DOCUMENTO, DVENDA, CFOP, AUF, ANOMECLIENTE, NTOTAL, VALOR_CONTABIL, "
                           "EMITIDA, IND_PRES) values (1000, '01', '00', 'S', 'R', '1', '1', 'F', 'E', 1, '000001', "
                           "'2026-12-15 09:00:00', '5102', 'SP', 'CONSUMIDOR', 10, 10, 'T', '1')"),
            QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODPRODUTO, ASTATUS, CFOP, AUNIDADE, NQTDE, "
                           "NPRECO, NSUBTOTAL, NVALORLIQUIDO, VR_LIQ, CST, COD_NCM, TRIBUTACAO, NPERCICMS, CST_PIS, "
                           "CST_COFINS) values (1000, 1000, 1, 'P1', 'E', '5102', 'UN', 2, 5, 10, 10, 10, '000', '22030000', "
                           "'T', 18, '01', '01')"),
        });
        AbrirCaixaEFecharBanco();
    }

    void TearDown() override
    {
        Encerrar();
        CommerceFixture::TearDown();
    }

    Filho Rodar(bool morrer)
    {
        QStringList args{IniPath(), Location(), servicos.path()};
        if (morrer)
            args << QStringLiteral("--morrer");
        return RodarFilho(QStringLiteral(PDV_TEST_CUPOM_ROMANEIO_FILHO), args, false);
    }

    // "ID|ASTATUS|DOCUMENTO|NUM_PROTOCOLO" of each coupon of the picking list.
    QStringList Cupons() const
    {
        return CommittedRows(QStringLiteral("select ID, ASTATUS, DOCUMENTO, coalesce(NUM_PROTOCOLO, '-') from NOTAS "
                                            "where CUPOM_ID = 1000 order by ID"));
    }
};

PDV_DB_BACKENDS(CupomRomaneioQuedaTest);

TEST_P(CupomRomaneioQuedaTest, AQueuedPickingListBecomesAnAuthorisedNFCeCoupon)
{
    const Filho filho = Rodar(false);
    EXPECT_EQ(filho.codigo, 0) << filho.linhas.join(u'\n').toStdString();
    EXPECT_EQ(filho.linhas, QStringList{QStringLiteral("pendentes 0 fila 1")});
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    const QStringList cupons = Cupons();
    ASSERT_EQ(cupons.size(), 1);
    EXPECT_TRUE(cupons[0].endsWith(QStringLiteral("|E|000000001|") + sefaz.Notas()[0].nProt)) << cupons[0].toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ACODPRODUTO, NQTDEMOV, AOBSERVACAO from MOVESTOQ "
                                           "where AOBSERVACAO starting with 'VDA'")),
              QStringList{QStringLiteral("P1|-2|VDA 000000001")});
}

TEST_P(CupomRomaneioQuedaTest, AStopAfterSefazAuthorisedFindsTheCouponAgainAndTakesItsAuthorisation)
{
    const Filho morto = Rodar(true);
    EXPECT_EQ(morto.codigo, 77) << morto.linhas.join(u'\n').toStdString();
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    const QString nProt = sefaz.Notas()[0].nProt;
    // The coupon and its number were kept before SEFAZ was asked; its answer too.
    QStringList cupons = Cupons();
    ASSERT_EQ(cupons.size(), 1);
    EXPECT_TRUE(cupons[0].endsWith(QStringLiteral("|V|000000001|-"))) << cupons[0].toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ASTATUS, NUM_PROTOCOLO from NOTAS_ENVIOS")),
              QStringList{QStringLiteral("E|") + nProt});

    const Filho retomado = Rodar(false);
    EXPECT_EQ(retomado.codigo, 0) << retomado.linhas.join(u'\n').toStdString();
    EXPECT_EQ(retomado.linhas, QStringList{QStringLiteral("pendentes 1 fila 0")});
    // The same document sent again: SEFAZ's duplicate and its protocol, which is ours.
    EXPECT_EQ(sefaz.Notas().size(), 1u);
    cupons = Cupons();
    ASSERT_EQ(cupons.size(), 1);
    EXPECT_TRUE(cupons[0].endsWith(QStringLiteral("|E|000000001|") + nProt)) << cupons[0].toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ACODPRODUTO, NQTDEMOV, AOBSERVACAO from MOVESTOQ "
                                           "where AOBSERVACAO starting with 'VDA'")),
              QStringList{QStringLiteral("P1|-2|VDA 000000001")});
    // The next number is the next one: none handed out twice.
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from NOTAS where MODELO = '65'")), QStringList{"1"});
}

// SEFAZ refuses the coupon: the user is notified with SEFAZ's words and the picking list leaves
// the queue; the coupon keeps its number and waits for its send, which the next start makes
// once SEFAZ accepts it. Nothing is notified then.
TEST_P(CupomRomaneioQuedaTest, ARefusedCouponIsNotifiedAndSentAgainAtTheNextStart)
{
    sefaz.DecidirAutorizacao(QStringLiteral("539"),
                             QStringLiteral("Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso"));
    const Filho recusado = Rodar(false);
    EXPECT_EQ(recusado.codigo, 0) << recusado.linhas.join(u'\n').toStdString();
    const QString saida = recusado.linhas.join(u'\n');
    EXPECT_EQ(recusado.linhas.value(0), QStringLiteral("pendentes 0 fila 1"));
    EXPECT_EQ(saida.count(QStringLiteral("notificacao ")), 1) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("notificacao Erro ao tentar emitir CF-e do romaneio: Id: 1000, Nº: "
                                              "000001, CX: 001, Data: 15/12/2026 09:00:00: Erro: 539-Rejeição: "
                                              "Duplicidade de NF-e, com diferença na Chave de Acesso")))
        << saida.toStdString();
    EXPECT_TRUE(sefaz.Notas().empty());
    QStringList cupons = Cupons();
    ASSERT_EQ(cupons.size(), 1);
    EXPECT_TRUE(cupons[0].endsWith(QStringLiteral("|V|000000001|-"))) << cupons[0].toStdString();

    sefaz.DecidirAutorizacao({}, {});
    const Filho aceito = Rodar(false);
    EXPECT_EQ(aceito.codigo, 0) << aceito.linhas.join(u'\n').toStdString();
    EXPECT_EQ(aceito.linhas.value(0), QStringLiteral("pendentes 1 fila 0"));
    EXPECT_EQ(aceito.linhas.join(u'\n').count(QStringLiteral("notificacao ")), 1);
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    cupons = Cupons();
    ASSERT_EQ(cupons.size(), 1);
    EXPECT_TRUE(cupons[0].endsWith(QStringLiteral("|E|000000001|") + sefaz.Notas()[0].nProt))
        << cupons[0].toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from MOVESTOQ where ANUMNOTA = '%1'")
                                .arg(cupons[0].section(u'|', 0, 0))),
              QStringList{"1"});
}

} // namespace
