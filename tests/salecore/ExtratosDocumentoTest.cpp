// The extracts and vouchers of a stored document on real databases, with the printing
// subsystem's builders replaced by ones that keep what they were given and answer a fixed
// text, and the till printer by one that keeps what it printed: the settings each extract
// gets, the copies, the CF-e text files, the order code, the closing's print by printer
// kind and mode, the on-account voucher and the cancellation voucher with its retry.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "nfe/ImpressaoNotas.h"
#include "printing/ExtratosVenda.h"
#include "salecore/ExtratosDocumento.h"
#include "salecore/PagamentosDocumento.h"
#include "sat/CFe.h"
#include "sat/CFeCanc.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::JsonValue;
using core::Variant;
using testutil::S;

// Row ids the tests use to reach the fixture's data. The first three are NOTAS rows told apart by
// MODELO: 65 for the NFC-e, 59 for the CF-e and 00 for the picking list. kPedido is a PEDIDOS row,
// number 123, that the NFC-e and the CF-e point to and the picking list does not.
constexpr int kNFCe = 601;
constexpr int kCFe = 602;
constexpr int kRomaneio = 603;
constexpr int kPedido = 900;

// What the stand-ins were given and printed.
struct Registro
{
    QStringList impressos;          // texts on the till printer, one per copy
    QStringList romaneiosImpressos; // texts on the picking-list printer
    QStringList documentos;         // the XML each extract was built from
    // Filled together with documentos by the extract makers, so equal indexes belong to the same
    // extract. There is one entry per extract built, not per copy printed.
    std::vector<core::IConfigurationPtr> configuracoes;
    std::vector<JsonValue> dados;   // the data document each voucher got
    // Counted down by the till printer on each failure. With 1, the first print throws and the
    // second is recorded.
    int falhas = 0;                 // prints that fail before one succeeds
};
// The registered services are free lambdas and small classes with no access to the fixture, so
// they reach the current test's record through this pointer. They read it when called and do not
// check for null. It may be null only while none of them can be called.
Registro* g_registro = nullptr;

// Ignores the settings when it makes its text, so what the tests learn about settings comes from
// the record, not from the printed text.
class ExtratoFixo : public printing::IExtrato
{
public:
    ExtratoFixo(QString texto, core::IConfigurationPtr configuracao)
        : m_texto(std::move(texto)), m_configuracao(std::move(configuracao))
    {
    }
    core::IConfigurationPtr GetConfiguracao() override { return m_configuracao; }
    void SetConfiguracao(const core::IConfigurationPtr& c) override { m_configuracao = c; }
    void GerarTexto(QString& texto) override { texto = m_texto; }

private:
    QString m_texto;
    core::IConfigurationPtr m_configuracao;
};

class ComprovanteFixo : public printing::IComprovante
{
public:
    explicit ComprovanteFixo(QString texto) : m_texto(std::move(texto)) {}
    QString GerarTexto() override { return m_texto; }

private:
    QString m_texto;
};

// A coupon and a cancellation that keep the XML they read.
class CFeLido : public sat::TCFe
{
public:
    // Keeps the raw text without parsing it and reports success, so the fixture's XML can be a
    // one-tag stub that no real coupon reader would need to accept.
    bool CarregarXml(QIODevice& stream) override
    {
        xml = QString::fromUtf8(stream.readAll());
        return true;
    }
    QString xml;
};
class CFeCancLido : public sat::TCFeCanc
{
public:
    bool CarregarXml(QIODevice& stream) override
    {
        xml = QString::fromUtf8(stream.readAll());
        return true;
    }
    QString xml;
};

class ImpressorRomaneioGravado : public printing::IImpressorExtratoRomaneio
{
public:
    void Imprimir(const QString& texto) override { g_registro->romaneiosImpressos << texto; }
};

// Wraps a fixed text as a voucher maker. When called, the maker copies the data document into the
// record, so later changes to the shared one cannot alter what a test compares. The pointer is
// dereferenced at once and must not be null.
printing::TCriadorComprovante Comprovante(const QString& texto)
{
    return [texto](printing::TDadosComprovantePtr dados) {
        g_registro->dados.push_back(*dados);
        return std::make_shared<ComprovanteFixo>(texto);
    };
}

void RegistrarTudo()
{
    // The factories ignore their argument and hand out the reading doubles. The CF-e makers below
    // depend on that: they cast the coupon back to these classes to get the XML.
    core::RegistrarServico(sat::kFabricaCFe, [](const QString&) { return std::make_unique<CFeLido>(); });
    core::RegistrarServico(sat::kFabricaCFeCanc, [](const QString&) { return std::make_unique<CFeCancLido>(); });
    core::RegistrarServico(printing::kCriadorExtratoNFCeVenda, [](const QString& xml, const core::IConfigurationPtr& c) {
        g_registro->documentos << xml;
        g_registro->configuracoes.push_back(c);
        return std::make_shared<ExtratoFixo>(QStringLiteral("<NFCE>"), c);
    });
    core::RegistrarServico(printing::kCriadorExtratoCFeVenda, [](const sat::TCFe& cfe, const core::IConfigurationPtr& c) {
        // A reference cast throws std::bad_cast if the coupon did not come from the factory above,
        // so another source of the coupon fails the test instead of recording a wrong text.
        g_registro->documentos << dynamic_cast<const CFeLido&>(cfe).xml;
        g_registro->configuracoes.push_back(c);
        return std::make_shared<ExtratoFixo>(QStringLiteral("<VENDA>"), c);
    });
    core::RegistrarServico(printing::kCriadorExtratoCFeCancelamento, [](const sat::TCFeCanc& canc, const core::IConfigurationPtr& c) {
        g_registro->documentos << dynamic_cast<const CFeCancLido&>(canc).xml;
        g_registro->configuracoes.push_back(c);
        return std::make_shared<ExtratoFixo>(QStringLiteral("<CANC>"), c);
    });
    core::RegistrarServico(printing::kCriadorComprovanteCancelamentoCupom, Comprovante(QStringLiteral("<CANC NFCE>")));
    core::RegistrarServico(printing::kCriadorComprovanteCancelamentoRomaneio, Comprovante(QStringLiteral("<CANC ROMANEIO>")));
    core::RegistrarServico(printing::kCriadorComprovanteFiado, Comprovante(QStringLiteral("<FIADO>")));
    core::RegistrarServico(printing::kCriadorExtratoRomaneioVenda, Comprovante(QStringLiteral("<ROMANEIO>")));
    core::RegistrarServico(printing::kCriadorImpressorExtratoRomaneio, [] { return std::make_shared<ImpressorRomaneioGravado>(); });
    core::RegistrarServico(printing::kImpressoraCaixa, [](const core::IBundlePtr&, const QString& texto) {
        // The failure comes before the text is recorded, so impressos holds successful prints only
        // and a test can count failures and copies separately.
        if (g_registro->falhas > 0) {
            --g_registro->falhas;
            throw core::EOperationError(QStringLiteral("Impressora sem papel"));
        }
        g_registro->impressos << texto;
    });
}

