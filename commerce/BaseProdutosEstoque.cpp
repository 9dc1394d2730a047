// The stock operations of the product register: each one checks the product and its
// state in a fixed order, makes sure the sector's stock is initialised, and hands the work
// to the stock strategy in the module's transaction. Nothing here commits.
#include <QDate>
#include <cmath>
#include <optional>

#include "commerce/BaseProdutos.h"
#include "commerce/EstoqueFactory.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "platform/IBSQL.h"

namespace commerce {

namespace {

// Zero quantities are refused with this tolerance (finer than the strategies' own).
constexpr double kToleranciaZero = 0.00001;

const QString kMsgSetorInvalido = QStringLiteral("Setor inválido");
const QString kMsgSetorInvalidoBaixa = QStringLiteral("Setor inválido. Não é possível baixar o estoque");
const QString kMsgEmBalanco = QStringLiteral("Produto em balanço");

void ExigirQuantidade(double quantidade, const char* texto)
{
    if (std::fabs(quantidade) < kToleranciaZero)
        throw core::EArgumentoInvalido(QString::fromUtf8(texto));
}

// Movements are recorded under user 0 when there is no current user code, so an operation does not
// fail for lack of one.
int UsuarioAtual()
{
    return data::CodigoUsuarioAtual().value_or(0);
}

// Cuts the time off and writes day/month/year. It serves the date refusal in
// VerificarDataInicializacao(), which compares days as well.
QString Dia(const core::DateTime& data)
{
    return data.date().toString(QStringLiteral("dd/MM/yyyy"));
}

// Restores the module's sector when an initialisation returns, also after a failure.
class TGuardaSetor
{
public:
    // Keeps a reference to the live sector and a copy of its value. Create the guard before
    // changing the sector, or the changed value is what gets restored; the variant must outlive
    // the guard.
    explicit TGuardaSetor(core::Variant& setor) : m_setor(setor), m_salvo(setor) {}
    ~TGuardaSetor() { m_setor = m_salvo; }
    // Not copyable: a second guard on the same sector would write its saved value back at a moment
    // of its own.
    TGuardaSetor(const TGuardaSetor&) = delete;
    TGuardaSetor& operator=(const TGuardaSetor&) = delete;

private:
    core::Variant& m_setor;
    core::Variant m_salvo;
};

} // namespace

// ---- the checks, in the letters the operations name ----------------------------------------

namespace {

// No current product: the module is closed or its last lookup failed.
bool SemProduto(platform::TDataSet& dados)
{
    // Active() goes first, so a closed dataset is not asked whether it is empty.
    return !dados.Active() || dados.IsEmpty();
}

} // namespace

// ---- sector and order ----------------------------------------------------------------------

void TBaseProdutos::SetSetorEstoque(const core::Variant& setor)
{
    // Empty and Null are different here: an empty variant is refused at once, while Null is stored
    // and refused later by the operations that need a sector.
    if (setor.isEmpty())
        throw core::EValidationError(kMsgSetorInvalido);
    // A negative number stands for the default sector: -1 stores what GetSetorPadrao() returns, 3
    // stores 3. Null and arrays are tested first because they have no number to compare; they are
    // stored as given, so the sector queries can receive a list.
    if (!setor.isNull() && !setor.isArray() && setor.toDouble() < 0)
        m_setorEstoque = core::Variant(Estoque().GetSetorPadrao());
    else
        m_setorEstoque = setor;
}

// The order number stays set until replaced. Reservations and MovimentarEstoqueDocumento() pass it
// to the strategy; BaixaEstoque() and the supplier and customer movements pass 0 instead.
void TBaseProdutos::SetPedidoId(int pedidoId)
{
    m_pedidoId = pedidoId;
}

// Needs no current product and runs none of the checks: the order number given here and the
// current company are what the strategy receives, not m_pedidoId.
void TBaseProdutos::CancelarReservasDoPedido(int pedidoId)
{
    Estoque().CancelarReservasDoPedido(data::EmpresaAtual(), pedidoId);
}

// The strategy is created on first use and kept, so merely opening the module does not need one.
// Callers get a reference to an object the module owns and must not delete it.
IEstoque& TBaseProdutos::Estoque()
{
    if (!m_estoque) {
        m_estoque = CriarEstrategiaEstoque();
        if (!m_estoque)
            throw core::EOperacaoInvalida(QStringLiteral("Não foi possível criar a estratégia de estoque"));
        // Reached only on the call that has just created the strategy; later calls go straight to
        // the return.
        PrepararCodigosEstoque();
    }
    return *m_estoque;
}

IEstoquePtr TBaseProdutos::CriarEstrategiaEstoque()
{
    // ConfigCreated() is asked first so that Config() is not touched before it exists; without a
    // configuration the flag is false. Estoque() keeps the result, so the setting counts as it was
    // when the strategy was created.
    const bool romaneio = data::ConfigCreated() && data::Config().GetPermiteEmissaoRomaneio();
    return TEstoqueFactory::CriarEstrategia(GetDatabase(), GetTransaction(), true, true, romaneio);
}

// ---- queries -------------------------------------------------------------------------------

double TBaseProdutos::GetEstoqueSetor(const core::Variant& setores, int tipo)
{
    // Two different answers: a service has no stock and gives 0, while a missing product is an
    // error. ControlaEstoque() is asked only when there is a current row.
    if (!SemProduto(qryDados) && !ControlaEstoque())
        return 0;
    if (SemProduto(qryDados))
        throw core::Exception(kMsgProdutoNaoEncontrado);
    return Estoque().GetEstoqueSetor(GetCodProduto(), data::EmpresaAtual(), setores, tipo);
}

// Works for a product other than the current one, so neither the service test nor the product test
// applies. The code is trimmed before it reaches the strategy.
double TBaseProdutos::GetEstoqueSetorDoCodigo(const QString& codigo, const core::Variant& setores, int tipo)
{
    return Estoque().GetEstoqueSetor(codigo.trimmed(), data::EmpresaAtual(), setores, tipo);
}

// Returns the reserved quantity, not the current stock, because it asks for teReservado.
// ValidarInicializacaoEstoque() depends on this to find open reservations.
double TBaseProdutos::GetEstoqueSetores(const core::Variant& setores)
{
    return GetEstoqueSetor(setores, teReservado);
}

// Same two guards as GetEstoqueSetor(): 0 for a service, an exception without a product. No sector
// is passed, so m_setorEstoque has no part in the answer.
double TBaseProdutos::GetEstoqueDisponivel()
{
    if (!SemProduto(qryDados) && !ControlaEstoque())
        return 0;
    if (SemProduto(qryDados))
        throw core::Exception(kMsgProdutoNaoEncontrado);
    return Estoque().GetEstoqueDisponivel(GetCodProduto(), data::EmpresaAtual());
}

double TBaseProdutos::GetEstoqueReservado()
{
    if (!SemProduto(qryDados) && !ControlaEstoque())
        return 0;
    if (SemProduto(qryDados))
        throw core::Exception(kMsgProdutoNaoEncontrado);
    return Estoque().GetEstoqueReservado(GetCodProduto(), data::EmpresaAtual());
}

// ---- movements and reservations ------------------------------------------------------------
//
// The checks: S a service returns at once; P a current product is required; Z a quantity
// of zero is refused; N / V a Null sector is refused; B a product in a stock count is
// refused; E the sector must hold what is taken; D the movement must not predate the
// sector's latest initialisation. Each operation runs them in its own order.

namespace {

// Built on the stack by each operation over the module and its dataset. Servico() reports through
// its result and the operation must return on true; the other checks throw. Call Servico() first
// where a service should pass silently.
struct TChecagens
{
    TBaseProdutos& modulo;
    platform::TDataSet& dados;

