// The consumer data dialog, its address frame and the postal-code search, driven by real key
// events on real databases: the tax number checks, the customer recognised by its number or
// chosen in the search (with its code and credit), the postal code from the register or from
// the service (a loopback peer), the frame's city and municipality checks, OK and Esc, texts
// the database cannot store refused by OK, and the name typed at F10 of a paid sale up to F9.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <map>

#include "../commerce/CommerceFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/ConsultaCEP.h"
#include "payments/ServicosPagamento.h"
#include "sale/DlgEditarDadosConsumidor.h"
#include "sale/DlgPesquisaCEP.h"
#include "sale/FrameEndereco.h"
#include "tests/LoopbackHttp.h"
#include "tests/TestUtil.h"
#include "tests/sale/FechamentoFixture.h"
#include "tests/sale/TextoRecusadoTeste.h"
#include "tests/salecore/DialogosSemEscolha.h"
#include "ui/DlgMsgOperador.h"
#include "ui/StatusDialog.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace {

using sale::TDadosConsumidor;
using sale::TfrmDlgEditarDadosConsumidor;
using testutil::S;

// The first two numbers belong to the customers SetUp registers, code 7 as a person and code 8 as
// a company. They are held as bare digits because the tests type them that way; the dialog hands
// them back punctuated, as in 529.982.247-25.
const QString kCpfMaria = QStringLiteral("52998224725");
const QString kCnpjLoja = QStringLiteral("11222333000181");
// The check digits hold by the modulo 11 rule: 111444777 weighted 10 down to 2 sums to 162,
// remainder 8, digit 3; with that 3 and weights 11 down to 2 the sum is 204, remainder 6, digit 5.
// Any substitute must pass the same sums and stay out of CLIENTE.
const QString kCpfLivre = QStringLiteral("11144477735"); // valid, no customer

// The credit ledger as the payments subsystem gives it: balances by number and by code.
class CreditosDeTeste : public payments::ICreditos
{
public:
    // The key is matched as an exact string, so a balance is found only when the caller asks with
    // bare digits, the form the tests store it under.
    std::map<QString, double> porNumero;
    std::map<int, double> porCodigo;

    int BaixarCredito(const QString&, const QString&, double, const core::DateTime&, int, const core::Variant&,
                      const core::Variant&, const core::Variant&, const core::Variant&) override { return 0; }
    int LancarCredito(const QString&, const QString&, double, double, const core::DateTime&, int,
                      const core::Variant&, const core::Variant&, const core::Variant&) override { return 0; }
    // The count comes first because operator[] on a map would insert a zero entry for an unknown
    // number. A number without a balance answers 0, like a customer without credit.
    double GetSaldo(const QString& cpfCnpj) override { return porNumero.count(cpfCnpj) ? porNumero[cpfCnpj] : 0; }
    double GetSaldoPorCodigo(int id) override { return porCodigo.count(id) ? porCodigo[id] : 0; }
    double GetSaldoRessarcivel(const QString&) override { return 0; }
    double GetSaldoRessarcivelPorCodigo(int) override { return 0; }
    double GetSaldoNaData(const QString&, const core::DateTime&) override { return 0; }
    // Returns false and leaves both output arguments untouched, so a caller can't read balances
    // from them after this answer.
    bool GetSaldosPorCodigo(int, double&, double&) override { return false; }
    bool GetSaldos(const QString&, double&, double&) override { return false; }
    data::IConsultaPtr ObterHistorico(const QString&, bool, const core::DateTime&, const core::DateTime&) override
    {
        // There is no history query in this double; a test that reaches the history needs a real
        // answer here first.
        return nullptr;
    }
    int EfetuarPagamento(const QString&, const QString&, const QString&, double) override { return 0; }
    int EstornarLancamento(int, int, bool) override { return 0; }
    void ExcluirLancamento(int) override {}
};

// The customer search answers with the bag the test sets (none: cancelled).
class DialogosDeTeste : public DialogosSemEscolha
{
public:
    // The test may go on changing the bag after setting it: the dialog double holds a pointer to
    // it, so the next search sees the new values.
    core::IBundlePtr escolha;
    int pesquisas = 0;

    // The count rises before the answer is decided, so a cancelled search counts too. A null bag
    // makes the result false, which is how the dialog learns that nobody was chosen.
    bool PesquisarCliente(core::IBundlePtr& resultado) override
    {
        ++pesquisas;
        resultado = escolha;
        return escolha != nullptr;
    }
};

