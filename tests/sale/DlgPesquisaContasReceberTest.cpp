// The search of customer titles driven by real key events on a real database: opened as the
// receipt of a title opens it (open titles only) and confirmed on a row, cancelled, the
// caller's options on a copy of the program's defaults, what each field accepts, the texts
// refused with a message before any query, the grid's and the current title's formats, and a
// render of the dialog.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "sale/DlgPesquisaContasReceber.h"
#include "ui/DataSetModel.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"
#include "tests/TestUtil.h"

namespace {

using controls_test::WhenModal;
using sale::TfrmDlgPesquisaContasReceber;
using testutil::S;

// Opens the title search in two ways. Tests of its answer call the static Selecionar, which blocks
// while the dialog is modal, so a WhenModal object is built first and its lambda presses the keys
// from inside that loop; most of what it reads is copied to locals and compared after the call
// returns. Tests of the fields and of the refusals build the form themselves, show it and end it
// with done. Both ways search through Pesquisar and read the rows through Linhas, and both lean on
// the titles the fixture commits, so a title added there can change the expected lists.
void Ativar(QWidget* f)
{
    QApplication::setActiveWindow(f);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
}

// The field of the F key, the text typed afresh, then Enter (the search button is the default).
void Pesquisar(TfrmDlgPesquisaContasReceber* f, Qt::Key campo, const QString& texto)
{
    // The field key goes first because the field decides the length and the characters the edit
    // takes: after F3, for example, letters are dropped and ten characters are the limit.
    QTest::keyClick(f->edtWhat, campo);
    f->edtWhat->clear();
    controls_test::Type(f->edtWhat, texto);
    QTest::keyClick(f->edtWhat, Qt::Key_Return);
}

// "documento/desdobramento" of every row of the result, in its order.
QStringList Linhas(TfrmDlgPesquisaContasReceber* f)
{
    QStringList linhas;
    // A query never opened gives the same empty list as a search that found nothing. A test that
    // must tell the two apart checks Active() itself.
    if (!f->Query1.Active())
        return linhas;
    for (f->Query1.First(); !f->Query1.Eof(); f->Query1.Next())
        linhas << f->Query1.FieldByName(QStringLiteral("DESC_DOCUMENTO")).AsString();
    // The loop ends past the last row. Going back to the first one lets the Down and Enter keys
    // that follow start from a known row.
    f->Query1.First();
    return linhas;
}

// The titles cover the three statuses, A open, B paid and C cancelled, and all their numbers
// contain "123". Title 5123 is open but of type T, and no expected list holds it, whatever the
// options.
class DlgPesquisaContasReceberTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        // Company '01' is the one Titulo writes on each title, and its row is committed before
        // CreateEmpresas runs.
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        data::CreateEmpresas();
        ExecCommittedAll({
            "insert into CLIENTE (ACODCLIENTE, ANOME, ACPF, ACGC) values (1, 'MARIA DA SILVA', '52998224725', null)",
            "insert into CLIENTE (ACODCLIENTE, ANOME, ACPF, ACGC) values (2, 'COMERCIAL EXEMPLO', '', '11222333000181')",
        });
        //     documento  desdobr. tipo cliente status  valor
        Titulo("00123", "1", "D", 1, "A", "1234.5");
        Titulo("00123", "2", "D", 1, "B", "100");
        Titulo("A123", "1", "C", 2, "A", "80");
        Titulo("1234", "1", "D", 1, "C", "30");
        Titulo("5123", "1", "T", 1, "A", "55");
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the base fixture last.
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Commits one title issued on 02/03/2026 and due on 01/04/2026, the dates the grid and the
    // detail fields are compared with. The texts go straight between quotes in the SQL, so they
    // must hold no apostrophe, and valor is a bare number with a decimal point, such as 1234.5.
    void Titulo(const char* documento, const char* desdobramento, const char* tipo, int cliente, const char* status,
                const char* valor) const
    {
        // Each arg call fills the lowest markers still free: the three texts take %1 to %3, the
        // client %4, the status and the value %5 and %6. Changing the order of the calls would
        // move values to other columns.
        ExecCommitted(QStringLiteral("insert into CONTASRECEBER (ID, ACODEMPRESA, DOCUMENTO, DESDOBRAMENTO, TIPO_DOC, "
                                     "CLIENTE_ID, DATA_EMISSAO, DATA_VENCTO, STATUS, VALOR_NOMINAL) values "
                                     "(next value for CR_IDGEN, '01', '%1', '%2', '%3', %4, '2026-03-02 10:30:00', "
                                     "'2026-04-01', '%5', %6)")
                          .arg(QString::fromLatin1(documento), QString::fromLatin1(desdobramento),
                               QString::fromLatin1(tipo))
                          .arg(cliente)
                          .arg(QString::fromLatin1(status), QString::fromLatin1(valor)));
    }
};

