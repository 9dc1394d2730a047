#include "commerce/EstrategiaEstoquePadrao.h"

#include <QList>
#include <QPair>
#include <cmath>

#include "core/CodeTables.h"
#include "core/Logger.h"
#include "data/Criteria.h"
#include "data/SysEventLog.h"
#include "platform/IBSQL.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

int TEstrategiaEstoquePadrao::GetSetorPadrao()
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetSetorPadrao"));
}

void TEstrategiaEstoquePadrao::BaixarPedido(int pedidoId, bool verificar, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::BaixarPedido"));
}

void TEstrategiaEstoquePadrao::BaixarDisponivel(const QString& produto, const QString& empresa, double quantidade, int setor, bool verificar)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::BaixarDisponivel"));
}

void TEstrategiaEstoquePadrao::BaixarReservado(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::BaixarReservado"));
}

void TEstrategiaEstoquePadrao::CancelarReservasDoPedido(const QString& empresa, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::CancelarReservasDoPedido"));
}

void TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, const core::Variant& numNota, const core::Variant& fornecedor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado"));
}

void TEstrategiaEstoquePadrao::SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, const core::Variant& numNota, const core::Variant& fornecedor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::SairEstoqueBloqueado"));
}

void TEstrategiaEstoquePadrao::DisponibilizarEstoque(const QString& produto, const QString& empresa, double quantidade, int setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::DisponibilizarEstoque"));
}

void TEstrategiaEstoquePadrao::Movimentar(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade, int setor, bool verificar, const core::Variant& cliente, const core::Variant& numNota, const core::Variant& fornecedor, const core::Variant& devolucaoId, const QString& observacao, int usuario, bool reservado, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::Movimentar"));
}

void TEstrategiaEstoquePadrao::AjustarEstoque(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade, int setor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AjustarEstoque"));
}

void TEstrategiaEstoquePadrao::_Reservar(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId, bool verificar)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::_Reservar"));
}

void TEstrategiaEstoquePadrao::ReservarPeloPedido(int pedidoId, bool verificar, bool limitarAoDisponivel)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::ReservarPeloPedido"));
}

void TEstrategiaEstoquePadrao::TransferirEstoque(const QString& produto, const QString& empresa, int setorOrigem, int setorDestino, double quantidade, int usuario, const QString& observacao, bool reservado)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::TransferirEstoque"));
}

void TEstrategiaEstoquePadrao::AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int tipo)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AtualizarTotaisProduto"));
}

void TEstrategiaEstoquePadrao::AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AtualizarReservadoProduto"));
}

// ---- Initialisation, counts and queries

namespace {

// The first line of a statement names the operation, for the server's monitoring tables.
QString TextoRotulado(const QString& operacao, const QString& sql)
{
    return QStringLiteral("/* TEstrategiaEstoquePadrao.%1() */\n").arg(operacao) + sql;
}

const QString kOperacaoInicializacao = QStringLiteral("_InicializeEstoque");

// Services have no stock.
QString CondicaoProdutoEstocavel(const QString& coluna)
{
    return QStringLiteral("  and (%1 not in ('%2', '%3'))")
        .arg(coluna, core::TTiposProduto::ServicoComICMS(), core::TTiposProduto::ServicoSemICMS());
}

bool QuantidadeNula(double quantidade)
{
    return std::abs(quantidade) <= kToleranciaEstoque;
}

bool QuantidadeNegativa(double quantidade)
{
    return quantidade < -kToleranciaEstoque;
}

// Null (or nothing at all) stands for every sector.
bool SetorNaoInformado(const core::Variant& setor)
{
    return setor.isNull() || setor.isEmpty();
}

// The first column of the first row; no row, or Null, reads as 0.
double ValorDaPrimeiraLinha(const platform::TIBSQL& sql)
{
    if (sql.Eof() || sql.Field(0).isNull() || sql.Field(0).isEmpty())
        return 0;
    return sql.Field(0).toDouble();
}

// The last moment of the day: a day's balance takes in every movement of that day.
core::DateTime FimDoDia(const core::DateTime& data)
{
    return core::DateTime(data.datePart().value() + core::DateTime::encodeTime(23, 59, 59, 999).value());
}

// The balance-change event keeps the type the back office has always read it under: the
// event types have none of the stock's own.
constexpr uint8_t kEventoSaldoInicial = data::TipoEvento::SenhaAlterada;

const QString kMsgSemProdutosEmBalanco =
    QStringLiteral("Operação não pode ser realizada: Não há produtos em balanço");

} // namespace

