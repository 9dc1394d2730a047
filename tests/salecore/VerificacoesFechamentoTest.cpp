// The checks before a closing: the DANFE program's folder and file, the receipt printer
// opened once per run, the seller required at a stand-alone till, and the seller of the sale
// (a real database for the sellers, embedded and through the server).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ServicosEstoqueFixture.h"
#include "salecore/ContextoVenda.h"
#include "salecore/VerificacoesFechamento.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using testutil::MessageOf;
using testutil::S;

// All four cases share one checker and one temporary folder, so their order counts: the third
// needs the folder still without the program, and the fourth puts the file there. The probe only
// counts its calls, which is how the test can tell that this communication type never reaches it.
TEST(VerificacaoImpressoraTest, DanfeProgramNeedsItsFolderAndItsFile)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    salecore::TVerificacaoImpressora v;
    int testes = 0;
    v.testarImpressora = [&](const core::IBundlePtr&) { return ++testes > 0; };
    salecore::TImpressoraFechamento i;
    i.tipoComunicacao = salecore::kComunicacaoUniDanfe;

    struct Caso
    {
        QString pasta;
        bool comPrograma;
        const char* mensagem;
    };
    // A path below the fresh temporary folder that nothing creates, so it is certain not to exist
    // on the machine running the test.
    const QString inexistente = pasta.filePath(QStringLiteral("nao_ha"));
    // An empty path and a missing folder must give the same message; an existing folder without
    // the program gives its own. The last case also ends the path with a slash, which must not
    // keep the file from being found.
    for (const Caso& c : {Caso{QString(), false, "A pasta do aplicativo UniDANFE não está definida ou é inválida"},
                          Caso{inexistente, false, "A pasta do aplicativo UniDANFE não está definida ou é inválida"},
                          Caso{pasta.path(), false, "Aplicativo para impressão do DANFE não encontrado"},
                          Caso{pasta.path() + QStringLiteral("/"), true, "<no exception>"}}) {
        SCOPED_TRACE(S(c.pasta));
        if (c.comPrograma) {
            // The file stays empty, as its presence is enough to pass the check. It is closed when
            // this block ends, before the check runs.
            QFile f(QDir(pasta.path()).filePath(QStringLiteral("unidanfe.exe")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        i.pastaUniDanfe = c.pasta;
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { v.VerificarImpressora(i); })), c.mensagem);
    }
    // Checked before every closing, the printer itself never opened.
    EXPECT_EQ(testes, 0);
    // Even the passing fourth case leaves this false: finding the DANFE program does not count as
    // a tested printer.
    EXPECT_FALSE(v.Testada());
}

// Traced through the counter: the failing probe makes it 1 and leaves Testada false, the answering
// one makes it 2 and sets Testada, and the third check returns without probing, so it stays at 2.
TEST(VerificacaoImpressoraTest, PrinterIsOpenedUntilItAnswersOnce)
{
    salecore::TVerificacaoImpressora v;
    salecore::TImpressoraFechamento i;
    i.tipoComunicacao = 1;
    int testes = 0;
    bool responde = false;
    // The probe fails by throwing a plain runtime_error. The check must turn it into an
    // EValidationError with the operator's message, and the text "porta fechada" must not show in
    // it.
    v.testarImpressora = [&](const core::IBundlePtr&) {
        ++testes;
        if (!responde)
            throw std::runtime_error("porta fechada");
        return true;
    };
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { v.VerificarImpressora(i); })), "Erro de comunicação com a impressora. Verifique os cabos");
    EXPECT_FALSE(v.Testada());
    responde = true;
    v.VerificarImpressora(i);
    v.VerificarImpressora(i);
    EXPECT_EQ(testes, 2);
    EXPECT_TRUE(v.Testada());
}

class VendedorFechamentoTest : public ServicosEstoqueFixture
{
protected:
    // Each test calls this first. Seller 7 is the one seller added here, which is why 8 serves as
    // the unknown code in the tests below.
    void Abrir(bool exigir)
    {
        Empresa(QStringLiteral("EXIGIR_VENDEDOR_CX_STAND_ALONE"), exigir ? QStringLiteral("'T'") : QStringLiteral("'F'"));
        Exec(QStringLiteral("insert into VENDEDORES (ACODVENDEDOR, ANOME, ACODEMPRESA) values (7, 'MARIA', '01')"));
        Confirmar();
    }
};

PDV_DB_BACKENDS(VendedorFechamentoTest);

TEST_P(VendedorFechamentoTest, SellerMustExistAndShowsItsName)
{
    Abrir(false);
    salecore::TDadosVenda d;
    QStringList nomes;
    auto mostrar = [&](const QString& nome) { nomes << nome; };
    // The refused code must leave the sale without a seller, and the callback must not run: the
    // list of names compared at the end has no entry for it.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { salecore::SetVendedor(d, Variant(8), mostrar); })), "Vendedor não cadastrado");
    EXPECT_TRUE(d.vendedorId.isNull());
    salecore::SetVendedor(d, Variant(7), mostrar);
    EXPECT_EQ(d.vendedorId.toInt(), 7);
    // A null code is accepted and clears the seller. It shows no name, so the list still holds the
    // single MARIA from code 7.
    salecore::SetVendedor(d, Variant::null(), mostrar);
    EXPECT_TRUE(d.vendedorId.isNull());
    EXPECT_EQ(nomes, QStringList({"MARIA"}));
}

TEST_P(VendedorFechamentoTest, StandAloneTillRequiresASeller)
{
    Abrir(true);
    salecore::TDadosVenda d;
    int escolhas = 0;
    // The callback stands for the operator's choice. Here it runs once but leaves the sale without
    // a seller, and only then is the closing refused.
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { salecore::ExigirVendedor(d, [&] { ++escolhas; }); })),
              "O vendedor não foi informado ou é inválido. Verifique e tente novamente");
    // The callback writes into the same sale that was passed in, so the seller must be read again
    // after it returns. True tells that a seller was asked for and obtained.
    EXPECT_TRUE(salecore::ExigirVendedor(d, [&] {
        ++escolhas;
        d.vendedorId = Variant(7);
    }));
    EXPECT_EQ(escolhas, 2);
    // An order brings its own seller: nothing is asked.
    d.vendedorId = Variant::null();
    d.pedidoId = Variant(40);
    // False means nothing had to be asked, not a refusal, which comes as an exception. The sale
    // still has no seller at this point.
    EXPECT_FALSE(salecore::ExigirVendedor(d, [&] { ++escolhas; }));
    EXPECT_EQ(escolhas, 2);
}

TEST_P(VendedorFechamentoTest, NotRequiredWhenTheCompanyDoesNotAsk)
{
    Abrir(false);
    salecore::TDadosVenda d;
    int escolhas = 0;
    EXPECT_FALSE(salecore::ExigirVendedor(d, [&] { ++escolhas; }));
    EXPECT_EQ(escolhas, 0);
}

} // namespace
