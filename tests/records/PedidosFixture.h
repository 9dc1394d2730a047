#pragma once
// A database test of the orders: the finance fixture (company "01", global connection) with
// committed rows of products, orders, their items and their WMS queue, written as other
// stations (the back office) would write them.
#include <QString>

#include "RecordsFixture.h"

class PedidosFixture : public RecordsFixture
{
protected:
    // A product of company "01": code, description, type ("0" goods, "2"/"3" services, "7"
    // goods with IPI), barcode, reference, NCM, ICMS tax situation and unit.
    void Produto(int id, const QString& codigo, const QString& descricao, const QString& tipo = QStringLiteral("0"),
                 const QString& barras = QString(), const QString& referencia = QString(),
                 const QString& ncm = QStringLiteral("22021000"), const QString& situacao = QStringLiteral("060"),
                 const QString& unidade = QStringLiteral("UN"))
    {
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, "
                                     "ACODBARRAS, AREFERENCIA, CLASS_FISCAL, ASITUACAOTRIB, AUNIDADE) "
                                     "values (%1, '%2', '01', '%3', '%4', %5, %6, %7, '%8', '%9')")
                          .arg(id)
                          .arg(codigo, descricao, tipo, Literal(barras), Literal(referencia), Literal(ncm), situacao,
                               unidade));
    }

    // An NCM code with its PIS and COFINS tax situations (blank: null).
    void Ncm(const QString& codigo, const QString& cstPis = QStringLiteral("01"),
             const QString& cstCofins = QStringLiteral("01"))
    {
        ExecCommitted(QStringLiteral("insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS) "
                                     "values ('%1', %2, %3)")
                          .arg(codigo, Literal(cstPis), Literal(cstCofins)));
    }

    // An order of company "01"; further "COLUMN" = SQL literal pairs as given.
    void Pedido(int id, const QString& tipo, int numero, const QString& status,
                const std::vector<std::pair<QString, QString>>& colunas = {})
    {
        QString nomes = QStringLiteral("ID, ACODEMPRESA, TIPO, NUMERO, STATUS, DATAEMISSAO, NOMECLIENTE, VALORPEDIDO");
        QString valores = QStringLiteral("%1, '01', '%2', %3, '%4', '2026-12-01 10:30:00', 'CLIENTE TESTE', 100")
                              .arg(id)
                              .arg(tipo)
                              .arg(numero)
                              .arg(status);
        for (const auto& [coluna, valor] : colunas) {
            nomes += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + valor;
        }
        ExecCommitted(QStringLiteral("insert into PEDIDOS (%1) values (%2)").arg(nomes, valores));
    }

    // An item of company "01".
    void Item(int pedido, int item, const QString& produto, double qtde, const QString& status = QStringLiteral("E"),
              double valorUnit = 10, const QString& unidade = QStringLiteral("UN"))
    {
        ExecCommitted(QStringLiteral("insert into ITEMSPEDIDO (PEDIDO_ID, ITEM_ID, ACODEMPRESA, PRODUTO_ID, QTDE, "
                                     "STATUS, VALORUNIT, AUNIDADE, DATAINCLUSAO) "
                                     "values (%1, %2, '01', '%3', %4, '%5', %6, '%7', '2026-12-01 10:31:00')")
                          .arg(pedido)
                          .arg(item)
                          .arg(produto)
                          .arg(qtde)
                          .arg(status)
                          .arg(valorUnit)
                          .arg(unidade));
    }

    // A waiting row of the WMS queue (item 0: the order-level row, ITEM_ID null).
    void Fila(int pedido, int item, const QString& opType, const QString& status = QStringLiteral("E"),
              const QString& tipo = QStringLiteral("S"), const QString& produto = QString(), double qtde = 0)
    {
        ExecCommitted(QStringLiteral("insert into TBL_ITENS_SEPARACAO (PEDIDO_ID, ITEM_ID, ACODPRODUTO, QTDE, TIPO, "
                                     "STATUS, OP_TYPE, PROCESSADO) values (%1, %2, %3, %4, '%5', '%6', '%7', 'F')")
                          .arg(pedido)
                          .arg(item == 0 ? QStringLiteral("null") : QString::number(item))
                          .arg(Literal(produto))
                          .arg(qtde)
                          .arg(tipo, status, opType));
    }

    // A text as an SQL literal; blank as null.
    static QString Literal(const QString& texto)
    {
        if (texto.isEmpty())
            return QStringLiteral("null");
        QString t = texto;
        t.replace(u'\'', QStringLiteral("''"));
        return u'\'' + t + u'\'';
    }
};
