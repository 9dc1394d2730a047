// Themes applied to a small copy of the sale screen's widget tree, the panel colours of the
// emission and consultation modes, the two mode switches and the opening of a new sale.
#include "sale/TemaVenda.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "salecore/ControladorVenda.h"
#include "tests/CapturaLog.h"

using namespace sale;
using namespace salecore;

namespace {

// These literals are the expected panel colours of themes 0, 1 and 2. DescricaoDosTemas compares
// the theme table with them, so changing a panel colour in the table means changing it here too.
const QColor kLaranja{254, 207, 112};
const QColor kVerde{135, 197, 129};
const QColor kAzul{100, 177, 200};
const QColor kBranco{255, 255, 255};
const QColor kCinza{60, 60, 64}; // the sample's starting colour, used by no theme

// ---- A sample of the sale screen -----------------------------------------------------------

struct Amostra
{
    // Root of the sample and Qt parent, direct or indirect, of every widget made below. Pointers
    // handed out by Rotulo and Novo are therefore valid only while the Amostra lives.
    QWidget raiz;
    // Searches the whole tree, not just direct children, and returns null when no label has that
    // name. The tests dereference the result directly, so they may ask only for names that the
    // constructor creates.
    QLabel* Rotulo(const QString& nome) { return raiz.findChild<QLabel*>(nome); }

    // Lays out the main panel at the top left, the side panel at the top right, the status bar
    // across both columns below them, and the picture labels in a last row.
    Amostra()
    {
        raiz.setObjectName(QStringLiteral("frmVenda"));
        raiz.resize(520, 300);
        auto* grade = new QGridLayout(&raiz);

        auto* principal = new QWidget(&raiz);
        principal->setObjectName(QStringLiteral("pnlPrincipal"));
        auto* gp = new QGridLayout(principal);
        // Value labels that the theme and panel colour routines look up by object name. The last
        // one, lblTotalGeral, is the one the theme leaves alone but AplicarCorPaineis recolours.
        const QStringList valores = {"lblMainPanel",   "lblQtde",         "lblUnidade",        "lblVrUnit",
                                     "lblSubtotal",    "lblTotalAPagar",  "lblRecebido",       "lblRestante",
                                     "lblTrocoPara",   "lblAvisos",       "lblVolumes",        "lblFormaPgtoPedido",
                                     "lblCreditoDisponivel", "lblTotalGeral"};
        const QStringList titulos = TitulosPainelPrincipal();
        // Titles and values are paired by position only. Once the title list runs out, the text
        // falls back to one that TitulosPainelPrincipal does not hold, which gives the theme test
        // a title that must stay grey.
        for (int i = 0; i < valores.size(); ++i) {
            auto* t = Novo(principal, QStringLiteral("lblTitulo%1").arg(i),
                           i < titulos.size() ? titulos[i] : QStringLiteral("Outro título"));
            auto* v = Novo(principal, valores[i], QStringLiteral("0,00"));
            // Seven pairs go in each block of two columns. For i = 9 the row is 9 % 7 = 2 and the
            // block is 9 / 7 = 1, so the title lands in column 2 and the value in column 3. Row 7
            // stays free for lblOutro.
            gp->addWidget(t, i % 7, (i / 7) * 2);
            gp->addWidget(v, i % 7, (i / 7) * 2 + 1);
        }
        // A label that no routine names.
        gp->addWidget(Novo(principal, QStringLiteral("lblOutro"), QStringLiteral("Código")), 7, 0);
        grade->addWidget(principal, 0, 0);

        auto* lateral = new QWidget(&raiz);
        lateral->setObjectName(QStringLiteral("pnlLateral"));
        auto* vl = new QVBoxLayout(lateral);
        vl->addWidget(Novo(lateral, QStringLiteral("imgPainelLateral"), {}));
        // The text is the name without its "lbl" prefix, so lblLegendaF2 shows "LegendaF2". The
        // side panel labels are expected to be coloured whatever they say, unlike the titles of
        // the main panel, which are matched by text.
        for (const char* n : {"lblLegendaF2", "lblLegendaF3", "lblVersao", "lblInfoMFe"})
            vl->addWidget(Novo(lateral, QString::fromLatin1(n), QString::fromLatin1(n).mid(3)));
        grade->addWidget(lateral, 0, 1);

        auto* inferior = new QWidget(&raiz);
        inferior->setObjectName(QStringLiteral("pnlInferior"));
        auto* hl = new QGridLayout(inferior);
        const QStringList rotulos = RotulosPainelInferior();
        // Read with the same index as RotulosPainelInferior, so it needs an entry for each name
        // there. The empty first entry creates no title, which is why the title names start at
        // lblTituloInf1 and the theme test counts from 1 to 5.
        const QStringList titulosInf = {QString(), "Operador", "Vendedor", "Data / Hora", "NºCaixa", "Nº Loja"};
        for (int i = 0; i < rotulos.size(); ++i) {
            if (!titulosInf[i].isEmpty())
                hl->addWidget(Novo(inferior, QStringLiteral("lblTituloInf%1").arg(i), titulosInf[i]), 0, i);
            hl->addWidget(Novo(inferior, rotulos[i], QStringLiteral("x")), 1, i);
        }
        grade->addWidget(inferior, 1, 0, 1, 2);

        // The layout already holds three panels, so count() % 2 gives columns 1, 0, 1, 0 and the
        // labels overlap in pairs. That does not matter here, because the tests read the pictures
        // of these labels and not their positions.
        for (const char* n : {"imgBackGround", "imgComplementoBackGround", "imgLogo", "imgComplementoLogo"})
            grade->addWidget(Novo(&raiz, QString::fromLatin1(n), {}), 2, grade->count() % 2);
    }

