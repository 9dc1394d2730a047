// The issue of a stored sale through the real issuer, controller and proxy against the
// loopback SEFAZ, on both databases: authorised, late, denied, rejected and unanswered
// documents and what each leaves stored; the checks made before anything is sent; an
// authorisation that cannot be stored.
#include <QProcess>
#include <gtest/gtest.h>

#include "../CapturaLog.h"
#include "EmissorNFCeFixture.h"
#include "core/Exceptions.h"
#include "platform/CertificadosDigitais.h"
#include "nfe/NfeErros.h"
#include "platform/ValidadorXsd.h"
#include "tests/TestUtil.h"

// GoogleTest finds a printer by argument-dependent lookup, and QString lives in the global
// namespace, so this must stay outside the anonymous namespace below. Without it a failed
// comparison would show a QString in GoogleTest's generic form and not as quoted text.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}

namespace {

using controlador_teste::ErroDe;
using testutil::S;
using testutil::SefazPeer;

// The empty class gives these tests a suite name of their own over the shared fixture, and it is
// the base of the child-process suite further down.
class EmissorNFCeTest : public EmissorNFCeFixture
{
};

// A TEST_P body runs just for suites that are instantiated, so this line is what makes the tests
// run. A derived suite does not inherit it and needs its own.
PDV_DB_BACKENDS(EmissorNFCeTest);

TEST_P(EmissorNFCeTest, AnAuthorisedSaleStoresKeyBatchSignedXmlAndProtocol)
{
    // Two lines (taxed, and taxed before by substitution), a card and cash with change, the
    // customer's CPF asked into the document.
    const int id = Gravar({.itens = {{}, {.produto = QStringLiteral("P2"), .quantidade = 1, .preco = 3.5,
                                          .cst = QStringLiteral("060")}},
                           .pagamentos = {{.forma = QStringLiteral("03"), .valor = 8.5,
                                           .nomeCartao = QStringLiteral("VISA"), .autorizacao = QStringLiteral("A1")},
                                          {.valor = 5},
                                          {.forma = QStringLiteral("80"), .valor = 5}},
                           .cpf = QStringLiteral("52998224725")});
    // Goods of 13.50 meet payments of 8.50 + 5.00 + 5.00 = 18.50, which leaves 5.00 of change. The
    // two payments of 5.00, one of them under form 80, must come out as a single cash entry of
    // 10.00.
    Emitir(id);

    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u);
    // Read back from the stored row, so the checks below are on what was kept and not on what was
    // sent.
    const QString chave = nfe::TNotas::ObterChaveAcessoPorId(id);
    EXPECT_EQ(chave.size(), 44);
    EXPECT_TRUE(chave.startsWith(QStringLiteral("3512")) || chave.startsWith(QStringLiteral("35")));
    // In the 44-digit key the state (2), year and month (4) and CNPJ (14) fill offsets 0 to 19, so
    // the model starts at 20. The series takes 22 to 24 and the number 25 to 33, padded with
    // zeros: 123 becomes 000000123.
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("65"));
    EXPECT_EQ(chave.mid(25, 9), QStringLiteral("000000123"));
    // The test does not fix the batch number, so it is taken from the row. The protocol, in
    // contrast, is compared with the one the peer handed out.
    const QString lote = ValorGravado(QStringLiteral("select NUM_LOTE from NOTAS where ID = %1").arg(id));
    EXPECT_EQ(S(Situacao(id)), "E|" + S(lote) + "|2|" + S(notas[0].nProt));

    const QByteArray xml = nfe::TNotas::ObterNfeXmlPorId(id);
    EXPECT_TRUE(xml.contains("<Signature"));
    EXPECT_TRUE(xml.contains("<infNFeSupl>"));
    EXPECT_TRUE(xml.contains("<tpImp>4</tpImp>"));
    EXPECT_TRUE(xml.contains("<natOp>Venda de mercadoria adquirida ou recebida de terceiros</natOp>"));
    EXPECT_TRUE(xml.contains("<dest><CPF>52998224725</CPF>"));
    // The stored CST has three digits with the origin first. The document's CST element carries
    // the last two, so 060 becomes 60.
    EXPECT_TRUE(xml.contains("<CST>60</CST>"));
    EXPECT_TRUE(xml.contains("<vProd>13.50</vProd>"));
    // The card's name is stored as text, and the document carries a code for it: VISA must come
    // out as 01, with the authorisation right behind it.
    EXPECT_TRUE(xml.contains("<tBand>01</tBand><cAut>A1</cAut>"));
    EXPECT_TRUE(xml.contains("<tPag>01</tPag><vPag>10.00</vPag>"));
    EXPECT_TRUE(xml.contains("</detPag><vTroco>5.00</vTroco></pag>"));
    QList<platform::TErroSchema> erros;
    // The stored bytes themselves are validated, so a change made to the XML while storing it
    // would show here too. The first schema error is printed on failure, with a guard because
    // front() needs a list that is not empty.
    EXPECT_TRUE(platform::ValidarXmlDfe(QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE), xml, &erros))
        << (erros.isEmpty() ? std::string() : S(erros.front().mensagem));
    const QString aut = nfe::TNotas::ObterAutXmlPorId(id);
    EXPECT_TRUE(aut.startsWith(QStringLiteral("<protNFe")));
    EXPECT_TRUE(aut.contains(chave));
    // Each kept answer reads as kind, status code and protocol. Comparing the whole list also
    // proves that no second entry, such as one still pending, stays beside the authorised one.
    EXPECT_EQ(Envios(id), QStringList{QStringLiteral("E|100|") + notas[0].nProt});
}

