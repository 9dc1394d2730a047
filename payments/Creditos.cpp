/*
 * Keeps a customer's credit in two places: a creditos row per CPF/CNPJ with the balance and its
 * refundable part, and creditos_lanc with one signed entry per movement. Credit, use, refund and
 * reversal each change the balance row and insert an entry with the same amounts, so the entries
 * add up to the balance; deletion removes an entry and its reversal together. The class calls no
 * commit or rollback itself, so a caller that gets an exception must decide the fate of the
 * transaction.
 */
#include "payments/Creditos.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

#include "core/DadosPessoais.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "core/Validadores.h"
#include "core/ZvFunc.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"

namespace payments {

using core::Variant;

namespace {

// The limit itself still passes: reversal is refused from day 31 on.
constexpr int kDiasEstornavel = 30;

const QString kMsgValorInvalido = QStringLiteral("Valor inválido");
const QString kMsgSemCredito = QStringLiteral("Não há nenhum crédito para o CPF/CNPJ informado");
const QString kMsgNaoEstornavel = QStringLiteral("O lançamento não é estornável");

const QString kSqlIdCredito = QStringLiteral("select id from creditos where cpf_cnpj = :cpf_cnpj");
// The callers read these columns by position: 0 is the id, 1 the balance, 2 the refundable part.
// Changing the order changes the amounts they check.
const QString kSqlCredito =
    QStringLiteral("select id, vr_saldo, vr_ressarcivel from creditos where cpf_cnpj = :cpf_cnpj");
// Adds signed amounts to what the row holds at that moment instead of writing back a figure read
// earlier; a use passes negatives. Rounding to 2 places keeps fractions of a cent from building up
// over many movements.
const QString kSqlSomaCredito = QStringLiteral(
    "update creditos set vr_saldo = round(vr_saldo + :valor, 2), vr_ressarcivel = round(vr_ressarcivel + "
    ":vr_ressarcivel, 2) where id = :id");
const QString kSqlSaldos = QStringLiteral("select vr_saldo, vr_ressarcivel from creditos where cpf_cnpj = :cpf_cnpj");
// Finds the credit by customer number: the CPF is taken when it is filled, and an empty or null
// CPF falls back to the CNPJ. The columns come in the same order as in kSqlSaldos.
const QString kSqlSaldosPorCodigo =
    QStringLiteral("select cc.vr_saldo, cc.vr_ressarcivel from creditos cc inner join cliente c on "
                   "(cc.cpf_cnpj = coalesce(nullif(c.acpf, ''), c.acgc)) where c.acodcliente = :acodcliente");

Variant Opcional(const Variant& valor)
{
    return valor.isNull() || valor.isEmpty() ? Variant::null() : valor;
}

void Depurar(const QString& texto)
{
    core::Logger()->Debug(texto);
}

} // namespace

// The pointers are stored as given and passed to each query, so a balance change and its entry
// belong to the same transaction.
TCreditos::TCreditos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
}

// Reduces a formatted document to its digits, the form used as the key of creditos:
// "12.345.678/0001-95" becomes the 14 digits 12345678000195. Only the length is tested here;
// LancarCredito also runs the CPF or CNPJ validity check, while reads and uses rely on the number
// being found.
QString TCreditos::SomenteDigitos(const QString& cpfCnpj)
{
    const QString digitos = core::zvfunc::DigitsOnly(cpfCnpj);
    if (digitos.size() != 11 && digitos.size() != 14)
        throw core::EArgumentoInvalido(QStringLiteral("CPF/CNPJ inválido"));
    return digitos;
}

namespace {

// Reads null or empty as 0; SQL returns null for a sum over no entries, and GetSaldoNaData depends
// on this.
double Numero(const Variant& valor)
{
    return valor.isNull() || valor.isEmpty() ? 0.0 : valor.toDouble();
}

} // namespace

