/*
 * Paints the sale screen in one of its fixed colour themes, keeps the panel colours in step with
 * the emission and consultation modes, and checks the till before a new sale opens. AplicarTema
 * takes the pictures and colours of a theme from a table and puts them on labels found by
 * objectName, so a label absent from the tree is passed over. ModosVenda changes the shared
 * controller first and runs the form's callbacks afterwards, because the colour it hands out is
 * read back from the controller. IniciarNovaVenda finishes its till checks before the first
 * callback, so a refusal leaves the sale unopened.
 */
#include "sale/TemaVenda.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <mutex>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "salecore/ControladorVenda.h"

// Outside any namespace, as the resource initialiser requires; a static library's resources
// are not registered until someone asks.
static void RegistrarRecursosTema()
{
    Q_INIT_RESOURCE(TemaVenda);
}

namespace sale {

using namespace salecore;

namespace {

const QColor kBranco{255, 255, 255};

struct TDefTema
{
    const char* nome;
    const char* arquivo;
    QColor painel;
    QColor texto;
};

// The index is not checked here: callers pass 0 to kNumTemas - 1, as DescricaoTema does after
// TemaImplementado.
const TDefTema& Def(int numero)
{
    // The position of a row is the theme number a station configures, so changing the order would
    // change the theme of stations already set up.
    static const TDefTema defs[kNumTemas] = {
        {"Laranja", "laranja", QColor(254, 207, 112), QColor(70, 28, 0)},
        {"Verde", "verde", QColor(135, 197, 129), QColor(6, 40, 15)},
        {"Azul", "azul", QColor(100, 177, 200), QColor(6, 15, 34)},
    };
    return defs[numero];
}

QString Recurso(const char* tipo, const char* arquivo)
{
    // For example "bg" and "laranja" give ":/sale/tema/bg_laranja.png".
    return QStringLiteral(":/sale/tema/%1_%2.png").arg(QLatin1String(tipo), QLatin1String(arquivo));
}

QImage LerImagem(const QString& caminho)
{
    QImage img(caminho);
    // A missing picture is only logged; the null image goes back to the caller and the theme still
    // applies its colours.
    if (img.isNull())
        core::Logger()->Warn(QStringLiteral("Imagem do tema não encontrada: ") + caminho);
    return img;
}

// The root is tested first because findChild looks only at descendants. A root with the right name
// but another type gives null without searching further.
template <typename T = QWidget>
T* Achar(QWidget* raiz, const QString& nome)
{
    if (!raiz)
        return nullptr;
    if (raiz->objectName() == nome)
        return qobject_cast<T*>(raiz);
    return raiz->findChild<T*>(nome);
}

// Labels under raiz whose text (without blanks around it) is one of the titles.
QList<QLabel*> RotulosComTexto(QWidget* raiz, const QStringList& titulos)
{
    QList<QLabel*> achados;
    if (!raiz)
        return achados;
    // The match is on the text shown at the moment of the call, so a title rewritten at run time
    // is no longer found.
    for (QLabel* l : raiz->findChildren<QLabel*>())
        if (titulos.contains(l->text().trimmed()))
            achados.append(l);
    return achados;
}

void CopiarImagem(QWidget* raiz, const QString& nome, const QImage& img)
{
    // A null img becomes a null pixmap, which leaves the label without a picture.
    if (auto* l = Achar<QLabel>(raiz, nome))
        l->setPixmap(QPixmap::fromImage(img));
}

} // namespace

bool TemaImplementado(int numero)
{
    return numero >= 0 && numero < kNumTemas;
}

std::optional<TTemaVenda> DescricaoTema(int numero)
{
    if (!TemaImplementado(numero))
        return std::nullopt;
    // The number has been checked above, which is what makes the unchecked index of Def valid
    // here.
    const TDefTema& d = Def(numero);
    TTemaVenda t;
    t.numero = numero;
    t.nome = QString::fromLatin1(d.nome);
    t.corPainel = d.painel;
    t.corTexto = d.texto;
    t.corTitulos = kBranco;
    t.imgBG = Recurso("bg", d.arquivo);
    t.imgCompBG = Recurso("compbg", d.arquivo);
    t.imgLogo = Recurso("logo", d.arquivo);
    t.imgCompLogo = Recurso("complogo", d.arquivo);
    return t;
}

int TemaEfetivo(int configurado)
{
    // Negative numbers are as unknown as those above 2: the screen must still get colours.
    return TemaImplementado(configurado) ? configurado : 0;
}

const TImagensTema& ImagensTema(int numero)
{
    // The flag and the array live for the whole run, so the references handed out stay valid.
    // Concurrent first calls wait until one of them has loaded the pictures.
    static std::once_flag carregado;
    static TImagensTema imagens[kNumTemas];
    std::call_once(carregado, [] {
        // The resources must be registered before the first LerImagem, or the ":/sale/tema/" paths
        // would not resolve.
        RegistrarRecursosTema();
        for (int n = 0; n < kNumTemas; ++n) {
            const TTemaVenda t = *DescricaoTema(n);
            imagens[n] = {LerImagem(t.imgBG), LerImagem(t.imgCompBG), LerImagem(t.imgLogo),
                          LerImagem(t.imgCompLogo)};
        }
    });
    // A number outside the table gets the pictures of theme 0 instead of reading past the array.
    return imagens[TemaEfetivo(numero)];
}

QStringList RotulosCorTema()
{
    return {QStringLiteral("lblMainPanel"),   QStringLiteral("lblQtde"),
            QStringLiteral("lblUnidade"),     QStringLiteral("lblVrUnit"),
            QStringLiteral("lblSubtotal"),    QStringLiteral("lblTotalAPagar"),
            QStringLiteral("lblRecebido"),    QStringLiteral("lblRestante"),
            QStringLiteral("lblTrocoPara"),   QStringLiteral("lblAvisos"),
            QStringLiteral("lblVolumes"),     QStringLiteral("lblFormaPgtoPedido"),
            QStringLiteral("lblCreditoDisponivel")};
}

QStringList RotulosCorPaineis()
{
    return {QStringLiteral("lblMainPanel"),       QStringLiteral("lblSubtotal"),
            QStringLiteral("lblTotalGeral"),      QStringLiteral("lblVolumes"),
            QStringLiteral("lblQtde"),            QStringLiteral("lblUnidade"),
            QStringLiteral("lblVrUnit"),          QStringLiteral("lblTotalAPagar"),
            QStringLiteral("lblRecebido"),        QStringLiteral("lblRestante"),
            QStringLiteral("lblAvisos"),          QStringLiteral("lblVolumes"),
            QStringLiteral("lblFormaPgtoPedido"), QStringLiteral("lblTrocoPara"),
            QStringLiteral("lblCreditoDisponivel")};
}

QStringList TitulosPainelPrincipal()
{
    // These are compared with the captions of the form after trimming, so accents, points and
    // capitals must stay identical to what the labels show.
    return {QStringLiteral("Quant"),
            QStringLiteral("Un"),
            QStringLiteral("Vr. Unit."),
            QStringLiteral("Subtotal"),
            QStringLiteral("Total a pagar"),
            QStringLiteral("Valor Recebido"),
            QStringLiteral("Troco"),
            QStringLiteral("Solicitado Troco Para..."),
            QStringLiteral("Avisos"),
            QStringLiteral("Volumes"),
            QStringLiteral("Total Geral"),
            QStringLiteral("Forma de pagamento DAV/PV"),
            QStringLiteral("Crédito Disponível")};
}

QStringList RotulosPainelInferior()
{
    return {QStringLiteral("lblWaitState"), QStringLiteral("lblOperador"), QStringLiteral("lblVendedor"),
            QStringLiteral("lblDataHora"),  QStringLiteral("lblNumCaixa"), QStringLiteral("lblNumLoja")};
}

QStringList TitulosPainelInferior()
{
    return {QStringLiteral("Operador"), QStringLiteral("Vendedor"), QStringLiteral("Data / Hora"),
            QStringLiteral("NºCaixa"), QStringLiteral("Nº Loja")};
}

void SetCorFundo(QWidget* w, const QColor& cor)
{
    if (!w)
        return;
    // Works on a copy of the widget's own palette so that its other colour roles survive the
    // change.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    w->setPalette(p);
    // Without this a child widget does not paint its Window colour and the parent would show
    // through.
    w->setAutoFillBackground(true);
}

void SetCorFonte(QWidget* w, const QColor& cor)
{
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    w->setPalette(p);
}

QColor CorFundo(const QWidget* w)
{
    // A null widget gives an invalid QColor, which can be told from a real colour with isValid().
    return w ? w->palette().color(QPalette::Window) : QColor();
}

QColor CorFonte(const QWidget* w)
{
    return w ? w->palette().color(QPalette::WindowText) : QColor();
}

void AplicarCoresTema(QWidget* raiz, const QColor& corPainel, const QColor& corTexto)
{
    if (!raiz)
        return;
    // A name not found makes Achar return null, which SetCorFundo ignores, so the loop needs no
    // test of its own.
    for (const QString& nome : RotulosCorTema())
        SetCorFundo(Achar(raiz, nome), corPainel);

    QWidget* inferior = Achar(raiz, QStringLiteral("pnlInferior"));
    for (QLabel* l : RotulosComTexto(raiz, TitulosPainelPrincipal()))
        SetCorFonte(l, kBranco);
    // Inside the side panel the labels turn white whatever their text, unlike the main panel,
    // where the caption decides.
    if (QWidget* lateral = Achar(raiz, QStringLiteral("pnlLateral")))
        for (QLabel* l : lateral->findChildren<QLabel*>())
            SetCorFonte(l, kBranco);

    // The status bar names and titles are searched under pnlInferior only, so a label with the
    // same caption elsewhere keeps its colour.
    if (inferior) {
        for (const QString& nome : RotulosPainelInferior()) {
            QWidget* w = Achar(inferior, nome);
            SetCorFundo(w, corPainel);
            SetCorFonte(w, corTexto);
        }
        for (QLabel* l : RotulosComTexto(inferior, TitulosPainelInferior()))
            SetCorFonte(l, corTexto);
    }
}

bool AplicarTema(QWidget* raiz, int numero)
{
    const bool implementado = TemaImplementado(numero);
    if (implementado) {
        const TImagensTema& img = ImagensTema(numero);
        CopiarImagem(raiz, QStringLiteral("imgBackGround"), img.bg);
        CopiarImagem(raiz, QStringLiteral("imgComplementoBackGround"), img.compBG);
        CopiarImagem(raiz, QStringLiteral("imgLogo"), img.logo);
        CopiarImagem(raiz, QStringLiteral("imgComplementoLogo"), img.compLogo);
        const TTemaVenda t = *DescricaoTema(numero);
        AplicarCoresTema(raiz, t.corPainel, t.corTexto);
    }
    // Comes after the theme's pictures are in place, so the side panel repeats the new background.
    // With an unknown number it repeats the picture the form already had.
    auto* origem = Achar<QLabel>(raiz, QStringLiteral("imgComplementoBackGround"));
    auto* lateral = Achar<QLabel>(raiz, QStringLiteral("imgPainelLateral"));
    if (origem && lateral)
        lateral->setPixmap(origem->pixmap());
    return implementado;
}

void AplicarCorPaineis(QWidget* raiz, const QColor& cor)
{
    for (const QString& nome : RotulosCorPaineis())
        SetCorFundo(Achar(raiz, nome), cor);
}

TCoresPaineis CoresPaineis(const QColor& corTema)
{
    // The order follows IndiceCor: emission off, off with consultation, emission on, on with
    // consultation. With both modes on the index is 2 + 1 = 3, so the consultation colour wins
    // over the theme's.
    return {kCorEmissaoAlternativa, kCorConsulta, corTema, kCorConsulta};
}

// ---- ModosVenda ------------------------------------------------------------------------------

ModosVenda::ModosVenda(ControladorVenda& controlador)
    : m_controlador(controlador), m_cores(CoresPaineis(Def(0).painel))
{
}

void ModosVenda::SetCorTema(const QColor& cor)
{
    // Changes the stored colour without repainting; the labels take it when CorAtual is next
    // applied.
    m_cores[2] = cor;
}

QColor ModosVenda::CorAtual() const
{
    return CorPaineis(m_cores, m_controlador.ModoEmissao(), m_controlador.ModoConsulta());
}

void ModosVenda::Aplicar(const TAcoesModo& acoes, bool limparPainel) const
{
    // The controller must already hold the new modes here, since CorAtual reads them from it.
    if (acoes.aplicarCorPaineis)
        acoes.aplicarCorPaineis(CorAtual());
    if (limparPainel && acoes.limparPainel)
        acoes.limparPainel();
    if (acoes.limparDisplay)
        acoes.limparDisplay();
    if (acoes.atualizarStatus)
        acoes.atualizarStatus();
}

bool ModosVenda::SetModoConsulta(bool on, const TCondicoesModo& cond, const TAcoesModo& acoes)
{
    // Consultation can be switched only while the controller is adding items. Asking for the mode
    // already in force returns false, so the panel is not cleared for nothing.
    if (!cond.caixaAberto || cond.sessaoVencida || !cond.visivel
        || m_controlador.State() != TfrmVendaState::vsAdicionandoItem || m_controlador.ModoConsulta() == on)
        return false;
    m_controlador.SetModoConsulta(on);
    Aplicar(acoes, true);
    return true;
}

bool ModosVenda::SetModoEmissao(bool on, const TCondicoesModo& cond, const TAcoesModo& acoes)
{
    // An open sale refuses the switch, so the emission mode stays the same from the opening of a
    // sale to its end.
    if (!cond.caixaAberto || cond.caixaBloqueado || cond.sessaoVencida || cond.vendaAberta
        || !cond.permiteRomaneio || m_controlador.ModoEmissao() == on)
        return false;
    m_controlador.SetModoEmissao(on);
    // Consultation is left on every emission change, so the colour applied next is that of index 0
    // or 2.
    m_controlador.SetModoConsulta(false);
    Aplicar(acoes, true);
    return true;
}

// ---- IniciarNovaVenda --------------------------------------------------------------------------

void IniciarNovaVenda(const TCaixaNovaVenda& caixa, bool recuperando, const TPassosNovaVenda& passos,
                      const QDateTime& agora)
{
    const QString texto = QStringLiteral("*** Iniciando uma nova venda ***");
    // A rebuilt sale is told by the recovery's own lines; this one is only its detail.
    if (recuperando)
        core::Logger()->Debug(QStringLiteral("Inicialização: [Recuperação] ") + texto);
    else
        core::Logger()->Info(texto);
    const QDateTime dataHora = agora;

    // Only an open till has its date compared, and only the day counts. A missing movement date is
    // an invalid QDate, which differs from a real day, so it is refused too.
    if (caixa.caixaAberto && caixa.dataMovimento.date() != agora.date())
        throw core::EOperacaoInvalida(QStringLiteral(
            "A data do caixa não confere com a data do equipamento. Não é possível iniciar a venda."));
    // Tested before the sales block, so when both are set the operator reads who blocked the till.
    if (caixa.bloqueadoUsuario)
        throw core::EOperacaoInvalida(
            QStringLiteral("O caixa está bloqueado pelo usuário (%1). Não é possível realizar operações de "
                           "venda, desbloquei o caixa e tente novamente.")
                .arg(caixa.nomeUsuarioBloqueio));
    if (caixa.bloqueadoVenda)
        throw core::EOperacaoInvalida(QStringLiteral("O caixa está bloqueado p/ operações de venda"));

    if (passos.pararTimer2)
        passos.pararTimer2();
    TConsumidorCabecalho consumidor;
    if (passos.dadosConsumidor) {
        // The sale opens even without the consumer's data: the operator can fill it later.
        try {
            consumidor = passos.dadosConsumidor();
        } catch (const std::exception& e) {
            core::Logger()->LogException(e);
            consumidor = {};
        }
    }
    // An exception from here reaches the caller with the timer callback already run and the header
    // not yet written.
    if (passos.abrirVenda)
        passos.abrirVenda();
    if (passos.cabecalho)
        passos.cabecalho(consumidor, dataHora, QString());
}

} // namespace sale
