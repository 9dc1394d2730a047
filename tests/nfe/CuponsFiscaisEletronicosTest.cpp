// The coupon store on real databases: the issued CF-e of a period, and the coupon made from a
// picking list — its refusals before anything is written, the header of each operation mode,
// which lines are copied and whose stock is lowered, the payment, and the re-priced lines with
// their prices, discounts and taxes.
#include <gtest/gtest.h>

#include <functional>

#include "NotasFixture.h"
#include "core/Exceptions.h"
#include "core/Periodo.h"
#include "data/ComandoSql.h"
#include "nfe/CuponsFiscaisEletronicos.h"
#include "records/Notas_Pgtos.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using nfe::TCuponsFiscaisEletronicos;
using testutil::S;
using TCupom = std::unique_ptr<TCuponsFiscaisEletronicos>;

// The station is padded to two digits and followed by day, hour, minute and second: station 3 on
// the 7th at 10:05:09 gives 03 07 10 05 09. Neither month nor year enters the number.
TEST(CuponsFiscaisEletronicosNumerosTest, CFeNumberIsStationThenDayHourMinuteSecond)
{
    const core::DateTime quando = core::DateTime::encodeDateTime(2024, 5, 7, 10, 5, 9, 0);
    struct Caso
    {
        int estacao;
        const char* numero;
    };
    // From station 100 on the number no longer has 10 characters.
    for (const Caso& c : {Caso{3, "0307100509"}, Caso{42, "4207100509"}, Caso{100, "10007100509"}})
        EXPECT_EQ(S(nfe::NumeroCFeRomaneio(c.estacao, quando)), c.numero) << c.estacao;
    // The same moment of the next month gives the same number.
    EXPECT_EQ(nfe::NumeroCFeRomaneio(3, core::DateTime::encodeDateTime(2024, 6, 7, 10, 5, 9, 0)),
              nfe::NumeroCFeRomaneio(3, quando));
}

// The position of a label is the price table number that GerarCupomDoRomaneioComPrecos takes; the
// refusal of an invalid price shows the label of table 0.
TEST(CuponsFiscaisEletronicosNumerosTest, PriceTableLabels)
{
    const std::vector<const char*> rotulos{
        "Pr. Venda à Vista - Varejo", "Pr. Venda à Prazo - Varejo",  "Pr. Venda Cliente Classe A",
        "Pr. Venda Cliente Classe B", "Pr. Venda à Vista - Atacado", "Pr. Venda à Prazo - Atacado",
        "Pr. Transferência"};
    for (int i = 0; i < static_cast<int>(rotulos.size()); ++i)
        EXPECT_EQ(S(nfe::RotuloTabelaPrecos(i)), rotulos[i]) << i;
    // The neighbours of the valid range 0 to 6 give an empty label instead of raising.
    EXPECT_TRUE(nfe::RotuloTabelaPrecos(-1).isEmpty());
    EXPECT_TRUE(nfe::RotuloTabelaPrecos(7).isEmpty());
}

