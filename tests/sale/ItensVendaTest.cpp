// Item entry and discounts on the sale screen, driven by real key events on a TfrmVenda over
// a real database (embedded and through the server): typed codes, scale labels and the scale,
// unknown and inactive products, the fiscal and stock refusals, the unit and subtotal discount
// limits, the wholesale repricing, and the receipt lines and labels an item leaves.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "../commerce/CommerceFixture.h"
#include "commerce/Produtos.h"
#include "core/Bundle.h"
#include "core/Format.h"
#include "data/Config.h"
#include "platform/Balanca.h"
#include "platform/ContadoresSql.h"
#include "sale/CupomFiscal.h"
#include "sale/FrmVenda.h"
#include "tests/sale/CaixaComProdutos.h"
#include "salecore/ItensVenda.h"
#include "sale/DlgDadosDaEntrega.h"
#include "tests/CapturaLog.h"
#include "tests/ui/ControlsTestUtil.h"
#include "tests/sale/MensagensTelaVenda.h"

namespace {

using sale::TfrmVenda;
using salecore::TfrmVendaState;
using salecore::TWaitState;

// A scale that answers what the test sets, or fails with its text.
class BalancaFalsa : public platform::IBalanca
{
public:
    // Returned unchanged by LerPeso, so a test sets the exact reading, in the unit in which the
    // product is sold.
    double peso = 0;
    // While this is not empty, each read throws with it as the error text; emptying it makes the
    // scale answer again.
    QString falha;
    // Counts attempts, failed ones included, so a test can prove that a sale was made or refused
    // without touching the scale.
    int leituras = 0;
    void SetPorta(const QString&) override {}
    QString GetPorta() const override { return {}; }
    void SetBaudRate(int) override {}
    int GetBaudRate() const override { return 0; }
    void SetModelo(platform::TModeloBalanca m) override { m_modelo = m; }
    platform::TModeloBalanca GetModelo() const override { return m_modelo; }
    void Ativar() override { m_ativa = true; }
    void Desativar() override { m_ativa = false; }
    bool Ativa() const override { return m_ativa; }
    double LerPeso(int) override
    {
        // Counted before the failure check, so a read that throws still shows in leituras.
        ++leituras;
        if (!falha.isEmpty())
            throw platform::EBalancaError(falha);
        return peso;
    }

private:
    platform::TModeloBalanca m_modelo{};
    bool m_ativa = false;
};

// Each test first adjusts m_caixa->config and the tables, then calls Criar, then types with
// Digitar and looks at the sale, the labels and the captured messages. Settings come before Criar
// because the screen is built from m_caixa. The screen is held by pointer so that a test can
// destroy it and build another over the same database.
class ItensVendaTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the calls below that open the company and run statements
        // depend on what it prepares.
        CommerceFixture::SetUp();
        StartGlobal();
        // Selling without stock is on by default here, because the products below are inserted
        // with no stock at all. The stock test switches the column to 'F' by itself.
        AbrirEmpresa(QStringLiteral("LVENDERSEMESTOQUE"), QStringLiteral("'T'"));
        m_log = InstalarCapturaLog();
        // The one NCM that Produto gives by default, with both the PIS and the COFINS code filled
        // in. An item whose NCM row lacks either code is refused, as the tests on accepted and
        // refused NCMs show.
        ExecCommitted(QStringLiteral("insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS) values "
                                     "('22030000', '01', '01')"));
        m_caixa = std::make_shared<CaixaComProdutos>();
        m_caixa->situacao.caixaAberto = true;
        m_caixa->situacao.dataMovimento = QDateTime::currentDateTime();
        m_caixa->situacao.permiteDigitarItem = true;
        m_caixa->situacao.modoOperacao = 3;
        // With this off and no reference lookup configured, a typed "12" is looked up as the
        // product code. Tests that type barcodes turn it on before Criar.
        m_caixa->config.usarCodBarras = false;
        // Both limits are percentages and are inclusive: 0,90 on 9,00 is exactly 10 % and passes,
        // while 1,00 on 9,00 is 11.1 % and is refused.
        m_caixa->config.maiorDescUnit = 10;
        m_caixa->config.maiorDescGlobal = 10;
        Produto(1, "12", "'CERVEJA LATA'", {{"ACODBARRAS", "'789123'"}, {"NPRECOVENDA", "10"}});
        // VENDA_FRAC lets a quantity such as 2,5 through; a product without it is refused for the
        // same entry.
        Produto(2, "13", "'CHOPP LITRO'", {{"VENDA_FRAC", "'T'"}, {"NPRECOVENDA", "10"}});
        // The code keeps its leading zero because a scale label carries it as four digits, 0123,
        // right after the leading 2.
        Produto(3, "0123", "'QUEIJO KG'", {{"LPESAVEL", "'T'"}, {"VENDA_FRAC", "'T'"}, {"NPRECOVENDA", "50"}});
        // The code starts with 2, like a scale label, but is only four digits long. It checks that
        // the first digit alone does not make an entry a label.
        Produto(4, "2345", "'PRESUNTO KG'", {{"LPESAVEL", "'T'"}, {"VENDA_FRAC", "'T'"}, {"NPRECOVENDA", "40"}});
        Produto(5, "14", "'VINHO'", {{"LINATIVO", "'T'"}, {"NPRECOVENDA", "30"}});
        Produto(6, "15", "'SEM NCM'", {{"CLASS_FISCAL", "null"}, {"NPRECOVENDA", "5"}});
        // From 5 units on, the price falls from 10 to 8, which the wholesale test expects as a 20
        // % discount.
        Produto(7, "50", "'AGUA FARDO'",
                {{"NPRECOVENDA", "10"}, {"NQTDEATACADO", "5"}, {"NPRECOATACADO_AV", "8"}});
        Produto(8, "16", "'PRODUTO 9'", {{"NPRECOVENDA", "9"}});
    }

    void TearDown() override
    {
        // The screen goes first, while the database, the log capture and the registered scale
        // creator are still in place.
        m_form.reset();
        // Runs after each test, whether or not it used a scale. A creator left behind has already
        // given its scale away and would hand the next screen a null pointer.
        core::RemoverServico(sale::kCriadorBalanca);
        RemoverCapturaLog(m_log);
        CommerceFixture::TearDown();
    }

    // A product sold under NCM 22030000 with tax situation 000 unless the columns say otherwise.
    void Produto(int id, const char* codigo, const char* descricao, std::vector<std::pair<QString, QString>> colunas)
    {
        // The first four columns are fixed; the others are appended to nomes and valores in step,
        // so that each value stays under its own column.
        QString nomes = QStringLiteral("ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO");
        QString valores =
            QStringLiteral("%1, '%2', '01', %3").arg(id).arg(QLatin1String(codigo), QString::fromUtf8(descricao));
        // Tells whether the caller gave the column. A column given as null counts as given, which
        // is how a test gets a product without an NCM.
        auto tem = [&](const char* c) {
            return std::any_of(colunas.begin(), colunas.end(), [&](const auto& p) { return p.first == c; });
        };
        if (!tem("CLASS_FISCAL"))
            colunas.push_back({QStringLiteral("CLASS_FISCAL"), QStringLiteral("'22030000'")});
        // Added for each product, whatever the caller passed. A test that needs another tax
        // situation updates the row after the insert, as is done for product 11.
        colunas.push_back({QStringLiteral("ASITUACAOTRIB"), QStringLiteral("'000'")});
        // The values are SQL text, not data: strings arrive with their own quotes, and numbers and
        // null without. The same holds for descricao, while codigo is quoted above.
        for (const auto& [coluna, valor] : colunas) {
            nomes += QStringLiteral(", ") + coluna;
            valores += QStringLiteral(", ") + valor;
        }
        // Committed, so that the screen finds the product whichever connection it reads through.
        ExecCommitted(QStringLiteral("insert into PRODUTOS (%1) values (%2)").arg(nomes, valores));
    }

    // Builds the screen under test and keeps it in m_form. The new screen is constructed before
    // the assignment destroys a previous one, so a test that needs the old one gone first calls
    // m_form.reset(). References returned earlier dangle after that.
    TfrmVenda& Criar()
    {
        m_form = std::make_unique<TfrmVenda>(m_caixa);
        // m_form owns the screen. With this attribute on, closing the window would delete it and
        // the unique_ptr would then delete it a second time.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->show();
        m_form->resize(1024, 768);
        // Delivers the pending show and resize events, so the screen has its final size before the
        // register is initialised.
        QApplication::processEvents();
        m_form->InicializarPdv();
        return *m_form;
    }

    // The scale the next form takes.
    BalancaFalsa* UsarBalanca()
    {
        // The test keeps only the raw pointer, to set the weight and count the reads. Ownership
        // goes to whoever calls the creator, so the pointer must not be used once that owner is
        // gone.
        auto balanca = std::make_unique<BalancaFalsa>();
        BalancaFalsa* ptr = balanca.get();
        // A lambda that held the unique_ptr directly could not be copied; the shared_ptr around it
        // makes the creator copyable.
        auto guardada = std::make_shared<std::unique_ptr<BalancaFalsa>>(std::move(balanca));
        // The creator gives the scale once and returns null on a second call. A test that builds
        // several screens with a scale calls UsarBalanca before each of them.
        core::RegistrarServico(sale::kCriadorBalanca,
                               [guardada]() -> std::unique_ptr<platform::IBalanca> { return std::move(*guardada); });
        m_caixa->config.usarBalanca = true;
        m_caixa->config.modeloBalanca = QStringLiteral("Toledo");
        return ptr;
    }

    // Sends the text key by key to the screen itself, as a keyboard or scanner would, and ends it
    // with Enter. An empty text sends Enter alone, which the payment step takes as an answer of
    // its own.
    void Digitar(const QString& texto)
    {
        QTest::keyClicks(m_form.get(), texto);
        QTest::keyClick(m_form.get(), Qt::Key_Return);
    }

    // Reads a label by its object name. A missing label fails the test with that name and gives an
    // empty text, so the test goes on instead of dereferencing null.
    QString Texto(const char* nome) const
    {
        auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(nome));
        EXPECT_NE(label, nullptr) << nome;
        return label ? label->text() : QString();
    }

    // The items of the sale document, valid only while m_form exists. This is not m_form->Itens(),
    // which is the screen's own item handling, with cancelling, discounts and repricing.
    commerce::TDFItems& Itens() { return m_form->Venda().Itens(); }

    std::shared_ptr<CapturaLog> m_log;
    std::shared_ptr<CaixaComProdutos> m_caixa;
    std::unique_ptr<TfrmVenda> m_form;
    // The texts of the warning boxes, without title, in the order shown. It grows until a test
    // clears it, so a test that compares the whole list clears it before the step it checks.
    QStringList m_erros;
    // The operator messages, each as "title|text". Refusals such as an inactive product land in
    // m_erros instead, so tests check both lists to prove which way a message went.
    QStringList m_mensagens;
    // Declared after the two lists it is given, so it is built after them and destroyed before
    // them.
    TMensagensTelaVenda m_saidaTela{m_erros, m_mensagens, true};
    // The last message shown: "kind|form|title|text" ("aviso|caixa|..." for a standard warning box).
    static QString UltimaMensagem()
    {
        // A copy of the list, so the reference to its last message stays valid to the end of the
        // function.
        const auto mensagens = testutil::MensagensTeste().Mensagens();
        if (mensagens.empty())
            return {};
        const testutil::TMensagemOperador& m = mensagens.back();
        const QString tipo = m.tipo == core::TTipoMensagem::Aviso ? QStringLiteral("aviso") : QStringLiteral("outro");
        const QString forma = m.forma == core::TFormaMensagem::Caixa ? QStringLiteral("caixa") : QStringLiteral("operador");
        return tipo + u'|' + forma + u'|' + m.titulo + u'|' + m.texto;
    }
};

