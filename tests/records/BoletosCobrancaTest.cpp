// The bank slips of the receivable titles on real databases: a title's slip with the
// beneficiary, the payer and today's value; the slip number padded to the agent's width and
// refused when longer; the bank by its code; the titles of a sale (cheques skipped) added
// all or nothing; and the outputs: the layout-file and printer checks, the missing-logo
// question, the PDF file and the e-mail to the payer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "core/VXExceptions.h"
#include "data/Connection.h"
#include "data/LocalConfig.h"
#include "records/BoletosCobranca.h"
#include "records/ContasReceber.h"
#include "tests/TestUtil.h"
#include "tests/platform/SmtpPeer.h"
#include "tests/MensagensOperadorTeste.h"

namespace {

using core::Variant;
using records::TBoletosCobranca;
using records::TContasReceber;
using records::TResultadoBoletos;
using testutil::MessageOf;
using testutil::S;

// Puts a message double in for the test, answers the questions as told and gives back
// what was asked and shown.
class NotificadorTeste
{
public:
    // The responder captures this and reads resposta at the moment of each question, so a test may
    // change the answer between two calls on the same module. The object must stay where it was
    // built while the double is in place.
    NotificadorTeste()
    {
        m_mensagens->responder = [this](const testutil::TMensagemOperador&) { return resposta; };
    }
    bool resposta = true;
    QStringList Perguntas() const { return Mensagens(true, core::TTipoMensagem::Pergunta); }
    QStringList Erros() const { return Mensagens(false, core::TTipoMensagem::Erro); }

private:
    // An entry must match both the question flag and the type, and comes back as "title|text" in
    // the order recorded. A message of some other type shows up in neither list, so two empty
    // lists mean no question and no error, not that nothing at all was shown.
    QStringList Mensagens(bool pergunta, core::TTipoMensagem tipo) const
    {
        QStringList textos;
        for (const testutil::TMensagemOperador& m : m_mensagens->Mensagens())
            if (m.pergunta == pergunta && m.tipo == tipo)
                textos << m.titulo + u'|' + m.texto;
        return textos;
    }
    testutil::TMensagensTemporarias m_mensagens;
};

// A fixed "today" keeps the amounts stable: a title due on 2025-06-10 is always ten days late,
// whatever day the tests run.
const QDate kHoje(2025, 6, 20);

class BoletosCobrancaTest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        // The call hands back the clock that was registered before, which is kept so that TearDown
        // can put it in place again.
        m_relogio = core::RegistrarServico(records::kHojeContasReceber, [] { return core::DateTime::fromQDate(kHoje); });
        // 3 % a month, 2 % fine; the company's data for the beneficiary.
        data::FreeConfig();
        // Configuration and companies are dropped before the updates and created again after them,
        // so the new objects are built when the changed rows are already committed. Changing these
        // rows later in a test needs the same free, update and create order.
        data::FreeEmpresas();
        // Customer 7 is a person with address and e-mail. Customer 8 is a company whose e-mail has
        // no at sign, for the cases without a valid address. Document 000123 belongs to sale 500,
        // the default sale of Titulo, and ends up in the slip's message.
        ExecCommittedAll(
            {QStringLiteral("update CADEMP set ACGC = '12345678000195', AENDERECO = 'RUA A', NNUMERO = 10, "
                            "ABAIRRO = 'CENTRO', ACIDADE = 'SAO PAULO', AUF = 'SP', ACEP = '01001000' "
                            "where ACODEMP = '01'"),
             QStringLiteral("update TABPARAM set NJUROSMORA = 3, NPERCMULTA = 2 where ACODEMPRESA = '01'"),
             QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ATIPO, ACPF, AEMAIL, AENDERECO, "
                            "NNUMERO, ACIDADE, AUF) values (7, '01', 'MARIA DA SILVA', 'F', '12345678909', "
                            "'maria@exemplo.com.br', 'RUA B', 20, 'CAMPINAS', 'SP')"),
             QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ATIPO, ACGC, AEMAIL) values "
                            "(8, '01', 'COMERCIO XYZ LTDA', 'J', '11222333000181', 'sem-arroba')"),
             QStringLiteral("insert into NOTAS (ID, DOCUMENTO, ACODEMPRESA) values (500, '000123', '01')")});
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        // Agent 1 is the default of Titulo. Its width of 8 is what turns the number 42 into "42"
        // and six blanks.
        Agente(1, QStringLiteral("341"), 8);
        // A fatal failure here ends SetUp and keeps the test body from running, so no test writes
        // files without a folder.
        ASSERT_TRUE(m_saida.isValid());
        // The name has to be one of those listed by ImpressorasInstaladas in Modulo, or each
        // output would stop at the printer check.
        data::LocalConfig()->ImpressoraBloquetos().SetNomeImpPadrao(QStringLiteral("BOLETOS"));
        data::LocalConfig()->ImpressoraBloquetos().SetPreVisualizar(false);
    }

    // The clock goes back before the base fixture is torn down, so the fixed day does not leak
    // into other suites of the same program.
    void TearDown() override
    {
        core::RegistrarServico(records::kHojeContasReceber, m_relogio);
        RecordsFixture::TearDown();
    }

    // The first instruction has blanks around it and the second is blank only, so that the message
    // list shows both the trimming and the dropping of empty lines. The arguments are pasted into
    // the SQL text, so pass plain literals without quotes.
    void Agente(int codigo, const QString& banco, int digitos)
    {
        ExecCommitted(QStringLiteral("insert into AGENTES_COBRANCA (CODIGO, ACODEMPRESA, NOME, ACODBANCO, AGENCIA, "
                                     "CONTA, DIG_CONTA, CARTEIRA, ESPECIE, LOCAL_PAGAMENTO, COD_INSTR_COB1, "
                                     "COD_INSTR_COB2, MSG_INSTRUCAO1, MSG_INSTRUCAO2, MSG_PROTESTO, DIAS_PROTESTO, "
                                     "TIPO_DIAS_PROTESTO, IMPRIMIR_MSG_PROTESTO_AUTO, NOSSO_NUMERO, "
                                     "QTDE_DIG_NOSSO_NUMERO, EMITE_BOLETO, TIPO_IMPRESSAO_BOLETO) values "
                                     "(%1, '01', 'AGENTE', '%2', '1234', '67890', '1', '109', 'DM', 'PAGAVEL "
                                     "EM QUALQUER BANCO', '09', '10', ' NAO RECEBER APOS 30 DIAS ', '   ', "
                                     "'PROTESTAR', 5, 0, 'T', 0, %3, 'T', 'L')")
                          .arg(codigo)
                          .arg(banco)
                          .arg(digitos));
    }

    // A committed open title of 1000,00 due ten days before "today".
    void Titulo(int id, const QString& tipo, int cliente = 7, const QString& venda = QStringLiteral("500"),
                int nossoNumero = 42, int agente = 1)
    {
        // The sale goes in without quotes, so the text "null" makes a title that belongs to no
        // sale. The id is used twice, as the key and in the document: id 3 gives "DOC-3", which
        // the tests use to tell slips apart.
        ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, TIPO_DOC, CLIENTE_ID, "
                                     "VENDA_ID, DATA_EMISSAO, DATA_VENCTO, DATA_VENCTO_REAL, STATUS, VALOR_NOMINAL, "
                                     "VALOR_ORIGINAL, JUROS, MULTA, DESCONTO, VR_ABATIMENTO, VALOR_PAGO, NOSSO_NUMERO, "
                                     "AGENTE_COBRANCA_ID) values (%1, '01', 'DOC-%1', '%2', %3, %4, '2025-05-10', "
                                     "'2025-06-10', '2025-06-10', 'A', 1000, 1000, 0, 0, 0, 0, 0, %5, %6)")
                          .arg(id)
                          .arg(tipo)
                          .arg(cliente)
                          .arg(venda)
                          .arg(nossoNumero)
                          .arg(agente));
    }

    // A layout file and, when asked, the bank's logo in a folder of the test.
    QString Layout()
    {
        const QString layout = m_saida.filePath(QStringLiteral("BoletoFR.fr3"));
        // QFile::copy does not overwrite, so a layout left by an earlier call in the same test has
        // to go first.
        QFile::remove(layout);
        EXPECT_TRUE(QFile::copy(QStringLiteral(PDV_DB_DEMO_DIR "/../../resources/boletos/BoletoFR.fr3"), layout));
        // ImprimirBoletos finds the layout through this setting, so the copy alone is not enough.
        data::LocalConfig()->WriteString(QStringLiteral("Boletos.ArquivoBoletoFastReport"), layout);
        return layout;
    }

    // The folder is made in both cases. Without the logo it exists but is empty, so the question
    // about a missing logo is about the file and not about the folder. The file is named after the
    // bank code of agent 1.
    QString PastaLogos(bool comLogo)
    {
        const QString pasta = m_saida.filePath(QStringLiteral("logos"));
        QDir().mkpath(pasta);
        if (comLogo) {
            // Any readable bitmap will do, since the tests look at whether the logo is found and
            // not at its pixels.
            QImage logo(60, 20, QImage::Format_RGB32);
            logo.fill(Qt::darkBlue);
            EXPECT_TRUE(logo.save(QDir(pasta).filePath(QStringLiteral("341.bmp")), "BMP"));
        }
        return pasta;
    }

    // The module ready to output: printer "BOLETOS" installed, files to the test folder.
    // The message double is the caller's.
    std::unique_ptr<TBoletosCobranca> Modulo()
    {
        auto boletos = std::make_unique<TBoletosCobranca>();
        // The list replaces the machine's own printers, so the result does not depend on where the
        // tests run. Another printer stands first, so the configured one has to be found by its
        // name.
        boletos->ImpressorasInstaladas = [] { return QStringList{QStringLiteral("OUTRA"), QStringLiteral("BOLETOS")}; };
        boletos->SetPastaSaida(m_saida.filePath(QStringLiteral("saida")));
        // The folder is created up front, so the tests that expect no output look into a folder
        // that exists and is empty.
        QDir().mkpath(boletos->GetPastaSaida());
        return boletos;
    }

    // GoogleTest builds a new fixture object for each test, so the folder, with its layout, logos
    // and output, starts empty and is deleted with the object.
    QTemporaryDir m_saida;
    // Holds the clock replaced by SetUp until TearDown registers it again.
    std::shared_ptr<TContasReceber::TRelogio> m_relogio;
};

