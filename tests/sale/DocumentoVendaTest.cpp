// The fiscal document of a sale on a real database (embedded and through the server): the
// header in each operation mode with its number from the NFC-e counter, the commercial lines
// and the instalment text, the items with their numbering, subtotal and every tax (ICMS by
// legend, FCP by the document's state, PIS/COFINS, IBS/CBS classes and values, fuel codes),
// the refusals, and the completion after the payments (taxes recomputed by the store, totals
// apportioned once, the station row bound).
#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "../commerce/CommerceFixture.h"
#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Consulta.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "platform/SqlScript.h"
#include "salecore/DocumentoVenda.h"
#include "sale/FrmVenda.h"
#include "tests/CapturaLog.h"
#include "tests/sale/CaixaComProdutos.h"

namespace {

using core::Variant;
using salecore::TDocumentoVenda;

// The store the closing holds; the issue is the NF-e subsystem's, so this one counts the
// recomputations it is asked for.
class NotasRegistradas : public nfe::TNotas
{
public:
    // CompletarRecalculaTotalizaUmaVezEVinculaAEstacao reads this count after each completion: 1
    // after the first and 2 after the second.
    int calculos = 0;
    // The empty body keeps a test from issuing a real document if the code under test reaches this
    // call.
    void EnviarNFe(int, bool) override {}
    void CalcularImpostos() override { ++calculos; }
};

// One sale line as the tests write it. The tests fill it by position, {codigo, preco, quantidade,
// cancelado, dados}, so a new field belongs at the end; put in the middle it would shift the
// values of the existing braces. With only a code, the line is one unit at 10.
struct ItemVenda
{
    QString codigo;
    double preco = 10;
    double quantidade = 1;
    bool cancelado = false;
    // Text handed to the item through SetDadosItem, in key=value form, such as "Mecanico_ID=99" or
    // "Item_pedido_id=3". Saving the document also stores the line's number in it, under
    // IdOriginal.
    QString dados;
};

// The usual path of a test is Vender to fill the sale, Documento to build the object under test,
// GravarDocumento to write the rows, then Nota and Item to read them back. Nothing on that path
// commits, so the reads must share the default transaction with the save, while the seed data goes
// in committed through the Exec helpers.
class DocumentoVendaTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        // Series 1 and environment 2 choose the counter row used by the numbering test. The second
        // commercial line is only spaces, to show that it is skipped. CFOP 5405 is what the legend
        // F items expect, and 0.1 and 0.9 are the IBS and CBS percentages behind the 72.75
        // example.
        AbrirEmpresa(QStringLiteral("NFCE_SERIE, NFCE_AMBIENTE, ALINHACOM1, ALINHACOM2, ALINHACOM3, CFOP_VENDA_CONS_ST, "
                                    "ALIQ_BASE_IBS_UF, ALIQ_BASE_CBS"),
                     QStringLiteral("1, 2, 'OBRIGADO PELA PREFERENCIA', '   ', 'TROCAS EM 7 DIAS', '5405', 0.1, 0.9"));
        m_log = InstalarCapturaLog();
        // The default document type and the current day are static in TDocumentoVenda, so they
        // outlive a test. They are set here and undone in TearDown; otherwise one test's choice
        // would reach the next.
        TDocumentoVenda::EsquecerTipoNotaVendaPadrao();
        // A fixed day keeps the results independent of the clock: the IBS/CBS classes depend on
        // the year, and with environment 1 they are filled in 2026 but not in 2025.
        TDocumentoVenda::DefinirHoje(QDate(2026, 3, 2));
        // The rows are chosen to tell the rules apart. Document type 3 has the smallest ID but
        // ATIPO '02', so the default must be 7, the smallest with '01'. The three NCM codes give
        // an item with PIS/COFINS, FCP and IBS/CBS classes, an item with CST 08 and no PIS/COFINS
        // base, and an item with no CST at all.
        ExecCommittedAll({
            "update CADEMP set AUF = 'CE' where ACODEMP = '01'",
            "insert into ESTACOES (ID) values (1)",
            "insert into ALIQUOTAS (ALIQUOTA, PERCENTUAL) values ('01', 18)",
            "insert into CLASS_TRIB_IBS_CBS (CODIGO) values ('000001')",
            "insert into CLASS_TRIB_IBS_CBS (CODIGO) values ('200034')",
            "insert into TIPOS_NOTA (ID, ATIPO, CST_IBS_CBS, CLASS_TRIB_IBS_CBS) values (7, '01', '200', '200034')",
            "insert into TIPOS_NOTA (ID, ATIPO) values (9, '01')",
            "insert into TIPOS_NOTA (ID, ATIPO) values (3, '02')",
            "insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS, PERC_PIS, PERC_COFINS, PERC_FCP_SP, "
            "PERC_FCP_RJ, CST_IBS_CBS, CLASS_TRIB_IBS_CBS) values ('22030000', '01', '01', 1.65, 7.6, 2, 5, '000', '000001')",
            "insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS, PERC_PIS, PERC_COFINS) "
            "values ('10063021', '08', '08', 1.65, 7.6)",
            "insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS, PERC_PIS, PERC_COFINS) "
            "values ('09012100', null, null, 1.65, 7.6)",
        });
        // The script above changed the company's state directly in CADEMP, after the company was
        // opened, so the loaded data has to be read again for 'CE' to be seen.
        data::Empresas().Refresh();
        // The three products share legend and rate position and differ in their NCM, so a
        // difference between their taxes comes from the NCM row.
        Produto("12", "CERVEJA LATA", "T", "22030000");
        Produto("13", "ARROZ", "T", "10063021");
        Produto("14", "CAFE", "T", "09012100");
        m_caixa = std::make_shared<CaixaComProdutos>();
        m_caixa->situacao.caixaAberto = true;
        m_caixa->situacao.dataMovimento = QDateTime::currentDateTime();
        m_caixa->situacao.permiteDigitarItem = true;
        m_caixa->situacao.modoOperacao = 3;
        m_form = std::make_unique<sale::TfrmVenda>(m_caixa);
        // The unique_ptr owns the form. If Qt also deleted it on close, the reset in TearDown
        // would delete it a second time.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->Venda().Limpar();
        m_form->Venda().Abrir();
        salecore::TDadosVenda& d = m_form->Dados();
        d.modoOperacao = 3;
        d.dataHoraVenda = core::DateTime::now();
        // -1 stands for a sale with no document yet. GravarDocumento leaves the new ID here, where
        // Nota and Item look for it, so tests that save several documents in a loop put -1 back
        // before each one.
        d.notaId = -1;
    }

    // The order is the reverse of construction: the document was built on the store and on the
    // form's context and cheques, so it goes first, then the store, then the form.
    void TearDown() override
    {
        m_documento.reset();
        m_notas.reset();
        m_form.reset();
        TDocumentoVenda::DefinirHoje(QDate());
        TDocumentoVenda::EsquecerTipoNotaVendaPadrao();
        RemoverCapturaLog(m_log);
        CommerceFixture::TearDown();
    }

    // Inserts a committed product of company '01' with rate position '01', which is 18 % here. The
    // code serves both as the numeric ID and as the text ACODPRODUTO, so it must be a number. The
    // optional outras and valores go together: a list of extra columns and their SQL literals,
    // quotes included, as in "COD_ANP" with "'320102001'".
    void Produto(const QString& codigo, const QString& descricao, const QString& legenda, const QString& ncm,
                 const QString& outras = QString(), const QString& valores = QString())
    {
        // The values go in as code, description, NCM, legend, which is not the order of the
        // parameters. The comma before the extra columns and values is added only when there are
        // some, so both lists stay valid SQL without them.
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, "
                                     "ALEGENDAALIQUOTA, APOSICAOALIQUOTA, NPRECOCOMPRA, NPRECOCUSTO, NPRECOCONTABIL%5) "
                                     "values (%1, '%1', '01', '%2', '%3', '%4', '01', 4.5, 5.25, 6%6)")
                          .arg(codigo, descricao, ncm, legenda, outras.isEmpty() ? QString() : QStringLiteral(", ") + outras,
                               valores.isEmpty() ? QString() : QStringLiteral(", ") + valores));
    }

    // Appends to the sale without emptying it first. A test that sells more than once must
    // therefore call Itens().Limpar() between rounds, or the old lines would be saved again and
    // shift the item numbers.
    void Vender(const QList<ItemVenda>& itens)
    {
        for (const ItemVenda& i : itens) {
            auto item = std::make_unique<commerce::TDFItem>();
            item->SetCodigo(i.codigo);
            item->SetDisplayText(i.codigo);
            item->SetDescricao(QStringLiteral("PRODUTO ") + i.codigo);
            item->SetUnidade(QStringLiteral("UN"));
            item->SetValorUnit(i.preco);
            item->SetQuant(i.quantidade);
            item->SetDadosItem(i.dados);
            // The list takes the item over, so the local pointer is empty after the move and the
            // cancelled mark has to go through the returned one.
            commerce::TDFItem* p = m_form->Venda().Itens().Adicionar(std::move(item));
            if (i.cancelado)
                p->SetCancelado(true);
        }
    }

    // Builds a fresh store and document over the current sale. Each call replaces the pair from
    // the call before, so a reference kept from an earlier call is no longer valid and the count
    // of recomputations starts again at 0.
    TDocumentoVenda& Documento()
    {
        m_notas = std::make_unique<NotasRegistradas>();
        m_notas->Localizar(Variant::null());
        m_documento = std::make_unique<TDocumentoVenda>(m_form->Contexto(), *m_notas, &m_form->Cheques());
        return *m_documento;
    }

    // The first row of the select in the unit of work in progress, its fields as text joined
    // by "|" (numbers in their shortest form, "<null>"); "<sem registro>" without a row.
    std::string Valor(const QString& select) const
    {
        data::TConsulta q;
        q.SetSQL({select});
        q.Open();
        if (q.IsEmpty())
            return "<sem registro>";
        QStringList partes;
        for (int i = 0; i < q.GetFields().Count(); ++i) {
            const Variant v = q.GetFields()[i].Value();
            // Null is tested before the type so that it shows as "<null>" and not as an empty text
            // or a zero. Doubles are written with up to 12 significant digits, so 10.0 reads "10"
            // and 1.8 reads "1.8"; the expected strings rely on this and carry no trailing zeros.
            if (v.isNull())
                partes << QStringLiteral("<null>");
            else if (v.type() == core::VarType::Double || v.type() == core::VarType::Single)
                partes << QString::number(v.toDouble(), 'g', 12);
            else
                partes << v.toString();
        }
        q.Close();
        return partes.join(u'|').toStdString();
    }

    // Reads the header of the document last saved by this sale. colunas can be any select list,
    // expressions included, but the arg() calls are chained, so a "%2" inside it would be taken
    // for the marker of the ID.
    std::string Nota(const QString& colunas) const
    {
        return Valor(QStringLiteral("select %1 from NOTAS where ID = %2").arg(colunas).arg(m_form->Dados().notaId));
    }

    // numero is the stored ITEM_ID, which starts at 1 and counts only the lines that were not
    // cancelled, so it can differ from the position in the sale.
    std::string Item(int numero, const QString& colunas) const
    {
        return Valor(QStringLiteral("select %1 from NOTAS_ITEMS where NOTA_ID = %2 and ITEM_ID = %3")
                         .arg(colunas)
                         .arg(m_form->Dados().notaId)
                         .arg(numero));
    }

    // The order of declaration matters: members are destroyed in reverse, so even without TearDown
    // the document goes before the store and the form it was built on.
    std::shared_ptr<CapturaLog> m_log;
    std::shared_ptr<CaixaComProdutos> m_caixa;
    std::unique_ptr<sale::TfrmVenda> m_form;
    std::unique_ptr<NotasRegistradas> m_notas;
    std::unique_ptr<TDocumentoVenda> m_documento;
};