PDV_DB_BACKENDS(ItensVendaTest);

// Runs a table of entries through one open sale. The items pile up from case to case, so each case
// compares the count with the one before it instead of with a fixed number.
TEST_P(ItensVendaTest, TypedCodesSellTheirQuantityOrAreRefused)
{
    // Set before Criar, so that the entries below are looked up as barcodes and not as product
    // codes.
    m_caixa->config.usarCodBarras = true;
    Produto(9, "17", "'CHOPP BARRIL'", {{"ACODBARRAS", "'7891'"}, {"VENDA_FRAC", "'T'"}, {"NPRECOVENDA", "10"}});
    Produto(10, "18", "'SUCO'", {{"ACODBARRAS", "'7892'"}, {"CLASS_FISCAL", "null"}, {"NPRECOVENDA", "4"}});
    Produto(11, "19", "'IMPORTADO'", {{"ACODBARRAS", "'7893'"}, {"NPRECOVENDA", "4"}});
    // Done by update because Produto writes '000' itself. The first digit of the new value, 1, is
    // the origin that the last check expects to be refused.
    ExecCommitted(QStringLiteral("update PRODUTOS set ASITUACAOTRIB = '100' where ID = 11"));
    struct Caso
    {
        const char* entrada;
        // Also tells the loop which check to make: above zero one more item must exist, and at
        // zero the count must not move.
        double quantidade; // 0: nothing sold
        const char* erro;  // empty: no refusal
    };
    // The part before the asterisk is the quantity and a bare code sells 1. An asterisk with
    // nothing before it sells nothing and says nothing, while a typed 0 is refused in words. The
    // same 2,5 is refused or sold depending on whether the product allows fractions.
    const Caso casos[] = {
        {"3*789123", 3, ""},
        {"789123", 1, ""},
        {"*789123", 0, ""},
        {"0*789123", 0,
         "Quantidade do produto 789123 inválida. Apenas são permitidas quantidades positivas maiores que zero."},
        {"2,5*789123", 0, "Este produto não está configurado no cadastro do produto para venda fracionada."},
        {"2,5*7891", 2.5, ""},
        {"7892", 0, "O código NCM do item não foi informado ou é inválido"},
    };
    TfrmVenda& form = Criar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        m_erros.clear();
        const int antes = Itens().Count();
        Digitar(QString::fromUtf8(c.entrada));
        // The entry line must be empty after a refusal as well as after a sale, or the next case
        // would be typed onto the rest of this one.
        EXPECT_TRUE(form.Controlador().Entrada().isEmpty());
        if (*c.erro)
            EXPECT_EQ(m_erros, QStringList{QString::fromUtf8(c.erro)});
        else
            EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        if (c.quantidade > 0) {
            // Stops the test here on failure, because Last() below would then be an older item or
            // none.
            ASSERT_EQ(Itens().Count(), antes + 1);
            EXPECT_DOUBLE_EQ(static_cast<double>(Itens().Last()->GetQuant()), c.quantidade);
        } else {
            EXPECT_EQ(Itens().Count(), antes);
        }
    }
    // Origin 1 gets the seven-line refusal.
    m_erros.clear();
    Digitar(QStringLiteral("7893"));
    ASSERT_EQ(m_erros.size(), 1);
    EXPECT_TRUE(m_erros[0].startsWith(QStringLiteral("  - CST (A=1) do ICMS do item inválido")));
    // Six line breaks separate the seven lines.
    EXPECT_EQ(m_erros[0].count(QStringLiteral("\r\n")), 6);
}