// A TEST_P suite gets its parameters from an instantiation, and this line makes the one for the
// fixture.
PDV_DB_BACKENDS(BoletosCobrancaTest);

TEST_P(BoletosCobrancaTest, BoletoDoTituloComValorDeHojeCedenteESacado)
{
    Titulo(1, QStringLiteral("B"));
    // Declared before the module, so the double is in place when the module is built and is
    // removed only after the module is gone. The other tests keep the same order.
    NotificadorTeste notificador;
    TBoletosCobranca boletos;
    boletos.AdicionarTitulo(1);
    const platform::TBoleto& boleto = boletos.Boleto();
    ASSERT_EQ(boleto.titulos.size(), 1u);
    EXPECT_EQ(boleto.banco, platform::TBancoBoleto::Itau);
    EXPECT_EQ(S(boleto.cedente.nome), "LOJA");
    EXPECT_EQ(S(boleto.cedente.cnpjCpf), "12.345.678/0001-95");
    // The beneficiary code is the account 67890 followed directly by its digit 1, with no
    // separator.
    EXPECT_EQ(S(boleto.cedente.codigoCedente), "678901");
    EXPECT_EQ(S(boleto.cedente.agencia), "1234");
    EXPECT_EQ(S(boleto.cedente.conta + u'-' + boleto.cedente.contaDigito), "67890-1");
    EXPECT_EQ(S(boleto.cedente.logradouro + u',' + boleto.cedente.numero + u',' + boleto.cedente.cidade),
              "RUA A,10,SAO PAULO");

    const platform::TTituloBoleto& t = boleto.titulos.front();
    // 1000,00 ten days late at 3 % a month and a 2 % fine.
    EXPECT_DOUBLE_EQ(t.valorDocumento, 1030.0);
    // Interest for one day on the original amount: 1000,00 at 3 % a month over 30 days is 1,00.
    // Ten days make 10,00, and with the fine of 20,00 the slip comes to the 1030,00 checked above.
    EXPECT_DOUBLE_EQ(t.valorMoraJuros, 1.0);
    EXPECT_DOUBLE_EQ(t.percentualMulta, 2.0);
    EXPECT_EQ(t.vencimento, QDate(2025, 6, 10));
    // The interest date is the due date itself, not the day after it.
    EXPECT_EQ(t.dataMoraJuros, QDate(2025, 6, 10));
    EXPECT_EQ(t.dataDocumento, QDate(2025, 5, 10));
    EXPECT_EQ(S(t.numeroDocumento), "DOC-1");
    EXPECT_EQ(S(t.especieDoc), "DM");
    EXPECT_EQ(S(t.carteira), "109");
    EXPECT_EQ(S(t.nossoNumero), "42      ");
    EXPECT_EQ(t.aceite, platform::TAceiteBoleto::Nao);
    // Five days counted from the due date, 10 June, give 15 June. They are calendar days, as the
    // agent's day type is 0, which the flag for working days below confirms.
    EXPECT_EQ(t.dataProtesto, QDate(2025, 6, 15));
    EXPECT_EQ(t.diasProtesto, 5);
    EXPECT_FALSE(t.protestoDiasUteis);
    EXPECT_EQ(S(t.instrucao1 + u'/' + t.instrucao2), "09/10");
    // Blank lines are left out; the sale's document closes the list.
    EXPECT_EQ(t.mensagem, (QStringList{"PROTESTAR", "NAO RECEBER APOS 30 DIAS", "Ref. NF No.: 000123 "}));

    EXPECT_EQ(S(t.sacado.nome), "MARIA DA SILVA");
    EXPECT_EQ(S(t.sacado.cnpjCpf), "123.456.789-09");
    EXPECT_EQ(t.sacado.pessoa, platform::TTipoPessoaBoleto::Fisica);
    EXPECT_EQ(S(t.sacado.email), "maria@exemplo.com.br");
    EXPECT_EQ(S(t.sacado.logradouro + u',' + t.sacado.numero + u',' + t.sacado.cidade), "RUA B,20,CAMPINAS");
}

