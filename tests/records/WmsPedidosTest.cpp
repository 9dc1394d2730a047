// The orders on the WMS against a recording client: the new order with its items, the
// item changes, the goods entry checks sent and read back, lock/unlock/cancel, and the
// order module's pass over its pending entry checks. The service works on a transaction of
// its own: what it commits is what other stations see, and the caller's pending work is
// left alone.
#include <gtest/gtest.h>

#include <QFile>

#include "PedidosFixture.h"
#include "WmsClientGravador.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "platform/Database.h"
#include "records/Pedidos.h"
#include "records/WmsConferenciaMercadoriasServicos.h"
#include "tests/TestUtil.h"

namespace {

using records::TWmsConferenciaMercadoriasServicos;
using testutil::MessageOf;
using testutil::S;
using testwms::TChamadaWms;
using testwms::TWmsClientGravador;
using Modo = TWmsClientGravador::Modo;

// Searched for in the log and in error messages, so it must not be part of any ordinary text.
const QString kChave = QStringLiteral("SEGREDO-7f3a9c");

// The tests share one pattern: seed an order and its queue rows as committed data, script the
// recorder, call the service, then compare the calls made with what was committed. Reading only
// committed rows is what tells a finished step from one that was rolled back.
class WmsPedidosTest : public PedidosFixture
{
protected:
    void SetUp() override
    {
        PedidosFixture::SetUp();
        // Has to come before Servico() is called, because the service obtains its client when it
        // is created.
        m_gravador = TWmsClientGravador::Registrar();
    }

    void TearDown() override
    {
        TWmsClientGravador::Remover();
        // Releases the log file in m_dir before the base fixture is taken down; a logger left
        // running would also serve the next test.
        core::ShutdownLogger();
        PedidosFixture::TearDown();
    }

    // On the connection's default session, as the order module and the sale screen make it.
    records::IWmsConferenciaMercadoriasServicosPtr Servico()
    {
        auto settings = core::TConfiguration::Create();
        settings->SetString(QStringLiteral("server.end_point"), QStringLiteral("https://wms.exemplo/"));
        settings->SetString(QStringLiteral("server.api_key"), kChave);
        auto servico = TWmsConferenciaMercadoriasServicos::Create(data::Connection().GetDefaultSession(), settings);
        // Progress texts of all services made in a test add up in m_progresso. The callback holds
        // a pointer to the fixture, so a service must not be kept beyond the test.
        servico->SetOnProgress([this](const QString& m) { m_progresso << m; });
        return servico;
    }

    // Products 000001 (ARROZ) and 000002 (FEIJAO, in KG), seller 7, DAV 123 (id 10) of
    // customer 55 with items 1 (2 UN) and 2 (3.5 KG).
    void Dav123(const QString& tipoEntrega = QStringLiteral("'T'"), const QString& tipo = QStringLiteral("V"),
                int id = 10)
    {
        // Products and seller are inserted only with id 10. A test that needs other order ids must
        // call Dav123() once first, and then each further call adds just an order with the same
        // number 123 and its two items.
        if (id == 10) {
            Produto(1, QStringLiteral("000001"), QStringLiteral("ARROZ"), QStringLiteral("0"),
                    QStringLiteral("7896000000019"), QStringLiteral("REF-A"));
            Produto(2, QStringLiteral("000002"), QStringLiteral("FEIJAO"), QStringLiteral("0"), QString(), QString(),
                    QStringLiteral("22021000"), QStringLiteral("060"), QStringLiteral("KG"));
            ExecCommitted(QStringLiteral("insert into VENDEDORES (ACODVENDEDOR, ANOME, ACODEMPRESA) "
                                         "values (7, 'JOAO VENDEDOR', '01')"));
        }
        // TIPO_ENTREGA is placed in the SQL as written, so the caller supplies the quotes: "'T'"
        // is a text and "null" a database null.
        Pedido(id, tipo, 123, QStringLiteral("A"),
               {{QStringLiteral("CLIENTE_ID"), QStringLiteral("55")},
                {QStringLiteral("VENDEDOR_ID"), QStringLiteral("7")},
                {QStringLiteral("TIPO_ENTREGA"), tipoEntrega}});
        Item(id, 1, QStringLiteral("000001"), 2);
        Item(id, 2, QStringLiteral("000002"), 3.5, QStringLiteral("E"), 10, QStringLiteral("KG"));
    }

    // The queue rows of the order, in queue order: "ITEM|OP_TYPE|STATUS|PROCESSADO|STATUS_WMS".
    QStringList FilaGravada(int pedido = 10) const
    {
        // The coalesce shows the order-level row, which has no item, as 0. A row such as
        // "1|I|E|T|<null>" reads as item 1, operation I, status E, processed, and no WMS status
        // yet.
        return CommittedRows(QStringLiteral("select coalesce(item_id, 0), op_type, status, processado, status_wms "
                                            "from tbl_itens_separacao where pedido_id = %1 order by id")
                                 .arg(pedido));
    }

    QStringList HistoricoGravado(int pedido = 10) const
    {
        // The order status follows the note, which is why the expected lines end in "|A".
        return CommittedRows(
            QStringLiteral("select observacoes, status from pedidos_hist where pedido_id = %1 order by id").arg(pedido));
    }

