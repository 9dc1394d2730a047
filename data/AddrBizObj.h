#pragma once
// The address and person bases of the registers of people and companies (users, companies,
// customers, suppliers, sellers), and the program's shared image lists.
//
// TAddrBizObj gives typed access to the address columns, TPessoas adds the person columns,
// the tax-number edit masks and the photo. Both are abstract: a register implements the
// three open operations of TDataSetBizObj and the code and name accessors of TPessoas, and
// overrides an accessor whose column has another name. Every accessor reads or writes the
// named column of the module's data set (GetDataSet()); a data set without the column
// raises the platform's "Field '%s' not found" when that accessor is called, and a setter
// outside edit or insert state raises the platform's "Dataset not in edit or insert mode".
//
//   class TFornecedores : public data::TPessoas
//   {
//   public:
//       TFornecedores() : TPessoas({.fromClause = "FORNECEDOR", .keyFields = {"ACODFORNECEDOR"}}) {}
//       core::Variant GetCodigo() override { return FieldByName("ACODFORNECEDOR").Value(); }
//       ...
//   };
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace platform {
class TDataSet;
class TField;
} // namespace platform

namespace data {

// Display properties of a field that the platform's fields do not carry, kept by the
// module that sets them: the edit mask (Delphi syntax, "99.999.999/9999-99;0;_": the part
// after the first ";" says whether the literal characters are stored, "0" for digits
// only, and the last character is the blank shown for an empty position), the label,
// whether grids show it and whether a value is required.
struct TFieldDisplay
{
    QString editMask{};
    QString displayLabel{}; // empty: the field name
    bool visible = true;
    bool required = false;
};

// The display properties of the fields of one or more data sets, by data set and field
// name (names compare without regard to case).
class TFieldDisplayMap
{
public:
    // The stored properties, or the defaults (no mask, no label, visible, not required).
    TFieldDisplay Get(const platform::TDataSet& dataSet, const QString& fieldName) const;
    TFieldDisplay& Edit(const platform::TDataSet& dataSet, const QString& fieldName);
    // Forgets every field of the data set (its fields are made anew when it opens).
    void Clear(const platform::TDataSet& dataSet);
    // Copies the properties of one data set's fields to another's (a client dataset over
    // its source).
    void CopyTo(const platform::TDataSet& from, const platform::TDataSet& to);

private:
    QMap<const platform::TDataSet*, QMap<QString, TFieldDisplay>> m_props;
};

class TAddrBizObj : public TDataSetBizObj
{
public:
    // The address columns, as text ("aendereco", "abairro", "acidade", "auf", "acep",
    // "afone", "aemail", "asite").
    virtual void SetAEndereco(const QString& value);
    virtual QString GetAEndereco();
    virtual void SetABairro(const QString& value);
    virtual QString GetABairro();
    virtual void SetACidade(const QString& value);
    virtual QString GetACidade();
    virtual void SetAUF(const QString& value);
    virtual QString GetAUF();
    virtual void SetACep(const QString& value);
    virtual QString GetACep();
    virtual void SetAFone(const QString& value);
    virtual QString GetAFone();
    virtual void SetAEmail(const QString& value);
    virtual QString GetAEmail();
    virtual void SetASite(const QString& value);
    virtual QString GetASite();

    // "nnumero" as an integer (0 when Null).
    int GetNumero();
    // "aendereco" + ", " + "nnumero" when the text of "nnumero", trimmed, is not empty;
    // otherwise "aendereco" alone.
    QString GetEnderecoCompleto();
    // "cod_municipio" (the IBGE municipality code), "cod_pais", "aponto_referencia".
    QString GetCodMunicipio();
    QString GetCodPais();
    QString GetPontoReferencia();

protected:
    using TDataSetBizObj::TDataSetBizObj;

    QString GetText(const QString& fieldName);
    void SetText(const QString& fieldName, const QString& value);
};

class TPessoas : public TAddrBizObj
{
public:
    ~TPessoas() override;

    // The register's key and name: each register says which columns.
    virtual core::Variant GetCodigo() = 0;
    virtual QString GetNome() = 0;
    virtual void SetCodigo(const core::Variant& value) = 0;
    virtual void SetNome(const QString& value) = 0;