// Customer 8 takes the other branch for the payer: the CNPJ column instead of the CPF, and the
// type of a company. An address without an at sign becomes empty rather than being passed on, and
// with no sale the message has no reference line.
TEST_P(BoletosCobrancaTest, SacadoJuridicoSemEmailValido)
{
    Titulo(1, QStringLiteral("B"), 8, QStringLiteral("null"));
    NotificadorTeste notificador;
    TBoletosCobranca boletos;
    boletos.AdicionarTitulo(1);
    const platform::TTituloBoleto& t = boletos.Boleto().titulos.front();
    EXPECT_EQ(S(t.sacado.cnpjCpf), "11.222.333/0001-81");
    EXPECT_EQ(t.sacado.pessoa, platform::TTipoPessoaBoleto::Juridica);
    EXPECT_EQ(S(t.sacado.email), "");
    EXPECT_EQ(t.mensagem, (QStringList{"PROTESTAR", "NAO RECEBER APOS 30 DIAS"}));
}

// The number keeps the agent's width, padded with blanks; a longer one is refused rather
// than cut into another title's number.
TEST_P(BoletosCobrancaTest, NossoNumeroNaLarguraDoAgente)
{
    // A row with a text in erro expects the refusal and an empty list. With erro empty it expects
    // one slip whose number equals esperado, blanks included.
    struct Caso
    {
        int digitos;
        const char* esperado;
        const char* erro;
    };
    // The number is always 42, two digits long. Width 5 adds three blanks, width 2 fits exactly,
    // width 1 is too narrow, and width 0 counts as not configured and has its own message. Agents
    // are numbered from 11 in row order, so the 13 in the third row's text depends on its place in
    // the table.
    const Caso casos[] = {
        {5, "42   ", ""},
        {2, "42", ""},
        {1, "", "O nosso número 42 tem mais dígitos do que os 1 definidos para o agente de cobrança 13."},
        {0, "", "A quantidade de dígitos do nosso número não foi informado ou é inválido."},
    };
    int agente = 10;
    int id = 0;
    for (const Caso& c : casos) {
        Agente(++agente, QStringLiteral("341"), c.digitos);
        Titulo(++id, QStringLiteral("B"), 7, QStringLiteral("null"), 42, agente);
        // The double and the module are new in each case, so the slip counted is the one of this
        // row alone.
        NotificadorTeste notificador;
        TBoletosCobranca boletos;
        const QString erro = MessageOf<core::EValidationError>([&] { boletos.AdicionarTitulo(id); });
        if (*c.erro) {
            EXPECT_EQ(S(erro), c.erro) << c.digitos;
            EXPECT_TRUE(boletos.Boleto().titulos.empty()) << c.digitos;
        } else {
            ASSERT_EQ(boletos.Boleto().titulos.size(), 1u) << c.digitos;
            EXPECT_EQ(S(boletos.Boleto().titulos.front().nossoNumero), c.esperado) << c.digitos;
        }
    }
}