bool TEstrategiaEstoquePadrao::EstoqueInicializado(const QString& produto, const QString& empresa,
                                                   const core::Variant& setor)
{
    QString texto = QStringLiteral("select count(*) from movestoq where acodproduto = :acodproduto and acodempresa = "
                                   ":acodempresa and atipomov = 'I'");
    const bool todos = SetorNaoInformado(setor);
    if (!todos)
        texto += QStringLiteral(" and setor_id = :setor_id");
    platform::TIBSQL sql(Database(), Transaction());
    sql.SetSQL(TextoRotulado(kOperacaoInicializacao, texto));
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    if (!todos)
        sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor.toInt());
    Executar(sql);
    return ValorDaPrimeiraLinha(sql) > 0;
}

void TEstrategiaEstoquePadrao::_InicializeEstoque(const QString& produto, const QString& empresa, double quantidade,
                                                  const core::DateTime& data, int setor, int usuario)
{
    if (QuantidadeNegativa(quantidade))
        throw core::Exception(QStringLiteral("Não pode inicializar o estoque com quantidade negativa"));

    const QString setorTexto = QStringLiteral("update produtos_estoque set\n"
                                              "  nestoqatual = :quant,\n"
                                              "  nestoqinicial = :quant,\n"
                                              "  dencerramento = :data,\n"
                                              "  nestoqreserv = 0,\n"
                                              "  nestoqbloq = 0\n"
                                              "where\n"
                                              "  acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                                              "  and setor_id = :setor_id");
    platform::TIBSQL setorSql(Database(), Transaction());
    setorSql.SetSQL(TextoRotulado(kOperacaoInicializacao, setorTexto));
    setorSql.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
    setorSql.ParamByName(QStringLiteral("data")).SetAsDateTime(data);
    setorSql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    setorSql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    setorSql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    // Without the sector's row the journal would show stock the sector does not hold.
    if (Executar(setorSql) <= 0)
        throw core::Exception(QStringLiteral("Não foi possível inicializar o estoque do produto %s no setor %d: "
                                             "o produto não tem registro de estoque nesse setor"),
                              produto, setor);

    if (EstoqueInicializado(produto, empresa, core::Variant::null())) {
        RecalcularTotaisProduto(produto, empresa);
    } else {
        const QString totaisTexto = QStringLiteral("update produtos set\n"
                                                   "  nestoqatual = :quant,\n"
                                                   "  nestoqinicial = :quant,\n"
                                                   "  nestoqreserv = 0,\n"
                                                   "  nestoqbloq = 0\n"
                                                   "where\n"
                                                   "  acodproduto = :acodproduto and acodempresa = :acodempresa");
        platform::TIBSQL totais(Database(), Transaction());
        totais.SetSQL(TextoRotulado(kOperacaoInicializacao, totaisTexto));
        totais.ParamByName(QStringLiteral("quant")).SetAsFloat(quantidade);
        totais.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        totais.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        Executar(totais);
    }

    _InsereMovEstoque(produto, empresa, setor, data, kMovInicial, quantidade, core::Variant::null(),
                      core::Variant::null(), core::Variant::null(), core::Variant::null(),
                      QStringLiteral("Estoque Inicial"), usuario, false);
}

void TEstrategiaEstoquePadrao::RecalcularTotaisProduto(const QString& produto, const QString& empresa)
{
    platform::TIBSQL sql(Database(), Transaction());
    sql.SetSQL(TextoRotulado(
        kOperacaoInicializacao,
        QStringLiteral("merge into produtos p\n"
                       "using (select acodproduto, acodempresa, sum(nestoqinicial) nestoqinicial, sum(nestoqatual) "
                       "nestoqatual, sum(nestoqreserv) nestoqreserv, sum(nestoqbloq) nestoqbloq\n"
                       "       from produtos_estoque\n"
                       "       where acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                       "       group by 1, 2) e on (p.acodproduto = e.acodproduto and p.acodempresa = e.acodempresa)\n"
                       "when matched then update set nestoqinicial = e.nestoqinicial, nestoqatual = e.nestoqatual, "
                       "nestoqreserv = e.nestoqreserv, nestoqbloq = e.nestoqbloq")));
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(sql);
}