// Also drops the DANFE, JSON export and PDF services, which RegistrarTudo does not add. Single
// tests register those with lambdas that hold references to their own locals, so they must not
// outlive the test. It runs with some names not registered, and twice in the test without
// builders, so removing an absent service has to stay harmless.
void RemoverTudo()
{
    core::RemoverServico(sat::kFabricaCFe);
    core::RemoverServico(sat::kFabricaCFeCanc);
    core::RemoverServico(printing::kCriadorExtratoNFCeVenda);
    core::RemoverServico(printing::kCriadorExtratoCFeVenda);
    core::RemoverServico(printing::kCriadorExtratoCFeCancelamento);
    core::RemoverServico(printing::kCriadorComprovanteCancelamentoCupom);
    core::RemoverServico(printing::kCriadorComprovanteCancelamentoRomaneio);
    core::RemoverServico(printing::kCriadorComprovanteFiado);
    core::RemoverServico(printing::kCriadorExtratoRomaneioVenda);
    core::RemoverServico(printing::kCriadorImpressorExtratoRomaneio);
    core::RemoverServico(printing::kImpressoraCaixa);
    core::RemoverServico(nfe::kImpressorDANFE);
    core::RemoverServico(nfe::kExportadorJsonNota);
    core::RemoverServico(salecore::kImpressaoCFePdf);
}

// "key=value" per entry, in name order.
QString Chaves(const core::IConfigurationPtr& c)
{
    QStringList linhas;
    for (int i = 0; i < c->Count(); ++i)
        linhas << c->GetName(i) + u'=' + c->GetStringDef(c->GetName(i), QString());
    // Sorting makes the comparison independent of the order in which the settings were written.
    linhas.sort();
    return linhas.join(u'\n');
}

QString Indice(const QStringList& l, int i)
{
    return i < l.size() ? l[i] : QStringLiteral("<nenhum>");
}

// A till that only tells its number and session.
class CaixaNumerado : public salecore::ICaixaMovimentosVenda
{
public:
    // Till 4 and session 77 differ from the station number 2 and from the session 0 used without a
    // till, so a voucher shows which source its numbers came from.
    int NumeroCaixa() override { return 4; }
    Variant SessaoId() override { return Variant(77); }
    // The two movement calls record nothing and answer 0. The tests here use the till only for its
    // number and session.
    int LancarEntrada(const QString&, const records::TCodigoPagamento&, const salecore::TVinculosMovimento&, int,
                      const core::DateTime&, double, const QString&) override
    {
        return 0;
    }
    int LancarSaida(const QString&, const records::TCodigoPagamento&, const salecore::TVinculosMovimento&, int, const core::DateTime&,
                    double, const QString&) override
    {
        return 0;
    }
    void AtualizarValorEmCaixa(const records::TCodigoPagamento&, double) override {}
};

} // namespace

// Each test starts with the same company, user, two customers, order and three documents, and with
// the recording services in place. Tests that need another situation change the rows or the
// station's settings themselves, usually between two calls, and empty the record in between.
class ExtratosDocumentoTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        // Station number 2 is what a voucher shows as its till when the caller passes none.
        // Printer type 2 is the one that writes to a file.
        AddSettings("[Estacao]\r\nID=2\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\n");
        StartGlobal();
        // Several values are chosen for an edge. The NFC-e has blanks around the consumer's name,
        // no state and a total of 150.456, to show trimming, the company's state as fallback and
        // rounding. Customer 8 has an NF-e address made only of blanks. The picking list has
        // neither customer nor order. Changing one of these changes the expected texts below.
        ExecCommittedAll({
            "insert into CADEMP (ACODEMP, ARAZAOSOCIAL, ANOMEFANTASIA, ACGC, ACGF, IM, AENDERECO, NNUMERO, ABAIRRO, "
            "ACIDADE, AUF) values ('01', 'LOJA LTDA', 'LOJA', '12345678000199', '0601', '77', 'RUA A', 10, 'CENTRO', "
            "'RECIFE', 'PE')",
            "insert into TABPARAM (ACODEMPRESA) values ('01')",
            "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (5, 'OPERADOR', '01', 'U')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AEMAIL, EMAIL_NFE) values (7, '01', 'MARIA', "
            "'maria@casa.br', 'nfe@maria.br')",
            "insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, AEMAIL, EMAIL_NFE) values (8, '01', 'JOSE', "
            "'jose@casa.br', '  ')",
            QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, CLIENTE_ID, NOMECLIENTE) values "
                           "(%1, '01', 123, 'V', 7, 'MARIA DO PEDIDO')")
                .arg(kPedido),
            QStringLiteral("insert into NOTAS (ID, DOCUMENTO, MODELO, SERIE, TIPO, ESPECIE, ACODCLIENTE, ANOMECLIENTE, "
                           "ACGC, AENDERECO, NNUMERO, ABAIRRO, ACIDADE, AUF, DVENDA, VALOR_CONTABIL, CHAVE_ACESSO, "
                           "NUM_PROTOCOLO_CANC, DATAHORA_CANC, NFE_XML, AUT_XML, ACODEMPRESA, PEDIDO_ID) values "
                           "(%1, '000000777', '65', '001', 'S', 'C', 7, '  MARIA  ', '11122233344', 'RUA B', 45, "
                           "'BOA VISTA', 'OLINDA', null, '2026-03-09 10:30:00', 150.456, '2626', '9990', "
                           "'2026-03-09 11:00:00', '<NFe>venda</NFe>', '<protNFe>ok</protNFe>', '01', %2)")
                .arg(kNFCe)
                .arg(kPedido),
            QStringLiteral("insert into NOTAS (ID, DOCUMENTO, MODELO, SERIE, TIPO, ESPECIE, NUMERO_SERIE_ECF, "
                           "ACODCLIENTE, ANOMECLIENTE, NFE_XML, CANC_XML, ACODEMPRESA, PEDIDO_ID) values "
                           "(%1, '000321', '59', '001', 'S', 'C', '900123', 7, 'MARIA', '<CFe>venda</CFe>', "
                           "'<CFe>cancelado</CFe>', '01', %2)")
                .arg(kCFe)
                .arg(kPedido),
            QStringLiteral("insert into NOTAS (ID, DOCUMENTO, MODELO, SERIE, TIPO, ESPECIE, ANOMECLIENTE, "
                           "VALOR_CONTABIL, ACODEMPRESA) values (%1, 'R00042', '00', '', 'S', 'R', 'BALCAO', 20.5, "
                           "'01')")
                .arg(kRomaneio),
        });
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        // User 5 is the CodUsuario and NomeUsuario the vouchers must show. If the user is not
        // found, the fatal assertion leaves SetUp here and the test body does not run. TearDown
        // still does, with no service registered and the pointer null.
        ASSERT_TRUE(usuarios->Localizar(Variant(5)));
        // Points at the member itself, so emptying the record with an assignment in a test keeps
        // the pointer valid.
        g_registro = &m_registro;
        RegistrarTudo();
    }

    // The services go before the pointer is cleared, so no registered lambda is left that would
    // dereference null. The base fixture is torn down last, after the user object is freed.
    void TearDown() override
    {
        RemoverTudo();
        g_registro = nullptr;
        data::FreeUsuarios();
        CommerceFixture::TearDown();
    }

    // The argument is the text of an SQL set list, pasted in as it is. The configuration object
    // was created in SetUp, before this update, so it is reloaded to take the new values.
    void Parametros(const QString& atribuicoes)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set %1 where ACODEMPRESA = '01'").arg(atribuicoes));
        data::Config().Recarregar();
    }

    static data::TLocalConfig& Estacao() { return *data::LocalConfig(); }

    // The extract files written in the program folder.
    static QStringList ArquivosTxt()
    {
        // Only .txt files are listed, so the .prn file of a file printer does not count. The tests
        // compare totals and rely on the folder having no other .txt file when they start.
        return QDir(QDir::cleanPath(qEnvironmentVariable("PDV_HOME")))
            .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    }

    template <typename F>
    static std::string Erro(F&& f)
    {
        return S(MensagemDe<core::Exception>(std::forward<F>(f)));
    }

    // Google Test makes a new fixture object for each test, so the record starts empty. Assigning
    // an empty one within a test also sets falhas back to 0, which is why falhas is set after the
    // reset and not before.
    Registro m_registro;
};