// Each test gets the same registered cities, one postal code, two customers and two replaced
// services. The services are put in the global registry, so whatever SetUp registers TearDown must
// remove, or a later test would reach objects of a fixture that is gone.
class DlgDadosConsumidorTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        // Kept before any test points the postal code service at its own loopback peer, so that
        // TearDown can put it back.
        m_baseCEP = core::CEPServiceBaseUrl();
        StartGlobal();
        // The limit of 200 set here is the amount that OkEEscObrigatorioENao expects to read as
        // "R$ 200,00" in the warning.
        AbrirEmpresa(QStringLiteral("LIMITE_MIN_CPF_CNPJ_NO_CF"), QStringLiteral("200"));
        // The rows depend on each other by value. Postal code 01001000 points to district, city
        // and street type 1001, which is how "PRACA" and "DA SE" become one street. Customer 7 has
        // its number in ACPF and customer 8 in ACGC, and their own postal codes are not in CEPS,
        // so their addresses can come only from the CLIENTE row.
        ExecCommittedAll({
            QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('SP', '35', 'SAO PAULO')"),
            QStringLiteral("insert into REGIOES (AUF, ACODUF, ANOMEUF) values ('RJ', '33', 'RIO DE JANEIRO')"),
            QStringLiteral("insert into CIDADE (ID, CIDADE_COD_IBGE, CIDADE_DESCRICAO, UF_COD_IBGE) "
                           "values (1001, '3550308', 'SAO PAULO', 35)"),
            QStringLiteral("insert into CIDADE (ID, CIDADE_COD_IBGE, CIDADE_DESCRICAO, UF_COD_IBGE) "
                           "values (1002, '3525904', 'JUNDIAI', 35)"),
            QStringLiteral("insert into CIDADE (ID, CIDADE_COD_IBGE, CIDADE_DESCRICAO, UF_COD_IBGE) "
                           "values (1003, '3304557', 'RIO DE JANEIRO', 33)"),
            QStringLiteral("insert into BAIRRO (BAIRRO_ID, BAIRRO_DESCRICAO, CIDADE_COD_IBGE) values (1001, 'SE', '3550308')"),
            QStringLiteral("insert into TIPOS_LOGRAD (ID, TIPO) values (1001, 'PRACA')"),
            QStringLiteral("insert into CEPS (ACEP, ALOGRADOURO, AUF, BAIRRO_ID, CIDADE_ID, TIPO_ID, ACOMPLEMENT) "
                           "values ('01001000', 'DA SE', 'SP', 1001, 1001, 1001, 'LADO IMPAR')"),
            QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ATIPO, ACPF, AENDERECO, NNUMERO, "
                           "ABAIRRO, ACIDADE, AUF, ACEP, COD_MUNICIPIO) values (7, '01', 'MARIA DA SILVA', 'F', "
                           "'52998224725', 'RUA DAS FLORES', 120, 'CENTRO', 'JUNDIAI', 'SP', '13201000', '3525904')"),
            QStringLiteral("insert into CLIENTE (ACODCLIENTE, ACODEMPRESA, ANOME, ATIPO, ACGC, AENDERECO, NNUMERO, "
                           "ABAIRRO, ACIDADE, AUF, ACEP, COD_MUNICIPIO) values (8, '01', 'LOJA XYZ LTDA', 'J', "
                           "'11222333000181', 'AV BRASIL', 500, 'COPACABANA', 'RIO DE JANEIRO', 'RJ', '22041001', "
                           "'3304557')"),
        });
        m_creditos = std::make_shared<CreditosDeTeste>();
        // Three decimals on purpose: the dialog has to show 150,26 and also return 150.26. Only
        // the balance by number is set for this customer, so the amount shows which lookup was
        // used.
        m_creditos->porNumero[kCpfMaria] = 150.255;
        // Customer 8 has a balance by code only; asked by number, the ledger answers 0. The 42.5
        // expected after the search therefore proves the lookup by code.
        m_creditos->porCodigo[8] = 42.5;
        // The creator returns the same ledger at each call, whatever database and transaction it
        // gets, so the balances set above hold for the whole test. It captures the fixture, which
        // is why it must be unregistered before the fixture ends.
        core::RegistrarServico(payments::kCriadorCreditos,
                               [this](platform::TIBDatabase*, platform::TIBTransaction*) -> payments::ICreditosPtr {
                                   return m_creditos;
                               });
        // The registry is given an object that is a member of this fixture, so the registration
        // must not outlive the test.
        core::RegistrarServico(payments::kDialogosPagamento,
                               testutil::SemPosse<payments::IDialogosPagamento>(m_dialogos));
    }

    void TearDown() override
    {
        // Both services go before the base class tears down, while the members they refer to still
        // exist.
        core::RemoverServico(payments::kCriadorCreditos);
        core::RemoverServico(payments::kDialogosPagamento);
        // Without this the next test would inherit the address of a loopback peer that has already
        // closed.
        core::SetCEPServiceBaseUrl(m_baseCEP);
        CommerceFixture::TearDown();
    }

    // The dialog shown and active, the focus in the tax number.
    std::unique_ptr<TfrmDlgEditarDadosConsumidor> Abrir(bool obrigatorio = false, const TDadosConsumidor& dados = {})
    {
        // The dialog has no parent, so the returned pointer is its sole owner. It is filled before
        // it is shown, as a caller would do, and ends with the focus in the tax number so that a
        // following Tab leaves that field and starts its checks.
        auto dlg = std::make_unique<TfrmDlgEditarDadosConsumidor>(nullptr, obrigatorio);
        dlg->Preencher(dados);
        EXPECT_TRUE(controls_test::ShowActive(*dlg));
        dlg->edtCNPJ->setFocus();
        return dlg;
    }

    // Only gives the focus and types; it doesn't select what is there. Tests that replace a text
    // call selectAll themselves before typing.
    static void Digitar(QWidget* w, const QString& texto)
    {
        w->setFocus();
        controls_test::Type(w, texto);
    }

    // The checks of these fields run when the focus leaves them, so a test must send this key
    // after typing to see a message or a filled address.
    static void Tab(QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); }

    // Shared with the creator registered in SetUp, so a balance changed here is seen by the dialog
    // at its next lookup.
    std::shared_ptr<CreditosDeTeste> m_creditos;
    DialogosDeTeste m_dialogos;

private:
    QString m_baseCEP;
};

// TEST_P bodies run only for a fixture that has been instantiated; a new fixture in this file
// needs its own line like this one.
PDV_DB_BACKENDS(DlgDadosConsumidorTest);

TEST_P(DlgDadosConsumidorTest, NumeroInvalidoMostraAMensagemEVoltaAoCampo)
{
    struct Caso {
        const char* numero;
        const char* mensagem;
    };
    // The length picks the message. 12345678900 has eleven digits but its check digits should be
    // 09; 1234 is too short and is still reported as a CPF; 11222333000100 has fourteen digits and
    // should end in 81.
    const Caso casos[] = {
        {"12345678900", "CPF inválido"},
        {"1234", "CPF inválido"},
        {"11222333000100", "CNPJ inválido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        // A new dialog for each number, so that no state left by the previous refusal can
        // influence the next.
        auto dlg = Abrir();
        Digitar(dlg->edtCNPJ, QString::fromLatin1(c.numero));
        // The helper runs the action and gives back the operator message shown meanwhile, or an
        // empty text when there was none. Elsewhere in these tests a comparison with "" therefore
        // means that no message appeared.
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(dlg->edtCNPJ); })), c.mensagem);
        // Asks the dialog for its own focus child, not the application: the message box may have
        // taken the activation, but the dialog still remembers which field comes next.
        EXPECT_EQ(dlg->focusWidget(), dlg->edtCNPJ);
        EXPECT_EQ(dlg->ClienteId(), 0);
    }
}