// The agent's bank code picks the bank of the whole slip object. Code 353 leads to Santander as
// 341 leads to Itau in the first test, and a code without a match is refused with the code in the
// text.
TEST_P(BoletosCobrancaTest, BancoPeloCodigoDoAgente)
{
    Agente(2, QStringLiteral("353"), 8);
    Agente(3, QStringLiteral("999"), 8);
    Titulo(1, QStringLiteral("B"), 7, QStringLiteral("null"), 42, 2);
    Titulo(2, QStringLiteral("B"), 7, QStringLiteral("null"), 43, 3);
    NotificadorTeste notificador;
    TBoletosCobranca boletos;
    boletos.AdicionarTitulo(1);
    EXPECT_EQ(boletos.Boleto().banco, platform::TBancoBoleto::Santander);
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { boletos.AdicionarTitulo(2); })),
              "O sistema não da suporte para o banco informado: 999");
    // The refused slip changed nothing of the list.
    EXPECT_EQ(boletos.Boleto().banco, platform::TBancoBoleto::Santander);
    EXPECT_EQ(boletos.Boleto().titulos.size(), 1u);
}

// Sale 500 holds a slip, a cheque and another slip. The cheque is passed over in silence, with no
// question and no error, and the two slips keep the order of their ids.
TEST_P(BoletosCobrancaTest, TitulosDaVendaSemOsCheques)
{
    Titulo(1, QStringLiteral("B"));
    Titulo(2, QStringLiteral("C"));
    Titulo(3, QStringLiteral("B"), 7, QStringLiteral("500"), 43);
    NotificadorTeste notificador;
    TBoletosCobranca boletos;
    boletos.AdicionarTitulosDaVenda(500);
    ASSERT_EQ(boletos.Boleto().titulos.size(), 2u);
    EXPECT_EQ(S(boletos.Boleto().titulos[0].numeroDocumento), "DOC-1");
    EXPECT_EQ(S(boletos.Boleto().titulos[1].numeroDocumento), "DOC-3");
    EXPECT_TRUE(notificador.Perguntas().isEmpty());
    EXPECT_TRUE(notificador.Erros().isEmpty());

    // The same titles as an order's.
    ExecCommitted(QStringLiteral("update CONTASRECEBER set PEDIDO_ID = 800 where ID in (1, 2, 3)"));
    // A new module starts with an empty list, so the two slips counted come from the order alone.
    // The cheque carries the order number too and is skipped again.
    TBoletosCobranca pedido;
    pedido.AdicionarTitulosDoPedido(800);
    EXPECT_EQ(pedido.Boleto().titulos.size(), 2u);
}