// Each case scripts the peer's decision, stores a sale and issues it, then compares the message,
// the row and the kept answer. The late document is a success and is stored as T. The denied one
// raises an exception and leaves its row at B, yet its answer is kept with the protocol.
TEST_P(EmissorNFCeTest, AnswerTable)
{
    struct Caso
    {
        const char* nome;
        const char* cStat;
        const char* xMotivo;
        const char* situacao;  // of the row as committed; its protocol stands for "P"
        const char* envio;     // the kept answer, "" none
        const char* mensagem;  // "" none
    };
    const Caso casos[] = {
        {"atrasada", "150", "Autorizado o uso da NF-e, autorização fora de prazo", "T|L|2|P", "T|150|P", ""},
        {"denegada", "302", "Uso Denegado : Irregularidade fiscal do destinatário", "B|-|-|-", "D|302|P",
         "Erro: 302-Uso Denegado : Irregularidade fiscal do destinatário\r\nAmbiente: 2"},
    };
    int numero = 200;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.DecidirAutorizacao(QString::fromUtf8(caso.cStat), QString::fromUtf8(caso.xMotivo));
        // A fresh number for each case (201, then 202) keeps the peer from refusing the document
        // as a number it already holds.
        const int id = Gravar({.numero = ++numero});
        // The text is empty when the call throws nothing, which is what the late case expects. The
        // denied case needs this exception type and its two-line message.
        const QString mensagem = ErroDe<nfe::EnfeDenegadaException>([&] { Emitir(id); });
        EXPECT_EQ(S(mensagem), caso.mensagem);
        const QString nProt = sefaz.Notas().back().nProt;
        const QString lote = ValorGravado(QStringLiteral("select NUM_LOTE from NOTAS where ID = %1").arg(id));
        QString situacao = QString::fromUtf8(caso.situacao);
        // The placeholders are replaced together with their separators, so a row without them,
        // such as B|-|-|-, passes unchanged. With batch 15, T|L|2|P first becomes T|15|2|P, and
        // then the protocol takes the place of P.
        situacao.replace(QStringLiteral("|L|"), u'|' + lote + u'|').replace(QStringLiteral("|P"), u'|' + nProt);
        EXPECT_EQ(S(Situacao(id)), S(situacao));
        EXPECT_EQ(Envios(id), QStringList{QString::fromUtf8(caso.envio).replace(QStringLiteral("|P"), u'|' + nProt)});
    }
}