TEST_P(DlgDadosConsumidorTest, ClientePeloNumeroPreencheEBloqueiaELimparONumeroLargaOCliente)
{
    auto dlg = Abrir();
    Digitar(dlg->edtCNPJ, kCpfMaria);
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(dlg->edtCNPJ); })), "");
    EXPECT_EQ(S(dlg->CpfCnpj()), "529.982.247-25");
    EXPECT_EQ(S(dlg->edtCodigo->text()), "000007");
    EXPECT_EQ(S(dlg->Nome()), "MARIA DA SILVA");
    // The ledger holds 150.255; the field shows it rounded to cents, and Dados below must return
    // that same rounded amount, not the raw one.
    EXPECT_EQ(S(dlg->edtVrCredito->text()), "150,26");
    const TDadosConsumidor d = dlg->Dados();
    EXPECT_EQ(d.ClienteId, 7);
    EXPECT_DOUBLE_EQ(d.CreditoDisponivel, 150.26);
    EXPECT_EQ(S(d.Cep), "13201000");
    EXPECT_EQ(S(d.UF), "SP");
    EXPECT_EQ(S(d.Cidade), "JUNDIAI");
    EXPECT_EQ(S(d.CodMunicipio), "3525904");
    EXPECT_EQ(S(d.Bairro), "CENTRO");
    EXPECT_EQ(S(d.Logradouro), "RUA DAS FLORES");
    EXPECT_EQ(d.Numero, 120);
    // While a registered customer is bound to the dialog, its name and address can't be edited.
    // The second half of this test checks that the lock goes together with the customer.
    EXPECT_TRUE(dlg->edtNomeCliente->isReadOnly());
    EXPECT_FALSE(dlg->fmeEndereco1->isEnabled());

    // Clearing the number drops the customer; what was filled stays, editable.
    dlg->edtCNPJ->setFocus();
    // The field holds the punctuated number, so everything is selected and deleted at once. The
    // Tab that follows leaves an empty field, which must be accepted without a message.
    dlg->edtCNPJ->selectAll();
    QTest::keyClick(dlg->edtCNPJ, Qt::Key_Delete);
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(dlg->edtCNPJ); })), "");
    const TDadosConsumidor sem = dlg->Dados();
    EXPECT_EQ(sem.ClienteId, 0);
    // The credit belongs to the customer and not to the typed data, so it must fall to zero even
    // though name and address remain.
    EXPECT_DOUBLE_EQ(sem.CreditoDisponivel, 0);
    EXPECT_EQ(S(sem.Nome), "MARIA DA SILVA");
    EXPECT_EQ(S(sem.Logradouro), "RUA DAS FLORES");
    EXPECT_FALSE(dlg->edtNomeCliente->isReadOnly());
    EXPECT_TRUE(dlg->fmeEndereco1->isEnabled());
}

TEST_P(DlgDadosConsumidorTest, CnpjRegistradoENumeroLivre)
{
    auto dlg = Abrir();
    Digitar(dlg->edtCNPJ, kCnpjLoja);
    Tab(dlg->edtCNPJ);
    EXPECT_EQ(S(dlg->CpfCnpj()), "11.222.333/0001-81");
    EXPECT_EQ(dlg->ClienteId(), 8);
    EXPECT_EQ(S(dlg->fmeEndereco1->Cidade()), "RIO DE JANEIRO");
    EXPECT_EQ(S(dlg->fmeEndereco1->UF()), "RJ");

    // Another, unregistered number: no customer, name and address emptied for the new one.
    dlg->edtCNPJ->setFocus();
    // Replacing the number by another differs from clearing it: here the old name and address must
    // go, since they would otherwise be attached to a different person.
    dlg->edtCNPJ->selectAll();
    controls_test::Type(dlg->edtCNPJ, kCpfLivre);
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(dlg->edtCNPJ); })), "");
    EXPECT_EQ(dlg->ClienteId(), 0);
    EXPECT_EQ(S(dlg->Nome()), "");
    EXPECT_EQ(S(dlg->fmeEndereco1->Cep()), "");
    EXPECT_EQ(S(dlg->fmeEndereco1->Logradouro()), "");
    EXPECT_FALSE(dlg->edtNomeCliente->isReadOnly());
    // The name is typed in upper case.
    Digitar(dlg->edtNomeCliente, QStringLiteral("joao"));
    EXPECT_EQ(S(dlg->Nome()), "JOAO");
}

TEST_P(DlgDadosConsumidorTest, AberturaComNumeroNaoRegistradoMantemOQueAVendaTrazia)
{
    // The sale already carries a name and address for a number that isn't in CLIENTE. Opening with
    // it must not be treated like typing a new unregistered number, which empties those fields.
    TDadosConsumidor dados;
    dados.CpfCnpj = kCpfLivre;
    dados.Nome = QStringLiteral("JOSE");
    dados.Logradouro = QStringLiteral("RUA X");
    dados.Numero = 10;
    auto dlg = Abrir(false, dados);
    EXPECT_EQ(S(dlg->Nome()), "JOSE");
    EXPECT_EQ(S(dlg->fmeEndereco1->Logradouro()), "RUA X");
    // Leaving the unchanged number again keeps them too.
    Tab(dlg->edtCNPJ);
    // The exit check runs again on this Tab; as the number is the same as before, it has to leave
    // the fields alone.
    EXPECT_EQ(S(dlg->Nome()), "JOSE");
    EXPECT_EQ(dlg->Dados().Numero, 10);
}

