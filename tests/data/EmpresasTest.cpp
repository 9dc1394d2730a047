/*
 * Checks the company module against a database: rows of CADEMP, the activity (CNAE) rows that
 * belong to them in EMPRESAS_CNAE, and the single current company that the rest of the program
 * asks for. Tests seed committed rows with SQL, change them through the module and its CNAE
 * dataset, call Save, and count what other transactions can see. Changes stay pending in the
 * module until Save writes them, and Cancel drops them. Save does not commit, so a test must call
 * CommitRetaining before counting its rows as committed. The global module and the registered
 * deletion service outlive a test body, which is why TearDown removes both.
 */
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <thread>

#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"
#include "platform/IBQuery.h"

namespace {

using core::Variant;

// The module with its CNAE query in reach, for the query's own validation.
class TEmpresasTeste : public data::TEmpresas
{
public:
    using TEmpresas::TEmpresas;
    // Handed out by reference: the query belongs to the module and must not be used after it is
    // gone.
    platform::TIBQuery& QryCnae() { return qryCnae; }
    data::TzvIBQuery& Query() { return qryDados; }
};

// One plain colour at 20 by 10 pixels. PNG loses nothing, so a test can compare size and pixel
// colour exactly after a trip through the database.
QByteArray Png(QColor color)
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class EmpresasTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the statements below need its database.
        DataLayerFixture::SetUp();
        StartGlobal();
        // Tests refer to these rows by id as well as by code: 1 is 4711-3/02, 2 is 4712-1/00 and 3
        // is 4723-7/00.
        ExecCommitted("insert into cnae (id, codigo, descricao) values (1, '4711-3/02', 'Supermercados')");
        ExecCommitted("insert into cnae (id, codigo, descricao) values (2, '4712-1/00', 'Minimercados')");
        ExecCommitted("insert into cnae (id, codigo, descricao) values (3, '4723-7/00', 'Bebidas')");
    }

    void TearDown() override
    {
        // Both are shared by the whole process and would otherwise reach the next test, so they go
        // before the base fixture is taken down. This also runs after tests that never created the
        // global module or registered the service, so both calls must accept having nothing to
        // remove.
        data::FreeEmpresas();
        core::RemoverServico(data::kRegistroExclusaoEmpresa);
        DataLayerFixture::TearDown();
    }

    // A committed company with the given CNAE rows (the first is the main one).
    void EmpresaGravada(const QString& codigo, const QString& razao, std::initializer_list<int> cnaes = {})
    {
        ExecCommitted(QStringLiteral("insert into cademp (acodemp, arazaosocial) values ('%1', '%2')").arg(codigo, razao));
        // Turned off after the first row, so {1, 2} stores activity 1 with 'T' and activity 2 with
        // 'F'.
        bool principal = true;
        for (int id : cnaes) {
            ExecCommitted(QStringLiteral("insert into empresas_cnae (acodemp, cnae_id, principal) values ('%1', %2, '%3')")
                              .arg(codigo)
                              .arg(id)
                              .arg(principal ? "T" : "F"));
            principal = false;
        }
    }

    // Makes the work permanent but keeps the transaction's context open, so a module that is still
    // open can go on being used and read after the call.
    static void CommitRetaining() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // Statements the server holds for the global connection whose text starts with the
    // given one, read from another connection (its monitoring snapshot is fresh).
    int PreparedOnGlobal(const QString& start) const
    {
        // The connection number has to be asked on the global connection itself; on the other one,
        // current_connection would name that one instead.
        auto id = data::ConsultaFactory()->NewConsulta();
        id->GetSQL().SetText(QStringLiteral("select current_connection from rdb$database"));
        id->Open();
        const Variant attachment = id->GetFields()[0].Value();
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        // The match is on the beginning of the text and is exact, so letter case and line breaks
        // in the given start must be those of the statement as it was prepared.
        query->GetSQL().SetText(QStringLiteral("select count(*) from mon$statements where mon$attachment_id = :ATT "
                                               "and mon$sql_text starting with :TEXTO"));
        query->ParamByName("ATT").SetValue(attachment);
        query->ParamByName("TEXTO").SetAsString(start);
        query->Open();
        const int count = query->GetFields()[0].AsInteger();
        // The query is released before the commit, while the transaction it ran in is still
        // active.
        query.reset();
        session->Commit();
        return count;
    }

    // Adds a CNAE row to the current company by typing its code.
    static void AdicionarCnae(data::TEmpresas& m, const QString& codigo, bool principal)
    {
        platform::TDataSet& cnae = m.GetCnae();
        cnae.Append();
        // Setting CODIGO looks the code up and fills CNAE_ID and DESCRICAO, so the id is not set
        // here. Post leaves the row pending in the module; it reaches the table when the company
        // is saved.
        cnae.FieldByName("CODIGO").SetAsString(codigo);
        cnae.FieldByName("PRINCIPAL").SetAsString(principal ? "T" : "F");
        cnae.Post();
    }
};

