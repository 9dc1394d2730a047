/*
 * Runs a till's session against the database: the session row lives in caixa, its movements in
 * movcaixa and a running amount per payment form in caixa_fp. The movement methods all pass
 * through one writer, which inserts the row and then adjusts the running amounts by a rule chosen
 * from the operation or totaliser code. Everything is written in the connection's default
 * transaction, and only the staged opening and closing commit it or roll it back. Those two record
 * their progress in the station's row of estacoes, so an interrupted run resumes, and on failure
 * they put the in-memory session back to the last committed state. A session id must be loaded
 * before a movement can be written.
 */
#include "salecore/Caixa.h"

#include <optional>
#include <vector>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/DataSetBizObj.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "records/Contas.h"
#include "salecore/OperacaoCaixa.h"

namespace salecore {

using core::DateTime;
using core::Variant;
using records::TCodigoPagamento;

namespace {

// datacaixa takes the session's movement date while hora takes the caller's own date and time, so
// a sale after midnight can still belong to the previous day's session. sessao_id is what ties the
// row to its session.
const QString kInsertMovimento = QStringLiteral(
    "insert into movcaixa (id, acodempresa, cxid, datacaixa, hora, cod_op, pagamento, descricao,"
    " nota_id, recebimento_id, entrega_id, pagamento_id, despesa_id, pedido_id, credito_lanc_id,"
    " adiantamento_id, ressarcimento_id, icodusuario, nvalorrecebido, operacao, sessao_id)"
    " values (:id, :acodempresa, :cxid, :datacaixa, :hora, :cod_op, :pagamento, :descricao,"
    " :nota_id, :recebimento_id, :entrega_id, :pagamento_id, :despesa_id, :pedido_id, :credito_lanc_id,"
    " :adiantamento_id, :ressarcimento_id, :icodusuario, :nvalorrecebido, :operacao, :sessao_id)");

// The row starts with status 1, the value kSessaoAberta looks for, and with its totals at zero.
// FecharCaixa later fills in the totals, the closing time and status 0.
const QString kInsertSessao = QStringLiteral(
    "insert into caixa (pk_id, acodempresa, id, data, dh_abertura, datahora_fechamento, cod_operador,"
    " saldo_inicial, supervisor, status, vr_venda_bruta, vr_cancelamentos, vr_suprimentos, vr_sangrias,"
    " vr_adiantamentos, vr_recebimentos, vr_pagamentos, vr_ressarcimentos, vr_fechamento, dados, md5)"
    " values (:pk_id, :acodempresa, :id, :data, :dh_abertura, null, :cod_operador,"
    " :saldo_inicial, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, null, null)");

// Should several sessions of the till have status 1, the one with the highest pk_id is taken.
const QString kSessaoAberta = QStringLiteral(
    "select first 1 pk_id, data from caixa where acodempresa = :acodempresa and id = :id and status = 1"
    " order by pk_id desc");

// The totals of the session written at closing, by their keys under "totalizadores".
const QStringList kTotaisFechamento = {"vr_venda_bruta",    "vr_cancelamentos", "vr_sangrias",
                                       "vr_suprimentos",    "vr_adiantamentos", "vr_ressarcimentos",
                                       "vr_recebimentos",   "vr_pagamentos"};

const QString kMensagemBloqueado = QStringLiteral(
    "Não é possível executar essa função neste momento. O caixa está bloqueado. Regularize a situação e tente "
    "novamente");
// The %s receives the name kept when the block was set, not that of the user who meets the
// message.
const QString kMensagemBloqueadoPorUsuario = QStringLiteral(
    "Não é possível executar essa função neste momento. O caixa está bloqueado pelo usuário: %s. Desbloqueie o "
    "caixa e tente novamente");

// Sole owner of the module; empty before CreateCaixa and again after FreeCaixa.
std::unique_ptr<TCaixa> g_caixa;

platform::TIBDatabase* Banco()
{
    return data::Connection().GetDatabase();
}

platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

// The first row of the select in the default transaction; none when it returns no row.
std::optional<std::vector<Variant>> PrimeiraLinha(const QString& sql, const data::TParamValues& valores)
{
    return data::PrimeiraLinha(Banco(), Transacao(), sql, valores);
}

// Callers that must not miss a row compare the result with 0; an update that matches nothing is
// not an error by itself.
data::TLinhasAlteradas Executar(const QString& sql, const data::TParamValues& valores)
{
    return data::ExecutarComando(Banco(), Transacao(), sql, valores);
}

// Makes permanent everything pending in the default transaction, including what was written before
// the current operation began, and keeps the transaction usable for the next statement.
void Confirmar()
{
    Transacao()->CommitRetaining();
}

// An unused link is stored as SQL null instead of an empty value.
Variant NuloSeVazio(const Variant& valor)
{
    return valor.isEmpty() ? Variant::null() : valor;
}

// Does nothing unless a callback is registered and callable. It is called after the commit, so an
// exception from it reaches the caller through the staged method's handler but cannot undo the
// stage just committed.
void AvisarEstagio(const QString& operacao, int estagio)
{
    if (const auto aviso = core::ServicoOpcional(kAposEstagioCaixa); aviso && *aviso)
        (*aviso)(operacao, estagio);
}

core::ILoggerPtr Log()
{
    return core::Logger();
}

} // namespace

struct TCaixa::Impl
{
    // What the module knows of its session; restored as of the last commit when a staged
    // operation fails, since the rollback undoes what came after it.
    struct TSessao
    {
        // Kept apart from sessaoId because a loaded session can turn out to be closed:
        // AtualizarSituacao then clears this flag and leaves the id in place.
        bool aberto = false;
        Variant sessaoId = Variant::null();
        DateTime dataMovimento{};
    };

