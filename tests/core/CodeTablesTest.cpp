// Domain code tables and the program-wide shared variables.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/CodeTables.h"
#include "core/VarConst.h"

using namespace core;

namespace {

using CodeFn = QString (*)();

// Runs f and turns its outcome into text, so one EXPECT_EQ checks both the exception type and its
// message. E needs a message() that returns a QString. Something thrown that is neither E nor a
// std::exception passes through to the test runner.
template <typename E, typename F>
std::string MessageOf(F&& f)
{
    // E is caught first so that its own message() is used. In the other order, an E derived from
    // std::exception would be reported as "other exception".
    try {
        f();
    } catch (const E& e) {
        return e.message().toStdString();
    } catch (const std::exception& e) {
        return std::string("<other exception: ") + e.what() + ">";
    }
    // Reached when f returns normally. The marker matches no expected message, so a missing throw
    // shows up as a readable mismatch.
    return "<no exception>";
}

// toStdString() yields UTF-8, so accented results compare byte for byte with the narrow literals
// in the tables, and failures print as text.
std::string S(const QString& s) { return s.toStdString(); }

// ---- TTiposProduto ----

struct ProdutoRow
{
    CodeFn accessor;
    // Zero-based position of the code, which must be the same in Codigos() and for
    // GetDescricaoPorIndice().
    int index;
    const char* code;
    const char* description;
};

// Rows must keep the order of the code string: the letters follow the eight digits, so "S" is 8,
// "A" is 9 and "P" is 10. A new code needs a row here, a longer string in the test below and a new
// upper bound in the range test.
const ProdutoRow kTiposProduto[] = {
    {&TTiposProduto::MercadoriaRevenda, 0, "1", "Mercadoria para Revenda"},
    {&TTiposProduto::ServicoComICMS, 1, "2", "Serviço c/ incidência de ICMS"},
    {&TTiposProduto::ServicoSemICMS, 2, "3", "Serviço s/ incidência de ICMS"},
    {&TTiposProduto::UsoConsumo, 3, "4", "Material de Uso e Consumo"},
    {&TTiposProduto::AtivoImobilizado, 4, "5", "Ativo Imobilizado"},
    {&TTiposProduto::Outros, 5, "6", "Outros"},
    {&TTiposProduto::MercadoriaComIPI, 6, "7", "Mercadoria c/ incidência de IPI"},
    {&TTiposProduto::MercadoriaInformatica, 7, "8", "Mercadoria de Informática"},
    {&TTiposProduto::SemiAcabado, 8, "S", "Produto semi-acabado"},
    {&TTiposProduto::ProdutoAcabado, 9, "A", "Produto Acabado"},
    {&TTiposProduto::MateriaPrima, 10, "P", "Matéria-Prima"},
};

// Checks each row in both directions: accessor to code, position to code, code to description and
// position to description. A reordering of just one of the lists therefore fails, even when its
// contents are unchanged.
TEST(CodeTablesTiposProduto, EveryCodeIndexAndDescription)
{
    EXPECT_EQ(S(TTiposProduto::Codigos()), "12345678SAP");
    // Catches a description added without a row here, which the loop alone would not notice.
    ASSERT_EQ(TTiposProduto::Descricoes().size(), std::size(kTiposProduto));
    for (const ProdutoRow& row : kTiposProduto) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(S(row.accessor()), row.code);
        // Codes are one character each, so at() yields a single character that is wrapped in a
        // QString for comparison. Index 8 of "12345678SAP" gives "S".
        EXPECT_EQ(S(QString(TTiposProduto::Codigos().at(row.index))), row.code);
        EXPECT_EQ(S(TTiposProduto::GetDescricao(QString::fromUtf8(row.code))), row.description);
        EXPECT_EQ(S(TTiposProduto::GetDescricaoPorIndice(row.index)), row.description);
    }
}