// Sells three items and, in the embedded run, saves a picture of the screen.
TEST_P(ItensVendaTest, PictureOfASaleInProgress)
{
    TfrmVenda& form = Criar();
    for (const char* entrada : {"3*12", "16", "2,5*13"})
        Digitar(QString::fromLatin1(entrada));
    ASSERT_EQ(Itens().Count(), 3);
    // 3 x 10,00 + 1 x 9,00 + 2,5 x 10,00 = 64,00.
    EXPECT_EQ(Texto("lblTotalGeral"), "64,00");
    // Both backends would write the same file name, so only one of them saves the picture.
    if (!IsServer()) {
        // Saving an image does not create missing folders.
        QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
        EXPECT_TRUE(form.grab().save(QStringLiteral(PDV_RENDER_DIR "/frmVenda_venda.png")));
    }
}

// Follows one sale through selling, adding, cancelling, removing and emptying, and checks after
// each step that the labels kept up with the item list.
TEST_P(ItensVendaTest, ItemLeavesReceiptLinesDisplayAndLabels)
{
    TfrmVenda& form = Criar();
    Digitar(QStringLiteral("3*12"));
    ASSERT_EQ(Itens().Count(), 1);
    EXPECT_TRUE(form.DocumentoAberto());
    EXPECT_EQ(Texto("lblLinha1"), "CERVEJA LATA");
    EXPECT_EQ(Texto("lblLinha2"), "3,000 UN  x  10,00  =   30,00");
    // Counts the item lines and not the units: three cans on one line are 1.
    EXPECT_EQ(Texto("lblVolumes"), "1");
    EXPECT_EQ(Texto("lblQtde"), "3,00");
    EXPECT_EQ(Texto("lblVrUnit"), "10,00");
    EXPECT_EQ(Texto("lblSubtotal"), "30,00");
    EXPECT_EQ(Texto("lblTotalGeral"), "30,00");
    EXPECT_EQ(Texto("lblTotalAPagar"), "30,00");
    // An item takes two lines at the end of the receipt: the first has its three-digit number,
    // code and description, the second its total.
    const QStringList linhas = form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"))->Linhas();
    ASSERT_GE(linhas.size(), 2);
    EXPECT_TRUE(linhas[linhas.size() - 2].startsWith(QStringLiteral("001 12"))) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas[linhas.size() - 2].contains(QStringLiteral("CERVEJA LATA")));
    EXPECT_TRUE(linhas.last().contains(QStringLiteral("30,00")));
    commerce::TDFItem* item = Itens().Last();
    EXPECT_EQ(item->GetCodigo(), "12");
    EXPECT_EQ(item->GetTipoProduto(), 0);
    EXPECT_EQ(item->GetUnidade(), "UN");
    // A second item adds up; cancelling one keeps the count and shows its net value.
    Digitar(QStringLiteral("13"));
    EXPECT_EQ(Texto("lblVolumes"), "2");
    // 30,00 of the first item plus 1 x 10,00 of the second.
    EXPECT_EQ(Texto("lblSubtotal"), "40,00");
    // The number is the item's position in the sale, counted from 1. A number that no item has,
    // such as 9 below, gives false.
    EXPECT_TRUE(form.Itens().CancelarItemPorNumero(2));
    EXPECT_FALSE(form.Itens().CancelarItemPorNumero(9));
    // Item 1 is still active, so one cancelled item does not make the sale count as wholly
    // cancelled.
    EXPECT_TRUE(form.Itens().ExisteItemNaoCancelado());
    EXPECT_FALSE(form.Itens().TemServicosNaVenda());
    // A removed item writes the count and a zero unit price.
    Itens().Remover(Itens().Last());
    EXPECT_EQ(Texto("lblVolumes"), "1");
    EXPECT_EQ(Texto("lblVrUnit"), "0,00");
    // The item removed was the second, so the 30,00 of the first is what remains.
    EXPECT_EQ(Texto("lblSubtotal"), "30,00");
    // An emptied sale shows its totals as the list ends empty.
    Digitar(QStringLiteral("13"));
    form.Venda().Limpar();
    EXPECT_EQ(Itens().Count(), 0);
    EXPECT_EQ(Texto("lblVolumes"), "0");
    EXPECT_EQ(Texto("lblSubtotal"), "0,00");
    EXPECT_EQ(Texto("lblTotalAPagar"), "0,00");
}

// A line's total is one: the screen's line, the on-screen receipt, the item the sale sums and
// the labels say the total of the price and quantity the sale keeps (the price cut to the
// cent), by the company's rounding method; a price of five decimals shows as the price kept.
TEST_P(ItensVendaTest, ALinesTotalIsTheSameOnTheScreenTheReceiptAndTheSaleUnderBothRules)
{
    Produto(9, "60", "'FEIJAO GRANEL'", {{"VENDA_FRAC", "'T'"}, {"NPRECOVENDA", "1.23456"}});
    Produto(10, "61", "'LENTILHA GRANEL'", {{"VENDA_FRAC", "'T'"}, {"NPRECOVENDA", "1.23856"}});
    Produto(11, "62", "'ERVILHA GRANEL'", {{"VENDA_FRAC", "'T'"}, {"NPRECOVENDA", "1.35"}});
    struct Caso
    {
        bool truncar;
        const char* entrada;
        const char* linha;
        const char* total;
    };
    // The first product shows why the cut comes before the multiplication: 1,23456 x 3 = 3,70368
    // would give 3,70, but 1,23 x 3 gives 3,69. Both rules agree there, since nothing is left to
    // round; only the half-cent case tells them apart.
    const Caso casos[] = {
        {true, "3*60", "3,000 UN  x  1,23  =   3,69", "3,69"},
        {false, "3*60", "3,000 UN  x  1,23  =   3,69", "3,69"},
        // 1,23856 x 3 would round to 3,72: the sale keeps 1,23.
        {false, "3*61", "3,000 UN  x  1,23  =   3,69", "3,69"},
        {true, "3*61", "3,000 UN  x  1,23  =   3,69", "3,69"},
        // 1,35 x 0,5 = 0,675: cut, or half to even.
        {true, "0,5*62", "0,500 UN  x  1,35  =   0,67", "0,67"},
        {false, "0,5*62", "0,500 UN  x  1,35  =   0,68", "0,68"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.entrada) + (c.truncar ? " truncar" : " arredondar"));
        // The rule is set while no new screen exists yet; the old one is dropped and the next is
        // built under it.
        m_caixa->config.truncar = c.truncar;
        m_form.reset();
        TfrmVenda& form = Criar();
        m_erros.clear();
        Digitar(QString::fromLatin1(c.entrada));
        ASSERT_EQ(Itens().Count(), 1) << m_erros.join(u'\n').toStdString();
        EXPECT_EQ(Texto("lblLinha2").toStdString(), c.linha);
        const QStringList linhas = form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"))->Linhas();
        ASSERT_FALSE(linhas.isEmpty());
        EXPECT_TRUE(linhas.last().endsWith(QString::fromLatin1(c.total))) << linhas.last().toStdString();
        // Formatted the same way as the labels, so the item's own total is compared to the cent
        // and as the same text.
        EXPECT_EQ(core::Format(QStringLiteral("%.2n"), static_cast<double>(Itens().Last()->GetValorTotal())).toStdString(),
                  c.total);
        EXPECT_EQ(Texto("lblSubtotal").toStdString(), c.total);
        EXPECT_EQ(Texto("lblTotalAPagar").toStdString(), c.total);
        form.Venda().Limpar();
    }
}