    // The global logger at DEBUG into a file of the test's folder, one "LEVEL message" a line.
    QString LogEmArquivo()
    {
        const QString arquivo = m_dir.filePath(QStringLiteral("wms-pedidos.log"));
        QFile conf(m_dir.filePath(QStringLiteral("logger.conf")));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
        // Only %1 is a marker for arg(); the layout codes have no digit and stay as they are. The
        // final %n makes each message a line that the tests can match up to its CR LF.
        conf.write(QStringLiteral("level=debug\r\nappender.FileAppender.FileName=%1\r\n"
                                  "appender.FileAppender.Layout.Pattern=%p %m%n\r\n")
                       .arg(arquivo)
                       .toUtf8());
        conf.close();
        // The next message starts the logger again from the file written above, so the path must
        // be requested before the service is called.
        core::ShutdownLogger();
        return arquivo;
    }

    static QString Ler(const QString& arquivo)
    {
        // Shutting the logger down first closes its file, so that what was logged is there to be
        // read. Read the log after the last operation under test, and treat an empty result as a
        // possible missing file.
        core::ShutdownLogger();
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        QString texto = QString::fromUtf8(f.readAll());
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
        return texto;
    }

    // The same object the service's client calls go to: tests script answers on it before a call
    // and read the recorded requests afterwards.
    std::shared_ptr<TWmsClientGravador> m_gravador;
    // Progress messages in the order received, filled by the callback set in Servico().
    QStringList m_progresso;
};

PDV_DB_BACKENDS(WmsPedidosTest);

// Follows a complete send: the queue decides what goes, each product is ensured first, then the
// order is created, and finally the queue, the order and its history are updated together.
TEST_P(WmsPedidosTest, NovoPedidoEnviadoComOsItensEMarcado)
{
    Dav123();
    Fila(10, 0, QStringLiteral("N"));
    Fila(10, 1, QStringLiteral("I"));
    Fila(10, 2, QStringLiteral("I"));

    EXPECT_TRUE(Servico()->EnviarPedido(10));

    ASSERT_EQ(m_gravador->pedidosCriados.size(), 1u);
    const remote::TWmsCreateOrderRequest& pedido = m_gravador->pedidosCriados[0];
    // The number is a prefix for the order type followed by ten digits with leading zeros: type V
    // and 123 give "DAV" and "0000000123".
    EXPECT_EQ(S(pedido.orderNumber), "DAV0000000123");
    EXPECT_EQ(S(pedido.orderDate.toQDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))), "2026-12-01 10:30:00");
    EXPECT_EQ(S(pedido.customerExternalId), "55");
    EXPECT_EQ(S(pedido.customerName), "CLIENTE TESTE");
    EXPECT_EQ(S(pedido.sellerName), "JOAO VENDEDOR");
    EXPECT_EQ(S(pedido.deliveryType), "SHIPPING_CARRIER");
    ASSERT_EQ(pedido.items.size(), 2u);
    EXPECT_EQ(pedido.items[0].itemNumber, 1);
    EXPECT_EQ(S(pedido.items[0].productSku), "000001");
    EXPECT_DOUBLE_EQ(pedido.items[0].quantity, 2);
    EXPECT_EQ(S(pedido.items[0].stockUnit), "UN");
    EXPECT_EQ(pedido.items[1].itemNumber, 2);
    EXPECT_EQ(S(pedido.items[1].productSku), "000002");
    EXPECT_DOUBLE_EQ(pedido.items[1].quantity, 3.5);
    EXPECT_EQ(S(pedido.items[1].stockUnit), "KG");
    // Each product ensured on the WMS, with its texts, and its id stored.
    EXPECT_EQ(m_gravador->Operacoes(), (QStringList{"ObterProdutoPorSku", "CriarProduto", "ObterProdutoPorSku",
                                                    "CriarProduto", "CriarPedido"}));
    // Call 0 is the lookup of the first product and call 1 its creation, which carries code,
    // description, reference and bar code.
    EXPECT_EQ(m_gravador->chamadas[1].argumentos, (QStringList{"000001", "ARROZ", "REF-A", "7896000000019"}));
    // Both products have the same id only because the recorder gives one fixed answer to each
    // creation.
    EXPECT_EQ(CommittedRows(QStringLiteral("select product_id from produtos order by id")),
              (QStringList{"wms-prod-1", "wms-prod-1"}));

    // All three rows are marked as processed, the order-level one included, so a later pass will
    // not send them again.
    EXPECT_EQ(FilaGravada(), (QStringList{"0|N|E|T|<null>", "1|I|E|T|<null>", "2|I|E|T|<null>"}));
    EXPECT_EQ(ValorGravado(QStringLiteral("select order_id_wms from pedidos where id = 10")), "wms-ped-1");
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from pedidos where id = 10 and dh_ult_conferencia is not null")),
              "1");
    // The note contains both the order number and the id the WMS returned.
    EXPECT_EQ(HistoricoGravado(), (QStringList{"ITENS ENVIADOS PARA CONFERÊNCIA NO SERVIDOR WMS "
                                               "(PEDIDO No.: DAV0000000123 (Id: wms-ped-1))|A"}));
    EXPECT_EQ(m_progresso, (QStringList{"Consultando dados do Pedido/OS no banco de dados local...",
                                        "Enviando o Pedido/OS para wms... ", "Carregando os itens para conferência...",
                                        "Carregando os itens para atualizar a conferência com os demais itens...",
                                        "Conferência adicionada com sucesso no servidor wms"}));
}

