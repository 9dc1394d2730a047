/*
 * Exercises the address and person accessors, the photo loader, the image lists and the tax-number
 * masks of a people register. Most tests build the register over an in-memory data set whose
 * columns they choose, put a row in insert state, write through the setters and read back through
 * the getters. The image-list tests share one process-wide instance, which has to be freed before
 * another can be created. The mask tests are the ones that need a database: they open selects on
 * the register's main query, which is separate from the in-memory rows.
 */
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "data/AddrBizObj.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"

namespace {

using core::Variant;
using platform::FieldType;

// Holds no size: the load handler derives it from the type.
struct TColunaTeste
{
    QString name;
    FieldType type;
};

// A register of people over rows held in memory: the accessors act on the module's data
// set, which here is a client dataset with the columns the test gives.
class TPessoasTeste : public data::TPessoas
{
public:
    // Unbound (rows in memory only) unless a database and transaction are given.
    explicit TPessoasTeste(std::vector<TColunaTeste> colunas, platform::TIBDatabase* db = nullptr,
                           platform::TIBTransaction* tr = nullptr)
        : TPessoas({.fromClause = "TESTE_PESSOAS", .keyFields = {"ACODPESSOA"}}, db, tr), m_colunas(std::move(colunas))
    {
        // Columns are declared on the first load only, since a refresh would add the same names
        // again. The handler keeps this, so the object must stay where it was constructed.
        m_dados.OnLoad = [this](data::TClientDataSet& ds, bool refresh) {
            if (!refresh)
                for (const TColunaTeste& c : m_colunas)
                    ds.AddColumn(c.name, c.type, c.type == FieldType::VarChar ? 60 : 0);
        };
        m_dados.OnApply = [](platform::TUpdateKind) {}; // the rows live in memory only
        // Open comes after the handlers are set, because loading is what declares the columns.
        m_dados.Open();
    }

    // The inherited accessors act on m_dados, while Query() gives qryDados; what is written to one
    // does not appear in the other.
    platform::TDataSet& GetDataSet() override { return m_dados; }
    // The tests work on the one row they insert and look nothing up, so the searches simply report
    // nothing found.
    bool Localizar(const Variant&) override { return false; }
    bool AbrirTodos(const QString&, int) override { return false; }
    bool Existe(const Variant&) override { return false; }

    Variant GetCodigo() override { return FieldByName("ACODPESSOA").Value(); }
    QString GetNome() override { return FieldByName("ANOME").AsString(); }
    void SetCodigo(const Variant& value) override { FieldByName("ACODPESSOA").SetValue(value); }
    void SetNome(const QString& value) override { FieldByName("ANOME").SetAsString(value); }