void TEstrategiaEstoquePadrao::AlterarSaldoInicial(const QString& produto, const QString& empresa,
                                                   double saldoInicial, bool verificarProduto, int setor)
{
    if (QuantidadeNegativa(saldoInicial))
        throw core::EArgumentoInvalido(
            QStringLiteral("Não é possível alterar o saldo inicial do produto \"%s\". Saldo inicial inválido: %f"),
            produto, saldoInicial);

    if (verificarProduto) {
        platform::TIBSQL existe(Database(), Transaction());
        existe.SetSQL(QStringLiteral(
            "select count(*) from produtos where acodproduto = :acodproduto and acodempresa = :acodempresa"));
        existe.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        existe.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        Executar(existe);
        if (ValorDaPrimeiraLinha(existe) <= 0)
            throw core::ERecNotFoundError(QStringLiteral("Produto não localizado"));
    }

    // Only the latest initialisation is the base of the balance: an older one stays as it was.
    platform::TIBSQL inicial(Database(), Transaction());
    inicial.SetSQL(QStringLiteral("select icontador, dimplantacao, nqtdemov\n"
                                  "from movestoq\n"
                                  "where acodproduto = :acodproduto and acodempresa = :acodempresa and atipomov = "
                                  "'I' and setor_id = :setor_id\n"
                                  "order by icontador desc"));
    inicial.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    inicial.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    inicial.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Executar(inicial);
    if (inicial.Eof()) {
        const QString texto = core::Format(QStringLiteral("O estoque do produto \"%s\" ainda não foi inicializado"),
                                           produto);
        core::Logger()->Debug(texto);
        throw core::EOperacaoInvalida(texto);
    }
    const int contador = inicial.FieldByName(QStringLiteral("ICONTADOR")).toInt();
    const core::Variant dataInicial = inicial.FieldByName(QStringLiteral("DIMPLANTACAO"));
    const core::Variant saldoGravado = inicial.FieldByName(QStringLiteral("NQTDEMOV"));
    const double saldoAnterior = saldoGravado.isNull() ? 0 : saldoGravado.toDouble();
    inicial.Close();

    const double diferenca = saldoInicial - saldoAnterior;
    if (QuantidadeNula(diferenca))
        return;

    platform::TIBSQL journal(Database(), Transaction());
    journal.SetSQL(QStringLiteral("update movestoq set\n"
                                  "  nqtdemov = nqtdemov + :quant\n"
                                  "where icontador = :icontador"));
    journal.ParamByName(QStringLiteral("quant")).SetAsFloat(diferenca);
    journal.ParamByName(QStringLiteral("icontador")).SetAsInteger(contador);
    Executar(journal);

    BaixarDisponivel(produto, empresa, diferenca, setor, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, diferenca, setor, teInicial, false);
    _BaixaEstoqueProdutosEstoque(produto, empresa, diferenca, teInicial, false);

    // Snapshots taken after the initialisation counted the old balance.
    platform::TIBSQL inventarios(Database(), Transaction());
    inventarios.SetSQL(QStringLiteral("select * from inventarios where data > :data and acodempresa = :acodempresa"));
    inventarios.ParamByName(QStringLiteral("data")).SetValue(dataInicial);
    inventarios.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    QList<int> ids;
    for (Executar(inventarios); !inventarios.Eof(); inventarios.Next())
        ids.append(inventarios.FieldByName(QStringLiteral("ID")).toInt());
    inventarios.Close();
    platform::TIBSQL itens(Database(), Transaction());
    itens.SetSQL(QStringLiteral("update inventarios_items set\n"
                                "  quant = quant + :quant\n"
                                "where acodproduto = :acodproduto and inventario_id = :inventario_id"));
    for (const int id : ids) {
        itens.ParamByName(QStringLiteral("quant")).SetAsFloat(diferenca);
        itens.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        itens.ParamByName(QStringLiteral("inventario_id")).SetAsInteger(id);
        Executar(itens);
    }

    // In the strategy's transaction: the event lives or dies with the change it records.
    const QString evento = core::Format(QStringLiteral("Saldo inicial do produto %s alterado de %.4g para %.4g"),
                                        produto, saldoAnterior, saldoInicial);
    data::TSysEventLogger(Database(), Transaction()).RegistrarEventoUsuarioAtual(kEventoSaldoInicial, evento);
}