// Checks the two mappings side by side. Type O gets no prefix, so its number is only the ten
// digits. Delivery codes B, R and T have names of their own, while E, a null and the unlisted X
// all become DELIVERY.
TEST_P(WmsPedidosTest, RotulosDeTipoEEntregasDoWms)
{
    // This first call creates the products and the seller that the orders below refer to; order 10
    // itself is not sent.
    Dav123();
    struct Caso
    {
        const char* tipo;
        const char* entrega;
        const char* numero;
        const char* tipoEntrega;
    };
    const Caso casos[] = {
        {"V", "'B'", "DAV0000000123", "IN_STORE_PICKUP"}, {"P", "'R'", "PV0000000123", "SCHEDULED_PICKUP"},
        {"S", "'T'", "DAVOS0000000123", "SHIPPING_CARRIER"}, {"T", "'E'", "DAT0000000123", "DELIVERY"},
        {"R", "null", "OS0000000123", "DELIVERY"},          {"O", "'X'", "0000000123", "DELIVERY"},
    };
    // Raised before use, so the six cases have ids 21 to 26. They must differ from 10, which would
    // insert the products a second time.
    int id = 20;
    for (const Caso& c : casos) {
        ++id;
        Dav123(QString::fromLatin1(c.entrega), QString::fromLatin1(c.tipo), id);
        Fila(id, 0, QStringLiteral("N"));
        Fila(id, 1, QStringLiteral("I"));
        // Leaves only this case's order in the list, so that index 0 is the right one.
        m_gravador->pedidosCriados.clear();
        EXPECT_TRUE(Servico()->EnviarPedido(id)) << c.tipo;
        ASSERT_EQ(m_gravador->pedidosCriados.size(), 1u) << c.tipo;
        EXPECT_EQ(S(m_gravador->pedidosCriados[0].orderNumber), c.numero);
        EXPECT_EQ(S(m_gravador->pedidosCriados[0].deliveryType), c.tipoEntrega) << c.tipo;
    }
}

TEST_P(WmsPedidosTest, TrabalhoPendenteDoChamadorNaoEConfirmado)
{
    Dav123();
    Fila(10, 0, QStringLiteral("N"));
    Fila(10, 1, QStringLiteral("I"));
    // The caller's unit of work, pending in the default transaction.
    platform::TIBTransaction* padrao = data::Connection().GetDefaultTransaction();
    // An insert left uncommitted by the caller. If the service committed or rolled back the
    // default transaction, this row would appear or vanish along with the service's own work.
    data::ExecutarComando(data::Connection().GetDatabase(), padrao,
                          QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('09', 'PENDENTE')"));

    EXPECT_TRUE(Servico()->EnviarPedido(10));

    EXPECT_EQ(ValorGravado(QStringLiteral("select order_id_wms from pedidos where id = 10")), "wms-ped-1");
    // The order id is already committed at this point while the caller's row is not, which shows
    // two separate transactions.
    EXPECT_EQ(CommittedCount(QStringLiteral("CADEMP where ACODEMP = '09'")), 0);
    // The caller's transaction must still be open, or the rollback below would prove nothing.
    ASSERT_TRUE(padrao->InTransaction());
    padrao->RollbackRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("CADEMP where ACODEMP = '09'")), 0);
    // The caller's rollback does not touch what the service committed.
    EXPECT_EQ(FilaGravada(), (QStringList{"0|N|E|T|<null>", "1|I|E|T|<null>"}));
    EXPECT_EQ(HistoricoGravado().size(), 1);
}

// A refusal of the order creation reaches the caller as EOperacaoInvalida with the WMS text, and
// nothing from the attempt is committed. The queue rows keep PROCESSADO at F and so can be sent by
// a later pass.
TEST_P(WmsPedidosTest, ChamadaRecusadaDeixaAFilaEsperando)
{
    Dav123();
    Fila(10, 0, QStringLiteral("N"));
    Fila(10, 1, QStringLiteral("I"));
    Fila(10, 2, QStringLiteral("I"));
    m_gravador->pedido = {Modo::Recusa, QString(), QStringLiteral("Pedido já cadastrado")};

    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { Servico()->EnviarPedido(10); })), "Pedido já cadastrado");

    EXPECT_EQ(FilaGravada(), (QStringList{"0|N|E|F|<null>", "1|I|E|F|<null>", "2|I|E|F|<null>"}));
    EXPECT_EQ(ValorGravado(QStringLiteral("select order_id_wms from pedidos where id = 10")), "<null>");
    // The products were ensured on the WMS before the order was refused, yet their ids are not
    // stored locally either: they belong to the same abandoned work.
    EXPECT_EQ(CommittedRows(QStringLiteral("select coalesce(product_id, '-') from produtos order by id")),
              (QStringList{"-", "-"}));
    EXPECT_TRUE(HistoricoGravado().isEmpty());
}

