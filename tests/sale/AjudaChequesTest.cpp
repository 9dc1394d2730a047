// The help window's keys per installation, and, on a real database and driven by real
// key events, the bank search and the cheque list editor: no row added or removed, the
// bank data of bank-slip rows kept, document numbers already used by the customer or
// repeated in the list refused with their messages, the category asked for on OK, F3 on
// the bank column with and without the right to consult the banks.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/Bundle.h"
#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "platform/DataSet.h"
#include "sale/Ajuda.h"
#include "sale/DlgAbreCheques.h"
#include "sale/DlgPesquisaBanco.h"
#include "tests/CapturaLog.h"
#include "tests/TestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"
#include "ui/zvEdit.h"

namespace {

using core::Variant;
using platform::FieldType;
using sale::TfrmDlgAbreCheques;
using sale::TfrmDlgPesquisaBanco;
using testutil::S;

// Saves a picture of the window for inspection by eye; it is not compared with anything, and the
// test fails only if the file can't be written. PDV_RENDER_DIR must be a string literal, because
// the file path relies on the joining of adjacent literals.
void Renderizar(QWidget& janela, const QString& arquivo)
{
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(janela.grab().save(QStringLiteral(PDV_RENDER_DIR "/") + arquivo));
}

// ---- help window --------------------------------------------------------------------------------

TEST(AjudaTest, KeysOfTheInstallation)
{
    // Only the texts for F8 and Ctrl+F8 depend on the installation; the other labels are the same
    // in both cases.
    struct Caso
    {
        int instalacao;
        const char* f8;
        const char* ctrlF8;
    };
    // In installation 6 F8 is the on-account key "Fiado" and "Outros" moves to Ctrl+F8, while
    // installation 0 has "Outro" on F8. The spacing around the plus sign differs too and is
    // compared exactly.
    for (const Caso& caso : {Caso{0, "F8 - Outro", "Ctrl+F8 - Vale Crédito"}, Caso{6, "F8 - Fiado", "Ctrl + F8 - Outros"}}) {
        SCOPED_TRACE(caso.instalacao);
        sale::TfrmAjuda ajuda(caso.instalacao);
        EXPECT_EQ(S(ajuda.windowTitle()), "Ajuda");
        EXPECT_EQ(S(ajuda.lblTitulo->text()), "Teclas de Acesso Rápido");
        QStringList textos;
        // Collected in the order of lblTeclas, so a label that changes place fails the test just
        // like a changed text.
        for (QLabel* label : ajuda.lblTeclas)
            textos << label->text();
        const QStringList esperados = {
            "F2 - Cancelar Venda", "F4 - Cancelar Item", "F9 - Fecha Venda", "F6 - Cheque", "F7 - Cartão",
            "Ctrl+F10 - Pendências", "F5 - Dinheiro", QString::fromUtf8(caso.f8), "F10 - Editar dados p/ NF",
            "Alt+F2 - Cancelar Cupom", "F12 - Verificar Prazos", "F11 - Emitir NF/CF", "Ctrl+F12 - Menu",
            QString::fromUtf8(caso.ctrlF8), "F3 - Pesquisa Produto", "Ctrl + F4 - Cancela Pagamento"};
        EXPECT_EQ(textos, esperados);
        // A label outside the window's area would be cut off although its text is right.
        for (QLabel* label : ajuda.lblTeclas)
            EXPECT_TRUE(ajuda.rect().contains(label->geometry())) << S(label->text());

        // The window has to be the active one, or the key events below would not arrive as they do
        // for an operator.
        ASSERT_TRUE(controls_test::ShowActive(ajuda));
        Renderizar(ajuda, QStringLiteral("ajuda_instalacao_%1.png").arg(caso.instalacao));
        QTest::keyClick(&ajuda, Qt::Key_Return);
        EXPECT_FALSE(ajuda.isVisible()) << "Enter presses Fechar";
        // Shown again later, as F1 does.
        ASSERT_TRUE(controls_test::ShowActive(ajuda));
        QTest::mouseClick(ajuda.btnFechar, Qt::LeftButton);
        EXPECT_FALSE(ajuda.isVisible());
    }
}

// ---- database fixture -----------------------------------------------------------------------------

class AjudaChequesTest : public DataLayerFixture
{
protected:
    // The companies and users are created after the rows exist. The receivable with document 123
    // belongs to customer 7 only, which the test on repeated documents uses.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        m_log = InstalarCapturaLog();
        StartGlobal();
        ExecCommittedAll({
            "insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')",
            "insert into bancos (acodbanco, adescricao, acodempresa) values ('001', 'Banco do Brasil S.A.', '01')",
            "insert into bancos (acodbanco, adescricao, acodempresa) values ('104', 'Caixa Econômica Federal', '01')",
            "insert into bancos (acodbanco, adescricao, acodempresa) values ('341', 'Itaú Unibanco S.A.', '01')",
            "insert into contasreceber (id, acodempresa, documento, tipo_doc, cliente_id) values (1, '01', '123', 'C', 7)",
            // 2 may consult the banks; 3 holds every other right on them but that one.
            "insert into tabperm (acodusuario, acodprograma, lconsultar) values (2, 'BANCOS', 'T')",
            "insert into tabperm (acodusuario, acodprograma, lacessar, lincluir, lgravar) values (3, 'BANCOS', 'T', 'T', 'T')",
        });
        UsuarioComSenha(2, "OPERADOR", "1111");
        UsuarioComSenha(3, "SEM BANCOS", "3333");
        data::CreateEmpresas();
        data::CreateUsuarios();
        // Makes user 2, who may consult the banks, the current one for every test. The F3 test
        // switches to user 3 itself.
        ASSERT_TRUE(data::Usuarios()->Localizar(Variant(2)));
    }