// Alt+E opens the delivery data; leaving it with Esc changes nothing of the sale.
TEST_P(ItensVendaTest, AltEOpensTheDeliveryDataAndEscKeepsTheSale)
{
    TfrmVenda& form = Criar();
    Digitar(QStringLiteral("12"));
    // Set up before the key is pressed, because the handler must already be waiting when the
    // dialog opens. Its two flags are checked afterwards, so a dialog that never appeared fails
    // the test.
    controls_test::WhenModal<sale::TfrmDlgDadosDaEntrega> esc(
        [](sale::TfrmDlgDadosDaEntrega* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(esc.ran);
    EXPECT_FALSE(esc.timedOut);
    // Neither the delivery flag nor a courier may be left set by a dialog that was abandoned.
    EXPECT_FALSE(form.Dados().delivery);
    EXPECT_TRUE(form.Dados().codEntregador.isNull());
    EXPECT_EQ(Itens().Count(), 1);
}

TEST_P(ItensVendaTest, ScaleLabelsCarryWeightOrPrice)
{
    // A label never reads the scale.
    struct Caso
    {
        // Chooses how the digits after the product code are read: as weight, or as price.
        bool peso;
        const char* etiqueta;
        double quantidade;
    };
    // After the leading 2 and the code 0123 come seven digits and a last one that does not enter
    // the quantity. By weight, 0001234 is 1,234 kg. By price, 0012345 is 123,45, and at 50,00 a
    // kilo that is 2,469 kg.
    for (const Caso& c : {Caso{true, "2012300012345", 1.234}, Caso{false, "2012300123455", 2.469}}) {
        SCOPED_TRACE(c.etiqueta);
        m_caixa->config.etiquetaBalancaPeso = c.peso;
        BalancaFalsa* balanca = UsarBalanca();
        // A weight that neither label gives, so a quantity taken from the scale by mistake would
        // show at once.
        balanca->peso = 9.999;
        Criar();
        Digitar(QString::fromLatin1(c.etiqueta));
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        ASSERT_EQ(Itens().Count(), 1);
        EXPECT_EQ(Itens().Last()->GetCodigo(), "0123");
        EXPECT_DOUBLE_EQ(static_cast<double>(Itens().Last()->GetQuant()), c.quantidade);
        // Read before the screen is destroyed, as the scale may go with it.
        EXPECT_EQ(balanca->leituras, 0);
        m_form.reset();
    }
}

// Sells a weighed product, then makes the scale fail, then types a quantity, all in the same sale,
// so the item count must stay at 1 after the first step.
TEST_P(ItensVendaTest, WeighedProductsReadTheScale)
{
    BalancaFalsa* balanca = UsarBalanca();
    // The reading has four decimals and the quantity sold keeps three: 0,7504 becomes 0,750.
    balanca->peso = 0.7504;
    Criar();
    // A code that starts with "2" is no label: the scale is read.
    Digitar(QStringLiteral("2345"));
    ASSERT_EQ(Itens().Count(), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(Itens().Last()->GetQuant()), 0.75);

    // From here on each read throws with this text, and the operator's message must carry it.
    balanca->falha = QStringLiteral("sem resposta");
    Digitar(QStringLiteral("0123"));
    EXPECT_EQ(Itens().Count(), 1);
    EXPECT_EQ(m_mensagens,
              QStringList{QStringLiteral("Vendalux - Caixa|Não foi possível ler o peso da Balança. Erro: \r\nsem resposta")});
    EXPECT_TRUE(m_erros.isEmpty());

    // A typed quantity on a weighed product is refused in words.
    const int leituras = balanca->leituras;
    Digitar(QStringLiteral("2*0123"));
    EXPECT_EQ(m_erros, QStringList{salecore::kMsgProdutoPesavelComQuantidade});
    // The refusal comes before any reading, so the count of reads stands still.
    EXPECT_EQ(balanca->leituras, leituras);
    EXPECT_EQ(Itens().Count(), 1);
}

// The two refusals take different ways: an unknown code is an operator message, an inactive
// product is a warning box that is also logged.
TEST_P(ItensVendaTest, UnknownAndInactiveProductsSellNothing)
{
    TfrmVenda& form = Criar();
    Digitar(QStringLiteral("999"));
    EXPECT_EQ(m_mensagens, QStringList{QStringLiteral("AVISO IMPORTANTE|PRODUTO NÃO CADASTRADO: 999")});
    // Cleared so that the next check proves the inactive product adds no operator message.
    m_mensagens.clear();
    Digitar(QStringLiteral("14"));
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("Produto Inativo")});
    EXPECT_EQ(UltimaMensagem(), QStringLiteral("aviso|caixa|Emissão de cupons fiscais|Produto Inativo"));
    EXPECT_EQ(Itens().Count(), 0);
    // A sale document opens with the first item sold, so two refusals leave none open and the
    // screen still waits for an item.
    EXPECT_FALSE(form.DocumentoAberto());
    EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsAdicionandoItem);
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn, QStringLiteral("Produto Inativo")));
}

// An NCM the open sale accepted is not asked of the register again; a refusal is asked at
// every scan, so a register corrected meanwhile sells at once, and the next sale asks afresh.
TEST_P(ItensVendaTest, AnAcceptedNcmIsAskedOnceASaleAndARefusalAtEveryScan)
{
    // The row exists and has its PIS code but no COFINS code, so the refusal must name COFINS.
    ExecCommitted(QStringLiteral("insert into TABELA_NCM (CODIGO, CODIGO_CST_PIS, CODIGO_CST_COFINS) values "
                                 "('19059090', '01', null)"));
    Produto(9, "17", "'BISCOITO'", {{"CLASS_FISCAL", "'19059090'"}, {"NPRECOVENDA", "3"}});
    Produto(10, "18", "'BOLACHA'", {{"CLASS_FISCAL", "'19059090'"}, {"NPRECOVENDA", "4"}});
    TfrmVenda& form = Criar();
    // The statements one scan runs.
    const auto escanear = [&](const char* codigo) {
        m_erros.clear();
        // The count is taken right before typing, so the statements of the test's own inserts and
        // updates stay out of the difference.
        const platform::TContagemSql antes = platform::ContadoresSql().Agora();
        Digitar(QString::fromLatin1(codigo));
        return (platform::ContadoresSql().Agora() - antes).execucoes;
    };
    const QString semCofins = QStringLiteral("O código CST do COFINS não foi informado ou é inválido");
    // This first scan also asks the register about 22030000, so its statement count is not used as
    // a measure.
    escanear("12");
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // The base for the comparisons below: a scan whose NCM needs no question. One statement more
    // means the register was asked.
    const uint64_t aceito = escanear("16"); // 22030000, accepted by this sale
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        EXPECT_EQ(escanear("17"), aceito + 1);
        EXPECT_EQ(m_erros, QStringList{semCofins});
    }
    // Changed behind the open sale's back. The refusal was not remembered, so the next scan asks
    // again and sells.
    ExecCommitted(QStringLiteral("update TABELA_NCM set CODIGO_CST_COFINS = '01' where CODIGO = '19059090'"));
    EXPECT_EQ(escanear("17"), aceito + 1);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // Another product with the same NCM costs no question: what the sale remembers is the NCM, not
    // the product.
    EXPECT_EQ(escanear("18"), aceito);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // Products 12, 16, 17 and 18; the two refused scans of 17 left nothing.
    EXPECT_EQ(Itens().Count(), 4);

    // The sale ends; the register changed before the next one, which is refused.
    ExecCommitted(QStringLiteral("update TABELA_NCM set CODIGO_CST_PIS = null where CODIGO = '22030000'"));
    // Emptying the sale also drops the NCMs it had accepted. Without that, the next scan would
    // sell under the old answer.
    form.Venda().Limpar();
    escanear("12");
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("O código CST do PIS não foi informado ou é inválido")});
    EXPECT_EQ(Itens().Count(), 0);
}