// Copies: every extract goes out as many times as the till printer's copies.
TEST_P(ExtratosDocumentoTest, CopiasImprimemOExtratoVariasVezes)
{
    Estacao().ImpressoraCaixa().SetQtdeVias(2);
    salecore::ImprimirExtratoNFCe(kNFCe);
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<NFCE>"), QStringLiteral("<NFCE>")}));
    // Two copies printed but one document recorded: the extract is built once and only the
    // printing is repeated.
    ASSERT_EQ(m_registro.documentos.size(), 1);
    // The authorised document: the stored XML and its protocol inside nfeProc.
    EXPECT_TRUE(m_registro.documentos[0].contains(QStringLiteral("<NFe>venda</NFe><protNFe>ok</protNFe></nfeProc>")))
        << S(m_registro.documentos[0]);

    m_registro.impressos.clear();
    // Only impressos was emptied. The other lists still hold the NFC-e's entries, so nothing after
    // this may count them from zero.
    salecore::ReimprimirCupom(kCFe);
    // The copies are grouped by extract: both of the sale, then both of the cancellation, not one
    // pair after the other.
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<VENDA>"), QStringLiteral("<VENDA>"),
                                                 QStringLiteral("<CANC>"), QStringLiteral("<CANC>")}));
}

// Without a printer of the test's own the extract goes to the station's till printer: here
// a printer of type file, each copy appended to "ImpressoraCaixa.prn" in the program folder.
TEST_P(ExtratosDocumentoTest, ImpressoraDaEstacao)
{
    // With this service gone the sale core takes its own way to the station's printer, which the
    // other tests bypass.
    core::RemoverServico(printing::kImpressoraCaixa);
    // Replaces the maker from SetUp with one whose text has no formatting marks, so it can be
    // searched for in the bytes sent to the printer.
    core::RegistrarServico(printing::kCriadorExtratoNFCeVenda, [](const QString&, const core::IConfigurationPtr& c) {
        return std::make_shared<ExtratoFixo>(QStringLiteral("EXTRATO 42"), c);
    });
    Estacao().ImpressoraCaixa().SetQtdeVias(2);
    salecore::ImprimirExtratoNFCe(kNFCe);
    QFile prn(QDir(qEnvironmentVariable("PDV_HOME")).filePath(QStringLiteral("ImpressoraCaixa.prn")));
    ASSERT_TRUE(prn.open(QIODevice::ReadOnly));
    // Counting occurrences instead of comparing the whole file leaves room for the control bytes
    // the printer code may write around the text.
    EXPECT_EQ(prn.readAll().count("EXTRATO 42"), 2);

    // A serial printer without its port: the message names the setting, nothing is built.
    Estacao().ImpressoraCaixa().SetTipoComunicacao(0);
    // Type 0 is the serial kind. The settings added in SetUp give the printer a type but no port,
    // so this is enough to provoke the error.
    EXPECT_EQ(Erro([] { salecore::ImprimirExtratoNFCe(kNFCe); }),
              "A porta serial da impressora não foi informada (configuração ImpressoraCaixa.Porta do vx_config.ini)");
}