void TEstrategiaEstoquePadrao::AlterarEstoqueAtual(const QString& produto, const QString& empresa,
                                                   double estoqueAtual, int setor)
{
    if (QuantidadeNegativa(estoqueAtual))
        throw core::EArgumentoInvalido(
            QStringLiteral("Não é possível alterar o saldo inicial do produto \"%s\". Estoque atual inválido: %f"),
            produto, estoqueAtual);

    platform::TIBSQL existe(Database(), Transaction());
    existe.SetSQL(QStringLiteral(
        "select count(*) from produtos where acodproduto = :acodproduto and acodempresa = :acodempresa"));
    existe.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    existe.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(existe);
    if (ValorDaPrimeiraLinha(existe) <= 0)
        throw core::ERecNotFoundError(QStringLiteral("Produto não localizado"));
    existe.Close();

    platform::TIBSQL bloqueado(Database(), Transaction());
    bloqueado.SetSQL(QStringLiteral("select\n"
                                    "  pe.nestoqbloq \n"
                                    "from produtos_estoque pe \n"
                                    "where pe.acodproduto = :acodproduto and pe.acodempresa = :acodempresa\n"
                                    "  and pe.setor_id = :setor_id"));
    bloqueado.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    bloqueado.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    bloqueado.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Executar(bloqueado);
    if (std::abs(ValorDaPrimeiraLinha(bloqueado)) > 0.001)
        throw core::EValidationError(QStringLiteral("Erro: Não é possível realizar operação quando há estoque "
                                                    "bloqueado para o produto. Verifique e tente novamente"));
    bloqueado.Close();

    platform::TIBSQL movimento(Database(), Transaction());
    movimento.SetSQL(QStringLiteral(
        "select\n"
        "  sum(case when m.atipomov = 'E' then m.nqtdemov else 0 end) qtd_ent, sum(case when m.atipomov = 'S' then "
        "-m.nqtdemov else 0 end) qtd_sai \n"
        "from movestoq m\n"
        "where m.acodproduto = :acodproduto and m.acodempresa = :acodempresa and m.setor_id = :setor_id\n"
        "  and m.nqtdemov <> 0\n"
        "  and m.icontador > (select\n"
        "      coalesce(max(m.icontador), 0) \n"
        "    from movestoq m\n"
        "    where m.acodproduto = :acodproduto and m.acodempresa = :acodempresa and m.setor_id = :setor_id\n"
        "      and m.atipomov = 'I')"));
    movimento.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    movimento.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    movimento.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    Executar(movimento);
    double entradas = 0;
    double saidas = 0;
    if (!movimento.Eof()) {
        const core::Variant ent = movimento.FieldByName(QStringLiteral("QTD_ENT"));
        const core::Variant sai = movimento.FieldByName(QStringLiteral("QTD_SAI"));
        entradas = ent.isNull() ? 0 : ent.toDouble();
        saidas = sai.isNull() ? 0 : sai.toDouble();
    }
    movimento.Close();

    AlterarSaldoInicial(produto, empresa, estoqueAtual + saidas - entradas, true, setor);
}

void TEstrategiaEstoquePadrao::SetQuantContada(const QString& produto, const QString& empresa, int setor,
                                               const core::DateTime& dataContagem, double quantidade)
{
    platform::TIBSQL sql(Database(), Transaction());
    sql.SetSQL(TextoRotulado(QStringLiteral("SetQuantContada"),
                             QStringLiteral("update produtos_estoque set \n"
                                            " data_cont = :data_cont,\n"
                                            " quant_cont = :quant_cont\n"
                                            "where acodproduto = :acodproduto and acodempresa = :acodempresa\n"
                                            "  and setor_id = :setor_id")));
    sql.ParamByName(QStringLiteral("data_cont")).SetAsDateTime(dataContagem);
    sql.ParamByName(QStringLiteral("quant_cont")).SetAsFloat(quantidade);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    if (Executar(sql) <= 0)
        throw core::Exception(
            QStringLiteral("Não foi possível atualizar a quantidade contada do produto %s no setor %s"), produto,
            QString::number(setor));
}

