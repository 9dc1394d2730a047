/*
 * Reads and writes a register's address and person columns by name, keeps edit masks per data set,
 * and holds the program's shared image lists. The text accessors go through GetText and SetText,
 * so they work on whatever data set GetDataSet() returns. TPessoas observes its main query and
 * rebuilds the tax-number masks in m_fieldDisplay each time it opens. CarregarFoto joins both
 * halves: it decodes the stored photo, or takes the placeholder from the global lists, drawing it
 * when they are missing. CreateImageLists has to run before ImageLists is called; GetImagemDaBarra
 * and CarregarFoto also cope without it.
 */
#include "data/AddrBizObj.h"

#include <QPainter>
#include <QPainterPath>
#include <memory>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "platform/DataSet.h"

namespace data {

// ---- TFieldDisplayMap -----------------------------------------------------------------------

TFieldDisplay TFieldDisplayMap::Get(const platform::TDataSet& dataSet, const QString& fieldName) const
{
    // The key is the data set's address, so an entry belongs to that one object. constFind keeps a
    // lookup from adding an empty entry.
    const auto set = m_props.constFind(&dataSet);
    if (set == m_props.constEnd())
        return {};
    // The name is normalised exactly as in Edit, or stored entries would not be found: " acgc "
    // and "ACGC" both become "ACGC". An unknown field yields a default TFieldDisplay.
    return set->value(fieldName.trimmed().toUpper());
}

TFieldDisplay& TFieldDisplayMap::Edit(const platform::TDataSet& dataSet, const QString& fieldName)
{
    // Both levels are created on first use, so a new field starts with the defaults. The reference
    // points into the map and must not be kept past a Clear of the same data set.
    return m_props[&dataSet][fieldName.trimmed().toUpper()];
}

void TFieldDisplayMap::Clear(const platform::TDataSet& dataSet)
{
    m_props.remove(&dataSet);
}

void TFieldDisplayMap::CopyTo(const platform::TDataSet& from, const platform::TDataSet& to)
{
    // Replaces the target's whole set and does not merge. When the source has no entry, the target
    // ends up with an empty set, which Get reads as defaults.
    m_props[&to] = m_props.value(&from);
}

// ---- TAddrBizObj ------------------------------------------------------------------------------

QString TAddrBizObj::GetText(const QString& fieldName)
{
    return GetDataSet().FieldByName(fieldName).AsString();
}

void TAddrBizObj::SetText(const QString& fieldName, const QString& value)
{
    GetDataSet().FieldByName(fieldName).SetAsString(value);
}

void TAddrBizObj::SetAEndereco(const QString& value) { SetText(QStringLiteral("aendereco"), value); }
QString TAddrBizObj::GetAEndereco() { return GetText(QStringLiteral("aendereco")); }
void TAddrBizObj::SetABairro(const QString& value) { SetText(QStringLiteral("abairro"), value); }
QString TAddrBizObj::GetABairro() { return GetText(QStringLiteral("abairro")); }
void TAddrBizObj::SetACidade(const QString& value) { SetText(QStringLiteral("acidade"), value); }
QString TAddrBizObj::GetACidade() { return GetText(QStringLiteral("acidade")); }
void TAddrBizObj::SetAUF(const QString& value) { SetText(QStringLiteral("auf"), value); }
QString TAddrBizObj::GetAUF() { return GetText(QStringLiteral("auf")); }
void TAddrBizObj::SetACep(const QString& value) { SetText(QStringLiteral("acep"), value); }
QString TAddrBizObj::GetACep() { return GetText(QStringLiteral("acep")); }
void TAddrBizObj::SetAFone(const QString& value) { SetText(QStringLiteral("afone"), value); }
QString TAddrBizObj::GetAFone() { return GetText(QStringLiteral("afone")); }
void TAddrBizObj::SetAEmail(const QString& value) { SetText(QStringLiteral("aemail"), value); }
QString TAddrBizObj::GetAEmail() { return GetText(QStringLiteral("aemail")); }
void TAddrBizObj::SetASite(const QString& value) { SetText(QStringLiteral("asite"), value); }
QString TAddrBizObj::GetASite() { return GetText(QStringLiteral("asite")); }

int TAddrBizObj::GetNumero()
{
    return GetDataSet().FieldByName(QStringLiteral("nnumero")).AsInteger();
}

QString TAddrBizObj::GetEnderecoCompleto()
{
    // Trimming serves only the test for blankness. "Rua A" with "12" gives "Rua A, 12"; with a
    // number of blanks only, the street comes back alone, without a trailing comma.
    const QString numero = GetText(QStringLiteral("nnumero")).trimmed();
    const QString endereco = GetText(QStringLiteral("aendereco"));
    if (numero.isEmpty())
        return endereco;
    // The number as stored (its text), the street as read.
    return endereco + QStringLiteral(", ") + GetText(QStringLiteral("nnumero"));
}

QString TAddrBizObj::GetCodMunicipio() { return GetText(QStringLiteral("cod_municipio")); }
QString TAddrBizObj::GetCodPais() { return GetText(QStringLiteral("cod_pais")); }
QString TAddrBizObj::GetPontoReferencia() { return GetText(QStringLiteral("aponto_referencia")); }

// ---- TPessoas ---------------------------------------------------------------------------------

TPessoas::TPessoas(TTableDef table) : TAddrBizObj(std::move(table))
{
    Init();
}

TPessoas::TPessoas(TTableDef table, platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TAddrBizObj(std::move(table), database, transaction)
{
    Init();
}

TPessoas::~TPessoas()
{
    // The observer's lambda holds this, and qryDados belongs to a base class and is destroyed
    // later than m_fieldDisplay. Without the removal, a late event could reach a partly destroyed
    // object.
    qryDados.RemoveObserver(m_openObserver);
}

void TPessoas::Init()
{
    // The form's after-open event of the main query.
    m_openObserver = qryDados.AddObserver([this](platform::TDataEvent event, platform::TField*) {
        // ActiveChanged does not say in which direction the state changed, so Active() picks out
        // the opening. The virtual call reaches a register's override once that register is
        // constructed.
        if (event == platform::TDataEvent::ActiveChanged && qryDados.Active())
            qryDadosAfterOpen();
    });
}

void TPessoas::qryDadosAfterOpen()
{
    // Clearing first drops masks for columns that the newly opened query may no longer have. It
    // also drops everything else stored for qryDados, which is why an override must call this base
    // version before adding its own properties.
    m_fieldDisplay.Clear(qryDados);
    // Edit would create an entry for a column that is not there, so the field's presence is tested
    // first.
    if (qryDados.FindField(QStringLiteral("ACGC")))
        m_fieldDisplay.Edit(qryDados, QStringLiteral("ACGC")).editMask = kMascaraCNPJ;
    if (qryDados.FindField(QStringLiteral("ACPF")))
        m_fieldDisplay.Edit(qryDados, QStringLiteral("ACPF")).editMask = kMascaraCPF;
}

QString TPessoas::EditMask(const QString& fieldName) const
{
    // Looks only at the main query; for another data set of the module use FieldDisplay.
    return m_fieldDisplay.Get(qryDados, fieldName).editMask;
}

TFieldDisplay TPessoas::FieldDisplay(const platform::TDataSet& dataSet, const QString& fieldName) const
{
    return m_fieldDisplay.Get(dataSet, fieldName);
}

void TPessoas::SetARazaoSocial(const QString& value) { SetText(QStringLiteral("ARazaoSocial"), value); }
QString TPessoas::GetARazaoSocial() { return GetText(QStringLiteral("ARazaoSocial")); }
void TPessoas::SetAFantasia(const QString& value) { SetText(QStringLiteral("AFantasia"), value); }
QString TPessoas::GetAFantasia() { return GetText(QStringLiteral("AFantasia")); }
void TPessoas::SetAApelido(const QString& value) { SetText(QStringLiteral("AApelido"), value); }
QString TPessoas::GetAApelido() { return GetText(QStringLiteral("AApelido")); }
void TPessoas::SetATipo(const QString& value) { SetText(QStringLiteral("ATipo"), value); }
QString TPessoas::GetATipo() { return GetText(QStringLiteral("ATipo")); }
void TPessoas::SetACGC(const QString& value) { SetText(QStringLiteral("ACGC"), value); }
QString TPessoas::GetACGC() { return GetText(QStringLiteral("ACGC")); }
void TPessoas::SetACGF(const QString& value) { SetText(QStringLiteral("ACGF"), value); }
QString TPessoas::GetACGF() { return GetText(QStringLiteral("ACGF")); }
void TPessoas::SetACPF(const QString& value) { SetText(QStringLiteral("ACPF"), value); }
QString TPessoas::GetACPF() { return GetText(QStringLiteral("ACPF")); }
void TPessoas::SetARG(const QString& value) { SetText(QStringLiteral("ARG"), value); }
QString TPessoas::GetARG() { return GetText(QStringLiteral("ARG")); }
void TPessoas::SetObservacoes(const QString& value) { SetText(QStringLiteral("Observacoes"), value); }
QString TPessoas::GetObservacoes() { return GetText(QStringLiteral("Observacoes")); }
void TPessoas::SetACodBanco(const QString& value) { SetText(QStringLiteral("ACodBanco"), value); }
QString TPessoas::GetACodBanco() { return GetText(QStringLiteral("ACodBanco")); }
void TPessoas::SetAAgencia(const QString& value) { SetText(QStringLiteral("AAgencia"), value); }
QString TPessoas::GetAAgencia() { return GetText(QStringLiteral("AAgencia")); }
void TPessoas::SetAConta(const QString& value) { SetText(QStringLiteral("AConta"), value); }
QString TPessoas::GetAConta() { return GetText(QStringLiteral("AConta")); }

void TPessoas::CarregarImagem(const core::Variant& stored, QImage& picture)
{
    // A missing image is a normal case here and empties the picture, whereas undecodable bytes
    // raise an exception.
    if (stored.isNull() || stored.isEmpty()) {
        picture = QImage();
        return;
    }
    const QByteArray bytes = stored.toBytes();
    // Decoding goes into a local image, so the caller's picture keeps its old content when the
    // data is rejected. With no format passed, loadFromData recognises it from the data's header.
    QImage image;
    if (!image.loadFromData(bytes))
        throw core::EConvertError(QStringLiteral("Formato de imagem inválido ou não suportado"));
    picture = image;
}

void TPessoas::CarregarFoto(QImage& picture)
{
    core::Logger()->Debug(QStringLiteral("Carregando foto do usuário..."));
    // The value is read once and tested here, before CarregarImagem, because that method would
    // turn a missing photo into an empty picture instead of the placeholder.
    const core::Variant foto = GetDataSet().FieldByName(QStringLiteral("GFoto")).Value();
    if (foto.isNull() || foto.isEmpty()) {
        // The order of the tests matters: ImageLists() raises when the lists do not exist. If they
        // are missing or the list has no image 0, the placeholder is drawn on the spot.
        if (!ImageListsCreated() || !ImageLists().imgSemFotoUsuario.GetImage(0, picture))
            picture = TImageLists::SemFoto();
    } else {
        CarregarImagem(foto, picture);
    }
    // Not reached when the stored photo cannot be decoded, since the exception leaves the method
    // first.
    core::Logger()->Debug(QStringLiteral("Foto carregada com sucesso"));
}

// ---- TImageLists ------------------------------------------------------------------------------

bool TImageLists::TImageList::GetImage(int index, QImage& picture) const
{
    // On a bad index the picture is left untouched, which lets callers set a fallback beforehand
    // or test the result.
    if (index < 0 || index >= Count())
        return false;
    picture = m_images[index];
    return true;
}

QImage TImageLists::TImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? m_images[index] : QImage();
}

void TImageLists::TImageList::Add(const QImage& picture)
{
    // Keeps the list's images at one size. The aspect ratio is not preserved: a 300 x 100 picture
    // added to a 150 x 150 list is squeezed to half its width and stretched in height.
    if (picture.width() == m_width && picture.height() == m_height)
        m_images << picture;
    else
        m_images << picture.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {

// The pictures are the product's graphic assets; these stand-ins tell the images of a list
// apart by colour and shape and keep the sizes and counts of the lists.
QImage Glyph(int width, int height, int index, bool disabled)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before anything is painted around
    // the shape.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The step of 47 spreads neighbouring indexes around the colour wheel: index 1 gives hue 47,
    // and index 8 gives 376 % 360 = 16.
    const int hue = (index * 47) % 360;
    // Disabled glyphs have no saturation, only a brightness from 150 to 209: index 5 gives 150 +
    // 65 % 60 = 155.
    const QColor color = disabled ? QColor::fromHsv(0, 0, 150 + (index * 13) % 60) : QColor::fromHsv(hue, 170, 200);
    painter.setPen(QPen(color.darker(150), 1));
    painter.setBrush(color);
    // The inset leaves room for the one-pixel outline. In a 16 x 16 glyph the box runs from 1.5 to
    // 14.5, so the stroke stays between 1 and 15.
    const QRectF box(1.5, 1.5, width - 3.0, height - 3.0);
    // The shape repeats every four indexes: rounded box, ellipse, triangle, plain box.
    switch (index % 4) {
    case 0: painter.drawRoundedRect(box, 3, 3); break;
    case 1: painter.drawEllipse(box); break;
    case 2: {
        QPainterPath path;
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left(), box.bottom());
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    // Drawn two pixels further in, which sets it apart from the rounded box of case 0: 9 wide
    // instead of 13 in a 16 x 16 glyph.
    default: painter.drawRect(box.adjusted(2, 2, -2, -2)); break;
    }
    return image;
}

void Fill(TImageLists::TImageList& list, int count, bool disabled = false)
{
    // Starting from an empty list makes Count() equal count afterwards. The glyphs are drawn at
    // the list's own size, so Add stores them unscaled.
    list.Clear();
    for (int i = 0; i < count; ++i)
        list.Add(Glyph(list.Width(), list.Height(), i, disabled));
}

std::unique_ptr<TImageLists>& GlobalImageLists()
{
    // Constructed on the first call and null until CreateImageLists fills it. The functions below
    // reach the instance through this one reference.
    static std::unique_ptr<TImageLists> instance;
    return instance;
}

} // namespace

QImage TImageLists::SemFoto()
{
    // A grey head-and-shoulders silhouette on a light background.
    QImage image(150, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(235, 235, 235));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(170, 170, 170));
    // The head: centre (75, 55) with radii 27 and 30, so it spans 25 to 85 vertically.
    painter.drawEllipse(QPointF(75, 55), 27, 30);
    // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of a circle centred at
    // (75, 145). The shoulders therefore span 95 to 145, just below the head.
    painter.drawChord(QRectF(25, 95, 100, 100), 0, 180 * 16);
    painter.setPen(QPen(QColor(200, 200, 200), 2));
    painter.setBrush(Qt::NoBrush);
    // The two-pixel pen is centred on the rectangle, so the frame covers exactly the outermost two
    // pixels on each side.
    painter.drawRect(QRectF(1, 1, 148, 148));
    return image;
}