TEST_P(EmissorNFCeTest, ARejectionStoresNothing)
{
    const int primeira = Gravar({.numero = 300});
    // This first issue must succeed, since it is what makes the peer hold number 300 under the
    // first key.
    Emitir(primeira);
    // Another sale under the same number a month before: another key for a number SEFAZ holds.
    const int outra = Gravar({.numero = 300, .data = QStringLiteral("2026-11-15 10:20:30")});
    // Declared outside the try block because the text is examined after it. If nothing is thrown
    // it stays empty, splits into a single part and fails the size check below.
    QString mensagem;
    try {
        Emitir(outra);
    } catch (const nfe::ENfeSemRespostaException&) {
        // The lost-answer type has its own handler ahead of the refusal, so a 539 reported as a
        // missing answer fails here and is not mistaken for the expected exception.
        ADD_FAILURE() << "a refusal is not a lost answer";
    } catch (const nfe::ENfeRejeitadaException& e) {
        mensagem = e.message();
        EXPECT_EQ(e.CStat(), 539);
    }
    const QStringList linhas = mensagem.split(QStringLiteral("\r\n"));
    // Fatal on purpose: the checks that follow index three lines, which would be out of range on a
    // shorter message.
    ASSERT_EQ(linhas.size(), 3) << S(mensagem);
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Erro: 539-"))) << S(linhas[0]);
    EXPECT_EQ(linhas[1], QStringLiteral("Ambiente: 2"));
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("Versão Aplicativo: ")));
    // A rejection leaves the row as it was and, unlike a denial, keeps no answer either.
    EXPECT_EQ(S(Situacao(outra)), "B|-|-|-");
    EXPECT_TRUE(Envios(outra).isEmpty());
}

TEST_P(EmissorNFCeTest, ALostAnswerIsKeptAsPendingAndNotCalledRejected)
{
    // The shared company setup allows 2 attempts. With 0, no protocol query may follow the lost
    // answer, which the last check of this test counts.
    ExecCommitted(QStringLiteral("update TABPARAM set NUMMAXTENTATIVASWS = 0 where ACODEMPRESA = '01'"));
    // The settings object is dropped and created again so that the parameter just committed is the
    // one in force when the sale is issued.
    data::FreeConfig();
    data::CreateConfig(QStringLiteral("01"));
    sefaz.Roteirizar(QStringLiteral("NFeAutorizacao4"), {SefazPeer::Modo::SefazQueda});
    const int id = Gravar({.numero = 310});
    EXPECT_THROW(Emitir(id), nfe::ENfeSemRespostaException);
    EXPECT_EQ(S(Situacao(id)), "B|-|-|-");
    // The kept entry has neither status code nor protocol, because no answer came. It marks the
    // document as sent with its outcome unknown, whereas a rejected sale has an empty list.
    EXPECT_EQ(Envios(id), QStringList{QStringLiteral("A|-|-")});
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 0);
}