TEST_P(WmsPedidosTest, AtualizacaoRecusadaDepoisDaCriacaoGuardaOId)
{
    Dav123();
    Fila(10, 0, QStringLiteral("N"));
    Fila(10, 1, QStringLiteral("I"));
    Fila(10, 2, QStringLiteral("U"));
    // This answer applies to the update of the order; the creation keeps its default success.
    m_gravador->atualizacaoPedido = {Modo::Falha, QString(), QStringLiteral("Erro interno do servidor")};

    EXPECT_EQ(S(MessageOf<core::Exception>([&] { Servico()->EnviarPedido(10); })), "Erro interno do servidor");

    // The creation was committed with the id; the change not sent waits.
    EXPECT_EQ(FilaGravada(), (QStringList{"0|N|E|T|<null>", "1|I|E|T|<null>", "2|U|E|F|<null>"}));
    EXPECT_EQ(ValorGravado(QStringLiteral("select order_id_wms from pedidos where id = 10")), "wms-ped-1");
    // The history note is missing although the order exists on the WMS, because the send as a
    // whole did not finish.
    EXPECT_TRUE(HistoricoGravado().isEmpty());
}

// An order that already has a WMS id keeps it. The pass returns true and stamps the last check
// time, but with no item to send it makes no creation and leaves the N row unprocessed.
TEST_P(WmsPedidosTest, NovaExecucaoMantemOrderIdWms)
{
    Dav123();
    ExecCommitted(QStringLiteral("update pedidos set order_id_wms = 'wms-antigo' where id = 10"));
    // Its items went already: the order-level row alone creates nothing.
    Fila(10, 0, QStringLiteral("N"));

    EXPECT_TRUE(Servico()->EnviarPedido(10));

    EXPECT_TRUE(m_gravador->pedidosCriados.empty());
    EXPECT_EQ(ValorGravado(QStringLiteral("select order_id_wms from pedidos where id = 10")), "wms-antigo");
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from pedidos where id = 10 and dh_ult_conferencia is not null")),
              "1");
    EXPECT_EQ(FilaGravada(), (QStringList{"0|N|E|F|<null>"}));
}

// An item row alone does not start a creation. Without an N row EnviarPedido returns false before
// any call, product lookups included.
TEST_P(WmsPedidosTest, SemLinhaNovaNadaAEnviar)
{
    Dav123();
    Fila(10, 1, QStringLiteral("I"));
    EXPECT_FALSE(Servico()->EnviarPedido(10));
    EXPECT_TRUE(m_gravador->chamadas.empty());
    EXPECT_TRUE(HistoricoGravado().isEmpty());
}

TEST_P(WmsPedidosTest, AlteracoesEExclusoesEmDuasAtualizacoes)
{
    Dav123();
    // The deleted item is gone from the order: its product comes from the queue row.
    ExecCommitted(QStringLiteral("delete from itemspedido where pedido_id = 10 and item_id = 2"));
    // Both quantities differ from the order's: the item has 2 and its queue row 4, so the
    // assertions below can tell which source was used.
    Fila(10, 1, QStringLiteral("U"), QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("000001"), 4);
    Fila(10, 2, QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("000002"), 1);
    // Scripted results for the two updates in turn: the changes are accepted and the deletions
    // answer false.
    m_gravador->respostasAtualizacaoPedido = {true, false};

    // One false answer makes the overall result false, even though the first update was accepted.
    EXPECT_FALSE(Servico()->AtualizarItensPedido(10));

    // Changes and deletions are sent as separate requests, changes first, each with the order's
    // header data.
    ASSERT_EQ(m_gravador->pedidosAtualizados.size(), 2u);
    const auto& [numero1, alteracao] = m_gravador->pedidosAtualizados[0];
    const auto& [numero2, exclusao] = m_gravador->pedidosAtualizados[1];
    EXPECT_EQ(S(numero1), "DAV0000000123");
    EXPECT_EQ(S(numero2), "DAV0000000123");
    EXPECT_EQ(S(alteracao.customerExternalId), "55");
    EXPECT_EQ(S(alteracao.customerName), "CLIENTE TESTE");
    EXPECT_EQ(S(alteracao.sellerName), "JOAO VENDEDOR");
    EXPECT_EQ(S(alteracao.deliveryType), "SHIPPING_CARRIER");
    ASSERT_EQ(alteracao.itemsChanges.size(), 1u);
    EXPECT_EQ(S(alteracao.itemsChanges[0].operation), "update");
    EXPECT_EQ(alteracao.itemsChanges[0].itemNumber, 1);
    EXPECT_EQ(S(alteracao.itemsChanges[0].productSku), "000001");
    // 4 is the quantity of the queue row, not the 2 of the order item.
    EXPECT_DOUBLE_EQ(alteracao.itemsChanges[0].quantity, 4);
    EXPECT_EQ(S(alteracao.itemsChanges[0].stockUnit), "UN");
    ASSERT_EQ(exclusao.itemsChanges.size(), 1u);
    EXPECT_EQ(S(exclusao.itemsChanges[0].operation), "delete");
    EXPECT_EQ(exclusao.itemsChanges[0].itemNumber, 2);
    EXPECT_EQ(S(exclusao.itemsChanges[0].productSku), "000002");
    EXPECT_DOUBLE_EQ(exclusao.itemsChanges[0].quantity, 1);
    // The order item no longer exists, so its unit can't be read from there; KG is also the unit
    // the product was registered with.
    EXPECT_EQ(S(exclusao.itemsChanges[0].stockUnit), "KG");

    // A false answer is not an exception: both rows are still marked as processed and the history
    // note is written.
    EXPECT_EQ(FilaGravada(), (QStringList{"1|U|E|T|<null>", "2|D|E|T|<null>"}));
    EXPECT_EQ(HistoricoGravado(), (QStringList{"ITENS ATUALIZADOS/ENVIADOS PARA CONFERÊNCIA NO SERVIDOR WMS "
                                               "(PEDIDO No.: DAV0000000123)|A"}));

    // Nothing waiting: no update, false.
    m_gravador->pedidosAtualizados.clear();
    // False is returned here as well, so the result alone does not tell an idle pass from one with
    // an unaccepted update.
    EXPECT_FALSE(Servico()->AtualizarItensPedido(10));
    EXPECT_TRUE(m_gravador->pedidosAtualizados.empty());
}