// TEST_P bodies run only for an instantiated suite, so every test below depends on this macro,
// which supplies the database backends.
PDV_DB_BACKENDS(DocumentoVendaTest);

// ---- header ---------------------------------------------------------------------------------

struct CasoCabecalho
{
    // Mode 3 gives model 65, status V and a filled environment; mode 0 gives model 00, status P
    // and a null environment.
    int modo;
    // Changes only the sector in mode 0: 1001 when allowed, 1 when not.
    bool permiteRomaneio;
    const char* esperado; // MODELO|ESPECIE|SERIE|SETOR_ID|ASTATUS|AMBIENTE|DOCUMENTO
};

// The counter starts at 41 in each case, so each document must get 42, padded to nine digits. In
// mode 0 the header's AMBIENTE stays null, yet the number still comes from the counter of
// environment 2 and series 1.
TEST_P(DocumentoVendaTest, CabecalhoPorModoDeOperacaoComNumeroDoContadorNFCe)
{
    const CasoCabecalho casos[] = {
        {0, true, "00|R|G|1001|P|<null>|000000042"},
        {0, false, "00|R|G|1|P|<null>|000000042"},
        {3, true, "65|C|001|1|V|2|000000042"},
    };
    for (const CasoCabecalho& caso : casos) {
        SCOPED_TRACE(caso.esperado);
        // The counter row is recreated for each case so that the expected number does not depend
        // on the cases before it.
        ExecCommittedAll({"delete from ULTIMOS_NUMEROS_NFCE",
                          "insert into ULTIMOS_NUMEROS_NFCE (AMBIENTE, NUM_SERIE, NUM_NOTA) values (2, 1, 41)",
                          QStringLiteral("update TABPARAM set PERMITE_EMISSAO_ROMANEIO = '%1'")
                              .arg(caso.permiteRomaneio ? QStringLiteral("T") : QStringLiteral("F"))});
        // TABPARAM was changed directly in the database; the loaded configuration has to be read
        // again for the new value to count.
        data::Config().Recarregar();
        m_form->Dados().modoOperacao = caso.modo;
        m_form->Dados().notaId = -1;
        Vender({{QStringLiteral("12")}});
        TDocumentoVenda& doc = Documento();
        doc.GravarDocumento();
        // The number is drawn apart, once the document is complete.
        EXPECT_EQ(Nota(QStringLiteral("coalesce(DOCUMENTO, '-')")), "-");
        doc.NumerarDocumento();
        EXPECT_EQ(Nota(QStringLiteral("MODELO, ESPECIE, SERIE, SETOR_ID, ASTATUS, AMBIENTE, DOCUMENTO")),
                  caso.esperado);
        EXPECT_EQ(doc.Modelo(), QString::fromLatin1(caso.esperado).left(2));
        // The twelve columns are joined into one text: TIPO S, CFOP 5102, FRETE 9, TIPOFATURA 1,
        // four flags T, then 1, 1, 1 and 0. In SQL a null in a concatenation makes the whole
        // result null, so a single unfilled column fails the check.
        EXPECT_EQ(Nota(QStringLiteral("TIPO || CFOP || FRETE || TIPOFATURA || CAN_CANCEL || IS_VENDA || EMITIDA || "
                                      "DESTACAR_TRIB_IBPT || FIN_NFE || FIN_CUPOM || IND_PRES || IND_INTERMED")),
                  "S51029" "1TTTT" "11" "10");
        // The sale document type is the smallest sale type; the counter moved by one.
        EXPECT_EQ(Nota(QStringLiteral("TIPO_NOTA_ID")), "7");
        EXPECT_EQ(Valor(QStringLiteral("select NUM_NOTA from ULTIMOS_NUMEROS_NFCE where AMBIENTE = 2 and NUM_SERIE = 1")),
                  "42");
        // Drops the document and the drawn number but keeps the transaction usable for the next
        // case. The sale lives in memory and is not touched by the rollback, so its items are
        // cleared separately.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        m_form->Venda().Itens().Limpar();
    }
}

