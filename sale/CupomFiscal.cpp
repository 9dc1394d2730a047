/*
 * Formats the events of a sale into text lines and paints them quickly. The writing methods bring
 * amounts to the cent with Centavos, build the text and hand it to Adicionar, which appends it and
 * notifies the insertion handler; Concluir then selects the last line so the view follows.
 * Cabecalho starts a receipt by clearing the list and both running totals, so it comes before the
 * items; Item adds to the quantity that Rodape prints, and LinhaValor to the free total. Painting
 * is separate: the delegate keeps laid-out texts and painted rows, and drops them when the font or
 * surroundings they were made with change.
 */
#include "sale/CupomFiscal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>

#include <optional>

#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/NumberText.h"
#include "core/ZvFunc.h"

namespace sale {

namespace {

QString Tracos(int n = TCupomFiscal::kColunas)
{
    return QString(n, u'-');
}

bool EmBranco(const QString& texto)
{
    return core::Trim(texto).isEmpty();
}

// Characters first..first+count-1 (counting from 1), empty past the end.
QString Trecho(const QString& texto, int primeiro, int quantos)
{
    // Guards a start past the end; a piece that only begins inside the text is simply shorter.
    // With "ABCDE", start 4 and length 3 the result is "DE".
    if (primeiro > texto.size())
        return QString();
    return texto.mid(primeiro - 1, quantos);
}

// The style lays a row's text out afresh at every paint, and a new line repaints the whole
// visible receipt. The rows are one-line plain texts in one font: each keeps its laid-out
// glyphs and only the background goes through the style. A row that does not fit (the style
// would elide it), is aligned otherwise or is selected takes the style's path.
class DelegateLinhaCupom : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Tries the cheapest way first: copy a kept row, else draw the kept glyphs over the style's
    // background, else leave the whole row to the style. The three must look alike, since
    // neighbouring rows can take different ways in the same repaint.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        // Text, font, alignment and background brush are filled in from the index here, so the
        // checks below are meaningless before this call.
        initStyleOption(&opt, index);
        // The selected row (one a paint) also takes the style's path: its text on the highlight
        // would not match the style's to the pixel.
        if (opt.text.isEmpty() || !opt.icon.isNull() || (opt.features & QStyleOptionViewItem::HasCheckIndicator) ||
            (opt.state & (QStyle::State_Selected | QStyle::State_HasFocus)) ||
            opt.displayAlignment != (Qt::AlignLeft | Qt::AlignVCenter) || opt.textElideMode != Qt::ElideRight ||
            opt.text.contains(u'\n')) {
            // Gets the untouched option, because the base class fills in its own copy from the
            // index.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Must run before the lookup in m_linhas: it also clears rows painted under other
        // conditions, which would otherwise be copied with a stale colour, size or font.
        const std::optional<QColor> fundo = FundoSolido(painter, opt);
        if (fundo) {
            // No need to measure the text again: a row is kept only after its text was found to
            // fit, and a change of row size or font empties the cache.
            if (const QPixmap* linha = m_linhas.object(opt.text)) {
                painter->drawPixmap(opt.rect.topLeft(), *linha);
                return;
            }
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The same side margin the style leaves around an item's text; another value would shift
        // these rows against the ones the style draws.
        const int margem = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = opt.rect.adjusted(margem, 0, -margem, 0);
        const QStaticText texto = Texto(opt.text, opt.font);
        if (texto.size().width() > area.width()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The text is saved as the cache key before being cleared. With an empty text the style
        // draws the background alone, and Desenhar puts the glyphs on top; left in place, the text
        // would be drawn twice.
        const QString chave = opt.text;
        opt.text.clear();
        if (!fundo) {
            Desenhar(painter, opt, texto, area, style);
            return;
        }
        const qreal dpr = painter->device()->devicePixelRatio();
        // The pixmap is sized in device pixels and then told its ratio, so painting inside it
        // still uses logical coordinates and stays sharp. At a ratio of 1.5 a row of 300 x 14
        // takes 450 x 21 pixels.
        auto* linha = new QPixmap((QSizeF(opt.rect.size()) * dpr).toSize());
        linha->setDevicePixelRatio(dpr);
        linha->fill(*fundo);
        {
            // The inner scope ends this painter before the pixmap is drawn on the screen.
            QPainter p(linha);
            // Inside the pixmap the row starts at 0,0, so the row and its text area move by the
            // same offset: for a row at y 70, a text area at (3, 70) becomes (3, 0).
            QStyleOptionViewItem naOrigem = opt;
            naOrigem.rect.moveTo(0, 0);
            Desenhar(&p, naOrigem, texto, area.translated(-opt.rect.topLeft()), style);
        }
        // Drawn before it is inserted: the cache takes ownership and deletes at once an object
        // whose cost exceeds its limit, after which the pointer would dangle. The cost is counted
        // as 4 bytes a pixel.
        painter->drawPixmap(opt.rect.topLeft(), *linha);
        m_linhas.insert(chave, linha, static_cast<qsizetype>(linha->width()) * linha->height() * 4);
    }

private:
    // Shared by direct drawing and by the kept pixmaps, so both give the same row. Expects
    // opt.text to be empty already; the painter's font, pen and clip are restored on the way out.
    static void Desenhar(QPainter* painter, const QStyleOptionViewItem& opt, const QStaticText& texto,
                         const QRect& area, QStyle* style)
    {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QPalette::ColorGroup grupo = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(grupo, QPalette::Text));
        painter->setClipRect(opt.rect, Qt::IntersectClip);
        const qreal y = area.top() + (area.height() - texto.size().height()) / 2.0;
        painter->drawStaticText(QPointF(area.left(), y), texto);
        painter->restore();
    }

    // A new line moves every visible row, and the view paints them all again. A plain row (no
    // background of its own) on the view's solid background is kept painted and copied. The
    // colour of that background, or nothing when rows cannot be kept; the rows kept go when
    // anything they were painted with changes.
    std::optional<QColor> FundoSolido(QPainter* painter, const QStyleOptionViewItem& opt) const
    {
        const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
        // A row with its own or an alternate background cannot be kept, because the cache key is
        // the text alone and two rows with equal text could need different backgrounds.
        if (!view || (opt.features & QStyleOptionViewItem::Alternate) || opt.backgroundBrush.style() != Qt::NoBrush ||
            !view->viewport()->autoFillBackground() || painter->device() == nullptr)
            return std::nullopt;
        const QBrush fundo = view->viewport()->palette().brush(view->viewport()->backgroundRole());
        if (fundo.style() != Qt::SolidPattern || !fundo.isOpaque())
            return std::nullopt;
        // Everything besides the text that shapes a painted row. Something new that affects the
        // look must be added here too, or old rows would go on being shown after it changes.
        const Ambiente ambiente{opt.rect.size(),
                                painter->device()->devicePixelRatio(),
                                fundo.color(),
                                opt.palette.color(opt.palette.currentColorGroup(), QPalette::Text),
                                opt.state,
                                opt.font,
                                view->style()};
        if (!(ambiente == m_ambiente)) {
            m_linhas.clear();
            m_ambiente = ambiente;
        }
        return fundo.color();
    }

    // Compared member by member; the style counts by its address only and is not accessed through
    // this pointer.
    struct Ambiente
    {
        QSize tamanho;
        qreal dpr = 0;
        QColor fundo, tinta;
        QStyle::State estado;
        QFont fonte;
        const QStyle* estilo = nullptr;
        bool operator==(const Ambiente&) const = default;
    };

    // Returns a copy rather than a pointer into the cache, since a later insert may evict the
    // entry. The copy is cheap, as QStaticText shares its data.
    QStaticText Texto(const QString& linha, const QFont& fonte) const
    {
        // Prepared glyphs belong to one font, so a font change discards them all.
        if (fonte != m_fonte) {
            m_textos.clear();
            m_fonte = fonte;
        }
        if (const QStaticText* t = m_textos.object(linha))
            return *t;
        auto* t = new QStaticText(linha);
        t->setTextFormat(Qt::PlainText);
        t->setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the text out now, with the font it will be drawn in, so that size() is right when
        // paint checks whether the row fits.
        t->prepare(QTransform(), fonte);
        const QStaticText copia = *t;
        m_textos.insert(linha, t);
        return copia;
    }

    // The caches are mutable because paint is const in Qt's interface.
    mutable QFont m_fonte;
    // Least recently painted go first: a long sale moves through them without ever
    // dropping the visible ones at once.
    mutable QCache<QString, QStaticText> m_textos{2048};
    mutable Ambiente m_ambiente;
    mutable QCache<QString, QPixmap> m_linhas{8 * 1024 * 1024}; // bytes
};

} // namespace

TCupomFiscal::TCupomFiscal(QWidget* parent)
    : QListWidget(parent)
{
    // Courier New where installed, else its metric twin Liberation Mono, which the project
    // installs: the 48 columns never depend on what else a station happens to have.
    QFont fonte;
    fonte.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    fonte.setPointSize(8);
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    // QFontInfo tells which font was really matched, not the one requested; without a fixed pitch
    // the padded columns would not line up.
    if (!QFontInfo(fonte).fixedPitch()) {
        QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixa.setPointSize(8);
        fonte = fixa;
    }
    setFont(fonte);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row for all of them, which holds while every line is a single line
    // in the same font.
    setUniformItemSizes(true);
    // The view does not take ownership of a delegate; the parent given here is what deletes it.
    setItemDelegate(new DelegateLinhaCupom(this));
}

core::Extended TCupomFiscal::Centavos(core::Extended valor) const
{
    return m_truncar ? core::TruncTo(valor, -2) : core::RoundABNT(valor, 2);
}

// Splits the first section of the picture into prefix, mask and suffix, writes the number with the
// mask's maximum decimals, then drops optional zeros. "##0.000" turns 1.5 into "1,500"; "#,##0.##"
// turns 1234.5 into "1.234,5".
QString TCupomFiscal::FormatarQuantidade(const QString& formato, core::Extended valor)
{
    const auto& fs = core::FormatSettings::ptBR();
    static const QRegularExpression kMascara(QStringLiteral("[#0.,]"));
    static const QRegularExpression kAlgarismo(QStringLiteral("[1-9]"));
    QString secao = formato.section(u';', 0, 0);
    const qsizetype primeiro = secao.indexOf(kMascara);
    // A picture without any mask character comes back as it is, without the value.
    if (primeiro < 0)
        return secao;
    qsizetype ultimo = primeiro;
    for (qsizetype i = primeiro; i < secao.size(); ++i) {
        if (QStringView(u"#0.,").contains(secao.at(i)))
            ultimo = i;
    }
    const QString prefixo = secao.left(primeiro);
    const QString sufixo = secao.mid(ultimo + 1);
    const QString mascara = secao.mid(primeiro, ultimo - primeiro + 1);

    const qsizetype ponto = mascara.indexOf(u'.');
    const QString inteira = ponto < 0 ? mascara : mascara.left(ponto);
    const QString fracao = ponto < 0 ? QString() : mascara.mid(ponto + 1);
    const int minInteiros = int(inteira.count(u'0'));
    const bool agrupar = inteira.contains(u',');
    const int minDecimais = int(fracao.count(u'0'));
    const int maxDecimais = minDecimais + int(fracao.count(u'#'));

    const bool negativo = valor < 0;
    QString texto = core::NumberText::fixed(negativo ? -valor : valor, maxDecimais, u'.');
    QString parteInteira = texto.section(u'.', 0, 0);
    QString parteFracao = texto.section(u'.', 1, 1);
    while (parteFracao.size() > minDecimais && parteFracao.endsWith(u'0'))
        parteFracao.chop(1);
    // With no '0' before the point a lone zero is left out: 0.5 in "#.##" gives ",5".
    if (parteInteira == QStringLiteral("0") && minInteiros == 0)
        parteInteira.clear();
    while (parteInteira.size() < minInteiros)
        parteInteira.prepend(u'0');
    if (agrupar) {
        // Goes from right to left so that an insertion does not move the positions still to come:
        // 1234567 becomes 1234.567, then 1.234.567.
        for (qsizetype i = parteInteira.size() - 3; i > 0; i -= 3)
            parteInteira.insert(i, fs.thousandSeparator);
    }
    QString numero = parteInteira;
    if (!parteFracao.isEmpty())
        numero += fs.decimalSeparator + parteFracao;
    // Judged on the rounded digits, so -0.0004 in "##0.000" shows "0,000" without a minus sign.
    const bool zero = !(QString(parteInteira + parteFracao).contains(kAlgarismo));
    return prefixo + (negativo && !zero ? QStringLiteral("-") : QString()) + numero + sufixo;
}

void TCupomFiscal::Adicionar(const QString& linha)
{
    addItem(linha);
    // Called once the line is in the list, so the handler can read it by the index it receives.
    // The last line is not selected yet at that point.
    if (m_onInsertion)
        m_onInsertion(this, count() - 1);
}

void TCupomFiscal::Concluir()
{
    // Selecting the last row scrolls to it: the view moves the visible rows and paints only
    // the new ones and the selection's change.
    SelecionarUltima();
}

QString TCupomFiscal::LinhaMonetaria(const QString& texto, core::Extended valor) const
{
    // 30 columns of text, padded or cut, and 18 for the amount make up the 48 of a line.
    return core::Format(QStringLiteral("%-30.30s%18.2m"), texto, Centavos(valor));
}

void TCupomFiscal::DescontoSubtotal(core::Extended valor)
{
    const core::Extended v = Centavos(valor);
    Adicionar(LinhaMonetaria(QStringLiteral("DESCONTO SUBTOTAL:"), v));
    Concluir();
}

void TCupomFiscal::AcrescimoSubtotal(core::Extended valor)
{
    const core::Extended v = Centavos(valor);
    Adicionar(LinhaMonetaria(QStringLiteral("ACRESCIMO SUBTOTAL:"), v));
    Concluir();
}

void TCupomFiscal::Totalizar(core::Extended total, core::Extended descontoItens, core::Extended percDescontoItens,
                             core::Extended totalBruto)
{
    Adicionar(core::Format(QStringLiteral("%30s%18s"), QString(), Tracos(18)));
    Adicionar(LinhaMonetaria(QStringLiteral("VALOR TOTAL BRUTO"), totalBruto));
    // The percentage is rounded whatever Truncar says; the setting governs amounts only.
    Adicionar(core::Format(QStringLiteral("%-30.30s%18.2f"), QStringLiteral("PERC. DESC. ITENS"),
                           core::RoundABNT(percDescontoItens, 2)));
    Adicionar(LinhaMonetaria(QStringLiteral("VALOR DESC. ITENS"), descontoItens));
    Adicionar(LinhaMonetaria(QStringLiteral("SUB TOTAL"), total));
    Concluir();
}

void TCupomFiscal::LinhaValor(const QString& texto, core::Extended valor)
{
    const core::Extended v = Centavos(valor);
    // Adds the amount already brought to the cent, so the total equals the sum of the lines shown.
    // Unlike its neighbours, this method leaves the selection where it is and only asks for a
    // repaint.
    m_totalLivre += v;
    Adicionar(LinhaMonetaria(texto, v));
    viewport()->update();
}

void TCupomFiscal::Texto(const QString& texto)
{
    Adicionar(texto);
    Concluir();
}

void TCupomFiscal::Textos(const QStringList& linhas)
{
    for (const QString& linha : linhas)
        Adicionar(linha);
    Concluir();
}

void TCupomFiscal::ItemCancelado(int numero, core::Extended percDesconto, core::Extended quantidade,
                                 core::Extended precoUnitario)
{
    Adicionar(QStringLiteral("ITEM CANCELADO"));
    // Gross, discount and difference are each brought to the cent, in this order. When truncating,
    // 1.255 at 10.00 gives 12.55; 10% of it is 1.255, cut to 1.25, and the line shows 11.30.
    const core::Extended bruto = Centavos(precoUnitario * quantidade);
    const core::Extended desconto = Centavos(percDesconto * bruto / 100);
    const QString valor = core::Format(QStringLiteral("=%m"), Centavos(bruto - desconto));
    Adicionar(core::Format(QStringLiteral("%.3d"), numero) + QString(28, u' ') + valor.rightJustified(12, u' '));
    Concluir();
}

void TCupomFiscal::Rodape(const QString& operador, bool comQuantidade)
{
    Adicionar(QString());
    if (comQuantidade)
        Adicionar(QStringLiteral("QTD. TOTAL: ") + FormatarQuantidade(m_qtdNumberFormat, m_qtdeTotal));
    Adicionar(Tracos());
    Adicionar(QStringLiteral("OPERADOR: ") + operador);
    Adicionar(QString());
    Adicionar(Tracos());
    Adicionar(QString());
    Concluir();
}

void TCupomFiscal::Item(int numero, const QString& codigo, core::Extended quantidade, core::Extended precoUnitario,
                        const QString& unidade, const QString& descricao)
{
    // Multiplies the full unit price and cuts afterwards, so the line may differ from the printed
    // price times the quantity. When truncating, 2 x 2.999 gives 5.99 although the price is shown
    // as 2.99.
    const core::Extended valorLinha = Centavos(precoUnitario * quantidade);
    m_qtdeTotal += quantidade;
    const QString texto = core::zvfunc::RemoveAccents(descricao);
    // An item takes two lines of 48 columns: 3+1+14+1+29 here and 15+1+8+1+2+1+9+1+10 below. The
    // description runs on from character 30 and is cut after 44; changing a width means changing
    // the headings in Cabecalho too.
    Adicionar(core::Format(QStringLiteral("%.3d %s %s"), numero, core::zvfunc::AlignLeft(codigo, 14),
                           Trecho(texto, 1, 29)));
    Adicionar(core::Format(QStringLiteral("%15.15s %8.8s %2.2s %9.2n %10.2n"), Trecho(texto, 30, 15),
                           FormatarQuantidade(m_qtdNumberFormat, quantidade), unidade, Centavos(precoUnitario),
                           valorLinha));
    Concluir();
}

void TCupomFiscal::CupomCancelado()
{
    Adicionar(QStringLiteral("             CUPOM CANCELADO"));
    Adicionar(Tracos());
    for (int i = 0; i < 3; ++i)
        Adicionar(QString());
    Adicionar(QStringLiteral("Operador:    ") + QString(30, u'_'));
    Adicionar(QString());
    Adicionar(QString());
    Adicionar(QStringLiteral("Supervisor:  ") + QString(30, u'_'));
    Adicionar(QString());
    Adicionar(QString());
    Adicionar(Tracos());
    Concluir();
}

void TCupomFiscal::VendaCancelada()
{
    Adicionar(QStringLiteral("VENDA CANCELADA"));
    Concluir();
}

void TCupomFiscal::SelecionarUltima()
{
    // An empty list has no last row to select.
    if (count() > 0)
        setCurrentRow(count() - 1);
}

void TCupomFiscal::Limpar()
{
    // The totals go together with the lines they were summed from; the truncation rule, the
    // quantity picture and the handler stay for the next receipt.
    clear();
    m_totalLivre = 0;
    m_qtdeTotal = 0;
}

void TCupomFiscal::CancelamentoDesconto(int numero)
{
    Adicionar(core::Format(QStringLiteral("CANCELAMENTO DE DESCONTO DO ITEM %.3d"), numero));
    Concluir();
}

void TCupomFiscal::DescontoUnitario(int numero, core::Extended valor)
{
    const core::Extended v = Centavos(valor);
    Adicionar(core::Format(QStringLiteral("DESCONTO UNITARIO %.2f - ITEM %.3d"), v, numero));
    Concluir();
}

void TCupomFiscal::Cabecalho(const QString& nome, const QString& cpfCnpj, const QString& endereco,
                             const core::DateTime& dataHora, const QString& observacao)
{
    Limpar();
    Adicionar(core::zvfunc::AlignCenter(QStringLiteral("***    L I S T A G E M     ***"), kColunas));
    Adicionar(QString());
    if (!EmBranco(cpfCnpj))
        Adicionar(QStringLiteral("CPF/CNPJ: ") + cpfCnpj);
    if (!EmBranco(nome))
        Adicionar(QStringLiteral("NOME: ") + nome);
    if (!EmBranco(endereco)) {
        Adicionar(QStringLiteral("END: ") + core::Trim(Trecho(endereco, 1, 48)));
        const QString resto = Trecho(endereco, 44, 48);
        if (!EmBranco(resto))
            Adicionar(core::Trim(resto));
    }
    Adicionar(QStringLiteral("DATA  : ") + core::DateTimeToStr(dataHora));
    // Takes its line even when the remark is empty, unlike the customer fields above.
    Adicionar(observacao.left(44));
    Adicionar(Tracos());
    Adicionar(QStringLiteral("IT. CODIGO         DESCRICAO"));
    Adicionar(QStringLiteral("                UN QTDE      PRECO      SUBTOTAL"));
    Adicionar(Tracos());
    Concluir();
}

QStringList TCupomFiscal::Linhas() const
{
    QStringList linhas;
    linhas.reserve(count());
    for (int i = 0; i < count(); ++i)
        linhas << item(i)->text();
    return linhas;
}

} // namespace sale