// A failure on the sale's second slip leaves the list as it was before the call.
TEST_P(BoletosCobrancaTest, FalhaNaVendaDeixaALista)
{
    Titulo(1, QStringLiteral("B"), 7, QStringLiteral("null"));
    Titulo(2, QStringLiteral("B"), 7, QStringLiteral("600"), 43);
    Titulo(3, QStringLiteral("B"), 99, QStringLiteral("600"), 44); // no such customer
    NotificadorTeste notificador;
    TBoletosCobranca boletos;
    // A slip already in the list before the sale is added, so the test can tell a return to the
    // earlier state from a list that was simply emptied.
    boletos.AdicionarTitulo(1);
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { boletos.AdicionarTitulosDaVenda(600); })),
              "Sacado não informado ou é inválido.");
    // Title 2 is valid and would make a slip by itself, but it must not stay once title 3 fails.
    // Only the slip added before the call remains.
    ASSERT_EQ(boletos.Boleto().titulos.size(), 1u);
    EXPECT_EQ(S(boletos.Boleto().titulos.front().numeroDocumento), "DOC-1");
}

// Title 1 exists but points to agent 77, which does not, while title 2 is not in the table at all.
// Callers can tell the cases apart by type: a missing title raises ERecNotFoundError, and a
// missing agent, sale or order raises EArgumentoInvalido.
TEST_P(BoletosCobrancaTest, TituloAgenteVendaEPedidoInexistentes)
{
    Titulo(1, QStringLiteral("B"), 7, QStringLiteral("null"), 42, 77);
    NotificadorTeste notificador;
    TBoletosCobranca boletos;
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { boletos.AdicionarTitulo(2); })), "Boleto não encontrado.");
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { boletos.AdicionarTitulo(1); })),
              "Agente de cobrança não cadastrado ou não foi informado corretamente nas configurações do sistema");
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { boletos.AdicionarTitulosDaVenda(999); })),
              "Documento fiscal não localizado ou é inválido");
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { boletos.AdicionarTitulosDoPedido(999); })),
              "Pedido não localizado ou é inválido");
    EXPECT_TRUE(boletos.Boleto().titulos.empty());
}

// Localizar and AbrirTodos see only the titles of type B, whereas Existe also answers for the
// cheque. A true from Existe therefore does not mean that Localizar will find the title.
TEST_P(BoletosCobrancaTest, LocalizaSoBoletosComChaveLigada)
{
    Titulo(1, QStringLiteral("B"));
    Titulo(2, QStringLiteral("C"));
    NotificadorTeste notificador;
    TBoletosCobranca boletos;
    EXPECT_TRUE(boletos.Localizar(1));
    EXPECT_FALSE(boletos.Localizar(2));
    // The text is compared as one key value and is not read as part of the SQL, so it matches no
    // title.
    EXPECT_FALSE(boletos.Localizar(QStringLiteral("1' or '1' = '1")));
    EXPECT_TRUE(boletos.Existe(2));
    EXPECT_FALSE(boletos.Existe(3));
    EXPECT_TRUE(boletos.AbrirTodos(QStringLiteral("id"), 0));
    EXPECT_EQ(boletos.RecordCount(), 1);
}