// ---- saved and read back -------------------------------------------------------------------------------

TEST_P(EmpresasTest, ACompanyAndItsParametersAreSavedAndReadBack)
{
    {
        // The inner block destroys this module before the reading part, so the values checked
        // later come from the database and not from its memory.
        data::TEmpresas m;
        m.Insert();
        m.SetCodigo(Variant("07"));
        m.SetNome("EMPRESA SETE LTDA");
        m.SetAFantasia("Sete");
        m.SetACGC("11222333000181");
        m.SetACGF("110042490114");
        m.SetIM("998877");
        m.SetAEndereco("Av. Paulista");
        m.GetDataSet().FieldByName("NNUMERO").SetAsInteger(1000);
        m.SetABairro("Bela Vista");
        m.SetACidade("São Paulo");
        m.SetAUF("SP");
        m.SetACep("01310100");
        m.GetDataSet().FieldByName("COD_MUNICIPIO").SetAsString("3550308");
        m.SetAFone("(11)3000-0000");
        m.SetAEmail("fiscal@sete.com.br");
        m.SetASite("www.sete.com.br");
        m.GetDataSet().FieldByName("CRT").SetAsString("3");
        m.GetDataSet().FieldByName("EQUIPARADA_INDUSTRIA").SetAsString("T");
        m.GetDataSet().FieldByName("SIGLA").SetAsString("SETE");
        m.GetDataSet().FieldByName("GLOGOTIPO").SetValue(Variant::bytes(Png(Qt::red)));
        // The secondary activity is added before the main one, so finding the main one first on
        // reading shows that the rows are sorted and not just returned as entered.
        AdicionarCnae(m, "4723-7/00", false);
        AdicionarCnae(m, "4711-3/02", true);
        m.Save();
        EXPECT_FALSE(m.UpdatesPending());
    }
    EXPECT_EQ(CommittedCount("cademp"), 0) << "the bases never commit";
    CommitRetaining();
    EXPECT_EQ(CommittedCount("cademp where acodemp = '07' and acgc = '11222333000181'"), 1);
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '07'"), 2);

    // Read back by a new module.
    TEmpresasTeste m;
    ASSERT_TRUE(m.Localizar(Variant("07")));
    EXPECT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(m.GetCodigo().toString(), "07");
    // GetNome and GetARazaoSocial give the same text: SetNome wrote the legal name, which is the
    // column arazaosocial.
    EXPECT_EQ(m.GetNome(), "EMPRESA SETE LTDA");
    EXPECT_EQ(m.GetARazaoSocial(), "EMPRESA SETE LTDA");
    EXPECT_EQ(m.GetAFantasia(), "Sete");
    EXPECT_EQ(m.GetACGC(), "11222333000181");
    EXPECT_EQ(m.GetACGF(), "110042490114");
    EXPECT_EQ(m.GetIM(), "998877");
    // Put together from two columns, the street and the number, joined by a comma and a space.
    EXPECT_EQ(m.GetEnderecoCompleto(), "Av. Paulista, 1000");
    EXPECT_EQ(m.GetNumero(), 1000);
    EXPECT_EQ(m.GetABairro(), "Bela Vista");
    EXPECT_EQ(m.GetACidade(), "São Paulo");
    EXPECT_EQ(m.GetAUF(), "SP");
    EXPECT_EQ(m.GetACep(), "01310100");
    EXPECT_EQ(m.GetCodMunicipio(), "3550308");
    EXPECT_EQ(m.GetAFone(), "(11)3000-0000");
    EXPECT_EQ(m.GetAEmail(), "fiscal@sete.com.br");
    EXPECT_EQ(m.GetASite(), "www.sete.com.br");
    EXPECT_EQ(m.GetCRT(), "3");
    EXPECT_TRUE(m.GetEquiparadaIndustria());
    QImage logo;
    m.CarregarFoto(logo);
    EXPECT_EQ(logo.size(), QSize(20, 10));
    EXPECT_EQ(logo.pixelColor(3, 3), QColor(Qt::red));
    // The tax-number mask travels with the data; CADEMP has no CPF.
    EXPECT_EQ(m.EditMask("ACGC"), data::TPessoas::kMascaraCNPJ);
    EXPECT_EQ(m.FieldDisplay(m.GetDataSet(), "ACGC").editMask, data::TPessoas::kMascaraCNPJ);
    EXPECT_EQ(m.EditMask("ACPF"), "");
    // The two calls treat the missing column differently: asking for its mask gives an empty text,
    // while reading its value throws.
    EXPECT_THROW(m.GetACPF(), core::Exception);

    // The CNAE rows, main activity first, with the code's description.
    platform::TDataSet& cnae = m.GetCnae();
    ASSERT_EQ(cnae.RecordCount(), 2);
    cnae.First();
    EXPECT_EQ(cnae.FieldByName("CODIGO").AsString(), "4711-3/02");
    EXPECT_EQ(cnae.FieldByName("DESCRICAO").AsString(), "Supermercados");
    EXPECT_EQ(cnae.FieldByName("PRINCIPAL").AsString(), "T");
    // The test never set this column; the company's code was put into the row when it was saved.
    EXPECT_EQ(cnae.FieldByName("ACODEMP").AsString(), "07");
    cnae.Next();
    EXPECT_EQ(cnae.FieldByName("CNAE_ID").AsInteger(), 3);
    EXPECT_EQ(cnae.FieldByName("DESCRICAO").AsString(), "Bebidas");
    // The two key columns are hidden, while the code and its description carry labels for display.
    EXPECT_FALSE(m.FieldDisplay(cnae, "CNAE_ID").visible);
    EXPECT_FALSE(m.FieldDisplay(cnae, "ACODEMP").visible);
    EXPECT_EQ(m.FieldDisplay(cnae, "CODIGO").displayLabel, "Código");
    EXPECT_EQ(m.FieldDisplay(cnae, "DESCRICAO").displayLabel, "Descrição");
}