// Set-up data is committed through ExecCommitted, while the routines under test write in the
// default transaction and leave it open. The tests read through that same transaction, then undo
// it with RollbackRetaining, and only after that delete the committed picking list. A new test in
// a loop has to keep this order, or one case's coupon, stock and drawn number reach the next.
class CuponsFiscaisEletronicosTest : public NotasFixture
{
protected:
    void SetUp() override
    {
        // This station issues the coupons: it is the SESTACAO 3 of their header and the leading 03
        // of the CF-e number. The picking lists come from station 2, so the two cannot be mixed up
        // unnoticed.
        AddSettings("[Estacao]\r\nID=3\r\n");
        NotasFixture::SetUp();
        // These values come back in the expectations: the last NFC-e number 122 makes the next one
        // 123, TN_OUTRAS 7 becomes the coupon's TIPO_NOTA_ID, and 5405 is the CFOP of a line with
        // legend F. NCM 22222222 has the same PIS and COFINS rates as 11111111 but situations 07
        // and 08, which is what tells a missing base from a missing rate.
        ExecCommittedAll(
            {"update TABPARAM set NFCE_SERIE = 1, NFCE_AMBIENTE = 2, TN_OUTRAS = 7, CFOP_VENDA_CONS_ST = '5405' "
             "where ACODEMPRESA = '01'",
             "insert into ULTIMOS_NUMEROS_NFCE (AMBIENTE, NUM_SERIE, NUM_NOTA) values (2, 1, 122)",
             "insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS, PERC_PIS, PERC_COFINS, PERC_FCP_RJ) "
             "values ('11111111', '01', '01', 1.65, 7.6, 2)",
             "insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS, PERC_PIS, PERC_COFINS) "
             "values ('22222222', '07', '08', 1.65, 7.6)"});
        // The configuration has to be read again after TABPARAM changes, so tests that update that
        // table later repeat this call.
        Recarregar();
        // Each product gets its record, its balance in sector 1 and an opening movement of type
        // 'I' for the same quantity, so balance and movements agree at the start. B has a single
        // unit, so a line of 2 exceeds it; S is a service with 5 % ISS and no stock; P is the
        // product whose prices the re-pricing tests change.
        int id = 0;
        // code, description, net retail price, retail price, type, ISS rate, NCM, stock in sector 1
        for (const auto& [codigo, descricao, precoLiq, preco, tipo, iss, ncm, estoque] :
             std::vector<std::tuple<QString, QString, double, double, QString, double, QString, double>>{
                 {"A", "ARROZ", 10, 11, "1", 0, "11111111", 10},
                 {"B", "FEIJAO", 10, 11, "1", 0, "11111111", 1},
                 {"C", "CAFE", 10, 11, "1", 0, "11111111", 10},
                 {"D", "DOCE", 5, 6, "1", 0, "22222222", 10},
                 {"S", "SERVICO", 100, 100, "3", 5, "11111111", 0},
                 {"P", "Desc", 1, 1, "1", 0, "11111111", 100}})
            ExecCommittedAll({QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, "
                                             "NPRECOVENDALIQ, NPRECOVENDA, TIPOPRODUTO, NISS, CLASS_FISCAL) values "
                                             "(%1, '%2', '01', '%3', %4, %5, '%6', %7, '%8')")
                                  .arg(++id)
                                  .arg(codigo, descricao)
                                  .arg(precoLiq)
                                  .arg(preco)
                                  .arg(tipo)
                                  .arg(iss)
                                  .arg(ncm),
                              QStringLiteral("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, "
                                             "NESTOQATUAL, NESTOQINICIAL) values ('%1', '01', 1, %2, %2)")
                                  .arg(codigo)
                                  .arg(estoque),
                              QStringLiteral("insert into MOVESTOQ (DIMPLANTACAO, ACODEMPRESA, ACODPRODUTO, NQTDEMOV, "
                                             "ATIPOMOV, SETOR_ID) values ('2024-01-01', '01', '%1', %2, 'I', 1)")
                                  .arg(codigo)
                                  .arg(estoque)});
        // The coupon's moment comes from this registered clock, which makes the CF-e number and
        // DVENDA predictable.
        core::RegistrarServico(nfe::kRelogioCupons, [] { return Agora(); });
    }

    void TearDown() override
    {
        // The registration lives outside the fixture object, so it is taken back here; otherwise
        // the fixed clock would outlast the test.
        core::RemoverServico(nfe::kRelogioCupons);
        NotasFixture::TearDown();
    }

    // Day and time are those of the number test but year and month differ, so station 3 again
    // gives 0307100509. The date also differs from the list's 2024-05-07, which shows that the
    // coupon does not inherit the list's date.
    static core::DateTime Agora() { return core::DateTime::encodeDateTime(2026, 3, 7, 10, 5, 9, 0); }

    static void Recarregar() { data::Config().Recarregar(); }

    // Tests fill this by position, so the field order matters: {"A", 2, "E", 3} is two units of A,
    // regular, at 3.00 each. {"A"} alone is one regular unit at 10.00 with legend T and no
    // discount.
    struct Item
    {
        QString produto;
        double qtde = 1;
        QString status = QStringLiteral("E");
        double preco = 10;
        QString tributacao = QStringLiteral("T");
        double percDesc = 0;
    };

    // A committed picking list (model "00") of station 2 with its lines; `extra` sets further
    // columns ("COL = literal, ...").
    void Romaneio(int id, const std::vector<Item>& itens, const QString& extra = {})
    {
        // Only lines with status E count, and discounts are not taken off: B 2 x 10, A 2 x 3, a
        // cancelled C and D 1 x 5 give 31. A single unit at 10.00 with 10 % off still gives a
        // header of 10.
        double total = 0;
        for (const Item& i : itens)
            total += i.status == QLatin1String("E") ? i.qtde * i.preco : 0;
        // Document 123, station 2 and midnight of 7 May 2024 are what the refusal messages quote,
        // so changing them here means changing those texts too.
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, TIPO, SERIE, FIN_CUPOM, ASTATUS, SESTACAO, "
                                     "ACODEMPRESA, DOCUMENTO, DVENDA, AUF, ANOMECLIENTE, ACGC, CFOP, VALOR_CONTABIL, "
                                     "NTOTAL, EMITIDA) values (%1, '00', 'S', 'F', '1', 'E', 2, '01', '123', "
                                     "'2024-05-07 00:00:00', 'RJ', 'CLIENTE', '12345678909', '5102', %2, %2, 'F')")
                          .arg(id)
                          .arg(total));
        // Running after the insert, this can replace any value set above, the status or the state
        // for instance. The text goes into the statement as it is, so literals bring their own
        // quotes, doubled where needed: AUF = 'R''' stores R'.
        if (!extra.isEmpty())
            ExecCommitted(QStringLiteral("update NOTAS set %1 where ID = %2").arg(extra).arg(id));
        int itemId = 0;
        for (const Item& i : itens) {
            ++itemId;
            // The amounts are passed on unrounded: 3 x 19.99 at 10 % gives 59.97, 5.997 and
            // 53.973. The cents that the re-pricing test expects therefore have to come from the
            // routine's own rounding.
            const double subtotal = i.qtde * i.preco;
            const double desconto = subtotal * i.percDesc / 100;
            // Line ids derive from the list's id, so list 10 gets 1001, 1002 and so on, unique
            // while a list has fewer than 100 lines. The single net amount %10 fills both
            // NVALORLIQUIDO and VR_LIQ. Every line carries CST 000, CFOP 5102 and PIS and COFINS
            // situations 01, so a different value on a coupon line cannot have been copied from
            // here.
            ExecCommitted(QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, "
                                         "NQTDE, NPRECO, NSUBTOTAL, NPERCDESC, NVALORDESC, NVALORLIQUIDO, VR_LIQ, "
                                         "ASTATUS, TRIBUTACAO, NPERCICMS, CST, CFOP, COD_NCM, CST_PIS, CST_COFINS) "
                                         "values (%1, %2, %3, '01', '%4', %5, %6, %7, %8, %9, %10, %10, '%11', '%12', "
                                         "18, '000', '5102', '1111111122', '01', '01')")
                              .arg(id * 100 + itemId)
                              .arg(id)
                              .arg(itemId)
                              .arg(i.produto)
                              .arg(i.qtde)
                              .arg(i.preco)
                              .arg(subtotal)
                              .arg(i.percDesc)
                              .arg(desconto)
                              .arg(subtotal - desconto)
                              .arg(i.status, i.tributacao));
        }
    }

    // A value of the default transaction (what the routines wrote, not committed).
    static Variant Valor(const QString& sql)
    {
        return data::ValorEscalar(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(), sql);
    }
    static QString Texto(const QString& sql)
    {
        // A null column shows as a visible marker, so the comparisons can tell it from an empty
        // string.
        return Valor(sql).isNull() ? QStringLiteral("<null>") : Valor(sql).toString();
    }
    static int Contar(const QString& fromWhere)
    {
        // Takes what follows "from", a bare table name or a table with its where clause.
        return Valor(QStringLiteral("select count(*) from ") + fromWhere).toInt();
    }
    static double Numero(const QString& sql) { return Valor(sql).toFloat(); }

    // The stock movements of a product: "quantity|observation|document" in order.
    static QStringList Movimentos(const QString& produto)
    {
        QStringList linhas;
        platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        // Opening movements are left out, so a product that no coupon touched gives an empty list.
        q.SetSQL(QStringLiteral("select NQTDEMOV, AOBSERVACAO, ANUMNOTA from MOVESTOQ where ACODPRODUTO = :p and "
                                "ATIPOMOV <> 'I'"));
        q.ParamByName(QStringLiteral("p")).SetValue(Variant(produto));
        q.ExecQuery();
        // As a double the quantity is formatted without trailing zeros, so an output of two units
        // reads "-2".
        for (; !q.Eof(); q.Next())
            linhas << QStringLiteral("%1|%2|%3")
                          .arg(static_cast<double>(q.Field(0).toFloat()))
                          .arg(q.Field(1).toString(), q.Field(2).toString());
        q.Close();
        return linhas;
    }

    static double Estoque(const QString& produto)
    {
        return Numero(QStringLiteral("select NESTOQATUAL from PRODUTOS_ESTOQUE where ACODPRODUTO = '%1' and "
                                     "SETOR_ID = 1")
                          .arg(produto));
    }

    static QStringList ProdutosDoCupom(int cupomId)
    {
        // Each entry pairs the line number with the product, as in "1:A", so a gap in the
        // numbering shows as well as a missing product.
        QStringList linhas;
        platform::TIBSQL q(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        q.SetSQL(QStringLiteral("select ITEM_ID, ACODPRODUTO from NOTAS_ITEMS where NOTA_ID = :n order by ITEM_ID"));
        q.ParamByName(QStringLiteral("n")).SetValue(Variant(cupomId));
        q.ExecQuery();
        for (; !q.Eof(); q.Next())
            linhas << q.Field(0).toString() + u':' + q.Field(1).toString();
        q.Close();
        return linhas;
    }
};

