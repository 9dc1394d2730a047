#pragma once
// The store the closing's benchmarks sell in, on the global connection: company "01" (NFC-e
// series 1, homologation, selling without stock), the rows of tests/salecore/LojaFechamento.h,
// products "1001".."1000+N" at 2,00 each with their stock in sector 1; and a till session
// opened by the till module for the station the settings name.
#include <QString>

#include "core/DateTime.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Usuarios.h"
#include "platform/IBSQL.h"
#include "salecore/Caixa.h"
#include "tests/salecore/LojaFechamento.h"

namespace bench {

inline void ExecutarNaLoja(const QString& sql)
{
    data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(), sql, {});
}

// Committed.
inline void PrepararLojaFechamento(int produtos)
{
    ExecutarNaLoja(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'LOJA')"));
    ExecutarNaLoja(QStringLiteral("insert into TABPARAM (ACODEMPRESA, LVENDERSEMESTOQUE, NFCE_SERIE, NFCE_AMBIENTE) "
                                  "values ('01', 'T', 1, 2)"));
    for (const QString& sql : LinhasLojaFechamento())
        ExecutarNaLoja(sql);
    platform::TIBSQL bloco(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    bloco.SetParamCheck(false);
    bloco.SetSQL(QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= %1) do begin "
        "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, CLASS_FISCAL, ASITUACAOTRIB, "
        "ALEGENDAALIQUOTA, APOSICAOALIQUOTA, AUNIDADE) values (:i, 1000 + :i, '01', 'PRODUTO ' || :i, 2, "
        "'22030000', '000', 'T', '01', 'UN'); "
        "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, NESTOQINICIAL, "
        "DENCERRAMENTO) values (1000 + :i, '01', 1, 1000000, 1000000, '2024-03-01'); i = i + 1; end end")
                     .arg(produtos));
    bloco.ExecQuery();
    bloco.Close();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
}

// With the company loaded: `operador` logged in and the station's till session opened and
// committed. The caller frees the till (salecore::FreeCaixa) and the users (data::FreeUsuarios).
inline bool AbrirCaixaOperador(int operador)
{
    auto usuarios = data::CreateUsuarios();
    usuarios->SetCarregarPermissoesAoPosicionar(false);
    if (!usuarios->Localizar(core::Variant(operador)))
        return false;
    salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::now());
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    return true;
}

} // namespace bench