// The settings each kind of extract gets: the defaults, and the station's own values.
TEST_P(ExtratosDocumentoTest, ChavesDasConfiguracoesDoExtrato)
{
    struct Caso
    {
        salecore::TTipoExtrato tipo;
        bool estacaoPropria;
        // The complete list of settings in name order, as Chaves returns it. An unexpected extra
        // setting fails the comparison just as a missing one does.
        const char* esperado;
    };
    // The rows with the station's own values must stay last. What they write to the station's
    // settings is not undone within the loop, so a default row placed after them would read 24, 8
    // and 3 instead of 18, 5 and 1. The barcode setting differs by kind: one name for the sale,
    // another for the cancellation, none for the NFC-e.
    const Caso casos[] = {
        {salecore::TTipoExtrato::NFCeVenda, false,
         "extrato.impressao.ativar_guilhotina=True\nextrato.impressao.espacamento_entre_linhas=18\n"
         "extrato.impressao.imprimir_cabecalho=True\nextrato.impressao.qtde_linhas_avancar=5\n"
         "extrato.impressao.qtde_vias=1"},
        {salecore::TTipoExtrato::CFeVenda, false,
         "extrato.impressao.ativar_guilhotina=True\nextrato.impressao.espacamento_entre_linhas=18\n"
         "extrato.impressao.imprimir_cabecalho=True\nextrato.impressao.imprimir_code128_venda=True\n"
         "extrato.impressao.qtde_linhas_avancar=5\nextrato.impressao.qtde_vias=1"},
        {salecore::TTipoExtrato::CFeCancelamento, false,
         "extrato.impressao.ativar_guilhotina=True\nextrato.impressao.espacamento_entre_linhas=18\n"
         "extrato.impressao.imprimir_cabecalho=True\nextrato.impressao.imprimir_code128_canc=True\n"
         "extrato.impressao.qtde_linhas_avancar=5\nextrato.impressao.qtde_vias=1"},
        {salecore::TTipoExtrato::CFeVenda, true,
         "extrato.impressao.ativar_guilhotina=False\nextrato.impressao.espacamento_entre_linhas=24\n"
         "extrato.impressao.imprimir_cabecalho=False\nextrato.impressao.imprimir_code128_venda=False\n"
         "extrato.impressao.qtde_linhas_avancar=8\nextrato.impressao.qtde_vias=3"},
        {salecore::TTipoExtrato::CFeCancelamento, true,
         "extrato.impressao.ativar_guilhotina=False\nextrato.impressao.espacamento_entre_linhas=24\n"
         "extrato.impressao.imprimir_cabecalho=False\nextrato.impressao.imprimir_code128_canc=False\n"
         "extrato.impressao.qtde_linhas_avancar=8\nextrato.impressao.qtde_vias=3"},
    };
    for (const Caso& c : casos) {
        if (c.estacaoPropria) {
            Estacao().ImpressoraCaixa().SetAtivarGuilhotina(false);
            Estacao().ImpressoraCaixa().SetQtdeLinhasAvancar(8);
            Estacao().ImpressoraCaixa().SetQtdeVias(3);
            Estacao().WriteInteger(QStringLiteral("Extrato.Espacamento_Entre_Linhas"), 24);
            Estacao().WriteBool(QStringLiteral("Extrato.Imprimir_Cabecalho"), false);
            Estacao().WriteBool(QStringLiteral("Extrato.Imprimir_Code128_Venda"), false);
            Estacao().WriteBool(QStringLiteral("Extrato.Imprimir_Code128_Canc"), false);
        }
        // An order code is passed in all rows and no expected list contains it. The fixture's
        // parameters do not turn on the WMS check, so the code has to be left out.
        EXPECT_EQ(S(Chaves(salecore::ConfiguracaoExtrato(c.tipo, QStringLiteral("DAV0000000123")))), c.esperado)
            << static_cast<int>(c.tipo) << " estação própria " << c.estacaoPropria;
    }
}

// With the WMS goods check the sale extracts carry the order code; the cancellation never.
TEST_P(ExtratosDocumentoTest, CodigoDoPedidoComConferenciaWms)
{
    // Both parameters are needed. The second half of the test turns only the goods check off.
    Parametros(QStringLiteral("TEM_INTEGRACAO_WMS = 'T', TEM_CONFERENCIA_MERCADORIAS_WMS = 'T'"));
    salecore::ImprimirExtratoNFCe(kNFCe);
    salecore::ReimprimirCupom(kCFe);
    // Three extracts from two calls: the NFC-e's, then the sale and the cancellation of the CF-e,
    // in that order. Index 2 is therefore the cancellation.
    ASSERT_EQ(m_registro.configuracoes.size(), 3u);
    // The fixture's order has type V and number 123, which gives the prefix DAV and the number
    // filled with zeros to ten digits.
    EXPECT_EQ(S(m_registro.configuracoes[0]->GetStringDef(QStringLiteral("num_pedido_wms"), QStringLiteral("<sem>"))),
              "DAV0000000123");
    EXPECT_EQ(S(m_registro.configuracoes[1]->GetStringDef(QStringLiteral("num_pedido_wms"), QStringLiteral("<sem>"))),
              "DAV0000000123");
    EXPECT_FALSE(m_registro.configuracoes[2]->Contains(QStringLiteral("num_pedido_wms")));

    // Only the goods check together with the integration counts.
    m_registro.configuracoes.clear();
    Parametros(QStringLiteral("TEM_INTEGRACAO_WMS = 'T', TEM_CONFERENCIA_MERCADORIAS_WMS = 'F'"));
    salecore::ImprimirExtratoNFCe(kNFCe);
    // The list was emptied before, so index 0 is the extract printed with the new parameters.
    ASSERT_EQ(m_registro.configuracoes.size(), 1u);
    EXPECT_FALSE(m_registro.configuracoes[0]->Contains(QStringLiteral("num_pedido_wms")));
}

// The order code by the order's type; none without an order.
TEST_P(ExtratosDocumentoTest, DescricaoDoPedidoPorTipo)
{
    // The same order number 123 under each type. Only the prefix changes and the number keeps its
    // ten digits; type O has no prefix at all.
    const std::pair<const char*, const char*> casos[] = {
        {"P", "PV0000000123"}, {"V", "DAV0000000123"}, {"S", "DAVOS0000000123"}, {"R", "OS0000000123"},
        {"O", "0000000123"},
    };
    for (const auto& [tipo, esperado] : casos) {
        // The type is changed on the order row while the lookup starts from the NFC-e's id, so
        // each round also goes through the document's link to its order.
        ExecCommitted(QStringLiteral("update PEDIDOS set TIPO = '%1' where ID = %2").arg(QLatin1String(tipo)).arg(kPedido));
        EXPECT_EQ(S(salecore::DescricaoPedidoDoCupom(kNFCe)), esperado) << tipo;
    }
    // A document without an order and an id that does not exist both give an empty text, not an
    // error. The reprint below does raise an error for an unknown id.
    EXPECT_EQ(S(salecore::DescricaoPedidoDoCupom(kRomaneio)), "");
    EXPECT_EQ(S(salecore::DescricaoPedidoDoCupom(999999)), "");
}