    // Each label starts grey on grey. As no theme uses that grey, a label still showing kCinza was
    // not touched, and the tests rely on this to check what a routine must leave alone.
    QLabel* Novo(QWidget* pai, const QString& nome, const QString& texto)
    {
        auto* l = new QLabel(texto, pai);
        l->setObjectName(nome);
        SetCorFundo(l, kCinza);
        SetCorFonte(l, kCinza);
        return l;
    }

    // Name -> (background, font) of every label.
    QMap<QString, std::pair<QColor, QColor>> Cores()
    {
        // Returns a copy, so a snapshot taken before a call can be compared with one taken after
        // it. Labels are keyed by object name: two with the same name would collapse into one
        // entry, so names in the sample must be unique.
        QMap<QString, std::pair<QColor, QColor>> m;
        for (QLabel* l : raiz.findChildren<QLabel*>())
            m[l->objectName()] = {CorFundo(l), CorFonte(l)};
        return m;
    }
};

// ---- Theme descriptions and pictures ----------------------------------------------------------

TEST(TemaVenda, DescricaoDosTemas)
{
    struct Caso
    {
        int numero;
        QString nome;
        QColor painel;
        QColor texto;
        QString arquivo;
    };
    // The last column is the suffix shared by the theme's four picture files; for theme 1, "verde"
    // gives bg_verde.png, compbg_verde.png, logo_verde.png and complogo_verde.png.
    const Caso casos[] = {
        {0, "Laranja", kLaranja, QColor(70, 28, 0), "laranja"},
        {1, "Verde", kVerde, QColor(6, 40, 15), "verde"},
        {2, "Azul", kAzul, QColor(6, 15, 34), "azul"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        const auto t = DescricaoTema(c.numero);
        // Fatal on purpose of the lines below, which dereference the optional; an empty one must
        // end the test here.
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->numero, c.numero);
        EXPECT_EQ(t->nome, c.nome);
        EXPECT_EQ(t->corPainel, c.painel);
        EXPECT_EQ(t->corTexto, c.texto);
        EXPECT_EQ(t->corTitulos, kBranco);
        EXPECT_EQ(t->imgBG, ":/sale/tema/bg_" + c.arquivo + ".png");
        EXPECT_EQ(t->imgCompBG, ":/sale/tema/compbg_" + c.arquivo + ".png");
        EXPECT_EQ(t->imgLogo, ":/sale/tema/logo_" + c.arquivo + ".png");
        EXPECT_EQ(t->imgCompLogo, ":/sale/tema/complogo_" + c.arquivo + ".png");
        EXPECT_TRUE(TemaImplementado(c.numero));
        EXPECT_EQ(TemaEfetivo(c.numero), c.numero);
    }
    // Numbers on both sides of the valid range. They have no description, yet TemaEfetivo turns
    // them into theme 0, so its result can always be described for these inputs.
    for (int n : {-1, 3, 4, 99}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(DescricaoTema(n).has_value());
        EXPECT_FALSE(TemaImplementado(n));
        EXPECT_EQ(TemaEfetivo(n), 0);
    }
}

TEST(TemaVenda, ImagensDeCadaTemaVemDosRecursos)
{
    for (int n = 0; n < kNumTemas; ++n) {
        SCOPED_TRACE(n);
        const TImagensTema& img = ImagensTema(n);
        // A picture missing from the resources loads as a null image. Checking all four first
        // keeps the pixel reads below from working on an empty image.
        for (const QImage* i : {&img.bg, &img.compBG, &img.logo, &img.compLogo})
            ASSERT_FALSE(i->isNull());
        // The background ends in the theme's own panel colour: the right picture per theme.
        const QColor painel = DescricaoTema(n)->corPainel;
        // Bottom left pixel of the background, then the top left one of its complement. rgb()
        // reports full opacity, so only red, green and blue take part in the comparison.
        EXPECT_EQ(img.bg.pixelColor(0, img.bg.height() - 1).rgb(), painel.rgb());
        EXPECT_EQ(img.compBG.pixelColor(0, 0).rgb(), painel.rgb());
        // The small logo's disc is drawn in the text colour.
        EXPECT_EQ(img.compLogo.pixelColor(16, 16).rgb(), DescricaoTema(n)->corTexto.rgb());
    }
    // Kept for the run: the same pictures on every call.
    EXPECT_EQ(&ImagensTema(1), &ImagensTema(1));
}

// ---- Panel colours ----------------------------------------------------------------------------

TEST(TemaVenda, CorDosPaineisPorModo)
{
    struct Caso
    {
        bool emissao;
        bool consulta;
        int indice;
        QColor cor; // with the blue theme
    };
    const Caso casos[] = {
        {false, false, 0, QColor(128, 215, 123)},
        {false, true, 1, QColor(255, 113, 113)},
        {true, false, 2, kAzul},
        {true, true, 3, QColor(255, 113, 113)},
    };
    // The argument reaches only the entry for emission without consultation, index 2. The other
    // colours are fixed, so the blue theme shows up in one row of the table.
    const TCoresPaineis cores = CoresPaineis(kAzul);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.indice);
        // Emission counts 2 and consultation counts 1: false and true give 1, true and true give
        // 3. Indexes 1 and 3 hold the same colour, so consultation decides the colour whatever the
        // emission mode is.
        EXPECT_EQ(IndiceCor(c.emissao, c.consulta), c.indice);
        EXPECT_EQ(CorPaineis(cores, c.emissao, c.consulta), c.cor);
    }
}