TEST_P(DocumentoVendaTest, CabecalhoLevaConsumidorDataEStatusSemPedido)
{
    salecore::TDadosVenda& d = m_form->Dados();
    d.nomeConsumidor = QStringLiteral("JOAO DA SILVA");
    d.enderecoConsumidor = QStringLiteral("RUA A");
    d.numeroConsumidor = 120;
    d.bairroConsumidor = QStringLiteral("CENTRO");
    d.cidadeConsumidor = QStringLiteral("FORTALEZA");
    d.codMunicipioConsumidor = QStringLiteral("2304400");
    d.cpfCnpjConsumidor = QStringLiteral("12345678909");
    d.foneConsumidor = QStringLiteral("85999990000");
    d.notaManual = true;
    // Kept as text so that the leading zeros reach NUM_NF_MANUAL unchanged.
    d.numeroNotaManual = Variant(QStringLiteral("000123"));
    Vender({{QStringLiteral("12")}});
    // The surcharge of the sale is stored in VALOR_FRETE, the last value of the expected row.
    m_form->Venda().SetValorAcrescimo(1.5);
    Documento().GravarDocumento();
    EXPECT_EQ(Nota(QStringLiteral("ANOMECLIENTE, AENDERECO, NNUMERO, ABAIRRO, "
                                  "ACIDADE, COD_MUNICIPIO, ACGC, AFONE, AUF, "
                                  "SESTACAO, coalesce(PEDIDO_ID, 0), NUM_NF_MANUAL, VALOR_FRETE")),
              "JOAO DA SILVA|RUA A|120|CENTRO|FORTALEZA|2304400|12345678909|85999990000|CE|1|0|000123|1.5");
    // With no state typed the company's is taken; the commercial lines skip the blank one.
    EXPECT_EQ(Nota(QStringLiteral("AOBSERVACAO")), "OBRIGADO PELA PREFERENCIA\r\nTROCAS EM 7 DIAS");
    // The text is also handed back through the sale data. With no order there is no instalment
    // text, so here it equals the stored column.
    EXPECT_EQ(m_form->Dados().observacoes, QStringLiteral("OBRIGADO PELA PREFERENCIA\r\nTROCAS EM 7 DIAS"));
}