// The product class's commission percentages reach the item's data; each class is looked up
// once a sale (one without a row too), and the next sale asks again.
TEST_P(ItensVendaTest, AClassIsLookedUpOnceASaleAndItsPercentagesReachTheItems)
{
    // The three percentages differ, so a value that landed in the wrong field would be noticed.
    ExecCommitted(QStringLiteral("insert into CLASSES (ACODCLASSE, ADESCRICAO, NCOMISSAO_VEND, NCOMISSAO_CORRETOR, "
                                 "NCOMISSAO_GERENTE) values (7, 'BEBIDAS', 5, 2, 1)"));
    Produto(19, "19", "'SUCO'", {{"ACLASSE", "7"}, {"NPRECOVENDA", "3"}});
    Produto(20, "20", "'REFRIGERANTE'", {{"ACLASSE", "7"}, {"NPRECOVENDA", "4"}});
    Produto(21, "21", "'GELO'", {{"ACLASSE", "8"}, {"NPRECOVENDA", "2"}}); // a class without a row
    TfrmVenda& form = Criar();
    const auto escanear = [&](const char* codigo) {
        const platform::TContagemSql antes = platform::ContadoresSql().Agora();
        Digitar(QString::fromLatin1(codigo));
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        return (platform::ContadoresSql().Agora() - antes).execucoes;
    };
    // Unpacks the data text of the last item sold, afresh at each call.
    const auto dados = [&] {
        auto bundle = core::TBundle::Create();
        bundle->SetText(Itens().GetItem(Itens().Count() - 1)->GetDadosItem());
        return bundle;
    };
    // The first scan bears the cost of the NCM question; the second one, with nothing left to ask,
    // is the base for a product without a class.
    escanear("12");
    const uint64_t semClasse = escanear("12");
    struct Caso
    {
        const char* codigo;
        uint64_t consultas; // of the class
        bool comClasse;
    };
    // 19 asks for class 7, and 20 shares that class and asks nothing. 21 asks for class 8, which
    // has no row, and its second scan asks nothing either, so the absence is remembered too.
    for (const Caso& c : {Caso{"19", 1, true}, Caso{"20", 0, true}, Caso{"19", 0, true}, Caso{"21", 1, false},
                          Caso{"21", 0, false}}) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(escanear(c.codigo), semClasse + c.consultas);
        auto b = dados();
        // A class without a row leaves the key out entirely instead of storing zeros.
        ASSERT_EQ(b->Contains(QStringLiteral("CodGrupo")), c.comClasse);
        if (c.comClasse) {
            EXPECT_EQ(b->GetVariant(QStringLiteral("CodGrupo")).toInt(), 7);
            EXPECT_DOUBLE_EQ(b->GetFloat(QStringLiteral("PercComissaoGrupoVendedor")), 5);
            EXPECT_DOUBLE_EQ(b->GetFloat(QStringLiteral("PercComissaoGrupoCorretor")), 2);
            EXPECT_DOUBLE_EQ(b->GetFloat(QStringLiteral("PercComissaoGrupoGerente")), 1);
        }
    }

    // The register changed between sales: the next sale sells with the new percentage.
    ExecCommitted(QStringLiteral("update CLASSES set NCOMISSAO_VEND = 6 where ACODCLASSE = 7"));
    // Ends the sale and with it the remembered classes; the 6 expected below can come only from a
    // new lookup.
    form.Venda().Limpar();
    escanear("20");
    ASSERT_EQ(Itens().Count(), 1);
    EXPECT_DOUBLE_EQ(dados()->GetFloat(QStringLiteral("PercComissaoGrupoVendedor")), 6);
}

// A typed or scanned code longer than the column it is looked up in is a product not
// registered, by barcode, by reference and by code: the screen's own message, nothing else.
TEST_P(ItensVendaTest, CodesNoColumnHoldsAreProductsNotRegistered)
{
    struct Modo
    {
        const char* nome;
        bool barras;
        bool referencia;
    };
    // What is typed, and what the line then holds: the typed line makes the first point the
    // decimal comma and takes no second one.
    const std::vector<std::pair<QString, QString>> entradas = {
        {QStringLiteral("789123456789012345678901234567"), {}}, // a 30-digit barcode
        {QString(400, u'9'), {}},
        {QString(400, u'A'), {}},
        {QStringLiteral("NAOHA") + QString(40, u' '), {}},
        {QStringLiteral("2*") + QString(400, u'7'), {}},
        {QStringLiteral("A-B./@ ").repeated(60), QStringLiteral("A-B,/@ ") + QStringLiteral("A-B/@ ").repeated(59)},
    };
    // The three ways of looking up a code, one screen for each. The settings are changed before
    // that screen is built.
    for (const Modo& modo : {Modo{"barras", true, false}, Modo{"referencia", false, true}, Modo{"codigo", false, false}}) {
        m_caixa->config.usarCodBarras = modo.barras;
        m_caixa->config.referenciaOuCodigo = modo.referencia;
        Criar();
        for (const auto& [entrada, linha] : entradas) {
            SCOPED_TRACE(std::string(modo.nome) + ": " + entrada.left(12).toStdString());
            m_mensagens.clear();
            m_erros.clear();
            Digitar(entrada);
            // The message repeats the whole line, with the "2*" in front and any trailing spaces,
            // unless the table gives a different text for what the line holds.
            EXPECT_EQ(m_mensagens, QStringList{QStringLiteral("AVISO IMPORTANTE|PRODUTO NÃO CADASTRADO: ") +
                                               (linha.isNull() ? entrada : linha)});
            EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
            EXPECT_EQ(Itens().Count(), 0);
        }
        m_form.reset();
    }
}

TEST_P(ItensVendaTest, StockMustCoverTheSaleWhenSellingWithoutStockIsOff)
{
    ExecCommitted(QStringLiteral("update TABPARAM set LVENDERSEMESTOQUE = 'F'"));
    // The parameter was already loaded when the company was opened, so it is read again before the
    // screen is built.
    data::Config().Recarregar();
    Criar();
    Digitar(QStringLiteral("12"));
    EXPECT_EQ(m_erros, QStringList{QStringLiteral(
                           "Não há estoque suficiente do produto 12. Quantidade disponível: 0 UN")});
    EXPECT_EQ(Itens().Count(), 0);
}