// ---- Applying a theme ----------------------------------------------------------------------------

TEST(TemaVenda, AplicarTemaColoreOsRotulosPeloNome)
{
    for (int n = 0; n < kNumTemas; ++n) {
        SCOPED_TRACE(n);
        // A fresh sample for each theme, so that colours left by the previous one cannot pass for
        // the work of this one.
        Amostra a;
        const TTemaVenda t = *DescricaoTema(n);
        ASSERT_TRUE(AplicarTema(&a.raiz, n));
        // The map is const, so looking up a name that is absent yields a pair of invalid colours
        // instead of adding an entry. A name listed by the theme but missing from the sample
        // therefore fails the comparison.
        const auto cores = a.Cores();

        for (const QString& nome : RotulosCorTema()) {
            SCOPED_TRACE(nome.toStdString());
            EXPECT_EQ(cores[nome].first, t.corPainel);
            EXPECT_EQ(cores[nome].second, kCinza); // only the background
        }
        // The value label outside the theme list and an unnamed one keep their colours.
        EXPECT_EQ(cores[QStringLiteral("lblTotalGeral")].first, kCinza);
        EXPECT_EQ(cores[QStringLiteral("lblOutro")], std::make_pair(kCinza, kCinza));

        // Titles of the main panel in white, by their text; the last one has no listed text.
        for (QLabel* l : a.raiz.findChild<QWidget*>(QStringLiteral("pnlPrincipal"))->findChildren<QLabel*>()) {
            // The search covers pnlPrincipal alone, so the status bar titles, which share this
            // prefix, are not met here. Value labels and lblOutro are skipped.
            if (!l->objectName().startsWith(QStringLiteral("lblTitulo")))
                continue;
            SCOPED_TRACE(l->text().toStdString());
            // The expected colour depends on the text, not on the object name. Rewording a title
            // on the screen without updating TitulosPainelPrincipal would leave it uncoloured.
            EXPECT_EQ(CorFonte(l), TitulosPainelPrincipal().contains(l->text()) ? kBranco : kCinza);
            EXPECT_EQ(CorFundo(l), kCinza);
        }
        // The whole key legend of the side panel, version and MF-e labels in white.
        for (const char* nome : {"lblLegendaF2", "lblLegendaF3", "lblVersao", "lblInfoMFe"})
            EXPECT_EQ(cores[QString::fromLatin1(nome)].second, kBranco) << nome;

        // Status bar: values in panel and text colour, titles in the text colour.
        for (const QString& nome : RotulosPainelInferior()) {
            SCOPED_TRACE(nome.toStdString());
            EXPECT_EQ(cores[nome], std::make_pair(t.corPainel, t.corTexto));
        }
        for (int i = 1; i <= 5; ++i) {
            const auto& c = cores[QStringLiteral("lblTituloInf%1").arg(i)];
            EXPECT_EQ(c, std::make_pair(kCinza, t.corTexto)) << i;
        }

        // Pictures of the theme, and the side panel takes the complement background.
        const TImagensTema& img = ImagensTema(n);
        // QImage equality also compares the pixel format, and a trip through QPixmap may change
        // it. The expected picture is first converted to the format that came back.
        EXPECT_EQ(a.Rotulo(QStringLiteral("imgBackGround"))->pixmap().toImage(), img.bg.convertToFormat(
                      a.Rotulo(QStringLiteral("imgBackGround"))->pixmap().toImage().format()));
        EXPECT_EQ(a.Rotulo(QStringLiteral("imgLogo"))->pixmap().size(), img.logo.size());
        EXPECT_EQ(a.Rotulo(QStringLiteral("imgComplementoLogo"))->pixmap().size(), img.compLogo.size());
        const QImage comp = a.Rotulo(QStringLiteral("imgComplementoBackGround"))->pixmap().toImage();
        EXPECT_EQ(comp.size(), img.compBG.size());
        // Both images come from pixmaps, so no conversion is needed. The copy has to happen after
        // the complement background is set, or the side panel would keep the earlier picture.
        EXPECT_EQ(a.Rotulo(QStringLiteral("imgPainelLateral"))->pixmap().toImage(), comp);
    }
}