TEST_P(DocumentoVendaTest, NumeracaoQueNaoGravaContadorFalhaComMensagem)
{
    // A counter row that vanishes as it is created: the draw updates nothing.
    ExecCommittedAll({"delete from ULTIMOS_NUMEROS_NFCE",
                      "create trigger T_SOME_NFCE for ULTIMOS_NUMEROS_NFCE after insert as begin "
                      "delete from ULTIMOS_NUMEROS_NFCE where AMBIENTE = new.AMBIENTE and NUM_SERIE = new.NUM_SERIE; end"});
    Vender({{QStringLiteral("12")}});
    TDocumentoVenda& doc = Documento();
    // The save has to succeed on its own and stays outside the lambda: only drawing the number
    // touches the counter and raises the error.
    doc.GravarDocumento();
    EXPECT_EQ(MensagemDe<core::Exception>([&] { doc.NumerarDocumento(); }), "Falha ao gerar número da nota");
}

TEST_P(DocumentoVendaTest, ScriptDaNotaManualRodaDeNovoSemFalhar)
{
    QFile arquivo(QStringLiteral(PDV_SCRIPT_NOTAS_VENDA));
    // Stops the test at once if the file cannot be opened; with an empty script the first half
    // would pass without having run anything.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(arquivo.readAll());
    // Already there (another script may add it first): nothing changes, nothing fails.
    EXPECT_NO_THROW(platform::RunSqlScript(*data::Connection().GetDatabase(), script));
    // RDB$RELATION_FIELDS is Firebird's system table with one row per column of each table, so a
    // count of 1 means that the column exists. Unquoted names are stored in upper case there,
    // which is why the literals are too.
    EXPECT_EQ(CommittedCount(QStringLiteral("RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'NOTAS' and "
                                            "RDB$FIELD_NAME = 'NUM_NF_MANUAL'")),
              1);
    // Missing: added.
    ExecCommitted(QStringLiteral("alter table NOTAS drop NUM_NF_MANUAL"));
    platform::RunSqlScript(*data::Connection().GetDatabase(), script);
    EXPECT_EQ(CommittedCount(QStringLiteral("RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'NOTAS' and "
                                            "RDB$FIELD_NAME = 'NUM_NF_MANUAL'")),
              1);
}

// ---- order, commercial lines and instalment text ------------------------------------------

TEST_P(DocumentoVendaTest, PedidoDaLinhasComerciaisParcelamentoECamposDaNota)
{
    // The order's values differ from the defaults so that the source shows: client 44 against the
    // configured 2, IND_PRES 4 and IND_INTERMED 1 against the 1 and 0 of a sale without an order.
    // Its number, 123, also differs from its ID, 70.
    ExecCommittedAll({
        "update TABPARAM set COD_CLIENTE = 2",
        "insert into VENDEDORES (ACODVENDEDOR, ANOME, ACODEMPRESA) values (5, 'CARLOS', '01')",
        "insert into ENTREGADORES (ACODENTREGADOR, ANOME, ACODEMPRESA) values (3, 'ZECA MOTO', '01')",
        "insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, CLIENTE_ID, FORMAPGTO, OBSERVACAO, COD_TABELA_PRECO, "
        "IND_PRES, IND_INTERMED, ACODINTERMED) values (70, '01', 123, 'V', 44, '08', 'ENTREGAR A TARDE', 'B', '4', '1', 9)",
    });
    data::Config().Recarregar();
    salecore::TDadosVenda& d = m_form->Dados();
    d.pedidoId = Variant(70);
    d.vendedorId = Variant(5);
    d.delivery = true;
    d.codEntregador = Variant(3);
    platform::TDataSet& cheques = m_form->Cheques();
    // 1234.5 needs a thousands separator and a second decimal, and 50.0 needs more padding, so the
    // two rows check both the number format and the right alignment of the column.
    for (const auto& [doc, dia, valor] : {std::tuple{"CH-0001", 10, 1234.5}, std::tuple{"CH-0002", 10, 50.0}}) {
        cheques.Append();
        cheques.FieldByName(QStringLiteral("documento")).SetAsString(QLatin1String(doc));
        cheques.FieldByName(QStringLiteral("Data")).SetAsDateTime(core::DateTime::encodeDate(2026, 4, dia));
        cheques.FieldByName(QStringLiteral("Valor")).SetAsFloat(valor);
        cheques.Post();
    }
    // The item's place in the order travels in its data text and ends in NUM_IT_PED_CPR, beside
    // the order's ID, 70, in NUM_PED_CPR.
    Vender({{QStringLiteral("12"), 10, 1, false, QStringLiteral("Item_pedido_id=3")}});
    Documento().GravarDocumento();

    const QString parcelamento =
        QStringLiteral("\r\nFatura / Duplicata\r\n"
                       "No Documento         Vencimento        Valor\r\n"
                       "CH-0001              10/04/2026     1.234,50\r\n"
                       "CH-0002              10/04/2026        50,00\r\n");
    // The order of the lines is part of what is checked: the order's own note, its number padded
    // to ten digits after DAV, the deliverer, the seller with the price table, and last the
    // company's commercial lines.
    const QString linhas = QStringLiteral("ENTREGAR A TARDE\r\nDAV0000000123\r\nENTREGADOR: ZECA MOTO\r\n"
                                          "VEND: CARLOS TP=B\r\nOBRIGADO PELA PREFERENCIA\r\nTROCAS EM 7 DIAS");
    // The stored column holds the instalment table followed by the lines, while the sale data
    // checked next gets the lines alone.
    EXPECT_EQ(Nota(QStringLiteral("AOBSERVACAO")), (parcelamento + linhas).toStdString());
    EXPECT_EQ(d.observacoes, linhas);
    EXPECT_EQ(Nota(QStringLiteral("PEDIDO_ID, ACODCLIENTE, ACODVENDEDOR, IND_PRES, "
                                  "IND_INTERMED, ACODINTERMED")),
              "70|44|5|4|1|9");
    EXPECT_EQ(d.clienteId.toInt(), 44);
    EXPECT_EQ(Item(1, QStringLiteral("NUM_PED_CPR, NUM_IT_PED_CPR")), "70|3");
}