    // Undoes SetUp in reverse order, the users before the companies and the base fixture last.
    void TearDown() override
    {
        data::FreeUsuarios();
        data::FreeEmpresas();
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }


    // What a test varies in a cheque row. The category is a Variant because a missing one has to
    // be null, which a plain number could not express.
    struct TLinha
    {
        const char* tipo;
        const char* banco;
        const char* documento;
        int cliente;
        Variant categoria;
    };

    // The sale's cheque list as the sale holds it: in memory, with the rows given.
    static std::unique_ptr<platform::TDataSet> Lista(std::initializer_list<TLinha> linhas)
    {
        // The fields are declared by hand and the set is opened without a query, so nothing typed
        // in the editor reaches the database. It does reach the database for lookups such as the
        // customer's receivables.
        auto lista = std::make_unique<platform::TDataSet>();
        lista->AddField("tipo", FieldType::VarChar, 1);
        lista->AddField("banco", FieldType::VarChar, 3);
        lista->AddField("agencia", FieldType::VarChar, 10);
        lista->AddField("conta_no", FieldType::VarChar, 15);
        lista->AddField("cheque_no", FieldType::VarChar, 15);
        lista->AddField("cpf_cnpj", FieldType::VarChar, 18);
        lista->AddField("nome_emit", FieldType::VarChar, 60);
        lista->AddField("data", FieldType::Date);
        lista->AddField("valor", FieldType::Double);
        lista->AddField("documento", FieldType::VarChar, 30);
        lista->AddField("cliente_id", FieldType::Integer);
        lista->AddField("categoria", FieldType::Integer);
        lista->Open();
        for (const TLinha& l : linhas) {
            lista->Append();
            lista->FieldByName("tipo").SetAsString(l.tipo);
            lista->FieldByName("banco").SetAsString(l.banco);
            // The branch and the value are the same in all rows. The test on bank slips expects to
            // find this 1234 unchanged.
            lista->FieldByName("agencia").SetAsString("1234");
            lista->FieldByName("valor").SetAsFloat(100.0);
            lista->FieldByName("documento").SetAsString(l.documento);
            lista->FieldByName("cliente_id").SetAsInteger(l.cliente);
            // SetValue keeps a null category null; setting it as an integer would need a number.
            lista->FieldByName("categoria").SetValue(l.categoria);
            lista->Post();
        }
        // Posting leaves the cursor on the last row, so it is put back on the first, where the
        // editor starts.
        lista->First();
        return lista;
    }

    // Finds the column by field name, so the tests don't depend on the order of the columns. A
    // missing field fails the test at once and gives -1, with which the model returns an invalid
    // index.
    static int Coluna(const TfrmDlgAbreCheques& form, const QString& campo)
    {
        for (int c = 0; c < form.grdCheques->model()->columnCount(); ++c)
            if (form.grdCheques->ColumnFieldName(c).compare(campo, Qt::CaseInsensitive) == 0)
                return c;
        ADD_FAILURE() << "no column " << S(campo);
        return -1;
    }