PDV_DB_BACKENDS(DlgPesquisaContasReceberTest);

TEST_P(DlgPesquisaContasReceberTest, FromTheReceiptItListsOpenTitlesOnlyAndReturnsTheChosenDocumentAndSplit)
{
    QStringList linhas;
    QStringList celulas;
    QStringList detalhe;
    // Has to exist before Selecionar is called, since that call does not return until the dialog
    // closes. The check of acao.ran afterwards matters because the expectations inside the lambda
    // prove nothing if it never ran.
    WhenModal<TfrmDlgPesquisaContasReceber> acao([&](TfrmDlgPesquisaContasReceber* f) {
        Ativar(f);
        EXPECT_EQ(S(f->windowTitle()), "Pesquisa de contas a receber");
        Pesquisar(f, Qt::Key_F2, QStringLiteral("123"));
        linhas = Linhas(f);
        const ui::TDataSetModel* m = f->DBGrid1->Model();
        // Joins each heading with the text of the first row, so one comparison covers the column
        // order, the headings and the formats: 1234.5 must read "1.234,50" and client 1 "00001".
        for (int coluna = 0; coluna < m->columnCount(); ++coluna)
            celulas << m->headerData(coluna, Qt::Horizontal).toString() + u'=' + m->index(0, coluna).data().toString();
        QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
        EXPECT_TRUE(f->grab().save(QStringLiteral(PDV_RENDER_DIR "/dlg_pesquisa_contas_receber.png")));
        QTest::keyClick(f->edtWhat, Qt::Key_Down); // the grid takes the key: the second row
        // Read before the Enter that closes the dialog. These fields follow the current row, so
        // after Down they show A123 and no longer 00123.
        detalhe = QStringList{f->edtDocumento->text(), f->edtCodParticipante->text(), f->edtNomeParticipante->text(),
                              f->edtTipo->text(), f->edtDataEmissao->text(), f->edtDataVencimento->text(),
                              f->edtValorNominal->text(), f->edtStatus->text()};
        // Sent to the grid, where Enter confirms the row; in the edit the same key would search
        // again.
        QTest::keyClick(f->DBGrid1, Qt::Key_Return);
    });
    core::IBundlePtr resultado;
    EXPECT_TRUE(TfrmDlgPesquisaContasReceber::Selecionar(resultado, QStringLiteral("ExibirAbertos=True"), false));
    EXPECT_TRUE(acao.ran);
    // Ordered by document and split; paid, cancelled and card titles left out.
    EXPECT_EQ(linhas, (QStringList{"00123/1", "A123/1"}));
    EXPECT_EQ(celulas, (QStringList{"No. Documento=00123", "Cód Cliente=00001", "Nome=MARIA DA SILVA",
                                    "Data Emissão=02/03/2026", "Vr. Nominal=1.234,50", "Status=Aberto",
                                    "Tipo=Titulo"}));
    EXPECT_EQ(detalhe, (QStringList{"A123", "00002", "COMERCIAL EXEMPLO", "Cheque", "02/03/2026", "01/04/2026", "80,00",
                                    "Aberto"}));
    ASSERT_TRUE(resultado);
    // The answer carries the two keys read below and nothing else.
    EXPECT_EQ(resultado->Count(), 2);
    EXPECT_EQ(S(resultado->GetString("documento")), "A123");
    EXPECT_EQ(S(resultado->GetString("desdobramento")), "1");
}