PDV_DB_BACKENDS(CuponsFiscaisEletronicosTest);

TEST_P(CuponsFiscaisEletronicosTest, IssuedCFeOfThePeriodCountedAndOpened)
{
    auto nota = [](int id, const char* modelo, const char* status, const char* quando, const char* emitida) {
        return QStringLiteral("insert into NOTAS (ID, MODELO, ASTATUS, DVENDA, EMITIDA, CFOP) "
                              "values (%1, '%2', '%3', '%4', '%5', '5102')")
            .arg(id)
            .arg(QLatin1String(modelo), QLatin1String(status), QLatin1String(quando), QLatin1String(emitida));
    };
    // Documents 1 to 4 are the ones to be found: model 59, marked as issued, dated within the two
    // days, with statuses E, C, M and T, so cancelled ones count too. Each of the others fails on
    // one point: 5 on status V, 6 and 9 on the model, 7 on not being issued, and 8 by falling on
    // the first instant of the next day.
    ExecCommittedAll({nota(1, "59", "E", "2024-05-07 23:59:59.999", "T"),
                      nota(2, "59", "C", "2024-05-06 00:00:00", "T"), nota(3, "59", "M", "2024-05-07 10:00:00", "T"),
                      nota(4, "59", "T", "2024-05-07 09:00:00", "T"), nota(5, "59", "V", "2024-05-07 10:00:00", "T"),
                      nota(6, "65", "E", "2024-05-07 10:00:00", "T"), nota(7, "59", "E", "2024-05-07 10:00:00", "F"),
                      nota(8, "59", "E", "2024-05-08 00:00:00", "T"), nota(9, "55", "E", "2024-05-07 10:00:00", "T")});
    ExecCommitted(QStringLiteral("update NOTAS set CFOP = '5405' where ID = 3"));
    struct Caso
    {
        QString cfop;
        QList<int> ids;
    };
    // An empty CFOP means no filter, and the expected ids are in order of sale date, from document
    // 2 at midnight of the 6th to document 1 in the last millisecond of the 7th. The CFOP with a
    // quote in it must find nothing rather than break the query.
    for (const Caso& caso : {Caso{"", {2, 4, 3, 1}}, Caso{"5405", {3}}, Caso{"5'05", {}}}) {
        SCOPED_TRACE(S(caso.cfop));
        // The start's time does not count either: the period begins at 15:00 on the 6th, yet
        // document 2 of that day's midnight is expected.
        TCuponsFiscaisEletronicos cupons;
        // The end of the period counts up to its last millisecond, whatever its time.
        const auto periodo = core::TPeriodo::Create(Variant(core::DateTime::encodeDateTime(2024, 5, 6, 15, 0, 0, 0)),
                                                    Variant(core::DateTime::encodeDateTime(2024, 5, 7, 1, 0, 0, 0)));
        // Starting from -1, a call that leaves the count untouched fails even where 0 is expected.
        int quantidade = -1;
        EXPECT_EQ(cupons.AbrirEmitidosNoPeriodo(*periodo, quantidade, caso.cfop), !caso.ids.isEmpty());
        EXPECT_EQ(quantidade, caso.ids.size());
        QList<int> ids;
        for (cupons.First(); !cupons.GetEof(); cupons.Next())
            ids << cupons.GetID();
        EXPECT_EQ(ids, caso.ids);
    }
}