// A dated row of the table above takes 46 characters with its line break, so sixty such rows would
// need about 2760, well over the 2000 kept. The excess is cut from the end, so the heading
// survives.
TEST_P(DocumentoVendaTest, ParcelamentoLongoCortadoNoTamanhoDaObservacao)
{
    ExecCommitted(QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, CLIENTE_ID, FORMAPGTO) "
                                 "values (70, '01', 5, 'P', 44, '08')"));
    m_form->Dados().pedidoId = Variant(70);
    platform::TDataSet& cheques = m_form->Cheques();
    for (int i = 1; i <= 60; ++i) {
        cheques.Append();
        cheques.FieldByName(QStringLiteral("documento")).SetAsString(QStringLiteral("CH-%1").arg(i));
        cheques.FieldByName(QStringLiteral("Valor")).SetAsFloat(10);
        cheques.Post();
    }
    Vender({{QStringLiteral("12")}});
    Documento().GravarDocumento();
    EXPECT_EQ(Nota(QStringLiteral("char_length(AOBSERVACAO)")), "2000");
    EXPECT_EQ(Nota(QStringLiteral("substring(AOBSERVACAO from 1 for 20)")), "\r\nFatura / Duplicata");
}

// Shows the two ways in which a cheque stays out of the text. Without a client in the order the
// text is empty, even though a cheque is there; with payment form 98 only the cheque rows are
// missing.
TEST_P(DocumentoVendaTest, ParcelamentoVazioSemClienteNoPedidoOuComValeCredito)
{
    const struct
    {
        const char* cliente;
        const char* forma;
    } casos[] = {{"null", "08"}, {"44", "98"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.forma);
        // Both cases use order 70, so the earlier row has to go first.
        ExecCommittedAll({"delete from PEDIDOS",
                          QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, CLIENTE_ID, FORMAPGTO) "
                                         "values (70, '01', 5, 'P', %1, '%2')")
                              .arg(QLatin1String(caso.cliente), QLatin1String(caso.forma))});
        m_form->Dados().pedidoId = Variant(70);
        platform::TDataSet& cheques = m_form->Cheques();
        cheques.Append();
        cheques.FieldByName(QStringLiteral("documento")).SetAsString(QStringLiteral("CH-9"));
        cheques.FieldByName(QStringLiteral("Valor")).SetAsFloat(10);
        cheques.Post();
        // The text is asked for directly; it needs the order and the cheques but no sold item and
        // no saved document.
        TDocumentoVenda& doc = Documento();
        const QString texto = doc.DescricaoParcelamento();
        if (QLatin1String(caso.forma) == QLatin1String("98"))
            // The heading stays; no cheque is listed.
            EXPECT_FALSE(texto.contains(QStringLiteral("CH-9"))) << texto.toStdString();
        else
            EXPECT_EQ(texto, QString());
    }
}

// ---- items ----------------------------------------------------------------------------------

TEST_P(DocumentoVendaTest, ItensNumeradosSemOCanceladoESubtotalArredondadoAoPar)
{
    // The sale document keeps unit prices in cents (1.005 is held as 1.00), so the half of
    // the subtotal's rounding comes from quantities of three decimals here.
    Vender({{QStringLiteral("12"), 10, 1, true},
            {QStringLiteral("13"), 1.005, 3, false, QStringLiteral("Mecanico_ID=99")},
            {QStringLiteral("14"), 1, 3.025},
            {QStringLiteral("14"), 1, 3.015},
            {QStringLiteral("14"), 5, 0.005}});
    Documento().GravarDocumento();
    // Five lines were sold and one was cancelled, so four are stored.
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from NOTAS_ITEMS where NOTA_ID = %1").arg(m_form->Dados().notaId)),
              "4");
    // The cancelled first line takes no number, so product 13 becomes item 1. Its mechanic, 99,
    // does not exist: the column ends up without one, the save goes on, and the only trace is the
    // debug line checked at the end.
    EXPECT_EQ(Item(1, QStringLiteral("ACODPRODUTO, NPRECO, NQTDE, NSUBTOTAL, NVALORLIQUIDO, VR_LIQ, AUNIDADE, ASTATUS, "
                                     "DESCR_SERVICO, NPRECOCOMPRA, NPRECOCUSTO, NPRECOCONTABIL, NFATOR_RED, "
                                     "coalesce(MECANICO_ID, 0)")),
              "13|1|3|3|3|3|UN|E|PRODUTO 13|4.5|5.25|6|1|0");
    // The sale's item totals under the cut to the cent (the sale's default): 3.025 -> 3.02,
    // 3.015 -> 3.01, 0.025 -> 0.02; the half-even rule is the next test's.
    EXPECT_EQ(Item(2, QStringLiteral("NSUBTOTAL")), "3.02");
    EXPECT_EQ(Item(3, QStringLiteral("NSUBTOTAL")), "3.01");
    EXPECT_EQ(Item(4, QStringLiteral("NSUBTOTAL")), "0.02");
    // Each remaining item carries its stored number.
    const commerce::TDFItems& itens = m_form->Venda().Itens();
    // Starts at 1 because position 0 is the cancelled line. With exactly one line left out ahead
    // of the others, the position of each in the list equals its stored number. The default of -1
    // makes a missing IdOriginal fail.
    for (int indice = 1; indice < itens.Count(); ++indice) {
        auto bundle = core::TBundle::Create();
        bundle->SetText(itens.GetItem(indice)->GetDadosItem());
        EXPECT_EQ(bundle->GetIntegerDef(QStringLiteral("IdOriginal"), -1), indice);
    }
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug,
                              QStringLiteral("[E=0] Mecanico 99 informado na venda, mas não foi localizado no banco de dados")));
}