TEST_P(DlgPesquisaContasReceberTest, CancellingAnswersFalseWithANewEmptyResult)
{
    WhenModal<TfrmDlgPesquisaContasReceber> acao([](TfrmDlgPesquisaContasReceber* f) {
        Ativar(f);
        Pesquisar(f, Qt::Key_F2, QStringLiteral("123"));
        EXPECT_TRUE(f->Query1.Active());
        QTest::keyClick(f->edtWhat, Qt::Key_Escape);
    });
    core::IBundlePtr resultado = core::TBundle::Create();
    // A second pointer to the caller's bundle, kept to show that Selecionar puts another one in
    // its place even when it answers false.
    const core::IBundlePtr antigo = resultado;
    // Gives the old bundle one entry, so a count of 0 at the end cannot come from the old one.
    antigo->SetString("documento", "X");
    EXPECT_FALSE(TfrmDlgPesquisaContasReceber::Selecionar(resultado, QStringLiteral("ExibirAbertos=True"), false));
    EXPECT_TRUE(acao.ran);
    ASSERT_TRUE(resultado);
    EXPECT_NE(resultado, antigo);
    EXPECT_EQ(resultado->Count(), 0);
}

TEST_P(DlgPesquisaContasReceberTest, TheCallersOptionsGoOnACopyOfTheProgramsDefaultsOrOnTheDialogsOwn)
{
    struct Caso
    {
        const char* opcoes;
        // True puts the options over the program's defaults, false over the dialog's own. In the
        // second case only ExibirBaixados is given, and the open titles still come because the
        // defaults already ask for them.
        bool globais;
        QStringList linhas;
    };
    const Caso casos[] = {
        {"ExibirAbertos=True", false, {"00123/1", "A123/1"}},
        {"ExibirBaixados=True", true, {"00123/1", "00123/2", "A123/1"}},
        {"ExibirAbertos=False;ExibirCancelados=True", false, {"1234/1"}},
        {"ExibirAbertos=True;ExibirBaixados=True;ExibirCancelados=True", false,
         {"00123/1", "00123/2", "1234/1", "A123/1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opcoes);
        QStringList linhas;
        QStringList condicoes;
        WhenModal<TfrmDlgPesquisaContasReceber> acao([&](TfrmDlgPesquisaContasReceber* f) {
            Ativar(f);
            // An empty text does not narrow the search, so the rows depend on the options alone.
            Pesquisar(f, Qt::Key_F2, QString());
            linhas = Linhas(f);
            condicoes = f->Query1.Conditions;
            QTest::keyClick(f->edtWhat, Qt::Key_Escape);
        });
        core::IBundlePtr resultado;
        EXPECT_FALSE(TfrmDlgPesquisaContasReceber::Selecionar(resultado, QString::fromLatin1(c.opcoes), c.globais));
        EXPECT_EQ(linhas, c.linhas);
        // Four rows are all the titles that are not of type T. With the three statuses asked for
        // there is nothing to filter, and the query must carry no condition on cr.status; with
        // fewer rows it must have one.
        EXPECT_EQ(condicoes.join(u' ').contains("cr.status"), c.linhas.size() < 4) << S(condicoes.join(u' '));
    }
    // The program's defaults stay as they were.
    EXPECT_FALSE(core::OpcoesPesquisaTitulos()->GetBoolean("ExibirBaixados"));
}

TEST_P(DlgPesquisaContasReceberTest, EachFieldTakesItsLengthAndCharactersAndFindsItsTitles)
{
    struct Caso
    {
        Qt::Key tecla;
        const char* campo;
        const char* digitado;
        // What is left of the typed text: "2x/." keeps just the 2, "a123" turns to capitals, and
        // the CNPJ loses its final z but keeps its punctuation, though the table stores digits
        // alone.
        const char* aceito;
        int tamanho;
        QString ordem;
        QStringList linhas;
    };
    const Caso casos[] = {
        {Qt::Key_F2, "Documento", "a123", "A123", 30, "cr.documento || '', cr.desdobramento", {"A123/1"}},
        {Qt::Key_F3, "Cód. Cliente", "2x/.", "2", 10, "cr.cliente_id", {"A123/1"}},
        {Qt::Key_F4, "Nome Cliente", "maria d", "MARIA D", 55, "c.anome", {"00123/1"}},
        {Qt::Key_F5, "CPF/CNPJ", "11.222.333/0001-81z", "11.222.333/0001-81", 18, "c.anome", {"A123/1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        // Built without Selecionar, so the dialog's own options apply and open titles alone are
        // found. That is why MARIA, who has several titles, gives just 00123/1.
        TfrmDlgPesquisaContasReceber form;
        ASSERT_TRUE(controls_test::ShowActive(form));
        Pesquisar(&form, c.tecla, QString::fromLatin1(c.digitado));
        EXPECT_EQ(S(form.cboCampo->currentText()), c.campo);
        EXPECT_EQ(S(form.edtWhat->text()), c.aceito);
        EXPECT_EQ(form.edtWhat->maxLength(), c.tamanho);
        EXPECT_EQ(S(form.Query1.OrderByClause), S(c.ordem));
        EXPECT_EQ(Linhas(&form), c.linhas);
        form.done(QDialog::Rejected);
    }
}

TEST_P(DlgPesquisaContasReceberTest, TextsThatWouldListEverythingOrCannotBeACodeAreToldAndNotSearched)
{
    struct Caso
    {
        const char* nome;
        Qt::Key tecla;
        const char* texto;
        const char* opcoes; // set on the dialog's options
        QString mensagem;
    };
    // The code 9999999999 fits the ten characters of its field, so the length does not stop it; it
    // is refused for being above 2147483647.
    const Caso casos[] = {
        {"cpf/cnpj sem digitos", Qt::Key_F5, "./-", "", payments::TPesquisaTitulos::kMsgSemDigitosCpfCnpj},
        {"codigo acima do inteiro", Qt::Key_F3, "9999999999", "",
         "Código de cliente inválido: \"9999999999\". Digite um número de 0 a 2147483647."},
        {"nenhuma situacao", Qt::Key_F2, "", "ExibirAbertos=False", payments::TPesquisaTitulos::kMsgSemSituacao},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TfrmDlgPesquisaContasReceber form;
        form.Opcoes->SetText(QString::fromLatin1(c.opcoes));
        ASSERT_TRUE(controls_test::ShowActive(form));
        // A search that worked before: the refused one leaves its result as it was.
        const bool antes = QString::fromLatin1(c.opcoes).isEmpty();
        // With no status chosen this first search would be refused as well, so that case has no
        // earlier result and expects a query that was never opened.
        if (antes)
            Pesquisar(&form, Qt::Key_F2, QStringLiteral("A123"));
        const QString mensagem =
            controls_test::MensagemOperadorDurante([&] { Pesquisar(&form, c.tecla, QString::fromLatin1(c.texto)); });
        EXPECT_EQ(S(mensagem), S(c.mensagem));
        // The refused text stays in the edit for the operator to correct.
        EXPECT_EQ(S(form.edtWhat->text()), c.texto);
        if (antes)
            EXPECT_EQ(Linhas(&form), QStringList{"A123/1"}) << "the earlier result stays";
        else
            EXPECT_FALSE(form.Query1.Active());
        form.done(QDialog::Rejected);
    }
}

} // namespace