TEST_P(DlgDadosConsumidorTest, PesquisaF3TrazCodigoECreditoDoClienteEscolhido)
{
    auto dlg = Abrir();
    auto escolha = core::TBundle::Create();
    // The search answers with the customer's code and number only. Name, address and credit
    // expected below must therefore be loaded by the dialog itself from the code.
    escolha->SetInteger(QStringLiteral("codigo"), 8);
    escolha->SetString(QStringLiteral("cpf_cnpj"), kCnpjLoja);
    // The same bag is changed to code 999 further down, without being set again.
    m_dialogos.escolha = escolha;
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { QTest::keyClick(dlg->edtCNPJ, Qt::Key_F3); })), "");
    EXPECT_EQ(m_dialogos.pesquisas, 1);
    const TDadosConsumidor d = dlg->Dados();
    EXPECT_EQ(d.ClienteId, 8);
    EXPECT_DOUBLE_EQ(d.CreditoDisponivel, 42.5);
    EXPECT_EQ(S(d.CpfCnpj), "11.222.333/0001-81");
    EXPECT_EQ(S(d.Nome), "LOJA XYZ LTDA");
    EXPECT_EQ(S(d.Bairro), "COPACABANA");
    EXPECT_EQ(d.Numero, 500);
    // Leaving the number afterwards changes nothing.
    Tab(dlg->edtCNPJ);
    // Here the exit check sees a number that the search filled in, not the operator; it must keep
    // the customer.
    EXPECT_EQ(dlg->Dados().ClienteId, 8);

    // A code that names nobody: the address goes and the error names the customer.
    escolha->SetInteger(QStringLiteral("codigo"), 999);
    dlg->edtCNPJ->setFocus();
    const QString erro = controls_test::MensagemOperadorDurante([&] { QTest::keyClick(dlg->edtCNPJ, Qt::Key_F3); });
    // Only the customer word and the code are required, so the rest of the message may change
    // without breaking this test.
    EXPECT_TRUE(erro.contains(QStringLiteral("Cliente"))) << S(erro);
    EXPECT_TRUE(erro.contains(QStringLiteral("999"))) << S(erro);
    EXPECT_EQ(S(dlg->fmeEndereco1->Logradouro()), "");

    // Cancelled search: nothing changes.
    m_dialogos.escolha = nullptr;
    // A marker that no register contains: if the cancelled search reloaded or cleared anything,
    // the name would no longer be this.
    dlg->SetNome(QStringLiteral("FICA"));
    QTest::keyClick(dlg->edtCNPJ, Qt::Key_F3);
    EXPECT_EQ(S(dlg->Nome()), "FICA");
}

TEST_P(DlgDadosConsumidorTest, CepDoCadastroDoServicoOuDesconhecido)
{
    auto dlg = Abrir();
    // Registered here.
    Digitar(dlg->fmeEndereco1->edtCEP, QStringLiteral("01001000"));
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(dlg->fmeEndereco1->edtCEP); })), "");
    // Built from two tables: type "PRACA" from TIPOS_LOGRAD and "DA SE" from the CEPS row.
    EXPECT_EQ(S(dlg->fmeEndereco1->Logradouro()), "PRACA DA SE");
    EXPECT_EQ(S(dlg->fmeEndereco1->Bairro()), "SE");
    EXPECT_EQ(S(dlg->fmeEndereco1->Cidade()), "SAO PAULO");
    EXPECT_EQ(S(dlg->fmeEndereco1->CodMunicipio()), "3550308");
    EXPECT_EQ(S(dlg->fmeEndereco1->UF()), "SP");

    // Unknown here, answered by the service and stored.
    {
        // The peer has one reply to give, in the service's format, with a hyphen in the postal
        // code and mixed case in the texts. What reaches the screen and the table must be
        // normalised: upper case, and 01310100 without the hyphen.
        testutil::LoopbackServer peer({testutil::Http(
            200, R"({"cep":"01310-100","logradouro":"Avenida Paulista","complemento":"lado par",)"
                 R"("bairro":"Bela Vista","localidade":"SAO PAULO","uf":"SP","ibge":"3550308"})")});
        // The address is known only once the peer exists, and it dies with the enclosing block, so
        // each block sets its own before the Tab that starts the lookup.
        core::SetCEPServiceBaseUrl(peer.baseUrl());
        dlg->fmeEndereco1->edtCEP->setFocus();
        dlg->fmeEndereco1->edtCEP->selectAll();
        controls_test::Type(dlg->fmeEndereco1->edtCEP, QStringLiteral("01310100"));
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(dlg->fmeEndereco1->edtCEP); })), "");
        EXPECT_EQ(peer.connections(), 1);
        // "Avenida Paulista" is both put in upper case and abbreviated to "AV." on its way to the
        // field.
        EXPECT_EQ(S(dlg->fmeEndereco1->Logradouro()), "AV. PAULISTA");
        EXPECT_EQ(S(dlg->fmeEndereco1->Bairro()), "BELA VISTA");
        EXPECT_EQ(S(dlg->fmeEndereco1->Cidade()), "SAO PAULO");
        EXPECT_EQ(S(dlg->fmeEndereco1->CodMunicipio()), "3550308");
    }
    // The complement has not been checked on the screen; reading it from the table proves that the
    // service's answer was stored, again in upper case.
    EXPECT_EQ(S(ValorGravado("select ACOMPLEMENT from CEPS where ACEP = '01310100'")), "LADO PAR");

    // Unknown everywhere: the five fields are cleared.
    {
        // For an unknown postal code the service still answers with status 200; the body alone
        // tells that nothing was found.
        testutil::LoopbackServer peer({testutil::Http(200, R"({"erro": true})")});
        core::SetCEPServiceBaseUrl(peer.baseUrl());
        // The house number doesn't come from a postal code, so this 33 must survive when the other
        // fields are cleared.
        dlg->fmeEndereco1->SetNumero(33);
        dlg->fmeEndereco1->edtCEP->setFocus();
        dlg->fmeEndereco1->edtCEP->selectAll();
        controls_test::Type(dlg->fmeEndereco1->edtCEP, QStringLiteral("99999999"));
        Tab(dlg->fmeEndereco1->edtCEP);
        const TDadosConsumidor d = dlg->Dados();
        // Joined into one text, the five fields are empty only if each one is.
        EXPECT_EQ(S(d.Logradouro + d.Bairro + d.Cidade + d.CodMunicipio + d.UF), "");
        EXPECT_EQ(d.Numero, 33);
    }
    // Only digits go into the CEP.
    dlg->fmeEndereco1->edtCEP->setFocus();
    dlg->fmeEndereco1->edtCEP->selectAll();
    controls_test::Type(dlg->fmeEndereco1->edtCEP, QStringLiteral("12a-3"));
    EXPECT_EQ(S(dlg->fmeEndereco1->edtCEP->text()), "123");
}