// The stored line totals are the ones the sale summed and was paid for, under either rounding
// method of the company: cut to the cent, or halves to the even cent; a price of five
// decimals totals by the price the sale keeps.
TEST_P(DocumentoVendaTest, OSubtotalGravadoEOTotalDoItemDaVendaNasDuasRegras)
{
    struct Caso
    {
        bool truncar;
        QList<ItemVenda> itens;
        const char* subtotais; // NSUBTOTAL|NVALORLIQUIDO|VR_LIQ per line, by "/"
    };
    // Only the second line tells the rules apart: 3.015 goes to 3.02 with halves to even and to
    // 3.01 with the cut. 3.025 and 0.025 give 3.02 and 0.02 either way, since their cent is
    // already even. In the fourth line the price is kept as 1.23, so 3 units give 3.69; the typed
    // 1.23456 would give 3.70368.
    const Caso casos[] = {
        {false,
         {{QStringLiteral("14"), 1, 3.025}, {QStringLiteral("14"), 1, 3.015}, {QStringLiteral("14"), 5, 0.005},
          {QStringLiteral("14"), 1.23456, 3}},
         "3.02|3.02|3.02/3.02|3.02|3.02/0.02|0.02|0.02/3.69|3.69|3.69"},
        {true,
         {{QStringLiteral("14"), 1, 3.025}, {QStringLiteral("14"), 1, 3.015}, {QStringLiteral("14"), 5, 0.005},
          {QStringLiteral("14"), 1.23456, 3}},
         "3.02|3.02|3.02/3.01|3.01|3.01/0.02|0.02|0.02/3.69|3.69|3.69"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.truncar ? "truncar" : "arredondar");
        m_form->Venda().SetTruncar(c.truncar);
        m_form->Dados().notaId = -1;
        Vender(c.itens);
        Documento().GravarDocumento();
        QStringList linhas;
        double soma = 0;
        for (int i = 1; i <= c.itens.size(); ++i) {
            linhas << QString::fromStdString(Item(i, QStringLiteral("NSUBTOTAL, NVALORLIQUIDO, VR_LIQ")));
            // The totals held by the sale are added up to be compared with its subtotal: 3.02 +
            // 3.02 + 0.02 + 3.69 = 9.75 when rounding, and 9.74 when cutting.
            soma += static_cast<double>(m_form->Venda().Itens().GetItem(i - 1)->GetValorTotal());
        }
        EXPECT_EQ(linhas.join(u'/').toStdString(), c.subtotais);
        // Compared as text with two decimals, so that the binary remainder of adding doubles does
        // not count as a difference.
        EXPECT_EQ(QString::number(soma, 'f', 2), QString::number(static_cast<double>(m_form->Venda().GetSubtotal()), 'f', 2));
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        m_form->Venda().Itens().Limpar();
    }
}

// The counterpart of the unknown mechanic 99: one that is registered is written to the item.
TEST_P(DocumentoVendaTest, MecanicoEncontradoVaiParaOItem)
{
    ExecCommitted(QStringLiteral("insert into MECANICOS (ACODMECANICO, ANOME, AAPELIDO, ACODEMPRESA) "
                                 "values (8, 'PEDRO', 'PEDRAO', '01')"));
    Vender({{QStringLiteral("12"), 10, 1, false, QStringLiteral("Mecanico_ID=8")}});
    Documento().GravarDocumento();
    EXPECT_EQ(Item(1, QStringLiteral("MECANICO_ID")), "8");
}

TEST_P(DocumentoVendaTest, IcmsTruncadoAoCentavoEPisCofinsPelaCst)
{
    // "13": NCM with PIS/COFINS CST 08 (no base); "14": NCM with no CST (full base).
    Vender({{QStringLiteral("12"), 10, 1}, {QStringLiteral("12"), 0.05, 1}, {QStringLiteral("13"), 10, 1},
            {QStringLiteral("14"), 10, 1}});
    Documento().GravarDocumento();
    // The PIS code goes through coalesce because product 14's NCM has none; it shows as the empty
    // place between two bars in item 4, which is still taxed on the full base.
    const QString colunas = QStringLiteral("TRIBUTACAO, CST, NPERCICMS, VR_BASE_ICMS, "
                                           "VR_ICMS, coalesce(CST_PIS, ''), VR_BASE_PIS, VR_PIS, "
                                           "VR_BASE_COFINS, VR_COFINS");
    // 1.65 % of 10 is 0.165, stored as 0.16, and 7.6 % is 0.76.
    EXPECT_EQ(Item(1, colunas), "T|000|18|10|1.8|01|10|0.16|10|0.76");
    // 18 % of 0.05 is 0.009. The stored 0 proves the cut, since rounding to the nearest cent would
    // give 0.01.
    EXPECT_EQ(Item(2, colunas), "T|000|18|0.05|0|01|0.05|0|0.05|0");
    EXPECT_EQ(Item(3, colunas), "T|000|18|10|1.8|08|0|0|0|0");
    EXPECT_EQ(Item(4, colunas), "T|000|18|10|1.8||10|0.16|10|0.76");
}

// The third line returns to the first product's rate after one with another rate, so a percentage
// carried over from the line before would show as 12.
TEST_P(DocumentoVendaTest, CadaPosicaoDeAliquotaTemSeuPercentual)
{
    ExecCommittedAll({"insert into ALIQUOTAS (ALIQUOTA, PERCENTUAL) values ('02', 12)",
                      "update PRODUTOS set APOSICAOALIQUOTA = '02' where ACODPRODUTO = '13'"});
    Vender({{QStringLiteral("12"), 10, 1}, {QStringLiteral("13"), 10, 1}, {QStringLiteral("12"), 10, 1}});
    Documento().GravarDocumento();
    const QString colunas = QStringLiteral("NPERCICMS, VR_ICMS");
    EXPECT_EQ(Item(1, colunas), "18|1.8");
    EXPECT_EQ(Item(2, colunas), "12|1.2");
    EXPECT_EQ(Item(3, colunas), "18|1.8");
}