TEST_P(EmpresasTest, AnEditSavesOnlyTheChangedColumnsAndKeepsTheCnaeRows)
{
    EmpresaGravada("01", "UM", {1, 2});
    data::TEmpresas m;
    ASSERT_TRUE(m.Localizar(Variant("01")));
    m.Edit();
    m.SetAFantasia("Loja Um");
    m.GetDataSet().FieldByName("EQUIPARADA_INDUSTRIA").SetAsString("F");
    m.Save();
    CommitRetaining();
    // The untouched legal name has to keep its value next to the changed trade name, and the two
    // CNAE rows must survive a save that did not concern them.
    EXPECT_EQ(CommittedCount("cademp where anomefantasia = 'Loja Um' and arazaosocial = 'UM'"), 1);
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '01'"), 2);
    EXPECT_FALSE(m.GetEquiparadaIndustria());
}

// The companies are written by the generic writer, whose statements the connection
// prepares once: two companies saved with the same change run one prepared UPDATE.
TEST_P(EmpresasTest, SavesGoThroughTheGenericWriterPreparedOnce)
{
    EmpresaGravada("01", "UM");
    EmpresaGravada("02", "DOIS");
    // A new module is used for each company, so a statement shared by both saves has to be kept by
    // the connection and not by the module.
    for (const char* codigo : {"01", "02"}) {
        data::TEmpresas m;
        ASSERT_TRUE(m.Localizar(Variant(codigo)));
        m.Edit();
        m.SetAFantasia(QStringLiteral("Loja ") + codigo);
        m.Save();
    }
    CommitRetaining();
    EXPECT_EQ(CommittedCount("cademp where anomefantasia starting with 'Loja '"), 2);
    // Both saves change the same column and so produce the same text, which must be prepared once.
    // The text given stops after the key condition, and whatever follows it in the statement is
    // not compared.
    EXPECT_EQ(PreparedOnGlobal("update CADEMP set\r\nANOMEFANTASIA = ?\r\nwhere\r\n ACODEMP = ?"), 1);
}

// ---- the current company ---------------------------------------------------------------------------------

TEST_P(EmpresasTest, OpenedOnAllCompaniesTheOnlyCompanyIsCurrent)
{
    EmpresaGravada("01", "MERCADO UM", {1});
    // Without a global module the call throws. An empty text would mean something else: that the
    // module is there but no company is registered.
    EXPECT_THROW(data::EmpresaAtual(), core::EOperacaoInvalida);
    data::TEmpresas& empresas = data::CreateEmpresas();
    EXPECT_TRUE(data::EmpresasCreated());
    EXPECT_EQ(&data::Empresas(), &empresas);
    EXPECT_EQ(empresas.GetCodigo().toString(), "01");
    EXPECT_EQ(data::EmpresaAtual(), "01");
    EXPECT_EQ(empresas.GetCnae().RecordCount(), 1);
    // There can be one global module at a time; FreeEmpresas has to run before another can be
    // created.
    EXPECT_THROW(data::CreateEmpresas(), core::EOperacaoInvalida);

    data::FreeEmpresas();
    EXPECT_FALSE(data::EmpresasCreated());
    EXPECT_THROW(data::Empresas(), core::EOperacaoInvalida);
    EXPECT_THROW(data::EmpresaAtual(), core::EOperacaoInvalida);
}