// Each case spoils one thing, issues a sale, expects the exact message and an untouched row, and
// then repairs the damage. The next case therefore meets its own defect alone.
TEST_P(EmissorNFCeTest, ChecksBeforeSendingInTheirOrder)
{
    struct Caso
    {
        const char* nome;
        const char* mudar;    // committed before the issue (%1: the document's id)
        const char* desfazer; // committed after it
        const char* mensagem;
    };
    // The values sit close to the limits: the CNPJ has the right digits and is refused for its
    // punctuation, and the telephone has 15 digits against the 14 allowed. The postcode has nine
    // digits without a hyphen, while its repaired form 01001-000 is accepted.
    const Caso casos[] = {
        {"cnpj_mascarado", "update CADEMP set ACGC = '11.222.333/0001-81'", "update CADEMP set ACGC = '11222333000181'",
         "Erro: O CNPJ da empresa não foi informado ou é inválido."},
        {"sem_razao_social", "update CADEMP set ARAZAOSOCIAL = ' '",
         "update CADEMP set ARAZAOSOCIAL = 'LOJA EXEMPLO LTDA'",
         "Erro: A razão social da empresa não foi informado ou é inválida."},
        {"sem_bairro", "update CADEMP set ABAIRRO = null", "update CADEMP set ABAIRRO = 'Centro'",
         "Erro: O bairro do endereço da empresa não foi informado ou é inválido."},
        {"layout", "update TABPARAM set LAYOUT_NFE = 4", "update TABPARAM set LAYOUT_NFE = 5",
         "Versao de Layout da NF-e não suportada."},
        {"telefone_longo", "update CADEMP set AFONE = '123456789012345'", "update CADEMP set AFONE = '1133334444'",
         "Erro: O número do telefone no cadastro da empresa ultrapassa 14 digitos."},
        {"cfop_de_entrada", "update NOTAS set CFOP = '1102' where ID = %1", "",
         "Erro: CFOP de entrada para nota de saída não é permitido"},
        {"cpf_invalido", "update NOTAS set ACGC = '12345678901' where ID = %1", "", "Erro: CPF/CNPJ inválido"},
        {"cliente_exterior", "update CLIENTE set COD_PAIS = '1600'", "update CLIENTE set COD_PAIS = '1058'",
         "Não é possível emitir NFCe p/ operação interestadual ou com o exterior"},
        {"endereco_sem_bairro", "update NOTAS set AENDERECO = 'Rua A', ABAIRRO = null where ID = %1", "",
         "O bairro do endereço do cliente não foi informado. Verifique e tente novamente"},
        // What breaks the layout is refused with the writer's own alert, not sent.
        {"cep_longo", "update CADEMP set ACEP = '123456789'", "update CADEMP set ACEP = '01001-000'",
         "O XML da NFC-e não atende ao leiaute da SEFAZ:\r\n"
         "ID:C13/CEP(CEP) - Tamanho maior que o máximo permitido [123456789]."},
    };
    // Every sale of this test belongs to this customer. The foreign-customer case changes the
    // country code from 1058 and puts it back afterwards.
    ExecCommitted(QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, COD_PAIS) "
                                 "values (7, '01', 'CLIENTE SETE', '1058')"));
    // Run after each change and again after each repair. Otherwise the issuer could work with the
    // company data and settings read before the update.
    const auto recarregar = [] {
        data::Empresas().Refresh();
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    };
    int numero = 400;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = Gravar({.numero = ++numero, .cliente = QStringLiteral("7")});
        const QString mudar = QString::fromUtf8(caso.mudar);
        // Just the cases that touch the sale's own row carry %1. Qt prints a warning when arg()
        // finds no marker, so the other statements are passed on as they are.
        ExecCommitted(mudar.contains(QStringLiteral("%1")) ? mudar.arg(id) : mudar);
        recarregar();
        EXPECT_EQ(S(ErroDe<core::Exception>([&] { Emitir(id); })), caso.mensagem);
        EXPECT_EQ(S(Situacao(id)), "B|-|-|-");
        // An empty repair belongs to cases that altered just their own sale, which no later case
        // uses again.
        if (*caso.desfazer)
            ExecCommitted(QString::fromUtf8(caso.desfazer));
        recarregar();
    }
    // This must come before the last sale, which does reach the peer. An empty request list here
    // proves that none of the ten refusals sent anything, a status query included.
    EXPECT_TRUE(sefaz.Pedidos().empty());
    // The company whole again: the last sale goes through.
    const int id = Gravar({.numero = ++numero, .cliente = QStringLiteral("7")});
    Emitir(id);
    EXPECT_EQ(S(Situacao(id)).substr(0, 2), "E|");
}

TEST_P(EmissorNFCeTest, AnAuthorisationThatCannotBeStoredIsKeptAndLoggedAtError)
{
    // The row refuses the sending data: the store fails after SEFAZ authorised.
    ExecCommitted(QStringLiteral("create exception E_TESTE_NOTA 'gravação recusada'"));
    ExecCommitted(QStringLiteral("create trigger T_TESTE_NOTA for NOTAS before update as begin "
                                 "if (new.NUM_LOTE is not null) then exception E_TESTE_NOTA; end"));
    // Installed before the issue, since the backup lines are written while the exception is on its
    // way out.
    auto log = InstalarCapturaLog();
    // The trigger fires on updates that carry a batch number, so storing the sale gets past it and
    // the failure falls on the later update with the sending data.
    const int id = Gravar({.numero = 500});
    const QString mensagem = ErroDe<nfe::EPosAutorizacaoNfeError>([&] { Emitir(id); });
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("A NF-e foi autorizada na SEFAZ")));
    EXPECT_TRUE(mensagem.contains(QStringLiteral("Erro técnico: ")));
    EXPECT_TRUE(mensagem.contains(QStringLiteral("gravação recusada"))) << S(mensagem);
    const QString nProt = sefaz.Notas().back().nProt;
    // The log has to hold what is needed to correct the row by hand: the protocol SEFAZ gave and
    // the status E that the row should have had.
    EXPECT_TRUE(log->Contem(core::LogLevel::Error, QStringLiteral("=== BACKUP AUTORIZAÇÃO NF-e - CORREÇÃO MANUAL ===")));
    EXPECT_TRUE(log->Contem(core::LogLevel::Error, QStringLiteral("Número Protocolo: ") + nProt));
    EXPECT_TRUE(log->Contem(core::LogLevel::Error, QStringLiteral("Status Devido: E")));
    // SEFAZ's answer is kept whatever the sale's transaction does.
    EXPECT_EQ(Envios(id), QStringList{QStringLiteral("E|100|") + nProt});
    // The row still looks unissued although SEFAZ authorised the document, so the protocol has to
    // be found in the kept answer or the log.
    EXPECT_EQ(S(Situacao(id)), "B|-|-|-");
}