// Adds credit and returns the id of the new entry, not of the customer's creditos row. The
// customer must already be registered under this document; the creditos row itself is created with
// the first credit. The link ids may be empty.
int TCreditos::LancarCredito(const QString& cpfCnpj, const QString& codOperacao, double valor, double valorRessarcivel,
                             const core::DateTime& momento, int, const Variant& devolucaoId,
                             const Variant& adiantamentoId, const Variant& recebimentoId)
{
    const QString documento = SomenteDigitos(cpfCnpj);
    // Personal numbers go to the log only through MascararDadoPessoal; a new message needs the
    // same treatment.
    Depurar(core::Format(QStringLiteral("Lançando crédito p/ CPF %s. VR=%.2m"), core::MascararDadoPessoal(documento),
                         valor));
    if (core::CompareValue(valor, 0) < 0)
        throw core::EArgumentoInvalido(kMsgValorInvalido);
    if (documento.size() == 11 && !core::TCPF::IsValid(documento, true))
        throw core::EArgumentoInvalido(QStringLiteral("CPF inválido"));
    if (documento.size() == 14 && !core::TCNPJ::IsValid(documento, true))
        throw core::EArgumentoInvalido(QStringLiteral("CNPJ inválido"));

    const data::TParamValues porDocumento{{QStringLiteral("cpf_cnpj"), Variant(documento)}};
    // A CNPJ does not fit the CPF column: it is only looked for as a CNPJ.
    const QString sqlCliente = documento.size() == 11
                                   ? QStringLiteral("select 1 from cliente where acpf = :cpf or acgc = :cnpj")
                                   : QStringLiteral("select 1 from cliente where acgc = :cnpj");
    data::TParamValues cliente{{QStringLiteral("cnpj"), Variant(documento)}};
    if (documento.size() == 11)
        cliente.emplace_back(QStringLiteral("cpf"), Variant(documento));
    // The query selects the constant 1, so null can only mean that no row matched.
    if (data::ValorEscalar(m_database, m_transaction, sqlCliente, cliente).isNull())
        throw core::ERecNotFoundError(QStringLiteral("Cliente não cadastrado"));

    const Variant existente = data::ValorEscalar(m_database, m_transaction, kSqlIdCredito, porDocumento);
    int creditoId = 0;
    // The first credit becomes the opening balance; later ones are added. A first credit of 50.00
    // with 20.00 refundable inserts those figures, and a second of 30.00 with 0.00 brings the row
    // to 80.00 and 20.00.
    if (existente.isNull()) {
        creditoId = data::ProximoValorGerador(m_database, m_transaction, QStringLiteral("gen_creditos_id")).toInt();
        data::ExecutarComando(m_database, m_transaction,
                              QStringLiteral("insert into creditos (id, cpf_cnpj, vr_saldo, vr_ressarcivel) "
                                             "values (:id, :cpf_cnpj, :vr_saldo, :vr_ressarcivel)"),
                              {{QStringLiteral("id"), Variant(creditoId)},
                               {QStringLiteral("cpf_cnpj"), Variant(documento)},
                               {QStringLiteral("vr_saldo"), data::ValorCentavos(valor)},
                               {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(valorRessarcivel)}});
    } else {
        creditoId = existente.toInt();
        data::ExecutarComando(m_database, m_transaction, kSqlSomaCredito,
                              {{QStringLiteral("valor"), data::ValorCentavos(valor)},
                               {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(valorRessarcivel)},
                               {QStringLiteral("id"), Variant(creditoId)}});
    }

    // The entry repeats the amounts put in the balance row, which lets GetSaldoNaData rebuild a
    // past balance from the entries.
    const int id = data::ProximoValorGerador(m_database, m_transaction, QStringLiteral("gen_creditos_lanc_id")).toInt();
    data::ExecutarComando(
        m_database, m_transaction,
        QStringLiteral("insert into creditos_lanc (id, credito_id, cod_op, acodempresa, dh_lanc, devolucao_id, "
                       "adiantamento_id, recebimento_id, valor, vr_ressarcivel) values (:id, :credito_id, :cod_op, "
                       ":acodempresa, :dh_lanc, :devolucao_id, :adiantamento_id, :recebimento_id, :valor, "
                       ":vr_ressarcivel)"),
        {{QStringLiteral("id"), Variant(id)},
         {QStringLiteral("credito_id"), Variant(creditoId)},
         {QStringLiteral("cod_op"), Variant(codOperacao)},
         {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
         {QStringLiteral("dh_lanc"), Variant(momento)},
         {QStringLiteral("devolucao_id"), Opcional(devolucaoId)},
         {QStringLiteral("adiantamento_id"), Opcional(adiantamentoId)},
         {QStringLiteral("recebimento_id"), Opcional(recebimentoId)},
         {QStringLiteral("valor"), data::ValorCentavos(valor)},
         {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(valorRessarcivel)}});
    Depurar(core::Format(QStringLiteral("Crédito lançado com sucesso. Id=%d"), id));
    return id;
}

// Spends credit and returns the id of the entry. Amounts come in positive and are stored negative;
// the whole amount must be covered by the balance, as no part payment is made.
int TCreditos::BaixarCredito(const QString& cpfCnpj, const QString& codOperacao, double valor,
                             const core::DateTime& momento, int, const Variant& notaId, const Variant& ressarcimentoId,
                             const Variant& pedidoId, const Variant& recebimentoId)
{
    const QString documento = SomenteDigitos(cpfCnpj);
    Depurar(core::Format(QStringLiteral("Baixando o crédito. CPF=%s"), core::MascararDadoPessoal(documento)));
    if (core::CompareValue(valor, 0) < 0)
        throw core::EArgumentoInvalido(kMsgValorInvalido);
    // The balance, its refundable part and the row, read once.
    const auto credito =
        data::PrimeiraLinha(m_database, m_transaction, kSqlCredito, {{QStringLiteral("cpf_cnpj"), Variant(documento)}});
    // A customer without a creditos row counts as having balance 0, so a positive amount stops
    // here as insufficient.
    if (core::CompareValue(valor, credito ? Numero((*credito)[1]) : 0.0) > 0)
        throw core::EArgumentoInvalido(QStringLiteral("Saldo insuficiente para realizar operação"));
    // Reached without a row when the amount is zero; the check also guards the reads of *credito
    // below.
    if (!credito)
        throw core::Exception(kMsgSemCredito);
    const int creditoId = (*credito)[0].toInt();
    // Using credit spends its refundable part first.
    const double ressarcivel = std::min(valor, Numero((*credito)[2]));

    const int id = data::ProximoValorGerador(m_database, m_transaction, QStringLiteral("gen_creditos_lanc_id")).toInt();
    data::ExecutarComando(
        m_database, m_transaction,
        QStringLiteral("insert into creditos_lanc (id, credito_id, cod_op, acodempresa, dh_lanc, nota_id, "
                       "ressarcimento_id, valor, vr_ressarcivel, pedido_id, recebimento_id) values (:id, :credito_id, "
                       ":cod_op, :acodempresa, :dh_lanc, :nota_id, :ressarcimento_id, :valor, :vr_ressarcivel, "
                       ":pedido_id, :recebimento_id)"),
        {{QStringLiteral("id"), Variant(id)},
         {QStringLiteral("credito_id"), Variant(creditoId)},
         {QStringLiteral("cod_op"), Variant(codOperacao)},
         {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
         {QStringLiteral("dh_lanc"), Variant(momento)},
         {QStringLiteral("nota_id"), Opcional(notaId)},
         {QStringLiteral("ressarcimento_id"), Opcional(ressarcimentoId)},
         {QStringLiteral("valor"), data::ValorCentavos(-valor)},
         {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(-ressarcivel)},
         {QStringLiteral("pedido_id"), Opcional(pedidoId)},
         {QStringLiteral("recebimento_id"), Opcional(recebimentoId)}});
    // With a balance of 100.00, of which 30.00 refundable, a use of 50.00 adds -50.00 and -30.00,
    // leaving 50.00 and 0.00. A use of 20.00 would leave 80.00 and 10.00.
    data::ExecutarComando(m_database, m_transaction, kSqlSomaCredito,
                          {{QStringLiteral("valor"), data::ValorCentavos(-valor)},
                           {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(-ressarcivel)},
                           {QStringLiteral("id"), Variant(creditoId)}});
    Depurar(QStringLiteral("Crédito baixado com sucesso"));
    return id;
}

// The found flag is ignored: an unknown customer has balance 0, the same as one who spent
// everything. A document of the wrong length still throws.
double TCreditos::GetSaldo(const QString& cpfCnpj)
{
    double saldo = 0;
    double ressarcivel = 0;
    GetSaldos(cpfCnpj, saldo, ressarcivel);
    return saldo;
}

double TCreditos::GetSaldoRessarcivel(const QString& cpfCnpj)
{
    double saldo = 0;
    double ressarcivel = 0;
    GetSaldos(cpfCnpj, saldo, ressarcivel);
    return ressarcivel;
}

// Both outputs are overwritten in either case, with 0 when there is no row; the return value is
// what tells a missing row from an empty balance.
bool TCreditos::GetSaldos(const QString& cpfCnpj, double& saldo, double& ressarcivel)
{
    const QString documento = SomenteDigitos(cpfCnpj);
    Depurar(core::Format(QStringLiteral("Obtendo saldo atual. CPF=%s"), core::MascararDadoPessoal(documento)));
    const auto linha = data::PrimeiraLinha(m_database, m_transaction, kSqlSaldos,
                                           {{QStringLiteral("cpf_cnpj"), Variant(documento)}});
    saldo = linha ? Numero((*linha)[0]) : 0.0;
    ressarcivel = linha ? Numero((*linha)[1]) : 0.0;
    return linha.has_value();
}

double TCreditos::GetSaldoPorCodigo(int clienteId)
{
    double saldo = 0;
    double ressarcivel = 0;
    GetSaldosPorCodigo(clienteId, saldo, ressarcivel);
    return saldo;
}

double TCreditos::GetSaldoRessarcivelPorCodigo(int clienteId)
{
    double saldo = 0;
    double ressarcivel = 0;
    GetSaldosPorCodigo(clienteId, saldo, ressarcivel);
    return ressarcivel;
}

// Same contract as GetSaldos, but the document comes from the cliente row, so it is neither
// normalised nor checked here: the join matches only when cliente holds it in the digits-only form
// of creditos.
bool TCreditos::GetSaldosPorCodigo(int clienteId, double& saldo, double& ressarcivel)
{
    Depurar(core::Format(QStringLiteral("Obtendo saldo atual. Cliente=%d"), clienteId));
    const auto linha = data::PrimeiraLinha(m_database, m_transaction, kSqlSaldosPorCodigo,
                                           {{QStringLiteral("acodcliente"), Variant(clienteId)}});
    saldo = linha ? Numero((*linha)[0]) : 0.0;
    ressarcivel = linha ? Numero((*linha)[1]) : 0.0;
    return linha.has_value();
}

// Sums the entries instead of reading vr_saldo, which knows only the present. With +100.00 on the
// 1st and -30.00 on the 5th, asking for the 3rd gives 100.00 and for the 5th 70.00.
double TCreditos::GetSaldoNaData(const QString& cpfCnpj, const core::DateTime& data)
{
    const QString documento = SomenteDigitos(cpfCnpj);
    Depurar(core::Format(QStringLiteral("Obtendo saldo na data. CPF=%s"), core::MascararDadoPessoal(documento)));
    return Numero(data::ValorEscalar(
        m_database, m_transaction,
        QStringLiteral("select sum(l.valor) from creditos c inner join creditos_lanc l on (c.id = l.credito_id) "
                       "where c.cpf_cnpj = :cpf_cnpj and l.dh_lanc <= :dh_lanc"),
        {{QStringLiteral("cpf_cnpj"), Variant(documento)},
         {QStringLiteral("dh_lanc"), Variant(core::DateTime::fromQDateTime(data.date().endOfDay()))}}));
}

// Prepares the list of a customer's entries and returns it with its parameters set but not opened;
// opening and reading it is up to the caller. Sorting is by id, the order in which entries were
// numbered, not by dh_lanc, which LancarCredito and BaixarCredito take from the caller.
data::IConsultaPtr TCreditos::ObterHistorico(const QString& cpfCnpj, bool decrescente, const core::DateTime& de,
                                             const core::DateTime& ate)
{
    const QString documento = SomenteDigitos(cpfCnpj);
    Depurar(core::Format(QStringLiteral("Obtendo histórico dos créditos do cliente: %s"),
                         core::MascararDadoPessoal(documento)));
    // Entries whose attachment row is gone (or never was) stay in the history, without a user.
    QStringList sql{
        QStringLiteral("select cl.id, cl.dh_lanc, cl.acodempresa, cl.cod_op,"),
        QStringLiteral("  case cl.cod_op"),
        QStringLiteral("    when '00' then '00-Lançamento'"),
        QStringLiteral("    when '01' then '01-Lanç. Avulso'"),
        QStringLiteral("    when '10' then '10-Uso'"),
        QStringLiteral("    when '20' then '20-Estorno'"),
        QStringLiteral("    when '21' then '21-Estorno Lanç.'"),
        QStringLiteral("    when '30' then '30-Ressarcimento'"),
        QStringLiteral("    when '31' then '31-Ressarc. Avulso'"),
        QStringLiteral("  end desc_op,"),
        QStringLiteral("  cl.valor, a.cod_usuario, cl.lanc_estornado_id"),
        QStringLiteral("from creditos_lanc cl"),
        QStringLiteral("inner join creditos cc on (cl.credito_id = cc.id)"),
        QStringLiteral("left join mon_attachments a on (cl.attachment_id = a.mon_attachment_id)"),
        QStringLiteral("where cc.cpf_cnpj = :cpf_cnpj and cl.dh_lanc between :dt_ini and :dt_fin"),
        decrescente ? QStringLiteral("order by cl.id desc") : QStringLiteral("order by cl.id"),
    };
    data::IniciarSeInativa(m_transaction);
    auto consulta = std::make_shared<data::TConsulta>(m_database, m_transaction);
    consulta->SetSQL(sql);
    consulta->ParamByName(QStringLiteral("cpf_cnpj")).SetValue(Variant(documento));
    // Both ends are widened to whole days and between includes them: de at 15:00 and ate at 09:00
    // on the same date still cover that full day.
    consulta->ParamByName(QStringLiteral("dt_ini"))
        .SetValue(Variant(core::DateTime::fromQDateTime(de.date().startOfDay())));
    consulta->ParamByName(QStringLiteral("dt_fin")).SetValue(Variant(core::DateTime::fromQDateTime(ate.date().endOfDay())));
    return consulta;
}

// Refunds credit against an authorisation code and returns the id of the entry. It checks the
// code, the balance and the authorised value, closes the authorisation, then takes the amount from
// the credit and records it with a link to the authorisation.
int TCreditos::EfetuarPagamento(const QString& cpfCnpj, const QString& codigoAutorizacao, const QString& codOperacao,
                                double valor)
{
    const QString documento = SomenteDigitos(cpfCnpj);
    Depurar(core::Format(QStringLiteral("Efetuando pagamento p/ CPF %s CA %s"), core::MascararDadoPessoal(documento),
                         codigoAutorizacao));
    if (core::CompareValue(valor, 0) < 0)
        throw core::EArgumentoInvalido(kMsgValorInvalido);

    const data::TParamValues autorizacao{{QStringLiteral("cpf_cnpj"), Variant(documento)},
                                         {QStringLiteral("codigo"), Variant(codigoAutorizacao)}};
    // The code alone could be another customer's authorisation: the document narrows it.
    const auto saldoAutorizado = data::PrimeiraLinha(
        m_database, m_transaction,
        QStringLiteral("select c.vr_saldo from creditos_autz a inner join creditos c on (a.cpf_cnpj = c.cpf_cnpj) "
                       "where a.codigo = :codigo and a.cpf_cnpj = :cpf_cnpj"),
        autorizacao);
    // No row also results when the document has no creditos row, because of the inner join.
    if (!saldoAutorizado)
        throw core::EValidationError(QStringLiteral("Codigo de autorização inexistente"));
    const double saldo = Numero((*saldoAutorizado)[0]);
    if (core::CompareValue(valor, saldo) > 0)
        throw core::EValidationError(QStringLiteral("Valor do ressarcimento não pode exceder a %.2m"), saldo);

    // The second lookup asks for status 'A' alone, so a code already closed by a payment fails
    // here, with its own message, rather than above.
    const auto disponivel =
        data::PrimeiraLinha(m_database, m_transaction,
                            QStringLiteral("select id, valor from creditos_autz where cpf_cnpj = :cpf_cnpj and "
                                           "codigo = :codigo and status = 'A'"),
                            autorizacao);
    if (!disponivel)
        throw core::EValidationError(
            QStringLiteral("Código de autorização não localizada para o CPF/CNPJ informado"));
    const int autorizacaoId = (*disponivel)[0].toInt();
    if (core::CompareValue(valor, Numero((*disponivel)[1])) > 0)
        throw core::EArgumentoInvalido(QStringLiteral("Valor do ressarcimento é maior que o valor autorizado"));
    // The authorisation is closed whole, even when less is paid: authorised 80.00 and paid 50.00,
    // it leaves status 'A' and the same code cannot pay the other 30.00. The checks below can
    // still throw, so the caller must not commit after an exception.
    data::ExecutarComando(m_database, m_transaction,
                          QStringLiteral("update creditos_autz set status = 'B', dh_baixa = current_timestamp "
                                         "where id = :id"),
                          {{QStringLiteral("id"), Variant(autorizacaoId)}});

    const auto credito =
        data::PrimeiraLinha(m_database, m_transaction, kSqlCredito, {{QStringLiteral("cpf_cnpj"), Variant(documento)}});
    if (!credito)
        throw core::ERecNotFoundError(kMsgSemCredito);
    if (core::CompareValue(valor, Numero((*credito)[1])) > 0)
        throw core::EArgumentoInvalido(QStringLiteral("Valor do ressarcimento é maior que o crédito disponível"));
    const int creditoId = (*credito)[0].toInt();
    // A refund spends the refundable part first, as any use does: were it left whole it
    // could end above the balance.
    const double ressarcivel = std::max(0.0, std::min(valor, Numero((*credito)[2])));
    // Paying 40.00 from a balance of 100.00 with 30.00 refundable leaves 60.00 and 0.00. A
    // refundable part below zero is left as it is: without the max, -5.00 would give ressarcivel
    // -5.00 and the update would add 5.00.
    data::ExecutarComando(m_database, m_transaction, kSqlSomaCredito,
                          {{QStringLiteral("valor"), data::ValorCentavos(-valor)},
                           {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(-ressarcivel)},
                           {QStringLiteral("id"), Variant(creditoId)}});

    const int id = data::ProximoValorGerador(m_database, m_transaction, QStringLiteral("gen_creditos_lanc_id")).toInt();
    data::ExecutarComando(
        m_database, m_transaction,
        QStringLiteral("insert into creditos_lanc (id, credito_id, cod_op, acodempresa, dh_lanc, valor, "
                       "vr_ressarcivel, autz_id) values (:id, :credito_id, :cod_op, :acodempresa, :dh_lanc, :valor, "
                       ":vr_ressarcivel, :autz_id)"),
        {{QStringLiteral("id"), Variant(id)},
         {QStringLiteral("credito_id"), Variant(creditoId)},
         {QStringLiteral("cod_op"), Variant(codOperacao)},
         {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
         {QStringLiteral("dh_lanc"), Variant(core::DateTime::now())},
         {QStringLiteral("valor"), data::ValorCentavos(-valor)},
         {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(-ressarcivel)},
         {QStringLiteral("autz_id"), Variant(autorizacaoId)}});
    Depurar(QStringLiteral("Pagamento efetuado com sucesso"));
    return id;
}

// Undoes an entry by adding its opposite, not by editing it, and returns the id of the reversal.
// The entry must belong to the current company, be recent unless ignorarLimiteIdade is set, not be
// a reversal itself and not have been reversed before.
int TCreditos::EstornarLancamento(int lancamentoId, int, bool ignorarLimiteIdade)
{
    Depurar(core::Format(QStringLiteral("Estornando lançamento: ID=%d"), lancamentoId));
    const auto lancamento = data::PrimeiraLinha(
        m_database, m_transaction,
        QStringLiteral("select c.id, l.dh_lanc, l.acodempresa, l.valor, l.vr_ressarcivel, l.lanc_estornado_id, "
                       "(select count(*) from creditos_lanc e where e.lanc_estornado_id = l.id) "
                       "from creditos c inner join creditos_lanc l on (c.id = l.credito_id) where l.id = :id"),
        {{QStringLiteral("id"), Variant(lancamentoId)}});
    if (!lancamento)
        throw core::ERecNotFoundError(kMsgSemCredito);
    const int creditoId = (*lancamento)[0].toInt();
    const QDateTime quando = (*lancamento)[1].toDateTime().toQDateTime();
    // Integer division drops the part day: 30 days and 23 hours gives 30, 31 days gives 31. The
    // absolute value treats an entry dated ahead of the clock by the same distance rule.
    const qint64 dias = std::llabs(quando.msecsTo(QDateTime::currentDateTime())) / (24LL * 60 * 60 * 1000);
    // The flag lifts the age limit alone; the checks that follow still apply.
    if (!ignorarLimiteIdade && dias > kDiasEstornavel)
        throw core::EValidationError(kMsgNaoEstornavel);
    if ((*lancamento)[2].isNull() || (*lancamento)[2].toString() != data::EmpresaAtual())
        throw core::EValidationError(kMsgNaoEstornavel);
    // A second reversal, or the reversal of a reversal, would move the balance again.
    if (!(*lancamento)[5].isNull())
        throw core::EValidationError(QStringLiteral("Um estorno não pode ser estornado"));
    if ((*lancamento)[6].toInt() > 0)
        throw core::EValidationError(QStringLiteral("O lançamento já foi estornado"));
    // Flipping both signs puts back what was taken: a use stored as -50.00 and -30.00 returns
    // 50.00 to the balance and 30.00 to the refundable part.
    const double valor = -Numero((*lancamento)[3]);
    const double ressarcivel = -Numero((*lancamento)[4]);

    data::ExecutarComando(m_database, m_transaction, kSqlSomaCredito,
                          {{QStringLiteral("valor"), data::ValorCentavos(valor)},
                           {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(ressarcivel)},
                           {QStringLiteral("id"), Variant(creditoId)}});
    const int id = data::ProximoValorGerador(m_database, m_transaction, QStringLiteral("gen_creditos_lanc_id")).toInt();
    // Operation '21' is fixed here, while the other movements take their code from the caller.
    // lanc_estornado_id is what marks the row as a reversal, and both the double-reversal check
    // and ExcluirLancamento depend on it.
    data::ExecutarComando(
        m_database, m_transaction,
        QStringLiteral("insert into creditos_lanc (id, credito_id, cod_op, acodempresa, dh_lanc, valor, "
                       "vr_ressarcivel, lanc_estornado_id) values (:id, :credito_id, '21', :acodempresa, :dh_lanc, "
                       ":valor, :vr_ressarcivel, :lanc_estornado_id)"),
        {{QStringLiteral("id"), Variant(id)},
         {QStringLiteral("credito_id"), Variant(creditoId)},
         {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
         {QStringLiteral("dh_lanc"), Variant(core::DateTime::now())},
         {QStringLiteral("valor"), data::ValorCentavos(valor)},
         {QStringLiteral("vr_ressarcivel"), data::ValorCentavos(ressarcivel)},
         {QStringLiteral("lanc_estornado_id"), Variant(lancamentoId)}});
    Depurar(QStringLiteral("Lançamento estornado com sucesso"));
    return id;
}

// Removes a reversed entry together with its reversal. The creditos row is not updated, since the
// pair sums to zero: 50.00 and -50.00 leave the balance as it was.
void TCreditos::ExcluirLancamento(int lancamentoId)
{
    Depurar(core::Format(QStringLiteral("Excluindo lançamento: ID=%d"), lancamentoId));
    const auto lancamento =
        data::PrimeiraLinha(m_database, m_transaction,
                            QStringLiteral("select l.lanc_estornado_id, (select count(*) from creditos_lanc e where "
                                           "e.lanc_estornado_id = l.id) from creditos_lanc l where l.id = :id"),
                            {{QStringLiteral("id"), Variant(lancamentoId)}});
    if (!lancamento)
        throw core::ERecNotFoundError(QStringLiteral("Lançamento de crédito não cadastrado"));
    // The balance holds every entry: an entry leaves it only together with its reversal.
    if (!(*lancamento)[0].isNull())
        throw core::EValidationError(
            QStringLiteral("Um estorno só pode ser excluído junto com o lançamento estornado"));
    if ((*lancamento)[1].toInt() == 0)
        throw core::EValidationError(QStringLiteral("O lançamento deve ser estornado antes de ser excluído"));
    const data::TParamValues porId{{QStringLiteral("id"), Variant(lancamentoId)}};
    // The reversal goes first, as it refers to the entry by id; the other order would leave it
    // pointing to a row already gone.
    data::ExecutarComando(m_database, m_transaction,
                          QStringLiteral("delete from creditos_lanc where lanc_estornado_id = :id"), porId);
    data::ExecutarComando(m_database, m_transaction, QStringLiteral("delete from creditos_lanc where id = :id"),
                          porId);
    Depurar(QStringLiteral("Lançamento excluído com sucesso"));
}

} // namespace payments