// The order is not sent with a product the WMS does not have. The failed product creation ends the
// pass with its own message, before CriarPedido, and the rows stay waiting.
TEST_P(WmsPedidosTest, ProdutoNaoCriadoAbortaOEnvio)
{
    Dav123();
    Fila(10, 0, QStringLiteral("N"));
    Fila(10, 1, QStringLiteral("I"));
    Fila(10, 2, QStringLiteral("I"));
    m_gravador->criacao = {Modo::Falha, QString(), QStringLiteral("SKU inválido")};

    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { Servico()->EnviarPedido(10); })), "SKU inválido");

    EXPECT_FALSE(m_gravador->Operacoes().contains(QStringLiteral("CriarPedido")));
    EXPECT_EQ(FilaGravada(), (QStringList{"0|N|E|F|<null>", "1|I|E|F|<null>", "2|I|E|F|<null>"}));
}

TEST_P(WmsPedidosTest, ConferenciasDeEntradaMarcamSoAsCriadas)
{
    Dav123();
    // The reason has spaces at both ends so that the trimming can be seen: " AVARIA " must arrive
    // in the notes as "AVARIA".
    ExecCommitted(QStringLiteral("update itemspedido set status = 'F', motivo_cancelamento = ' AVARIA ' "
                                 "where pedido_id = 10"));
    Fila(10, 1, QStringLiteral("U"), QStringLiteral("F"), QStringLiteral("E"), QStringLiteral("000001"), 2);
    Fila(10, 2, QStringLiteral("U"), QStringLiteral("F"), QStringLiteral("E"), QStringLiteral("000002"), 1.5);
    // The WMS gives the second check no id.
    m_gravador->idsConferencias = {QStringLiteral("conf-1"), QStringLiteral(" ")};

    // True although only one of the two checks got an id; the row left over is visible only in the
    // queue.
    EXPECT_TRUE(Servico()->EnviarConferenciasEntrada(10));

    // Each item has a check of its own, so two queue rows give two requests with one item each.
    ASSERT_EQ(m_gravador->conferenciasCriadas.size(), 2u);
    const remote::TWmsCreateOrderCheckingRequest& primeira = m_gravador->conferenciasCriadas[0];
    EXPECT_EQ(S(primeira.orderNumber), "DAV0000000123");
    EXPECT_EQ(S(primeira.orderCheckingType), "INBOUND");
    ASSERT_EQ(primeira.items.size(), 1u);
    EXPECT_EQ(primeira.items[0].orderItemNumber, 1);
    EXPECT_EQ(S(primeira.items[0].productSku), "000001");
    EXPECT_DOUBLE_EQ(primeira.items[0].quantity, 2);
    EXPECT_EQ(S(primeira.items[0].stockUnit), "UN");
    EXPECT_EQ(S(primeira.items[0].notes), "AVARIA");
    // Item 2 was ordered as 3.5, but its queue row says 1.5, and the row's quantity is the one
    // sent.
    EXPECT_DOUBLE_EQ(m_gravador->conferenciasCriadas[1].items[0].quantity, 1.5);

    // A row counts as processed only when its check has an id. Item 2 therefore stays at F, and
    // its order item gets no check id.
    EXPECT_EQ(FilaGravada(), (QStringList{"1|U|F|T|<null>", "2|U|F|F|<null>"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select item_id, coalesce(conferencia_id_ent_wms, '-') from itemspedido "
                                           "where pedido_id = 10 order by item_id")),
              (QStringList{"1|conf-1", "2|-"}));
    EXPECT_EQ(ValorGravado(QStringLiteral("select count(*) from pedidos where id = 10 and dh_ult_conferencia is not null")),
              "1");
    EXPECT_EQ(HistoricoGravado(), (QStringList{"ITENS ENVIADOS PARA CONFERÊNCIA DE ENTRADA NO SERVIDOR WMS "
                                               "(PEDIDO No.: DAV0000000123)|A"}));
    EXPECT_EQ(m_progresso.last(), "Conferências de entrada adicionadas com sucesso no servidor wms");

    // Nothing waiting but the row without a check: sent again.
    m_gravador->conferenciasCriadas.clear();
    EXPECT_TRUE(Servico()->EnviarConferenciasEntrada(10));
    ASSERT_EQ(m_gravador->conferenciasCriadas.size(), 1u);
    EXPECT_EQ(m_gravador->conferenciasCriadas[0].items[0].orderItemNumber, 2);
    EXPECT_EQ(FilaGravada(), (QStringList{"1|U|F|T|<null>", "2|U|F|T|<null>"}));
}

