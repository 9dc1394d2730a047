// The sale screen's services in the registry: what the screen does when a service it reads is
// missing or registered empty, and what the sale library registers of its own.
#include "sale/ServicosVenda.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>
#include <typeindex>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "data/ServiceFactories.h"
#include "sale/AutorizacaoVenda.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/DlgPagamentoPrazo.h"
#include "sale/DlgPesquisaProdutoCaixa.h"
#include "sale/FrmVenda.h"
#include "sale/TelaVenda.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

// Removes the services below from the registry around each test.
class ServicosVendaTest : public ::testing::Test
{
protected:
    // The registry outlives a single test, so clearing only in TearDown would still let a
    // registration made before this fixture ran reach the first test.
    void SetUp() override { Limpar(); }
    void TearDown() override { Limpar(); }
    // Covers just the keys these tests register or expect to be absent in common; a test that
    // depends on the absence of another key removes it itself.
    static void Limpar()
    {
        core::RemoverServico(sale::kCriadorTelaVenda);
        core::RemoverServico(sale::kAutorizacaoVenda);
        core::RemoverServico(sale::kPesquisaProdutoCaixa);
        core::RemoverServico(sale::kDlgPagamentoPrazo);
        core::RemoverServico(sale::kDlgListaPedidos);
    }
};

// The call, the exception it raises and its message.
struct TFalta
{
    // Holds the exact class raised, so a derived exception is not taken for its base.
    std::type_index tipo;
    QString mensagem;
};

// Catches through the base class, yet typeid on the reference gives the class actually thrown:
// data::EServicoIndisponivel comes back as itself. An exception outside core::EOperacaoInvalida is
// not caught here and fails the test.
TFalta Falta(const std::function<void()>& chamada)
{
    try {
        chamada();
    } catch (const core::EOperacaoInvalida& e) {
        return {typeid(e), e.message()};
    }
    // No case expects void, so a call that returns normally fails the comparison of type as well
    // as that of message.
    return {typeid(void), QStringLiteral("<no exception>")};
}

TEST_F(ServicosVendaTest, AMissingOrEmptyServiceIsRefusedWithItsOwnMessage)
{
    struct Caso
    {
        const char* nome;
        std::function<void()> registrarVazio; // an empty routine under the key
        std::function<void()> chamada;
        std::type_index tipo;
        QString mensagem;
    };
    // The first two services are refused with core::EOperacaoInvalida itself, the last two with
    // data::EServicoIndisponivel. The arguments only let each call be made; what it leaves in its
    // output variables is not checked.
    const Caso casos[] = {
        {"autorização de usuário", [] { core::RegistrarServico(sale::kAutorizacaoVenda, sale::TAutorizacaoVenda()); },
         [] {
             int codigo = 0;
             QString nome;
             sale::AutorizarVenda(QStringLiteral("BX_CFE_SEM_CONF"), codigo, QString(), nome);
         },
         typeid(core::EOperacaoInvalida), sale::kMsgAutorizacaoIndisponivel},
        {"pesquisa de produtos",
         [] { core::RegistrarServico(sale::kPesquisaProdutoCaixa, sale::TPesquisaProdutoCaixa()); },
         [] {
             core::IBundlePtr resultado;
             sale::TfrmDlgPesquisaProdutoCaixa::Execute(resultado, 0);
         },
         typeid(core::EOperacaoInvalida), sale::TfrmDlgPesquisaProdutoCaixa::kMsgIndisponivel},
        {"pagamento à prazo", [] { core::RegistrarServico(sale::kDlgPagamentoPrazo, sale::TDlgPagamentoPrazo()); },
         [] {
             sale::TPagamentoPrazo resultado;
             sale::ExecutarDlgPagamentoPrazo(10, QDate::currentDate(), resultado);
         },
         typeid(data::EServicoIndisponivel), sale::kMsgPagamentoPrazoIndisponivel},
        {"lista de pedidos", [] { core::RegistrarServico(sale::kDlgListaPedidos, sale::TDlgListaPedidos()); },
         [] {
             int pedido = 0;
             sale::SelecionarPedido(pedido, sale::kModoListaPedidosVenda);
         },
         typeid(data::EServicoIndisponivel), sale::kMsgListaPedidosIndisponivel},
    };
    for (const Caso& c : casos) {
        for (const bool vazio : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (vazio ? " (vazio)" : " (ausente)"));
            // Every round starts with the keys absent, so the empty registration is the only
            // difference between the two rounds of a case.
            Limpar();
            if (vazio)
                c.registrarVazio();
            const TFalta falta = Falta(c.chamada);
            EXPECT_EQ(falta.tipo, c.tipo) << falta.tipo.name();
            EXPECT_EQ(S(falta.mensagem), S(c.mensagem));
        }
    }
    // No creator, or an empty one: no sale screen.
    EXPECT_EQ(sale::NovaTelaVenda(), nullptr);
    // Unlike the four calls above, NovaTelaVenda reports the lack by returning null and raises
    // nothing, so its caller has to test the pointer.
    core::RegistrarServico(sale::kCriadorTelaVenda, sale::TCriadorTelaVenda());
    EXPECT_EQ(sale::NovaTelaVenda(), nullptr);
}

TEST_F(ServicosVendaTest, TheSaleLibraryRegistersItsScreenAndItsTermPaymentDialogOnly)
{
    // Limpar leaves these two keys alone. A registration left from elsewhere would make the
    // absence checks at the end fail.
    core::RemoverServico(sale::kCaixaTelaVenda);
    core::RemoverServico(sale::kSenhaSupervisorVenda);
    sale::RegistrarServicosVenda();
    EXPECT_TRUE(core::ServicoRegistrado(sale::kCriadorTelaVenda));
    // The optional lookup gives a null pointer for an absent key, so the assertion must come
    // before the pointer is used.
    const auto dialogo = core::ServicoOpcional(sale::kDlgPagamentoPrazo);
    ASSERT_NE(dialogo, nullptr);
    using TExecute = bool (*)(double, const QDate&, sale::TPagamentoPrazo&);
    // target returns null unless the stored callable has exactly this type. Registering a lambda
    // that wraps Execute, or changing a parameter of its signature, therefore fails here even if
    // the dialog would still work.
    const TExecute* execute = dialogo->target<TExecute>();
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(*execute, &sale::TfrmDlgPagamentoPrazo::Execute);
    // What the till shell gives the screen stays the shell's to register.
    EXPECT_FALSE(core::ServicoRegistrado(sale::kCaixaTelaVenda));
    // SetUp already removed this key and the order list's, so finding either one now would mean
    // that RegistrarServicosVenda had put it there.
    EXPECT_FALSE(core::ServicoRegistrado(sale::kAutorizacaoVenda));
    EXPECT_FALSE(core::ServicoRegistrado(sale::kSenhaSupervisorVenda));
    EXPECT_FALSE(core::ServicoRegistrado(sale::kDlgListaPedidos));
}

} // namespace