// Each legend sends the whole value of 10 to one of the three untaxed bases and leaves the other
// two at zero. Legend F also takes its CFOP from the company's setting, 5405; the other two keep
// 5102.
TEST_P(DocumentoVendaTest, LegendasDoIcmsDefinemCstCfopEBases)
{
    Produto("20", "ST", "F", "10063021");
    Produto("21", "ISENTO", "I", "10063021");
    Produto("22", "NAO TRIB", "N", "10063021");
    Vender({{QStringLiteral("20")}, {QStringLiteral("21")}, {QStringLiteral("22")}});
    Documento().GravarDocumento();
    const QString colunas = QStringLiteral("CST, CFOP, NPERCICMS, coalesce(VR_BASE_OUTRAS_ICMS, 0) "
                                           ", coalesce(VR_BASE_ISENTAS_ICMS, 0), "
                                           "coalesce(VR_BASE_NAO_TRIB_ICMS, 0)");
    EXPECT_EQ(Item(1, colunas), "060|5405|0|10|0|0");
    EXPECT_EQ(Item(2, colunas), "040|5102|0|0|10|0");
    EXPECT_EQ(Item(3, colunas), "041|5102|0|0|0|10");
}

// The state chooses the percentage column of the NCM row: for 10, SP gives 2 % or 0.2 and RJ 5 %
// or 0.5, in either letter case. A value that is not a state does not stop the sale: it gives
// zeros and a warning in the log.
TEST_P(DocumentoVendaTest, FcpDaColunaDoEstadoDoDocumento)
{
    const struct
    {
        const char* uf;
        const char* esperado; // PERC_FCP|VR_FCP
    } casos[] = {{"SP", "2|0.2"}, {"rj", "5|0.5"}, {"XX", "0|0"}, {"S'", "0|0"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.uf);
        // The captured lines pile up across cases; without clearing them a warning from one case
        // would be counted in the next.
        m_log->Limpar();
        m_form->Dados().ufConsumidor = QLatin1String(caso.uf);
        m_form->Dados().notaId = -1;
        Vender({{QStringLiteral("12")}});
        Documento().GravarDocumento();
        EXPECT_EQ(Item(1, QStringLiteral("PERC_FCP, VR_FCP")), caso.esperado);
        const bool invalida = QLatin1String(caso.esperado) == QLatin1String("0|0");
        bool avisou = false;
        for (const auto& [nivel, texto] : m_log->Linhas())
            avisou = avisou || (nivel == core::LogLevel::Warn && texto.contains(QStringLiteral("FCP")));
        // Checked in both directions: the warning must appear for the invalid states and must be
        // absent for the valid ones.
        EXPECT_EQ(avisou, invalida);
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        m_form->Venda().Itens().Limpar();
    }
}

// SQL cannot take a column name as a parameter, so the name has to come out right here. The state
// is trimmed and lowered, then must match as a whole: " df " is accepted, while "sp;" and "SPX"
// give an empty text although they begin with a valid state.
TEST_P(DocumentoVendaTest, ColunaFcpSoParaOsVinteESeteEstados)
{
    EXPECT_EQ(TDocumentoVenda::ColunaFcp(QStringLiteral("SP")), "perc_fcp_sp");
    EXPECT_EQ(TDocumentoVenda::ColunaFcp(QStringLiteral(" df ")), "perc_fcp_df");
    EXPECT_EQ(TDocumentoVenda::ColunaFcp(QStringLiteral("TO")), "perc_fcp_to");
    for (const char* invalida : {"", "EX", "S", "SPX", "sp;", "s p", "1=1"})
        EXPECT_EQ(TDocumentoVenda::ColunaFcp(QLatin1String(invalida)), QString()) << invalida;
}

// The classes are filled in mode 3 when the year is 2026 or the environment is 2: 2025 with
// environment 1 leaves them empty, and so does mode 0 even when both conditions hold.
TEST_P(DocumentoVendaTest, ClassesIbsCbsDoNcmOuDoTipoDeNotaConformeAnoEAmbiente)
{
    const struct
    {
        int ano;
        int ambiente;
        int modo;
        const char* ajuste; // station settings
        const char* item1;  // CST|CLASS of the item with NCM classes
        const char* item2;  // of the item without
    } casos[] = {
        {2026, 1, 3, "", "000|000001", "200|200034"},
        {2025, 1, 3, "", "|", "|"},
        {2025, 2, 3, "", "000|000001", "200|200034"},
        {2026, 2, 0, "", "|", "|"},
    };
    for (const auto& caso : casos) {
        // Year and environment joined in one number identify the failing case, such as 20251 for
        // 2025 in environment 1.
        SCOPED_TRACE(caso.ano * 10 + caso.ambiente);
        ExecCommitted(QStringLiteral("update TABPARAM set NFCE_AMBIENTE = %1").arg(caso.ambiente));
        data::Config().Recarregar();
        TDocumentoVenda::DefinirHoje(QDate(caso.ano, 6, 1));
        m_form->Dados().modoOperacao = caso.modo;
        m_form->Dados().notaId = -1;
        // "12" has NCM classes, "14" none: it takes the sale document type's.
        Vender({{QStringLiteral("12")}, {QStringLiteral("14")}});
        TDocumentoVenda& doc = Documento();
        doc.LerClassesIbsCbs();
        doc.GravarDocumento();
        // Nulls become empty texts, so an item without classes reads as a lone "|".
        const QString colunas = QStringLiteral("coalesce(CST_IBS_CBS, ''), coalesce(CLASS_TRIB_IBS_CBS, '')");
        EXPECT_EQ(Item(1, colunas), caso.item1);
        EXPECT_EQ(Nota(QStringLiteral("AMBIENTE")), caso.modo == 3 ? std::to_string(caso.ambiente) : "<null>");
        EXPECT_EQ(Item(2, colunas), caso.item2);
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        m_form->Venda().Itens().Limpar();
    }
}

TEST_P(DocumentoVendaTest, ValoresIbsCbsComCst000SobreOLiquidoMenosOsImpostosDoItem)
{
    Vender({{QStringLiteral("12"), 100, 1}, {QStringLiteral("14"), 100, 1}});
    Documento().GravarDocumento();
    // 100 - ICMS 18 - PIS 1.65 - COFINS 7.60 - FCP of CE 0 = 72.75; IBS 0.1 % and CBS 0.9 %.
    EXPECT_EQ(Item(1, QStringLiteral("VR_BASE_IBS_CBS, PERC_IBS_UF, VR_IBS_UF, PERC_IBS_MUN, "
                                     "VR_IBS_MUN, PERC_CBS, VR_CBS")),
              "72.75|0.1|0.07|0|0|0.9|0.65");
    // CST 200 (the document type's): no values.
    EXPECT_EQ(Item(2, QStringLiteral("coalesce(VR_BASE_IBS_CBS, -1), coalesce(VR_CBS, -1)")), "-1|-1");
}