    // S: true when the operation must end silently.
    bool Servico() { return !SemProduto(dados) && !modulo.ControlaEstoque(); }
    void Produto()
    {
        if (SemProduto(dados))
            throw core::Exception(TBaseProdutos::kMsgProdutoNaoEncontrado);
    }
    // Refuses Null alone. The message is a parameter because BaixaEstoque() explains the refusal
    // in its own words.
    void Setor(const QString& mensagem)
    {
        if (modulo.GetSetorEstoque().isNull())
            throw core::Exception(mensagem);
    }
    // Exactly "T" in lbalanco marks a product being counted; any other text lets the operation go
    // on.
    void Balanco()
    {
        if (dados.FieldByName(QStringLiteral("lbalanco")).AsString() == QLatin1String("T"))
            throw core::Exception(kMsgEmBalanco);
    }
};

} // namespace

// Order S, Z, P, V, B, E. The quantity is signed: -3 takes three units out, 3 puts three in. A
// service returns before the zero test, so it passes even with a quantity of zero.
void TBaseProdutos::BaixaEstoque(double quantidade)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    ExigirQuantidade(quantidade, "BaixaEstoque: Quantidade não pode ser zero");
    c.Produto();
    c.Setor(kMsgSetorInvalidoBaixa);
    c.Balanco();
    const int setor = m_setorEstoque.toInt();
    // Only a withdrawal is tested, and only while m_verificarEstoque is on. With 5 in the sector,
    // -3 leaves 2 and passes; -7 leaves -2 and is refused. The tolerance keeps a rounding
    // remainder just below zero from blocking a withdrawal of the whole stock.
    if (quantidade < -kToleranciaEstoque && m_verificarEstoque &&
        quantidade + GetEstoqueSetor(m_setorEstoque, teAtual) < -kToleranciaEstoque)
        throw core::Exception(QStringLiteral("Não há estoque suficiente do produto %s no setor %d. Verifique o estoque "
                                             "do produto e dos insumos."),
                              GetCodProduto(), setor);
    // Journalled like every other movement, so the balances read from the journal
    // agree with the sector's stock.
    Estoque().Movimentar(GetCodProduto(), data::EmpresaAtual(), core::DateTime::now(), quantidade, setor,
                         m_verificarEstoque, core::Variant::null(), core::Variant::null(), core::Variant::null(),
                         core::Variant::null(), QStringLiteral("Baixa de estoque"), UsuarioAtual(), false, 0);
}