TEST(TemaVenda, TemaDesconhecidoSoCopiaOPainelLateral)
{
    for (int n : {-1, 3, 7}) {
        SCOPED_TRACE(n);
        Amostra a;
        // Gives the complement label a picture before the call. Without one, the copy to the side
        // panel could not be told from nothing having happened.
        const QPixmap anterior = QPixmap::fromImage(ImagensTema(2).compBG);
        a.Rotulo(QStringLiteral("imgComplementoBackGround"))->setPixmap(anterior);
        const auto antes = a.Cores();
        // False means that no theme was applied: colours and logo stay as they were. The side
        // panel is still refreshed from whatever the complement label holds.
        EXPECT_FALSE(AplicarTema(&a.raiz, n));
        EXPECT_EQ(a.Cores(), antes);
        EXPECT_TRUE(a.Rotulo(QStringLiteral("imgLogo"))->pixmap().isNull());
        EXPECT_EQ(a.Rotulo(QStringLiteral("imgPainelLateral"))->pixmap().toImage(), anterior.toImage());
    }
}

TEST(TemaVenda, CorDosPaineisMudaSoOsRotulosDeValor)
{
    Amostra a;
    // The green theme goes on first so that the labels have mixed colours. The comparison can then
    // show both which backgrounds change and that the fonts set by the theme survive.
    AplicarTema(&a.raiz, 1);
    const auto antes = a.Cores();
    AplicarCorPaineis(&a.raiz, kCorConsulta);
    const auto depois = a.Cores();
    const QStringList nomes = RotulosCorPaineis();
    // The list names lblVolumes twice. The repetition is harmless, since the second pass sets the
    // same colour, but code that takes the list's size as a number of labels would be one too
    // high.
    EXPECT_EQ(nomes.count(QStringLiteral("lblVolumes")), 2);
    for (auto it = depois.begin(); it != depois.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Checks every label in the sample: listed ones get the new background and keep their font
        // colour, the others keep both.
        if (nomes.contains(it.key()))
            EXPECT_EQ(it.value(), std::make_pair(kCorConsulta, antes[it.key()].second));
        else
            EXPECT_EQ(it.value(), antes[it.key()]);
    }
    EXPECT_EQ(depois[QStringLiteral("lblTotalGeral")].first, kCorConsulta);
    // A status bar value, so it has the theme's panel colour but does not follow the mode: it
    // stays green while the main panel shows the consultation colour.
    EXPECT_EQ(depois[QStringLiteral("lblWaitState")].first, kVerde);
}