// Without an id there is nothing to ask the WMS for, so null and blank are refused by validation
// before any call. The refusal is logged as an error as well as raised.
TEST_P(WmsPedidosTest, ConferenciaSemIdRecusadaSemChamada)
{
    const QString log = LogEmArquivo();
    for (const QString& id : {QString(), QStringLiteral("   ")}) {
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { Servico()->ProcessarConferenciaFinalizada(id); })),
                  "Erro: O id de vinculação do item com o servidor wms não foi informado");
    }
    EXPECT_TRUE(m_gravador->chamadas.empty());
    EXPECT_TRUE(Ler(log).contains(
        QStringLiteral("ERROR Erro: O id de vinculação do item com o servidor wms não foi informado\r\n")))
        << S(Ler(log));
}

// One check id is shared by both items here. The test goes through the three outcomes: a check
// still in progress, a finished one, and an id that no local item has.
TEST_P(WmsPedidosTest, ConferenciaFinalizadaOuNao)
{
    Dav123();
    ExecCommitted(QStringLiteral("update itemspedido set status = 'F', conferencia_id_ent_wms = 'conf-9' "
                                 "where pedido_id = 10"));
    Fila(10, 1, QStringLiteral("U"), QStringLiteral("F"), QStringLiteral("E"), QStringLiteral("000001"), 2);
    Fila(10, 2, QStringLiteral("U"), QStringLiteral("F"), QStringLiteral("E"), QStringLiteral("000002"), 1);
    const auto itens = [&] {
        return CommittedRows(QStringLiteral("select item_id, status from itemspedido where pedido_id = 10 order by item_id"));
    };

    m_gravador->leituraConferencia = {Modo::Responde, QStringLiteral("IN_PROGRESS"), QString()};
    // An unfinished check is a normal result, not an error: false is returned after a single read
    // and neither items nor queue change.
    EXPECT_FALSE(Servico()->ProcessarConferenciaFinalizada(QStringLiteral("conf-9")));
    EXPECT_EQ(m_gravador->Operacoes(), QStringList{"ObterConferencia"});
    EXPECT_EQ(itens(), (QStringList{"1|F", "2|F"}));
    EXPECT_EQ(FilaGravada(), (QStringList{"1|U|F|F|<null>", "2|U|F|F|<null>"}));

    // Only the status answered by the WMS differs from the first call, so the changes below come
    // from FINISHED alone.
    m_gravador->leituraConferencia = {Modo::Responde, QStringLiteral("FINISHED"), QString()};
    EXPECT_TRUE(Servico()->ProcessarConferenciaFinalizada(QStringLiteral("conf-9")));
    // Every item of the check; the queue rows of the first one.
    EXPECT_EQ(itens(), (QStringList{"1|C", "2|C"}));
    // Confirmation is recorded in STATUS_WMS, while PROCESSADO stays at F as it was seeded.
    EXPECT_EQ(FilaGravada(), (QStringList{"1|U|F|F|C", "2|U|F|F|<null>"}));

    // The recorder still answers FINISHED, so the failure comes from the local search for an item
    // with this check id.
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>(
                  [&] { Servico()->ProcessarConferenciaFinalizada(QStringLiteral("conf-desconhecida")); })),
              "Erro: O item informado não foi localizado no banco de dados local");
}