TEST_P(EmissorNFCeTest, AStationWithoutCertificateAsksForOneAndKeepsIt)
{
    // Clears the serial number that the shared setup wrote, so that the first issue has to ask for
    // a certificate.
    data::LocalConfig()->WriteString(QStringLiteral("NFe.num_serie_cert"), QString());
    int escolhas = 0;
    int loja = 0;
    // The callback counts its calls, notes the store it was given, hands the serial back through
    // its reference argument and returns true for a choice made. It captures locals by reference,
    // so the service has to be removed before this test returns.
    core::RegistrarServico(platform::kSeletorCertificado,
                           platform::TSeletorCertificado([&](int repositorio, QString& serial) {
                               ++escolhas;
                               loja = repositorio;
                               serial = controlador_teste::kSerial;
                               return true;
                           }));
    const int id = Gravar({.numero = 700});
    Emitir(id);
    const int segunda = Gravar({.numero = 701});
    Emitir(segunda);
    core::RemoverServico(platform::kSeletorCertificado);
    // Two sales were issued and one question was asked: the second sale used the serial kept in
    // the station's settings after the first.
    EXPECT_EQ(escolhas, 1);
    EXPECT_EQ(loja, 2); // the machine's store unless the station says the user's
    EXPECT_EQ(data::LocalConfig()->GetNumSerieCert(), controlador_teste::kSerial);
    EXPECT_EQ(S(Situacao(segunda)).substr(0, 2), "E|");
}

TEST_P(EmissorNFCeTest, AFullNoteIsCheckedForItsCustomerRegionAndDocument)
{
    // The validation looks these rows up: RJ exists without a code, EX has one, and São Paulo is
    // the one city added here. The case with 3304557 therefore finds no city.
    ExecCommittedAll({QStringLiteral("insert into REGIOES (AUF, ACODUF) values ('RJ', null)"),
                      QStringLiteral("insert into REGIOES (AUF, ACODUF) values ('EX', '99')"),
                      QStringLiteral("insert into CIDADE (ID, CIDADE_COD_IBGE, CIDADE_DESCRICAO, UF_COD_IBGE) "
                                     "values (1, '3550308', 'SAO PAULO', 35)")});
    struct Caso
    {
        const char* nome;
        const char* colunas; // set on the stored sale, made a full note ("N")
        const char* mensagem;
    };
    // The cases without a document differ by region: a sale at home is refused for it, while the
    // one in region EX passes, even with a city code that was not added above.
    const Caso casos[] = {
        {"sem_cliente", "ACODCLIENTE = null", "Erro: O cliente não foi informado."},
        {"uf_sem_codigo", "ACODCLIENTE = 7, AUF = 'RJ'", "O código da UF no cadastro de regiões não foi informado"},
        {"municipio_desconhecido", "ACODCLIENTE = 7, COD_MUNICIPIO = '3304557'", "Município não encontrado"},
        {"sem_documento", "ACODCLIENTE = 7, COD_MUNICIPIO = '3550308', ACGC = null",
         "Erro: CPF/CNPJ é requerido para operações de venda"},
        {"exterior_sem_documento", "ACODCLIENTE = 7, AUF = 'EX', COD_MUNICIPIO = '9999999', ACGC = null", ""},
        {"entrada_de_saida", "ACODCLIENTE = 7, ACGC = '11222333000181', TIPO = 'E', ACODFORNECEDOR = 1, "
                             "CFOP = '5102'",
         "Erro: CFOP de saida para nota de entrada não é permitido"},
    };
    int numero = 800;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int id = Gravar({.numero = ++numero, .cpf = QStringLiteral("11222333000181")});
        // The first arg() fills %1 with the column list and the second fills %2 with the id. This
        // order holds as long as no column list contains a marker of its own.
        ExecCommitted(QStringLiteral("update NOTAS set ESPECIE = 'N', %1 where ID = %2")
                          .arg(QString::fromUtf8(caso.colunas))
                          .arg(id));
        // A fresh object is loaded after the update is committed, so it sees the altered columns.
        // The validation is called directly and no document is issued.
        nfe::TNotas nota;
        ASSERT_TRUE(nota.Localizar(core::Variant(id)));
        EXPECT_EQ(S(ErroDe<core::Exception>([&] { nfe::TNotas::ValidarNota(nota); })), caso.mensagem);
    }
}