// Renders each theme over the sample; the painted pixels carry the colours read back.
TEST(TemaVenda, RenderDosTemas)
{
    // PDV_RENDER_DIR must be a string literal, because it is joined to the file name at compile
    // time below. mkpath also succeeds when the directory already exists.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(PDV_RENDER_DIR)));
    for (int n = 0; n < kNumTemas; ++n) {
        SCOPED_TRACE(n);
        Amostra a;
        AplicarTema(&a.raiz, n);
        a.raiz.show();
        const QImage tela = a.raiz.grab().toImage();
        a.raiz.hide();
        EXPECT_TRUE(tela.save(QStringLiteral(PDV_RENDER_DIR "/tema_venda_%1.png").arg(n)));
        QLabel* l = a.Rotulo(QStringLiteral("lblMainPanel"));
        // One pixel in from the label's top left corner, where the background is expected and not
        // the text, converted to the root's coordinates because the picture is of the root.
        const QPoint canto = l->mapTo(&a.raiz, QPoint(1, 1));
        // The grabbed image is in device pixels while mapTo gives logical ones. With a ratio of 2,
        // the point (10, 12) is read at (20, 24).
        EXPECT_EQ(tela.pixelColor(canto * tela.devicePixelRatio()).rgb(), DescricaoTema(n)->corPainel.rgb());
    }
}

// ---- The mode switches --------------------------------------------------------------------------

struct Registro
{
    // Names of the actions in the order they ran, so one comparison checks which ran, how often
    // and in what order.
    QStringList passos;
    QColor cor;
    TAcoesModo Acoes()
    {
        // The callbacks keep a pointer to this object, so a Registro must stay in place and
        // outlive the calls made with them. Their position matters: colour, panel, display,
        // status.
        return {[this](const QColor& c) { cor = c; passos << "cor"; }, [this] { passos << "painel"; },
                [this] { passos << "display"; }, [this] { passos << "status"; }};
    }
};

// Conditions under which both switches are accepted; the flags not set here keep their defaults.
// Each case then spoils one of them, so a refusal has a single cause.
TCondicoesModo Livre()
{
    TCondicoesModo c;
    c.caixaAberto = true;
    c.permiteRomaneio = true;
    return c;
}