// Order S, P, Z, B. The quantity may come with either sign: it is made positive here and negated
// once in the call, so 2 and -2 both lower the reservation by 2.
void TBaseProdutos::BaixarReserv(double quantidade)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    quantidade = std::fabs(quantidade);
    ExigirQuantidade(quantidade, "BaixarReserv: Quantidade não pode ser zero");
    c.Balanco();
    // The strategy adds a signed quantity to the reserved stock: lowering it takes a
    // negative one (the order's reservation row is lowered by the absolute value).
    Estoque().BaixarReservado(GetCodProduto(), data::EmpresaAtual(), -quantidade, m_setorEstoque.toInt(),
                              m_pedidoId);
}

// Shared by Reservar() and RecupReserv(), with the sign telling them apart: positive reserves,
// negative gives back. It checks the sector and nothing else, so the caller must already have
// dealt with services, missing products and zero.
void TBaseProdutos::ReservarQuantidade(double quantidade)
{
    TChecagens c{*this, qryDados};
    c.Setor(kMsgSetorInvalido);
    // Both switches must be on for the strategy to verify the reservation; turning off stock
    // checking also turns off this one.
    Estoque()._Reservar(GetCodProduto(), data::EmpresaAtual(), quantidade, m_setorEstoque.toInt(), m_pedidoId,
                        m_verificarReservas && m_verificarEstoque);
}