    // The person columns, as text: "ARazaoSocial", "AFantasia", "AApelido", "ATipo",
    // "ACGC" (CNPJ), "ACGF" (state registration), "ACPF", "ARG", "Observacoes",
    // "ACodBanco", "AAgencia", "AConta".
    virtual void SetARazaoSocial(const QString& value);
    virtual QString GetARazaoSocial();
    virtual void SetAFantasia(const QString& value);
    virtual QString GetAFantasia();
    virtual void SetAApelido(const QString& value);
    virtual QString GetAApelido();
    virtual void SetATipo(const QString& value);
    virtual QString GetATipo();
    virtual void SetACGC(const QString& value);
    virtual QString GetACGC();
    virtual void SetACGF(const QString& value);
    virtual QString GetACGF();
    virtual void SetACPF(const QString& value);
    virtual QString GetACPF();
    virtual void SetARG(const QString& value);
    virtual QString GetARG();
    virtual void SetObservacoes(const QString& value);
    virtual QString GetObservacoes();
    virtual void SetACodBanco(const QString& value);
    virtual QString GetACodBanco();
    virtual void SetAAgencia(const QString& value);
    virtual QString GetAAgencia();
    virtual void SetAConta(const QString& value);
    virtual QString GetAConta();

    // Loads the photo column "GFoto" into the picture: the no-photo picture (150 x 150)
    // when the column is Null, otherwise the stored image decoded by its own format
    // (BMP, PNG, JPEG, GIF...). Logs at DEBUG before and after. A stored value that is no
    // image raises core::EConvertError "Formato de imagem inválido ou não suportado".
    virtual void CarregarFoto(QImage& picture);

    // The edit masks that opening the main query set: "ACGC" gets kMascaraCNPJ and "ACPF"
    // kMascaraCPF when the opened query has them. Empty for any other field.
    QString EditMask(const QString& fieldName) const;
    // The display properties of a field of one of the module's data sets.
    TFieldDisplay FieldDisplay(const platform::TDataSet& dataSet, const QString& fieldName) const;

    static inline const QString kMascaraCNPJ = QStringLiteral("99.999.999/9999-99;0;_");
    static inline const QString kMascaraCPF = QStringLiteral("999.999.999-99;0;_");

protected:
    explicit TPessoas(TTableDef table);
    TPessoas(TTableDef table, platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // Runs each time the main query opens: the tax-number masks. Registers that extend
    // it call the base first.
    virtual void qryDadosAfterOpen();

    // Decodes an image stored in a column into the picture (Null: an empty picture).
    static void CarregarImagem(const core::Variant& stored, QImage& picture);

    TFieldDisplayMap m_fieldDisplay;

private:
    void Init();
    int m_openObserver = 0;
};

// The shared image lists of the program: button glyphs, menu images and the no-photo
// picture. One global instance (CreateImageLists at start-up, FreeImageLists at shut-down).
class TImageLists
{
public:
    // One list of same-sized images.
    class TImageList
    {
    public:
        TImageList(int width, int height) : m_width(width), m_height(height) {}
        int Width() const { return m_width; }
        int Height() const { return m_height; }
        int Count() const { return static_cast<int>(m_images.size()); }
        // Copies image number index into the picture; false when there is none.
        bool GetImage(int index, QImage& picture) const;
        QImage Image(int index) const; // a null image when there is none
        // A picture of another size is scaled to the list's size.
        void Add(const QImage& picture);
        void Clear() { m_images.clear(); }

    private:
        int m_width;
        int m_height;
        QList<QImage> m_images;
    };

    // Every list filled with its pictures.
    TImageLists();

    TImageList NavigatorImages{30, 20};      // 6: navigator buttons
    TImageList NavigatorHotImages{30, 20};   // 5: navigator buttons, hot state
    TImageList ImagesDaBarra{16, 16};        // 73: dialog button glyphs (24 find, 29 refresh, 43 find)
    TImageList imgMainMenu{16, 16};          // 101: menu images
    TImageList ImagesDaBarraDisabled{16, 16};// 69: disabled glyphs
    TImageList imgMainMenuDisabled{16, 16};  // 101: disabled menu images
    TImageList ilProdutosComposicao{16, 16}; // 7: product composition tree
    TImageList imgSemFotoUsuario{150, 150};  // 1: the no-photo picture

    // The picture of the no-photo list, drawn without the global instance (150 x 150).
    static QImage SemFoto();

    static constexpr int kIndiceLocalizar = 24;
    static constexpr int kIndiceAtualizar = 29;
    static constexpr int kIndiceLocalizar2 = 43;
};

// The global image lists. CreateImageLists raises core::EOperacaoInvalida when they
// already exist; ImageLists raises it when they do not.
TImageLists& CreateImageLists();
void FreeImageLists();
TImageLists& ImageLists();
bool ImageListsCreated();

// Copies image number index of ImagesDaBarra of the global image lists into the bitmap;
// false when the lists do not exist or have no such image (the bitmap is left as it was).
bool GetImagemDaBarra(int index, QImage& bitmap);

} // namespace data