// A cancelled CF-e reprinted: the sale extract from the document's XML, then the
// cancellation extract from the cancellation's XML.
TEST_P(ExtratosDocumentoTest, ReimpressaoDeCFeCanceladoImprimeVendaECancelamento)
{
    salecore::ReimprimirCupom(kCFe);
    // The recorded XML shows that each extract was built from its own column, NFE_XML for the sale
    // and CANC_XML for the cancellation.
    EXPECT_EQ(m_registro.documentos,
              QStringList({QStringLiteral("<CFe>venda</CFe>"), QStringLiteral("<CFe>cancelado</CFe>")}));
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<VENDA>"), QStringLiteral("<CANC>")}));

    // Not cancelled: only the sale.
    m_registro = {};
    // Nothing else in the row changes, so the presence of the cancellation XML is what makes the
    // reprint add the second extract.
    ExecCommitted(QStringLiteral("update NOTAS set CANC_XML = null where ID = %1").arg(kCFe));
    salecore::ReimprimirCupom(kCFe);
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<VENDA>")}));

    EXPECT_EQ(Erro([] { salecore::ReimprimirCupom(999999); }), "Erro: O cupom fiscal não foi localizado");
}

// "CFe.impressao_txt": each extract goes to a file of its own, nothing is printed, and a
// second reprint does not overwrite the first one's files.
TEST_P(ExtratosDocumentoTest, ImpressaoEmArquivoTexto)
{
    Estacao().WriteBool(QStringLiteral("CFe.impressao_txt"), true);
    // Two copies are set to show that they do not apply to files. The reprint below leaves two
    // files, one per extract, where two copies of each would have made four.
    Estacao().ImpressoraCaixa().SetQtdeVias(2);
    salecore::ReimprimirCupom(kCFe);
    EXPECT_TRUE(m_registro.impressos.isEmpty());
    const QStringList todos = ArquivosTxt();
    ASSERT_EQ(todos.size(), 2) << S(todos.join(u' '));
    // The filter looks for a substring, and the underscore keeps the two names apart: the
    // cancellation's file has no underscore right after CFe. If a file is missing, value(0) gives
    // an empty name and the pattern check fails, with no access out of range.
    const QStringList arquivos = {todos.filter(QStringLiteral("CFe_")).value(0),
                                  todos.filter(QStringLiteral("CFeCanc_")).value(0)};
    const QRegularExpression venda(QStringLiteral("^CFe_\\d{17}\\.txt$"));
    const QRegularExpression canc(QStringLiteral("^CFeCanc_\\d{17}\\.txt$"));
    EXPECT_TRUE(venda.match(arquivos[0]).hasMatch()) << S(arquivos[0]);
    EXPECT_TRUE(canc.match(arquivos[1]).hasMatch()) << S(arquivos[1]);
    // The stamp carries the year.
    EXPECT_EQ(arquivos[0].mid(8, 4), QString::number(QDate::currentDate().year()));
    // A file that cannot be opened gives a marker text, so the comparison fails with a readable
    // value.
    const auto conteudo = [](const QString& nome) {
        QFile f(QDir(qEnvironmentVariable("PDV_HOME")).filePath(nome));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<ilegível>");
    };
    EXPECT_EQ(S(conteudo(arquivos[0])), "<VENDA>");
    EXPECT_EQ(S(conteudo(arquivos[1])), "<CANC>");

    // The calls may follow each other within the same second, so the names have to differ by more
    // than the time in seconds.
    salecore::ReimprimirCupom(kCFe);
    salecore::ImprimirExtratoCFe(QStringLiteral("<CFe>outro</CFe>"), QString(), QString());
    // Two files from the first reprint, two from the second and one from the direct call make
    // five.
    EXPECT_EQ(ArquivosTxt().size(), 5) << S(ArquivosTxt().join(u' '));
    EXPECT_TRUE(m_registro.impressos.isEmpty());
}