// A service that floods or trickles: the lookup runs off the screen's thread behind the status
// window, a failure shows its message, Esc stops it without one, and the address the operator
// typed stays as it was; nothing is stored.
TEST_P(DlgDadosConsumidorTest, ServicoLentoOuEnormeNaoTravaATelaNemApagaOQueFoiDigitado)
{
    auto dlg = Abrir();
    sale::TfmeEndereco& f = *dlg->fmeEndereco1;
    // The address is set before the postal code is typed, so that a failed or stopped lookup has
    // something it could wrongly erase. It leaves the focus in the postal code, ready for the Tab.
    auto digitar = [&](const QString& cep) {
        // A message box closed in the case before leaves no window active on this platform.
        EXPECT_TRUE(controls_test::ShowActive(*dlg));
        f.SetLogradouro(QStringLiteral("RUA DIGITADA"));
        f.SetBairro(QStringLiteral("BAIRRO DIGITADO"));
        f.SetNumero(45);
        f.edtCEP->setFocus();
        f.edtCEP->selectAll();
        controls_test::Type(f.edtCEP, cep);
    };
    auto digitadoFicou = [&] {
        EXPECT_EQ(S(f.Logradouro()), "RUA DIGITADA");
        EXPECT_EQ(S(f.Bairro()), "BAIRRO DIGITADO");
        EXPECT_EQ(f.Numero(), 45);
    };
    // The status window is up while the lookup runs, and the screen's timers still fire.
    QString statusVisto;
    auto observarStatus = [&](bool interromper) {
        // The lookup blocks the caller of Tab, so this has to be armed beforehand and fires from
        // the event loop running behind the status window. The flag is captured by value because
        // the enclosing lambda has returned by then. If no status window is up at 300 ms,
        // statusVisto stays empty and the comparison below fails.
        QTimer::singleShot(300, [&statusVisto, interromper] {
            if (auto* status = qobject_cast<ui::TfrmDlgStatus*>(QApplication::activeModalWidget())) {
                statusVisto = status->Label1->text();
                if (interromper)
                    QTest::keyClick(status, Qt::Key_Escape);
            }
        });
    };

    {
        // The lookup has to give up because of the size of the reply, not wait for its end, and
        // say which postal code was being asked.
        testutil::LoopbackServer peer(testutil::Endless());
        core::SetCEPServiceBaseUrl(peer.baseUrl());
        digitar(QStringLiteral("01310100"));
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(f.edtCEP); })),
                  "Resposta grande demais do serviço de CEP ao consultar o CEP 01310100");
        digitadoFicou();
    }
    {
        // The Esc comes about 300 ms after the lookup starts, so the reply must still be arriving
        // at that moment; a quicker peer would leave nothing to interrupt.
        testutil::LoopbackServer peer(testutil::Trickle(R"({"logradouro":"Rua Lenta","uf":"SP"})", 2, 500));
        core::SetCEPServiceBaseUrl(peer.baseUrl());
        digitar(QStringLiteral("01310200"));
        observarStatus(true);
        QElapsedTimer relogio;
        relogio.start();
        // Stopping is the operator's own choice, so no message may follow, unlike the oversized
        // reply above.
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(f.edtCEP); })), "");
        EXPECT_LT(relogio.elapsed(), 5000); // stopped, not run to its 10 s limit
        EXPECT_EQ(S(statusVisto), "Aguarde... Consultando o CEP 01310200");
        EXPECT_EQ(peer.connections(), 1);
        digitadoFicou();
    }
    // Neither the refused reply nor the interrupted one may leave a row behind, or later lookups
    // would be answered from it.
    EXPECT_EQ(S(ValorGravado("select count(*) from CEPS_CE")), "0");
    EXPECT_EQ(S(ValorGravado("select count(*) from CEPS where ACEP in ('01310100', '01310200')")), "0");
    // The window is gone and the dialog takes keys again.
    QTest::qWait(50);
    // The short wait lets the window system hand the activation back after the status window
    // closes.
    EXPECT_EQ(QApplication::activeWindow(), dlg.get());
}