// One call covers all kinds of pending rows, taking them in the order they were queued. The entry
// check is queued before the new order to make that order visible in the calls.
TEST_P(WmsPedidosTest, SincronizarDespachaNaOrdemDaFila)
{
    Dav123();
    ExecCommitted(QStringLiteral("update itemspedido set status = 'F' where pedido_id = 10 and item_id = 2"));
    // An entry check queued first, then the new order with its item and a change.
    Fila(10, 2, QStringLiteral("U"), QStringLiteral("F"), QStringLiteral("E"), QStringLiteral("000002"), 1);
    Fila(10, 0, QStringLiteral("N"));
    Fila(10, 1, QStringLiteral("I"));
    // Item 1 is in the queue twice, as an inclusion and as a change. The order is created with it
    // first and the change follows as an update.
    Fila(10, 1, QStringLiteral("U"), QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("000001"), 3);

    EXPECT_TRUE(Servico()->SincronizarPedido(10));

    // Product lookups and creations are left out, so that only the sequence of order and check
    // calls is compared.
    QStringList pedidos;
    for (const QString& op : m_gravador->Operacoes())
        if (!op.contains(QStringLiteral("Produto")))
            pedidos << op;
    // The change went with the new order; the item pass then finds nothing.
    EXPECT_EQ(pedidos, (QStringList{"CriarConferencia", "CriarPedido", "AtualizarPedidoPorNumero"}));
    // Rows are listed in queue order, and the one pass has processed all four.
    EXPECT_EQ(FilaGravada(), (QStringList{"2|U|F|T|<null>", "0|N|E|T|<null>", "1|I|E|T|<null>", "1|U|E|T|<null>"}));

    // Nothing waiting: false, no call.
    m_gravador->chamadas.clear();
    EXPECT_FALSE(Servico()->SincronizarPedido(10));
    EXPECT_TRUE(m_gravador->chamadas.empty());
}

// Cancelling is two calls, an unlock and then the cancellation, and the result comes from the
// second. A refused or unknown unlock does not stop it, since the order may simply not have been
// locked.
TEST_P(WmsPedidosTest, BloquearDesbloquearECancelar)
{
    Dav123();
    const TWmsClientGravador::TResposta ok{Modo::Responde, QString(), QString()};
    const TWmsClientGravador::TResposta recusa{Modo::Recusa, QString(), QStringLiteral("Estado inválido")};
    const TWmsClientGravador::TResposta naoAchado{Modo::NaoEncontrado, QString(), QStringLiteral("Pedido não encontrado")};
    const TWmsClientGravador::TResposta falha{Modo::Falha, QString(), QStringLiteral("Erro interno (500)")};
    struct Caso
    {
        const char* nome;
        TWmsClientGravador::TResposta desbloqueio;
        TWmsClientGravador::TResposta cancelamento;
        const char* resultado; // "true", "false" or the message raised
        QStringList operacoes;
    };
    const QStringList ambas{"DesbloquearPedidoPorNumero", "CancelarPedidoPorNumero"};
    // For the cancellation itself, a refusal and an unknown order both give false, while an
    // internal error is raised with its message. For example, an accepted unlock followed by a
    // refused cancellation returns false after both calls.
    const Caso casos[] = {
        {"aceito", ok, ok, "true", ambas},
        {"não estava bloqueado", recusa, ok, "true", ambas},
        {"404 no cancelamento", naoAchado, naoAchado, "false", ambas},
        {"422 no cancelamento", ok, recusa, "false", ambas},
        {"500 no cancelamento", ok, falha, "Erro interno (500)", ambas},
    };
    for (const Caso& c : casos) {
        m_gravador->chamadas.clear();
        // Answers set per operation let the unlock and the cancellation differ within a single
        // CancelarPedido.
        m_gravador->porOperacao = {{QStringLiteral("DesbloquearPedidoPorNumero"), c.desbloqueio},
                                   {QStringLiteral("CancelarPedidoPorNumero"), c.cancelamento}};
        QString resultado;
        // Turns an exception into its text, so that one column of the table can hold either a
        // result or an error.
        try {
            resultado = Servico()->CancelarPedido(10) ? QStringLiteral("true") : QStringLiteral("false");
        } catch (const core::Exception& e) {
            resultado = e.message();
        }
        EXPECT_EQ(S(resultado), c.resultado) << c.nome;
        EXPECT_EQ(m_gravador->Operacoes(), c.operacoes) << c.nome;
        // The WMS is addressed by the composed order number in both calls, not by the local id 10.
        for (const TChamadaWms& chamada : m_gravador->chamadas)
            EXPECT_EQ(chamada.argumentos, QStringList{"DAV0000000123"}) << c.nome;
    }

    // Without answers per operation the recorder uses operacaoPedido again, which the lock checks
    // below change.
    m_gravador->porOperacao.clear();
    m_gravador->chamadas.clear();
    EXPECT_TRUE(Servico()->BloquearPedido(10));
    EXPECT_TRUE(Servico()->DesbloquearPedido(10));
    EXPECT_EQ(m_gravador->Operacoes(), (QStringList{"BloquearPedidoPorNumero", "DesbloquearPedidoPorNumero"}));
    m_gravador->operacaoPedido = recusa;
    // A refused lock is reported as false and raises nothing.
    EXPECT_FALSE(Servico()->BloquearPedido(10));

    // An order the database does not know: false without a call.
    m_gravador->chamadas.clear();
    m_gravador->operacaoPedido = ok;
    // The client would accept the call, so false can come only from the order not being found
    // locally.
    EXPECT_FALSE(Servico()->CancelarPedido(999));
    EXPECT_TRUE(m_gravador->chamadas.empty());
}