// The closing's print by the coupon printer's kind and the operation mode.
TEST_P(ExtratosDocumentoTest, ImprimirCupomPorTipoDeImpressoraEModo)
{
    // The lists below are captured by reference by the services registered here. TearDown removes
    // those services, so no later test can call them with the lists gone.
    std::vector<nfe::TImpressaoDANFE> danfes;
    core::RegistrarServico(nfe::kImpressorDANFE, [&](const nfe::TImpressaoDANFE& d) { danfes.push_back(d); });
    QStringList pdfs;
    core::RegistrarServico(salecore::kImpressaoCFePdf, [&](const QString& chave) { pdfs << chave; });
    QList<int> exportados;
    // Records the id it was asked for and answers a fixed JSON text, which must come out unchanged
    // as the data document of the picking-list extract.
    core::RegistrarServico(nfe::kExportadorJsonNota, [&](int id) {
        exportados << id;
        return QStringLiteral("{\"documento\":\"R00042\"}");
    });
    // The fixture stores the CF-e without an access key, and the PDF service receives nothing but
    // that key.
    ExecCommitted(QStringLiteral("update NOTAS set CHAVE_ACESSO = 'CFE3526' where ID = %1").arg(kCFe));

    // Mode 0: the picking-list extract from the exported receipt data, whatever the printer.
    Estacao().ImpressoraCupomCaixa().SetTipoComunicacao(3);
    // Printer type 3 would lead to the DANFE, but mode 0 is decided first. The id goes to the
    // exporter, its JSON to the extract's maker, and the text to the picking-list printer instead
    // of the till printer.
    salecore::ImprimirCupom(kRomaneio, 0, 7);
    EXPECT_EQ(exportados, QList<int>({kRomaneio}));
    ASSERT_EQ(m_registro.dados.size(), 1u);
    EXPECT_EQ(S(m_registro.dados[0].ToJson()), "{\"documento\":\"R00042\"}");
    EXPECT_EQ(m_registro.romaneiosImpressos, QStringList({QStringLiteral("<ROMANEIO>")}));
    EXPECT_TRUE(danfes.empty());

    // 3: the DANFE, with the station's DANFE settings and the customer's NF-e address first.
    Estacao().WriteInteger(QStringLiteral("Miscelaneas.QtdeCopias_DANFE"), 2);
    Estacao().WriteBool(QStringLiteral("Miscelaneas.PreVisualizarDANFE"), false);
    // Mode 3 is the NFC-e mode, so now the printer type decides.
    salecore::ImprimirCupom(kNFCe, 3, 7);
    ASSERT_EQ(danfes.size(), 1u);
    EXPECT_EQ(danfes[0].notaId, kNFCe);
    EXPECT_TRUE(danfes[0].enviarEmail);
    EXPECT_EQ(danfes[0].copias, 2);
    EXPECT_FALSE(danfes[0].visualizar);
    EXPECT_EQ(S(danfes[0].email), "nfe@maria.br");
    EXPECT_EQ(S(danfes[0].impressora), "selecionar");
    // A blank NF-e address gives the general one; no customer, none.
    ExecCommitted(QStringLiteral("update NOTAS set ACODCLIENTE = 8 where ID = %1").arg(kNFCe));
    // Customer 8's NF-e address is two blanks. It has to count as empty for the general address to
    // be used.
    salecore::ImprimirCupom(kNFCe, 3, 7);
    ExecCommitted(QStringLiteral("update NOTAS set ACODCLIENTE = null where ID = %1").arg(kNFCe));
    // Without a customer the DANFE is still requested, only with an empty address.
    salecore::ImprimirCupom(kNFCe, 3, 7);
    ASSERT_EQ(danfes.size(), 3u);
    EXPECT_EQ(S(danfes[1].email), "jose@casa.br");
    EXPECT_EQ(S(danfes[2].email), "");
    EXPECT_TRUE(m_registro.impressos.isEmpty());

    // 4: the CF-e to PDF by its access key; the NFC-e refused.
    Estacao().ImpressoraCupomCaixa().SetTipoComunicacao(4);
    salecore::ImprimirCupom(kCFe, 1, 7);
    EXPECT_EQ(pdfs, QStringList({QStringLiteral("CFE3526")}));
    // The refusal is an exception raised before the PDF service is called. The count of one PDF at
    // the end of the test confirms it.
    EXPECT_EQ(Erro([] { salecore::ImprimirCupom(kNFCe, 3, 7); }),
              "Impressão de NFC-e diretamente em PDF indisponível.\r\nEntre nas configurações do sistema "
              "(Ctrl+F12/Impressão de cupons) pra imprimir com o Unidanfe");

    // 0 to 2: the NFC-e extract on the till printer in NFC-e mode.
    for (int tipo : {0, 1, 2}) {
        // The types are tried on the same document in the same mode, so any difference could come
        // only from the printer type.
        Estacao().ImpressoraCupomCaixa().SetTipoComunicacao(tipo);
        salecore::ImprimirCupom(kNFCe, 3, 7);
    }
    // One print for each of the three types, with the default of one copy. The DANFE and PDF
    // counts below have not moved since the earlier steps, so neither route was taken as well.
    EXPECT_EQ(m_registro.impressos.size(), 3);
    EXPECT_EQ(danfes.size(), 3u);
    EXPECT_EQ(pdfs.size(), 1);
}

// The on-account voucher: the titles of the document in id order, or those of the order.
TEST_P(ExtratosDocumentoTest, ComprovanteFiadoPorDocumentoEPorPedido)
{
    // Title 12 is inserted before 11 so that insertion order cannot pass for id order. The value
    // 59.504 has a third decimal to be rounded. Title 13 hangs on the order, not on a document,
    // although the CF-e belongs to that same order.
    ExecCommittedAll({
        QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, CLIENTE_ID, VENDA_ID, DATA_VENCTO, "
                       "VALOR_NOMINAL) values (12, '01', '000321-2', 7, %1, '2026-05-10', 40.5)")
            .arg(kCFe),
        QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, CLIENTE_ID, VENDA_ID, DATA_VENCTO, "
                       "VALOR_NOMINAL) values (11, '01', '000321-1', 7, %1, '2026-04-10', 59.504)")
            .arg(kCFe),
        QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, CLIENTE_ID, PEDIDO_ID, DATA_VENCTO, "
                       "VALOR_NOMINAL) values (13, '01', 'DAV123-1', 7, %1, '2026-06-01', 100)")
            .arg(kPedido),
    });
    CaixaNumerado caixa;
    // The flag tells what the id is: false for a document, true for an order. The second call also
    // leaves out the till.
    salecore::ImprimirComprovanteFiado(kCFe, false, &caixa);
    salecore::ImprimirComprovanteFiado(kPedido, true);
    ASSERT_EQ(m_registro.dados.size(), 2u);
    // The serialised text is compared, so the order of the fields counts too. The titles come as
    // 11 and 12, and 59.504 appears as 59.5. Till and session come from the object passed in, the
    // user from the one located in SetUp.
    EXPECT_EQ(S(m_registro.dados[0].ToJson()),
              "{\"empresa\":{\"nome\":\"LOJA LTDA\",\"endereco\":\"RUA A\",\"bairro\":\"CENTRO\",\"cidade\":\"RECIFE\","
              "\"uf\":\"PE\",\"cnpj\":\"12345678000199\",\"ie\":\"0601\"},\"Documento\":\"000321\","
              "\"NumSerieMfe\":\"900123\",\"CodCliente\":7,\"NomeCliente\":\"MARIA\",\"NumCaixa\":4,\"NumSessao\":77,"
              "\"CodUsuario\":5,\"NomeUsuario\":\"OPERADOR\",\"parcelas\":["
              "{\"Documento\":\"000321-1\",\"DataVencto\":\"2026-04-10\",\"Valor\":59.5},"
              "{\"Documento\":\"000321-2\",\"DataVencto\":\"2026-05-10\",\"Valor\":40.5}]}");
    const JsonValue& pedido = m_registro.dados[1];
    // For an order the voucher carries the order code where a sale has its document number, and
    // the printer's serial number stays empty.
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("Documento"))), "DAV0000000123");
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("NumSerieMfe"))), "");
    EXPECT_EQ(pedido.Inteiro(QStringLiteral("CodCliente")), 7);
    // The name is the one written on the order. The customer's own record says just MARIA.
    EXPECT_EQ(S(pedido.Texto(QStringLiteral("NomeCliente"))), "MARIA DO PEDIDO");
    EXPECT_EQ(pedido.Inteiro(QStringLiteral("NumCaixa")), 2); // the station, without a till
    EXPECT_EQ(pedido.Inteiro(QStringLiteral("NumSessao")), 0);
    // Only title 13. The two titles of the CF-e are not added, although that document belongs to
    // this order.
    EXPECT_EQ(pedido.Lista(QStringLiteral("parcelas")).Size(), 1);
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<FIADO>"), QStringLiteral("<FIADO>")}));

    // No titles: nothing built, nothing printed.
    m_registro = {};
    // The NFC-e's order does have a title, number 13, but the search by document does not go
    // through the order and finds none.
    salecore::ImprimirComprovanteFiado(kNFCe, false);
    EXPECT_TRUE(m_registro.dados.empty());
    EXPECT_TRUE(m_registro.impressos.isEmpty());
}