// Tries a discount over the limit, one exactly on it, and a second one on the same item.
TEST_P(ItensVendaTest, UnitDiscountKeepsToTheLimit)
{
    TfrmVenda& form = Criar();
    Digitar(QStringLiteral("16"));
    ASSERT_EQ(Itens().Count(), 1);
    QTest::keyClick(&form, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsDescontoUnit);
    EXPECT_EQ(form.Controlador().WaitState(), TWaitState::wsValor);
    // 1,00 on 9,00 is 11.1 %.
    Digitar(QStringLiteral("1"));
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("Desconto Unitário maior do que o desconto máximo permitido!")});
    EXPECT_EQ(UltimaMensagem(), QStringLiteral("aviso|caixa|Emissão de cupons fiscais|Desconto Unitário maior do que "
                                               "o desconto máximo permitido!"));
    m_erros.clear();
    // The refusal leaves the prompt open, so the next number typed is a new try and Ctrl+V is not
    // pressed again.
    EXPECT_EQ(form.Controlador().WaitState(), TWaitState::wsValor);
    EXPECT_EQ(Itens().Last()->GetValorDesconto(), 0);
    // 0,90 on 9,00 is exactly 10 %, the configured limit, and is accepted.
    Digitar(QStringLiteral("0,90"));
    EXPECT_NEAR(static_cast<double>(Itens().Last()->GetValorDesconto()), 0.90, 1e-9);
    EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsAdicionandoItem);
    // 9,00 less 0,90.
    EXPECT_EQ(Texto("lblTotalGeral"), "8,10");
    const QStringList linhas = form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"))->Linhas();
    EXPECT_TRUE(linhas.last().contains(QStringLiteral("0,90"))) << linhas.join(u'\n').toStdString();
    // A second discount on the same item is refused.
    QTest::keyClick(&form, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("Já foi dado um desconto unitário neste item")});
    EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsAdicionandoItem);
}

// Unlike a refused value, which asks for a value again, a refused percentage changes the prompt
// from percentage to value.
TEST_P(ItensVendaTest, RefusedPercentageTurnsIntoTheValuePrompt)
{
    TfrmVenda& form = Criar();
    Digitar(QStringLiteral("12"));
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(form.Controlador().WaitState(), TWaitState::wsPercentual);
    // 15 is above the limit of 10 %.
    Digitar(QStringLiteral("15"));
    EXPECT_EQ(form.Controlador().WaitState(), TWaitState::wsValor);
    EXPECT_EQ(Itens().Last()->GetValorDesconto(), 0);
    // The next number is a value.
    Digitar(QStringLiteral("0,50"));
    // Exactly 0,50 off; taken as a percentage of 10,00 it would have been 0,05.
    EXPECT_NEAR(static_cast<double>(Itens().Last()->GetValorDesconto()), 0.50, 1e-9);
    EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsAdicionandoItem);
    // A percentage within the limit goes through the company's calculator.
    Digitar(QStringLiteral("3*13"));
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    Digitar(QStringLiteral("10"));
    // 10 % of 3 x 10,00, again exactly at the limit.
    EXPECT_NEAR(static_cast<double>(Itens().Last()->GetValorDesconto()), 3.00, 1e-9);
}

TEST_P(ItensVendaTest, SubtotalValueDiscountsAccumulateUnderTheLimit)
{
    TfrmVenda& form = Criar();
    Digitar(QStringLiteral("2*12"));
    // Presses the subtotal discount key and types the value. It can be called again while the sale
    // awaits payment, and each accepted value adds to the earlier ones.
    auto descontoSubtotal = [&](const QString& valor) {
        QTest::keyClick(&form, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
        Digitar(valor);
    };
    descontoSubtotal(QStringLiteral("1"));
    EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsAguardandoPagamento);
    EXPECT_NEAR(static_cast<double>(form.Venda().GetValorDesconto()), 1.0, 1e-9);
    descontoSubtotal(QStringLiteral("0,5"));
    EXPECT_NEAR(static_cast<double>(form.Venda().GetValorDesconto()), 1.5, 1e-9);
    EXPECT_EQ(Texto("lblTotalGeral"), "18,50");
    // The subtotal stays at the full 2 x 10,00; only the grand total shows the 1,50 taken off.
    EXPECT_EQ(Texto("lblSubtotal"), "20,00");
    // 0,60 alone is 3 %, but the sale would then carry 2,10 of 20,00.
    descontoSubtotal(QStringLiteral("0,6"));
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(m_erros, QStringList{QStringLiteral("Desconto Global maior do que o desconto máximo permitido!")});
    EXPECT_EQ(UltimaMensagem(), QStringLiteral("aviso|caixa|Emissão de cupons fiscais|Desconto Global maior do que "
                                               "o desconto máximo permitido!"));
    // The refusal keeps the discount prompt open, which is why Esc is needed to leave it.
    EXPECT_EQ(form.Controlador().State(), TfrmVendaState::vsDescontoSubtotal);
    EXPECT_NEAR(static_cast<double>(form.Venda().GetValorDesconto()), 1.5, 1e-9);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_NEAR(static_cast<double>(form.Venda().GetValorDesconto()), 1.5, 1e-9);
    // A value the sale document refuses leaves the earlier discount as it was.
    EXPECT_ANY_THROW(form.Itens().DarDescontoSubtotalValor(100));
    EXPECT_NEAR(static_cast<double>(form.Venda().GetValorDesconto()), 1.5, 1e-9);
}

// The item's and the sale's discount keys, with a sale open, in each situation that refuses
// them: the one text the key tells and the screen's state left as it was; a key of the
// discount already asked for is ignored, and an accepted key waits for its amount.
TEST_P(ItensVendaTest, EachDiscountKeyTellsWhyItIsRefused)
{
    // Needed by the cases in which the sale already has a payment.
    ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)"));
    const Qt::KeyboardModifiers item = Qt::ControlModifier;
    const Qt::KeyboardModifiers venda = Qt::ControlModifier | Qt::AltModifier;
    struct Caso
    {
        const char* situacao;
        // Brings a fresh screen to the situation; it must raise no warning of its own.
        std::function<void()> preparar;
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        QString recusa; // empty: not refused
        bool aceita;    // else the state and the wait stay as they were
    };
    const auto vender = [&] { Digitar(QStringLiteral("12")); };
    // Makes a preparation that sells an item and presses a discount key without typing the amount.
    // The key and the modifiers are copied into the inner lambda because they end with this call.
    const auto pedirDesconto = [&](Qt::Key tecla, Qt::KeyboardModifiers m) {
        return [&, tecla, m] {
            vender();
            QTest::keyClick(m_form.get(), tecla, m);
        };
    };
    // Pays 5,00 of 10,00, so the sale stays in the middle of its payment.
    const auto emPagamento = [&] {
        vender();
        QTest::keyClick(m_form.get(), Qt::Key_F5);
        Digitar(QStringLiteral("5"));
    };
    // Writing the order's id into the sale's data is enough for the discount keys to treat the
    // sale as a loaded order.
    const auto comPedido = [&] {
        vender();
        m_form->Dados().pedidoId = core::Variant(5);
    };
    const auto descontado = [&] {
        vender();
        QTest::keyClick(m_form.get(), Qt::Key_V, Qt::ControlModifier);
        Digitar(QStringLiteral("0,50"));
    };
    // An empty refusal has two meanings, told apart by the last column: true is an accepted key,
    // false a key that is ignored because its discount is already being asked for. A discounted
    // item refuses a second item discount but not one on the subtotal.
    const Caso casos[] = {
        {"item já com desconto", descontado, Qt::Key_D, item,
         QStringLiteral("Já foi dado um desconto unitário neste item"), false},
        {"item já com desconto", descontado, Qt::Key_V, venda, QString(), true},
        {"em pagamento", emPagamento, Qt::Key_D, item, QStringLiteral("A venda está em pagamento"), false},
        {"em pagamento", emPagamento, Qt::Key_V, venda, QStringLiteral("A venda já está em pagamento"), false},
        {"desconto no subtotal pedido", pedirDesconto(Qt::Key_V, venda), Qt::Key_D, item,
         QStringLiteral("Conclua o desconto no SubTotal e tente novamente"), false},
        {"desconto no item pedido", pedirDesconto(Qt::Key_D, item), Qt::Key_V, venda,
         QStringLiteral("Conclua o desconto unitario e tente novamente"), false},
        {"desconto no item pedido", pedirDesconto(Qt::Key_D, item), Qt::Key_V, item, QString(), false},
        {"desconto no subtotal pedido", pedirDesconto(Qt::Key_V, venda), Qt::Key_D, venda, QString(), false},
        {"pedido carregado", comPedido, Qt::Key_V, item,
         QStringLiteral("Não é possível dar desconto em um item de um(a) PV/DAV."), false},
        {"pedido carregado", comPedido, Qt::Key_D, venda, QStringLiteral("Não é possível dar desconto em PV/DAV."),
         false},
        {"item sem desconto", vender, Qt::Key_D, item, QString(), true},
    };
    for (const Caso& c : casos) {
        // Alt separates the sale's discount keys from the item's; D asks for a percentage and V
        // for a value in both.
        const bool subtotal = c.modificadores & Qt::AltModifier;
        SCOPED_TRACE(std::string(c.situacao) + (subtotal ? ", venda " : ", item ") +
                     QKeySequence(c.tecla).toString().toStdString());
        m_form.reset();
        Criar();
        c.preparar();
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        // Taken after the preparation, since the refused key must leave the screen in that
        // situation and not in its starting one.
        const TfrmVendaState antes = m_form->Controlador().State();
        const TWaitState esperaAntes = m_form->Controlador().WaitState();
        QTest::keyClick(m_form.get(), c.tecla, c.modificadores);
        // The messages are joined, so a second message from the same key fails the comparison too.
        EXPECT_EQ(m_erros.join(u'\n').toStdString(), c.recusa.toStdString()) << m_mensagens.join(u'\n').toStdString();
        if (c.aceita) {
            EXPECT_EQ(m_form->Controlador().State(),
                      subtotal ? TfrmVendaState::vsDescontoSubtotal : TfrmVendaState::vsDescontoUnit);
            EXPECT_EQ(m_form->Controlador().WaitState(),
                      c.tecla == Qt::Key_D ? TWaitState::wsPercentual : TWaitState::wsValor);
        } else {
            EXPECT_EQ(m_form->Controlador().State(), antes);
            EXPECT_EQ(m_form->Controlador().WaitState(), esperaAntes);
        }
        // Drops this case's refusal, or the check after the next preparation would fail on it.
        m_erros.clear();
    }
}