void TEstrategiaEstoquePadrao::CancelarBalanco(const QString& empresa)
{
    const QString operacao = QStringLiteral("CancelarBalanco");
    platform::TIBSQL contagem(Database(), Transaction());
    contagem.SetSQL(TextoRotulado(operacao, QStringLiteral("select count(*)\n"
                                                           "from produtos p \n"
                                                           "where p.lbalanco = 'T' and acodempresa = :acodempresa")));
    contagem.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(contagem);
    if (ValorDaPrimeiraLinha(contagem) <= 0)
        throw core::EValidationError(kMsgSemProdutosEmBalanco);
    contagem.Close();

    platform::TIBSQL contados(Database(), Transaction());
    contados.SetSQL(TextoRotulado(
        operacao, QStringLiteral("merge into produtos_estoque e\n"
                                 "using (select acodproduto, acodempresa from produtos where lbalanco = 'T') p on "
                                 "(p.acodproduto = e.acodproduto and p.acodempresa = e.acodempresa and p.acodempresa "
                                 "= :acodempresa)\n"
                                 "when matched then update set quant_cont = 0, data_cont = NULL")));
    contados.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(contados);

    platform::TIBSQL marcas(Database(), Transaction());
    marcas.SetSQL(
        TextoRotulado(operacao, QStringLiteral("update produtos set lbalanco = 'F' where acodempresa = :acodempresa")));
    marcas.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(marcas);
}

// Every statement keeps to the given company: the count is one company's.
void TEstrategiaEstoquePadrao::EncerrarBalanco(const QString& empresa, int usuario)
{
    platform::TIBSQL emBalanco(Database(), Transaction());
    emBalanco.SetSQL(TextoRotulado(QStringLiteral("EncerrarBalanco"),
                                   QStringLiteral("select p.acodproduto, p.acodempresa\n"
                                                  "from produtos p \n"
                                                  "where (p.acodempresa = :acodempresa)\n"
                                                  "  and (p.lbalanco = 'T')\n") +
                                       CondicaoProdutoEstocavel(QStringLiteral("p.tipoproduto")) +
                                       QStringLiteral("\norder by p.acodproduto, p.acodempresa")));
    emBalanco.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    QList<QPair<QString, QString>> produtos;
    for (Executar(emBalanco); !emBalanco.Eof(); emBalanco.Next())
        produtos.append({emBalanco.Field(0).toString(), emBalanco.Field(1).toString()});
    emBalanco.Close();
    if (produtos.isEmpty())
        throw core::EOperacaoInvalida(kMsgSemProdutosEmBalanco);

    // The counted stock holds the reserved goods too: reservations start again from zero.
    platform::TIBSQL reservas(Database(), Transaction());
    reservas.SetSQL(QStringLiteral("merge into estoq_reserv d\n"
                                   "using (select acodproduto, acodempresa from produtos where lbalanco = 'T' and "
                                   "acodempresa = :acodempresa) s on (d.acodproduto = s.acodproduto and d.acodempresa "
                                   "= s.acodempresa)\n"
                                   "when matched then update set quant = 0\n"
                                   ";"));
    reservas.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(reservas);

    struct TSetorContado
    {
        int setor;
        double atual;
        double contado;
    };
    platform::TIBSQL setores(Database(), Transaction());
    setores.SetSQL(QStringLiteral("select e.acodproduto, e.setor_id, e.nestoqatual, e.quant_cont quant\n"
                                  "from produtos_estoque e\n"
                                  "where (e.acodproduto = :acodproduto) and (e.acodempresa = :acodempresa)\n"
                                  "order by 2"));
    for (const auto& [produto, empresaProduto] : produtos) {
        setores.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        setores.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresaProduto);
        QList<TSetorContado> linhas;
        for (Executar(setores); !setores.Eof(); setores.Next()) {
            const core::Variant atual = setores.FieldByName(QStringLiteral("NESTOQATUAL"));
            const core::Variant contado = setores.FieldByName(QStringLiteral("QUANT"));
            linhas.append({setores.FieldByName(QStringLiteral("SETOR_ID")).toInt(),
                           atual.isNull() ? 0 : atual.toDouble(), contado.isNull() ? 0 : contado.toDouble()});
        }
        setores.Close();
        for (const TSetorContado& linha : linhas) {
            if (EstoqueInicializado(produto, empresaProduto, core::Variant(linha.setor))) {
                const double diferenca = linha.contado - linha.atual;
                if (!QuantidadeNula(diferenca))
                    _InsereMovEstoque(produto, empresaProduto, linha.setor, core::DateTime::now(),
                                      diferenca > kToleranciaEstoque ? kMovEntrada : kMovSaida, diferenca,
                                      core::Variant::null(), core::Variant::null(), core::Variant::null(),
                                      core::Variant::null(), QStringLiteral("AJUSTE DE ESTOQUE (BALANÇO)"), usuario,
                                      true);
            } else {
                _InicializeEstoque(produto, empresaProduto, linha.contado, core::DateTime::now(), linha.setor, usuario);
            }
        }
    }

    platform::TIBSQL contados(Database(), Transaction());
    contados.SetSQL(QStringLiteral("merge into produtos_estoque e\n"
                                   "using (select acodproduto, acodempresa from produtos where lbalanco = 'T' and "
                                   "acodempresa = :acodempresa) p on (p.acodproduto = e.acodproduto and p.acodempresa "
                                   "= e.acodempresa)\n"
                                   "when matched then update set nestoqatual = e.quant_cont, nestoqreserv = 0, "
                                   "quant_cont = 0, data_cont = NULL\n"
                                   ";"));
    contados.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(contados);

    platform::TIBSQL totais(Database(), Transaction());
    totais.SetSQL(QStringLiteral("merge into produtos p\n"
                                 "using (select acodproduto, acodempresa, sum(nestoqatual) nestoqatual, "
                                 "sum(nestoqreserv) nestoqreserv, sum(nestoqbloq) nestoqbloq\n"
                                 "       from produtos_estoque\n"
                                 "       where acodempresa = :acodempresa\n"
                                 "       group by 1, 2) e on (p.acodproduto = e.acodproduto and p.acodempresa = "
                                 "e.acodempresa and p.lbalanco = 'T')\n"
                                 "when matched then update set nestoqatual = e.nestoqatual, nestoqreserv = "
                                 "e.nestoqreserv, nestoqbloq = e.nestoqbloq\n"
                                 ";"));
    totais.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(totais);

    platform::TIBSQL marcas(Database(), Transaction());
    marcas.SetSQL(QStringLiteral("update produtos set lbalanco = 'F' where acodempresa = :acodempresa"));
    marcas.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    Executar(marcas);
}