// An order unknown to the WMS is no failure for the caller, who gets false, but it still leaves a
// trace in the log.
TEST_P(WmsPedidosTest, CancelamentoDesconhecidoTerminaQuietoNoLog)
{
    Dav123();
    const QString log = LogEmArquivo();
    m_gravador->operacaoPedido = {Modo::NaoEncontrado, QString(), QStringLiteral("Pedido não encontrado")};
    EXPECT_FALSE(Servico()->CancelarPedido(10));
    const QString texto = Ler(log);
    // Two lines, one for the unlock and one for the cancellation, as both receive the same answer.
    EXPECT_EQ(texto.count(QStringLiteral("ERROR Pedido não encontrado\r\n")), 2) << S(texto);
}

TEST_P(WmsPedidosTest, ChaveDaApiNuncaNoLogNemNaMensagem)
{
    Dav123();
    Fila(10, 0, QStringLiteral("N"));
    Fila(10, 1, QStringLiteral("I"));
    const QString log = LogEmArquivo();
    const QString eco = QStringLiteral("Chave %1 recusada").arg(kChave);
    // The same echo of the key is given to three kinds of call, so that each path to the log and
    // to the caller has to mask it.
    m_gravador->operacaoPedido = {Modo::Falha, QString(), eco};
    m_gravador->pedido = {Modo::Falha, QString(), eco};
    m_gravador->leituraConferencia = {Modo::Falha, QString(), eco};

    EXPECT_EQ(S(MessageOf<core::Exception>([&] { Servico()->CancelarPedido(10); })), "Chave *** recusada");
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { Servico()->EnviarPedido(10); })), "Chave *** recusada");
    // No local item has this check id, yet the WMS error is the one expected: the check is read
    // from the WMS before the item is searched for.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { Servico()->ProcessarConferenciaFinalizada(QStringLiteral("c")); })),
              "Chave *** recusada");

    const QString texto = Ler(log);
    // Matched without the line end, so only the start of the message counts. The number found also
    // shows that the log was really written, which gives the search for the key below its meaning.
    EXPECT_EQ(texto.count(QStringLiteral("ERROR Chave *** recusada")), 2) << S(texto);
    EXPECT_FALSE(texto.contains(kChave)) << S(texto);
}

TEST_P(WmsPedidosTest, ProcessarConferenciasEntradaDoPedido)
{
    // The configuration is released before the update and created again after it, so that the new
    // WMS address and key are the ones loaded. An object kept from the fixture would still hold
    // the old values.
    data::FreeConfig();
    ExecCommitted(QStringLiteral("update TABPARAM set END_POINT_WMS = 'https://wms.exemplo/', API_KEY_WMS = 'k-1' "
                                 "where ACODEMPRESA = '01'"));
    data::CreateConfig(QStringLiteral("01"));
    Dav123();
    Item(10, 3, QStringLiteral("000001"), 1, QStringLiteral("F"));
    // Items 1 and 3 become waiting checks with ids of their own. Item 2 is outside the condition,
    // so it keeps status E and no check id, and must be passed over.
    ExecCommitted(QStringLiteral("update itemspedido set status = 'F', conferencia_id_ent_wms = "
                                 "case item_id when 1 then 'conf-1' when 2 then 'conf-2' else 'conf-3' end "
                                 "where pedido_id = 10 and item_id in (1, 3)"));
    // States by check id: the check of item 1 is finished and that of item 3 is still going on.
    m_gravador->estadosConferencias = {{QStringLiteral("conf-1"), QStringLiteral("FINISHED")},
                                       {QStringLiteral("conf-3"), QStringLiteral("CHECKING")}};

    // Starting at -1, a value no count can have, shows that the method really writes both outputs.
    int concluidas = -1;
    int pendentes = -1;
    EXPECT_TRUE(records::TBasePedidos::ProcessarConferenciasEntradaWms(10, concluidas, pendentes));
    // Two checks are read: conf-1 is FINISHED and counts as concluded, conf-3 is CHECKING and
    // counts as pending, giving 1 and 1.
    EXPECT_EQ(concluidas, 1);
    EXPECT_EQ(pendentes, 1);
    EXPECT_EQ(m_gravador->Operacoes(), (QStringList{"ObterConferencia", "ObterConferencia"}));
    // The order module makes the service itself here, so these values show that it passes on the
    // address and key of the company's configuration.
    ASSERT_TRUE(m_gravador->settings);
    EXPECT_EQ(S(m_gravador->settings->GetString(QStringLiteral("server.end_point"))), "https://wms.exemplo/");
    EXPECT_EQ(S(m_gravador->settings->GetString(QStringLiteral("server.api_key"))), "k-1");
    // Only the item with the finished check moves to C; the pending one stays at F for a later
    // pass.
    EXPECT_EQ(CommittedRows(QStringLiteral("select item_id, status from itemspedido where pedido_id = 10 "
                                           "order by item_id")),
              (QStringList{"1|C", "2|E", "3|F"}));

    // No item waiting for a check.
    m_gravador->chamadas.clear();
    // The counters still hold 1 and 1 from the call above, so the zeros prove that they are reset
    // even when there is nothing to process.
    EXPECT_FALSE(records::TBasePedidos::ProcessarConferenciasEntradaWms(99, concluidas, pendentes));
    EXPECT_EQ(concluidas, 0);
    EXPECT_EQ(pendentes, 0);
    EXPECT_TRUE(m_gravador->chamadas.empty());
}

} // namespace