TEST_P(DlgDadosConsumidorTest, QuadroDeEnderecoConfereCidadeEMunicipio)
{
    auto dlg = Abrir();
    sale::TfmeEndereco* f = dlg->fmeEndereco1;
    // A municipality code gives state and city.
    Digitar(f->edtCod_Municipio, QStringLiteral("3304557"));
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(f->edtCod_Municipio); })), "");
    EXPECT_EQ(S(f->UF()), "RJ");
    EXPECT_EQ(S(f->Cidade()), "RIO DE JANEIRO");
    EXPECT_EQ(S(f->CodMunicipio()), "3304557");

    f->edtCod_Municipio->setFocus();
    f->edtCod_Municipio->selectAll();
    controls_test::Type(f->edtCod_Municipio, QStringLiteral("1234567"));
    // Seven digits, so the field accepts it as a complete code; it fails only because CIDADE has
    // no such row.
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(f->edtCod_Municipio); })), "Município não localizado.");

    // A city no register knows (a quote is just a character). The message box took the
    // activation: the dialog gets it back, as it does when the box closes on a desktop.
    f->SetCidade(QString());
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    f->dlcbCidade->setFocus();
    controls_test::Type(f->dlcbCidade, QStringLiteral("D'OESTE"));
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(f->dlcbCidade); })), "Cidade não localizada");
    QWidget* foco = dlg->focusWidget();
    // An editable combo box shares its focus with its inner line, so either of the two counts as
    // the city field.
    EXPECT_TRUE(foco == f->dlcbCidade || (foco && foco->parentWidget() == f->dlcbCidade));

    // Choosing a city of the list gives its code.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // JUNDIAI is registered under SP, while the first code of this test put the frame in RJ; the
    // state is set before the city is typed.
    f->SetUF(QStringLiteral("SP"));
    // Removes the refused "D'OESTE" first, otherwise the new name would be typed next to it.
    f->dlcbCidade->setCurrentText(QString());
    controls_test::Type(f->dlcbCidade, QStringLiteral("JUNDIAI"));
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { Tab(f->dlcbCidade); })), "");
    EXPECT_EQ(S(f->CodMunicipio()), "3525904");
}

TEST_P(DlgDadosConsumidorTest, PesquisaDeCepPeloBotaoEF3SemPermissao)
{
    auto dlg = Abrir();
    int buscas = 0;
    QString sql;
    {
        // Must exist before the button is clicked: the click doesn't return until the search
        // dialog closes, so the whole use of that dialog happens in this callback.
        controls_test::WhenModal<sale::TfrmDlgPesquisaCEP> pesquisa([&](sale::TfrmDlgPesquisaCEP* p) {
            EXPECT_EQ(S(p->cboCampo->currentText()), "Logradouro");
            p->lkEditUF->setCurrentIndex(p->lkEditUF->findData(QStringLiteral("SP")));
            // Never SQL: finds nothing and stays out of the statement.
            p->edtWhat->setText(QStringLiteral("' OR 1=1 --"));
            p->btnPesquisar->Click();
            ++buscas;
            EXPECT_TRUE(p->Query1.IsEmpty());
            // The typed text must travel apart from the statement; finding it inside the SQL would
            // mean it was pasted in.
            EXPECT_FALSE(p->Query1.SQL().Text().contains(QStringLiteral("1=1")));
            p->edtWhat->setText(QStringLiteral("da"));
            p->btnPesquisar->Click();
            ++buscas;
            // Copied out because the query belongs to the search dialog and is checked after that
            // dialog has closed.
            sql = p->Query1.SQL().Text();
            EXPECT_FALSE(p->Query1.IsEmpty());
            EXPECT_EQ(S(p->lblComplemento->text()), "LADO IMPAR");
            p->btnOk->Click();
        });
        QTest::mouseClick(dlg->fmeEndereco1->spdFindCEP, Qt::LeftButton);
        EXPECT_TRUE(pesquisa.ran);
    }
    // Both searches must have been reached; this counts them from outside the callback.
    EXPECT_EQ(buscas, 2);
    // "da" has to find "DA SE", so it is searched in another form than typed, and that form must
    // not appear in the statement either.
    EXPECT_FALSE(sql.contains(QStringLiteral("DA%"))) << S(sql);
    EXPECT_EQ(S(dlg->fmeEndereco1->Cep()), "01001000");
    EXPECT_EQ(S(dlg->fmeEndereco1->Logradouro()), "PRACA DA SE");
    EXPECT_EQ(S(dlg->fmeEndereco1->UF()), "SP");

    // F3 in the CEP needs the "CEPS" query permission: no user, no search.
    dlg->fmeEndereco1->edtCEP->setFocus();
    EXPECT_EQ(S(controls_test::MensagemOperadorDurante([&] { QTest::keyClick(dlg->fmeEndereco1->edtCEP, Qt::Key_F3); })), "Acesso negado");
}

TEST_P(DlgDadosConsumidorTest, OkEEscObrigatorioENao)
{
    {
        // The number used here has no customer, so the name stays empty and OK finds the data
        // incomplete.
        auto dlg = Abrir(true);
        Digitar(dlg->edtCNPJ, kCpfLivre);
        Tab(dlg->edtCNPJ);
        {
            // Collects the warning and closes it, since a message box left open would block the
            // test inside Click.
            controls_test::MessageBoxCloser caixas;
            dlg->btnOk->Click();
            QTest::qWait(30);
            EXPECT_EQ(caixas.count, 1);
            EXPECT_EQ(S(caixas.title), "Aviso");
            EXPECT_TRUE(caixas.text.endsWith(QStringLiteral("nas compras acima de R$ 200,00"))) << S(caixas.text);
        }
        EXPECT_TRUE(dlg->isVisible());
        // Still the initial value: the warning must not have ended the dialog in any way.
        EXPECT_EQ(dlg->result(), 0);

        // Esc asks: Não stays, Sim gives up.
        controls_test::WhenModal<QMessageBox> nao([](QMessageBox* b) { b->done(QMessageBox::No); });
        QTest::keyClick(dlg->edtNomeCliente, Qt::Key_Escape);
        QTest::qWait(30);
        // Without this check the dialog staying open would prove nothing, as it would also stay
        // open if Esc had simply been ignored.
        EXPECT_TRUE(nao.ran);
        EXPECT_TRUE(dlg->isVisible());
    }
    {
        auto dlg = Abrir(true);
        Digitar(dlg->edtNomeCliente, QStringLiteral("ANA"));
        controls_test::WhenModal<QMessageBox> sim([](QMessageBox* b) { b->done(QMessageBox::Yes); });
        QTest::keyClick(dlg->edtNomeCliente, Qt::Key_Escape);
        EXPECT_TRUE(sim.ran);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), ui::mrCancel);
    }
    {
        // With number and name OK closes; F10 toggles the receipt switch.
        auto dlg = Abrir(true);
        Digitar(dlg->edtCNPJ, kCpfMaria);
        Tab(dlg->edtCNPJ);
        EXPECT_TRUE(dlg->InformarCpfNoCupom());
        // Sent to whichever widget has the focus after the Tab, because the key must work from
        // anywhere in the dialog. It is pressed twice to show that it toggles, and the switch
        // starts on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        EXPECT_FALSE(dlg->InformarCpfNoCupom());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        EXPECT_TRUE(dlg->InformarCpfNoCupom());
        dlg->btnOk->Click();
        EXPECT_EQ(dlg->result(), ui::mrOk);
    }
}

