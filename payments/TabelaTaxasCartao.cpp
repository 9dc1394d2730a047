/*
 * Keeps one card rate table in memory, a master row with its rates by number of installments, and
 * writes it back as a whole. Localizar or Novo opens it, the setters and item methods change only
 * memory, and Gravar or Excluir carries the changes to the database inside a savepoint. A null id
 * marks a master or item row not yet written, which decides between insert and update; removed
 * rows wait in m_excluidos until then. TaxaVigente stands apart: it reads the rate in force
 * straight from the database and uses no open table.
 */
#include "payments/TabelaTaxasCartao.h"

#include <algorithm>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/MensagensOperador.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/Sequencias.h"
#include "data/SysEventLog.h"
#include "platform/DbTypes.h"
#include "platform/IBSQL.h"

namespace payments {

using core::Variant;

namespace {

constexpr uint8_t kLogRegistroExcluido = 3;

// Text made only of spaces counts as empty too, so a field the operator blanked out is stored as
// null instead of being parsed as a code.
bool Vazio(const Variant& valor)
{
    return valor.isNull() || valor.isEmpty() || valor.toString().trimmed().isEmpty();
}

// Runs a select with the values bound and hands each row to `linha`.
template <typename F>
void ParaCadaLinha(platform::TIBDatabase* database, platform::TIBTransaction* transacao, const QString& sql,
                   const data::TParamValues& valores, F&& linha)
{
    platform::TIBSQL consulta(database, transacao);
    consulta.SetSQL(sql);
    for (const auto& [nome, valor] : valores)
        consulta.ParamByName(nome).SetValue(valor);
    // The transaction may not have been started yet, and the query needs an active one to run.
    data::IniciarSeInativa(transacao);
    consulta.ExecQuery();
    while (!consulta.Eof()) {
        // The callback receives the query itself, standing on the current row. It must only read
        // fields: the loop does the advancing, and a Next inside the callback would skip rows.
        linha(consulta);
        consulta.Next();
    }
    consulta.Close();
}

} // namespace

TTabelaTaxasCartao::TTabelaTaxasCartao(TDefinicao definicao, platform::TIBDatabase* database,
                                       platform::TIBTransaction* transaction)
    : m_def(std::move(definicao)), m_database(database), m_transaction(transaction)
{
    // Null selects the global connection's database or transaction, each tested on its own. Both
    // are kept as given, so they must outlive this object.
    if (!m_database)
        m_database = data::Connection().GetDatabase();
    if (!m_transaction)
        m_transaction = data::Connection().GetDefaultTransaction();
}

TTabelaTaxasCartao::~TTabelaTaxasCartao() = default;

// Returns the object to the closed state. An m_itemNovo of -1 means no added row is waiting for
// its first AlterarItem.
void TTabelaTaxasCartao::Limpar()
{
    m_ativa = false;
    m_id = m_codigo = m_admId = m_bandeiraId = m_codigoBandeira = Variant::null();
    m_descricao.clear();
    m_descrAdm.clear();
    m_descrBandeira.clear();
    m_dtIni = QDate();
    m_itens.clear();
    m_excluidos.clear();
    m_itemNovo = -1;
}

// The old contents are dropped before the code is even checked, so a false result leaves the table
// closed and empty, not showing the previous one.
bool TTabelaTaxasCartao::Localizar(const Variant& codigo)
{
    Limpar();
    int chave = 0;
    if (!data::ChaveInteira(codigo, chave))
        return false;
    // The left joins keep a table loadable when its brand or administrator is null or has no
    // matching row; the joined names then come back empty.
    const QString sql = QStringLiteral("select m.id, m.codigo, m.descricao, m.adm_id, m.bandeira_id, m.dt_ini, "
                                       "cb.codigo codigo_bandeira, cb.descricao descr_bandeira, c.anome descr_adm "
                                       "from %1 m left join cartoes_bandeiras cb on (m.bandeira_id = cb.id) "
                                       "left join cliente c on (m.adm_id = c.acodcliente) where m.codigo = :codigo")
                            .arg(m_def.tabela);
    ParaCadaLinha(m_database, m_transaction, sql, {{QStringLiteral("codigo"), Variant(chave)}},
                  [this](platform::TIBSQL& linha) {
                      m_ativa = true;
                      m_id = linha.FieldByName(QStringLiteral("ID"));
                      m_codigo = linha.FieldByName(QStringLiteral("CODIGO"));
                      m_descricao = linha.FieldByName(QStringLiteral("DESCRICAO")).toString();
                      m_admId = linha.FieldByName(QStringLiteral("ADM_ID"));
                      m_bandeiraId = linha.FieldByName(QStringLiteral("BANDEIRA_ID"));
                      const Variant dtIni = linha.FieldByName(QStringLiteral("DT_INI"));
                      m_dtIni = dtIni.isNull() ? QDate() : dtIni.toDateTime().date();
                      m_codigoBandeira = linha.FieldByName(QStringLiteral("CODIGO_BANDEIRA"));
                      m_descrBandeira = linha.FieldByName(QStringLiteral("DESCR_BANDEIRA")).toString();
                      m_descrAdm = linha.FieldByName(QStringLiteral("DESCR_ADM")).toString();
                  });
    // The callback sets m_ativa only when a row arrives, so this is the test for "code not found".
    // The items are read afterwards because their query needs the m_id just loaded.
    if (!m_ativa)
        return false;
    ParaCadaLinha(m_database, m_transaction,
                  QStringLiteral("select id, num_parcelas, taxa from %1 where %2 = :id order by num_parcelas")
                      .arg(m_def.tabelaItens, m_def.colunaMestre),
                  {{QStringLiteral("id"), m_id}}, [this](platform::TIBSQL& linha) {
                      m_itens.push_back({linha.Field(0), linha.Field(1).toInt(), linha.Field(2).toDouble()});
                  });
    return true;
}

// The id and code stay null here; Escrever assigns them on the first save, so abandoning a new
// table consumes no generator value.
void TTabelaTaxasCartao::Novo()
{
    Limpar();
    m_ativa = true;
    m_dtIni = QDate::currentDate();
}

// An empty value clears the administrator. A value that is no integer, or a client whose
// tipo_cadastro is not "A", raises before m_admId changes, so the previous choice survives a
// refusal. A code with no client row is not refused at this point.
void TTabelaTaxasCartao::SetAdmId(const Variant& admId)
{
    if (Vazio(admId)) {
        m_admId = Variant::null();
        m_descrAdm.clear();
        return;
    }
    int chave = 0;
    if (!data::ChaveInteira(admId, chave))
        throw core::EValidationError(kMsgNaoEAdministradora);
    bool achou = false;
    QString nome;
    QString tipo;
    ParaCadaLinha(m_database, m_transaction,
                  QStringLiteral("select anome, acgc, tipo_cadastro from cliente where acodcliente = :acodcliente "),
                  {{QStringLiteral("acodcliente"), Variant(chave)}}, [&](platform::TIBSQL& linha) {
                      achou = true;
                      nome = linha.Field(0).toString();
                      tipo = linha.Field(2).toString().trimmed();
                  });
    if (achou && tipo != QLatin1String("A"))
        throw core::EValidationError(kMsgNaoEAdministradora);
    m_admId = Variant(chave);
    if (achou)
        m_descrAdm = nome;
}

// Sets the brand from the code the operator knows and looks up its id, the value that is written
// to the table. An empty value clears code, id and description together; a value that is no
// integer leaves the brand as it was.
void TTabelaTaxasCartao::SetCodigoBandeira(const Variant& codigo)
{
    if (Vazio(codigo)) {
        m_codigoBandeira = m_bandeiraId = Variant::null();
        m_descrBandeira.clear();
        return;
    }
    int chave = 0;
    if (!data::ChaveInteira(codigo, chave))
        return;
    m_codigoBandeira = Variant(chave);
    ParaCadaLinha(m_database, m_transaction,
                  QStringLiteral("select id, descricao from cartoes_bandeiras where codigo = :codigo"),
                  {{QStringLiteral("codigo"), Variant(chave)}}, [this](platform::TIBSQL& linha) {
                      m_bandeiraId = linha.Field(0);
                      m_descrBandeira = linha.Field(1).toString();
                  });
}

// The counterpart of SetCodigoBandeira, going from the id to the code and description, with the
// same treatment of empty and non-integer values.
void TTabelaTaxasCartao::SetBandeiraId(const Variant& id)
{
    if (Vazio(id)) {
        m_bandeiraId = m_codigoBandeira = Variant::null();
        m_descrBandeira.clear();
        return;
    }
    int chave = 0;
    if (!data::ChaveInteira(id, chave))
        return;
    m_bandeiraId = Variant(chave);
    ParaCadaLinha(m_database, m_transaction,
                  QStringLiteral("select codigo, descricao from cartoes_bandeiras where id = :id"),
                  {{QStringLiteral("id"), Variant(chave)}}, [this](platform::TIBSQL& linha) {
                      m_codigoBandeira = linha.Field(0);
                      m_descrBandeira = linha.Field(1).toString();
                  });
}

// Proposes one more than the highest count present, or primeiraParcela for an empty list. With
// primeiraParcela 1 and counts 1, 2 and 5 it proposes 6; gaps are not filled, and
// VerificarSequencia reports them on saving. The index is remembered so that AlterarItem can tell
// this row from an established one.
int TTabelaTaxasCartao::NovoItem()
{
    int proxima = m_def.primeiraParcela;
    for (const TItemTaxaCartao& item : m_itens)
        proxima = std::max(proxima, item.numParcelas + 1);
    m_itens.push_back({Variant::null(), proxima, 0.0});
    m_itemNovo = static_cast<int>(m_itens.size()) - 1;
    return m_itemNovo;
}

// Returns the index of the row the caller should stand on, which may differ from `indice`. A count
// already used by another row is refused for an established row. For the row just added, the
// operator is asked whether to go to the existing one: with counts 1, 2, 3 and a new row at index
// 3 changed to 2, the new row is erased and 1 is returned.
int TTabelaTaxasCartao::AlterarItem(int indice, int numParcelas, double taxa)
{
    if (indice < 0 || indice >= static_cast<int>(m_itens.size()))
        core::ListIndexError(indice);
    // Zero is a valid rate; only negative ones are refused, before the row is touched.
    if (taxa < 0.0)
        throw core::EValidationError(kMsgTaxaInvalida, numParcelas);
    for (int i = 0; i < static_cast<int>(m_itens.size()); ++i) {
        if (i == indice || m_itens[i].numParcelas != numParcelas)
            continue;
        if (indice != m_itemNovo)
            throw core::EValidationError(kMsgParcelaInvalida);
        // The new row is never kept with a repeated number, whatever the answer.
        const bool localizar = core::MensagensOperador().Perguntar(kPerguntaLocalizarParcela, QStringLiteral("Taxas"));
        m_itens.erase(m_itens.begin() + indice);
        // Cleared before the possible throw, since the row is already gone and a stale index would
        // mark some other row as new.
        m_itemNovo = -1;
        if (!localizar)
            throw core::EValidationError(kMsgParcelaInvalida);
        // Erasing the new row moved those after it down by one, so a match beyond it is found one
        // place earlier.
        return i > indice ? i - 1 : i;
    }
    m_itens[indice].numParcelas = numParcelas;
    m_itens[indice].taxa = taxa;
    if (indice == m_itemNovo)
        m_itemNovo = -1;
    return indice;
}

void TTabelaTaxasCartao::ExcluirItem(int indice)
{
    if (indice < 0 || indice >= static_cast<int>(m_itens.size()))
        core::ListIndexError(indice);
    // Only a row with an id exists in the database and has to be deleted there on saving; a row
    // added and removed in between leaves no trace.
    if (!m_itens[indice].id.isNull())
        m_excluidos.push_back(m_itens[indice]);
    m_itens.erase(m_itens.begin() + indice);
    // Keeps m_itemNovo on the same row after the shift: with the new row at index 3, removing
    // index 1 leaves it at 2, and removing index 3 itself resets the mark.
    if (indice == m_itemNovo)
        m_itemNovo = -1;
    else if (indice < m_itemNovo)
        --m_itemNovo;
}

// The counts must run from primeiraParcela without gaps or repeats, in whatever order the rows
// stand, so a sorted copy is compared with the expected run. With primeiraParcela 1, the counts 1,
// 2, 4 fail at i = 2, where 3 is expected, and 1, 1, 2 fail at i = 1. An empty list passes.
void TTabelaTaxasCartao::VerificarSequencia() const
{
    std::vector<int> parcelas;
    for (const TItemTaxaCartao& item : m_itens)
        parcelas.push_back(item.numParcelas);
    std::sort(parcelas.begin(), parcelas.end());
    for (size_t i = 0; i < parcelas.size(); ++i)
        if (parcelas[i] != m_def.primeiraParcela + static_cast<int>(i))
            throw core::EValidationError(kMsgSequencia);
}

// Recognizes the violated constraint by its name inside the engine's error text, which relies on
// the constraints being named after the table: prefix, table name and, for the foreign keys, a
// suffix. Renaming one in the database loses its message here. An empty result means the error was
// not recognized, and Gravar then rethrows the original.
QString TTabelaTaxasCartao::MensagemDeRestricao(const QString& erro) const
{
    const QString texto = erro.toUpper();
    const QString nome = m_def.tabela.toUpper();
    const QString verifique = QStringLiteral("Verifique e tente novamente");
    if (texto.contains(QStringLiteral("UNQ_") + nome))
        return QStringLiteral("Já existe um cadastro referente a esse administrador de cartão e bandeira.\n") + verifique;
    if (texto.contains(QStringLiteral("FK_") + nome + QStringLiteral("_BAND")))
        return QStringLiteral("Bandeira de cartão não cadastrada.\n") + verifique;
    if (texto.contains(QStringLiteral("FK_") + nome + QStringLiteral("_ADM")))
        return QStringLiteral("Administradora de cartão não cadastrada.\n") + verifique;
    if (texto.contains(QStringLiteral("PK_") + nome))
        return core::Format(QStringLiteral("O id informado (Id: %d), já foi utilizado por outro registro."),
                            m_id.isNull() ? 0 : m_id.toInt()) +
               QStringLiteral("\nEntre em contato com a Brivantec");
    return QString();
}

// Deletes one written row and logs it with its count and rate, handing the log the same
// transaction as the delete. Gravar and Excluir both come through here, so a row is logged the
// same way whether it goes alone or with its table.
void TTabelaTaxasCartao::ExcluirItemEscrito(const TItemTaxaCartao& item)
{
    data::ExecutarComando(m_database, m_transaction, QStringLiteral("delete from %1 where id = :id").arg(m_def.tabelaItens),
                          {{QStringLiteral("id"), item.id}});
    data::RegistrarLogSistemaXmlTransacao(
        core::Format(m_def.textoExclusaoItem, m_codigo.toInt(), item.numParcelas, item.taxa), kLogRegistroExcluido,
        m_transaction, QString());
}

void TTabelaTaxasCartao::Gravar()
{
    if (!m_ativa)
        throw core::EOperacaoInvalida(QStringLiteral("Nenhuma tabela de taxas aberta"));
    // Checked before the savepoint, so a broken sequence raises without any write and without
    // disturbing the last error text.
    VerificarSequencia();
    m_ultimoErro.clear();
    // The in-memory state changes only when everything was written.
    const Variant idAntes = m_id;
    const Variant codigoAntes = m_codigo;
    std::vector<TItemTaxaCartao> itensAntes = m_itens;
    // The saved items are moved out, so this may run only once. That holds because a throw inside
    // one handler does not enter the other.
    const auto restaurar = [&] {
        m_id = idAntes;
        m_codigo = codigoAntes;
        m_itens = std::move(itensAntes);
    };
    try {
        data::IniciarSeInativa(m_transaction);
        data::TSavepoint savepoint(m_database, m_transaction, QStringLiteral("SP_TAXAS_CARTAO"),
                                   QStringLiteral("a tabela de taxas de cartão"));
        Escrever();
        savepoint.Liberar();
        // The pending deletions are forgotten only after the savepoint is released; after a
        // failure they remain in the list and the next Gravar issues them again.
        m_excluidos.clear();
        m_itemNovo = -1;
    } catch (const platform::EDatabaseError& erro) {
        restaurar();
        m_ultimoErro = erro.message();
        const QString mensagem = MensagemDeRestricao(erro.message());
        if (mensagem.isEmpty())
            throw;
        throw core::EValidationError(mensagem);
    } catch (...) {
        restaurar();
        throw;
    }
}

// Writes the master row first, because new items refer to its id, then the deletions, then the
// remaining items. It changes m_id, m_codigo and the items as it goes and relies on Gravar for the
// savepoint and for restoring them on failure.
void TTabelaTaxasCartao::Escrever()
{
    // Must be read before m_id is assigned, as it later chooses between insert and update.
    const bool novo = m_id.isNull();
    if (novo)
        m_id = data::ProximoValorGerador(m_database, m_transaction, m_def.geradorMestre);
    // A code already filled in is kept; only a blank one takes the next value of the current
    // company's sequence.
    if (Vazio(m_codigo))
        m_codigo = Variant(data::TSequencias::CreateWith(m_database, m_transaction)
                               ->ObterValorSequencia(m_def.sequencia, data::EmpresaAtual(), 1));
    const data::TParamValues mestre = {
        {QStringLiteral("id"), m_id},
        {QStringLiteral("codigo"), m_codigo},
        {QStringLiteral("descricao"), Variant(m_descricao)},
        {QStringLiteral("adm_id"), m_admId},
        {QStringLiteral("bandeira_id"), m_bandeiraId},
        {QStringLiteral("dt_ini"),
         m_dtIni.isValid() ? Variant(core::DateTime::fromQDate(m_dtIni)) : Variant::null()}};
    data::ExecutarComando(
        m_database, m_transaction,
        novo ? QStringLiteral("insert into %1 (id, codigo, descricao, adm_id, bandeira_id, dt_ini) "
                              "values (:id, :codigo, :descricao, :adm_id, :bandeira_id, :dt_ini)")
                   .arg(m_def.tabela)
             : QStringLiteral("update %1 set codigo = :codigo, descricao = :descricao, adm_id = :adm_id, "
                              "bandeira_id = :bandeira_id, dt_ini = :dt_ini where id = :id")
                   .arg(m_def.tabela),
        mestre);
    // The removed rows go before the others are renumbered, so that a count they held is free for
    // another row.
    for (const TItemTaxaCartao& item : m_excluidos)
        ExcluirItemEscrito(item);
    // A row moved onto another's former count must not collide with it on the way: the
    // written rows are cleared of their counts first.
    for (const TItemTaxaCartao& item : m_itens)
        if (!item.id.isNull())
            data::ExecutarComando(m_database, m_transaction,
                                  QStringLiteral("update %1 set num_parcelas = -id where id = :id").arg(m_def.tabelaItens),
                                  {{QStringLiteral("id"), item.id}});
    // If ids 10 and 11 swap counts 1 and 2, they stand at -10 and -11 by now, so writing 2 to the
    // first does not meet the second's old 2. Negating the id gives distinct interim values
    // without a search for free ones.
    for (TItemTaxaCartao& item : m_itens) {
        if (item.id.isNull()) {
            // Stored in the item itself, so a later Gravar updates this row instead of inserting
            // it again.
            item.id = data::ProximoValorGerador(m_database, m_transaction, m_def.geradorItens);
            data::ExecutarComando(m_database, m_transaction,
                                  QStringLiteral("insert into %1 (id, %2, num_parcelas, taxa) "
                                                 "values (:id, :mestre, :num_parcelas, :taxa)")
                                      .arg(m_def.tabelaItens, m_def.colunaMestre),
                                  {{QStringLiteral("id"), item.id},
                                   {QStringLiteral("mestre"), m_id},
                                   {QStringLiteral("num_parcelas"), Variant(item.numParcelas)},
                                   {QStringLiteral("taxa"), Variant(item.taxa)}});
        } else {
            data::ExecutarComando(m_database, m_transaction,
                                  QStringLiteral("update %1 set num_parcelas = :num_parcelas, taxa = :taxa "
                                                 "where id = :id")
                                      .arg(m_def.tabelaItens),
                                  {{QStringLiteral("id"), item.id},
                                   {QStringLiteral("num_parcelas"), Variant(item.numParcelas)},
                                   {QStringLiteral("taxa"), Variant(item.taxa)}});
        }
    }
    // Restores the order Localizar loads them in, since edits may have left the rows out of order.
    std::sort(m_itens.begin(), m_itens.end(),
              [](const TItemTaxaCartao& a, const TItemTaxaCartao& b) { return a.numParcelas < b.numParcelas; });
}

// A table without an id was not written, so closing it is enough. For a written one, memory is
// cleared only after the savepoint is released: an exception on the way leaves the table open as
// it was.
void TTabelaTaxasCartao::Excluir()
{
    if (!m_ativa || m_id.isNull()) {
        Limpar();
        return;
    }
    data::IniciarSeInativa(m_transaction);
    data::TSavepoint savepoint(m_database, m_transaction, QStringLiteral("SP_TAXAS_CARTAO"),
                               QStringLiteral("a exclusão da tabela de taxas de cartão"));
    // Rows the operator removed without saving are still in the database and still refer to the
    // master row, so they are deleted along with the current ones, before the master.
    std::vector<TItemTaxaCartao> escritos = m_excluidos;
    for (const TItemTaxaCartao& item : m_itens)
        if (!item.id.isNull())
            escritos.push_back(item);
    for (const TItemTaxaCartao& item : escritos)
        ExcluirItemEscrito(item);
    data::ExecutarComando(m_database, m_transaction, QStringLiteral("delete from %1 where id = :id").arg(m_def.tabela),
                          {{QStringLiteral("id"), m_id}});
    // Logged before Limpar, which would wipe the code and description the text needs.
    data::RegistrarLogSistemaXmlTransacao(core::Format(m_def.textoExclusao, m_codigo.toInt(), m_descricao),
                                          kLogRegistroExcluido, m_transaction, QString());
    savepoint.Liberar();
    Limpar();
}

// Picks the table in force for the administrator and brand first and looks for the count only in
// it. If tables start ten days ago, yesterday and tomorrow, yesterday's is used, and a count
// missing from it gives false instead of falling back to the older one. A table with no start date
// is left out, as a null fails the date comparison.
bool TTabelaTaxasCartao::TaxaVigente(const TDefinicao& def, int admId, int parcelas, int bandeiraId, double& taxa)
{
    taxa = 0.0;
    // Of two tables of one pair with the same start, the higher id is in force, every time.
    const QString sql =
        QStringLiteral("with taxas as ("
                       "select a.adm_id, a.bandeira_id, t.num_parcelas, t.taxa from ("
                       "select * from ("
                       "select a.id, a.codigo, a.descricao, a.adm_id, a.bandeira_id, a.dt_ini, "
                       "row_number() over(partition by a.adm_id, a.bandeira_id order by a.dt_ini desc, a.id desc) rn "
                       "from %1 a where a.dt_ini <= current_timestamp) a where rn = 1) a "
                       "inner join %2 t on (a.id = t.%3)) "
                       "select tx.taxa from taxas tx where tx.adm_id = :adm_id and tx.bandeira_id = :bandeira_id "
                       "and tx.num_parcelas = :num_parcelas")
            .arg(def.tabela, def.tabelaItens, def.colunaMestre);
    data::TConnection& conexao = data::Connection();
    const Variant valor = data::ValorEscalar(conexao.GetDatabase(), conexao.GetLookupTransaction(), sql,
                                             {{QStringLiteral("adm_id"), Variant(admId)},
                                              {QStringLiteral("bandeira_id"), Variant(bandeiraId)},
                                              {QStringLiteral("num_parcelas"), Variant(parcelas)}});
    // False means no rate was found and `taxa` stays 0; a registered rate of zero returns true, so
    // callers must test the result and not the value.
    if (valor.isNull() || valor.isEmpty())
        return false;
    taxa = valor.toDouble();
    return true;
}

} // namespace payments
