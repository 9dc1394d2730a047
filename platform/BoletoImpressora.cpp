/*
 * Renders the slips of a TBoleto, following an XML layout measured in millimetres, to PDF, a print
 * queue, a preview dialog or HTML. Each output starts in Preparar, which parses the layout and
 * computes the texts of all the slips, so bad data throws before anything is written or sent. The
 * paths then split: TPintor draws the pages through QPainter for PDF and preview, while HTML
 * writes the same elements as absolutely positioned boxes. Both take texts, logos and bar widths
 * from the same helpers, but a new element kind has to be added to the reader and to both
 * renderers.
 */
#include "platform/BoletoImpressora.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "platform/SpoolerCups.h"

namespace platform {

namespace {

// ---------------------------------------------------------------- layout

enum class TAlinhamento { Esquerda, Direita, Centro };

struct TFonteLayout
{
    QString familia;
    double tamanho = 8;
    bool negrito = false;
};

// One flat record serves the five kinds, and each kind reads only part of it. A barcode leaves
// `largura` at 0, because its width follows from the digits and `modulo`. A line must not go
// through TPintor::Retangulo, since its `largura` and `altura` are coordinates and not sizes.
struct TElemento
{
    enum class Tipo { Caixa, Texto, Linha, Logo, CodigoBarras } tipo = Tipo::Texto;
    // mm; a line uses x, y as its start and largura, altura as its end point
    double x = 0, y = 0, largura = 0, altura = 0;
    // Drawn for boxes only; a <texto> element may carry one, but neither renderer prints it.
    QString rotulo;
    QString campo;
    // Used only when `campo` is empty; a field name wins over fixed text.
    QString valor; // fixed text
    QString fonte;
    TAlinhamento alinhamento = TAlinhamento::Esquerda;
    // Applies to lines only; the border of a box is fixed at 0.2 mm in both renderers.
    double espessura = 0.2;
    bool tracejada = false;
    double modulo = 0.254; // barcode narrow bar
};

// Elements keep the order of the file, which is also the drawing order, so a later one covers an
// earlier one. The renderers also look up three font ids on their own: "rotulo" for labels,
// "valor" for elements that name no font and "destaque" for the bank's name in place of a logo.
struct TLayout
{
    double largura = 210;
    double altura = 297;
    std::map<QString, TFonteLayout> fontes;
    std::vector<TElemento> elementos;
};

// These names must match the keys that DadosDoTitulo fills. A name present only here would pass
// the reader and print blank; a key present only there would be refused as an unknown field in the
// layout.
const std::set<QString>& CamposConhecidos()
{
    static const std::set<QString> campos{
        QStringLiteral("banco"), QStringLiteral("nomeBanco"), QStringLiteral("linhaDigitavel"),
        QStringLiteral("localPagamento"), QStringLiteral("vencimento"), QStringLiteral("beneficiario"),
        QStringLiteral("beneficiarioEndereco"), QStringLiteral("agenciaCodigo"), QStringLiteral("dataDocumento"),
        QStringLiteral("numeroDocumento"), QStringLiteral("especieDoc"), QStringLiteral("aceite"),
        QStringLiteral("dataProcessamento"), QStringLiteral("nossoNumero"), QStringLiteral("carteira"),
        QStringLiteral("especie"), QStringLiteral("valorDocumento"), QStringLiteral("instrucoes"),
        QStringLiteral("pagador"), QStringLiteral("nomePagador"), QStringLiteral("sacador"),
        QStringLiteral("softwareHouse")};
    return campos;
}

// Reads the layout in a single forward pass and checks it as it goes, so the renderers can count
// on known fields, positive sizes and at least one barcode element. Attributes it does not look
// for are ignored without an error.
class TLeitorLayout
{
public:
    explicit TLeitorLayout(const QString& caminho) : m_caminho(caminho) {}