// The cancellation voucher's data document of an NFC-e: the company, the cancellation, the
// consumer (the company's state when the consumer has none) and the document.
TEST_P(ExtratosDocumentoTest, ComprovanteCancelamentoNFCe)
{
    salecore::ImprimirComprovanteCancelamento(kNFCe, 0x2D37);
    ASSERT_EQ(m_registro.dados.size(), 1u);
    // A copy, so that removing a field below leaves the record as it was received.
    JsonValue dados = m_registro.dados[0];
    // The cancellation time in the station's offset; compared apart.
    core::DateTime canc;
    // The text of this field depends on the offset of the machine that runs the test. It is read
    // back as a time, compared with the stored 11:00 and then taken out, so the rest can be
    // compared as fixed text.
    ASSERT_TRUE(dados.DataHoraIso(QStringLiteral("DataHoraCanc"), canc));
    EXPECT_EQ(canc.toQDateTime(), QDateTime(QDate(2026, 3, 9), QTime(11, 0)));
    dados.Remove(QStringLiteral("DataHoraCanc"));
    // The fixture's edge values show here: the name has lost its blanks, the state PE is the
    // company's because the consumer has none, and 150.456 has become 150.46. The sale's date is a
    // formatted text, unlike the cancellation's.
    EXPECT_EQ(S(dados.ToJson()),
              "{\"empresa\":{\"nome\":\"LOJA LTDA\",\"fantasia\":\"LOJA\",\"endereco\":\"RUA A\",\"numero\":10,"
              "\"bairro\":\"CENTRO\",\"cidade\":\"RECIFE\",\"uf\":\"PE\",\"cnpj\":\"12345678000199\",\"ie\":\"0601\","
              "\"im\":\"77\"},\"ChaveAcesso\":\"2626\",\"NumProtocoloCanc\":\"9990\","
              "\"cliente\":{\"identificado\":true,\"cpf_cnpj\":\"11122233344\",\"nome\":\"MARIA\","
              "\"endereco\":\"RUA B\",\"numero\":45,\"bairro\":\"BOA VISTA\",\"cidade\":\"OLINDA\",\"uf\":\"PE\"},"
              "\"documento\":\"000000777\",\"serie\":\"001\",\"data_hora\":\"09/03/2026 10:30:00\",\"vr_total\":150.46}");
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<CANC NFCE>")}));
    // No message means the voucher was printed at the first attempt, without the retry question.
    EXPECT_TRUE(testutil::MensagensTeste().Mensagens().empty());

    // The consumer's own state; no customer code, no sale date.
    m_registro = {};
    // The CPF and the name stay on the row. Only the customer code is removed, and that alone
    // makes the consumer not identified.
    ExecCommitted(QStringLiteral("update NOTAS set AUF = 'PB', ACODCLIENTE = null, DVENDA = null where ID = %1").arg(kNFCe));
    salecore::ImprimirComprovanteCancelamento(kNFCe, 0x2D37);
    ASSERT_EQ(m_registro.dados.size(), 1u);
    // The dotted name reaches a field inside the nested consumer object.
    EXPECT_EQ(S(m_registro.dados[0].Texto(QStringLiteral("cliente.uf"))), "PB");
    EXPECT_FALSE(m_registro.dados[0].Booleano(QStringLiteral("cliente.identificado")));
    EXPECT_EQ(S(m_registro.dados[0].Texto(QStringLiteral("data_hora"))), "");
}

// The other models: the picking list's voucher with the till and the user, the CF-e's
// cancellation extract alone, and nothing for a model without a voucher.
TEST_P(ExtratosDocumentoTest, ComprovanteCancelamentoPorModelo)
{
    CaixaNumerado caixa;
    salecore::ImprimirComprovanteCancelamento(kRomaneio, 1, &caixa);
    ASSERT_EQ(m_registro.dados.size(), 1u);
    JsonValue dados = m_registro.dados[0];
    // The company block is taken out of the copy so the comparison covers only the fields proper
    // to this voucher.
    dados.Remove(QStringLiteral("empresa"));
    // The picking list was stored without a customer code, which appears as 0, while the name
    // still comes from the document.
    EXPECT_EQ(S(dados.ToJson()),
              "{\"Documento\":\"R00042\",\"NumCaixa\":4,\"NumSessao\":77,\"CodUsuario\":5,\"NomeUsuario\":\"OPERADOR\","
              "\"CodCliente\":0,\"NomeCliente\":\"BALCAO\",\"Valor\":20.5}");
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<CANC ROMANEIO>")}));

    m_registro = {};
    salecore::ImprimirComprovanteCancelamento(kCFe, 1, &caixa);
    // Only the cancellation XML is read. This differs from the reprint, which builds the sale
    // extract first.
    EXPECT_EQ(m_registro.documentos, QStringList({QStringLiteral("<CFe>cancelado</CFe>")}));
    EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<CANC>")}));
    EXPECT_TRUE(m_registro.dados.empty());

    m_registro = {};
    // Turns the NFC-e row into a model that has no voucher. The call must return quietly, without
    // an error or a question.
    ExecCommitted(QStringLiteral("update NOTAS set MODELO = '55' where ID = %1").arg(kNFCe));
    salecore::ImprimirComprovanteCancelamento(kNFCe, 1, &caixa);
    EXPECT_TRUE(m_registro.impressos.isEmpty());
    EXPECT_TRUE(m_registro.dados.empty());

    // An unknown document raises the error to the caller. It does not become a retry question,
    // since trying again could not help.
    EXPECT_EQ(Erro([] { salecore::ImprimirComprovanteCancelamento(999999, 1); }),
              "Erro: Não foi possível imprimir o comprovante de cancelamento. Cupom não encontrado.");
}