    // The main query, for the after-open masks.
    data::TzvIBQuery& Query() { return qryDados; }

private:
    // Read by the load handler, so it is declared before m_dados and outlives it.
    std::vector<TColunaTeste> m_colunas;
    data::TClientDataSet m_dados;
};

// The type of the house number is a parameter because a text column can be blank as well as Null.
// Person columns such as ACPF are left out, which the missing-column test relies on.
std::vector<TColunaTeste> Endereco(FieldType numero = FieldType::Integer)
{
    return {{"ACODPESSOA", FieldType::VarChar}, {"ANOME", FieldType::VarChar},  {"AENDERECO", FieldType::VarChar},
            {"NNUMERO", numero},                {"ABAIRRO", FieldType::VarChar}, {"ACIDADE", FieldType::VarChar},
            {"AUF", FieldType::Char},           {"ACEP", FieldType::VarChar},    {"AFONE", FieldType::VarChar},
            {"AEMAIL", FieldType::VarChar},     {"ASITE", FieldType::VarChar},   {"COD_MUNICIPIO", FieldType::VarChar},
            {"COD_PAIS", FieldType::VarChar},   {"APONTO_REFERENCIA", FieldType::VarChar}};
}

// Adds to the address columns, so such a row answers both groups of accessors. GFOTO stays out of
// the loop because it holds bytes, not text.
std::vector<TColunaTeste> Pessoa()
{
    auto colunas = Endereco();
    for (const char* nome : {"ARAZAOSOCIAL", "AFANTASIA", "AAPELIDO", "ATIPO", "ACGC", "ACGF", "ACPF", "ARG",
                             "OBSERVACOES", "ACODBANCO", "AAGENCIA", "ACONTA"})
        colunas.push_back({nome, FieldType::VarChar});
    colunas.push_back({"GFOTO", FieldType::BinaryBlob});
    return colunas;
}

// PNG loses nothing, so pixels can be compared exactly after decoding.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The black corner on a plain fill lets a test check the content of a decoded picture and not just
// its size. Both sides must be at least 1.
QImage Quadro(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    image.setPixelColor(0, 0, Qt::black);
    return image;
}

// ---- the address accessors ------------------------------------------------------------------------

TEST(AddrBizObjTest, AddressAccessorsWriteAndReadTheirColumns)
{
    TPessoasTeste m(Endereco());
    // The setters need a row in insert or edit state; without this the first one would raise.
    m.Insert();
    m.SetAEndereco("Rua das Flores");
    m.SetABairro("Centro");
    m.SetACidade("Sao Paulo");
    m.SetAUF("SP");
    m.SetACep("01001000");
    m.SetAFone("(11)3333-4444");
    m.SetAEmail("a@b.com.br");
    m.SetASite("www.b.com.br");
    // These three go in through their columns, so the getters below are checked without a matching
    // setter.
    m.GetDataSet().FieldByName("COD_MUNICIPIO").SetAsString("3550308");
    m.GetDataSet().FieldByName("COD_PAIS").SetAsString("1058");
    m.GetDataSet().FieldByName("APONTO_REFERENCIA").SetAsString("Perto da praca");
    m.GetDataSet().Post();

    EXPECT_EQ(m.GetAEndereco(), "Rua das Flores");
    EXPECT_EQ(m.GetABairro(), "Centro");
    EXPECT_EQ(m.GetACidade(), "Sao Paulo");
    EXPECT_EQ(m.GetAUF(), "SP");
    EXPECT_EQ(m.GetACep(), "01001000");
    EXPECT_EQ(m.GetAFone(), "(11)3333-4444");
    EXPECT_EQ(m.GetAEmail(), "a@b.com.br");
    EXPECT_EQ(m.GetASite(), "www.b.com.br");
    EXPECT_EQ(m.GetCodMunicipio(), "3550308");
    EXPECT_EQ(m.GetCodPais(), "1058");
    EXPECT_EQ(m.GetPontoReferencia(), "Perto da praca");
    // Each accessor is its column: the data set holds what was set.
    EXPECT_EQ(m.GetDataSet().FieldByName("aendereco").AsString(), "Rua das Flores");
    // Column names are found in any case: the check above asks in lower case, this one in upper
    // case.
    EXPECT_EQ(m.GetDataSet().FieldByName("ASITE").AsString(), "www.b.com.br");
}

// The comma and number are added only when there is something to add: Null, blanks and empty text
// leave the street alone, while 123 gives "Rua A, 123".
TEST(AddrBizObjTest, FullAddressJoinsTheHouseNumberOnlyWhenThereIsOne)
{
    TPessoasTeste m(Endereco());
    m.Insert();
    m.SetAEndereco("Rua A");
    EXPECT_EQ(m.GetEnderecoCompleto(), "Rua A"); // Null number
    // Null reads as 0 here, yet the address above does not become "Rua A, 0".
    EXPECT_EQ(m.GetNumero(), 0);
    m.GetDataSet().FieldByName("NNUMERO").SetAsInteger(123);
    EXPECT_EQ(m.GetEnderecoCompleto(), "Rua A, 123");
    EXPECT_EQ(m.GetNumero(), 123);

    // A register whose number is text: a blank number leaves the street alone.
    TPessoasTeste t(Endereco(FieldType::VarChar));
    t.Insert();
    t.SetAEndereco("Rua B");
    t.GetDataSet().FieldByName("NNUMERO").SetAsString("   ");
    EXPECT_EQ(t.GetEnderecoCompleto(), "Rua B");
    t.GetDataSet().FieldByName("NNUMERO").SetAsString("");
    EXPECT_EQ(t.GetEnderecoCompleto(), "Rua B");
    // A text number is kept whole, letter included.
    t.GetDataSet().FieldByName("NNUMERO").SetAsString("45A");
    EXPECT_EQ(t.GetEnderecoCompleto(), "Rua B, 45A");
}

TEST(AddrBizObjTest, PersonAccessorsWriteAndReadTheirColumns)
{
    TPessoasTeste m(Pessoa());
    m.Insert();
    m.SetCodigo(Variant("P1"));
    m.SetNome("Fulano");
    m.SetARazaoSocial("Fulano Ltda");
    m.SetAFantasia("Fulano");
    m.SetAApelido("Fu");
    m.SetATipo("J");
    m.SetACGC("11222333000181");
    m.SetACGF("110042490114");
    m.SetACPF("52998224725");
    m.SetARG("123456");
    m.SetObservacoes("obs");
    m.SetACodBanco("001");
    m.SetAAgencia("1234");
    m.SetAConta("99999-9");
    m.Save();

    EXPECT_EQ(m.GetCodigo().toString(), "P1");
    EXPECT_EQ(m.GetNome(), "Fulano");
    EXPECT_EQ(m.GetARazaoSocial(), "Fulano Ltda");
    EXPECT_EQ(m.GetAFantasia(), "Fulano");
    EXPECT_EQ(m.GetAApelido(), "Fu");
    EXPECT_EQ(m.GetATipo(), "J");
    EXPECT_EQ(m.GetACGC(), "11222333000181");
    EXPECT_EQ(m.GetACGF(), "110042490114");
    EXPECT_EQ(m.GetACPF(), "52998224725");
    EXPECT_EQ(m.GetARG(), "123456");
    EXPECT_EQ(m.GetObservacoes(), "obs");
    EXPECT_EQ(m.GetACodBanco(), "001");
    EXPECT_EQ(m.GetAAgencia(), "1234");
    EXPECT_EQ(m.GetAConta(), "99999-9");
    EXPECT_EQ(m.GetDataSet().FieldByName("ARAZAOSOCIAL").AsString(), "Fulano Ltda");
    EXPECT_EQ(m.GetDataSet().FieldByName("ACONTA").AsString(), "99999-9");
}

TEST(AddrBizObjTest, AMissingColumnRaisesThePlatformsFieldError)
{
    TPessoasTeste m(Endereco()); // no person columns
    m.Insert();
    // Caught by hand because the exact message is checked, which EXPECT_THROW cannot do.
    try {
        m.GetACPF();
        FAIL() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), "Field 'ACPF' not found");
    }
    EXPECT_THROW(m.SetARG("1"), core::Exception);
    // APONTO_REFERENCIA is among the address columns, so the failure concerns single accessors and
    // not the whole row.
    EXPECT_NO_THROW(m.GetPontoReferencia());
}