TImageLists::TImageLists()
{
    Fill(NavigatorImages, 6);
    Fill(NavigatorHotImages, 5);
    // Indexes run from 0 to 72 here, which has to keep covering the kIndice constants (24, 29 and
    // 43).
    Fill(ImagesDaBarra, 73);
    Fill(imgMainMenu, 101);
    Fill(ImagesDaBarraDisabled, 69, true);
    Fill(imgMainMenuDisabled, 101, true);
    Fill(ilProdutosComposicao, 7);
    // This list holds a picture instead of glyphs, so it bypasses Fill. SemFoto draws at the
    // list's 150 x 150 size, and Add keeps it unscaled.
    imgSemFotoUsuario.Clear();
    imgSemFotoUsuario.Add(SemFoto());
}

TImageLists& CreateImageLists()
{
    auto& instance = GlobalImageLists();
    // Replacing an existing instance would leave references returned earlier dangling, so a second
    // creation is refused.
    if (instance)
        throw core::EOperacaoInvalida(QStringLiteral("As listas de imagens já foram criadas"));
    instance = std::make_unique<TImageLists>();
    return *instance;
}

void FreeImageLists()
{
    // Does nothing when there are no lists. References obtained from ImageLists() are invalid
    // afterwards, and CreateImageLists may be called again.
    GlobalImageLists().reset();
}

TImageLists& ImageLists()
{
    auto& instance = GlobalImageLists();
    if (!instance)
        throw core::EOperacaoInvalida(QStringLiteral("As listas de imagens não foram criadas"));
    return *instance;
}

bool ImageListsCreated()
{
    return GlobalImageLists() != nullptr;
}

bool GetImagemDaBarra(int index, QImage& bitmap)
{
    // Tested first because ImageLists() would raise, while this function reports missing lists by
    // its result.
    if (!ImageListsCreated())
        return false;
    return ImageLists().ImagesDaBarra.GetImage(index, bitmap);
}

} // namespace data