// Each refusal leaves no coupon, no stock movement and no number drawn.
TEST_P(CuponsFiscaisEletronicosTest, RefusalsComeBeforeAnythingIsWritten)
{
    // preparar commits the list of the case and gerar makes the call that must be refused.
    // naoEncontrado tells the two kinds of refusal apart: ERecNotFoundError for an unknown or
    // cancelled list, EValidationError for the others.
    struct Caso
    {
        const char* nome;
        std::function<void()> preparar;
        std::function<TCupom()> gerar;
        bool naoEncontrado;
        QString mensagem;
    };
    // The ending that identifies the list, built from the header Romaneio writes, with the station
    // padded to three digits. The time appears only when it is not midnight, which the case dated
    // 08:30 covers.
    const QString daLista = QStringLiteral(" Nº Romaneio: 123 Data: 07/05/2024 PDV: 002");
    // Mode 3 issues an NFC-e, the mode that draws a number from ULTIMOS_NUMEROS_NFCE. Only with it
    // does a counter still at 122 prove that the refusal came before the draw.
    const auto copia = [](bool completa) {
        return [completa] { return TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(3, 10, completa); };
    };
    const auto comPrecos = [](bool completa) {
        return [completa] { return TCuponsFiscaisEletronicos::GerarCupomDoRomaneioComPrecos(3, 10, 0, completa); };
    };
    // The arguments are captured by value because the returned function runs later, in the loop,
    // when the temporaries passed here are gone.
    const auto lista = [this](const QString& extra, std::vector<Item> itens = {{"A"}}) {
        return [this, extra, itens] { Romaneio(10, itens, extra); };
    };
    // A coupon of the list already stored, of the list's value or not.
    const auto comCupom = [this](double valor) {
        // Document 11 points to list 10 through CUPOM_ID. The list is worth 1 x 10.00, so a coupon
        // of 10 counts as complete and one of 4 as partial, and each has its own message.
        return [this, valor] {
            Romaneio(10, {{"A"}});
            ExecCommitted(QStringLiteral("insert into NOTAS (ID, MODELO, ASTATUS, CUPOM_ID, VALOR_CONTABIL) values "
                                         "(11, '65', 'E', 10, %1)")
                              .arg(valor));
        };
    };
    // In "sem estoque" both lines exceed their product, B with 2 of 1 and C with 11 of 10, so no
    // line is left to copy. In "sem estoque no total" A's 9 units fit its 10, but the list asks
    // for 12 in all against 11 in stock. Product X has no stock record in sector 1. An invalid
    // state is quoted in the message as stored, even with a quote character in it.
    const std::vector<Caso> casos{
        {"desconhecido", lista({}), [] { return TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(3, 17, false); }, true,
         "Romaneio não encontrado: 17"},
        {"cancelado", lista("ASTATUS = 'C'"), copia(false), true, "Romaneio já cancelado." + daLista},
        {"cancelado fora do prazo", lista("ASTATUS = 'M'"), comPrecos(true), true, "Romaneio já cancelado." + daLista},
        {"cancelado com hora", lista("ASTATUS = 'C', DVENDA = '2024-05-07 08:30:00'"), copia(false), true,
         "Romaneio já cancelado. Nº Romaneio: 123 Data: 07/05/2024 08:30:00 PDV: 002"},
        {"cupom completo", comCupom(10), copia(true), false,
         "Cupom com vinculação completa já emitido para este romaneio." + daLista},
        {"cupom completo com preços", comCupom(10), comPrecos(true), false,
         "Cupom com vinculação completa já emitido para este romaneio." + daLista},
        {"cupom parcial sem vinculação", comCupom(4), copia(false), false,
         "Já existe cupom emitido para este romaneio." + daLista},
        {"sem estoque", lista({}, {{"B", 2}, {"C", 11}}), copia(false), false,
         "Romaneio não tem itens com estoque suficiente para a emissão do documento." + daLista},
        {"sem estoque no total", lista({}, {{"A", 9}, {"B", 3}}), comPrecos(true), false,
         "Romaneio não tem itens com estoque suficiente para a emissão do documento." + daLista},
        {"sem estoque no setor 1", lista({}, {{"X"}}), comPrecos(true), false,
         "Romaneio não tem itens com estoque suficiente para a emissão do documento." + daLista},
        {"UF fora das 27", lista("AUF = 'XX'"), comPrecos(true), false, "UF do romaneio inválida: \"XX\"." + daLista},
        {"UF com aspas", lista("AUF = 'R'''"), comPrecos(true), false, "UF do romaneio inválida: \"R'\"." + daLista},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Clears what the previous case committed, lines before their headers, since each case
        // uses list number 10 again.
        ExecCommittedAll({"delete from NOTAS_ITEMS", "delete from NOTAS"});
        caso.preparar();
        // Counted after the set-up because some cases already store a coupon beside the list; the
        // call must leave this figure unchanged.
        const int notas = Contar(QStringLiteral("NOTAS"));
        // If the call raises nothing, this text stays and the message comparison fails.
        QString mensagem = QStringLiteral("<nada>");
        bool naoEncontrado = false;
        try {
            caso.gerar();
        } catch (const core::ERecNotFoundError& e) {
            naoEncontrado = true;
            mensagem = e.message();
        } catch (const core::EValidationError& e) {
            mensagem = e.message();
        }
        EXPECT_EQ(S(mensagem), S(caso.mensagem));
        EXPECT_EQ(naoEncontrado, caso.naoEncontrado);
        // The count runs in the transaction the routine writes in, so even an uncommitted coupon
        // would show.
        EXPECT_EQ(Contar(QStringLiteral("NOTAS")), notas);
        EXPECT_EQ(Contar(QStringLiteral("MOVESTOQ where ATIPOMOV <> 'I'")), 0);
        EXPECT_EQ(Texto(QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE")), QStringLiteral("122"));
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
    }
}

// The header by operation mode: a CF-e numbered by station and moment, an NFC-e numbered
// from the company's series, or the defaults.
TEST_P(CuponsFiscaisEletronicosTest, HeaderOfEachOperationMode)
{
    // numeroNfce is the counter after the call: it moves to 123 in mode 3 and stays at 122 in the
    // modes that take no number from the series.
    struct Caso
    {
        int modo;
        const char* modelo;
        const char* serie;
        const char* documento;
        const char* ambiente;
        const char* numeroNfce;
    };
    // Mode 1 gives model 59 numbered from station 3 and the fixed clock. Mode 3 gives model 65
    // with series 1 padded to 001, the number after 122 padded to nine digits, and environment 2.
    // Mode 0 keeps model 01 and leaves the document number null.
    for (const Caso& c :
         {Caso{1, "59", "F", "0307100509", "<null>", "122"}, Caso{3, "65", "001", "000000123", "2", "123"},
          Caso{0, "01", "F", "<null>", "<null>", "122"}}) {
        SCOPED_TRACE(c.modo);
        // Status "T" is regular too.
        Romaneio(10, {{"A", 2}}, "ASTATUS = 'T', PEDIDO_ID = 44, VALOR_FRETE = 3");
        const TCupom cupom = TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(c.modo, 10, false);
        const int id = cupom->GetID();
        // The coupon is a new document; the list keeps its own record.
        EXPECT_NE(id, 10);
        const auto coluna = [id](const char* nome) {
            return S(Texto(QStringLiteral("select %1 from NOTAS where ID = %2").arg(QLatin1String(nome)).arg(id)));
        };
        EXPECT_EQ(coluna("MODELO"), c.modelo);
        EXPECT_EQ(coluna("SERIE"), c.serie);
        EXPECT_EQ(coluna("DOCUMENTO"), c.documento);
        EXPECT_EQ(coluna("AMBIENTE"), c.ambiente);
        EXPECT_EQ(S(Texto(QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE"))), c.numeroNfce);
        // One comparison covers ten columns. A null operand makes the whole SQL concatenation
        // null, so a single column left unset fails the check as well.
        EXPECT_EQ(coluna("TIPO || ESPECIE || ASTATUS || FIN_CUPOM || FRETE || TIPOFATURA || SETOR_ID || "
                         "CAN_CANCEL || IS_VENDA || DESTACAR_TRIB_IBPT"),
                  "SCV2911TTT");
        // CUPOM_ID on the coupon holds the list's id, the link by which a later call finds that
        // the list already has a coupon. The station is the issuing one, 3, not the list's 2,
        // while the order 44 and the customer's data are carried over.
        EXPECT_EQ(coluna("CUPOM_ID"), "10");
        EXPECT_EQ(coluna("SESTACAO"), "3");
        EXPECT_EQ(coluna("TIPO_NOTA_ID"), "7");
        EXPECT_EQ(coluna("PEDIDO_ID"), "44");
        EXPECT_EQ(coluna("ANOMECLIENTE || '|' || ACGC || '|' || CFOP || '|' || AUF"), "CLIENTE|12345678909|5102|RJ");
        EXPECT_EQ(coluna("AOBSERVACAO"), "<null>");
        EXPECT_EQ(cupom->GetDVendaAsDateTime(), Agora());
        // Where the column is null the object answers an empty string, so the marker added by
        // Texto is removed before comparing.
        EXPECT_EQ(cupom->GetDocumento(), QString::fromLatin1(c.documento).remove(QStringLiteral("<null>")));
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        ExecCommittedAll({"delete from NOTAS_ITEMS", "delete from NOTAS"});
    }
    // A company without the other-outputs type gives no type rather than a type 0.
    ExecCommitted(QStringLiteral("update TABPARAM set TN_OUTRAS = 0 where ACODEMPRESA = '01'"));
    // The configuration is built anew for company 01, so that the next coupon sees the TN_OUTRAS
    // just set to 0.
    data::FreeConfig();
    data::CreateConfig(QStringLiteral("01"));
    Romaneio(10, {{"A", 2}});
    const TCupom cupom = TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(1, 10, false);
    EXPECT_EQ(S(Texto(QStringLiteral("select TIPO_NOTA_ID from NOTAS where ID = %1").arg(cupom->GetID()))), "<null>");
    data::Connection().GetDefaultTransaction()->RollbackRetaining();
}

// Without the flag a line over its stock is left out; with it every regular line is copied and
// lowers its stock, which the stock strategy lets go negative only when the company sells
// without stock. Cancelled lines are never copied nor lowered. Lines are numbered without gaps.
TEST_P(CuponsFiscaisEletronicosTest, CopiedLinesStockAndPayment)
{
    struct Caso
    {
        const char* nome;
        bool completa;
        bool venderSemEstoque;
        QStringList itens; // the coupon's lines, "number:product"
        double estoqueB;   // B's stock afterwards
        QString falha;     // the refusal instead, if any
    };
    // Selling without stock does not change which lines are copied when the flag is off: B, 2
    // units against 1, is left out in both cases. With the flag on, it decides between a balance
    // of -1 and a refusal. That refusal names product B because it comes from the stock update and
    // not from the checks before writing, so itens and estoqueB go unread there.
    const std::vector<Caso> casos{
        {"sem vinculação", false, false, {"1:A", "2:D"}, 1, {}},
        {"sem vinculação, vende sem estoque", false, true, {"1:A", "2:D"}, 1, {}},
        {"vinculação completa, vende sem estoque", true, true, {"1:B", "2:A", "3:D"}, -1, {}},
        {"vinculação completa sem vender sem estoque",
         true,
         false,
         {},
         1,
         "Não foi possível atualizar o estoque do produto B. Produto não encontrado no setor 1 ou quantidade "
         "insuficiente"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecCommitted(
            QStringLiteral("update TABPARAM set LVENDERSEMESTOQUE = '%1'").arg(c.venderSemEstoque ? "T" : "F"));
        Recarregar();
        // Without the flag the coupon has A and D, 2 x 3 + 1 x 5 = 11; with it B's 2 x 10 comes in
        // and the total is 31. A's price of 3 differs from the 10 on its product record, so the
        // totals also show that this routine keeps the list's prices.
        Romaneio(10, {{"B", 2}, {"A", 2, "E", 3}, {"C", 1, "C"}, {"D", 1, "E", 5}});
        TCupom cupom;
        QString falha;
        try {
            cupom = TCuponsFiscaisEletronicos::GerarCupomDoRomaneio(1, 10, c.completa);
        } catch (const core::Exception& e) {
            // The base exception is caught because this test checks only the text of the refusal,
            // not its type.
            falha = e.message();
        }
        EXPECT_EQ(S(falha), S(c.falha));
        if (cupom) {
            const int id = cupom->GetID();
            EXPECT_EQ(ProdutosDoCupom(id), c.itens);
            // Each stock movement carries the coupon's CF-e number after "VDA" as its observation
            // and the coupon's id as its document.
            const QString doc = QStringLiteral("|VDA 0307100509|%1").arg(id);
            EXPECT_EQ(Movimentos(QStringLiteral("A")), QStringList{QStringLiteral("-2") + doc});
            EXPECT_EQ(Movimentos(QStringLiteral("D")), QStringList{QStringLiteral("-1") + doc});
            EXPECT_EQ(Movimentos(QStringLiteral("B")),
                      c.completa ? QStringList{QStringLiteral("-2") + doc} : QStringList{});
            EXPECT_TRUE(Movimentos(QStringLiteral("C")).isEmpty());
            EXPECT_DOUBLE_EQ(Estoque(QStringLiteral("A")), 8);
            EXPECT_DOUBLE_EQ(Estoque(QStringLiteral("B")), c.estoqueB);
            EXPECT_DOUBLE_EQ(Estoque(QStringLiteral("C")), 10);

            // One payment "00" of the whole value after re-totalling.
            const double contabil = Numero(QStringLiteral("select VALOR_CONTABIL from NOTAS where ID = %1").arg(id));
            EXPECT_DOUBLE_EQ(contabil, c.completa ? 31 : 11);
            EXPECT_EQ(Contar(QStringLiteral("NOTAS_PGTOS where NOTA_ID = %1").arg(id)), 1);
            EXPECT_EQ(S(Texto(QStringLiteral("select PGTO_ID from NOTAS_PGTOS where NOTA_ID = %1").arg(id))), "00");
            EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select VALOR from NOTAS_PGTOS where NOTA_ID = %1").arg(id)),
                             contabil);
            EXPECT_DOUBLE_EQ(cupom->GetValorContabil(), contabil);
        }
        // Needed after a refusal too, since the stock update fails once the routine is already at
        // work and whatever it wrote before that has to be undone.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        ExecCommittedAll({"delete from NOTAS_ITEMS", "delete from NOTAS"});
    }
}

// The re-priced line: the table's price cut to cents, the subtotal rounded half to even, the
// company's discount, and a price of 0.001 or less refused.
TEST_P(CuponsFiscaisEletronicosTest, RepricedLinesFromThePriceTable)
{
    struct Caso
    {
        double preco;
        double qtde;
        double percDesc;
        const char* metodo; // the company's rounding method
        double nPreco, subtotal, desconto, liquido;
        QString falha;
    };
    // The limit lies between 0.001, refused, and 0.01, accepted; the message shows 0,00 because it
    // prints two decimals. 3.335 is cut to 3.33, so three units make 9.99 where rounding up would
    // make 10.02. For 59.97 at 10 % the discount is 5.997: method P cuts it to 5.99 and leaves
    // 53.98, while method A rounds it to 6.00 and leaves 53.97.
    const std::vector<Caso> casos{
        {0.0005, 1, 0, "P", 0, 0, 0, 0,
         "Preço de venda inválido! Produto: P-Desc, Tabela de preço: Pr. Venda à Vista - Varejo, Valor: 0,00"},
        {0.001, 1, 0, "P", 0, 0, 0, 0,
         "Preço de venda inválido! Produto: P-Desc, Tabela de preço: Pr. Venda à Vista - Varejo, Valor: 0,00"},
        {0.01, 1, 0, "P", 0.01, 0.01, 0, 0.01, {}},
        {3.335, 3, 0, "P", 3.33, 9.99, 0, 9.99, {}},
        {19.99, 3, 10, "P", 19.99, 59.97, 5.99, 53.98, {}},
        {19.99, 3, 10, "A", 19.99, 59.97, 6.00, 53.97, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.preco);
        SCOPED_TRACE(c.metodo);
        ExecCommittedAll(
            {QStringLiteral("update PRODUTOS set NPRECOVENDALIQ = %1 where ACODPRODUTO = 'P'").arg(c.preco),
             QStringLiteral("update TABPARAM set METODO_ARRED = '%1'").arg(QLatin1String(c.metodo))});
        Recarregar();
        // The list's own price of 1 matches none of the expected prices, so a price copied from
        // the line would be noticed. The discount percentage, in contrast, is taken from the line.
        Romaneio(10, {{"P", c.qtde, "E", 1, "T", c.percDesc}});
        QString falha;
        TCupom cupom;
        try {
            cupom = TCuponsFiscaisEletronicos::GerarCupomDoRomaneioComPrecos(1, 10, 0, true);
        } catch (const core::EValidationError& e) {
            falha = e.message();
        }
        EXPECT_EQ(S(falha), S(c.falha));
        if (cupom) {
            // Filtering by document alone is enough here, because the list has a single line.
            const auto coluna = [&cupom](const char* nome) {
                return Numero(QStringLiteral("select %1 from NOTAS_ITEMS where NOTA_ID = %2")
                                  .arg(QLatin1String(nome))
                                  .arg(cupom->GetID()));
            };
            EXPECT_DOUBLE_EQ(coluna("NPRECO"), c.nPreco);
            EXPECT_DOUBLE_EQ(coluna("NSUBTOTAL"), c.subtotal);
            EXPECT_DOUBLE_EQ(coluna("NPERCDESC"), c.percDesc);
            // The discount and net amounts are compared with a tolerance because subtracting cents
            // in binary floating point, as in 59.97 - 5.99, need not give exactly 53.98.
            EXPECT_NEAR(coluna("NVALORDESC"), c.desconto, 1e-9);
            EXPECT_NEAR(coluna("NVALORLIQUIDO"), c.liquido, 1e-9);
            EXPECT_NEAR(coluna("VR_LIQ"), c.liquido, 1e-9);
        }
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        ExecCommittedAll({"delete from NOTAS_ITEMS", "delete from NOTAS"});
    }
}

// Each price table reads its own price column; the re-priced coupon header sets its own flags.
TEST_P(CuponsFiscaisEletronicosTest, EachPriceTableReadsItsColumn)
{
    // Six different prices make the column that was read recognisable from the result alone.
    ExecCommitted("update PRODUTOS set NPRECOVENDALIQ = 1, NPRECOVENDA = 2, NPRECO_A = 3, NPRECO_B = 4, "
                  "NPRECOATACADO_AV = 5, NPRECOATACADO_AP = 6 where ACODPRODUTO = 'P'");
    // Table 6, the transfer price, has no column of its own here: it is expected to give 2, the
    // NPRECOVENDA that table 1 reads.
    for (const auto& [tabela, preco] :
         std::vector<std::pair<int, double>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 2}}) {
        SCOPED_TRACE(tabela);
        // EMITIDA and IND_PRES get values that differ from the coupon's, so copying them from the
        // list would fail the check below; the state SP is the one that must be carried over.
        Romaneio(10, {{"P"}}, "AUF = 'SP', EMITIDA = 'F', IND_PRES = '9'");
        const TCupom cupom = TCuponsFiscaisEletronicos::GerarCupomDoRomaneioComPrecos(1, 10, tabela, true);
        EXPECT_DOUBLE_EQ(
            Numero(QStringLiteral("select NPRECO from NOTAS_ITEMS where NOTA_ID = %1").arg(cupom->GetID())), preco);
        // T10-SP reads as EMITIDA T, IND_PRES 1, IND_INTERMED 0, no intermediary code and state
        // SP. Without the coalesce, the null code would turn the whole text null.
        EXPECT_EQ(S(Texto(QStringLiteral("select EMITIDA || IND_PRES || IND_INTERMED || coalesce(ACODINTERMED, '-') "
                                         "|| AUF from NOTAS where ID = %1")
                              .arg(cupom->GetID()))),
                  "T10-SP");
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        ExecCommittedAll({"delete from NOTAS_ITEMS", "delete from NOTAS"});
    }
}

// The tax legend of a re-priced line decides its situation and which base it fills; the base is
// the amount after the line's discount; ISS is the rate in percent of its base.
TEST_P(CuponsFiscaisEletronicosTest, RepricedLinesTaxedByTheirLegend)
{
    // colunaBase names the one base column that the legend should fill, and base is the amount
    // expected both there and in VR_LIQ.
    struct Caso
    {
        const char* tributacao;
        const char* produto;
        const char* cst;
        const char* cfop;
        const char* colunaBase;
        double base;
    };
    // 10.00 (5.00 for D, 100.00 for S) at 10 % off.
    for (const Caso& c :
         {Caso{"T", "A", "000", "5102", "VR_BASE_ICMS", 9}, Caso{"S", "S", "041", "5102", "VR_BASE_ISS", 90},
          Caso{"F", "A", "060", "5405", "VR_BASE_OUTRAS_ICMS", 9},
          Caso{"I", "A", "040", "5102", "VR_BASE_ISENTAS_ICMS", 9},
          Caso{"N", "D", "041", "5102", "VR_BASE_NAO_TRIB_ICMS", 4.5}}) {
        SCOPED_TRACE(c.tributacao);
        // The line under test comes first so that it is ITEM_ID 1, the line the queries below
        // read; C is a second, undiscounted line that they must not pick up. The list says 1.00,
        // but the price comes from table 0, so A gives 10.00 less 10 %, a base of 9.
        Romaneio(10, {{c.produto, 1, "E", 1, c.tributacao, 10}, {"C", 1}});
        const TCupom cupom = TCuponsFiscaisEletronicos::GerarCupomDoRomaneioComPrecos(1, 10, 0, true);
        const QString linha =
            QStringLiteral(" from NOTAS_ITEMS where NOTA_ID = %1 and ITEM_ID = 1").arg(cupom->GetID());
        // The list's line has CST 000 and CFOP 5102 whatever its legend, so the other values come
        // from the legend. For F the CFOP becomes the company's CFOP_VENDA_CONS_ST, 5405.
        EXPECT_EQ(S(Texto("select CST || '|' || CFOP" + linha)), S(QStringLiteral("%1|%2").arg(c.cst, c.cfop)));
        EXPECT_DOUBLE_EQ(Numero(QStringLiteral("select %1").arg(QLatin1String(c.colunaBase)) + linha), c.base);
        EXPECT_DOUBLE_EQ(Numero("select VR_LIQ" + linha), c.base);
        // The rate is the 5 stored on product S, and 5 % of the discounted 90 gives 4.50.
        if (QLatin1String(c.tributacao) == QLatin1String("S")) {
            EXPECT_DOUBLE_EQ(Numero("select NPERCISS" + linha), 5);
            EXPECT_DOUBLE_EQ(Numero("select VR_ISS" + linha), 4.5);
        }
        // D's NCM carries situations without a PIS or COFINS base.
        const bool semBase = QLatin1String(c.produto) == QLatin1String("D");
        // D's 07 and 08 come from its product's NCM, since the list's line stores 01 for both. Its
        // bases stay at 0 although that NCM has rates of 1.65 and 7.6: the situation decides, not
        // the rate.
        EXPECT_EQ(S(Texto("select CST_PIS || CST_COFINS" + linha)), semBase ? "0708" : "0101");
        EXPECT_DOUBLE_EQ(Numero("select VR_BASE_PIS" + linha), semBase ? 0 : c.base);
        EXPECT_DOUBLE_EQ(Numero("select VR_BASE_COFINS" + linha), semBase ? 0 : c.base);
        // The coupon is undone first, so the committed deletes that follow have only the picking
        // list to remove before the next legend.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        ExecCommittedAll({"delete from NOTAS_ITEMS", "delete from NOTAS"});
    }
}

} // namespace