// The checks run in a fixed order, layout first and printer second, and both throw before anything
// is asked or written. Each half breaks just one of the two: the printer is valid while the layout
// is missing, then the layout is put in place and the printer name is spoiled.
TEST_P(BoletosCobrancaTest, LayoutEImpressoraVerificadosAntes)
{
    Titulo(1, QStringLiteral("B"));
    NotificadorTeste notificador;
    auto boletos = Modulo();
    boletos->AdicionarTitulo(1);
    const QString ausente = m_saida.filePath(QStringLiteral("nao-existe.fr3"));
    data::LocalConfig()->WriteString(QStringLiteral("Boletos.ArquivoBoletoFastReport"), ausente);
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { boletos->ImprimirBoletos(TBoletosCobranca::ModoPDF); })),
              S(QStringLiteral("Arquivo (%1) para impressão do boleto não localizado\nVerifique e tente novamente")
                    .arg(ausente)));
    Layout();
    // An empty name and a name that is not installed end in the same error, and this holds even
    // when the output is a PDF.
    for (const char* impressora : {"", "NAO-INSTALADA"}) {
        data::LocalConfig()->ImpressoraBloquetos().SetNomeImpPadrao(QString::fromUtf8(impressora));
        EXPECT_EQ(S(MessageOf<core::vx::EVXPrintError>(
                      [&] { boletos->ImprimirBoletos(TBoletosCobranca::ModoPDF); })),
                  "Atenção! A impressora p/ impressão de boletos não está definida ou é inválida")
            << impressora;
    }
    EXPECT_TRUE(notificador.Perguntas().isEmpty());
    EXPECT_TRUE(QDir(boletos->GetPastaSaida()).isEmpty());
}

TEST_P(BoletosCobrancaTest, LogoAusenteNaoCancelaSimSegueSemLogo)
{
    Titulo(1, QStringLiteral("B"));
    Layout();
    NotificadorTeste notificador;
    auto boletos = Modulo();
    boletos->SetPastaLogos(PastaLogos(false));
    boletos->AdicionarTitulo(1);

    // The answer no comes back as Cancelado with a message, not as an exception, and leaves the
    // output folder empty.
    notificador.resposta = false;
    const TResultadoBoletos cancelado = boletos->ImprimirBoletos(TBoletosCobranca::ModoPDF);
    EXPECT_EQ(cancelado.situacao, TResultadoBoletos::TSituacao::Cancelado);
    EXPECT_FALSE(cancelado.mensagem.isEmpty());
    EXPECT_TRUE(QDir(boletos->GetPastaSaida()).isEmpty());
    const QString logo = QDir(boletos->GetPastaLogos()).filePath(QStringLiteral("341.bmp"));
    // Compared before the second run, because the double keeps adding to its record and would then
    // hold the question twice.
    EXPECT_EQ(notificador.Perguntas(),
              QStringList{QStringLiteral("Imprimir boleto|Atenção! O logotipo (%1) correspondente ao banco (341) não "
                                         "foi localizado, deseja continuar mesmo assim?")
                              .arg(logo)});

    // The same module and the same slip go through once more, so a cancelled output leaves the
    // list usable for another try.
    notificador.resposta = true;
    const TResultadoBoletos feito = boletos->ImprimirBoletos(TBoletosCobranca::ModoPDF);
    EXPECT_EQ(feito.situacao, TResultadoBoletos::TSituacao::Concluido) << S(feito.mensagem);
    EXPECT_TRUE(QFileInfo(feito.arquivo).isFile());
    // An empty folder name stands for an output without logo. When the logo is found, this is the
    // same folder as GetPastaLogos, as the PDF test checks.
    EXPECT_EQ(S(boletos->PastaLogosUsada()), "");
    EXPECT_TRUE(notificador.Erros().isEmpty());
}

// The PDF is named after the first slip's digitable line and lands in the folder given.
TEST_P(BoletosCobrancaTest, PdfComONomeDaLinhaDigitavel)
{
    Titulo(1, QStringLiteral("B"));
    Layout();
    NotificadorTeste notificador;
    auto boletos = Modulo();
    boletos->SetPastaLogos(PastaLogos(true));
    boletos->AdicionarTitulo(1);
    const TResultadoBoletos resultado = boletos->ImprimirBoletos(TBoletosCobranca::ModoPDF);
    ASSERT_EQ(resultado.situacao, TResultadoBoletos::TSituacao::Concluido) << S(resultado.mensagem);
    EXPECT_TRUE(notificador.Perguntas().isEmpty());
    EXPECT_EQ(S(boletos->PastaLogosUsada()), S(boletos->GetPastaLogos()));
    // The digitable line carries separators, and the file name keeps only its digits, so they are
    // stripped before the two paths are compared.
    QString linha = boletos->Boleto().LinhaDigitavel(boletos->Boleto().titulos.front());
    linha.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    EXPECT_EQ(S(QFileInfo(resultado.arquivo).absoluteFilePath()),
              S(QDir(boletos->GetPastaSaida()).absoluteFilePath(QStringLiteral("boleto-") + linha + ".pdf")));
    QFile pdf(resultado.arquivo);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, which shows that real content was written and not
    // just an empty file with the right name.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
}