TEST_P(EmpresasTest, WithSeveralCompaniesTheLowestCodeIsCurrentWhateverTheServerOrder)
{
    // Stored in another order than the codes'.
    EmpresaGravada("03", "TRES");
    EmpresaGravada("01", "UM");
    EmpresaGravada("02", "DOIS");
    data::TEmpresas& empresas = data::CreateEmpresas();
    EXPECT_EQ(data::EmpresaAtual(), "01");
    EXPECT_EQ(empresas.RecordCount(), 3);
    EXPECT_TRUE(empresas.GetSQL().Text().contains("ORDER BY ACODEMP")) << empresas.GetSQL().Text().toStdString();
    QStringList codigos;
    for (empresas.First(); !empresas.GetEof(); empresas.Next())
        codigos << empresas.GetCodigo().toString();
    EXPECT_EQ(codigos, QStringList({"01", "02", "03"}));
    // Running off the end leaves the last record current, so walking the global module has moved
    // the program's current company from 01 to 03. Code that loops over it has to go back, as the
    // next line does.
    EXPECT_EQ(data::EmpresaAtual(), "03") << "the current company follows the global module's record";
    empresas.First();

    // The order and flags given are not used: the same company at every start.
    data::TEmpresas outro;
    ASSERT_TRUE(outro.AbrirTodos("ARAZAOSOCIAL DESC", 3));
    EXPECT_EQ(outro.GetCodigo().toString(), "01");

    // Any thread reads the current company.
    QString lida;
    // The thread is joined before lida is read, so the captured reference stays valid and the two
    // threads do not touch the text at the same time.
    std::thread([&] { lida = data::EmpresaAtual(); }).join();
    EXPECT_EQ(lida, "01");
}

TEST_P(EmpresasTest, SelectingACompanyFiresTheNotification)
{
    EmpresaGravada("01", "UM");
    EmpresaGravada("02", "DOIS");
    data::TEmpresas m;
    QStringList selecionadas;
    // Reads the code inside the callback, so the list shows which company was already current when
    // the notification came.
    m.OnEmpresaSelecionada = [&] { selecionadas << m.GetCodigo().toString(); };
    m.AbrirTodos("", -1);
    m.Next();
    m.Insert(); // no code yet: not fired
    m.Cancel();
    // Opening gives 01 and Next gives 02. Insert adds nothing, and Cancel returns to 02, which is
    // announced a second time.
    EXPECT_EQ(selecionadas, QStringList({"01", "02", "02"}));
}

TEST_P(EmpresasTest, AnEmptyRegisterHasNoCurrentCompany)
{
    data::CreateEmpresas();
    // With the module created but no company stored, the answer is an empty text and not an
    // exception.
    EXPECT_EQ(data::EmpresaAtual(), "");
    EXPECT_TRUE(data::Empresas().IsEmpty());
    EXPECT_TRUE(data::Empresas().GetCnae().Active()) << "the CNAE fields exist for the screens";
}

// ---- the key is bound ---------------------------------------------------------------------------------------

TEST_P(EmpresasTest, LocalizarAndExisteBindTheKey)
{
    EmpresaGravada("01", "UM");
    EmpresaGravada("02", "DOIS");
    TEmpresasTeste m;

    // Pasted into the text, these would find every company.
    const QString injecao = "x' or '1'='1";
    // As a bound value the whole text is compared with the code, quotes included, so it matches no
    // company.
    EXPECT_FALSE(m.Existe(Variant(injecao)));
    EXPECT_FALSE(m.Localizar(Variant(injecao)));
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_FALSE(m.GetSQL().Text().contains(injecao));
    // The cast gives the parameter its own length of 100, so a value longer than the code column
    // can still be compared with it.
    EXPECT_TRUE(m.GetSQL().Text().contains("ACODEMP = CAST(:ACODEMP AS VARCHAR(100))"))
        << m.GetSQL().Text().toStdString();
    // Longer than any code: found nowhere, without an error.
    EXPECT_FALSE(m.Localizar(Variant(QString(300, u'0'))));
    // 300 characters exceed even the 100 of the cast, and the answer must still be a plain "not
    // found".
    EXPECT_FALSE(m.Existe(Variant(QString(300, u'0'))));

    EXPECT_FALSE(m.Localizar(Variant("0'1")));
    EXPECT_TRUE(m.Existe(Variant("02")));
    // Codes are compared as text without padding, so "2" does not find "02".
    EXPECT_FALSE(m.Existe(Variant("2")));
    EXPECT_FALSE(m.Existe(Variant::null()));
    ASSERT_TRUE(m.Localizar(Variant("02")));
    EXPECT_EQ(m.GetNome(), "DOIS");
    // Looking for null finds nothing and also empties the module, so the company located just
    // before is no longer loaded.
    EXPECT_FALSE(m.Localizar(Variant::null()));
    EXPECT_TRUE(m.IsEmpty());
}

// ---- deleting --------------------------------------------------------------------------------------------------