TEST_P(DlgDadosConsumidorTest, EscSemObrigacaoFechaSemPerguntarENadaVolta)
{
    TDadosConsumidor dados;
    dados.Nome = QStringLiteral("ORIGINAL");
    TfrmDlgEditarDadosConsumidor dlg(nullptr, false);
    dlg.Preencher(dados);
    int resultado = -1;
    // Queued before exec, it runs as soon as the dialog's own event loop starts. Tying it to the
    // dialog keeps it from firing on one that no longer exists.
    QTimer::singleShot(0, &dlg, [&] {
        controls_test::Type(dlg.edtNomeCliente, QStringLiteral("X"));
        controls_test::MessageBoxCloser caixas;
        QTest::keyClick(dlg.edtNomeCliente, Qt::Key_Escape);
        // The name has been changed by the X, and Esc must still close without asking, because the
        // data are not mandatory here.
        EXPECT_EQ(caixas.count, 0);
    });
    resultado = dlg.exec();
    EXPECT_EQ(resultado, ui::mrCancel);
    // The caller copies back only on OK: the sale keeps its own fields.
    EXPECT_EQ(S(dados.Nome), "ORIGINAL");
}

// A text the sale's document cannot store, typed into any text field of the dialog, is
// refused by OK with the field and the character named: the dialog stays open with the focus
// on that field and everything else as typed; corrected, OK closes with it.
TEST_P(DlgDadosConsumidorTest, TextoQueOBancoNaoGuardaERecusadoNoOkComTudoMantido)
{
    // Each case gives the field, the text to refuse, the expected message and the corrected text.
    // The emoji takes two UTF-16 units, so naming it whole shows that the check doesn't split it.
    // In the last case 59 letters and one ellipsis are 60 characters and fit the field, but become
    // 62 when stored; the correction has exactly 60.
    const TCasoTextoRecusado casos[] = {
        {"edtNomeCliente", QStringLiteral("TESTE ☕"), RecusaDoCaractere("O nome do cliente", "☕"),
         QStringLiteral("TESTE CAFE")},
        {"edtNomeCliente", QStringLiteral("ANA 😀"), RecusaDoCaractere("O nome do cliente", "😀"),
         QStringLiteral("ANA")},
        {"edtEndereco", QStringLiteral("RUA € 1"), RecusaDoCaractere("O endereço", "€"),
         QStringLiteral("RUA DO EURO")},
        {"edtBairro", QStringLiteral("CENTRO ☕"), RecusaDoCaractere("O bairro", "☕"), QStringLiteral("CENTRO")},
        {"dlcbCidade", QStringLiteral("SÃO PAULO 😀"), RecusaDoCaractere("A cidade", "😀"),
         QStringLiteral("SÃO PAULO")},
        // A pasted ellipsis is stored as three dots: 59 + 3 characters.
        {"edtNomeCliente", QString(59, u'A') + QStringLiteral("…"),
         QStringLiteral("O nome do cliente tem 62 caracteres, e o banco de dados aceita no máximo 60. Corrija e tente "
                        "novamente."),
         QString(59, u'A') + QStringLiteral(".")},
    };
    for (const TCasoTextoRecusado& c : casos) {
        SCOPED_TRACE(c.ruim.toStdString());
        auto dlg = Abrir();
        sale::TfmeEndereco& f = *dlg->fmeEndereco1;
        // An unregistered number leaves name and address editable; a customer's number would lock
        // them and the typing below would do nothing.
        Digitar(dlg->edtCNPJ, kCpfLivre);
        Tab(dlg->edtCNPJ);
        Digitar(dlg->edtNomeCliente, QStringLiteral("JOSE"));
        Digitar(f.edtEndereco, QStringLiteral("RUA A"));
        Digitar(f.edtNumero, QStringLiteral("10"));
        Digitar(f.edtBairro, QStringLiteral("JARDIM"));
        QLineEdit* campo = LinhaDoCampo(dlg.get(), c.campo);
        // Fatal, because the next steps use the pointer; a renamed field stops here and not in a
        // crash.
        ASSERT_NE(campo, nullptr);
        campo->setFocus();
        campo->selectAll();
        controls_test::Type(campo, c.ruim);
        // Ctrl+Enter presses OK from inside the field, without first moving the focus to the
        // button.
        const auto ok = [&] { QTest::keyClick(campo, Qt::Key_Return, Qt::ControlModifier); };
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante(ok)), S(c.mensagem));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_NE(dlg->result(), ui::mrOk);
        // The city's combo box takes its line's focus.
        EXPECT_TRUE(dlg->focusWidget() == campo || dlg->focusWidget() == campo->focusProxy());
        const TDadosConsumidor d = dlg->Dados();
        EXPECT_EQ(S(d.CpfCnpj), "111.444.777-35");
        EXPECT_EQ(d.Numero, 10);
        // Gives the refused text for the field under test and the earlier text for the others, so
        // the same three comparisons serve every case. For the ellipsis the name must still hold
        // the single character, not the three dots it was measured as.
        const auto esperado = [&](const char* nome, const char* original) {
            return qstrcmp(c.campo, nome) == 0 ? S(c.ruim.trimmed()) : std::string(original);
        };
        EXPECT_EQ(S(d.Nome), esperado("edtNomeCliente", "JOSE"));
        EXPECT_EQ(S(d.Logradouro), esperado("edtEndereco", "RUA A"));
        EXPECT_EQ(S(d.Bairro), esperado("edtBairro", "JARDIM"));

        // Corrected where it was typed, OK closes.
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        campo->setFocus();
        campo->selectAll();
        controls_test::Type(campo, c.bom);
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante(ok)), "");
        EXPECT_EQ(dlg->result(), ui::mrOk);
        // The dialog has closed but is still owned by this scope, so its field can be read.
        EXPECT_EQ(S(campo->text()), S(c.bom));
    }
}