// Order S, P, N, then the initialisation, then D. The supplier and the return number go into their
// own arguments and the customer stays Null. The quantity goes through signed and zero is not
// refused.
void TBaseProdutos::MovimentarEstoqueFornecedor(const core::Variant& numNota, const core::Variant& fornecedor,
                                                const core::DateTime& data, double quantidade,
                                                const core::Variant& devolucaoId, const QString& observacao)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    c.Setor(kMsgSetorInvalido);
    // Comes before the date check, so that an initialisation made here is among those the check
    // reads.
    InicializarSeNecessario(data, 0);
    VerificarDataInicializacao(data);
    Estoque().Movimentar(GetCodProduto(), data::EmpresaAtual(), data, quantidade, m_setorEstoque.toInt(),
                         m_verificarEstoque, core::Variant::null(), numNota, fornecedor, devolucaoId, observacao,
                         UsuarioAtual(), false, 0);
}

// Differs from the supplier movement in passing the customer, and in running no date check after
// the initialisation.
void TBaseProdutos::MovimentarEstoqueCliente(const core::Variant& numNota, const core::Variant& cliente,
                                             const core::DateTime& data, double quantidade, const QString& observacao)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    // A Null sector is already refused inside this call, with the same message as the sector check
    // below.
    InicializarSeNecessario(data, 0);
    c.Setor(kMsgSetorInvalido);
    Estoque().Movimentar(GetCodProduto(), data::EmpresaAtual(), data, quantidade, m_setorEstoque.toInt(),
                         m_verificarEstoque, cliente, numNota, core::Variant::null(), core::Variant::null(),
                         observacao, UsuarioAtual(), false, 0);
}

void TBaseProdutos::MovimentarEstoque(const QString& observacao, const core::DateTime& data, double quantidade,
                                      bool reservado)
{
    MovimentarEstoqueDocumento(observacao, core::Variant::null(), data, quantidade, reservado);
}

// The one movement that passes on the caller's reservado flag and the module's order number;
// MovimentarEstoque() comes through here with no document number.
void TBaseProdutos::MovimentarEstoqueDocumento(const QString& observacao, const core::Variant& numNota,
                                               const core::DateTime& data, double quantidade, bool reservado)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    InicializarSeNecessario(data, 0);
    c.Setor(kMsgSetorInvalido);
    Estoque().Movimentar(GetCodProduto(), data::EmpresaAtual(), data, quantidade, m_setorEstoque.toInt(),
                         m_verificarEstoque, core::Variant::null(), numNota, core::Variant::null(),
                         core::Variant::null(), observacao, UsuarioAtual(), reservado, m_pedidoId);
}

// Order S, P, Z, N, B. The sign is dropped, so -2 reserves 2; giving a reservation back is the
// task of RecupReserv().
void TBaseProdutos::Reservar(double quantidade)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    quantidade = std::fabs(quantidade);
    ExigirQuantidade(quantidade, "Reservar: Quantidade não pode ser zero");
    c.Setor(kMsgSetorInvalido);
    c.Balanco();
    ReservarQuantidade(quantidade);
}

// Order S, P, Z, N. There is no stock count check, so a reservation can be given back while the
// product is being counted, although Reservar() would refuse to make one.
void TBaseProdutos::RecupReserv(double quantidade)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    quantidade = std::fabs(quantidade);
    ExigirQuantidade(quantidade, "RecupReserv: Quantidade não pode ser zero");
    c.Setor(kMsgSetorInvalido);
    // A negative reservation gives the quantity back to the available stock.
    ReservarQuantidade(-quantidade);
}

// Works from the order, not from the current product, so no check applies. The caller can switch
// verification off but not on: m_verificarEstoque must agree.
void TBaseProdutos::ReservarPedido(int pedidoId, bool verificar, bool limitarAoDisponivel)
{
    Estoque().ReservarPeloPedido(pedidoId, verificar && m_verificarEstoque, limitarAoDisponivel);
}