TEST_P(EmpresasTest, DeletingACompanyDeletesItsCnaeRowsAndLogsTheDeletion)
{
    EmpresaGravada("05", "CINCO", {1, 2, 3});
    EmpresaGravada("06", "SEIS", {1});
    QStringList registros;
    // The log entry is made by a service registered under this key, not by the module itself. It
    // receives the module's database and transaction, so what it writes can be committed or undone
    // together with the deletion.
    core::RegistrarServico(data::kRegistroExclusaoEmpresa, [&](platform::TIBDatabase* db, platform::TIBTransaction* tr, const QString& codigo) {
        EXPECT_EQ(db, data::Connection().GetDatabase());
        EXPECT_EQ(tr, data::Connection().GetDefaultTransaction());
        registros << data::TextoEmpresaExcluida(codigo);
    });

    data::TEmpresas m;
    ASSERT_TRUE(m.Localizar(Variant("05")));
    ASSERT_EQ(m.GetCnae().RecordCount(), 3);
    bool excluindo = false;
    // The flag has to be sampled inside the event, because it is already cleared again by the time
    // Delete returns.
    m.GetCnae().AfterDelete = [&] { excluindo = m.GetExcluindo(); };
    // Takes the company and its three CNAE rows out of the module; the tables are not changed
    // until Save.
    m.Delete();
    EXPECT_TRUE(excluindo) << "set while the CNAE rows go";
    EXPECT_FALSE(m.GetExcluindo());
    EXPECT_EQ(m.GetDataSet().State(), core::DataSetState::Browse) << "the CNAE deletions did not edit the company";
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_TRUE(m.UpdatesPending());
    m.Save();
    EXPECT_EQ(registros, QStringList({"EMPRESA EXCLUÍDA. CÓDIGO = 05"}));
    CommitRetaining();
    EXPECT_EQ(CommittedCount("cademp where acodemp = '05'"), 0);
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '05'"), 0);
    // Company 06 uses activity 1 as well. Its row must stay, and so must the three entries of the
    // activity list itself.
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '06'"), 1);
    EXPECT_EQ(CommittedCount("cnae"), 3);
}

TEST_P(EmpresasTest, ADeletionCancelledBeforeSavingPutsTheCompanyAndItsRowsBack)
{
    EmpresaGravada("05", "CINCO", {1, 2});
    data::TEmpresas m;
    ASSERT_TRUE(m.AbrirTodos("", -1));
    m.Delete();
    m.Cancel();
    EXPECT_FALSE(m.UpdatesPending());
    ASSERT_FALSE(m.IsEmpty());
    EXPECT_EQ(m.GetCodigo().toString(), "05");
    EXPECT_EQ(m.GetCnae().RecordCount(), 2);
    // After the cancel this Save must find nothing to write; a deletion left over in the module
    // would reach the table here and lower the count below.
    m.Save();
    CommitRetaining();
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '05'"), 2);
}

// Needs no database, so it is a plain TEST. A code shorter than two characters is filled with a
// zero on the left, and letters pass unchanged.
TEST(EmpresasTexto, DeletionTextHasTheCodeInTwoDigits)
{
    EXPECT_EQ(data::TextoEmpresaExcluida("1"), "EMPRESA EXCLUÍDA. CÓDIGO = 01");
    EXPECT_EQ(data::TextoEmpresaExcluida("01"), "EMPRESA EXCLUÍDA. CÓDIGO = 01");
    EXPECT_EQ(data::TextoEmpresaExcluida("12"), "EMPRESA EXCLUÍDA. CÓDIGO = 12");
    EXPECT_EQ(data::TextoEmpresaExcluida("AB"), "EMPRESA EXCLUÍDA. CÓDIGO = AB");
}

// ---- the CNAE rows ---------------------------------------------------------------------------------------------

TEST_P(EmpresasTest, ANewCnaeRowSavedWithItsCompanyGetsTheCompanysCode)
{
    data::TEmpresas m;
    m.Insert();
    m.SetCodigo(Variant("09"));
    m.SetNome("NOVE");
    platform::TDataSet& cnae = m.GetCnae();
    cnae.Append();
    cnae.FieldByName("CODIGO").SetAsString("4712-1/00");
    EXPECT_EQ(cnae.FieldByName("CNAE_ID").AsInteger(), 2);
    EXPECT_EQ(cnae.FieldByName("DESCRICAO").AsString(), "Minimercados");
    // The row does not carry the company's code while it is being entered. Save fills it in from
    // the company, so a null here is normal.
    EXPECT_TRUE(cnae.FieldByName("ACODEMP").IsNull());
    m.Save(); // posts the row and the company
    CommitRetaining();
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '09' and cnae_id = 2"), 1);
    EXPECT_EQ(cnae.FieldByName("ACODEMP").AsString(), "09") << "the row shows the code it was saved with";
}