TEST_P(ItensVendaTest, WholesaleRepricingFromTheMinimumQuantity)
{
    struct Caso
    {
        const char* nome;
        QStringList entradas;
        salecore::TTipoTabelaPrecos tabela;
        double percentual; // 0: no discount
    };
    // The minimum of 5 counts the product over all its items: 3 + 2 reaches it and each of the two
    // items is repriced, 4 does not. With price table A even 5 units keep their price. From 10 to
    // 8 is the 20 %.
    const Caso casos[] = {
        {"cinco em dois itens", {"3*50", "2*50"}, salecore::TTipoTabelaPrecos::ttpVarejoAP, 20},
        {"quatro", {"4*50"}, salecore::TTipoTabelaPrecos::ttpVarejoAP, 0},
        {"tabela de preco A", {"5*50"}, salecore::TTipoTabelaPrecos::ttpPrecoA, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Criar();
        for (const QString& e : c.entradas)
            Digitar(e);
        // Set after the items are typed and before the repricing, which is called directly here.
        m_form->Dados().tipoTabelaPrecos = c.tabela;
        Digitar(QStringLiteral("12")); // another product is not repriced
        m_form->Itens().AplicarPrecosAtacado();
        for (int i = 0; i < Itens().Count(); ++i) {
            commerce::TDFItem* item = Itens().GetItem(i);
            const bool atacado = item->GetCodigo() == u"50" && c.percentual > 0;
            EXPECT_NEAR(static_cast<double>(item->GetDesconto()), atacado ? c.percentual : 0, 1e-6) << i;
            if (atacado) {
                // The item's total is the one before the discount: 3 x 10,00 gives 6,00 off and 2
                // x 10,00 gives 4,00.
                EXPECT_NEAR(static_cast<double>(item->GetValorDesconto()),
                            static_cast<double>(item->GetValorTotal()) * 0.2, 1e-9);
                auto dados = core::TBundle::Create();
                dados->SetText(item->GetDadosItem());
                // The default is false, so an item that lacks the mark fails as well.
                EXPECT_TRUE(dados->GetBooleanDef(QStringLiteral("DescAtacado"), false));
            }
        }
        m_form.reset();
    }
}

} // namespace