// The HTML goes to "boleto.html" in the folder given, with the maker line of the station's
// setting (the software house's text when none is set).
TEST_P(BoletosCobrancaTest, HtmlComALinhaDoFabricanteDaEstacao)
{
    Titulo(1, QStringLiteral("B"));
    Layout();
    NotificadorTeste notificador;
    auto boletos = Modulo();
    boletos->SetPastaLogos(PastaLogos(true));
    boletos->AdicionarTitulo(1);
    // Each call prints again into the same boleto.html, so the text is read back before the next
    // run replaces it. The checks inside are EXPECT, because an ASSERT cannot be used in a
    // function that returns a value.
    const auto html = [&] {
        const TResultadoBoletos resultado = boletos->ImprimirBoletos(TBoletosCobranca::ModoHTML);
        EXPECT_EQ(resultado.situacao, TResultadoBoletos::TSituacao::Concluido) << S(resultado.mensagem);
        EXPECT_EQ(S(QFileInfo(resultado.arquivo).absoluteFilePath()),
                  S(QDir(boletos->GetPastaSaida()).absoluteFilePath(QStringLiteral("boleto.html"))));
        QFile arquivo(resultado.arquivo);
        EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
        return QString::fromUtf8(arquivo.readAll());
    };
    EXPECT_TRUE(html().contains(QStringLiteral("Brivantec Serviços LTDA.")));
    // The module stays the same between the two runs, so the setting has to be read at each output
    // and not once when the module is built.
    data::LocalConfig()->WriteString(QStringLiteral("Boletos.SoftwareHouse"), QStringLiteral("Loja Sistemas ME"));
    const QString outro = html();
    EXPECT_TRUE(outro.contains(QStringLiteral("Loja Sistemas ME")));
    // The station's text takes the place of the default one and is not added to it.
    EXPECT_FALSE(outro.contains(QStringLiteral("Brivantec")));
}

// An output error is shown with the box's texts and returned, not swallowed.
TEST_P(BoletosCobrancaTest, ErroDeSaidaMostradoEDevolvido)
{
    Titulo(1, QStringLiteral("B"), 8, QStringLiteral("null")); // payer without a valid address
    Layout();
    NotificadorTeste notificador;
    auto boletos = Modulo();
    boletos->SetPastaLogos(PastaLogos(true));
    boletos->AdicionarTitulo(1);
    const TResultadoBoletos resultado = boletos->ImprimirBoletos(TBoletosCobranca::ModoEmail);
    // Unlike the layout and printer checks, which throw, a failure during the output itself comes
    // back as Falhou. The caller has to look at situacao, as no exception tells it.
    EXPECT_EQ(resultado.situacao, TResultadoBoletos::TSituacao::Falhou);
    EXPECT_EQ(S(resultado.mensagem), "O sacado COMERCIO XYZ LTDA não tem um e-mail válido para receber o boleto");
    // The list compared has a single entry, so the error is shown once, and the text in the box
    // ends with the same message that the result carries.
    EXPECT_EQ(notificador.Erros(),
              QStringList{QStringLiteral("Imprimir Boleto|Erro ao imprimir os boletos: ") + resultado.mensagem});
}