TEST_P(EmpresasTest, ChangingTheCnaeRowsOfACompanyPutsItInEditStateAndSaveWritesThem)
{
    EmpresaGravada("01", "UM", {1, 2});
    data::TEmpresas m;
    ASSERT_TRUE(m.Localizar(Variant("01")));
    platform::TDataSet& cnae = m.GetCnae();
    cnae.Last(); // 4712-1/00
    cnae.Delete();
    // A change in the CNAE rows counts as a change of the company, so that Save will write it.
    // Deleting the company itself is the exception: there the same row deletions must leave it in
    // Browse.
    EXPECT_EQ(m.GetDataSet().State(), core::DataSetState::Edit);
    EXPECT_TRUE(m.UpdatesPending());
    AdicionarCnae(m, "4723-7/00", false);
    // The first row is the main activity, id 1, which the Edit below turns into a secondary one.
    cnae.First();
    cnae.Edit();
    cnae.FieldByName("PRINCIPAL").SetAsString("F");
    cnae.Post();
    m.Save();
    EXPECT_FALSE(m.UpdatesPending());
    CommitRetaining();
    // Two rows at the start, less activity 2 and plus activity 3, makes two again. The next three
    // counts tell which rows they are.
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '01'"), 2);
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '01' and cnae_id = 3 and principal = 'F'"), 1);
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '01' and cnae_id = 1 and principal = 'F'"), 1);
    EXPECT_EQ(CommittedCount("empresas_cnae where cnae_id = 2"), 0);
}

TEST_P(EmpresasTest, CancellingDropsTheCnaeChangesOfTheCompany)
{
    EmpresaGravada("01", "UM", {1, 2});
    data::TEmpresas m;
    ASSERT_TRUE(m.Localizar(Variant("01")));
    platform::TDataSet& cnae = m.GetCnae();
    cnae.First();
    cnae.Delete();
    AdicionarCnae(m, "4723-7/00", false);
    // One row deleted and one added gives two, the same number as before, so the check after
    // Cancel also has to look at the id.
    EXPECT_EQ(cnae.RecordCount(), 2);
    m.Cancel();
    EXPECT_FALSE(m.UpdatesPending());
    ASSERT_EQ(cnae.RecordCount(), 2);
    cnae.First();
    EXPECT_EQ(cnae.FieldByName("CNAE_ID").AsInteger(), 1);
    // Nothing may be left to write: the table must still hold activities 1 and 2.
    m.Save();
    CommitRetaining();
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '01' and cnae_id in (1, 2)"), 2);
}

TEST_P(EmpresasTest, ACnaeRowLeftInEditWhenMovingToAnotherCompanyStaysWithItsCompany)
{
    EmpresaGravada("01", "UM");
    EmpresaGravada("02", "DOIS", {1});
    data::TEmpresas m;
    ASSERT_TRUE(m.AbrirTodos("", -1));
    platform::TDataSet& cnae = m.GetCnae();
    // The row is left unposted on purpose. Moving the company has to post it first, under 01,
    // before the dataset shows the rows of 02.
    cnae.Append();
    cnae.FieldByName("CODIGO").SetAsString("4723-7/00");
    m.Next(); // to 02: the row goes with 01
    EXPECT_EQ(m.GetCodigo().toString(), "02");
    ASSERT_EQ(cnae.RecordCount(), 1);
    EXPECT_EQ(cnae.FieldByName("CNAE_ID").AsInteger(), 1);
    m.First();
    ASSERT_EQ(cnae.RecordCount(), 1);
    // Back on 01 the row is still there, though it has not been written yet; pending rows are kept
    // per company.
    EXPECT_EQ(cnae.FieldByName("CNAE_ID").AsInteger(), 3);
    m.Save();
    CommitRetaining();
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '01' and cnae_id = 3"), 1);
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '02'"), 1);
}

TEST_P(EmpresasTest, RefreshReadsAgainButNotOverPendingChanges)
{
    EmpresaGravada("01", "UM", {1});
    data::TEmpresas m;
    ASSERT_TRUE(m.AbrirTodos("", -1));
    // These changes go to the tables behind the module's back, and it shows them after Refresh has
    // read both the company and its rows again.
    ExecCommitted("update cademp set arazaosocial = 'MUDOU' where acodemp = '01'");
    ExecCommitted("insert into empresas_cnae (acodemp, cnae_id, principal) values ('01', 2, 'F')");
    m.Refresh();
    EXPECT_EQ(m.GetNome(), "MUDOU");
    EXPECT_EQ(m.GetCnae().RecordCount(), 2);
    m.Edit();
    m.SetAFantasia("X");
    // Reading again would lose the edit in progress, so it is refused until the edit is saved or
    // cancelled.
    EXPECT_THROW(m.Refresh(), core::EOperacaoInvalida);
    m.Cancel();
    m.GetCnae().First();
    m.GetCnae().Delete();
    // A pending change in the CNAE rows is enough for the refusal, even though no field of the
    // company was touched.
    EXPECT_THROW(m.Refresh(), core::EOperacaoInvalida);
    m.Cancel();
    EXPECT_NO_THROW(m.Refresh());
    EXPECT_EQ(m.GetCnae().RecordCount(), 2);
}