    // The constructor replaces this default with the station number, and SetNumeroCaixa can change
    // it later.
    int numeroCaixa = 1;
    TSessao sessao;
    bool bloqueado = false;
    bool bloqueadoPorUsuario = false;
    QString usuarioBloqueio; // who blocked it

    // How a movement changes the running amounts: not at all (the closing), out of its form
    // into the total withdrawn, cash and the total supplied, or its own form alone.
    enum class TRegra { Nenhuma, Retirada, Suprimento, PropriaForma };
    // The rule of a movement is picked by its operation code; that of a totalled one by its
    // totaliser code.
    static TRegra RegraDaOperacao(const QString& codOperacao);
    static TRegra RegraDoTotalizador(const TCodigoPagamento& codTotalizador);

    // The writer of both movement forms.
    int Lancar(const QString& direcao, const QString& codOperacao, const TCodigoPagamento& codPagamento,
               const QString& descricao, const TVinculosMovimento& vinculos, int codUsuario,
               const DateTime& dataHora, double valor, TRegra regra, bool totalizado, TCaixa& caixa);
};

// Codes not named here, such as those of sales or receipts, fall to the last rule and touch only
// their own payment form.
TCaixa::Impl::TRegra TCaixa::Impl::RegraDaOperacao(const QString& codOperacao)
{
    if (codOperacao == TOperacaoCaixa::kFechamento)
        return TRegra::Nenhuma;
    if (codOperacao == TOperacaoCaixa::kSangria)
        return TRegra::Retirada;
    if (codOperacao == TOperacaoCaixa::kAbertura || codOperacao == TOperacaoCaixa::kSuprimento)
        return TRegra::Suprimento;
    return TRegra::PropriaForma;
}

// Mirrors RegraDaOperacao for the totalised movements: the operation code is still written in the
// row, but the totaliser alone decides which running amounts change.
TCaixa::Impl::TRegra TCaixa::Impl::RegraDoTotalizador(const TCodigoPagamento& codTotalizador)
{
    if (codTotalizador == TCodigoPagamento::kFechamentoCaixa)
        return TRegra::Nenhuma;
    if (codTotalizador == TCodigoPagamento::kTotalRetirado)
        return TRegra::Retirada;
    if (codTotalizador == TCodigoPagamento::kAberturaCaixa || codTotalizador == TCodigoPagamento::kTotalSuprido)
        return TRegra::Suprimento;
    return TRegra::PropriaForma;
}

// Returns the id of the new movement. The insert and the updates of the running amounts share one
// uncommitted transaction, so if an update raises, the inserted row is still pending and the
// caller has to roll back to drop it.
int TCaixa::Impl::Lancar(const QString& direcao, const QString& codOperacao, const TCodigoPagamento& codPagamento,
                         const QString& descricao, const TVinculosMovimento& vinculos, int codUsuario,
                         const DateTime& dataHora, double valor, TRegra regra, bool totalizado, TCaixa& caixa)
{
    // A movement outside a session would count in no session's totals and no running amount.
    if (sessao.sessaoId.isNull())
        throw core::EValidationError(
            QStringLiteral("Não há uma sessão de caixa aberta para registrar o movimento. Abra o caixa e tente "
                           "novamente"));
    // The amounts typed at the till (supply, withdrawal, expense) are refused before the
    // movement's id is drawn: nothing of them is written.
    if (totalizado)
        core::VerificarValor(valor, kCampoValorMovimentoCaixa);
    // Rounded once, so the stored movement and the running amounts use the same figure: 12.344 is
    // written as 12.34 and also added as 12.34.
    const double v = core::RoundCents(valor);
    // Generator values are not given back by a rollback, so gaps in the movement ids are normal.
    const int id = data::Connection().NextGeneratorValue(QStringLiteral("movcaixa_idgen"), 1);
    // The description is cut to 100 characters here, so callers may pass longer text.
    Executar(kInsertMovimento,
             {{QStringLiteral("id"), Variant(id)},
              {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
              {QStringLiteral("cxid"), Variant(numeroCaixa)},
              {QStringLiteral("datacaixa"), Variant(sessao.dataMovimento.datePart())},
              {QStringLiteral("hora"), Variant(dataHora)},
              {QStringLiteral("cod_op"), Variant(codOperacao)},
              {QStringLiteral("pagamento"), Variant(codPagamento.Texto())},
              {QStringLiteral("descricao"), Variant(descricao.left(100))},
              {QStringLiteral("nota_id"), NuloSeVazio(vinculos.notaId)},
              {QStringLiteral("recebimento_id"), NuloSeVazio(vinculos.recebimentoId)},
              {QStringLiteral("entrega_id"), NuloSeVazio(vinculos.entregaId)},
              {QStringLiteral("pagamento_id"), NuloSeVazio(vinculos.pagamentoId)},
              {QStringLiteral("despesa_id"), NuloSeVazio(vinculos.despesaId)},
              {QStringLiteral("pedido_id"), NuloSeVazio(vinculos.pedidoId)},
              {QStringLiteral("credito_lanc_id"), NuloSeVazio(vinculos.creditoLancId)},
              {QStringLiteral("adiantamento_id"), NuloSeVazio(vinculos.adiantamentoId)},
              {QStringLiteral("ressarcimento_id"), NuloSeVazio(vinculos.ressarcimentoId)},
              {QStringLiteral("icodusuario"), Variant(codUsuario)},
              {QStringLiteral("nvalorrecebido"), Variant(v)},
              {QStringLiteral("operacao"), Variant(direcao)},
              {QStringLiteral("sessao_id"), sessao.sessaoId}});

    // The closing movement is only recorded; the running amounts keep the values the session ended
    // with.
    if (regra == TRegra::Nenhuma)
        return id;
    if (regra == TRegra::Retirada) {
        // The direction is not looked at here. Withdrawing 50.00 in cash lowers the cash amount by
        // 50.00 and raises the total withdrawn by 50.00.
        caixa.AtualizarValorEmCaixa(codPagamento, -v);
        caixa.AtualizarValorEmCaixa(TCodigoPagamento::kTotalRetirado, v);
    } else if (regra == TRegra::Suprimento) {
        // The money goes to cash whatever form the movement carries. An opening of 100.00 is
        // recorded under kAberturaCaixa, yet it adds 100.00 to kDinheiro and 100.00 to
        // kTotalSuprido.
        caixa.AtualizarValorEmCaixa(TCodigoPagamento::kDinheiro, v);
        caixa.AtualizarValorEmCaixa(TCodigoPagamento::kTotalSuprido, v);
    } else {
        // Only this rule takes its sign from the direction: 30.00 with "E" adds 30.00 to the form,
        // and with "S" it subtracts 30.00.
        caixa.AtualizarValorEmCaixa(codPagamento, direcao == QLatin1String("E") ? v : -v);
    }
    return id;
}

// ---- creation and the session ---------------------------------------------------------------

TCaixa::TCaixa() : d(std::make_unique<Impl>())
{
    // Must come before Inicializar, which looks up the open session by this number. Since that is
    // a query, the database connection has to be ready before the module is built.
    d->numeroCaixa = EstacaoAtual();
    Inicializar();
}

TCaixa::~TCaixa() = default;

void TCaixa::Inicializar()
{
    d->sessao.aberto = false;
    CarregarSessaoAberta();
}

void TCaixa::CarregarSessaoAberta()
{
    // The query runs before the old state is dropped, so if it raises, the session id and date
    // already loaded stay as they were.
    const auto linha = PrimeiraLinha(kSessaoAberta, {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                                                     {QStringLiteral("id"), Variant(d->numeroCaixa)}});
    // Starting from an empty session means that a till with no open row ends up with a null id and
    // closed, with nothing left over from the till or session loaded before.
    d->sessao = Impl::TSessao{};
    if (linha) {
        d->sessao.aberto = true;
        d->sessao.sessaoId = (*linha)[0];
        d->sessao.dataMovimento = (*linha)[1].isNull() ? DateTime() : (*linha)[1].toDateTime();
    }
}

// Changing the till also swaps the loaded session for that till's open one, if it has one. The
// blocked flags are not touched.
void TCaixa::SetNumeroCaixa(int numero)
{
    d->numeroCaixa = numero;
    CarregarSessaoAberta();
}

int TCaixa::GetNumeroCaixa() const
{
    return d->numeroCaixa;
}

Variant TCaixa::GetSessaoId() const
{
    return d->sessao.sessaoId;
}

DateTime TCaixa::GetDataMovimento() const
{
    return d->sessao.dataMovimento;
}

// Answers from memory; call AtualizarSituacao first when the row may have changed since it was
// loaded.
bool TCaixa::GetCaixaAberto() const
{
    return d->sessao.aberto;
}

void TCaixa::AtualizarSituacao()
{
    // By the session's id: a station may hold several sessions of one date.
    if (d->sessao.sessaoId.isNull()) {
        d->sessao.aberto = false;
        return;
    }
    const auto linha = PrimeiraLinha(QStringLiteral("select status from caixa where pk_id = :sessao_id and id = :id"),
                                     {{QStringLiteral("sessao_id"), d->sessao.sessaoId},
                                      {QStringLiteral("id"), Variant(d->numeroCaixa)}});
    if (!linha) { // the session is gone (its opening was rolled back)
        d->sessao = Impl::TSessao{};
        return;
    }
    // A null status counts as closed. The id and the date stay loaded, so the session can still be
    // referred to after it is found closed.
    d->sessao.aberto = !(*linha)[0].isNull() && (*linha)[0].toInt() == 1;
}

// ---- the blocked flags ----------------------------------------------------------------------

void TCaixa::SetBloqueado(bool bloqueado)
{
    d->bloqueado = bloqueado;
}

bool TCaixa::GetBloqueado() const
{
    return d->bloqueado;
}

// Blocking a till that is already blocked by a user keeps the first user's name; unblocking clears
// it.
void TCaixa::SetBloqueadoPorUsuario(bool bloqueado)
{
    // The messages name who blocked the till, whoever is logged in when they come.
    if (bloqueado && !d->bloqueadoPorUsuario)
        d->usuarioBloqueio = NomeUsuarioAtual();
    else if (!bloqueado)
        d->usuarioBloqueio.clear();
    d->bloqueadoPorUsuario = bloqueado;
}

QString TCaixa::GetNomeUsuarioBloqueio() const
{
    return d->usuarioBloqueio;
}

bool TCaixa::GetBloqueadoPorUsuario() const
{
    return d->bloqueadoPorUsuario;
}

// With both flags set, the message without a user name comes first. The opening, closing and
// movement methods do not call this check themselves, so it is up to their callers to run it.
void TCaixa::VerificarBloqueio() const
{
    if (d->bloqueado)
        throw core::EValidationError(kMensagemBloqueado);
    if (d->bloqueadoPorUsuario)
        throw core::EValidationError(core::Format(kMensagemBloqueadoPorUsuario, d->usuarioBloqueio));
}

// ---- movements and running amounts ----------------------------------------------------------

int TCaixa::LancarEntrada(const QString& codOperacao, const TCodigoPagamento& codPagamento,
                          const TVinculosMovimento& vinculos,
                          int codUsuario, const DateTime& dataHora, double valor, const QString& descricao)
{
    // The rule comes from the operation code, and the false skips the range check on the amount:
    // this form leaves the checking of the value to its caller.
    return d->Lancar(QStringLiteral("E"), codOperacao, codPagamento, descricao, vinculos, codUsuario, dataHora, valor,
                     Impl::RegraDaOperacao(codOperacao), false, *this);
}

int TCaixa::LancarSaida(const QString& codOperacao, const TCodigoPagamento& codPagamento,
                        const TVinculosMovimento& vinculos,
                        int codUsuario, const DateTime& dataHora, double valor, const QString& descricao)
{
    return d->Lancar(QStringLiteral("S"), codOperacao, codPagamento, descricao, vinculos, codUsuario, dataHora, valor,
                     Impl::RegraDaOperacao(codOperacao), false, *this);
}

int TCaixa::LancarEntradaTotalizada(const QString& codOperacao, const TCodigoPagamento& codPagamento,
                                    const TVinculosMovimento& vinculos, const TCodigoPagamento& codTotalizador,
                                    const DateTime& dataHora, double valor, const QString& descricao)
{
    // Unlike LancarEntrada, this records the logged-in user, picks the rule from the totaliser and
    // has the amount checked before anything is written.
    return d->Lancar(QStringLiteral("E"), codOperacao, codPagamento, descricao, vinculos, UsuarioAtual(), dataHora,
                     valor, Impl::RegraDoTotalizador(codTotalizador), true, *this);
}

int TCaixa::LancarSaidaTotalizada(const QString& codOperacao, const TCodigoPagamento& codPagamento,
                                  const TVinculosMovimento& vinculos, const TCodigoPagamento& codTotalizador,
                                  const DateTime& dataHora, double valor, const QString& descricao)
{
    // The direction is stored in the row, but it affects the running amounts only when the
    // totaliser leads to the movement's own form. A total withdrawn or supplied gives its own
    // signs.
    return d->Lancar(QStringLiteral("S"), codOperacao, codPagamento, descricao, vinculos, UsuarioAtual(), dataHora,
                     valor, Impl::RegraDoTotalizador(codTotalizador), true, *this);
}

void TCaixa::AtualizarValorEmCaixa(const TCodigoPagamento& codPagamento, double valor)
{
    // Only updates: the row of this form must already exist for the loaded session. The sign is
    // the caller's, so 100.00 in the row with -12.50 passed becomes 87.50.
    const int linhas = Executar(
        // Summed by the database and brought to the cent there: the running amount stays in
        // whole cents however many movements it adds up.
        QStringLiteral("update caixa_fp set valor_em_cx = round(valor_em_cx + :valor, 2) where caixa_id = :caixa_id "
                       "and sessao_id = :sessao_id and pagamento = :pagamento"),
        {{QStringLiteral("valor"), data::ValorCentavos(valor)},
         {QStringLiteral("caixa_id"), Variant(d->numeroCaixa)},
         {QStringLiteral("sessao_id"), d->sessao.sessaoId},
         {QStringLiteral("pagamento"), Variant(codPagamento.Texto())}});
    // Raising here stops the operation when the movement is already inserted, so the row and the
    // running amounts cannot be committed apart as long as the caller rolls back.
    if (linhas == 0)
        throw core::EOperationError(core::Format(
            QStringLiteral("Não foi possível atualizar o valor em caixa da forma de pagamento \"%s\": ela não "
                           "consta da sessão %s do caixa %d. Verifique o cadastro das formas de pagamento e tente "
                           "novamente"),
            codPagamento.Texto(), d->sessao.sessaoId.toString(), d->numeroCaixa));
}

double TCaixa::GetSaldoDinheiro()
{
    // With no session loaded the sessao_id parameter is null, the comparison matches no row and
    // the balance comes out as 0.
    const auto linha = PrimeiraLinha(
        QStringLiteral("select valor_em_cx from caixa_fp where acodempresa = :acodempresa and caixa_id = :caixa_id and "
                       "sessao_id = :sessao_id and pagamento = :pagamento"),
        {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
         {QStringLiteral("caixa_id"), Variant(d->numeroCaixa)},
         {QStringLiteral("sessao_id"), d->sessao.sessaoId},
         {QStringLiteral("pagamento"), Variant(TCodigoPagamento::kDinheiro.Texto())}});
    if (!linha || (*linha)[0].isNull())
        return 0;
    return core::RoundCents((*linha)[0].toDouble());
}

double TCaixa::GetSaldoEmCaixa()
{
    // Forms whose flags contain the bit of value 2 are left out, except 81, 82 and 97, which count
    // in any case. Flags of 4 or null are therefore included, while flags of 3 are excluded unless
    // the code is one of those three. The join also drops amounts whose form is not in
    // formas_pgto.
    const auto linha = PrimeiraLinha(
        QStringLiteral("select sum(c.valor_em_cx) from caixa_fp c join formas_pgto f on f.codigo = c.pagamento"
                       " where c.caixa_id = :caixa_id and c.sessao_id = :sessao_id"
                       " and (bin_and(coalesce(f.flags, 0), 2) = 0 or f.codigo in ('81', '82', '97'))"),
        {{QStringLiteral("caixa_id"), Variant(d->numeroCaixa)}, {QStringLiteral("sessao_id"), d->sessao.sessaoId}});
    // A sum over no rows still returns one row, holding null, so the null test is the one that
    // catches an empty session.
    if (!linha || (*linha)[0].isNull())
        return 0;
    return core::RoundCents((*linha)[0].toDouble());
}

// ---- opening and closing --------------------------------------------------------------------

int TCaixa::AbrirCaixa(const QString& descricao, double valor, const DateTime& dataMovimento)
{
    // Asks the table and not the flag in memory, so an open session that this object has not
    // loaded also refuses the opening.
    if (PrimeiraLinha(kSessaoAberta, {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                                      {QStringLiteral("id"), Variant(d->numeroCaixa)}}))
        throw core::EValidationError(QStringLiteral("O caixa já está aberto"));

    const double v = core::RoundCents(valor);
    const int sessaoId = data::Connection().NextGeneratorValue(QStringLiteral("caixa_idgen"), 1);
    Executar(kInsertSessao, {{QStringLiteral("pk_id"), Variant(sessaoId)},
                             {QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                             {QStringLiteral("id"), Variant(d->numeroCaixa)},
                             {QStringLiteral("data"), Variant(dataMovimento.datePart())},
                             {QStringLiteral("dh_abertura"), Variant(DateTime::now())},
                             {QStringLiteral("cod_operador"), Variant(UsuarioAtual())},
                             {QStringLiteral("saldo_inicial"), Variant(v)}});
    // Has to be set before the opening movement is written: Lancar refuses to run without a
    // session id and takes the movement's date from here. If the transaction is later rolled back,
    // this state is ahead of the database until AtualizarSituacao or the staged caller's handler
    // corrects it.
    d->sessao.sessaoId = Variant(sessaoId);
    d->sessao.dataMovimento = dataMovimento.datePart();
    d->sessao.aberto = true;

    const QString texto = descricao.trimmed().isEmpty()
                              ? QStringLiteral("Abertura do Caixa")
                              : core::Format(QStringLiteral("Abertura do Caixa (%s)"), descricao);
    // By the supply rule this also puts the opening amount into cash and into the total supplied;
    // saldo_inicial in the session row is only a record of it.
    return LancarEntrada(TOperacaoCaixa::kAbertura, TCodigoPagamento::kAberturaCaixa, TVinculosMovimento{},
                         UsuarioAtual(), dataMovimento, v, texto);
}

int TCaixa::FecharCaixa(const QString& descricao, double valorFechamento, const DateTime& dataHoraFechamento)
{
    // One payment form below zero is enough to refuse the closing. With no session loaded the
    // count is 0, and the next check does the refusing.
    const auto negativos = PrimeiraLinha(
        QStringLiteral("select count(*) from caixa_fp where caixa_id = :caixa_id and sessao_id = :sessao_id and "
                       "valor_em_cx < 0"),
        {{QStringLiteral("caixa_id"), Variant(d->numeroCaixa)}, {QStringLiteral("sessao_id"), d->sessao.sessaoId}});
    if (negativos && (*negativos)[0].toInt() > 0)
        throw core::EValidationError(QStringLiteral("Há registros acumulados com valores inválidos p/ o fechamento"));

    // The id is tested first so that no query runs without one; the query then confirms that the
    // row belongs to this company and till.
    const bool existe =
        !d->sessao.sessaoId.isNull() &&
        PrimeiraLinha(QStringLiteral("select pk_id from caixa where acodempresa = :acodempresa and id = :id and "
                                     "pk_id = :sessao_id"),
                      {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())},
                       {QStringLiteral("id"), Variant(d->numeroCaixa)},
                       {QStringLiteral("sessao_id"), d->sessao.sessaoId}})
            .has_value();
    if (!existe)
        throw core::EValidationError(QStringLiteral("O caixa ainda não foi aberto nesta data"));
    // Kept in a local because the session id in memory is cleared before the method ends.
    const int sessaoId = d->sessao.sessaoId.toInt();

    // Live, while the session is still open.
    const core::JsonValue totais =
        TotalizarSessao(*data::Connection().GetDefaultSession(), d->numeroCaixa, sessaoId);

    // The session is marked closed before its closing movement is written. This works because
    // Lancar checks only the id in memory, which is still set at this point.
    Executar(QStringLiteral("update caixa set status = 0, datahora_fechamento = :datahora_fechamento where "
                            "pk_id = :sessao_id"),
             {{QStringLiteral("datahora_fechamento"), Variant(dataHoraFechamento)},
              {QStringLiteral("sessao_id"), Variant(sessaoId)}});

    QString texto = QStringLiteral("Fechamento do Caixa");
    if (!descricao.trimmed().isEmpty())
        texto += QStringLiteral(" (") + descricao + u')';
    // The movement carries the balance the system recorded, while the typed valorFechamento goes
    // to vr_fechamento below. With 320.00 recorded and 300.00 typed, both figures are kept and can
    // be compared.
    const int movimento = LancarSaida(TOperacaoCaixa::kFechamento, TCodigoPagamento::kFechamentoCaixa,
                                      TVinculosMovimento{}, UsuarioAtual(), dataHoraFechamento, GetSaldoEmCaixa(),
                                      texto);

    QStringList atribuicoes;
    data::TParamValues valores;
    // Each key serves as column name, parameter name and entry under "totalizadores", giving for
    // example "vr_sangrias = :vr_sangrias". A key added to the list must therefore exist under the
    // same name in all three places.
    for (const QString& chave : kTotaisFechamento) {
        atribuicoes << chave + QStringLiteral(" = :") + chave;
        valores.push_back({chave, Variant(core::RoundCents(totais.Numero(QStringLiteral("totalizadores.") + chave)))});
    }
    valores.push_back({QStringLiteral("vr_fechamento"), Variant(core::RoundCents(valorFechamento))});
    valores.push_back({QStringLiteral("id"), Variant(d->numeroCaixa)});
    valores.push_back({QStringLiteral("sessao_id"), Variant(sessaoId)});
    Executar(QStringLiteral("update caixa set ") + atribuicoes.join(QStringLiteral(", ")) +
                 QStringLiteral(", vr_fechamento = :vr_fechamento where id = :id and pk_id = :sessao_id"),
             valores);

    // From here on movements are refused until another session is opened or loaded. The movement
    // date is left as it was.
    d->sessao.sessaoId = Variant::null();
    d->sessao.aberto = false;
    return movimento;
}

// ---- the staged protocol --------------------------------------------------------------------

namespace {

[[noreturn]] void EstacaoNaoCadastrada(int estacao)
{
    throw core::EValidationError(core::Format(
        QStringLiteral("A estação %d não está cadastrada. Verifique a configuração da estação e tente novamente"),
        estacao));
}

// The stage updates must find the station row: an update that changed nothing would leave
// no trace to resume from.
void GravarEstagio(const QString& sql, const data::TParamValues& valores, int estacao)
{
    if (Executar(sql, valores) == 0)
        EstacaoNaoCadastrada(estacao);
}

} // namespace

void TCaixa::AbrirCaixaEmEstagios(const Variant& contaId, double valor)
{
    // The session as of the last commit. It is refreshed after each commit below, so the handler
    // restores what the database really holds.
    Impl::TSessao confirmada = d->sessao;
    try {
        Log()->Debug(QStringLiteral("Iniciando a abertura de caixa"));
        if (contaId.isNull() || contaId.isEmpty())
            throw core::EArgumentoInvalido(QStringLiteral("Conta inválida"));

        // Stages are kept per station, while the session is looked up by numeroCaixa. The two
        // start out equal, but SetNumeroCaixa changes only the second.
        const int estacao = EstacaoAtual();
        const data::TParamValues porEstacao{{QStringLiteral("id"), Variant(estacao)}};
        const auto linha = PrimeiraLinha(
            QStringLiteral("select estagio_abert_cx, vr_suprim_cx, data_abert_cx from estacoes where id = :id"),
            porEstacao);
        if (!linha)
            EstacaoNaoCadastrada(estacao);
        // A null stage means that no opening is in progress, the same as 0.
        int estagio = (*linha)[0].isNull() ? 0 : (*linha)[0].toInt();
        Log()->DebugFmt(QStringLiteral("Estagio de abertura inicial = %d, Estação = %d"), {estagio, estacao});

        double montante = core::RoundCents(valor);
        DateTime data = DateTime::now();
        if (estagio > 0) {
            // Resuming: what stage 1 recorded, whatever this call was given.
            montante = (*linha)[1].isNull() ? 0 : core::RoundCents((*linha)[1].toDouble());
            if (!(*linha)[2].isNull())
                data = (*linha)[2].toDateTime();
        } else {
            // Only a new opening is checked; when resuming, the amount passed in is ignored in
            // favour of the recorded one.
            core::VerificarValor(valor, kCampoValorAberturaCaixa);
            Log()->Debug(QStringLiteral("Entrando no estagio 1 da abertura de caixa"));
            // Records the amount and the time before any money moves. If 150.00 is recorded here
            // and the program stops, the next call opens the till with 150.00 even if it is given
            // 80.00.
            GravarEstagio(QStringLiteral("update estacoes set estagio_abert_cx = 1, vr_suprim_cx = :vr_suprim_cx, "
                                         "data_abert_cx = :data_abert_cx where id = :id"),
                          {{QStringLiteral("vr_suprim_cx"), Variant(montante)},
                           {QStringLiteral("data_abert_cx"), Variant(data)},
                           {QStringLiteral("id"), Variant(estacao)}},
                          estacao);
            Confirmar();
            confirmada = d->sessao;
            estagio = 1;
            AvisarEstagio(QStringLiteral("abertura"), 1);
        }

        AtualizarSituacao();

        // With stage 2 already recorded, nothing more is done and the call returns normally. The
        // last step of the closing sets the stage back to 0, which allows a new opening.
        if (estagio < 2) {
            Log()->Debug(QStringLiteral("Entrando no estagio 2 da abertura de caixa"));
            records::TContas contas;
            if (!contas.Localizar(contaId))
                throw core::EArgumentoInvalido(QStringLiteral("Conta inválida"));
            // An opening with no amount leaves the account alone, but the session is still opened.
            if (montante > 0.01)
                contas.Debitar(QStringLiteral("Abertura do CX ") + core::DateToStr(data), UsuarioAtual(), montante,
                               data, Variant::null(), Variant::null());
            Log()->Debug(QStringLiteral("Abrindo o caixa"));
            AbrirCaixa(contas.GetNome(), montante, data);
            // Shares a transaction with the account debit, the session row and its movement. If
            // the program stops before the commit, none of them remains and stage 2 can run again
            // without debiting twice. Setting estagio_fecham_cx to 0 makes the next closing start
            // from its first stage.
            GravarEstagio(QStringLiteral("update estacoes set estagio_abert_cx = 2, estagio_fecham_cx = 0, "
                                         "conta_id_abertura_cx = :conta_id_abertura_cx where id = :id"),
                          {{QStringLiteral("conta_id_abertura_cx"), Variant(contas.GetID())},
                           {QStringLiteral("id"), Variant(estacao)}},
                          estacao);
            Confirmar();
            confirmada = d->sessao;
            AvisarEstagio(QStringLiteral("abertura"), 2);
            Log()->Debug(QStringLiteral("Caixa aberto com sucesso"));
        }
    } catch (...) {
        // The rollback comes first so that the status read below does not see the discarded
        // writes. The session is restored before that read because AtualizarSituacao looks it up
        // by the id in memory.
        Transacao()->RollbackRetaining();
        d->sessao = confirmada;
        AtualizarSituacao();
        throw;
    }
}

void TCaixa::FecharCaixaEmEstagios(const Variant& contaId, double valorFechamento)
{
    Impl::TSessao confirmada = d->sessao;
    try {
        if (contaId.isNull() || contaId.isEmpty())
            throw core::EArgumentoInvalido(QStringLiteral("Conta inválida"));
        Log()->DebugFmt(QStringLiteral("Iniciando o fechamento de caixa. Data do Caixa = %s; Data/Hora Atual = %s"),
                        {core::DateToStr(d->sessao.dataMovimento), core::DateTimeToStr(DateTime::now())});

        const int estacao = EstacaoAtual();
        const data::TParamValues porEstacao{{QStringLiteral("id"), Variant(estacao)}};
        const auto linha =
            PrimeiraLinha(QStringLiteral("select estagio_fecham_cx from estacoes where id = :id"), porEstacao);
        if (!linha)
            EstacaoNaoCadastrada(estacao);
        // A value of 1 means that the session was already closed and committed, so only the
        // clearing of the station's opening data remains to be done.
        const int estagio = (*linha)[0].isNull() ? 0 : (*linha)[0].toInt();
        Log()->DebugFmt(QStringLiteral("Fechamento de caixa: estagio_fecham_cx = %d"), {estagio});

        if (estagio < 1) {
            core::VerificarValor(valorFechamento, kCampoValorFechamentoCaixa);
            Log()->Debug(QStringLiteral("Fechamento do caixa: Registrando saída de valores do caixa"));
            // Must be read before FecharCaixa, which clears the session id; read afterwards, it
            // would find no row and return 0. The account is credited with this recorded cash, not
            // with the typed closing amount.
            const double dinheiro = GetSaldoDinheiro();
            const DateTime agora = DateTime::now();
            if (dinheiro > 0.01) {
                records::TContas contas;
                if (!contas.Localizar(contaId))
                    throw core::EArgumentoInvalido(QStringLiteral("Conta inválida"));
                contas.Creditar(QStringLiteral("Fech. do CX ") + core::DateToStr(d->sessao.dataMovimento),
                                UsuarioAtual(), dinheiro, agora, Variant::null(), Variant::null());
            }
            FecharCaixa(QString(), valorFechamento, agora);
            // Committed together with the account credit and the closing, so a repeated call
            // cannot credit the account a second time.
            GravarEstagio(QStringLiteral("update estacoes set estagio_fecham_cx = 1 where id = :id"), porEstacao,
                          estacao);
            Confirmar();
            confirmada = d->sessao;
            AvisarEstagio(QStringLiteral("fechamento"), 1);
        }

        // Runs on a resumed closing too, and writes fixed values, so repeating it changes nothing
        // further. estagio_fecham_cx stays at 1 until the next opening resets it.
        GravarEstagio(QStringLiteral("update estacoes set estagio_abert_cx = 0, vr_suprim_cx = 0, data_abert_cx = "
                                     "null, rz_id = null where id = :id"),
                      porEstacao, estacao);
        Confirmar();
        confirmada = d->sessao;
        AvisarEstagio(QStringLiteral("fechamento"), 2);
        Log()->Info(QStringLiteral("Caixa Fechado com sucesso"));
    } catch (...) {
        // If the failure comes while the station is being cleared, the closing is already
        // committed and the restored copy has no session id, so the till stays closed in memory as
        // well.
        Transacao()->RollbackRetaining();
        d->sessao = confirmada;
        AtualizarSituacao();
        throw;
    }
}

// ---- the process-wide module ----------------------------------------------------------------

TCaixa& CreateCaixa()
{
    // A second creation is refused, since replacing the instance would leave references obtained
    // from Caixa() pointing to a destroyed object.
    if (g_caixa)
        throw core::EOperacaoInvalida(QStringLiteral("O módulo do caixa já foi criado"));
    // If the constructor raises, for example because its query fails, the pointer stays empty and
    // the creation can be tried again.
    g_caixa = std::make_unique<TCaixa>();
    return *g_caixa;
}

void FreeCaixa()
{
    // Destroys the module, so references obtained earlier from CreateCaixa or Caixa must not be
    // used after this. Calling it with no module does nothing.
    g_caixa.reset();
}

TCaixa& Caixa()
{
    if (!g_caixa)
        throw core::EOperacaoInvalida(QStringLiteral("O módulo do caixa não foi criado"));
    return *g_caixa;
}

// Lets code that may run before creation or after release test for the module without provoking
// the exception from Caixa().
bool ExisteCaixa()
{
    return g_caixa != nullptr;
}

int UsuarioAtual()
{
    return data::CodigoUsuarioAtual().value_or(0);
}

QString NomeUsuarioAtual()
{
    // The shared pointer is held in a local so the user object stays alive while its name is read.
    const std::shared_ptr<data::TUsuarios> usuarios = data::Usuarios();
    if (!usuarios || !data::CodigoUsuarioAtual())
        return QString();
    return usuarios->GetNome();
}

// Reads the settings at each call, whereas the module keeps the number it got at construction in
// numeroCaixa.
int EstacaoAtual()
{
    const std::shared_ptr<data::TLocalConfig> config = data::LocalConfig();
    return config ? config->GetEstacaoID() : 1;
}

} // namespace salecore