    TLayout Ler()
    {
        if (m_caminho.trimmed().isEmpty())
            throw core::EValidationError(QStringLiteral("O arquivo de layout do boleto não foi informado."));
        QFile arquivo(m_caminho);
        // A missing path, a directory and a file that cannot be opened all end in the same
        // message.
        if (!QFileInfo(m_caminho).isFile() || !arquivo.open(QIODevice::ReadOnly))
            throw core::EValidationError(QStringLiteral("Arquivo de layout do boleto não encontrado: %1").arg(m_caminho));

        QXmlStreamReader xml(&arquivo);
        TLayout layout;
        bool raiz = false;
        bool temCodigo = false;
        while (!xml.atEnd()) {
            xml.readNext();
            // Only start tags matter, so nesting has no meaning: a <texto> written inside a
            // <caixa> becomes an independent element whose coordinates still count from the corner
            // of the page.
            if (!xml.isStartElement())
                continue;
            const QString nome = xml.name().toString();
            // The first start tag must be the root; it gives the page size, with A4 portrait (210
            // x 297 mm) when the attributes are absent or blank.
            if (!raiz) {
                if (nome != u"boleto")
                    Falhar(QStringLiteral("o elemento principal deve ser <boleto>"));
                raiz = true;
                layout.largura = Numero(xml, "largura", 210);
                layout.altura = Numero(xml, "altura", 297);
                continue;
            }
            if (nome == u"fonte") {
                const QString id = Texto(xml, "id", true);
                TFonteLayout fonte;
                fonte.familia = Texto(xml, "familia", false);
                fonte.tamanho = Numero(xml, "tamanho", 8);
                fonte.negrito = Sim(xml, "negrito");
                if (fonte.tamanho <= 0)
                    Falhar(QStringLiteral("tamanho inválido da fonte \"%1\"").arg(id));
                // A repeated id replaces the earlier font.
                layout.fontes[id] = fonte;
                continue;
            }
            TElemento elemento;
            if (nome == u"caixa" || nome == u"texto") {
                elemento.tipo = nome == u"caixa" ? TElemento::Tipo::Caixa : TElemento::Tipo::Texto;
                Retangulo(xml, elemento);
                elemento.rotulo = Texto(xml, "rotulo", false);
                elemento.campo = Texto(xml, "campo", false);
                elemento.valor = Texto(xml, "valor", false);
                elemento.fonte = Texto(xml, "fonte", false);
                elemento.alinhamento = Alinhamento(xml);
                // Checked while reading, so a misspelt field stops the job instead of leaving an
                // empty box on a printed slip.
                if (!elemento.campo.isEmpty() && !CamposConhecidos().count(elemento.campo))
                    Falhar(QStringLiteral("campo desconhecido \"%1\"").arg(elemento.campo));
            } else if (nome == u"linha") {
                elemento.tipo = TElemento::Tipo::Linha;
                elemento.x = Numero(xml, "x1");
                elemento.y = Numero(xml, "y1");
                elemento.largura = Numero(xml, "x2");
                elemento.altura = Numero(xml, "y2");
                elemento.espessura = Numero(xml, "espessura", 0.2);
                elemento.tracejada = Sim(xml, "tracejada");
            } else if (nome == u"logo") {
                elemento.tipo = TElemento::Tipo::Logo;
                Retangulo(xml, elemento);
            } else if (nome == u"codigoBarras") {
                elemento.tipo = TElemento::Tipo::CodigoBarras;
                // The left edge of the first bar, not of the quiet zone, which lies outside this
                // position. With the default module the layout has to leave 10 x 0.254 = 2.54 mm
                // free on either side.
                elemento.x = Numero(xml, "x");
                elemento.y = Numero(xml, "y");
                elemento.altura = Numero(xml, "altura", 13);
                elemento.modulo = Numero(xml, "modulo", 0.254);
                if (elemento.altura <= 0 || elemento.modulo <= 0)
                    Falhar(QStringLiteral("tamanho inválido do código de barras"));
                temCodigo = true;
            } else {
                Falhar(QStringLiteral("elemento desconhecido <%1>").arg(nome));
            }
            layout.elementos.push_back(elemento);
        }
        // Malformed XML ends the loop as if the file were finished, so this test comes before the
        // others; otherwise a broken file could be reported as lacking its root or its barcode.
        if (xml.hasError())
            Falhar(QStringLiteral("linha %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
        if (!raiz)
            Falhar(QStringLiteral("o elemento principal deve ser <boleto>"));
        if (!temCodigo)
            Falhar(QStringLiteral("falta o elemento <codigoBarras>"));
        if (layout.largura <= 0 || layout.altura <= 0)
            Falhar(QStringLiteral("tamanho de página inválido"));
        // Done after the loop so that a font may be declared below the elements that use it. Only
        // ids written in the file are checked: "rotulo", "valor" and "destaque" may stay
        // undeclared and fall back to the default font.
        for (const TElemento& elemento : layout.elementos)
            if (!elemento.fonte.isEmpty() && !layout.fontes.count(elemento.fonte))
                Falhar(QStringLiteral("fonte não declarada \"%1\"").arg(elemento.fonte));
        return layout;
    }

private:
    [[noreturn]] void Falhar(const QString& motivo) const
    {
        throw core::EValidationError(QStringLiteral("Arquivo de layout do boleto inválido (%1): %2").arg(m_caminho, motivo));
    }

    // Separates an absent attribute from an empty one: only absence breaks `obrigatorio`. An
    // attribute that is present but empty comes back as "" and is left for the caller to judge.
    QString Texto(const QXmlStreamReader& xml, const char* atributo, bool obrigatorio) const
    {
        const QXmlStreamAttributes atributos = xml.attributes();
        const QString nome = QString::fromLatin1(atributo);
        if (!atributos.hasAttribute(nome)) {
            if (obrigatorio)
                Falhar(QStringLiteral("falta o atributo \"%1\" em <%2>").arg(nome, xml.name().toString()));
            return QString();
        }
        return atributos.value(nome).toString();
    }

    double Numero(const QXmlStreamReader& xml, const char* atributo, std::optional<double> padrao = std::nullopt) const
    {
        const QString texto = Texto(xml, atributo, !padrao.has_value()).trimmed();
        if (texto.isEmpty() && padrao)
            return *padrao;
        bool ok = false;
        const double valor = texto.toDouble(&ok);
        if (!ok)
            Falhar(QStringLiteral("valor \"%1\" inválido no atributo \"%2\" de <%3>")
                       .arg(texto, QString::fromLatin1(atributo), xml.name().toString()));
        return valor;
    }

    // Absent or blank means no. Other spellings, such as "true" or "1", are refused instead of
    // being taken as no. No return follows Falhar because it is declared noreturn.
    bool Sim(const QXmlStreamReader& xml, const char* atributo) const
    {
        const QString texto = Texto(xml, atributo, false).trimmed().toLower();
        if (texto.isEmpty() || texto == u"nao" || texto == u"não")
            return false;
        if (texto == u"sim")
            return true;
        Falhar(QStringLiteral("valor \"%1\" inválido no atributo \"%2\" (use sim ou nao)").arg(texto, QString::fromLatin1(atributo)));
    }

    TAlinhamento Alinhamento(const QXmlStreamReader& xml) const
    {
        const QString texto = Texto(xml, "alinhamento", false).trimmed().toLower();
        if (texto.isEmpty() || texto == u"esquerda")
            return TAlinhamento::Esquerda;
        if (texto == u"direita")
            return TAlinhamento::Direita;
        if (texto == u"centro")
            return TAlinhamento::Centro;
        Falhar(QStringLiteral("alinhamento \"%1\" inválido").arg(texto));
    }

    // Shared by boxes, texts and logos. All four attributes are required and the size must be
    // positive, but nothing checks that the rectangle lies within the page.
    void Retangulo(const QXmlStreamReader& xml, TElemento& elemento) const
    {
        elemento.x = Numero(xml, "x");
        elemento.y = Numero(xml, "y");
        elemento.largura = Numero(xml, "largura");
        elemento.altura = Numero(xml, "altura");
        if (elemento.largura <= 0 || elemento.altura <= 0)
            Falhar(QStringLiteral("tamanho inválido em <%1>").arg(xml.name().toString()));
    }

    QString m_caminho;
};

// ---------------------------------------------------------------- barcode

// Interleaved 2 of 5: each digit is five elements, two of them wide. The digits of a pair
// are woven together, the first one in the bars, the second one in the spaces.
constexpr const char* kPadroesItf[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                         "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
// A digit has two wide and three narrow elements, so it takes 2 x 3 + 3 x 1 = 9 modules. The 44
// digits take 396, the start 4 and the stop 5, which makes 405 modules, or 102.87 mm at 0.254 mm
// each.
constexpr int kLargo = 3; // narrow:wide 1:3
// Modules of blank space on each side. The HTML image contains them, 405 + 20 = 425 modules in
// width, while TPintor draws nothing there.
constexpr int kZonaQuieta = 10;

// The widths in modules of the barcode's elements, bar first, bars and spaces alternating.
std::vector<int> ElementosItf(const QString& digitos)
{
    std::vector<int> elementos{1, 1, 1, 1}; // start
    // For the pair "01" the bars follow "nnwwn" and the spaces "wnnnw", which gives 1,3, 1,1, 3,1,
    // 3,1, 1,3. The step of two would drop an unpaired last digit, and a non-digit has a
    // digitValue of -1, outside the table; ValidarCodigoBarras rules out both beforehand.
    for (qsizetype i = 0; i + 1 < digitos.size(); i += 2) {
        const char* barras = kPadroesItf[digitos[i].digitValue()];
        const char* espacos = kPadroesItf[digitos[i + 1].digitValue()];
        for (int k = 0; k < 5; ++k) {
            elementos.push_back(barras[k] == 'w' ? kLargo : 1);
            elementos.push_back(espacos[k] == 'w' ? kLargo : 1);
        }
    }
    // With 4 elements at the start, 10 per pair and 3 here the count is odd, so the list begins
    // and ends with a bar. The loops that draw it rely on this when they start with `barra` true
    // and flip it at each element.
    elementos.insert(elementos.end(), {kLargo, 1, 1}); // stop
    return elementos;
}

// The gate in front of ElementosItf: 44 ASCII digits guarantee an even length and a valid table
// index for each one. Returns the code unchanged so that it can be used within an expression.
QString ValidarCodigoBarras(const QString& codigo)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    if (!digitos.match(codigo).hasMatch())
        throw core::EValidationError(QStringLiteral("Código de barras do boleto inválido: %1").arg(codigo));
    return codigo;
}

// The barcode as an image for the HTML: two pixels per module, quiet zones included.
QByteArray PngCodigoBarras(const QString& codigo, double moduloMm, double alturaMm)
{
    constexpr int kPixels = 2;
    const std::vector<int> elementos = ElementosItf(codigo);
    int modulos = 2 * kZonaQuieta;
    for (int largura : elementos)
        modulos += largura;
    // The height uses the same scale as the width. For 13 mm and a 0.254 mm module, 13 / 0.254 x 2
    // + 0.5 = 102.86, cut to 102 pixels. The minimum of 1 keeps a very low barcode from giving an
    // empty image.
    const int altura = std::max(1, int(alturaMm / moduloMm * kPixels + 0.5));
    QImage imagem(modulos * kPixels, altura, QImage::Format_Mono);
    imagem.setColor(0, qRgb(255, 255, 255));
    imagem.setColor(1, qRgb(0, 0, 0));
    // A new QImage holds uninitialised pixels; index 0 makes the whole image white, so the loop
    // below has to set only the bars.
    imagem.fill(0);
    // Starts after the left quiet zone. The right one needs no code, because the width already
    // includes it and those pixels stay white.
    int x = kZonaQuieta * kPixels;
    bool barra = true;
    for (int largura : elementos) {
        if (barra)
            for (int px = x; px < x + largura * kPixels; ++px)
                for (int y = 0; y < altura; ++y)
                    imagem.setPixel(px, y, 1);
        // Spaces advance the position too; they differ from bars only in leaving their pixels
        // white.
        x += largura * kPixels;
        barra = !barra;
    }
    // Records the physical size in the PNG: 2 pixels per 0.254 mm give 7874 dots per metre, about
    // 200 dpi. The HTML sets its own size in millimetres, so this serves programs that open the
    // image by itself.
    const double dpm = 1000.0 * kPixels / moduloMm; // dots per metre
    imagem.setDotsPerMeterX(int(dpm));
    imagem.setDotsPerMeterY(int(dpm));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return png;
}

// ---------------------------------------------------------------- values

QString Data(const QDate& data)
{
    // A null or invalid date prints as blank, so an unset date leaves its box empty.
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Two decimals in Brazilian notation whatever the locale of the machine: 12345.6 becomes
// "12.345,60". It serves percentages as well as amounts, and adds no currency sign.
QString Valor(double valor)
{
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(valor, 'f', 2);
}

// Blank parts vanish together with their separator, so a street without a number prints as the
// street alone, with no trailing comma. Calls can be nested because an inner call with nothing to
// join returns "", which the outer one drops.
QString Juntar(const QStringList& partes, const QString& separador)
{
    QStringList usadas;
    for (const QString& parte : partes)
        if (!parte.trimmed().isEmpty())
            usadas << parte.trimmed();
    return usadas.join(separador);
}

// Adds only the label: the number is printed as it came, without checking or formatting. A blank
// number gives "" so that Juntar leaves out the label as well.
QString DocumentoPessoa(const QString& numero, TTipoPessoaBoleto pessoa)
{
    if (numero.trimmed().isEmpty())
        return QString();
    switch (pessoa) {
    case TTipoPessoaBoleto::Fisica: return QStringLiteral("CPF: ") + numero.trimmed();
    case TTipoPessoaBoleto::Juridica: return QStringLiteral("CNPJ: ") + numero.trimmed();
    case TTipoPessoaBoleto::Outra: break;
    }
    return QStringLiteral("CPF/CNPJ: ") + numero.trimmed();
}

// Everything a page prints, computed once per slip.
struct TDadosBoleto
{
    // Keyed by the names in CamposConhecidos. This struct is unrelated to the one of the same name
    // in platform::bancos, which feeds the bank's rules.
    std::map<QString, QString> campos;
    QString codigoBarras;
    QString numeroBanco;
};

// Resolves every text a layout may ask for, whether or not this layout uses it. A slip therefore
// fails on a bank rule even when the field concerned is not on the page.
TDadosBoleto DadosDoTitulo(const TBoleto& boleto, const TTituloBoleto& titulo, const QString& softwareHouse)
{
    TDadosBoleto dados;
    // Placed first so that a missing bank or an unusable slip number throws before the other texts
    // are built. The digitable line below computes the barcode again from the same fields, so the
    // two agree.
    dados.codigoBarras = ValidarCodigoBarras(boleto.CodigoBarras(titulo));
    dados.numeroBanco = TBoleto::NumeroBanco(boleto.banco);
    auto& c = dados.campos;
    const TCedenteBoleto& cedente = boleto.cedente;
    const TSacadoBoleto& sacado = titulo.sacado;

    c[QStringLiteral("banco")] = TBoleto::NumeroBancoComDigito(boleto.banco);
    c[QStringLiteral("nomeBanco")] = TBoleto::NomeBanco(boleto.banco);
    c[QStringLiteral("linhaDigitavel")] = boleto.LinhaDigitavel(titulo);
    c[QStringLiteral("localPagamento")] = titulo.localPagamento;
    c[QStringLiteral("vencimento")] = Data(titulo.vencimento);
    c[QStringLiteral("beneficiario")] = Juntar(
        {cedente.nome, DocumentoPessoa(cedente.cnpjCpf, cedente.pessoaJuridica ? TTipoPessoaBoleto::Juridica
                                                                              : TTipoPessoaBoleto::Fisica)},
        QStringLiteral(" - "));
    // Street and number join with ", ", city and state with "/", and the groups with " - ". "CEP "
    // is added only to a postcode that is not empty, otherwise the label would appear by itself.
    c[QStringLiteral("beneficiarioEndereco")] = Juntar(
        {Juntar({cedente.logradouro, cedente.numero}, QStringLiteral(", ")), cedente.bairro,
         Juntar({cedente.cidade, cedente.uf}, QStringLiteral("/")), cedente.cep.isEmpty() ? QString() : QStringLiteral("CEP ") + cedente.cep},
        QStringLiteral(" - "));
    c[QStringLiteral("agenciaCodigo")] = boleto.AgenciaCodigoCedente();
    c[QStringLiteral("dataDocumento")] = Data(titulo.dataDocumento);
    c[QStringLiteral("numeroDocumento")] = titulo.numeroDocumento;
    c[QStringLiteral("especieDoc")] = titulo.especieDoc;
    c[QStringLiteral("aceite")] = titulo.aceite == TAceiteBoleto::Sim ? QStringLiteral("S") : QStringLiteral("N");
    c[QStringLiteral("dataProcessamento")] = Data(titulo.dataProcessamento.date());
    c[QStringLiteral("nossoNumero")] = boleto.NossoNumeroImpresso(titulo);
    c[QStringLiteral("carteira")] = titulo.carteira;
    c[QStringLiteral("especie")] = QStringLiteral("R$");
    c[QStringLiteral("valorDocumento")] = Valor(titulo.valorDocumento);

    // The order on paper is the free message lines, then interest, fine and protest. Each line is
    // left out when its amount is not above zero or its date is not valid, so a plain slip prints
    // only its message.
    QStringList instrucoes;
    for (const QString& linha : titulo.mensagem)
        if (!linha.trimmed().isEmpty())
            instrucoes << linha.trimmed();
    if (titulo.valorMoraJuros > 0)
        instrucoes << QStringLiteral("Após o vencimento cobrar juros de R$ %1 por dia").arg(Valor(titulo.valorMoraJuros));
    // The last % is literal text, since no digit follows it: a fine of 2 prints as "multa de
    // 2,00%".
    if (titulo.percentualMulta > 0)
        instrucoes << QStringLiteral("Após o vencimento cobrar multa de %1%").arg(Valor(titulo.percentualMulta));
    if (titulo.dataProtesto.isValid()) {
        QString protesto = QStringLiteral("Protestar em %1").arg(Data(titulo.dataProtesto));
        // The date alone is enough for the protest line; the number of days is an addition. With 5
        // days and `protestoDiasUteis` off it reads "(5 dias corridos após o vencimento)". The
        // count is printed as given and is not compared with the dates.
        if (titulo.diasProtesto > 0)
            protesto += QStringLiteral(" (%1 dias %2 após o vencimento)")
                            .arg(titulo.diasProtesto)
                            .arg(titulo.protestoDiasUteis ? QStringLiteral("úteis") : QStringLiteral("corridos"));
        instrucoes << protesto;
    }
    c[QStringLiteral("instrucoes")] = instrucoes.join(u'\n');

    const QString nomePagador = Juntar({sacado.nome, DocumentoPessoa(sacado.cnpjCpf, sacado.pessoa)}, QStringLiteral(" - "));
    c[QStringLiteral("nomePagador")] = nomePagador;
    // Up to three lines: name with document, street with district, postcode with city. Empty ones
    // disappear, and a remaining line break is what makes the renderers switch to wrapped text
    // aligned to the top.
    c[QStringLiteral("pagador")] = Juntar(
        {nomePagador, Juntar({Juntar({sacado.logradouro, sacado.numero}, QStringLiteral(", ")), sacado.bairro}, QStringLiteral(" - ")),
         Juntar({sacado.cep.isEmpty() ? QString() : QStringLiteral("CEP ") + sacado.cep,
                 Juntar({sacado.cidade, sacado.uf}, QStringLiteral("/"))},
                QStringLiteral(" - "))},
        QStringLiteral("\n"));
    // Blank on each slip; a layout may still place the field, and its box then shows only the
    // label.
    c[QStringLiteral("sacador")] = QString();
    c[QStringLiteral("softwareHouse")] = softwareHouse;
    return dados;
}

// The lookup falls back to "" instead of throwing, though the reader has already refused field
// names that are not in CamposConhecidos.
QString TextoDoElemento(const TElemento& elemento, const TDadosBoleto& dados)
{
    if (elemento.campo.isEmpty())
        return elemento.valor;
    const auto it = dados.campos.find(elemento.campo);
    return it == dados.campos.end() ? QString() : it->second;
}

// Bank 001 is looked up as "001.bmp" in the logo folder. A null image stands for no folder, no
// bank number, no such file or a file Qt cannot decode, and the callers then print the bank's
// name. The file is read again on each call.
QImage LogoDoBanco(const QString& pastaLogos, const QString& numeroBanco)
{
    if (pastaLogos.isEmpty() || numeroBanco.isEmpty())
        return QImage();
    const QString caminho = QDir(pastaLogos).filePath(numeroBanco + QStringLiteral(".bmp"));
    return QFileInfo::exists(caminho) ? QImage(caminho) : QImage();
}

// ---------------------------------------------------------------- painting

QFont FonteQt(const TLayout& layout, const QString& id, const QFont& padrao)
{
    // An undeclared id takes the default font whole. A declared font without a family keeps the
    // default family but uses its own size and weight.
    const auto it = layout.fontes.find(id);
    if (it == layout.fontes.end())
        return padrao;
    QFont fonte(it->second.familia.isEmpty() ? padrao.family() : it->second.familia);
    fonte.setPointSizeF(it->second.tamanho);
    fonte.setBold(it->second.negrito);
    return fonte;
}

Qt::Alignment AlinhamentoQt(TAlinhamento alinhamento)
{
    switch (alinhamento) {
    case TAlinhamento::Direita: return Qt::AlignRight;
    case TAlinhamento::Centro: return Qt::AlignHCenter;
    case TAlinhamento::Esquerda: break;
    }
    return Qt::AlignLeft;
}

// Paints one slip on a page of a painter whose device maps the page's top-left corner to
// the origin; positions are in mm, turned into device units here, so the fonts keep their
// point sizes.
class TPintor
{
public:
    // The painter must already be active, because the scale comes from its device. The painter and
    // the layout are held by reference and have to outlive this object.
    TPintor(QPainter& painter, const TLayout& layout, const QString& pastaLogos)
        : m_painter(painter), m_layout(layout), m_pastaLogos(pastaLogos)
    {
        // Device units per millimetre: at 1200 dpi, 1200 / 25.4 = 47.24. The horizontal resolution
        // serves both axes.
        m_k = painter.device()->logicalDpiX() / 25.4;
        QFont padrao(QStringLiteral("DejaVu Sans"));
        // The same 7.5 points that EstiloFonte writes for an undeclared font; change both together
        // or PDF and HTML will differ.
        padrao.setPointSizeF(7.5);
        m_padrao = padrao;
    }

    void Pintar(const TDadosBoleto& dados)
    {
        // Loaded once per page, even when the layout has several logo elements or none.
        const QImage logo = LogoDoBanco(m_pastaLogos, dados.numeroBanco);
        for (const TElemento& elemento : m_layout.elementos) {
            switch (elemento.tipo) {
            case TElemento::Tipo::Caixa: Caixa(elemento, dados); break;
            case TElemento::Tipo::Texto: Texto(elemento, TextoDoElemento(elemento, dados), Retangulo(elemento)); break;
            case TElemento::Tipo::Linha: Linha(elemento); break;
            case TElemento::Tipo::Logo: Logo(elemento, logo, dados); break;
            case TElemento::Tipo::CodigoBarras: CodigoBarras(elemento, dados.codigoBarras); break;
            }
        }
    }

private:
    double D(double mm) const { return mm * m_k; }
    QRectF Retangulo(const TElemento& e) const { return QRectF(D(e.x), D(e.y), D(e.largura), D(e.altura)); }

    void Caixa(const TElemento& elemento, const TDadosBoleto& dados)
    {
        QPen caneta(Qt::black);
        caneta.setWidthF(D(0.2));
        m_painter.setPen(caneta);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(Retangulo(elemento));

        const double margem = 0.7;
        // `topo` is kept in millimetres and moves below the label once one is drawn; without a
        // label the value starts right under the border.
        double topo = elemento.y + 0.3;
        if (!elemento.rotulo.isEmpty()) {
            const QFont rotulo = FonteQt(m_layout, QStringLiteral("rotulo"), m_padrao);
            m_painter.setFont(rotulo);
            const QRectF area(D(elemento.x + margem), D(topo), D(elemento.largura - 2 * margem), D(elemento.altura));
            m_painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, elemento.rotulo);
            // Font metrics measured on the painter's device come in device units, hence the
            // division by the scale to get back to millimetres.
            topo += QFontMetricsF(rotulo, m_painter.device()).height() / m_k;
        }
        // What is left under the label. For a box at y 10 with height 8 and a label 2.5 mm high,
        // `topo` is 10 + 0.3 + 2.5 = 12.8 and the value gets 10 + 8 - 12.8 - 0.3 = 4.9 mm.
        const QRectF area(D(elemento.x + margem), D(topo), D(elemento.largura - 2 * margem),
                          D(elemento.y + elemento.altura - topo - 0.3));
        Texto(elemento, TextoDoElemento(elemento, dados), area, Qt::AlignTop);
    }

    // `vertical` counts only for a single line: boxes pass the top, so that the value sits under
    // its label, and plain texts stay centred in their rectangle. Text with a line break is
    // aligned to the top and may wrap.
    void Texto(const TElemento& elemento, const QString& texto, const QRectF& area,
               Qt::Alignment vertical = Qt::AlignVCenter)
    {
        if (texto.isEmpty())
            return;
        m_painter.setPen(Qt::black);
        m_painter.setFont(FonteQt(m_layout, elemento.fonte.isEmpty() ? QStringLiteral("valor") : elemento.fonte, m_padrao));
        const bool variasLinhas = texto.contains(u'\n');
        m_painter.drawText(area, AlinhamentoQt(elemento.alinhamento) | (variasLinhas ? Qt::AlignTop : vertical)
                                     | (variasLinhas ? Qt::TextWordWrap : Qt::TextSingleLine),
                           texto);
    }

    void Linha(const TElemento& elemento)
    {
        QPen caneta(Qt::black);
        caneta.setWidthF(D(elemento.espessura));
        // Qt measures dashes in pen widths, so a thicker line also gets longer dashes.
        if (elemento.tracejada)
            caneta.setStyle(Qt::DashLine);
        m_painter.setPen(caneta);
        m_painter.drawLine(QPointF(D(elemento.x), D(elemento.y)), QPointF(D(elemento.largura), D(elemento.altura)));
    }

    void Logo(const TElemento& elemento, const QImage& logo, const TDadosBoleto& dados)
    {
        const QRectF area = Retangulo(elemento);
        if (logo.isNull()) {
            // No logo file: the bank's name stands in its place.
            TElemento nome = elemento;
            nome.fonte = QStringLiteral("destaque");
            // The `at` lookup cannot miss, because DadosDoTitulo sets "nomeBanco" for each slip.
            Texto(nome, dados.campos.at(QStringLiteral("nomeBanco")), area);
            return;
        }
        // Fits the logo without distortion, against the left edge and centred in height: a 200 x
        // 100 pixel logo in an area of 40 x 10 mm comes out about 20 x 10 mm. The HTML gets the
        // same placement from its object-fit style.
        QSizeF tamanho = logo.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
        m_painter.drawImage(QRectF(area.topLeft() + QPointF(0, (area.height() - tamanho.height()) / 2), tamanho), logo);
    }

    void CodigoBarras(const TElemento& elemento, const QString& codigo)
    {
        // Each bar an exact rectangle in page units: no resampling, nothing rounded.
        double x = elemento.x;
        bool barra = true;
        for (int largura : ElementosItf(codigo)) {
            const double w = largura * elemento.modulo;
            if (barra)
                m_painter.fillRect(QRectF(D(x), D(elemento.y), D(w), D(elemento.altura)), Qt::black);
            // The position builds up in millimetres and is converted only when drawn, so no
            // rounding to device units accumulates along the code.
            x += w;
            barra = !barra;
        }
    }

    QPainter& m_painter;
    const TLayout& m_layout;
    QString m_pastaLogos;
    QFont m_padrao;
    double m_k = 1;
};

// ---------------------------------------------------------------- HTML

QString Escapar(const QString& texto)
{
    // Escaping has to come first; done afterwards, it would turn the inserted <br> into visible
    // text.
    return texto.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

QString Mm(double valor)
{
    // QString::number writes a decimal point whatever the locale, as CSS requires; a comma would
    // make the browser drop the declaration.
    return QString::number(valor, 'f', 3) + QStringLiteral("mm");
}

// Falls back by size only, so an undeclared font leaves the family to the browser. The family goes
// between single quotes because the result is mostly placed in a double-quoted style attribute.
QString EstiloFonte(const TLayout& layout, const QString& id)
{
    const auto it = layout.fontes.find(id);
    if (it == layout.fontes.end())
        return QStringLiteral("font-size:7.5pt;");
    return QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt;font-weight:%3;")
        .arg(it->second.familia.toHtmlEscaped(), QString::number(it->second.tamanho), it->second.negrito ? QStringLiteral("bold") : QStringLiteral("normal"));
}

QString EstiloAlinhamento(TAlinhamento alinhamento)
{
    switch (alinhamento) {
    case TAlinhamento::Direita: return QStringLiteral("text-align:right;");
    case TAlinhamento::Centro: return QStringLiteral("text-align:center;");
    case TAlinhamento::Esquerda: break;
    }
    return QStringLiteral("text-align:left;");
}

// Coordinates are relative to the enclosing .pagina block. The .el class uses border-box sizing,
// so the border and padding of a box stay inside the width and height given here.
QString Posicao(double x, double y, double largura, double altura)
{
    return QStringLiteral("left:%1;top:%2;width:%3;height:%4;").arg(Mm(x), Mm(y), Mm(largura), Mm(altura));
}

} // namespace

// ---------------------------------------------------------------- the renderer

namespace {

// The slips of a TBoleto under one layout: the data of each page first, so that a slip
// that cannot be laid out fails before any output is made.
struct TDocumento
{
    TLayout layout;
    // Holds at least one page once Preparar has returned; GerarPDF depends on that when it takes
    // the front one.
    std::vector<TDadosBoleto> paginas;
};

// The layout is read before the slips are looked at, so a bad layout file is reported even when
// the list is empty. One failing slip rejects the whole batch, so no output appears with some of
// its slips left out.
TDocumento Preparar(const TBoleto& boleto, const QString& arquivoLayout, const QString& softwareHouse)
{
    TDocumento documento;
    documento.layout = TLeitorLayout(arquivoLayout).Ler();
    if (boleto.titulos.empty())
        throw core::EValidationError(QStringLiteral("Nenhum boleto foi informado para a impressão."));
    for (const TTituloBoleto& titulo : boleto.titulos)
        documento.paginas.push_back(DadosDoTitulo(boleto, titulo, softwareHouse));
    return documento;
}

// Takes the common base of QPdfWriter and QPrinter, which lets the PDF and the preview share the
// same drawing code.
void PintarPaginas(QPagedPaintDevice& dispositivo, const TDocumento& documento, const QString& pastaLogos)
{
    QPainter painter;
    if (!painter.begin(&dispositivo))
        throw core::EFileError(QStringLiteral("Não foi possível iniciar o desenho dos boletos."));
    // Built after begin succeeds, because the constructor reads the resolution from the painter's
    // device.
    TPintor pintor(painter, documento.layout, pastaLogos);
    bool primeira = true;
    for (const TDadosBoleto& pagina : documento.paginas) {
        // Beginning the painter already opens the first page, so a new one is needed only between
        // slips; without the test the document would start with a blank page.
        if (!primeira)
            dispositivo.newPage();
        primeira = false;
        pintor.Pintar(pagina);
    }
    painter.end();
}

// With no margins the painter's origin is the corner of the paper, which is where the layout's
// coordinates start. Without this, everything would shift by the margin.
QPageLayout LayoutDaPagina(const TLayout& layout)
{
    return QPageLayout(QPageSize(QSizeF(layout.largura, layout.altura), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QByteArray GerarBytesPdf(const TDocumento& documento, const QString& pastaLogos)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the buffer it writes to is closed and its
        // bytes are returned.
        QPdfWriter escritor(&buffer);
        // Has to come before painting, since TPintor takes its scale from it. At 1200 dpi a 0.254
        // mm module is exactly 12 units, so the default bars fall on whole units in width.
        escritor.setResolution(1200);
        escritor.setPageLayout(LayoutDaPagina(documento.layout));
        escritor.setTitle(QStringLiteral("Boleto"));
        escritor.setCreator(QStringLiteral("pdv"));
        PintarPaginas(escritor, documento, pastaLogos);
    }
    buffer.close();
    return pdf;
}

// An absolute name ignores the output folder. A relative one goes into `pastaSaida`, or into the
// program folder when that is blank. The folder is not created here, so a missing one shows up as
// an error in GravarArquivo.
QString CaminhoSaida(const QString& pastaSaida, const QString& nomeArquivo, const QString& nomePadrao)
{
    const QString nome = nomeArquivo.trimmed().isEmpty() ? nomePadrao : nomeArquivo.trimmed();
    if (QFileInfo(nome).isAbsolute())
        return nome;
    const QString pasta = pastaSaida.trimmed().isEmpty() ? core::ProgramFolder() : pastaSaida.trimmed();
    return QDir(pasta).absoluteFilePath(nome);
}

// QSaveFile writes to a temporary file and replaces the target only on commit. When opening,
// writing or committing fails, the later steps are skipped and an existing file keeps its old
// contents.
void GravarArquivo(const QString& caminho, const QByteArray& conteudo)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw core::EFileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()));
}

} // namespace

TBoletoImpressora::TBoletoImpressora(const TBoleto& boleto) : m_boleto(boleto) {}

QStringList TBoletoImpressora::ImpressorasInstaladas()
{
    return TSpoolerCups::Filas();
}

// The slips and the layout are checked before the printer name, so errors in the data are reported
// first. The name is required for the preview as well, because that is the queue it prints to.
void TBoletoImpressora::Imprimir()
{
    const TDocumento documento = Preparar(m_boleto, arquivoLayout, softwareHouse);
    if (nomeImpressora.trimmed().isEmpty())
        throw core::EValidationError(QStringLiteral("A impressora de boletos não foi informada."));
    if (preVisualizar) {
        // The preview prints, when the operator asks it to, through Qt's own CUPS support
        // on the same queue; closing it prints nothing.
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setPrinterName(nomeImpressora);
        // Puts the origin at the corner of the paper instead of the printable area, in line with
        // the zero margins set next.
        impressora.setFullPage(true);
        impressora.setPageLayout(LayoutDaPagina(documento.layout));
        impressora.setDocName(QStringLiteral("Boletos"));
        QPrintPreviewDialog dialogo(&impressora);
        // The dialog emits this whenever it needs the pages, for showing them and again for
        // printing, so the handler redraws from the prepared data and keeps no state between
        // calls. Capturing locals by reference works because exec blocks until the dialog closes.
        QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo,
                         [&](QPrinter* destino) { PintarPaginas(*destino, documento, pastaLogos); });
        dialogo.exec();
        return;
    }
    // Without a preview the slips go to the queue as one PDF job, the same bytes that PDF returns.
    TSpoolerCups::Enviar(nomeImpressora, GerarBytesPdf(documento, pastaLogos), QString::fromLatin1(TSpoolerCups::kTipoPdf),
                         QStringLiteral("Boletos"));
}

// Keeps the result in memory: `pastaSaida`, `nomeArquivo` and `nomeImpressora` play no part here.
QByteArray TBoletoImpressora::PDF()
{
    return GerarBytesPdf(Preparar(m_boleto, arquivoLayout, softwareHouse), pastaLogos);
}

QString TBoletoImpressora::GerarPDF()
{
    const TDocumento documento = Preparar(m_boleto, arquivoLayout, softwareHouse);
    // The default name comes from the first slip alone, even for a batch. Without its dots and
    // spaces the digitable line is 47 digits, giving "boleto-" plus those digits; a filled
    // `nomeArquivo` replaces that name.
    QString digitos = documento.paginas.front().campos.at(QStringLiteral("linhaDigitavel"));
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const QString caminho = CaminhoSaida(pastaSaida, nomeArquivo, QStringLiteral("boleto-%1.pdf").arg(digitos));
    GravarArquivo(caminho, GerarBytesPdf(documento, pastaLogos));
    return caminho;
}

QString TBoletoImpressora::GerarHTML()
{
    // Embeds each image as a data URI, which makes the saved page a single file with no images
    // beside it.
    const QString html = HTML([](const QByteArray& png, const QString&) {
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    });
    // The default name is fixed, so a second call with the same folder replaces the earlier page.
    const QString caminho = CaminhoSaida(pastaSaida, nomeArquivo, QStringLiteral("boleto.html"));
    GravarArquivo(caminho, html.toUtf8());
    return caminho;
}

// The callback receives each PNG with a suggested name and returns the text for the src attribute,
// so the caller decides where the images live. HTML escapes that text itself; the callback must
// not do so.
QString TBoletoImpressora::HTML(const std::function<QString(const QByteArray& png, const QString& nome)>& origemImagem)
{
    const TDocumento documento = Preparar(m_boleto, arquivoLayout, softwareHouse);
    const TLayout& layout = documento.layout;

    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>Boleto</title>\n<style>\n");
    // Sets the paper to the layout's size without margins, so printing from the browser keeps the
    // same measures as the PDF.
    html += QStringLiteral("@page { size: %1 %2; margin: 0; }\n").arg(Mm(layout.largura), Mm(layout.altura));
    html += QStringLiteral("body { margin: 0; background: #fff; color: #000; }\n"
                           ".pagina { position: relative; overflow: hidden; page-break-after: always; width: %1; height: %2; }\n"
                           ".el { position: absolute; box-sizing: border-box; overflow: hidden; white-space: nowrap; }\n"
                           ".caixa { border: 0.2mm solid #000; padding: 0.3mm 0.7mm; }\n"
                           ".rotulo { %3 display: block; text-align: left; }\n"
                           ".multi { white-space: normal; }\n"
                           "img { display: block; }\n")
                .arg(Mm(layout.largura), Mm(layout.altura), EstiloFonte(layout, QStringLiteral("rotulo")));
    html += QStringLiteral("</style>\n</head>\n<body>\n");

    // One image per distinct logo and per barcode, each named once.
    std::map<QString, QString> logos;
    // Counts pages from 1 to keep the barcode names of different slips apart: codigo-barras-1.png,
    // codigo-barras-2.png.
    int numero = 0;
    for (const TDadosBoleto& pagina : documento.paginas) {
        ++numero;
        html += QStringLiteral("<div class=\"pagina\">\n");
        for (const TElemento& e : layout.elementos) {
            switch (e.tipo) {
            case TElemento::Tipo::Caixa:
            case TElemento::Tipo::Texto: {
                const QString texto = TextoDoElemento(e, pagina);
                const QString fonte = EstiloFonte(layout, e.fonte.isEmpty() ? QStringLiteral("valor") : e.fonte);
                const QString multi = texto.contains(u'\n') ? QStringLiteral(" multi") : QString();
                if (e.tipo == TElemento::Tipo::Caixa) {
                    html += QStringLiteral("<div class=\"el caixa%1\" style=\"%2\">").arg(multi, Posicao(e.x, e.y, e.largura, e.altura));
                    if (!e.rotulo.isEmpty())
                        html += QStringLiteral("<span class=\"rotulo\">%1</span>").arg(Escapar(e.rotulo));
                    // The three texts go in through one arg call, which replaces them together.
                    // With chained calls, a value containing "%2" would be taken for a placeholder
                    // and filled by the next call.
                    html += QStringLiteral("<div style=\"%1%2\">%3</div></div>\n").arg(fonte, EstiloAlinhamento(e.alinhamento), Escapar(texto));
                } else {
                    // A line height equal to the height of the box centres a single line, as
                    // TPintor does for plain texts. Text with breaks needs the normal height, or
                    // each line would be as tall as the whole box.
                    html += QStringLiteral("<div class=\"el%1\" style=\"%2%3%4line-height:%5;\">%6</div>\n")
                                .arg(multi, Posicao(e.x, e.y, e.largura, e.altura), fonte, EstiloAlinhamento(e.alinhamento),
                                     multi.isEmpty() ? Mm(e.altura) : QStringLiteral("normal"), Escapar(texto));
                }
                break;
            }
            case TElemento::Tipo::Linha: {
                // Only the straight lines a slip uses: horizontal or vertical.
                const bool horizontal = std::abs(e.altura - e.y) < std::abs(e.largura - e.x);
                // Taking the smaller coordinate lets a line be written from either end: from x 200
                // to x 10 it starts at 10 and is 190 wide.
                const double x = std::min(e.x, e.largura), y = std::min(e.y, e.altura);
                const QString borda = QStringLiteral("%1 %2 #000").arg(Mm(e.espessura), e.tracejada ? QStringLiteral("dashed") : QStringLiteral("solid"));
                // The line is one border of an element with no height or no width, since its
                // thickness and dashes come from the border style.
                html += horizontal ? QStringLiteral("<div class=\"el\" style=\"%1border-top:%2;\"></div>\n")
                                         .arg(Posicao(x, y, std::abs(e.largura - e.x), 0), borda)
                                   : QStringLiteral("<div class=\"el\" style=\"%1border-left:%2;\"></div>\n")
                                         .arg(Posicao(x, y, 0, std::abs(e.altura - e.y)), borda);
                break;
            }
            case TElemento::Tipo::Logo: {
                const QImage logo = LogoDoBanco(pastaLogos, pagina.numeroBanco);
                if (logo.isNull()) {
                    html += QStringLiteral("<div class=\"el\" style=\"%1%2line-height:%3;\">%4</div>\n")
                                .arg(Posicao(e.x, e.y, e.largura, e.altura), EstiloFonte(layout, QStringLiteral("destaque")),
                                     Mm(e.altura), Escapar(pagina.campos.at(QStringLiteral("nomeBanco"))));
                    break;
                }
                // The bank belongs to the TBoleto, so all pages share one number: the logo is
                // encoded and handed to the callback once, and later pages reuse its source text.
                auto it = logos.find(pagina.numeroBanco);
                if (it == logos.end()) {
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    logo.save(&buffer, "PNG");
                    it = logos.emplace(pagina.numeroBanco, origemImagem(png, QStringLiteral("logo-%1.png").arg(pagina.numeroBanco))).first;
                }
                html += QStringLiteral("<img class=\"el\" style=\"%1object-fit:contain;object-position:left center;\" src=\"%2\" alt=\"%3\">\n")
                            .arg(Posicao(e.x, e.y, e.largura, e.altura), it->second.toHtmlEscaped(),
                                 pagina.campos.at(QStringLiteral("nomeBanco")).toHtmlEscaped());
                break;
            }
            case TElemento::Tipo::CodigoBarras: {
                // The box must cover the quiet zones that the image contains. At x 20 with a 0.254
                // mm module it starts at 20 - 2.54 = 17.46 mm and is 425 x 0.254 = 107.95 mm wide,
                // which leaves the first bar at x 20 as in the PDF.
                int modulos = 2 * kZonaQuieta;
                for (int largura : ElementosItf(pagina.codigoBarras))
                    modulos += largura;
                const QString src = origemImagem(PngCodigoBarras(pagina.codigoBarras, e.modulo, e.altura),
                                                 QStringLiteral("codigo-barras-%1.png").arg(numero));
                html += QStringLiteral("<img class=\"el\" style=\"%1\" src=\"%2\" alt=\"%3\">\n")
                            .arg(Posicao(e.x - kZonaQuieta * e.modulo, e.y, modulos * e.modulo, e.altura), src.toHtmlEscaped(),
                                 pagina.codigoBarras);
                break;
            }
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

} // namespace platform