TEST_P(EmpresasTest, ATypedCnaeCodeThatDoesNotExistClearsTheRowAndTellsTheOperator)
{
    EmpresaGravada("01", "UM");
    data::TEmpresas m;
    QStringList mensagens;
    m.OnMensagem = [&](const QString& texto) { mensagens << texto; };
    ASSERT_TRUE(m.Localizar(Variant("01")));
    platform::TDataSet& cnae = m.GetCnae();
    cnae.Append();
    // A valid code comes first so that the row holds an id and a description; the unknown code
    // must then clear those too, not just itself.
    cnae.FieldByName("CODIGO").SetAsString("4711-3/02");
    EXPECT_EQ(cnae.FieldByName("CNAE_ID").AsInteger(), 1);
    cnae.FieldByName("CODIGO").SetAsString("9999-9/99");
    // The operator is told through OnMensagem and no exception is thrown, so the row stays open
    // for another code.
    EXPECT_EQ(mensagens, QStringList({"CNAE não cadastrado"}));
    EXPECT_TRUE(cnae.FieldByName("CNAE_ID").IsNull());
    EXPECT_TRUE(cnae.FieldByName("CODIGO").IsNull());
    EXPECT_TRUE(cnae.FieldByName("DESCRICAO").IsNull());
    cnae.Cancel();
    EXPECT_EQ(cnae.RecordCount(), 0);
}

TEST_P(EmpresasTest, ACodeSetInTheCnaeQueryMustExist)
{
    EmpresaGravada("01", "UM", {1});
    TEmpresasTeste m;
    // Works on the module's query directly, with its parameter set by hand. At this level an
    // unknown code is refused with an exception, where the dataset from GetCnae sends a message
    // and clears the row.
    platform::TIBQuery& q = m.QryCnae();
    q.ParamByName("acodemp").SetAsString("01");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    q.Edit();
    try {
        q.FieldByName("CODIGO").SetAsString("0000-0/00");
        FAIL() << "no error";
    } catch (const core::EValidationError& e) {
        EXPECT_EQ(e.message(), "O CNAE informado não foi localizado, verifique e tente novamente");
    }
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "4711-3/02") << "the former value stays";
    EXPECT_NO_THROW(q.FieldByName("CODIGO").SetAsString("4723-7/00"));
    // Blanks count as no code at all, so they are accepted without a lookup error.
    EXPECT_NO_THROW(q.FieldByName("CODIGO").SetAsString("  "));
    q.Cancel();
}

// ---- validation -------------------------------------------------------------------------------------------------

TEST_P(EmpresasTest, TheMunicipalityCodeIsBlankOrHasSevenCharacters)
{
    EmpresaGravada("01", "UM");
    data::TEmpresas m;
    ASSERT_TRUE(m.Localizar(Variant("01")));
    m.Edit();
    platform::TField& codigo = m.GetDataSet().FieldByName("COD_MUNICIPIO");
    // An empty value passes, so the length is checked just when something was typed.
    EXPECT_NO_THROW(codigo.SetAsString(""));
    EXPECT_NO_THROW(codigo.SetAsString("3550308"));
    try {
        // Six characters here and eight further down: one less and one more than the seven
        // required. The check runs when the value is assigned, not when the record is saved.
        codigo.SetAsString("355030");
        FAIL() << "no error";
    } catch (const core::EValidationError& e) {
        EXPECT_EQ(e.message(), "O código do município de ser com 7(sete) digitos, verifique e tente novamente.");
    }
    EXPECT_EQ(codigo.AsString(), "3550308") << "the refused value is not kept";
    EXPECT_THROW(codigo.SetAsString("35503081"), core::EValidationError);
    // The refused values left 3550308 in the field, so the record is valid and can be saved.
    m.Save();
    CommitRetaining();
    EXPECT_EQ(CommittedCount("cademp where cod_municipio = '3550308'"), 1);
}

TEST_P(EmpresasTest, EmailAndWebAddressAreValidated)
{
    data::TEmpresas m;
    m.Insert();
    m.SetCodigo(Variant("01"));
    EXPECT_THROW(m.SetAEmail("nao-e-email"), core::EValidationError);
    EXPECT_NO_THROW(m.SetAEmail("a@b.com.br"));
    EXPECT_THROW(m.SetASite("nao é url"), core::EValidationError);
    EXPECT_NO_THROW(m.SetASite("http://www.b.com.br"));
    EXPECT_EQ(m.GetAEmail(), "a@b.com.br");

    // Values set while the notifications were held are checked before the post.
    m.GetDataSet().DisableControls();
    m.GetDataSet().FieldByName("COD_MUNICIPIO").SetAsString("12");
    m.GetDataSet().EnableControls();
    EXPECT_THROW(m.GetDataSet().Post(), core::EValidationError);
    m.GetDataSet().FieldByName("COD_MUNICIPIO").SetAsString("1234567");
    m.Save();
}

// ---- failures ------------------------------------------------------------------------------------------------------