void TBaseProdutos::EntradaEstoqueBloqueado(const core::Variant& numNota, const core::Variant& fornecedor,
                                            const core::DateTime& data, double quantidade, const QString& observacao)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    c.Setor(kMsgSetorInvalido);
    InicializarSeNecessario(data, 0);
    VerificarDataInicializacao(data);
    Estoque().EntrarEstoqueBloqueado(GetCodProduto(), data::EmpresaAtual(), m_setorEstoque.toInt(), data, quantidade,
                                     numNota, fornecedor, observacao, UsuarioAtual());
}

// Same steps as the blocked entry, but here the initialisation and the date check come before the
// sector check.
void TBaseProdutos::SaidaEstoqueBloqueado(const core::Variant& numNota, const core::Variant& fornecedor,
                                          const core::DateTime& data, double quantidade, const QString& observacao)
{
    TChecagens c{*this, qryDados};
    if (c.Servico())
        return;
    c.Produto();
    InicializarSeNecessario(data, 0);
    VerificarDataInicializacao(data);
    c.Setor(kMsgSetorInvalido);
    Estoque().SairEstoqueBloqueado(GetCodProduto(), data::EmpresaAtual(), m_setorEstoque.toInt(), data, quantidade,
                                   numNota, fornecedor, observacao, UsuarioAtual());
}

// ---- initialisation ------------------------------------------------------------------------

void TBaseProdutos::InicializarSeNecessario(const core::DateTime& data, double quantidade)
{
    // Returns quietly without a product or for a service, so callers need not test before calling.
    if (SemProduto(qryDados) || !ControlaEstoque())
        return;
    // The strategy needs one sector; a Null one would only fail there as a conversion.
    if (m_setorEstoque.isNull())
        throw core::Exception(kMsgSetorInvalido);
    // The time of day is cut off: a movement at 14:30 initialises the stock as of that day. The
    // movements pass a quantity of 0.
    Estoque().InicializarSeNecessario(GetCodProduto(), data::EmpresaAtual(), m_setorEstoque.toInt(), data.datePart(),
                                      quantidade, UsuarioAtual());
}

void TBaseProdutos::VerificarDataInicializacao(const core::DateTime& data)
{
    // Only this product's initialisation in this company and sector bounds its movements.
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    // The query runs in the module's transaction, started above if needed, so it also sees an
    // initialisation this unit of work has not committed.
    platform::TIBSQL q(GetDatabase(), GetTransaction());
    q.SetSQL(QStringLiteral("select max(m.dimplantacao) from movestoq m where m.atipomov = 'I' and "
                            "m.acodproduto = :acodproduto and m.acodempresa = :acodempresa and m.setor_id = :setor_id"));
    q.ParamByName(QStringLiteral("acodproduto")).SetAsString(GetCodProduto());
    q.ParamByName(QStringLiteral("acodempresa")).SetAsString(data::EmpresaAtual());
    q.ParamByName(QStringLiteral("setor_id")).SetAsInteger(m_setorEstoque.toInt());
    q.ExecQuery();
    // max() gives one row even when nothing matches, with Null in it; that and an empty result
    // both mean there is no initialisation to respect.
    const core::Variant ultima = q.Eof() ? core::Variant::null() : q.Field(0);
    q.Close();
    if (ultima.isNull())
        return;
    const core::DateTime inicializacao = ultima.toDateTime();
    // Days are compared, not times: with an initialisation on the 10th at 18:00, a movement on the
    // 10th at 08:00 passes and one on the 9th is refused.
    if (inicializacao.date() > data.date())
        throw core::EValidationError(
            QStringLiteral("Não foi possível movimentar o estoque,\r\nA data de inicialização (%s) de estoque do produto "
                           "(Código: %s) é posterior à data da movimentação (%s)"),
            Dia(inicializacao), GetCodProduto(), Dia(data));
}

