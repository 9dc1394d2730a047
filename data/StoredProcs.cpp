/*
 * Runs selectable procedures on the caller's query and copies the first row into a number or a
 * plain struct. Each function takes the same path: Selecionar puts the SQL in, the parameters are
 * bound by name, Open runs the procedure and the fields are read by column name. None of them
 * closes the query afterwards, so it stays on the result until its next use, and whatever the
 * caller had open on it before is gone.
 */
#include "data/StoredProcs.h"

#include "core/Exceptions.h"
#include "data/Consulta.h"

namespace data {

namespace {

void Selecionar(IConsulta& query, const QString& sql)
{
    // The query may still be open from an earlier call, so it is closed before its text is
    // replaced.
    query.Close();
    query.SetSQL({sql});
}

double Preco(IConsulta& query, const char* coluna)
{
    // Without a row there is no current value to read, so the emptiness test comes before the
    // field lookup.
    return query.IsEmpty() ? 0.0 : query.FieldByName(QString::fromLatin1(coluna)).AsFloat();
}

TSituacaoCR Situacao(IConsulta& query, const QString& sql, int clienteId)
{
    Selecionar(query, sql);
    query.ParamByName(QStringLiteral("cliente_id")).SetAsInteger(clienteId);
    query.Open();
    TSituacaoCR situacao;
    if (query.IsEmpty())
        return situacao;
    const auto inteiro = [&query](const char* coluna) { return query.FieldByName(QString::fromLatin1(coluna)).AsInteger(); };
    situacao.Dias_Atraso = inteiro("Dias_Atraso");
    situacao.Em_Atraso = inteiro("Em_Atraso");
    situacao.Em_Protesto = inteiro("Em_Protesto");
    situacao.Em_Advogado = inteiro("Em_Advogado");
    situacao.Devolvidos = inteiro("Devolvidos");
    situacao.SLOT1 = inteiro("SLOT1");
    situacao.SLOT2 = inteiro("SLOT2");
    situacao.SLOT3 = inteiro("SLOT3");
    situacao.SLOT4 = inteiro("SLOT4");
    situacao.SLOT5 = inteiro("SLOT5");
    return situacao;
}

} // namespace

int SpObterValorSequencia(IConsulta& query, const QString& codEmpresa, const QString& nome, int incremento)
{
    Selecionar(query, kSqlObterValorSequencia);
    query.ParamByName(QStringLiteral("acodempresa")).SetAsString(codEmpresa);
    query.ParamByName(QStringLiteral("nome")).SetAsString(nome);
    query.ParamByName(QStringLiteral("incremento")).SetAsInteger(incremento);
    query.Open();
    // A number of 0 taken for a drawn one would be handed out twice.
    if (query.IsEmpty())
        throw core::Exception(QStringLiteral("Falha ao obter o valor da sequência %s"), nome);
    return query.FieldByName(QStringLiteral("valor")).AsInteger();
}

TPrecosProduto SpGetPrecosProduto(IConsulta& query, const QString& codProduto)
{
    Selecionar(query, kSqlPrecosProduto);
    query.ParamByName(QStringLiteral("acodproduto")).SetAsString(codProduto);
    query.Open();
    TPrecosProduto precos;
    precos.nprecovenda = Preco(query, "nprecovenda");
    precos.nprecovendaliq = Preco(query, "nprecovendaliq");
    precos.npreco_a = Preco(query, "npreco_a");
    precos.npreco_b = Preco(query, "npreco_b");
    precos.nprecoatacado_ap = Preco(query, "nprecoatacado_ap");
    precos.nprecoatacado_av = Preco(query, "nprecoatacado_av");
    // The short circuit keeps the flag from being read when there is no row.
    precos.e_tabela = !query.IsEmpty() && query.FieldByName(QStringLiteral("e_tabela")).AsBoolean();
    return precos;
}

TSituacaoCR SpSituacaoClienteCR(IConsulta& query, int clienteId)
{
    return Situacao(query, kSqlSituacaoClienteCR, clienteId);
}

// The issuer's number also travels in the cliente_id parameter; only the SQL differs from the
// customer's version.
TSituacaoCR SpSituacaoEmitenteCR(IConsulta& query, int clienteId)
{
    return Situacao(query, kSqlSituacaoEmitenteCR, clienteId);
}

} // namespace data