TEST(AddrBizObjTest, SettersOutsideEditStateRaise)
{
    TPessoasTeste m(Endereco());
    // No Insert came first: the data set is open but not being edited.
    try {
        m.SetAEndereco("x");
        FAIL() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), "Dataset not in edit or insert mode");
    }
}

// ---- the photo ----------------------------------------------------------------------------------------

TEST(AddrBizObjTest, ARecordWithoutAPhotoShowsTheNoPhotoPicture)
{
    TPessoasTeste m(Pessoa());
    m.Insert();
    // Starts with a picture of another size, to show that CarregarFoto replaces what it is given.
    QImage foto = Quadro(10, 10, Qt::red);
    m.CarregarFoto(foto);
    EXPECT_EQ(foto.size(), QSize(150, 150));
    EXPECT_EQ(foto, data::TImageLists::SemFoto());

    // With the global lists, their picture.
    data::TImageLists& listas = data::CreateImageLists();
    // The list starts with one picture, so without Clear the blue one would land at index 1,
    // behind it.
    listas.imgSemFotoUsuario.Clear();
    listas.imgSemFotoUsuario.Add(Quadro(150, 150, Qt::blue));
    QImage outra;
    m.CarregarFoto(outra);
    EXPECT_EQ(outra.size(), QSize(150, 150));
    // Not (0, 0), which Quadro paints black.
    EXPECT_EQ(outra.pixelColor(10, 10), QColor(Qt::blue));
    // Leaving the lists alive would make the next CreateImageLists raise.
    data::FreeImageLists();
}