double TEstrategiaEstoquePadrao::GetEstoqueSetor(const QString& produto, const QString& empresa,
                                                 const core::Variant& setores, int tipo)
{
    const QString coluna = ColunaEstoque(tipo);
    const QString empresaEProduto =
        QStringLiteral("\nfrom produtos_estoque\n"
                       "where (acodempresa = :acodempresa) and (acodproduto = :acodproduto)");
    platform::TIBSQL sql(Database(), Transaction());
    if (setores.isArray()) {
        // No sector asked for, no stock (an empty "in" list is no statement).
        if (setores.highBound() < setores.lowBound())
            return 0;
        const QString texto = QStringLiteral("select sum(%1)").arg(coluna) + empresaEProduto;
        // The sector numbers travel as parameters, each cast to its own type.
        data::TSQLParamBinder binder;
        binder.NoteSQL(texto);
        const QString condicao =
            data::Restricoes()->Em(QStringLiteral("setor_id"), setores, data::ft::Variant)->ToSQL(binder);
        sql.SetSQL(TextoRotulado(QStringLiteral("GetEstoqueSetor"), texto + QStringLiteral(" and ") + condicao));
        data::BindValues(binder.Values(), sql.Params());
    } else if (SetorNaoInformado(setores)) {
        sql.SetSQL(TextoRotulado(QStringLiteral("GetEstoqueSetor"),
                                 QStringLiteral("select sum(%1)").arg(coluna) + empresaEProduto));
    } else {
        const int setor = setores.toInt();
        sql.SetSQL(TextoRotulado(QStringLiteral("GetEstoqueSetor"),
                                 QStringLiteral("select %1").arg(coluna) + empresaEProduto +
                                     QStringLiteral(" and (setor_id = :setor_id)")));
        sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(setor);
    }
    sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    Executar(sql);
    return ValorDaPrimeiraLinha(sql);
}