    // Puts the grid's current cell on a row counted from 0. The focus is set first so that the
    // keys sent afterwards go to the grid.
    static void IrPara(TfrmDlgAbreCheques& form, int linha, const QString& campo)
    {
        // A message box that came and went may have taken the activation with it.
        if (QApplication::activeWindow() != &form) {
            EXPECT_TRUE(controls_test::ShowActive(form));
        }
        form.grdCheques->setFocus(Qt::OtherFocusReason);
        form.grdCheques->setCurrentIndex(form.grdCheques->model()->index(linha, Coluna(form, campo)));
    }

    // Types into the cell as an operator does (the first key opens the editor) and Enter.
    static void Digitar(TfrmDlgAbreCheques& form, int linha, const QString& campo, const QString& texto)
    {
        // Typing "237" sends "2" to the grid, which opens the cell's editor, and then "37" and
        // Enter to the editor that now has the focus. On a read-only cell no editor opens, the
        // focus stays on the grid and the rest is not sent, so the value must remain as it was.
        IrPara(form, linha, campo);
        QTest::keyClicks(form.grdCheques, texto.left(1));
        QWidget* editor = QApplication::focusWidget();
        if (editor && editor != form.grdCheques) {
            QTest::keyClicks(editor, texto.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // Lets the work queued by closing the editor run before the test looks at the dataset.
        QApplication::processEvents();
    }

    // Callers count rows from 0 as the grid does, while the dataset counts records from 1, hence
    // the added one. Null becomes an empty text, so a test can compare without treating it apart.
    static QString Valor(platform::TDataSet& lista, int linha, const char* campo)
    {
        const Variant v = lista.RecordValue(linha + 1, lista.FieldByName(campo).Index());
        return v.isNull() ? QString() : v.toString();
    }

    std::shared_ptr<CapturaLog> m_log;
};

PDV_DB_BACKENDS(AjudaChequesTest);

// ---- bank search ------------------------------------------------------------------------------------

TEST_P(AjudaChequesTest, BankSearchByDescriptionIgnoresAccentsAndCase)
{
    // The handler is prepared before the search is opened, because Pesquisar returns only once the
    // dialog has closed. Everything inside the lambda happens while that call is waiting.
    controls_test::WhenModal<TfrmDlgPesquisaBanco> pesquisa([](TfrmDlgPesquisaBanco* f) {
        EXPECT_EQ(S(f->windowTitle()), "Pesquisa Banco");
        EXPECT_EQ(S(f->cboCampo->currentText()), "Descrição");
        // Typed without accents and in lower case, this has to find "Caixa Econômica Federal" and
        // no other bank.
        controls_test::Type(f->edtWhat, "caixa economica");
        f->btnPesquisar->Click();
        EXPECT_EQ(f->Query1.RecordCount(), 1);
        f->btnOk->Click();
    });
    core::IBundlePtr banco;
    ASSERT_TRUE(TfrmDlgPesquisaBanco::Pesquisar(banco));
    // Without this check the expectations inside the handler could be skipped unnoticed.
    EXPECT_TRUE(pesquisa.ran);
    ASSERT_TRUE(banco);
    EXPECT_EQ(S(banco->GetString("codigo")), "104");
    // The description is delivered under two keys, nome and descricao, with the same text.
    EXPECT_EQ(S(banco->GetString("nome")), "Caixa Econômica Federal");
    EXPECT_EQ(S(banco->GetString("descricao")), "Caixa Econômica Federal");
}

TEST_P(AjudaChequesTest, BankSearchByCodeComparesNumbers)
{
    controls_test::WhenModal<TfrmDlgPesquisaBanco> pesquisa([](TfrmDlgPesquisaBanco* f) {
        // F2 switches the search field from the description to the code.
        QTest::keyClick(f->edtWhat, Qt::Key_F2);
        EXPECT_EQ(S(f->cboCampo->currentText()), "Código");
        // All three codes, 001, 104 and 341, contain the digit 1, so a text search would give
        // three rows. Compared as numbers only 001 equals 1.
        controls_test::Type(f->edtWhat, "1");
        f->btnPesquisar->Click();
        EXPECT_EQ(f->Query1.RecordCount(), 1);
        f->btnOk->Click();
    });
    core::IBundlePtr banco;
    ASSERT_TRUE(TfrmDlgPesquisaBanco::Pesquisar(banco));
    EXPECT_EQ(S(banco->GetString("codigo")), "001");
}

TEST_P(AjudaChequesTest, BankSearchNotConfirmedGivesNothing)
{
    // Escape is tried both on the untouched dialog and with a row found. In the second case the
    // result is on screen, yet without OK it must not be handed over.
    for (bool comResultado : {false, true}) {
        SCOPED_TRACE(comResultado);
        controls_test::WhenModal<TfrmDlgPesquisaBanco> pesquisa([comResultado](TfrmDlgPesquisaBanco* f) {
            if (comResultado) {
                controls_test::Type(f->edtWhat, "ita");
                f->btnPesquisar->Click();
            }
            QTest::keyClick(f->edtWhat, Qt::Key_Escape);
        });
        core::IBundlePtr banco;
        EXPECT_FALSE(TfrmDlgPesquisaBanco::Pesquisar(banco));
        EXPECT_TRUE(pesquisa.ran);
        // Rules out that the dialog was closed by the helper's time limit instead of by Escape.
        EXPECT_FALSE(pesquisa.timedOut);
        EXPECT_FALSE(banco);
    }
}

// ---- cheque editor --------------------------------------------------------------------------------------

TEST_P(AjudaChequesTest, ChequeEditorNeitherAddsNorRemovesRows)
{
    // Two rows, so that the last one, where a grid would normally go on to a new row, can be told
    // from the first.
    auto lista = Lista({{"C", "001", "", 7, Variant(1)}, {"C", "341", "", 7, Variant(1)}});
    {
        // The inner scope ends the editor's life before the end of the test, so that the dataset
        // can be checked without it.
        TfrmDlgAbreCheques form(nullptr, lista.get());
        EXPECT_EQ(S(form.windowTitle()), "Edição de Cheques");
        EXPECT_EQ(S(form.lblListagem->text()), "Listagem de Cheques");
        EXPECT_EQ(S(form.lblDica->text()), "* Pressione F3 para pesquisar.");
        EXPECT_EQ(S(form.btnOk->Caption()), "&Ok");
        EXPECT_EQ(S(form.btnCancela->Caption()), "Ca&ncela");
        ASSERT_TRUE(controls_test::ShowActive(form));
        controls_test::MessageBoxCloser mensagens;

        // Starts on the last row, the place where moving down could append an empty cheque.
        IrPara(form, 1, "banco");
        QTest::keyClick(form.grdCheques, Qt::Key_Insert);
        QTest::keyClick(form.grdCheques, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(form.grdCheques, Qt::Key_Down);
        QTest::keyClick(form.grdCheques, Qt::Key_Down);
        // Whatever calls the dataset is refused silently as well.
        EXPECT_THROW(lista->Append(), platform::EAbort);
        EXPECT_THROW(lista->Insert(), platform::EAbort);
        QApplication::processEvents();
        EXPECT_EQ(lista->RecordCount(), 2);
        EXPECT_EQ(form.grdCheques->model()->rowCount(), 2);
        EXPECT_EQ(mensagens.count, 0);

        // Enter goes to the next column, and from the last to the next row's first.
        IrPara(form, 0, "banco");
        QTest::keyClick(form.grdCheques, Qt::Key_Return);
        EXPECT_EQ(S(form.grdCheques->ColumnFieldName(form.grdCheques->currentIndex().column())), "agencia");
        // The category is the last column, so Enter has to wrap to column 0 of row 1 rather than
        // stay or leave the grid.
        IrPara(form, 0, "categoria");
        QTest::keyClick(form.grdCheques, Qt::Key_Return);
        EXPECT_EQ(form.grdCheques->currentIndex().row(), 1);
        EXPECT_EQ(form.grdCheques->currentIndex().column(), 0);
        EXPECT_TRUE(form.isVisible());
        Renderizar(form, QStringLiteral("edicao_cheques.png"));
        form.btnCancela->Click();
    }
    // The dataset's own handlers are back once the editor is gone.
    EXPECT_NO_THROW(lista->Append());
    // Discards the row just opened, which was only a probe.
    lista->Cancel();
}

TEST_P(AjudaChequesTest, BankSlipRowsKeepTheirBankData)
{
    // Type B is the bank slip and C the cheque, with the same columns filled, so any difference in
    // behaviour comes from the type.
    auto lista = Lista({{"B", "001", "", 7, Variant(1)}, {"C", "104", "", 7, Variant(1)}});
    TfrmDlgAbreCheques form(nullptr, lista.get());
    ASSERT_TRUE(controls_test::ShowActive(form));
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, "Editando cheques: FormShow: Tipo Doc: B"));
    // Counts the log lines that name a column as read-only: each comparison that holds adds 1.
    // Eight are expected for the slip row the editor opens on.
    int somenteLeitura = 0;
    for (const auto& [nivel, linha] : m_log->Linhas())
        somenteLeitura += linha == "Editando cheques: FormShow: Coluna somente leitura";
    EXPECT_EQ(somenteLeitura, 8);

    // CelulaSomenteLeitura counts rows from 1, so 1 is the slip and 2 the cheque, whereas Digitar
    // and Valor below count them from 0.
    for (const QString& campo : TfrmDlgAbreCheques::ColunasBoleto()) {
        EXPECT_TRUE(form.CelulaSomenteLeitura(1, campo)) << S(campo);
        EXPECT_FALSE(form.CelulaSomenteLeitura(2, campo)) << S(campo);
    }
    EXPECT_FALSE(form.CelulaSomenteLeitura(1, "documento"));
    EXPECT_FALSE(form.CelulaSomenteLeitura(1, "categoria"));

    controls_test::MessageBoxCloser mensagens;
    // The cell opens no editor, so the typed text is dropped without a message and the values
    // given by Lista stay.
    Digitar(form, 0, "banco", "237");
    Digitar(form, 0, "agencia", "9999");
    EXPECT_EQ(S(Valor(*lista, 0, "banco")), "001");
    EXPECT_EQ(S(Valor(*lista, 0, "agencia")), "1234");
    // The rest of the slip row, and a cheque row, are edited as usual.
    Digitar(form, 0, "documento", "BOL-1");
    // The same column can be edited in the cheque row, so the lock belongs to the cell and not to
    // the whole column.
    Digitar(form, 1, "banco", "237");
    EXPECT_EQ(S(Valor(*lista, 0, "documento")), "BOL-1");
    EXPECT_EQ(S(Valor(*lista, 1, "banco")), "237");
    EXPECT_EQ(mensagens.count, 0);
    Renderizar(form, QStringLiteral("edicao_cheques_boleto.png"));
    form.btnCancela->Click();
}

TEST_P(AjudaChequesTest, ADocumentNumberOfTheCustomerOrOfAnotherRowIsRefused)
{
    // Rows 1 and 3 belong to customer 7 and row 2 to customer 8, so the same number can be tried
    // for a customer who has the receivable and for one who has not.
    auto lista = Lista({{"C", "001", "", 7, Variant(1)}, {"C", "104", "", 8, Variant(1)}, {"C", "341", "X-9", 7, Variant(1)}});
    TfrmDlgAbreCheques form(nullptr, lista.get());
    ASSERT_TRUE(controls_test::ShowActive(form));
    struct Caso
    {
        int linha;
        const char* documento;
        const char* mensagem; // empty: accepted
    };
    // The cases run in this order on one list and accepted values stay in it. The first two show
    // that the database check looks at the row's own customer; the third is refused by the list
    // alone, as X-9 is in no receivable.
    const Caso casos[] = {
        {0, "123", "Número do documento já consta no banco de dados"}, // a receivable of customer 7
        {1, "123", ""},                                                 // customer 8 has none
        {0, "X-9", "Número de documento repetido"},                     // row 3 has it
        {0, "X-10", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.documento);
        // The value before typing, which a refusal has to bring back.
        const QString antes = Valor(*lista, caso.linha, "documento");
        // Created anew for each case, so its count and text start empty and concern only this
        // entry.
        controls_test::MessageBoxCloser mensagens;
        Digitar(form, caso.linha, "documento", caso.documento);
        QApplication::processEvents();
        // An empty text marks an accepted number, so its first character is enough to tell the two
        // outcomes apart.
        if (*caso.mensagem) {
            EXPECT_EQ(mensagens.count, 1);
            EXPECT_EQ(S(mensagens.text), caso.mensagem);
            EXPECT_EQ(S(Valor(*lista, caso.linha, "documento")), S(antes));
            // After the refusal the row must not be left half edited, or the next case would start
            // inside the previous edit.
            EXPECT_NE(lista->State(), core::DataSetState::Edit) << "the edit is cancelled";
        } else {
            EXPECT_EQ(mensagens.count, 0) << S(mensagens.text);
            EXPECT_EQ(S(Valor(*lista, caso.linha, "documento")), caso.documento);
        }
    }
    form.btnCancela->Click();
}

TEST_P(AjudaChequesTest, OkWantsACategoryOnEveryRow)
{
    // Only the second row lacks a category, so the check has to go beyond the row the cursor is
    // on.
    auto lista = Lista({{"C", "001", "", 7, Variant(1)}, {"C", "104", "", 7, Variant::null()}});
    TfrmDlgAbreCheques form(nullptr, lista.get());
    ASSERT_TRUE(controls_test::ShowActive(form));
    {
        // The scope ends this message counter before the next one is created, so the two don't
        // both watch the message boxes.
        controls_test::MessageBoxCloser mensagens;
        form.btnOk->Click();
        QApplication::processEvents();
        EXPECT_EQ(mensagens.count, 1);
        EXPECT_EQ(S(mensagens.text), "É necessário antes preencher a Categoria");
        EXPECT_TRUE(form.isVisible());
        // The cursor is moved to the offending row, counted from 1, so the operator can fill it in
        // right away.
        EXPECT_EQ(lista->RecNo(), 2) << "on the row without it";
    }
    controls_test::MessageBoxCloser mensagens;
    Digitar(form, 1, "categoria", "5");
    EXPECT_EQ(S(Valor(*lista, 1, "categoria")), "5");
    // Ctrl+Enter in the grid confirms like the OK button. With the category filled the editor
    // closes, and its result is mrOk.
    QTest::keyClick(form.grdCheques, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(mensagens.count, 0) << S(mensagens.text);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), ui::mrOk);
}

