// Placeholder of the stock operations until their implementation lands: each one refuses.
#include "commerce/BaseProdutos.h"

#include "core/Exceptions.h"

namespace commerce {

namespace {

[[noreturn]] void NaoImplementado(const char* operacao)
{
    throw core::Exception(QStringLiteral("%s: não implementado"), QString::fromLatin1(operacao));
}

} // namespace

void TBaseProdutos::SetSetorEstoque(const core::Variant&)
{
    NaoImplementado("SetSetorEstoque");
}

void TBaseProdutos::SetPedidoId(int)
{
    NaoImplementado("SetPedidoId");
}

void TBaseProdutos::CancelarReservasDoPedido(int)
{
    NaoImplementado("CancelarReservasDoPedido");
}

double TBaseProdutos::GetEstoqueSetor(const core::Variant&, int)
{
    NaoImplementado("GetEstoqueSetor");
}

double TBaseProdutos::GetEstoqueSetores(const core::Variant&)
{
    NaoImplementado("GetEstoqueSetores");
}

double TBaseProdutos::GetEstoqueDisponivel()
{
    NaoImplementado("GetEstoqueDisponivel");
}

double TBaseProdutos::GetEstoqueReservado()
{
    NaoImplementado("GetEstoqueReservado");
}

void TBaseProdutos::BaixaEstoque(double)
{
    NaoImplementado("BaixaEstoque");
}

void TBaseProdutos::BaixarReserv(double)
{
    NaoImplementado("BaixarReserv");
}

void TBaseProdutos::ValidarInicializacaoEstoque()
{
    NaoImplementado("ValidarInicializacaoEstoque");
}

void TBaseProdutos::ReservarQuantidade(double)
{
    NaoImplementado("ReservarQuantidade");
}

IEstoquePtr TBaseProdutos::CriarEstrategiaEstoque()
{
    NaoImplementado("CriarEstrategiaEstoque");
}

void TBaseProdutos::MovimentarEstoqueFornecedor(const core::Variant&, const core::Variant&, const core::DateTime&, double, const core::Variant&, const QString&)
{
    NaoImplementado("MovimentarEstoqueFornecedor");
}

void TBaseProdutos::MovimentarEstoqueCliente(const core::Variant&, const core::Variant&, const core::DateTime&, double, const QString&)
{
    NaoImplementado("MovimentarEstoqueCliente");
}

void TBaseProdutos::MovimentarEstoque(const QString&, const core::DateTime&, double, bool)
{
    NaoImplementado("MovimentarEstoque");
}

void TBaseProdutos::MovimentarEstoqueDocumento(const QString&, const core::Variant&, const core::DateTime&, double, bool)
{
    NaoImplementado("MovimentarEstoqueDocumento");
}

void TBaseProdutos::Reservar(double)
{
    NaoImplementado("Reservar");
}

void TBaseProdutos::RecupReserv(double)
{
    NaoImplementado("RecupReserv");
}

void TBaseProdutos::ReservarPedido(int, bool, bool)
{
    NaoImplementado("ReservarPedido");
}

void TBaseProdutos::InicializarEstoque(double, const core::DateTime&)
{
    NaoImplementado("InicializarEstoque");
}

void TBaseProdutos::EntradaEstoqueBloqueado(const core::Variant&, const core::Variant&, const core::DateTime&, double, const QString&)
{
    NaoImplementado("EntradaEstoqueBloqueado");
}

void TBaseProdutos::SaidaEstoqueBloqueado(const core::Variant&, const core::Variant&, const core::DateTime&, double, const QString&)
{
    NaoImplementado("SaidaEstoqueBloqueado");
}

void TBaseProdutos::InicializarEstoqueSetor(const core::Variant&, double, const core::DateTime&)
{
    NaoImplementado("InicializarEstoqueSetor");
}

void TBaseProdutos::InicializarSeNecessario(const core::DateTime&, double)
{
    NaoImplementado("InicializarSeNecessario");
}

void TBaseProdutos::VerificarDataInicializacao(const core::DateTime&)
{
    NaoImplementado("VerificarDataInicializacao");
}

IEstoque& TBaseProdutos::Estoque()
{
    NaoImplementado("Estoque");
}

void TBaseProdutos::AplicarInicializacaoPendente()
{
    if (!m_inicializacaoPendente)
        return;
    NaoImplementado("AplicarInicializacaoPendente");
}

} // namespace commerce