double TEstrategiaEstoquePadrao::GetEstoqueDoDiaNoSetor(const QString& produto, const QString& empresa,
                                                        const core::Variant& setor, const core::DateTime& data)
{
    // Before any statement: a Null sector is the variant's conversion error.
    const int numeroSetor = setor.toInt();
    const core::DateTime fim = FimDoDia(data);
    const auto rotulo = [](const char* passo) {
        return QStringLiteral("/* TBaseProdutos.GetEstoqueDoDiaNoSetor() %1 */\n").arg(QLatin1String(passo));
    };

    // The base is the latest initialisation the day had already seen; before every one the
    // sector held nothing yet.
    platform::TIBSQL contador(Database(), Transaction());
    contador.SetSQL(rotulo("CONTADOR INICIAL") + QStringLiteral("select max(icontador)\n"
                                                                "from movestoq\n"
                                                                "where\n"
                                                                " (acodproduto = :acodproduto) and\n"
                                                                " (acodempresa = :acodempresa) and\n"
                                                                " (setor_id = :setor_id) and\n"
                                                                " (dimplantacao < :data) and\n"
                                                                " (atipomov = 'I')"));
    contador.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
    contador.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
    contador.ParamByName(QStringLiteral("setor_id")).SetAsInteger(numeroSetor);
    contador.ParamByName(QStringLiteral("data")).SetAsDateTime(fim);
    Executar(contador);
    const int inicio = static_cast<int>(ValorDaPrimeiraLinha(contador));
    contador.Close();
    if (inicio <= 0)
        return 0;

    platform::TIBSQL inicial(Database(), Transaction());
    inicial.SetSQL(rotulo("QTDE INICIAL") + QStringLiteral("select nqtdemov\n"
                                                           "from movestoq\n"
                                                           "where\n"
                                                           " (icontador = :icont_inicial)"));
    inicial.ParamByName(QStringLiteral("icont_inicial")).SetAsInteger(inicio);
    Executar(inicial);
    const double base = ValorDaPrimeiraLinha(inicial);
    inicial.Close();

    const auto soma = [&](const char* passo, const QString& comparacao, const QString& tipoMov) {
        platform::TIBSQL sql(Database(), Transaction());
        sql.SetSQL(rotulo(passo) + QStringLiteral("select sum(nqtdemov)\n"
                                                  "from movestoq\n"
                                                  "where\n"
                                                  " (acodproduto = :acodproduto) and\n"
                                                  " (acodempresa = :acodempresa) and\n"
                                                  " (icontador %1 :icont_inicial) and\n"
                                                  " (setor_id = :setor_id) and\n"
                                                  " (dimplantacao < :data) and\n"
                                                  " (atipomov = '%2') ")
                                       .arg(comparacao, tipoMov));
        sql.ParamByName(QStringLiteral("acodproduto")).SetAsString(produto);
        sql.ParamByName(QStringLiteral("acodempresa")).SetAsString(empresa);
        sql.ParamByName(QStringLiteral("icont_inicial")).SetAsInteger(inicio);
        sql.ParamByName(QStringLiteral("setor_id")).SetAsInteger(numeroSetor);
        sql.ParamByName(QStringLiteral("data")).SetAsDateTime(fim);
        Executar(sql);
        return ValorDaPrimeiraLinha(sql);
    };
    const double entradas = soma("QTDE ENTRADA", QStringLiteral(">"), kMovEntrada);
    const double saidas = std::abs(soma("QTDE SAIDA", QStringLiteral(">="), kMovSaida));
    return base + entradas - saidas;
}

double TEstrategiaEstoquePadrao::GetEstoqueDisponivel(const QString& produto, const QString& empresa)
{
    return GetEstoqueSetor(produto, empresa, core::Variant(GetSetorPadrao()), teAtual);
}

double TEstrategiaEstoquePadrao::GetEstoqueReservado(const QString& produto, const QString& empresa)
{
    return GetEstoqueSetor(produto, empresa, core::Variant(GetSetorPadrao()), teReservado);
}

} // namespace commerce