namespace {

// What a rebuilt sale must show again: items, payments, totals, states and the receipt.
struct RetratoVenda
{
    QStringList itens;
    QStringList pagamentos;
    QString total;
    TfrmVendaState state = TfrmVendaState::vsNone;
    TWaitState waitState = TWaitState::wsNone;
    QStringList cupom;
    // Compares each member, so a field added here enters the comparison by itself.
    bool operator==(const RetratoVenda&) const = default;
};

// Takes a copy of all it reads, so the result can still be compared after the screen is destroyed.
RetratoVenda Retrato(TfrmVenda& form)
{
    RetratoVenda r;
    const commerce::TDFItems& itens = form.Venda().Itens();
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem* item = itens.GetItem(i);
        // Three units of product 12 at 10,00 read "12 3x10 -0"; a cancelled item has " cancelado"
        // at the end.
        r.itens << QStringLiteral("%1 %2x%3 -%4%5")
                       .arg(item->GetCodigo())
                       .arg(static_cast<double>(item->GetQuant()))
                       .arg(static_cast<double>(item->GetValorUnit()))
                       .arg(static_cast<double>(item->GetValorDesconto()))
                       .arg(item->GetCancelado() ? QStringLiteral(" cancelado") : QString());
    }
    const commerce::TItemsPgto& pgtos = form.Venda().Pagamentos();
    for (int i = 0; i < pgtos.Count(); ++i)
        r.pagamentos << QStringLiteral("%1=%2").arg(pgtos.GetItem(i)->Codigo()).arg(static_cast<double>(pgtos.GetItem(i)->Valor()));
    r.total = form.findChild<QLabel*>(QStringLiteral("lblTotalGeral"))->text();
    r.state = form.Controlador().State();
    r.waitState = form.Controlador().WaitState();
    // The header's date is the moment the sale was (re)opened.
    for (const QString& linha : form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"))->Linhas())
        if (!linha.startsWith(QStringLiteral("DATA")))
            r.cupom << linha;
    return r;
}

// Gives the bytes of the file, or an empty array if it cannot be opened; a caller that needs to
// know the file was there checks that the result is not empty.
QByteArray Conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Builds a sale with a discount, a cancelled item and a part payment, then rebuilds it twice. The
// second time proves that saving a rebuilt sale does not double its items or payments.
TEST_P(ItensVendaTest, ASaleComesBackFromItsRecoveryFileExactlyAndOnlyOnce)
{
    ExecCommitted(QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)"));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));
    // Set before the first screen, and used by each later one, so they all share one recovery
    // file.
    m_caixa->config.arquivoRecuperacao = arquivo;

    TfrmVenda& antes = Criar();
    Digitar(QStringLiteral("3*12"));
    Digitar(QStringLiteral("16"));
    QTest::keyClick(&antes, Qt::Key_V, Qt::ControlModifier);
    Digitar(QStringLiteral("0,50"));
    Digitar(QStringLiteral("2,5*13"));
    ASSERT_TRUE(antes.Itens().CancelarItemPorNumero(3));
    antes.Sessao().SalvarVenda();
    QTest::keyClick(&antes, Qt::Key_F5);
    // 30,00 + 9,00 less 0,50 is 38,50, so 20 leaves 18,50 to pay. SalvarVenda is not called after
    // this, yet the rebuilt sale must show the payment, so taking a payment has to reach the file
    // by itself.
    Digitar(QStringLiteral("20"));
    ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // Taken while the first screen still exists; the reference antes is dead after the reset
    // further down.
    const RetratoVenda esperado = Retrato(antes);
    ASSERT_EQ(esperado.itens.size(), 3);
    ASSERT_EQ(esperado.pagamentos, QStringList{"0=20"});
    EXPECT_EQ(esperado.state, TfrmVendaState::vsEmPagamento);
    // Waits until the pending writing is done; reading the file earlier could find an older or
    // incomplete state.
    antes.Sessao().AguardarGravacao();
    const QByteArray gravado = Conteudo(arquivo);
    ASSERT_FALSE(gravado.isEmpty());

    // The program stops with the sale in progress; the next screen rebuilds it.
    m_form.reset();
    TfrmVenda& depois = Criar();
    EXPECT_EQ(Retrato(depois), esperado);
    // The flag must be off again, or the screen would go on behaving as in a rebuild.
    EXPECT_FALSE(depois.Dados().recuperando);
    // The rebuild wrote nothing; saving again writes the same sale, nothing doubled.
    depois.Sessao().AguardarGravacao();
    // The same bytes as before, so rebuilding left the file alone.
    EXPECT_EQ(Conteudo(arquivo), gravado);
    depois.Sessao().SalvarVenda();
    m_form.reset();
    Criar();
    EXPECT_EQ(Retrato(*m_form), esperado);

    // The sale goes on: the rest is paid in cash.
    QTest::keyClick(m_form.get(), Qt::Key_F5);
    // Enter with no amount pays all that is left, the 18,50.
    Digitar(QString());
    EXPECT_EQ(m_form->Controlador().State(), TfrmVendaState::vsPagamentoRealizado);
}

// The rebuilt sale shows its courier's coupon line again; a courier removed since keeps his
// code, and the sale comes back all the same.
TEST_P(ItensVendaTest, ARebuiltDeliverySaleShowsItsCourierAgain)
{
    ExecCommitted(QStringLiteral("insert into ENTREGADORES (ACODENTREGADOR, ANOME, AAPELIDO, INATIVO, ACODEMPRESA) "
                                 "values (4, 'JOAO DA MOTO', 'JOAO', 'F', '01')"));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    m_caixa->config.arquivoRecuperacao = pasta.filePath(QStringLiteral("venda_bck.dat"));
    // The order matters: the second round deletes the courier that the first one needs.
    for (const bool removido : {false, true}) {
        SCOPED_TRACE(removido ? "courier removed" : "courier registered");
        TfrmVenda& antes = Criar();
        Digitar(QStringLiteral("12"));
        // Written straight into the sale's data, without the delivery dialog.
        antes.Dados().delivery = true;
        antes.Dados().codEntregador = core::Variant(4);
        antes.Sessao().SalvarVenda();
        antes.Sessao().AguardarGravacao();
        m_form.reset();
        // Deleted after the sale was saved and its screen destroyed, so only the rebuild meets the
        // missing row.
        if (removido)
            ExecCommitted(QStringLiteral("delete from ENTREGADORES where ACODENTREGADOR = 4"));
        TfrmVenda& depois = Criar();
        EXPECT_EQ(depois.Dados().codEntregador.toInt(), 4);
        EXPECT_EQ(Itens().Count(), 1);
        const QStringList linhas = depois.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"))->Linhas();
        // The line is built from the code in three digits, the name and the nickname, and the last
        // two come from the register. The line must appear exactly when the courier is still
        // there.
        EXPECT_EQ(linhas.contains(QStringLiteral("Entregador: 004-JOAO DA MOTO-JOAO")), !removido)
            << linhas.join(u'\n').toStdString();
        // An emptied sale is saved so that the next round starts with none; otherwise its screen
        // would bring this one back and the item count would be 2.
        depois.Venda().Limpar();
        depois.Sessao().SalvarVenda();
        depois.Sessao().AguardarGravacao();
        m_form.reset();
    }
}

TEST_P(ItensVendaTest, ARecoveryFileThatCannotBeRebuiltIsSetAsideAndTheScreenGoesOn)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("venda_bck.dat"));
    m_caixa->config.arquivoRecuperacao = arquivo;
    // The creation's warnings: the standard warning box under the TEF messages' title.
    const auto avisos = [] {
        // Filters the captured messages by kind, form and title, so other messages shown while the
        // screen is created do not disturb the count.
        QStringList textos;
        for (const testutil::TMensagemOperador& m : testutil::MensagensTeste().Mensagens())
            if (!m.pergunta && m.tipo == core::TTipoMensagem::Aviso && m.forma == core::TFormaMensagem::Caixa &&
                m.titulo == sale::kTituloMensagemTef)
                textos << m.texto;
        return textos;
    };
    struct Caso
    {
        const char* nome;
        std::function<void()> preparar;
        // How much of the sale is there after the failure: nothing from an unreadable text, but
        // the item from a sale whose payment alone cannot be rebuilt.
        int itensRestaurados;
    };
    const Caso casos[] = {
        {"texto que nao e uma venda",
         [&] {
             QFile f(arquivo);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // JSON cut off after a key, so it cannot be parsed.
             f.write("{\"Operacao\": ");
         },
         0},
        {"forma de pagamento que nao existe mais",
         [&] {
             // The path is free again here, since the first case ended with its file set aside, so
             // this screen starts with an empty sale.
             Criar();
             Digitar(QStringLiteral("12"));
             ExecCommitted(
                 QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('00', 'DINHEIRO', 5)"));
             QTest::keyClick(m_form.get(), Qt::Key_F5);
             Digitar(QStringLiteral("5"));
             ASSERT_EQ(m_form->Venda().Pagamentos().Count(), 1);
             m_form.reset();
             // Removed only after the screen with the payment is gone, so the file names a payment
             // form that the next screen will not find.
             ExecCommitted(QStringLiteral("delete from FORMAS_PGTO where CODIGO = '00'"));
         },
         1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The captured messages outlast a screen, and the check below wants exactly one warning
        // from this case.
        testutil::MensagensTeste().Limpar();
        c.preparar();
        // Read before Criar, which moves the file away.
        const QByteArray original = Conteudo(arquivo);
        TfrmVenda& form = Criar();
        ASSERT_EQ(avisos().size(), 1);
        EXPECT_TRUE(avisos()[0].startsWith(QStringLiteral("A venda em andamento não pôde ser recuperada: ")));
        EXPECT_FALSE(QFile::exists(arquivo));
        // The file is kept whole under the name the message gives.
        const QString separado = avisos()[0].section(QStringLiteral("guardado em "), 1).chopped(1);
        // separado is what follows "guardado em " in the warning, less its last character, which
        // is not part of the path. Equal bytes show that the file was moved and not rewritten.
        EXPECT_EQ(Conteudo(separado), original);
        EXPECT_EQ(form.Venda().Itens().Count(), c.itensRestaurados);
        // A failed rebuild must clear the flag too, so that the screen can go on selling.
        EXPECT_FALSE(form.Dados().recuperando);
        m_form.reset();
    }
}