// Mode 3: one message per payer, to the payer's own address, the slips as the HTML body
// with their images as inline parts referenced by "cid:"; no PDF attached.
TEST_P(BoletosCobrancaTest, EmailChegaAoSacadoComOBoleto)
{
    // The peer asks for STARTTLS and for this login, so the account written to TABPARAM below has
    // to carry the same user and password.
    testutil::SmtpPeer peer({.security = testutil::SmtpPeer::Security::StartTls,
                             .user = "boletos@loja.com.br",
                             .password = "s3gr3do"});
    // The port is known only once the peer is running, so the parameters are written here and the
    // configuration is built again. That has to come before Modulo, since the module's mail
    // account is checked right after it is made.
    data::FreeConfig();
    ExecCommittedAll(
        {QStringLiteral("update TABPARAM set SMTPSERVER_BOLETO = '127.0.0.1', SMTPSERVERPORT_BOLETO = %1, "
                        "USUARIOEMAIL_BOLETO = 'boletos@loja.com.br', SENHAEMAIL_BOLETO = 's3gr3do', "
                        "TIPOCRIPTOGRAFIA_BOLETO = 2 where ACODEMPRESA = '01'")
             .arg(peer.port()),
         QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ATIPO, ACPF, AEMAIL) values "
                        "(9, '01', 'JOAO PEREIRA', 'F', '52998224725', 'joao@exemplo.com')")});
    data::CreateConfig(QStringLiteral("01"));
    // The payers are 7, 9 and 7 again, so the slips of one payer are not next to each other and
    // grouping only neighbours would give three messages. Amount and due date are the same in all
    // three, so it is the different slip numbers that tell their digitable lines apart.
    Titulo(1, QStringLiteral("B"), 7, QStringLiteral("700"), 42);
    Titulo(2, QStringLiteral("B"), 9, QStringLiteral("700"), 43);
    Titulo(3, QStringLiteral("B"), 7, QStringLiteral("700"), 44);
    Layout();
    NotificadorTeste notificador;
    auto boletos = Modulo();
    boletos->SetPastaLogos(PastaLogos(true));
    // The company's account, TLS by STARTTLS (type 2); the peer's certificate is its own.
    EXPECT_EQ(S(boletos->ContaEmail().servidor), "127.0.0.1");
    EXPECT_TRUE(boletos->ContaEmail().tls);
    EXPECT_FALSE(boletos->ContaEmail().ssl);
    boletos->ContaEmail().verificarCertificado = false;
    boletos->AdicionarTitulosDaVenda(700);
    ASSERT_EQ(boletos->Boleto().titulos.size(), 3u);

    const TResultadoBoletos resultado = boletos->ImprimirBoletos(TBoletosCobranca::ModoEmail);
    ASSERT_EQ(resultado.situacao, TResultadoBoletos::TSituacao::Concluido) << S(resultado.mensagem);
    EXPECT_TRUE(notificador.Erros().isEmpty());
    const auto mails = peer.messages();
    ASSERT_EQ(mails.size(), 2u);
    // The numbers are positions in the slip list, not title ids: Maria gets slips 0 and 2, Joao
    // slip 1. The messages are expected in the order in which each payer first appears in the
    // list.
    const std::pair<const char*, std::vector<int>> esperados[] = {{"maria@exemplo.com.br", {0, 2}},
                                                                  {"joao@exemplo.com", {1}}};
    for (size_t m = 0; m < mails.size(); ++m) {
        const auto& [para, titulos] = esperados[m];
        EXPECT_EQ(mails[m].sender, "boletos@loja.com.br");
        EXPECT_EQ(mails[m].recipients, std::vector<std::string>{para});
        auto headers = testutil::MailHeaders(mails[m].data);
        EXPECT_EQ(testutil::DecodeEncodedWords(headers["subject"]), "Boleto");
        const auto partes = testutil::MimeLeaves(mails[m].data);
        ASSERT_GE(partes.size(), 2u) << para;
        EXPECT_EQ(partes[0].header("content-type"), "text/html; charset=UTF-8");
        const QString html = QString::fromStdString(partes[0].body);
        // Each of the payer's slips, by its digitable line, and no other payer's.
        for (size_t i = 0; i < boletos->Boleto().titulos.size(); ++i) {
            const QString linha = boletos->Boleto().LinhaDigitavel(boletos->Boleto().titulos[i]);
            const bool dele = std::find(titulos.begin(), titulos.end(), int(i)) != titulos.end();
            // Compared in both directions, so a slip missing from its payer's message fails as
            // well as one that reached the other payer.
            EXPECT_EQ(html.contains(linha), dele) << para << " " << i;
        }
        // Every image is an inline part the body refers to; nothing is attached.
        for (size_t p = 1; p < partes.size(); ++p) {
            EXPECT_EQ(partes[p].header("content-type"), "image/png");
            // A result of 0 means that the header starts with "inline"; parameters such as a file
            // name may follow.
            EXPECT_EQ(partes[p].header("content-disposition").rfind("inline", 0), 0u);
            std::string id = partes[p].header("content-id");
            ASSERT_GE(id.size(), 2u);
            // The Content-ID header has angle brackets around the id and the "cid:" reference does
            // not, so "<abc>" is looked up as "abc". The length check before it keeps size minus 2
            // from wrapping around.
            id = id.substr(1, id.size() - 2);
            EXPECT_TRUE(html.contains(QStringLiteral("cid:") + QString::fromStdString(id))) << id;
        }
    }
}

} // namespace
