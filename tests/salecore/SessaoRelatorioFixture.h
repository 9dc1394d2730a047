#pragma once
// One till session with something in every section of its reports, written with plain SQL
// on a real database: a sale paid half in cash and half by a debit card on a POS terminal,
// with a delivery's change taken out in cash; a cancelled sale; an order without a note; a
// title receipt; a payable paid in cash; the opening float, a supply, a withdrawal, an
// expense, an advance and a refund; the running amounts per form. Beside it: another
// session of the till and one of another till, whose movements no report of the session
// may show, and a session without movements.
//
// The session's operator is ANA (7); BETO (8) is the user logged in while the tests run.
#include <QString>
#include <QStringList>
#include <map>

#include "../commerce/CommerceFixture.h"
#include "core/Variant.h"
#include "data/Usuarios.h"

class SessaoRelatorioFixture : public CommerceFixture
{
protected:
    static constexpr int kCaixa = 3;
    static constexpr int kSessao = 12;
    static constexpr int kSessaoVazia = 15;
    // The movement ids a test changes.
    static constexpr int kMovTrocoEntrega = 3; // the cash exit of 10,00 linked to the sale

    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        ExecCommittedAll({
            QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL, ANOMEFANTASIA) values ('01', 'Bom Preco Comercio Ltda',"
                           " 'MERCADO BOM PRECO')"),
            QStringLiteral("insert into TABPARAM (ACODEMPRESA) values ('01')"),
            QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (7, 'ANA', '01', 'U')"),
            QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (8, 'BETO', '01', 'U')"),
            // The demo shop's forms: its debit card is "04" and its forward forms carry bit 1
            // as every form does.
            Forma("00", "DINHEIRO", 5),
            Forma("02", "CARTAO DE CREDITO", 21),
            Forma("04", "CARTAO DE DEBITO", 53),
            Forma("06", "A PRAZO", 9),
            Forma("08", "CHEQUE", 9),
            Forma("17", "PIX", 69),
            Forma("97", "CREDITO DO CLIENTE", 1),
            Forma("81", "TROCO ENTREGA", 7),
            Forma("90", "JUROS RECEBIDOS", 3),
            QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (21, '01', 'MARIA SILVA')"),
            QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME) values (22, '01', 'JOSE SOUZA')"),
            QStringLiteral("insert into VENDEDORES (ACODVENDEDOR, ANOME, ACODEMPRESA) values (5, 'CARLOS', '01')"),
            QStringLiteral("insert into FORNECEDOR (ACODFORNECEDOR, ARAZAOSOCIAL) values (31, 'DISTRIBUIDORA ABC LTDA')"),
            QStringLiteral("insert into POS (ID, NOME, SERIAL) values (1, 'POS BALCAO', 'POS-0001')"),
        });
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(usuarios->Localizar(core::Variant(8)));

        Sessao(kSessao, kCaixa, 1);
        Sessao(kSessao + 1, kCaixa, 1);
        Sessao(kSessao + 2, kCaixa + 1, 1);
        Sessao(kSessaoVazia, kCaixa, 1);

        // Sale 100: 50 cash + 50 debit on the POS, a delivery whose change leaves in cash.
        ExecCommittedAll({
            QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, VALORPEDIDO) values"
                           " (500, '01', 'P', 123, 'F', 100)"),
            QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, ASTATUS, VALOR_CONTABIL, DVENDA,"
                           " ACODCLIENTE, ANOMECLIENTE, ACODVENDEDOR, PEDIDO_ID) values (100, '01', '65', '000101', 'E',"
                           " 100, '2026-12-14 09:15:00', 21, 'MARIA SILVA', 5, 500)"),
            QStringLiteral("insert into ENTREGAS (ID, NUMERO, STATUS) values (1, 7, 'E')"),
            QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) values (100, '00', 50)"),
            QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR, POS_ID, NSU, NUM_AUT, QTD_PARC) values"
                           " (100, '04', 50, 1, '123456', 'AUT100', 1)"),
            // Cancelled sale 101, whose card payment the POS list leaves out.
            QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, ASTATUS, VALOR_CONTABIL, DVENDA)"
                           " values (101, '01', '65', '000102', 'C', 30, '2026-12-14 09:30:00')"),
            QStringLiteral("insert into NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR, POS_ID, NSU, NUM_AUT, QTD_PARC) values"
                           " (101, '02', 30, 1, '999', 'AUT101', 1)"),
            // Order 501 paid by PIX, no note.
            QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, VALORPEDIDO, DATAEMISSAO, CLIENTE_ID,"
                           " NOMECLIENTE, VENDEDOR_ID) values (501, '01', 'V', 45, 'A', 80, '2026-12-14 10:00:00', 21,"
                           " 'MARIA SILVA', 5)"),
            // Receipt 31 of customer 22: 40 cash and 20 by credit card on the POS, two instalments.
            QStringLiteral("insert into CAIXA_SESSAO_REC (ID, NUMERO, CAIXA_ID, CLIENTE_ID, DH_PGTO, VR_PAGO) values"
                           " (1, 31, 3, 22, '2026-12-14 10:30:00', 60)"),
            QStringLiteral("insert into CAIXA_SESSAO_REC_PGTOS (RECEBIMENTO_ID, COD_FP, VALOR) values (1, '00', 40)"),
            QStringLiteral("insert into CAIXA_SESSAO_REC_PGTOS (RECEBIMENTO_ID, COD_FP, VALOR, POS_ID, NSU, NUM_AUT, QTD_PARC)"
                           " values (1, '02', 20, 1, '222', 'AUT31', 2)"),
            // Payable NF-9001 of supplier 31 paid in cash: payment 3.
            QStringLiteral("insert into CONTASPAGAR (ID, ACODEMPRESA, FORNECEDOR_ID, DOCUMENTO) values (41, '01', 31, 'NF-9001')"),
            QStringLiteral("insert into CAIXA_SESSAO_PAG (ID, NUMERO, CAIXA_ID, CONTAS_PAGAR_ID, DH_PGTO, VR_PAGO) values"
                           " (1, 3, 3, 41, '2026-12-14 11:30:00', 25)"),
            QStringLiteral("insert into DESPESAS (ID, NUMERO) values (1, 17)"),
            // Advance 4 of customer 21: 20 cash and 30 by debit card on the POS.
            QStringLiteral("insert into ADIANTAMENTOS (ID, NUMERO, CLIENTE_ID, VALOR) values (1, 4, 21, 50)"),
            QStringLiteral("insert into ADIANTAMENTOS_PGTOS (ADIANTAMENTO_ID, PGTO_ID, VALOR) values (1, '00', 20)"),
            QStringLiteral("insert into ADIANTAMENTOS_PGTOS (ADIANTAMENTO_ID, PGTO_ID, VALOR, POS_ID, NSU, NUM_AUT, QTD_PARC)"
                           " values (1, '04', 30, 1, '333', 'AUT4', 1)"),
            QStringLiteral("insert into RESSARCIMENTOS (ID, NUMERO, CLIENTE_ID, OBSERVACOES, VALOR) values"
                           " (1, 9, 22, 'DEVOLUCAO DE CREDITO', 15)"),
        });

        // The movements, ids in time order except where a test says otherwise.
        Mov(1, kSessao, kCaixa, "01", "92", "E", 150, "08:00:00", "ABERTURA DO CAIXA");
        Mov(2, kSessao, kCaixa, "10", "00", "E", 50, "09:15:00", "VENDA 000101", {{"NOTA_ID", 100}, {"ENTREGA_ID", 1}});
        Mov(kMovTrocoEntrega, kSessao, kCaixa, "11", "00", "S", 10, "09:16:00", "TROCO ENTREGA",
            {{"NOTA_ID", 100}, {"ENTREGA_ID", 1}});
        Mov(4, kSessao, kCaixa, "10", "04", "E", 50, "09:15:00", "VENDA 000101", {{"NOTA_ID", 100}, {"ENTREGA_ID", 1}});
        Mov(5, kSessao, kCaixa, "10", "00", "E", 30, "09:30:00", "VENDA 000102", {{"NOTA_ID", 101}});
        Mov(6, kSessao, kCaixa, "60", "00", "S", 30, "09:40:00", "CANCELAMENTO 000102", {{"NOTA_ID", 101}});
        Mov(7, kSessao, kCaixa, "10", "17", "E", 80, "10:00:00", "PEDIDO 45", {{"PEDIDO_ID", 501}});
        Mov(8, kSessao, kCaixa, "21", "00", "E", 40, "10:30:00", "RECEBIMENTO 31", {{"RECEBIMENTO_ID", 1}});
        Mov(9, kSessao, kCaixa, "21", "02", "E", 20, "10:30:00", "RECEBIMENTO 31", {{"RECEBIMENTO_ID", 1}});
        Mov(10, kSessao, kCaixa, "49", "00", "E", 50, "11:00:00", "SUPRIMENTO");
        Mov(11, kSessao, kCaixa, "80", "00", "S", 25, "11:30:00", "PAGAMENTO NF-9001", {{"PAGAMENTO_ID", 1}});
        Mov(12, kSessao, kCaixa, "50", "00", "S", 30, "12:00:00", "SANGRIA");
        Mov(13, kSessao, kCaixa, "82", "00", "S", 12.5, "12:30:00", "DESPESA 17", {{"DESPESA_ID", 1}});
        Mov(14, kSessao, kCaixa, "20", "00", "E", 20, "13:00:00", "RECB ADIANTAMENTO", {{"ADIANTAMENTO_ID", 1}});
        Mov(15, kSessao, kCaixa, "20", "04", "E", 30, "13:00:00", "RECB ADIANTAMENTO", {{"ADIANTAMENTO_ID", 1}});
        Mov(16, kSessao, kCaixa, "70", "00", "S", 15, "13:30:00", "RESSARCIMENTO 9", {{"RESSARCIMENTO_ID", 1}});
        Mov(17, kSessao, kCaixa, "13", "00", "E", 500, "14:00:00", "ENTREGA SEM TROCO");
        // What the session's reports never show.
        Mov(50, kSessao + 1, kCaixa, "10", "00", "E", 777, "09:15:00", "OUTRA SESSAO", {{"NOTA_ID", 100}});
        Mov(51, kSessao + 2, kCaixa + 1, "49", "00", "E", 777, "09:15:00", "OUTRO CAIXA");

        ValorEmCaixa(kSessao, "00", 150);
        ValorEmCaixa(kSessao, "02", 20);
        ValorEmCaixa(kSessao, "04", 80);
        ValorEmCaixa(kSessao, "17", 80);
        ValorEmCaixa(kSessao, "81", 5);  // a system form the closing keeps
        ValorEmCaixa(kSessao, "90", 3);  // a system form it leaves out
        ValorEmCaixa(kSessao, "08", -5); // below zero: left out
        ValorEmCaixa(kSessao + 1, "00", 999);
    }

    void TearDown() override
    {
        data::FreeUsuarios();
        CommerceFixture::TearDown();
    }

    static QString Forma(const char* codigo, const char* descricao, int flags)
    {
        return QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('%1', '%2', %3)")
            .arg(QLatin1String(codigo), QLatin1String(descricao))
            .arg(flags);
    }

    // A session of the till, open (status 1) or closed, on 14/12/2026 by operator 7.
    void Sessao(int sessaoId, int caixa, int status)
    {
        ExecCommitted(QStringLiteral("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, COD_OPERADOR, STATUS)"
                                     " values (%1, '01', %2, '2026-12-14', '2026-12-14 07:58:00', 7, %3)")
                          .arg(sessaoId)
                          .arg(caixa)
                          .arg(status));
    }

    // The session closed at 22:03:04 with the cash the operator declared.
    void FecharSessao(int sessaoId, double declarado)
    {
        ExecCommitted(QStringLiteral("update CAIXA set STATUS = 0, DATAHORA_FECHAMENTO = '2026-12-14 22:03:04',"
                                     " VR_FECHAMENTO = %1 where PK_ID = %2")
                          .arg(declarado, 0, 'f', 2)
                          .arg(sessaoId));
    }

    // A movement by user 7 on 14/12/2026 with its links (column -> id).
    void Mov(int id, int sessao, int caixa, const char* op, const char* fp, const char* es, double valor, const char* hora,
             const char* descricao, const std::map<QString, int>& vinculos = {}, const char* empresa = "01")
    {
        QString colunas;
        QString valores;
        for (const auto& [coluna, vinculo] : vinculos) {
            colunas += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + QString::number(vinculo);
        }
        ExecCommitted(QStringLiteral("insert into MOVCAIXA (ID, ACODEMPRESA, CXID, DATACAIXA, HORA, COD_OP, PAGAMENTO,"
                                     " DESCRICAO, ICODUSUARIO, NVALORRECEBIDO, OPERACAO, SESSAO_ID%1) values (%2, '%3', %4,"
                                     " '2026-12-14', '2026-12-14 %5', '%6', '%7', '%8', 7, %9, '%10', %11%12)")
                          .arg(colunas)
                          .arg(id)
                          .arg(QLatin1String(empresa))
                          .arg(caixa)
                          .arg(QLatin1String(hora), QLatin1String(op), QLatin1String(fp), QLatin1String(descricao))
                          .arg(valor, 0, 'f', 2)
                          .arg(QLatin1String(es))
                          .arg(sessao)
                          .arg(valores));
    }

    void ValorEmCaixa(int sessao, const char* fp, double valor)
    {
        ExecCommitted(QStringLiteral("update CAIXA_FP set VALOR_EM_CX = %1 where CAIXA_ID = %2 and SESSAO_ID = %3"
                                     " and PAGAMENTO = '%4'")
                          .arg(valor, 0, 'f', 2)
                          .arg(kCaixa)
                          .arg(sessao)
                          .arg(QLatin1String(fp)));
    }
};