// The remaining entries cover the other near misses: "s" differs only in case, "1 " and " 1" carry
// a blank, and "0" and "9" border the digits in use. The empty text matters because a plain
// substring search finds it at position 0 and would take it for the first code.
TEST(CodeTablesTiposProduto, UnknownOrPartialCodesAreRejected)
{
    // Whole codes only: "12" and "8S" are not codes even though they occur in the code string.
    for (const char* code : {"Z", "", "9", "12", "8S", "s", "1 ", " 1", "0"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(MessageOf<EValidationError>([&] { TTiposProduto::GetDescricao(QString::fromUtf8(code)); }),
                  "Tipo Produto inexistente");
    }
}

TEST(CodeTablesTiposProduto, IndexOutOfRange)
{
    // -1 and 11 sit right beside the valid range 0..10, where an off-by-one in the bounds check
    // would show.
    for (int index : {-1, 11, 100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(MessageOf<EValidationError>([&] { TTiposProduto::GetDescricaoPorIndice(index); }),
                  "TiposProduto: Indice fora da faixa (0..10): ");
    }
}

// ---- TStatusDocFiscal ----

struct StatusRow
{
    // Null marks a code that is checked through the lists alone; the test must look at this before
    // calling it.
    CodeFn accessor; // null: no accessor
    int index;
    const char* code;
    const char* description;
};

// The order matches "ETCMVAXDSP", so a row's index is also the offset of its letter: "X" is at 6
// and "S" at 8.
const StatusRow kStatusDocFiscal[] = {
    {&TStatusDocFiscal::Regular, 0, "E", "Regular"},
    {&TStatusDocFiscal::RegularExtemporaneo, 1, "T", "Regular Extempor."},
    {&TStatusDocFiscal::Cancelado, 2, "C", "Cancelado"},
    {&TStatusDocFiscal::CanceladoExtemporaneo, 3, "M", "Cancelado Extempor."},
    {&TStatusDocFiscal::AguardandoEnvio, 4, "V", "Ag. Envio"},
    {&TStatusDocFiscal::AguardandoAutorizacao, 5, "A", "Ag. Autorização"},
    {&TStatusDocFiscal::CanceladoNaSefaz, 6, "X", "Cancelada na SEFAZ"},
    {&TStatusDocFiscal::Denegado, 7, "D", "Denegado"},
    {nullptr, 8, "S", "Estornado"},
    {&TStatusDocFiscal::Pendente, 9, "P", "Pendente"},
};

// Descriptions are read straight from the list by position, since this test uses no lookup by
// code. What it protects is that Codigos() and Descricoes() stay parallel.
TEST(CodeTablesStatusDocFiscal, EveryCodeIndexAndDescription)
{
    EXPECT_EQ(S(TStatusDocFiscal::Codigos()), "ETCMVAXDSP");
    // ASSERT rather than EXPECT, because the loop indexes Descricoes() with at() and a shorter
    // list would be read past its end.
    ASSERT_EQ(TStatusDocFiscal::Descricoes().size(), std::size(kStatusDocFiscal));
    for (const StatusRow& row : kStatusDocFiscal) {
        SCOPED_TRACE(row.code);
        // Calling through the null pointer of the "S" row would crash the test; its code and
        // description are still compared below.
        if (row.accessor) {
            EXPECT_EQ(S(row.accessor()), row.code);
        }
        EXPECT_EQ(S(QString(TStatusDocFiscal::Codigos().at(row.index))), row.code);
        EXPECT_EQ(S(TStatusDocFiscal::Descricoes().at(row.index)), row.description);
    }
}

// ---- TModelosDocFiscal ----

struct ModeloRow
{
    CodeFn accessor; // null: no accessor
    int index;
    const char* code;
    const char* description;
    // Short label, expected to be the same whether it is looked up by code or by position.
    const char* sigla;
};

// These codes have two characters, so Codigos() is indexed here as a list of texts, not as one
// string. The order is that of the list and not a numeric one: "1B" stands at 4, between "06" and
// "21".
const ModeloRow kModelos[] = {
    {&TModelosDocFiscal::Romaneio, 0, "00", "Romaneio", "ROM"},
    {&TModelosDocFiscal::NFModelo1, 1, "01", "NF Modelo 1/1A", "NF1"},
    {&TModelosDocFiscal::NFConsumidor, 2, "02", "NF Consumidor", "NFC"},
    {nullptr, 3, "06", "Conta de Energia Elétrica", "ELE"},
    {nullptr, 4, "1B", "NFA", "NFA"},
    {nullptr, 5, "21", "Serviço de Comunicação", "COM"},
    {nullptr, 6, "22", "Serviço de Telecomunicação", "TEL"},
    {&TModelosDocFiscal::CupomFiscal, 7, "37", "Cupom Fiscal", "CF"},
    {&TModelosDocFiscal::NFe, 8, "55", "NF Eletrônica", "NFE"},
    {nullptr, 9, "57", "Conhecim. de Transp. Eletrônico", "CTE"},
    {&TModelosDocFiscal::MDFe, 10, "58", "Manifesto Eletrônico de Doc. Fiscais", "MDFE"},
    {&TModelosDocFiscal::CFe, 11, "59", "Cupom Fiscal Eletrônico CFe-MFe", "CFE"},
    {&TModelosDocFiscal::NFCe, 12, "65", "Nota Fiscal ao Consumidor Eletrônica", "NFCE"},
    {nullptr, 13, "78", "Sangria", "SNG"},
    {nullptr, 14, "79", "Suprimento", "SUP"},
    {nullptr, 15, "80", "Comp. de Crédito/Débito", "CDC"},
    {nullptr, 16, "81", "Comp. Não-Fiscal", "CNF"},
    {nullptr, 17, "82", "Comp. Não-Fiscal Cancelamento", "CNC"},
    {nullptr, 18, "83", "Relatório Gerencial", "RG"},
};

TEST(CodeTablesModelosDocFiscal, EveryCodeIndexDescriptionAndSigla)
{
    // All three lists are measured first. They are parallel, and the loop reads two of them
    // directly by index, so a missing entry has to stop the test here.
    ASSERT_EQ(TModelosDocFiscal::Codigos().size(), std::size(kModelos));
    ASSERT_EQ(TModelosDocFiscal::Descricoes().size(), std::size(kModelos));
    ASSERT_EQ(TModelosDocFiscal::Siglas().size(), std::size(kModelos));
    for (const ModeloRow& row : kModelos) {
        SCOPED_TRACE(row.code);
        if (row.accessor) {
            EXPECT_EQ(S(row.accessor()), row.code);
        }
        EXPECT_EQ(S(TModelosDocFiscal::Codigos().at(row.index)), row.code);
        EXPECT_EQ(S(TModelosDocFiscal::Descricoes().at(row.index)), row.description);
        // GetSigla() starts from the code and GetSiglaPorIndice() from the position. Expecting the
        // same text from both ties the two lookups together: "65" and 12 must each give "NFCE".
        EXPECT_EQ(S(TModelosDocFiscal::GetSigla(QString::fromUtf8(row.code))), row.sigla);
        EXPECT_EQ(S(TModelosDocFiscal::GetSiglaPorIndice(row.index)), row.sigla);
    }
}

TEST(CodeTablesModelosDocFiscal, UnknownCodesAreRejected)
{
    // Each text is close to something valid: "1b" is "1B" in the wrong case, "5" is half of "55",
    // "065" and "65 " contain "65", "NFCE" is a label instead of a code, and "84" follows the last
    // code.
    for (const char* code : {"1b", "5", "", "065", "65 ", "NFCE", "84"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(MessageOf<EValidationError>([&] { TModelosDocFiscal::GetSigla(QString::fromUtf8(code)); }),
                  "Modelo de documento inexistente");
    }
}

TEST(CodeTablesModelosDocFiscal, IndexOutOfRange)
{
    // With 19 entries the last valid index is 18, so 19 is the first one refused. The message ends
    // with the offending index.
    EXPECT_EQ(MessageOf<EValidationError>([] { TModelosDocFiscal::GetSiglaPorIndice(19); }),
              "ModelosDocFiscal: Indice fora da faixa (0..18): 19");
    EXPECT_EQ(MessageOf<EValidationError>([] { TModelosDocFiscal::GetSiglaPorIndice(-1); }),
              "ModelosDocFiscal: Indice fora da faixa (0..18): -1");
}

// ---- TTiposDocFiscal ----

struct TipoDocRow
{
    CodeFn accessor; // null: no accessor
    const char* code;
    const char* description;
};

// There is no index column: a row's place in this array is its index, so rows must stay in list
// order. Here code and position differ by one, "01" being at 0 and "10" at 9.
const TipoDocRow kTiposDocFiscal[] = {
    {&TTiposDocFiscal::Venda, "01", "Venda"},
    {&TTiposDocFiscal::Compra, "02", "Compra"},
    {nullptr, "03", "Devolução de venda"},
    {nullptr, "04", "Devolução de compra"},
    {nullptr, "05", "Transferência de saída"},
    {nullptr, "06", "Transferência de entrada"},
    {nullptr, "07", "Outras entradas"},
    {nullptr, "08", "Outras saídas"},
    {nullptr, "09", "Simples emissão"},
    {nullptr, "10", "Estorno"},
};

TEST(CodeTablesTiposDocFiscal, EveryCodeAndDescription)
{
    ASSERT_EQ(TTiposDocFiscal::Codigos().size(), std::size(kTiposDocFiscal));
    ASSERT_EQ(TTiposDocFiscal::Descricoes().size(), std::size(kTiposDocFiscal));
    // Counts by position because i is used three ways: for the row, for the code and for the
    // description.
    for (size_t i = 0; i < std::size(kTiposDocFiscal); ++i) {
        const TipoDocRow& row = kTiposDocFiscal[i];
        SCOPED_TRACE(row.code);
        if (row.accessor) {
            EXPECT_EQ(S(row.accessor()), row.code);
        }
        EXPECT_EQ(S(TTiposDocFiscal::Codigos().at(i)), row.code);
        EXPECT_EQ(S(TTiposDocFiscal::Descricoes().at(i)), row.description);
    }
}

// ---- TTiposPedidos ----

TEST(CodeTablesTiposPedidos, EveryCode)
{
    // Only the accessors are checked, so the order of these pairs carries no meaning.
    const std::pair<CodeFn, const char*> rows[] = {
        {&TTiposPedidos::PedidoCompra, "C"}, {&TTiposPedidos::DAT, "T"},
        {&TTiposPedidos::DAV, "V"},          {&TTiposPedidos::Orcamento, "O"},
        {&TTiposPedidos::OrdemServico, "S"}, {&TTiposPedidos::PreVenda, "P"},
        {&TTiposPedidos::OrcamentoService, "X"}, {&TTiposPedidos::OrdemServicoService, "R"},
    };
    for (const auto& [accessor, code] : rows)
        EXPECT_EQ(S(accessor()), code);
}

// ---- TStatusServicoRemoto ----

TEST(CodeTablesStatusServicoRemoto, EveryStateAndDescription)
{
    // The states are plain integers, so the accessor returns int and the same value is then passed
    // to GetDescricao().
    const std::tuple<int (*)(), int, const char*> rows[] = {
        {&TStatusServicoRemoto::Parado, 0, "Parado"},
        {&TStatusServicoRemoto::Inacessivel, 1, "Inacessível"},
        {&TStatusServicoRemoto::Consultando, 2, "Consultando"},
        {&TStatusServicoRemoto::Concluido, 3, "Concluído"},
    };
    for (const auto& [accessor, value, description] : rows) {
        SCOPED_TRACE(value);
        EXPECT_EQ(accessor(), value);
        EXPECT_EQ(S(TStatusServicoRemoto::GetDescricao(value)), description);
    }
}

TEST(CodeTablesStatusServicoRemoto, OutOfRangeIsAnInvalidArgument)
{
    // The values on either side of 0..3. The expected type is EInvalidArgument, unlike the
    // EValidationError of the code tables above, so callers that catch one must not count on the
    // other.
    for (int value : {-1, 4}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(MessageOf<EInvalidArgument>([&] { TStatusServicoRemoto::GetDescricao(value); }),
                  "Código de status do serviço remoto inválido");
    }
}

// ---- TTipoTabelaPrecos ----

TEST(CodeTablesTipoTabelaPrecos, IdentifiersByOrdinalAndBack)
{
    const char* names[] = {"ttpVarejoAV", "ttpVarejoAP", "ttpPrecoA",       "ttpPrecoB",
                           "ttpAtacadoAV", "ttpAtacadoAP", "ttpTransferencia"};
    // Takes every ordinal to its identifier and back. A renamed or moved enumerator breaks the
    // text, and a parser out of step with it breaks the return trip.
    for (int ordinal = 0; ordinal < 7; ++ordinal) {
        SCOPED_TRACE(ordinal);
        const auto tipo = static_cast<TTipoTabelaPrecos>(ordinal);
        EXPECT_EQ(S(TipoTabelaPrecosToString(tipo)), names[ordinal]);
        // Seeded with the last enumerator so that, for ordinals 0 to 5, a parser that returns true
        // without writing its output is noticed.
        TTipoTabelaPrecos back = TTipoTabelaPrecos::ttpTransferencia;
        ASSERT_TRUE(TryStringToTipoTabelaPrecos(QString::fromUtf8(names[ordinal]), back));
        EXPECT_EQ(back, tipo);
    }
    // Ties one enumerator to its number without going through the text functions, which the loop
    // depends on.
    EXPECT_EQ(static_cast<int>(TTipoTabelaPrecos::ttpAtacadoAP), 5);
    // 7 is one past the last enumerator; the conversion answers with an empty text instead of
    // throwing.
    EXPECT_EQ(S(TipoTabelaPrecosToString(static_cast<TTipoTabelaPrecos>(7))), "");
}

TEST(CodeTablesTipoTabelaPrecos, UnknownTextLeavesTheValue)
{
    // Matching is exact: wrong case, a trailing blank, the ordinal as text and the name without
    // its prefix are all refused.
    for (const char* text : {"", "ttpatacadoap", "ttpAtacadoAP ", "5", "AtacadoAP"}) {
        SCOPED_TRACE(text);
        // Starts at a value other than ordinal 0, so a failed parse that resets the output to the
        // first enumerator would be caught below.
        TTipoTabelaPrecos tipo = TTipoTabelaPrecos::ttpPrecoB;
        EXPECT_FALSE(TryStringToTipoTabelaPrecos(QString::fromUtf8(text), tipo));
        EXPECT_EQ(tipo, TTipoTabelaPrecos::ttpPrecoB);
    }
}

// ---- Shared variables ----

class CodeTablesVarConst : public ::testing::Test
{
protected:
    // The variables are shared by the whole process, so each test creates them afresh and releases
    // them afterwards. Without this pairing, a value set in one test would be visible in the next.
    void SetUp() override { InitVarConst(); }
    void TearDown() override { FinalizeVarConst(); }
};

TEST_F(CodeTablesVarConst, StartCreatesTheObjectsWithTheirEntries)
{
    // ASSERT guards the dereferences that follow; a null pointer would otherwise crash the run
    // instead of failing this test.
    ASSERT_TRUE(OpcoesPesquisaTitulos());
    EXPECT_TRUE(OpcoesPesquisaTitulos()->GetBoolean(QStringLiteral("ExibirAbertos")));
    EXPECT_FALSE(OpcoesPesquisaTitulos()->GetBoolean(QStringLiteral("ExibirBaixados")));
    EXPECT_FALSE(OpcoesPesquisaTitulos()->GetBoolean(QStringLiteral("ExibirCancelados")));
    // The count catches an extra entry, which the lookups by name cannot see.
    EXPECT_EQ(OpcoesPesquisaTitulos()->Count(), 3);

    ASSERT_TRUE(OpcoesPesquisaClientes());
    for (const char* name : {"ExibirClientes", "ExibirConvenios", "ExibirClientesDeCheque", "ExibirAdmCartao"})
        EXPECT_TRUE(OpcoesPesquisaClientes()->GetBoolean(QString::fromUtf8(name))) << name;
    EXPECT_EQ(OpcoesPesquisaClientes()->Count(), 4);

    ASSERT_TRUE(CatalogoPermissoes());
    EXPECT_EQ(CatalogoPermissoes()->Count(), 640);

    // The object exists but holds no entries yet, which is different from the null pointer
    // expected after FinalizeVarConst().
    ASSERT_TRUE(ConfigAplicacao());
    EXPECT_EQ(ConfigAplicacao()->Count(), 0);

    EXPECT_EQ(ModoOperacaoCaixa(), 0);
    EXPECT_FALSE(SATAtual());
    EXPECT_EQ(TipoSplash, 0);
}

TEST_F(CodeTablesVarConst, EndReleasesTheObjectsAndClearsTheTexts)
{
    SetArquivoConfigLocal(QStringLiteral("/opt/pdv/vx_config.ini"));
    SetCaminhoBanco(QStringLiteral("/dados/pdv.fdb"));
    SetPrefixoServidor(QStringLiteral("servidor:"));
    SetModoOperacaoCaixa(3);
    SetMonAttachmentId(42);
    // Prefix and path are joined with nothing in between, so the colon has to be part of the
    // stored prefix.
    EXPECT_EQ(S(PrefixoServidor() + CaminhoBanco()), "servidor:/dados/pdv.fdb");
    EXPECT_EQ(S(ArquivoConfigLocal()), "/opt/pdv/vx_config.ini");
    EXPECT_EQ(ModoOperacaoCaixa(), 3);
    EXPECT_EQ(MonAttachmentId(), 42);

    // The driver type is not ours; a deleter is enough to see the release.
    bool satReleased = false;
    // The pointer itself is null, so the check relies on the deleter running even then, as
    // std::shared_ptr does. The lambda writes to a local by reference, so the release has to
    // happen before this test returns.
    SetSATAtual(ISATPtr(nullptr, [&](sat::ISAT*) { satReleased = true; }));
    // Weak pointers watch the objects without owning them. Strong copies held here would keep the
    // objects alive, and expired() could not become true.
    std::weak_ptr<const TPermissoes> catalogo = CatalogoPermissoes();
    std::weak_ptr<IConfiguration> config = ConfigAplicacao();
    std::weak_ptr<IConfiguration> titulos = OpcoesPesquisaTitulos();
    std::weak_ptr<IConfiguration> clientes = OpcoesPesquisaClientes();

    // Called in the middle of the test so the effects can be examined; TearDown() calls it again,
    // so a second call in a row has to be harmless.
    FinalizeVarConst();

    EXPECT_TRUE(satReleased);
    EXPECT_TRUE(catalogo.expired());
    EXPECT_TRUE(config.expired());
    EXPECT_TRUE(titulos.expired());
    EXPECT_TRUE(clientes.expired());
    // After the release the accessors return null, so code that runs during shutdown must check
    // before dereferencing.
    EXPECT_FALSE(CatalogoPermissoes());
    EXPECT_FALSE(ConfigAplicacao());
    EXPECT_TRUE(ArquivoConfigLocal().isEmpty());
    EXPECT_TRUE(CaminhoBanco().isEmpty());
    EXPECT_TRUE(PrefixoServidor().isEmpty());
}

TEST_F(CodeTablesVarConst, DatabaseLocationIsSafeToReadFromWorkerThreads)
{
    // Two paths of different length and content, so a value mixed from both, or cut short, equals
    // neither.
    const QString a = QStringLiteral("/dados/a/pdv.fdb");
    const QString b = QStringLiteral("/outro/caminho/mais/longo/pdv.fdb");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString value = CaminhoBanco();
                // Empty is accepted because readers may start before the first write. Anything
                // else must be exactly one of the two paths.
                if (!value.isEmpty() && value != a && value != b)
                    ++torn;
            }
        });
    }
    // Even steps write b and odd ones a, so the value changes on every pass while the readers run.
    for (int i = 0; i < 20000; ++i)
        SetCaminhoBanco(i % 2 ? a : b);
    // Must come before the joins: the readers loop until they see it, and join() would otherwise
    // wait forever.
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