TEST(TemaVenda, ModoEmissaoRecusadoSemMudarNada)
{
    struct Caso
    {
        const char* nome;
        std::function<void(TCondicoesModo&)> muda;
        bool valor;
    };
    // Emission starts on, so asking for false is a real change and only the spoiled condition can
    // refuse it. The last case leaves the conditions good and asks for the value already set.
    const Caso casos[] = {
        {"venda aberta", [](TCondicoesModo& c) { c.vendaAberta = true; }, false},
        {"caixa bloqueado", [](TCondicoesModo& c) { c.caixaBloqueado = true; }, false},
        {"sessao vencida", [](TCondicoesModo& c) { c.sessaoVencida = true; }, false},
        {"sem romaneio", [](TCondicoesModo& c) { c.permiteRomaneio = false; }, false},
        {"caixa fechado", [](TCondicoesModo& c) { c.caixaAberto = false; }, false},
        {"mesmo valor", [](TCondicoesModo&) {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ControladorVenda ctl;
        ctl.SetState(TfrmVendaState::vsAdicionandoItem);
        // Consultation is turned on beforehand because an accepted emission switch ends it. If a
        // refusal did so too, the check on ModoConsulta below would catch it.
        ctl.SetModoConsulta(true);
        ModosVenda modos(ctl);
        modos.SetCorTema(kAzul);
        TCondicoesModo cond = Livre();
        c.muda(cond);
        Registro r;
        // A refusal must come before any effect: it returns false, leaves both modes as they were
        // and runs no action.
        EXPECT_FALSE(modos.SetModoEmissao(c.valor, cond, r.Acoes()));
        EXPECT_TRUE(ctl.ModoEmissao());
        EXPECT_TRUE(ctl.ModoConsulta());
        EXPECT_TRUE(r.passos.isEmpty());
    }
}

TEST(TemaVenda, ModoEmissaoEncerraConsultaEAplicaACorDoNovoModo)
{
    ControladorVenda ctl;
    ctl.SetState(TfrmVendaState::vsAdicionandoItem);
    ModosVenda modos(ctl);
    modos.SetCorTema(kAzul);
    // Set straight on the controller, without the conditions or actions of ModosVenda, just to
    // have a consultation for the switch to end.
    ctl.SetModoConsulta(true);

    Registro r;
    ASSERT_TRUE(modos.SetModoEmissao(false, Livre(), r.Acoes()));
    EXPECT_FALSE(ctl.ModoEmissao());
    EXPECT_FALSE(ctl.ModoConsulta());
    // With consultation ended, the index is 0 and the alternative emission colour applies. Had the
    // flag survived, index 1 would have given the consultation colour.
    EXPECT_EQ(r.cor, kCorEmissaoAlternativa);
    EXPECT_EQ(r.passos, QStringList({"cor", "painel", "display", "status"}));

    // A new record, so the steps and colour of the first switch are not mixed with those of the
    // way back.
    Registro volta;
    ASSERT_TRUE(modos.SetModoEmissao(true, Livre(), volta.Acoes()));
    EXPECT_TRUE(ctl.ModoEmissao());
    EXPECT_EQ(volta.cor, kAzul);
    EXPECT_EQ(modos.CorAtual(), kAzul);
}

TEST(TemaVenda, ModoConsultaSoAoAdicionarItem)
{
    struct Caso
    {
        const char* nome;
        TfrmVendaState state;
        std::function<void(TCondicoesModo&)> muda;
        bool aceita;
    };
    // Compared with the emission switch, this one also depends on the sale's state and on the
    // screen being visible, but ignores the till's block and the picking list permission.
    const Caso casos[] = {
        {"livre", TfrmVendaState::vsAdicionandoItem, [](TCondicoesModo&) {}, true},
        // The consultation works while the till is blocked or without picking lists.
        {"caixa bloqueado", TfrmVendaState::vsAdicionandoItem, [](TCondicoesModo& c) { c.caixaBloqueado = true; },
         true},
        {"sem romaneio", TfrmVendaState::vsAdicionandoItem, [](TCondicoesModo& c) { c.permiteRomaneio = false; },
         true},
        {"em pagamento", TfrmVendaState::vsEmPagamento, [](TCondicoesModo&) {}, false},
        {"caixa fechado", TfrmVendaState::vsAdicionandoItem, [](TCondicoesModo& c) { c.caixaAberto = false; },
         false},
        {"sessao vencida", TfrmVendaState::vsAdicionandoItem, [](TCondicoesModo& c) { c.sessaoVencida = true; },
         false},
        {"invisivel", TfrmVendaState::vsAdicionandoItem, [](TCondicoesModo& c) { c.visivel = false; }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ControladorVenda ctl;
        ctl.SetState(c.state);
        ModosVenda modos(ctl);
        modos.SetCorTema(kVerde);
        TCondicoesModo cond = Livre();
        c.muda(cond);
        Registro r;
        EXPECT_EQ(modos.SetModoConsulta(true, cond, r.Acoes()), c.aceita);
        EXPECT_EQ(ctl.ModoConsulta(), c.aceita);
        // Entering consultation leaves the emission mode alone, which is what lets the theme
        // colour come back when consultation ends.
        EXPECT_EQ(ctl.ModoEmissao(), true);
        if (c.aceita) {
            EXPECT_EQ(r.cor, kCorConsulta);
            EXPECT_EQ(r.passos, QStringList({"cor", "painel", "display", "status"}));
            // The same value again changes nothing; leaving gives back the theme colour.
            Registro de_novo;
            EXPECT_FALSE(modos.SetModoConsulta(true, cond, de_novo.Acoes()));
            EXPECT_TRUE(de_novo.passos.isEmpty());
            // Uses the same conditions as the entry, so consultation can also be left with the
            // till blocked. The index drops from 3 to 2, the theme's entry.
            ASSERT_TRUE(modos.SetModoConsulta(false, cond, de_novo.Acoes()));
            EXPECT_EQ(de_novo.cor, kVerde);
        } else {
            EXPECT_TRUE(r.passos.isEmpty());
        }
    }
}

TEST(TemaVenda, CorDoTemaNasCoresDosPaineis)
{
    ControladorVenda ctl;
    ModosVenda modos(ctl);
    // TemaEfetivo comes first because it yields only numbers that have a description, which is
    // what makes dereferencing the optional valid. For 2 it returns 2.
    modos.SetCorTema(DescricaoTema(TemaEfetivo(2))->corPainel);
    EXPECT_EQ(modos.Cores()[2], kAzul);
    EXPECT_EQ(modos.Cores()[0], QColor(128, 215, 123));
    EXPECT_EQ(modos.Cores()[1], QColor(255, 113, 113));
    EXPECT_EQ(modos.Cores()[3], QColor(255, 113, 113));
    // A new controller starts in emission with no consultation, so the current colour is the one
    // at index 2.
    EXPECT_EQ(modos.CorAtual(), kAzul);
}

// ---- A new sale ------------------------------------------------------------------------------------

struct Venda
{
    QStringList passos;
    TConsumidorCabecalho cab;
    QDateTime dataHora;
    // Starts as "?" so that an empty note written by the header step can be told from a step that
    // never ran.
    QString obs = QStringLiteral("?");
    bool falharConsumidor = false;

    // The steps hold a pointer to this Venda, which must outlive the call to IniciarNovaVenda.
    // Each records its name before doing anything else.
    TPassosNovaVenda Passos()
    {
        TPassosNovaVenda p;
        p.pararTimer2 = [this] { passos << "timer2"; };
        p.dadosConsumidor = [this] {
            passos << "consumidor";
            // Thrown after the step is recorded, so "consumidor" is in the list even when reading
            // the customer fails.
            if (falharConsumidor)
                throw core::EConvertError(QStringLiteral("CPF inválido"));
            return TConsumidorCabecalho{QStringLiteral("MARIA"), QStringLiteral("12345678909"),
                                        QStringLiteral("RUA A, 10 - CENTRO")};
        };
        p.abrirVenda = [this] { passos << "abrir"; };
        p.cabecalho = [this](const TConsumidorCabecalho& c, const QDateTime& d, const QString& o) {
            passos << "cabecalho";
            cab = c;
            dataHora = d;
            obs = o;
        };
        return p;
    }
};

// Passed in as the current time, so the date checks do not depend on the clock of the machine
// running the tests.
const QDateTime kAgora(QDate(2026, 12, 14), QTime(10, 30, 5));

TCaixaNovaVenda CaixaHoje()
{
    TCaixaNovaVenda c;
    c.caixaAberto = true;
    // Same day as kAgora but over three hours earlier. This till is accepted, so the check
    // compares dates and not times.
    c.dataMovimento = QDateTime(kAgora.date(), QTime(7, 0));
    c.nomeUsuarioBloqueio = QStringLiteral("JOAO");
    return c;
}

TEST(TemaVenda, NovaVendaRecusada)
{
    struct Caso
    {
        const char* nome;
        std::function<void(TCaixaNovaVenda&)> muda;
        QString mensagem;
    };
    const Caso casos[] = {
        {"caixa de ontem",
         [](TCaixaNovaVenda& c) { c.dataMovimento = c.dataMovimento.addDays(-1); },
         "A data do caixa não confere com a data do equipamento. Não é possível iniciar a venda."},
        {"bloqueado p/ venda", [](TCaixaNovaVenda& c) { c.bloqueadoVenda = true; },
         "O caixa está bloqueado p/ operações de venda"},
        {"bloqueado pelo usuario", [](TCaixaNovaVenda& c) { c.bloqueadoUsuario = true; },
         "O caixa está bloqueado pelo usuário (JOAO). Não é possível realizar operações de venda, desbloquei "
         "o caixa e tente novamente."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCaixaNovaVenda caixa = CaixaHoje();
        c.muda(caixa);
        Venda v;
        try {
            IniciarNovaVenda(caixa, false, v.Passos(), kAgora);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "sem exceção";
        } catch (const core::EOperacaoInvalida& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.mensagem);
        }
        // The till is checked before the first step: a refused sale does not even stop the timer.
        EXPECT_TRUE(v.passos.isEmpty());
    }
}

TEST(TemaVenda, NovaVendaAbreEEscreveOCabecalho)
{
    struct Caso
    {
        const char* nome;
        TCaixaNovaVenda caixa;
        bool recuperando;
        QString log;
        core::TLogLevel nivel = core::LogLevel::Info;
    };
    TCaixaNovaVenda fechadoAntigo; // a closed till's old date is no reason to refuse
    // caixaAberto is left at its default here, unlike in CaixaHoje. The date is three days old,
    // while one day is enough to refuse an open till.
    fechadoAntigo.dataMovimento = kAgora.addDays(-3);
    const Caso casos[] = {
        {"caixa de hoje", CaixaHoje(), false, "*** Iniciando uma nova venda ***"},
        // A rebuilt sale is no new one at the usual level: the recovery says what it is.
        {"recuperando", CaixaHoje(), true, "Inicialização: [Recuperação] *** Iniciando uma nova venda ***",
         core::LogLevel::Debug},
        {"caixa fechado", fechadoAntigo, false, "*** Iniciando uma nova venda ***"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Installed before the call, because the line is written while the sale starts.
        auto log = InstalarCapturaLog();
        Venda v;
        IniciarNovaVenda(c.caixa, c.recuperando, v.Passos(), kAgora);
        EXPECT_TRUE(log->Contem(c.nivel, c.log));
        RemoverCapturaLog(log);
        // The customer is read before the sale is opened, and the header comes last because it
        // needs that data.
        EXPECT_EQ(v.passos, QStringList({"timer2", "consumidor", "abrir", "cabecalho"}));
        EXPECT_EQ(v.cab.nome, QStringLiteral("MARIA"));
        EXPECT_EQ(v.cab.cpfCnpj, QStringLiteral("12345678909"));
        EXPECT_EQ(v.cab.endereco, QStringLiteral("RUA A, 10 - CENTRO"));
        EXPECT_EQ(v.dataHora, kAgora);
        EXPECT_TRUE(v.obs.isEmpty());
    }
}

TEST(TemaVenda, NovaVendaAbreMesmoSemDadosDoConsumidor)
{
    auto log = InstalarCapturaLog();
    Venda v;
    v.falharConsumidor = true;
    // The error from the customer step is caught inside IniciarNovaVenda. The sale still opens,
    // and the header receives an empty customer.
    EXPECT_NO_THROW(IniciarNovaVenda(CaixaHoje(), false, v.Passos(), kAgora));
    EXPECT_EQ(v.passos, QStringList({"timer2", "consumidor", "abrir", "cabecalho"}));
    EXPECT_TRUE(v.cab.nome.isEmpty());
    EXPECT_TRUE(v.cab.cpfCnpj.isEmpty());
    bool registrado = false;
    // Looks for the error text in any line at any level, so the wording around it may change, but
    // the cause must reach the log.
    for (const auto& [nivel, texto] : log->Linhas())
        registrado = registrado || texto.contains(QStringLiteral("CPF inválido"));
    EXPECT_TRUE(registrado);
    RemoverCapturaLog(log);
}

} // namespace
