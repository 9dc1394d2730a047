#pragma once
// The selectable stored procedures of the shared database, as the program calls them: each
// is selected on the query the caller gives (so in the caller's database and transaction),
// with its values bound as parameters. A missing procedure or a failure inside one reaches
// the caller as the platform's database error; nothing is retried here.
#include <QString>

namespace data {

class IConsulta;

inline const QString kSqlObterValorSequencia =
    QStringLiteral("select * from obter_valor_sequencia(:acodempresa, :nome, :incremento)");
inline const QString kSqlPrecosProduto = QStringLiteral("select * from sp_get_precos_produto(:acodproduto) t");
inline const QString kSqlSituacaoClienteCR = QStringLiteral("select * from situacao_cliente_cr (:cliente_id)");
inline const QString kSqlSituacaoEmitenteCR = QStringLiteral("select * from situacao_emitente_cr (:cliente_id)");

// The named counter's value after adding the increment (the procedure creates a counter
// that does not exist yet). A result without a row raises core::Exception
// "Falha ao obter o valor da sequência <nome>".
int SpObterValorSequencia(IConsulta& query, const QString& codEmpresa, const QString& nome, int incremento);

// The prices in force of a product, promotions included; null prices read as 0, a null
// flag as false, and so does a result without a row.
struct TPrecosProduto
{
    double nprecovenda = 0;
    double nprecovendaliq = 0;
    double npreco_a = 0;
    double npreco_b = 0;
    double nprecoatacado_ap = 0;
    double nprecoatacado_av = 0;
    bool e_tabela = false;
};
TPrecosProduto SpGetPrecosProduto(IConsulta& query, const QString& codProduto);

// The credit situation of a customer or of an issuer, as the procedure rules it; nulls
// read as 0, and so does a result without a row.
struct TSituacaoCR
{
    int Dias_Atraso = 0;
    int Em_Atraso = 0;
    int Em_Protesto = 0;
    int Em_Advogado = 0;
    int Devolvidos = 0;
    int SLOT1 = 0;
    int SLOT2 = 0;
    int SLOT3 = 0;
    int SLOT4 = 0;
    int SLOT5 = 0;

    bool operator==(const TSituacaoCR&) const = default;
};
TSituacaoCR SpSituacaoClienteCR(IConsulta& query, int clienteId);
TSituacaoCR SpSituacaoEmitenteCR(IConsulta& query, int clienteId);

} // namespace data