// The fuel code prevails over the legend: an F item would get CFOP 5405, but with an ANP code it
// gets 5656. The description is copied from the ANP table, and the state of consumption is the
// consumer's.
TEST_P(DocumentoVendaTest, CombustivelLevaCodigoEDescricaoDaANP)
{
    ExecCommittedAll({"insert into ANP (ID, CODIGO, DESCRICAO) values (1, '320102001', 'GASOLINA C COMUM')"});
    Produto("30", "GASOLINA", "F", "10063021", QStringLiteral("COD_ANP"), QStringLiteral("'320102001'"));
    m_form->Dados().ufConsumidor = QStringLiteral("PI");
    Vender({{QStringLiteral("30")}});
    Documento().GravarDocumento();
    EXPECT_EQ(Item(1, QStringLiteral("CFOP, COD_ANP, DESC_ANP, UF_CONSUMO")),
              "5656|320102001|GASOLINA C COMUM|PI");
}

TEST_P(DocumentoVendaTest, FalhasDoItemComSuasMensagens)
{
    // The description holds only spaces, so product 42 shows that a blank one is refused like a
    // missing one. The code of product 41 is left out of the table on purpose.
    ExecCommittedAll({"insert into ANP (ID, CODIGO, DESCRICAO) values (2, '420301002', '  ')"});
    Produto("40", "SERVICO", "S", "10063021");
    Produto("41", "DIESEL", "T", "10063021", QStringLiteral("COD_ANP"), QStringLiteral("'820101001'"));
    Produto("42", "GLP", "T", "10063021", QStringLiteral("COD_ANP"), QStringLiteral("'420301002'"));
    const struct
    {
        const char* codigo;
        const char* mensagem;
    } casos[] = {
        {"999", "Produto não cadastrado(a) (999)"},
        {"40", "O documento fiscal não dá suporte a produtos com tributação pelo ISS"},
        {"41", "Código ANP vinculado ao produto não cadastrado! Código: 820101001"},
        {"42", "Descrição do ANP é requerida. Código: 420301002"},
    };
    // Each refusal comes from GravarDocumento, so whatever the failed save had already written is
    // rolled back and the refused item is taken out of the sale before the next case.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        m_form->Dados().notaId = -1;
        Vender({{QLatin1String(caso.codigo)}});
        TDocumentoVenda& doc = Documento();
        EXPECT_EQ(MensagemDe<core::EAplicacaoLocalError>([&] { doc.GravarDocumento(); }), caso.mensagem);
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        m_form->Venda().Itens().Limpar();
    }
}

// ---- completion -------------------------------------------------------------------------------

TEST_P(DocumentoVendaTest, CompletarRecalculaTotalizaUmaVezEVinculaAEstacao)
{
    // Lines of 20 and 10 make the split uneven: a surcharge of 1 shared by value gives no exact
    // cents.
    Vender({{QStringLiteral("12"), 10, 2}, {QStringLiteral("14"), 5, 2}});
    m_form->Venda().SetValorDesconto(3);
    m_form->Venda().SetValorAcrescimo(1);
    TDocumentoVenda& doc = Documento();
    doc.GravarDocumento();
    // Comes after the save because it works on the stored rows: it has the taxes recomputed,
    // shares the totals among the items and binds the station.
    doc.CompletarDocumento();
    EXPECT_EQ(m_notas->calculos, 1);
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, QStringLiteral("[E=0] Totalizando o cupom...")));
    EXPECT_EQ(Nota(QStringLiteral("TOTALIZADO, NVALORDESC, VALOR_FRETE")), "T|3|1");
    // Whatever each item receives, the parts must add up to exactly the discount and the surcharge
    // of the header, with no cent lost in the split.
    EXPECT_EQ(Valor(QStringLiteral("select sum(VR_RATEIO_DESC), sum(VR_FRETE) from NOTAS_ITEMS where NOTA_ID = %1")
                        .arg(m_form->Dados().notaId)),
              "3|1");
    // SetUp inserted the station without a document, so the ID found here was written by the
    // completion.
    EXPECT_EQ(Valor(QStringLiteral("select NOTA_ID from ESTACOES where ID = 1")), std::to_string(m_form->Dados().notaId));

    // A second completion (a resumed closing) recomputes the taxes but apportions nothing again.
    m_form->Venda().SetValorDesconto(5);
    // The discount was changed to 5 just before, so the 3 still found in the header proves that
    // the totals were not written again.
    doc.CompletarDocumento();
    EXPECT_EQ(m_notas->calculos, 2);
    EXPECT_EQ(Nota(QStringLiteral("NVALORDESC")), "3");
}

// With the real store the taxes are really recomputed over the stored rows, and must come out the
// same as those written by the save: 1.8 of ICMS, 0.2 of FCP for SP, 0.16 of PIS, and nothing for
// the CST 08 item.
TEST_P(DocumentoVendaTest, CompletarComOArmazemDeNotasReal)
{
    m_form->Dados().ufConsumidor = QStringLiteral("SP");
    Vender({{QStringLiteral("12"), 10, 1}, {QStringLiteral("13"), 10, 1}});
    // Declared before the document that is built on it, so it is destroyed after it.
    nfe::TNotas notas;
    notas.Localizar(Variant::null());
    TDocumentoVenda doc(m_form->Contexto(), notas, &m_form->Cheques());
    doc.GravarDocumento();
    doc.CompletarDocumento();
    EXPECT_EQ(Item(1, QStringLiteral("VR_BASE_ICMS, VR_ICMS, PERC_FCP, VR_FCP, CST_PIS, VR_PIS")), "10|1.8|2|0.2|01|0.16");
    EXPECT_EQ(Item(2, QStringLiteral("VR_ICMS, CST_PIS, VR_BASE_PIS, VR_PIS")), "1.8|08|0|0");
    EXPECT_EQ(Nota(QStringLiteral("TOTALIZADO")), "T");
}

} // namespace