TEST_P(AjudaChequesTest, F3OnTheBankColumnNeedsTheRightToConsultBanks)
{
    auto lista = Lista({{"C", "001", "", 7, Variant(1)}});
    {
        // User 3 holds access, insert and save rights on the banks but not the right to consult. A
        // check of any other right would let this user in.
        ASSERT_TRUE(data::Usuarios()->Localizar(Variant(3)));
        TfrmDlgAbreCheques form(nullptr, lista.get());
        ASSERT_TRUE(controls_test::ShowActive(form));
        // Cancels the search at once if it should open after all; otherwise an unwanted modal
        // dialog would block the test instead of failing it.
        controls_test::WhenModal<TfrmDlgPesquisaBanco> pesquisa([](TfrmDlgPesquisaBanco* f) { f->done(ui::mrCancel); });
        controls_test::MessageBoxCloser mensagens;
        IrPara(form, 0, "banco");
        QTest::keyClick(form.grdCheques, Qt::Key_F3);
        QApplication::processEvents();
        EXPECT_FALSE(pesquisa.ran);
        EXPECT_EQ(mensagens.count, 1);
        EXPECT_EQ(S(mensagens.text), "Acesso negado");
        EXPECT_EQ(S(Valor(*lista, 0, "banco")), "001");
        form.btnCancela->Click();
    }
    {
        // User 2 has only the right to consult, which by itself must be enough. The user is
        // changed before the new editor is created.
        ASSERT_TRUE(data::Usuarios()->Localizar(Variant(2)));
        TfrmDlgAbreCheques form(nullptr, lista.get());
        ASSERT_TRUE(controls_test::ShowActive(form));
        controls_test::MessageBoxCloser mensagens;
        {
            // F3 elsewhere searches nothing.
            controls_test::WhenModal<TfrmDlgPesquisaBanco> fora([](TfrmDlgPesquisaBanco* f) { f->done(ui::mrCancel); });
            // The same key on the branch column, by a user with the right: the search depends on
            // the column as well.
            IrPara(form, 0, "agencia");
            QTest::keyClick(form.grdCheques, Qt::Key_F3);
            QApplication::processEvents();
            EXPECT_FALSE(fora.ran);
        }

        controls_test::WhenModal<TfrmDlgPesquisaBanco> pesquisa([](TfrmDlgPesquisaBanco* f) {
            // "ITA" matches only "Itaú Unibanco S.A." among the three banks, so OK has a single
            // row to return.
            controls_test::Type(f->edtWhat, "ITA");
            f->btnPesquisar->Click();
            f->btnOk->Click();
        });
        IrPara(form, 0, "banco");
        QTest::keyClick(form.grdCheques, Qt::Key_F3);
        QApplication::processEvents();
        EXPECT_TRUE(pesquisa.ran);
        EXPECT_EQ(mensagens.count, 0) << S(mensagens.text);
        // The chosen code replaces the 001 of the row, which shows that the result is written to
        // the dataset and not just displayed.
        EXPECT_EQ(S(Valor(*lista, 0, "banco")), "341");
        EXPECT_EQ(lista->State(), core::DataSetState::Browse) << "the row is posted";
        form.btnCancela->Click();
    }
}

} // namespace