// A failed voucher asks whether to try again: "Sim" prints it again, "Não" gives up. The
// question is the operator box's error one, or the standard question box's for the sale screen.
TEST_P(ExtratosDocumentoTest, ComprovanteCancelamentoTentaDeNovo)
{
    using core::TFormaMensagem;
    using core::TTipoMensagem;
    // Pairs each form of message with the type its question must have.
    const struct
    {
        TFormaMensagem forma;
        TTipoMensagem tipo;
    } casos[] = {{TFormaMensagem::Operador, TTipoMensagem::Erro}, {TFormaMensagem::Caixa, TTipoMensagem::Pergunta}};
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.forma));
        // Made anew in each round, so the messages counted belong to one form only.
        testutil::TMensagensTemporarias mensagens;
        // Yes for the question of the first call, no for that of the second.
        mensagens->respostas = {true, false};
        m_registro = {};
        m_registro.falhas = 1;
        // The first print throws and takes falhas from 1 to 0, the question is answered with yes,
        // and the second print is recorded. That gives one printed text and one question.
        salecore::ImprimirComprovanteCancelamento(kNFCe, 1, nullptr, c.forma);
        EXPECT_EQ(m_registro.impressos, QStringList({QStringLiteral("<CANC NFCE>")}));
        const auto perguntas = mensagens->Mensagens();
        ASSERT_EQ(perguntas.size(), 1u);
        EXPECT_TRUE(perguntas[0].pergunta);
        EXPECT_EQ(S(perguntas[0].texto),
                  "O comprovante de cancelamento não pôde ser impresso: Impressora sem papel\r\nDeseja tentar novamente?");
        EXPECT_EQ(S(perguntas[0].titulo), "Vendalux - Caixa");
        EXPECT_EQ(perguntas[0].tipo, c.tipo);
        EXPECT_EQ(perguntas[0].forma, c.forma);
        EXPECT_FALSE(perguntas[0].naoPadrao);
        EXPECT_EQ(m_registro.dados.size(), 2u); // the document built again for the retry

        m_registro = {};
        // More failures than attempts: the single no must end the loop after the first one. Were
        // the answer ignored, further questions would be counted below.
        m_registro.falhas = 5;
        // Forgets the question of the first call, so the count of one belongs to this call alone.
        mensagens->Limpar();
        salecore::ImprimirComprovanteCancelamento(kNFCe, 1, nullptr, c.forma);
        EXPECT_EQ(mensagens->Mensagens().size(), 1u);
        EXPECT_TRUE(m_registro.impressos.isEmpty());
    }
}

// With no builder registered the call says so and prints nothing.
TEST_P(ExtratosDocumentoTest, SemConstrutorRegistrado)
{
    // Starts with nothing registered and puts the pieces back one at a time. Each call then stops
    // at the next one it lacks, and its message shows the order in which they are looked up.
    RemoverTudo();
    // The recording printer is put back so that an unwanted print would be seen in the record at
    // the end.
    core::RegistrarServico(printing::kImpressoraCaixa, [](const core::IBundlePtr&, const QString& texto) { g_registro->impressos << texto; });
    EXPECT_EQ(Erro([] { salecore::ImprimirExtratoNFCe(kNFCe); }),
              "O extrato da NFC-e ainda não está disponível nesta versão.");
    EXPECT_EQ(Erro([] { salecore::ImprimirExtratoRomaneio(kRomaneio); }),
              "A exportação dos dados do documento ainda não está disponível nesta versão.");
    // With the exporter present the picking list gets one step further and lacks the extract's
    // maker. Once that is added, it lacks the printer.
    core::RegistrarServico(nfe::kExportadorJsonNota, [](int) { return QStringLiteral("{}"); });
    EXPECT_EQ(Erro([] { salecore::ImprimirExtratoRomaneio(kRomaneio); }),
              "O extrato do romaneio ainda não está disponível nesta versão.");
    core::RegistrarServico(printing::kCriadorExtratoRomaneioVenda, Comprovante(QStringLiteral("<ROMANEIO>")));
    EXPECT_EQ(Erro([] { salecore::ImprimirExtratoRomaneio(kRomaneio); }),
              "A impressão do extrato do romaneio ainda não está disponível nesta versão.");
    // All that the sale extract needs is registered from here on, but not the maker of the
    // cancellation extract.
    core::RegistrarServico(sat::kFabricaCFe, [](const QString&) { return std::make_unique<CFeLido>(); });
    core::RegistrarServico(sat::kFabricaCFeCanc, [](const QString&) { return std::make_unique<CFeCancLido>(); });
    core::RegistrarServico(printing::kCriadorExtratoCFeVenda, [](const sat::TCFe&, const core::IConfigurationPtr& c) {
        return std::make_shared<ExtratoFixo>(QStringLiteral("<VENDA>"), c);
    });
    // The sale extract is not printed when the cancellation's cannot be built.
    EXPECT_EQ(Erro([] { salecore::ReimprimirCupom(kCFe); }),
              "O extrato de cancelamento do CF-e ainda não está disponível nesta versão.");
    // The closing's print takes the same way to the NFC-e extract and passes its error on
    // unchanged.
    EXPECT_EQ(Erro([] { salecore::ImprimirCupom(kNFCe, 3, 7); }),
              "O extrato da NFC-e ainda não está disponível nesta versão.");
    // Here the missing maker does not reach the caller as an exception. It is treated like a
    // failed print and its message becomes part of the retry question.
    salecore::ImprimirComprovanteCancelamento(kNFCe, 1);
    const QStringList perguntas = testutil::MensagensTeste().Textos();
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_TRUE(perguntas[0].contains(
        QStringLiteral("O comprovante de cancelamento da NFC-e ainda não está disponível nesta versão.")))
        << S(perguntas[0]);
    // Covers all the calls above, including the reprint, whose sale extract could have been built
    // and printed by itself.
    EXPECT_TRUE(m_registro.impressos.isEmpty());
}

// A TEST_P suite runs only once it is instantiated. This line does that, with the database
// backends as the parameter.
PDV_DB_BACKENDS(ExtratosDocumentoTest);