void TBaseProdutos::ValidarInicializacaoEstoque()
{
    // For a service the quantity is 0, so it gets past this test and is refused by the next one
    // with its own message. Without a current product the query itself throws.
    if (std::fabs(GetEstoqueSetores(core::Variant::null())) >= kToleranciaZero)
        throw core::EOperacaoInvalida(QStringLiteral("Não é possível inicializar o estoque de um produto que tenha "
                                                     "produtos reservados.\rRecupere os produtos reservados e tente "
                                                     "novamente"));
    if (!ControlaEstoque())
        throw core::EOperacaoInvalida(QStringLiteral("Não é possível inicializar o estoque de um serviço"));
}

namespace {

// The sector an initialisation by product type goes to; none keeps the current one.
std::optional<int> SetorDoTipo(const QString& tipo)
{
    // The comparison is exact, so the caller trims the type first.
    if (tipo == QLatin1String("5")) // fixed asset
        return 5;
    if (tipo == QLatin1String("4")) // use and consumption
        return 4;
    if (tipo == QLatin1String("S")) // semi-finished
        return 10;
    if (tipo == QLatin1String("P")) // raw material
        return 6;
    return std::nullopt;
}

} // namespace

void TBaseProdutos::InicializarEstoque(double quantidade, const core::DateTime& data)
{
    ValidarInicializacaoEstoque();
    // Must exist before the sector changes. MarcarInicializacao() copies the temporary sector, so
    // the work still pending keeps it after the guard has put the module's sector back.
    TGuardaSetor guarda(m_setorEstoque);
    if (const std::optional<int> setor = SetorDoTipo(GetTipoProduto().trimmed()))
        SetSetorEstoque(core::Variant(*setor));
    MarcarInicializacao(quantidade, data);
}

void TBaseProdutos::InicializarEstoqueSetor(const core::Variant& setor, double quantidade, const core::DateTime& data)
{
    ValidarInicializacaoEstoque();
    TGuardaSetor guarda(m_setorEstoque);
    // Goes through the setter, so a negative sector becomes the default one and an empty one is
    // refused; the guard restores the old sector in either case.
    SetSetorEstoque(setor);
    MarcarInicializacao(quantidade, data);
}

// Records the initialisation without touching the stock: AplicarInicializacaoPendente() does that
// from ApplyChanges(), once the product row is written.
void TBaseProdutos::MarcarInicializacao(double quantidade, const core::DateTime& data)
{
    // True when the row is not being edited yet, so this method opens the edit and also closes it
    // with Save(). If the caller is already editing, the values join that edit and the caller
    // saves.
    const bool editar = !core::DataSetIsEditing(qryDados);
    if (editar)
        qryDados.Edit();
    m_inicializacaoPendente = true;
    m_quantidadeInicializacao = quantidade;
    m_setorInicializacao = m_setorEstoque;
    // Both columns are in kExcluidasNaAlteracao, so the UPDATE of an existing product does not
    // carry them.
    FieldByName(QStringLiteral("nestoqinicial")).SetAsFloat(quantidade);
    FieldByName(QStringLiteral("dencerramento")).SetAsDateTime(data);
    if (editar)
        Save();
}

void TBaseProdutos::AplicarInicializacaoPendente()
{
    if (!m_inicializacaoPendente)
        return;
    // The values are copied and the members cleared before anything can throw. A failed
    // initialisation is therefore not repeated on the next save, which may be of another product.
    const double quantidade = m_quantidadeInicializacao;
    const core::Variant setor = m_setorInicializacao;
    m_inicializacaoPendente = false;
    m_quantidadeInicializacao = 0.0;
    m_setorInicializacao = core::Variant();
    if (setor.isNull() || setor.isEmpty())
        throw core::Exception(kMsgSetorInvalido);
    // The date comes from the product through GetDataEncerramento(), not from a member, so the
    // product initialised must still be the current one.
    Estoque()._InicializeEstoque(GetCodProduto(), data::EmpresaAtual(), quantidade, GetDataEncerramento(),
                                 setor.toInt(), UsuarioAtual());
}

} // namespace commerce
