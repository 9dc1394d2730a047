/*
 * Takes a sale through storage, issue and inspection for tests that derive from it. SetUp commits
 * the reference rows and prepares the issue, Gravar commits a sale and returns its id, and Emitir
 * issues the note with that id. Situacao and Envios then read back what was committed, while
 * Pedidos counts what reached the peer. The steps share only the id and the committed rows, so
 * Gravar has to come before Emitir, and a test can change settings between the two.
 */
#pragma once
// The issue of a stored sale on a real database against the loopback SEFAZ playing SEFAZ:
// company "01" complete for an NFC-e (CNPJ 11.222.333/0001-81, São Paulo), its NFC-e
// parameters and the station's certificate, schemas and CA settings, the company
// parameters' real controller creator pointed at the peer, the real issuer registered, and
// sales written as the closing writes them (header, lines, payments).
#include <QDir>
#include <QStringList>
#include <vector>

#include "NotasFixture.h"
#include "data/ServiceFactories.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFCeControlador400.h"
#include "nfe/NfeProxy.h"
#include "tests/nfe/ControladorFixture.h"
#include "tests/nfe/EmpresaNFCe.h"

// A derived fixture that overrides SetUp must call this one first, because its own updates need
// the company rows seeded here.
class EmissorNFCeFixture : public NotasFixture, public controlador_teste::AmbienteSefazTeste
{
public:
    // The product must be one that SetUp inserts, P1 or P2. The CST written to the line comes from
    // here and not from the product row, so a P2 line meant to carry 060 has to say so.
    struct Item
    {
        QString produto = QStringLiteral("P1");
        double quantidade = 2;
        double preco = 5;
        QString cst = QStringLiteral("000");
        QString cfop = QStringLiteral("5102");
    };
    // The forms seeded by SetUp are 00 for cash, 80 for change and 03 for credit card.
    struct Pagamento
    {
        QString forma = QStringLiteral("00");
        double valor = 0;
        QString nomeCartao = QString();
        QString rede = QString();
        QString autorizacao = QString();
    };
    // An aggregate filled with designated initialisers, so a test names only what differs, as in
    // {.numero = 130}. The designators must follow the declaration order. The untouched default is
    // one line of 2 x 5, a total of 10.
    struct Venda
    {
        int numero = 123;
        std::vector<Item> itens{Item{}};
        std::vector<Pagamento> pagamentos = {}; // empty: cash of the total
        QString cliente = QString();       // ACODCLIENTE
        QString cpf = QString();           // ACGC
        QString nome = QStringLiteral("CONSUMIDOR");
        // The text carries no zone. A test that depends on the instant converts it to the
        // computer's local time before passing it.
        QString data = QStringLiteral("2026-12-15 10:20:30"); // DVENDA and DENTSAID
    };

protected:
    void SetUp() override
    {
        NotasFixture::SetUp();
        Preparar();
        QStringList linhas = empresa_nfce::LinhasEmpresaNFCe();
        linhas << QStringLiteral("insert into TABELA_NCM (CODIGO, PERC_PIS, PERC_COFINS) values ('22030000', 1.65, 7.6)")
               << QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, "
                                  "ASITUACAOTRIB, ACODBARRAS) values (101, 'P1', '01', 'CERVEJA LATA 350ML', '22030000', "
                                  "'000', '7891234567895')")
               << QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, CLASS_FISCAL, "
                                  "ASITUACAOTRIB) values (102, 'P2', '01', 'AGUA MINERAL 500ML', '22030000', '060')")
               << QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, A_VISTA, FLAGS, PERMITE_TROCO, ACODNFCE) "
                                  "values ('00', 'DINHEIRO', 'T', 5, 'T', '01')")
               << QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, SISTEMA, FLAGS, ACODNFCE) "
                                  "values ('80', 'TROCO', 'T', 3, '01')")
               << QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, CARTAO, FLAGS, ACODNFCE) "
                                  "values ('03', 'CARTAO CREDITO', 'T', 17, '03')");
        ExecCommittedAll(linhas);
        // Runs once the company, product and payment rows are committed.
        empresa_nfce::PrepararEmissao(sefaz, servicos.path(), opcoes.arquivoCa);
    }

    void TearDown() override
    {
        // The calls undo SetUp in reverse order, leaving the database fixture for last.
        empresa_nfce::EncerrarEmissao();
        Encerrar();
        NotasFixture::TearDown();
    }

    // The sale as the closing stores it, committed; its id.
    int Gravar(const Venda& venda)
    {
        // Incremented before use, so the first sale of a test gets id 501.
        const int id = ++m_proximaNota;
        double total = 0;
        for (const Item& i : venda.itens)
            total += i.quantidade * i.preco;
        QStringList sqls;
        // The five texts go in through one arg call, which fills %2 to %6 in a single pass. The
        // number is padded to nine digits, 123 becoming 000000123. An empty customer or CPF
        // becomes an unquoted null, and the total fills both value columns.
        sqls << QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, TIPO, ESPECIE, MODELO, SERIE, DOCUMENTO, CFOP, "
                               "DVENDA, DENTSAID, IND_PRES, IND_INTERMED, FIN_NFE, FRETE, ANOMECLIENTE, ACODCLIENTE, "
                               "ACGC, AUF, ASTATUS, NTOTAL, VALOR_CONTABIL, AOBSERVACAO, DESTACAR_TRIB_IBPT, "
                               "EMITIDA) values (%1, '01', 'S', 'C', '65', '001', '%2', '5102', "
                               "'%3', '%3', '1', '0', '1', '9', '%4', %5, %6, 'SP', 'B', %7, %7, '', 'F', 'T')")
                    .arg(id)
                    .arg(QStringLiteral("%1").arg(venda.numero, 9, 10, QLatin1Char('0')), venda.data, venda.nome,
                         venda.cliente.isEmpty() ? QStringLiteral("null") : u'\'' + venda.cliente + u'\'',
                         venda.cpf.isEmpty() ? QStringLiteral("null") : u'\'' + venda.cpf + u'\'')
                    .arg(total);
        int item = 0;
        for (const Item& i : venda.itens) {
            const double subtotal = i.quantidade * i.preco;
            // The subtotal fills %8 three times, since these lines carry no discount. ITEM_ID
            // restarts at 1 in each sale, while the row ID keeps counting across sales.
            sqls << QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODPRODUTO, ASTATUS, CFOP, "
                                   "AUNIDADE, NQTDE, NPRECO, NSUBTOTAL, NVALORLIQUIDO, VR_LIQ, CST, COD_NCM, "
                                   "TRIBUTACAO, NPERCICMS, VR_BASE_ICMS, VR_ICMS, CST_PIS, CST_COFINS, "
                                   "CST_IBS_CBS, CLASS_TRIB_IBS_CBS) values (%1, %2, %3, '%4', 'E', '%5', 'UN', "
                                   "%6, %7, %8, %8, %8, '%9', '22030000', 'T', 0, 0, 0, '49', '49', '000', "
                                   "'000001')")
                        .arg(m_proximoItem++)
                        .arg(id)
                        .arg(++item)
                        .arg(i.produto, i.cfop)
                        .arg(i.quantidade)
                        .arg(i.preco)
                        .arg(subtotal)
                        .arg(i.cst);
        }
        std::vector<Pagamento> pagamentos = venda.pagamentos;
        // With no payment given, one of form 00 covers the total, so header and payments agree:
        // lines of 2 x 5 and 1 x 3.5 give 13.5 in both.
        if (pagamentos.empty())
            pagamentos.push_back({.valor = total});
        for (const Pagamento& p : pagamentos)
            sqls << QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR, NOME_CARTAO, REDE_ADQ, NUM_AUT) "
                                   "values (%1, '%2', %3, '%4', '%5', '%6')")
                        .arg(id)
                        .arg(p.forma)
                        .arg(p.valor)
                        .arg(p.nomeCartao, p.rede, p.autorizacao);
        // The header comes first in the list, ahead of the lines and payments that refer to its
        // id.
        ExecCommittedAll(sqls);
        return id;
    }

    // Issues the sale the way the closing does: on the default transaction, committed after
    // a normal return and rolled back on an exception, which is raised again.
    void Emitir(int id, bool incluirDocumento = true)
    {
        nfe::TNotas notas;
        try {
            // A failed assertion returns from Emitir at once, with neither commit nor rollback,
            // and the calling test carries on.
            ASSERT_TRUE(notas.Localizar(core::Variant(id)));
            notas.EnviarNFe(id, incluirDocumento);
            Confirmar();
        } catch (...) {
            data::Connection().GetDefaultTransaction()->RollbackRetaining();
            // Raised again so that a test can check the exception's class after the rollback.
            throw;
        }
    }

    // "ASTATUS|NUM_LOTE|AMBIENTE|NUM_PROTOCOLO" of the row as committed.
    QString Situacao(int id) const
    {
        // Concatenating a null would make the whole result null, hence the dash for each empty
        // column. A note issued off-line and not yet sent reads "A|-|-|-".
        return ValorGravado(QStringLiteral("select ASTATUS || '|' || coalesce(NUM_LOTE, '-') || '|' || "
                                           "coalesce(AMBIENTE, '-') || '|' || coalesce(NUM_PROTOCOLO, '-') "
                                           "from NOTAS where ID = %1")
                                .arg(id));
    }

    // "ASTATUS|CSTAT|NUM_PROTOCOLO" of each kept answer of the document, in order.
    QStringList Envios(int id) const
    {
        QStringList linhas;
        const QString n = ValorGravado(QStringLiteral("select count(*) from NOTAS_ENVIOS where NOTA_ID = %1").arg(id));
        // Each query brings back one value, so the rows are fetched one at a time by offset.
        // Ordering by ID keeps the offsets stable between queries.
        for (int i = 0; i < n.toInt(); ++i)
            linhas << ValorGravado(QStringLiteral("select ASTATUS || '|' || coalesce(CSTAT, '-') || '|' || "
                                                  "coalesce(NUM_PROTOCOLO, '-') from NOTAS_ENVIOS where NOTA_ID = %1 "
                                                  "order by ID offset %2 rows fetch next 1 row only")
                                       .arg(id)
                                       .arg(i));
        return linhas;
    }

    // The requests the peer received for that service.
    int Pedidos(const QString& servico) const
    {
        int n = 0;
        // The comparison adds 1 for each request whose path matches exactly, such as
        // /ws/NFeAutorizacao4.
        for (const auto& p : sefaz.Pedidos())
            n += p.caminho == QStringLiteral("/ws/") + servico;
        return n;
    }

    // Declared before pausa, whose callback writes to it, so that it is built first and destroyed
    // last.
    std::vector<int> pausas;
    // The callback records the milliseconds asked for and returns at once, so a pause routed to it
    // costs the test no time.
    nfe::TPausaNfeTemporaria pausa{[this](int ms) { pausas.push_back(ms); }};
    int m_proximaNota = 500;
};