// The issue in a child process over this test's database, the peer staying here.
struct Filho
{
    // Starts at -1 so that an unset result cannot pass for either expected exit code, 0 or 77.
    int codigo = -1;
    QStringList linhas;
};

class EmissorNFCeQuedaTest : public EmissorNFCeTest
{
protected:
    // Every connection of this process closed, so the child reaches the file on the
    // embedded engine too; the checks go through connections of their own.
    void FecharBanco()
    {
        // The connection is released last, after the settings, the company list and the query
        // factory that work over the database.
        data::FreeConfig();
        data::FreeEmpresas();
        data::FreeConsultaFactory();
        data::FreeConnection();
    }

    Filho Rodar(int id, bool morrer)
    {
        QProcess processo;
        // The child's error output goes straight to this process's own, so its standard output
        // holds just the progress lines that the tests compare.
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{IniPath(), Location(), servicos.path(), QString::number(id)};
        if (morrer)
            args << QStringLiteral("--morrer");
        processo.start(QStringLiteral(PDV_TEST_EMISSOR_FILHO), args);
        EXPECT_TRUE(processo.waitForStarted());
        // The wait blocks for up to 120000 ms, two minutes, so a child that hangs fails the test
        // and does not stall the run for ever.
        EXPECT_TRUE(processo.waitForFinished(120000));
        Filho filho;
        filho.codigo = processo.exitCode();
        // Splitting on the newline leaves an empty piece after the last line, which is dropped so
        // that the list holds the printed lines alone.
        for (const QByteArray& linha : processo.readAllStandardOutput().split('\n'))
            if (!linha.isEmpty())
                filho.linhas << QString::fromUtf8(linha);
        return filho;
    }
};

PDV_DB_BACKENDS(EmissorNFCeQuedaTest);

TEST_P(EmissorNFCeQuedaTest, AStopAfterSefazAuthorisedIsSettledByTheAnswerKeptApart)
{
    const int id = Gravar({.numero = 600});
    // Done after the sale is stored and before the first child starts, since on the embedded
    // engine an open connection here would keep the child out.
    FecharBanco();

    const Filho morto = Rodar(id, true);
    // Code 77 marks the requested stop and cannot be confused with a normal end, which gives 0.
    // The line "enviada" without "gravada" places the stop between sending and storing.
    EXPECT_EQ(morto.codigo, 77);
    EXPECT_EQ(morto.linhas, QStringList{QStringLiteral("enviada")});
    ASSERT_EQ(sefaz.Notas().size(), 1u);
    const QString nProt = sefaz.Notas()[0].nProt;
    // Nothing of the sale's transaction survived; SEFAZ's answer did.
    EXPECT_EQ(S(Situacao(id)), "B|-|-|-");
    EXPECT_EQ(Envios(id), QStringList{QStringLiteral("E|100|") + nProt});

    const Filho segundo = Rodar(id, false);
    EXPECT_EQ(segundo.codigo, 0) << S(segundo.linhas.join(u'\n'));
    // The child reports both steps this time, although the counts below show that the first one
    // was met from the kept answer.
    EXPECT_EQ(segundo.linhas, (QStringList{QStringLiteral("enviada"), QStringLiteral("gravada")}));
    // The answer kept apart is the document's authorisation: nothing goes to SEFAZ again.
    EXPECT_EQ(sefaz.Notas().size(), 1u);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeAutorizacao4")), 1);
    EXPECT_EQ(Pedidos(QStringLiteral("NFeConsultaProtocolo4")), 0);
    const QString lote = ValorGravado(QStringLiteral("select NUM_LOTE from NOTAS where ID = %1").arg(id));
    EXPECT_EQ(S(Situacao(id)), "E|" + S(lote) + "|2|" + S(nProt));
    // The second run must store the key that was authorised in the first. A newly built key would
    // not match the protocol.
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select CHAVE_ACESSO from NOTAS where ID = %1").arg(id))),
              S(sefaz.Notas()[0].chave));
    // Still a single entry: settling the sale added no second attempt to the kept answers.
    EXPECT_EQ(Envios(id), QStringList{QStringLiteral("E|100|") + nProt});
}

} // namespace