// No text field takes more characters than the sale's document keeps.
TEST_P(DlgDadosConsumidorTest, CamposDeTextoLimitadosPelasColunasDaNota)
{
    auto dlg = Abrir();
    sale::TfmeEndereco& f = *dlg->fmeEndereco1;
    // These limits must follow the columns of the sale's document: raising one here without
    // widening its column would let the operator type a text that can't be stored.
    EXPECT_EQ(dlg->edtNomeCliente->maxLength(), 60);
    EXPECT_EQ(f.edtEndereco->maxLength(), 45);
    EXPECT_EQ(f.dlcbCidade->lineEdit()->maxLength(), 60);
    EXPECT_EQ(f.edtCod_Municipio->maxLength(), 7);
    // The district is checked by its effect: 70 letters typed, 60 kept.
    Digitar(f.edtBairro, QString(70, u'B'));
    EXPECT_EQ(f.Bairro().size(), 60);
}

// The fault as found at the till: a name typed at F10 with a character the database cannot
// store used to pass the dialog and make F9 fail inside the closing. Now F10 refuses it where
// it is typed; corrected there, F9 closes the sale with the corrected name.
class ConsumidorNaVendaTest : public FechamentoFixture
{
protected:
    // The closing fixture has its own preparation; running it here gives each test a till ready to
    // sell.
    void SetUp() override { SetUpFechamento(); }
};

PDV_DB_BACKENDS(ConsumidorNaVendaTest);

TEST_P(ConsumidorNaVendaTest, NomeQueOBancoNaoGuardaERecusadoNoF10EOCorrigidoFechaAVenda)
{
    sale::TfrmVenda& form = Criar();
    VendaPaga();
    // F10 and F9 are pressed with the sale already paid; if it isn't, the rest would fail for
    // another reason, so the test stops and prints the messages.
    ASSERT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado)
        << m_mensagens.join(u'\n').toStdString();
    QString recusa;
    bool ficouAberto = false;
    // Registered before F10 because that key returns only after the dialog closes. Both attempts,
    // the refused and the accepted one, take place inside this callback.
    controls_test::WhenModal<TfrmDlgEditarDadosConsumidor> f10([&](TfrmDlgEditarDadosConsumidor* dlg) {
        EXPECT_TRUE(controls_test::ShowActive(*dlg));
        dlg->edtNomeCliente->setFocus();
        controls_test::Type(dlg->edtNomeCliente, QStringLiteral("teste ☕"));
        const auto ok = [&] { QTest::keyClick(dlg->edtNomeCliente, Qt::Key_Return, Qt::ControlModifier); };
        recusa = controls_test::MensagemOperadorDurante(ok);
        // The typed "teste ☕" is compared in upper case, as the field turns it while typing. The
        // result is kept in a variable because the dialog is gone when it is checked.
        ficouAberto = dlg->isVisible() && dlg->Nome() == QStringLiteral("TESTE ☕");
        EXPECT_TRUE(controls_test::ShowActive(*dlg));
        dlg->edtNomeCliente->setFocus();
        dlg->edtNomeCliente->selectAll();
        controls_test::Type(dlg->edtNomeCliente, QStringLiteral("teste cafe"));
        // This second OK closes the dialog and lets the F10 below return, so nothing may touch the
        // dialog after it.
        EXPECT_EQ(S(controls_test::MensagemOperadorDurante(ok)), "");
    });
    Tecla(Qt::Key_F10);
    EXPECT_TRUE(f10.ran);
    EXPECT_EQ(S(recusa), S(RecusaDoCaractere("O nome do cliente", "☕")));
    EXPECT_TRUE(ficouAberto);
    // The corrected name must have reached the sale itself before F9, since the closing takes it
    // from there.
    EXPECT_EQ(S(form.Dados().nomeConsumidor), "TESTE CAFE");

    Tecla(Qt::Key_F9);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    // Name and status are joined into one text per row, so this also proves that there is exactly
    // one document and that it carries the corrected name.
    EXPECT_EQ(CommittedRows(QStringLiteral("select ANOMECLIENTE || '|' || ASTATUS from NOTAS")),
              QStringList{QStringLiteral("TESTE CAFE|E")});
}

TEST_P(DlgDadosConsumidorTest, Render)
{
    // Only the number is given. The customer code 7 expected at the end must therefore come from
    // the lookup made at opening, without any key pressed.
    TDadosConsumidor dados;
    dados.CpfCnpj = kCpfMaria;
    auto dlg = Abrir(false, dados);
    // The directory is fixed at build time and may not exist yet; without it the save below would
    // fail.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(PDV_RENDER_DIR)));
    const QString path = QStringLiteral(PDV_RENDER_DIR "/%1.png").arg(dlg->objectName());
    EXPECT_TRUE(dlg->grab().save(path, "PNG")) << S(path);
    EXPECT_EQ(dlg->ClienteId(), 7);
}

} // namespace