TEST(AddrBizObjTest, AStoredPhotoIsDecodedByItsFormat)
{
    TPessoasTeste m(Pessoa());
    m.Insert();
    const QImage original = Quadro(40, 30, Qt::green);
    // No format name is stored beside the bytes, so the format has to be recognised from the
    // content.
    m.GetDataSet().FieldByName("GFOTO").SetValue(Variant::bytes(Png(original)));
    QImage foto;
    m.CarregarFoto(foto);
    EXPECT_EQ(foto.size(), QSize(40, 30));
    EXPECT_EQ(foto.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(foto.pixelColor(5, 5), QColor(Qt::green));

    // JPEG and BMP too.
    for (const char* formato : {"JPG", "BMP"}) {
        // Only the size is compared for these two formats, as JPEG does not return exact colours.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(original.save(&buffer, formato)) << formato;
        m.GetDataSet().FieldByName("GFOTO").SetValue(Variant::bytes(bytes));
        QImage lida;
        m.CarregarFoto(lida);
        EXPECT_EQ(lida.size(), QSize(40, 30)) << formato;
    }

    // Bytes that are no picture raise, unlike a missing photo, which gets the substitute picture.
    m.GetDataSet().FieldByName("GFOTO").SetValue(Variant::bytes("not an image"));
    try {
        m.CarregarFoto(foto);
        FAIL() << "no error";
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(e.message(), "Formato de imagem inválido ou não suportado");
    }
}

// ---- the image lists ------------------------------------------------------------------------------------

TEST(AddrBizObjTest, ImageListsHaveTheirSizesAndCounts)
{
    const data::TImageLists listas;
    const struct
    {
        // A reference into listas, which must therefore outlive this table.
        const data::TImageLists::TImageList& list;
        int w, h, count;
    } esperadas[] = {{listas.NavigatorImages, 30, 20, 6},       {listas.NavigatorHotImages, 30, 20, 5},
                     {listas.ImagesDaBarra, 16, 16, 73},        {listas.imgMainMenu, 16, 16, 101},
                     {listas.ImagesDaBarraDisabled, 16, 16, 69}, {listas.imgMainMenuDisabled, 16, 16, 101},
                     {listas.ilProdutosComposicao, 16, 16, 7},  {listas.imgSemFotoUsuario, 150, 150, 1}};
    for (const auto& e : esperadas) {
        EXPECT_EQ(e.list.Count(), e.count);
        // Stops at the first glyph of the wrong size instead of reporting up to 101 similar
        // failures.
        for (int i = 0; i < e.list.Count(); ++i)
            ASSERT_EQ(e.list.Image(i).size(), QSize(e.w, e.h)) << i;
    }
    // Glyphs of one list differ from one another.
    EXPECT_NE(listas.ImagesDaBarra.Image(24), listas.ImagesDaBarra.Image(29));
}

TEST(AddrBizObjTest, GetImagemDaBarraCopiesAGlyphOfTheGlobalLists)
{
    QImage glyph = Quadro(3, 3, Qt::red);
    // Without the lists this answers false, whereas ImageLists() raises.
    EXPECT_FALSE(data::GetImagemDaBarra(24, glyph)) << "no global lists";
    EXPECT_EQ(glyph.size(), QSize(3, 3)) << "left as it was";

    data::CreateImageLists();
    EXPECT_THROW(data::CreateImageLists(), core::EOperacaoInvalida);
    ASSERT_TRUE(data::GetImagemDaBarra(data::TImageLists::kIndiceLocalizar, glyph));
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(glyph, data::ImageLists().ImagesDaBarra.Image(24));
    // The list holds 73 glyphs, so 72 is the last valid index; 73 and -1 are refused.
    EXPECT_TRUE(data::GetImagemDaBarra(72, glyph));
    EXPECT_FALSE(data::GetImagemDaBarra(73, glyph));
    EXPECT_FALSE(data::GetImagemDaBarra(-1, glyph));
    data::FreeImageLists();
    EXPECT_FALSE(data::ImageListsCreated());
    EXPECT_THROW(data::ImageLists(), core::EOperacaoInvalida);
}

// ---- the tax-number masks, on a real main query -------------------------------------------------------

class PessoasMascarasTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        StartGlobal();
    }
};

TEST_P(PessoasMascarasTest, OpeningTheMainQuerySetsTheMasksOfTheColumnsItHas)
{
    TPessoasTeste m(Endereco(), data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    data::TzvIBQuery& q = m.Query();

    // rdb$database is Firebird's one-row system table, so the select gives one row with made-up
    // columns.
    q.SQL().SetText("select cast('11222333000181' as varchar(18)) as ACGC, "
                    "cast('52998224725' as varchar(14)) as ACPF from rdb$database");
    q.Open();
    // The mask has 14 digit places for the 14 digits of a CNPJ; the CPF mask has 11.
    EXPECT_EQ(m.EditMask("ACGC"), "99.999.999/9999-99;0;_");
    EXPECT_EQ(m.EditMask("acpf"), "999.999.999-99;0;_");
    EXPECT_EQ(m.FieldDisplay(q, "ACGC").editMask, data::TPessoas::kMascaraCNPJ);

    // Without ACPF: only the CNPJ mask.
    q.SQL().SetText("select cast('11222333000181' as varchar(18)) as ACGC from rdb$database");
    q.Open();
    EXPECT_EQ(m.EditMask("ACGC"), data::TPessoas::kMascaraCNPJ);
    // The mask set by the first opening must not linger once the column is gone.
    EXPECT_EQ(m.EditMask("ACPF"), "");

    // With neither: none.
    q.SQL().SetText("select 1 as X from rdb$database");
    q.Open();
    EXPECT_EQ(m.EditMask("ACGC"), "");
    EXPECT_EQ(m.EditMask("ACPF"), "");
    EXPECT_EQ(m.EditMask("X"), "");
}

// Without this the TEST_P bodies would be compiled but never run.
PDV_DB_BACKENDS(PessoasMascarasTest);

} // namespace