TEST_P(EmpresasTest, AnApplyErrorIsShownAndSaveAbortsSilentlyLeavingTheChangePending)
{
    EmpresaGravada("01", "UM");
    data::TEmpresas m;
    QStringList erros;
    m.OnErro = [&](const QString& titulo, const QString& texto) { erros << titulo + ": " + texto; };
    ASSERT_TRUE(m.AbrirTodos("", -1));
    m.Insert();
    // Code 01 is already in the table, but the module finds out when Save sends the insert to the
    // server.
    m.SetCodigo(Variant("01")); // duplicate key
    m.SetNome("OUTRA");
    // The exception is of the silent kind because the error text has already gone to OnErro; a
    // caller that shows it again would report the same failure twice.
    EXPECT_THROW(m.Save(), platform::EAbort);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].startsWith("Erro aplicando alterações: ")) << erros[0].toStdString();
    EXPECT_TRUE(m.UpdatesPending());
    m.Cancel();
    EXPECT_FALSE(m.UpdatesPending());
    // Cancel also removes the record that could not be inserted, leaving the one company that was
    // read.
    EXPECT_EQ(m.RecordCount(), 1);
}

TEST_P(EmpresasTest, AnotherStationsChangeOfTheSameColumnIsNotOverwritten)
{
    EmpresaGravada("01", "UM");
    data::TEmpresas m;
    QStringList erros;
    m.OnErro = [&](const QString&, const QString& texto) { erros << texto; };
    ASSERT_TRUE(m.Localizar(Variant("01")));
    // The module has already read 'UM', and another connection now stores 'MUDOU' in the same
    // column. Save must notice the difference and report it, not replace the value with 'MEU'.
    ExecCommitted("update cademp set arazaosocial = 'MUDOU' where acodemp = '01'");
    m.Edit();
    m.SetNome("MEU");
    EXPECT_THROW(m.Save(), platform::EAbort);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_EQ(erros[0], platform::ERecordChangedError().message());
    m.Cancel();
}

TEST_P(EmpresasTest, AFailingCnaeRowLeavesNothingOfItsCompanyWritten)
{
    data::TEmpresas m;
    m.OnErro = [](const QString&, const QString&) {};
    m.Insert();
    m.SetCodigo(Variant("08"));
    m.SetNome("OITO");
    AdicionarCnae(m, "4711-3/02", true);
    AdicionarCnae(m, "4711-3/02", false); // the same activity twice: key violation
    EXPECT_THROW(m.Save(), platform::EAbort);
    EXPECT_EQ(CommittedCount("cademp"), 0);
    // This commit is what makes the next check meaningful. The count before it would be zero in
    // any case, since nothing was committed; had the company's insert stayed in the transaction,
    // it would become permanent here.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount("cademp where acodemp = '08'"), 0) << "the company's insert was undone with its rows";
    // Fixed, it saves.
    platform::TDataSet& cnae = m.GetCnae();
    // The last row is the repeated activity. The failed Save kept the company and its rows
    // pending, so after removing this one a second Save writes the company with a single row.
    cnae.Last();
    cnae.Delete();
    m.Save();
    CommitRetaining();
    EXPECT_EQ(CommittedCount("cademp where acodemp = '08'"), 1);
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '08'"), 1);
}

// ---- binding ----------------------------------------------------------------------------------------------------------

TEST_P(EmpresasTest, AModuleBoundToASessionWritesInItsTransaction)
{
    // The session has a transaction of its own, apart from the default one that the other tests
    // commit.
    auto session = data::Connection().NewSession();
    session->StartTransaction();
    {
        // The inner block makes sure the module is gone before the transaction it works in is
        // rolled back.
        data::TEmpresas m(session->GetDatabase(), session->GetTransaction());
        m.Insert();
        m.SetCodigo(Variant("04"));
        m.SetNome("QUATRO");
        AdicionarCnae(m, "4711-3/02", true);
        m.Save();
        EXPECT_TRUE(m.Existe(Variant("04"))) << "its own transaction sees the row";
    }
    EXPECT_EQ(CommittedCount("cademp"), 0) << "other transactions do not";
    // The company and its CNAE row were written in the same transaction, so one rollback has to
    // undo both.
    session->Rollback();
    EXPECT_EQ(CommittedCount("cademp"), 0);
    EXPECT_EQ(CommittedCount("empresas_cnae"), 0);
}

TEST_P(EmpresasTest, ChangingACompanysCodeCarriesItsCnaeRows)
{
    EmpresaGravada("01", "UM", {1, 2});
    data::TEmpresas m;
    ASSERT_TRUE(m.Localizar(Variant("01")));
    m.Edit();
    // Changes the key itself. The test does not touch the two CNAE rows, yet they have to end up
    // under 11 with none lost.
    m.SetCodigo(Variant("11"));
    m.Save();
    CommitRetaining();
    EXPECT_EQ(CommittedCount("empresas_cnae where acodemp = '11'"), 2);
    EXPECT_EQ(CommittedCount("cademp where acodemp = '01'"), 0);
}

// Tests written with TEST_P need parameter values before they can run; this supplies them for the
// fixture. The plain TEST for the deletion text does not depend on it.
PDV_DB_BACKENDS(EmpresasTest);

} // namespace
