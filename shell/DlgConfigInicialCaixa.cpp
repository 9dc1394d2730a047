/*
 * Lets the operator set up one till station (mode of operation, card terminal, scale, coupon and
 * report printers) and writes the choices to the station's local settings file. The constructor
 * builds the pages and then loads the stored values into them. On OK the controls are validated,
 * turned into a list of path and value pairs and merged into the file in one step. The test page
 * takes a shorter path that validates and saves the printer settings alone, then prints from the
 * stored configuration. Errors raised on either path end in Tratar(), which logs and shows them.
 */
#include "shell/DlgConfigInicialCaixa.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>

#include "core/ArquivoPrivado.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/ModoOperacao.h"
#include "core/Validadores.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "platform/IniFile.h"
#include "platform/SpoolerCups.h"
#include "printing/PosPrinter.h"
#include "shell/Dm1.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

namespace shell {

namespace {

// Written under both espacamento_entre_linhas keys at each save, so a value edited by hand in the
// file lasts only until the next one.
constexpr int kEspacamentoEntreLinhas = 18;

// Gives the printer names offered on both printer pages. A service registered under
// kListaImpressoras takes precedence over the CUPS queues; the handle and the function it holds
// are both tested, since either can be empty.
QStringList Impressoras()
{
    if (const auto lista = core::ServicoOpcional(kListaImpressoras); lista && *lista)
        return (*lista)();
    // A failure here costs only the list. If the exception escaped, it would stop Carregar() and
    // with it the construction of the dialog.
    try {
        return platform::TSpoolerCups::Filas();
    } catch (const std::exception& e) {
        // No spooler: the stored names are still offered, nothing else.
        core::Logger()->Warn(core::ExceptionMessage(e));
        return {};
    }
}

// The position in this list is what gets saved as the printer's Modelo, so the order is part of
// the file format: Elgin is 1. Carregar() accepts only 0 to 3, so a fifth name needs that limit
// changed as well.
const QStringList kModelosImpressora = {QStringLiteral("Daruma"), QStringLiteral("Elgin"),
                                        QStringLiteral("Bematech"), QStringLiteral("Nitere")};
// Display names, matched by position with ModelosBalanca(): index 1 shows "Toledo 2180" and is
// saved as "TOLEDO2180". Add, remove or reorder entries in both lists together.
const QStringList kNomesBalanca = {QStringLiteral("Toledo"),   QStringLiteral("Toledo 2180"),
                                   QStringLiteral("Digitron"), QStringLiteral("Filizola"),
                                   QStringLiteral("Urano"),    QStringLiteral("Lucastec"),
                                   QStringLiteral("Magna"),    QStringLiteral("Magellan"),
                                   QStringLiteral("Urano POP"), QStringLiteral("Lider")};
// Speeds are saved as their text and not as a position, so entries can be added or moved without
// changing the meaning of stored settings.
const QStringList kVelocidades = {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),
                                  QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
                                  QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("38400"),
                                  QStringLiteral("57600"), QStringLiteral("115200")};

// Builds the names from COM1 up to and including the given number, so Portas(10) gives ten. Device
// names of another form get into a list through SelecionarTexto().
QStringList Portas(int ultima)
{
    QStringList portas;
    for (int i = 1; i <= ultima; ++i)
        portas << QStringLiteral("COM%1").arg(i);
    return portas;
}

// A stored value that the list does not hold (a port such as "/dev/ttyUSB0", a printer the
// spooler does not answer for today) is added, so saving never drops it.
void SelecionarTexto(QComboBox* combo, const QString& texto)
{
    // An empty value means no choice. It has to be dealt with before the search, or a blank entry
    // would be added to the list.
    if (texto.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    // MatchFixedString ignores case, so a stored "com3" selects "COM3" instead of being added
    // beside it.
    int indice = combo->findText(texto, Qt::MatchFixedString);
    // The new entry goes last, so its index is the new count less one: a list of 10 ports grows to
    // 11 and index 10 is chosen.
    if (indice < 0) {
        combo->addItem(texto);
        indice = combo->count() - 1;
    }
    combo->setCurrentIndex(indice);
}

// The list is left non-editable, so the text saved from it is an entry given here or one added
// while loading, or blank when nothing is chosen.
QComboBox* NovoCombo(QWidget* parent, const char* nome, const QStringList& itens, int x, int y, int w)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(nome));
    combo->addItems(itens);
    combo->setGeometry(x, y, w, 24);
    return combo;
}

QLabel* NovoRotulo(QWidget* parent, const QString& texto, int x, int y, int w = 150)
{
    auto* rotulo = new QLabel(texto, parent);
    rotulo->setGeometry(x, y, w, 18);
    return rotulo;
}

// QSpinBox moves a value outside its range to the nearest end. With a minimum of 1, a stored 0
// therefore shows as 1 and is saved as 1.
QSpinBox* NovoNumero(QWidget* parent, const char* nome, int minimo, int maximo, int x, int y)
{
    auto* numero = new QSpinBox(parent);
    numero->setObjectName(QString::fromLatin1(nome));
    numero->setRange(minimo, maximo);
    numero->setGeometry(x, y, 70, 24);
    return numero;
}

// Hands the same pointer back with its own type, so a control can be created, named and assigned
// in one expression.
template <typename T>
T* Nomeado(T* w, const char* nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// The controls the coupon and report printer pages share, each named with the page's suffix.
struct TControlesImpressora
{
    // These are references to the dialog's own pointer members, so PaginaImpressora() fills the
    // members in directly. The initialiser lists in CriarPaginas() are positional and must follow
    // this order: two controls of the same type swapped there would still compile.
    QComboBox*& modelo;
    QRadioButton*& serial;
    QComboBox*& porta;
    QComboBox*& velocidade;
    QRadioButton*& spooler;
    QLabel*& lblImpressora;
    QComboBox*& impressora;
    QRadioButton*& arquivo;
    QLabel*& lblPasta;
    QLineEdit*& pasta;
    QToolButton*& btnPasta;
    QSpinBox*& linhas;
    QCheckBox*& guilhotina;
    QCheckBox*& cabecalho;
    QSpinBox*& vias;
    QPushButton*& teste;
};

// Builds them on the page; the group holds serial (0), spooler (1) and file (2).
QButtonGroup* PaginaImpressora(QWidget* pag, QObject* dono, const char* sufixo, const QStringList& portas,
                               const TControlesImpressora& c)
{
    // Joins base name and suffix: "cbModelo" and "Cupom" give "cbModeloCupom". The temporary
    // QByteArray lives until the end of the calling statement, which is long enough because the
    // helpers copy the name at once.
    const auto nome = [sufixo](const char* base) { return QByteArray(base) + sufixo; };
    NovoRotulo(pag, QStringLiteral("Modelo:"), 12, 6);
    c.modelo = NovoCombo(pag, nome("cbModelo"), kModelosImpressora, 12, 24, 140);
    auto* grupo = new QButtonGroup(dono);
    c.serial = Nomeado(new QRadioButton(QStringLiteral("Serial"), pag), nome("rbSerial"));
    c.serial->setGeometry(12, 56, 90, 22);
    c.porta = NovoCombo(pag, nome("cbPorta"), portas, 110, 56, 100);
    c.velocidade = NovoCombo(pag, nome("cbVelocidade"), kVelocidades, 220, 56, 100);
    c.spooler = Nomeado(new QRadioButton(QStringLiteral("Spooler"), pag), nome("rbSpooler"));
    c.spooler->setGeometry(12, 86, 90, 22);
    c.lblImpressora =
        Nomeado(NovoRotulo(pag, QStringLiteral("Impressora padrão:"), 110, 88, 120), nome("lblImpressora"));
    c.impressora = NovoCombo(pag, nome("cbImpressora"), {}, 232, 86, 200);
    c.arquivo = Nomeado(new QRadioButton(QStringLiteral("Arquivo"), pag), nome("rbArquivo"));
    c.arquivo->setGeometry(12, 116, 90, 22);
    c.lblPasta = Nomeado(NovoRotulo(pag, QStringLiteral("Pasta:"), 110, 118, 50), nome("lblPastaArquivo"));
    c.pasta = Nomeado(new QLineEdit(pag), nome("edtPastaArquivo"));
    c.pasta->setGeometry(160, 116, 240, 24);
    c.btnPasta = Nomeado(new QToolButton(pag), nome("btnPastaArquivo"));
    c.btnPasta->setText(QStringLiteral("..."));
    c.btnPasta->setGeometry(404, 116, 28, 24);
    // The ids are the values stored as Tipo_Comunicacao, so changing one changes the meaning of
    // saved files. Carregar() finds the button by this id and AjustesImpressoras() reads it back
    // with checkedId().
    grupo->addButton(c.serial, 0);
    grupo->addButton(c.spooler, 1);
    grupo->addButton(c.arquivo, 2);
    NovoRotulo(pag, QStringLiteral("Linhas ao final:"), 450, 6, 140);
    // Zero feed lines is allowed, whereas the copies further down start at 1, so the test page is
    // printed at least once.
    c.linhas = NovoNumero(pag, nome("edtLinhas"), 0, 99, 450, 24);
    c.guilhotina =
        Nomeado(new QCheckBox(QStringLiteral("Cortar papel ao final da impressão"), pag), nome("chkGuilhotina"));
    c.guilhotina->setGeometry(12, 240, 260, 22);
    c.cabecalho = Nomeado(new QCheckBox(QStringLiteral("Imprimir Cabeçalho"), pag), nome("chkCabecalho"));
    c.cabecalho->setGeometry(280, 240, 160, 22);
    NovoRotulo(pag, QStringLiteral("Cópias:"), 450, 56, 80);
    c.vias = NovoNumero(pag, nome("edtVias"), 1, 99, 450, 74);
    c.teste = Nomeado(new QPushButton(QStringLiteral("Imprimir página de teste"), pag), nome("btnTeste"));
    c.teste->setGeometry(420, 268, 180, 26);
    return grupo;
}

QString Texto(bool valor)
{
    return valor ? QStringLiteral("1") : QStringLiteral("0");
}

// True only for a folder that exists; a blank text or the path of an ordinary file gives false.
bool PastaExiste(const QString& pasta)
{
    return !pasta.trimmed().isEmpty() && QFileInfo(pasta).isDir();
}

// "Section.key.more": section "Section", key "key.more".
std::pair<QString, QString> Separar(const QString& caminho)
{
    // Only the first dot splits, so a key may contain dots but a section may not. Each path needs
    // a dot: without one indexOf() gives -1 and both halves come out as the whole text.
    const qsizetype ponto = caminho.indexOf(u'.');
    return {caminho.left(ponto), caminho.mid(ponto + 1)};
}

} // namespace

// ---- the settings file ----

void GravarAjustesEstacao(const TAjustesEstacao& ajustes)
{
    // Writes the changes to a copy beside the settings file and then renames it over the original,
    // so an earlier failure leaves the old file as it was. Keys that are not in ajustes survive,
    // because the copy starts from the current content. Keeping the copy in the same folder keeps
    // the rename within one file system.
    const QString arquivo = core::ArquivoConfigLocal();
    const QString copia = arquivo + QStringLiteral(".gravando");
    // A copy left by an interrupted save has to go first. If there were no settings file to copy
    // from, its old values would otherwise be mixed into the new ones.
    QFile::remove(copia);
    try {
        // The copy is owner-only from the start, as the file it replaces becomes.
        QFile original(arquivo);
        if (original.exists()) {
            // A failed read and a failed copy raise the same error, and it names the settings file
            // rather than the working copy.
            const auto falha = [&arquivo] {
                return core::EFileError(
                    core::Format(QStringLiteral("Não foi possível gravar as configurações em '%s'."), arquivo));
            };
            if (!original.open(QIODevice::ReadOnly))
                throw falha();
            try {
                core::GravarArquivoPrivado(copia, original.readAll());
            } catch (const core::EFileError&) {
                throw falha();
            }
        }
        // The ini object ends with the try block, so it is destroyed before the rename. Moving the
        // rename up into the block would change that order.
        platform::TIniFile ini(copia);
        for (const auto& [caminho, valor] : ajustes) {
            const auto [secao, chave] = Separar(caminho);
            ini.WriteString(secao, chave, valor);
        }
    } catch (...) {
        // The settings file has not been touched at this point, so dropping the partial copy is
        // all the undoing needed. The caller still gets the original exception.
        QFile::remove(copia);
        throw;
    }
    // rename() replaces the file in one step: a reader sees the old file or the new one.
    if (std::rename(QFile::encodeName(copia).constData(), QFile::encodeName(arquivo).constData()) != 0) {
        QFile::remove(copia);
        throw core::EFileError(
            core::Format(QStringLiteral("Não foi possível gravar as configurações em '%s'."), arquivo));
    }
}

// ---- the dialog ----

const QStringList& TfrmDlgConfigInicialCaixa::ModelosBalanca()
{
    // The spellings stored as Balanca.Modelo. Changing one would make a station that has already
    // saved it load with no scale model chosen.
    static const QStringList modelos = {QStringLiteral("TOLEDO"),   QStringLiteral("TOLEDO2180"),
                                        QStringLiteral("DIGITRON"), QStringLiteral("FILIZOLA"),
                                        QStringLiteral("URANO"),    QStringLiteral("LUCASTEC"),
                                        QStringLiteral("MAGNA"),    QStringLiteral("MAGELLAN"),
                                        QStringLiteral("URANOPOP"), QStringLiteral("LIDER")};
    return modelos;
}

// The order of the steps matters: the pages and their signal connections must exist before
// Carregar() fills lists and checks buttons. The first-use flag is only kept here; btnOkClick()
// uses it to decide whether the mode applies at once and which message is shown.
TfrmDlgConfigInicialCaixa::TfrmDlgConfigInicialCaixa(bool primeiroUso, QWidget* parent)
    : ui::TfrmDlgOkCancelHelpCaixa(parent), m_primeiroUso(primeiroUso)
{
    setObjectName(QStringLiteral("frmDlgConfigInicialCaixa"));
    setWindowTitle(kCaption);
    setFixedSize(640, 470);
    btnCancela->SetCaption(QStringLiteral("&Fechar"));
    // OK closes the dialog only once the settings are written.
    btnOk->SetModalResult(ui::mrNone);
    btnOk->SetDefault(true);
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] { Tratar([this] { btnOkClick(); }); });
    CriarPaginas();
    Carregar();
    // The dialog opens on its first field, the mode chosen, not on the page tabs.
    QAbstractButton* modo = grpModo->checkedButton();
    (modo ? modo : rbModoCFe)->setFocus();
}

TfrmDlgConfigInicialCaixa::~TfrmDlgConfigInicialCaixa() = default;

// Creates the controls and connects the signals last, when everything the handlers touch exists.
// The pages are made without a parent, and addTab() passes their ownership to the tab widget.
void TfrmDlgConfigInicialCaixa::CriarPaginas()
{
    auto* titulo = Nomeado(new QLabel(kTitulo, this), "lblTituloPaginas");
    titulo->setGeometry(16, 64, 400, 18);
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);

    pgcConfig = Nomeado(new QTabWidget(this), "pgcConfig");
    pgcConfig->setGeometry(12, 86, 616, 330);

    // "Modo de operação"
    auto* pagModo = Nomeado(new QWidget, "tsModoOperacao");
    rgModoOperacao = Nomeado(new QGroupBox(QStringLiteral("Modo de operação do sistema"), pagModo), "rgModoOperacao");
    rgModoOperacao->setGeometry(10, 10, 590, 120);
    grpModo = new QButtonGroup(this);
    rbModoCFe = Nomeado(new QRadioButton(QStringLiteral("Cupom fiscal eletrônico / MF-e (Comunicação Direta)"),
                                         rgModoOperacao),
                        "rbModoCFe");
    rbModoCFe->setGeometry(12, 24, 560, 22);
    rbModoNFCe = Nomeado(new QRadioButton(QStringLiteral("Nota fiscal eletrônica ao consumidor"), rgModoOperacao),
                         "rbModoNFCe");
    rbModoNFCe->setGeometry(12, 52, 560, 22);
    // The button ids are the mode numbers that get saved, so no translation is needed between the
    // choice and the file.
    grpModo->addButton(rbModoCFe, 1);
    grpModo->addButton(rbModoNFCe, 3);
    // Has to be null when the option is not offered, because Carregar() tests the pointer before
    // it uses the button.
    rbModoRomaneio = nullptr;
    // ConfigCreated() is asked first so that Config() is reached only once there is one. Until
    // then the third option is left out.
    if (data::ConfigCreated() && data::Config().GetCodCliente() == data::ciSemTransmissaoPermitida) {
        rbModoRomaneio = Nomeado(new QRadioButton(QStringLiteral("Romaneio de venda"), rgModoOperacao),
                                 "rbModoRomaneio");
        rbModoRomaneio->setGeometry(12, 80, 560, 22);
        grpModo->addButton(rbModoRomaneio, 0);
    }
    pgcConfig->addTab(pagModo, QStringLiteral("Modo de operação"));

    // "Outras"
    auto* pagOutras = Nomeado(new QWidget, "tsOutras");
    auto* grpPagamento =
        Nomeado(new QGroupBox(QStringLiteral("Configurações de pagamento"), pagOutras), "grpPagamento");
    grpPagamento->setGeometry(10, 10, 590, 80);
    lblPosPadrao = Nomeado(NovoRotulo(grpPagamento, QStringLiteral("POS Padrão (Pressione \"Delete\" para limpar)"),
                                      12, 22, 400),
                           "lblPosPadrao");
    dlcbPosPadrao = NovoCombo(grpPagamento, "dlcbPosPadrao", {}, 12, 44, 400);
    // Routes the list's key presses through eventFilter(). The list has no blank entry, so the
    // Delete key is the way back to no terminal.
    dlcbPosPadrao->installEventFilter(this);
    pgcConfig->addTab(pagOutras, QStringLiteral("Outras"));

    // "Balança"
    auto* pagBalanca = Nomeado(new QWidget, "tsBalanca");
    chkUsarBalanca = Nomeado(new QCheckBox(QStringLiteral("Usar balança"), pagBalanca), "chkUsarBalanca");
    chkUsarBalanca->setGeometry(12, 12, 200, 22);
    NovoRotulo(pagBalanca, QStringLiteral("Modelo:"), 12, 44);
    cbModeloBalanca = NovoCombo(pagBalanca, "cbModeloBalanca", kNomesBalanca, 12, 64, 180);
    NovoRotulo(pagBalanca, QStringLiteral("Porta:"), 210, 44);
    cbPortaBalanca = NovoCombo(pagBalanca, "cbPortaBalanca", Portas(10), 210, 64, 120);
    NovoRotulo(pagBalanca, QStringLiteral("Velocidade:"), 350, 44);
    cbBaudRateBalanca = NovoCombo(pagBalanca, "cbBaudRateBalanca", kVelocidades, 350, 64, 120);
    pgcConfig->addTab(pagBalanca, QStringLiteral("Balança"));

    // "Impressão de cupons": the shared controls, then UniDANFE and PDF between the file and
    // the feed lines in the tab order.
    auto* pagCupom = Nomeado(new QWidget, "tsImpressaoCupons");
    QButtonGroup* grpDispCupom = PaginaImpressora(
        pagCupom, this, "Cupom", Portas(29),
        {cbModeloCupom, rbSerialCupom, cbPortaCupom, cbVelocidadeCupom, rbSpoolerCupom, lblImpressoraCupom,
         cbImpressoraCupom, rbArquivoCupom, lblPastaArquivoCupom, edtPastaArquivoCupom, btnPastaArquivoCupom,
         edtLinhasCupom, chkGuilhotinaCupom, chkCabecalhoCupom, edtViasCupom, btnTesteCupom});
    rbUniDanfeCupom = Nomeado(new QRadioButton(QStringLiteral("UniDANFE"), pagCupom), "rbUniDanfeCupom");
    rbUniDanfeCupom->setGeometry(12, 146, 90, 22);
    edtPastaUniDanfe = Nomeado(new QLineEdit(pagCupom), "edtPastaUniDanfe");
    edtPastaUniDanfe->setGeometry(110, 146, 290, 24);
    btnPastaUniDanfe = Nomeado(new QToolButton(pagCupom), "btnPastaUniDanfe");
    btnPastaUniDanfe->setText(QStringLiteral("..."));
    btnPastaUniDanfe->setGeometry(404, 146, 28, 24);
    NovoRotulo(pagCupom, QStringLiteral("Nº Cópias:"), 110, 176, 70);
    // The range admits 0 although ValidarImpressoras() refuses it. A stored or typed 0 thus
    // reaches that check and its message instead of being raised silently to 1.
    edtCopiasDanfe = NovoNumero(pagCupom, "edtCopiasDanfe", 0, 99, 180, 174);
    chkPreVisualizarDanfe =
        Nomeado(new QCheckBox(QStringLiteral("Pré-Visualizar"), pagCupom), "chkPreVisualizarDanfe");
    chkPreVisualizarDanfe->setGeometry(260, 176, 120, 22);
    chkEnviarEmailDanfe = Nomeado(new QCheckBox(QStringLiteral("Enviar e-mail"), pagCupom), "chkEnviarEmailDanfe");
    chkEnviarEmailDanfe->setGeometry(380, 176, 120, 22);
    rbPdfCupom = Nomeado(new QRadioButton(QStringLiteral("PDF (Diretamente)"), pagCupom), "rbPdfCupom");
    rbPdfCupom->setGeometry(12, 206, 160, 22);
    // Ids 3 and 4 extend the shared 0 to 2 for coupons only. The report group has no such buttons,
    // so a stored 3 there checks nothing.
    grpDispCupom->addButton(rbUniDanfeCupom, 3);
    grpDispCupom->addButton(rbPdfCupom, 4);
    // Tab order follows creation by default, which would put these controls after the test button.
    // Linking the nine in eight pairs moves the seven in the middle to between the folder button
    // and the feed lines.
    QWidget* const ordem[] = {btnPastaArquivoCupom, rbUniDanfeCupom,       edtPastaUniDanfe,
                                    btnPastaUniDanfe,     edtCopiasDanfe,        chkPreVisualizarDanfe,
                                    chkEnviarEmailDanfe,  rbPdfCupom,            edtLinhasCupom};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    pgcConfig->addTab(pagCupom, QStringLiteral("Impressão de cupons"));

    // "Impressão de relatórios"
    auto* pagRelatorio = Nomeado(new QWidget, "tsImpressaoRelatorios");
    QButtonGroup* grpDispRelatorio = PaginaImpressora(
        pagRelatorio, this, "Relatorio", Portas(30),
        {cbModeloRelatorio, rbSerialRelatorio, cbPortaRelatorio, cbVelocidadeRelatorio, rbSpoolerRelatorio,
         lblImpressoraRelatorio, cbImpressoraRelatorio, rbArquivoRelatorio, lblPastaArquivoRelatorio,
         edtPastaArquivoRelatorio, btnPastaArquivoRelatorio, edtLinhasRelatorio, chkGuilhotinaRelatorio,
         chkCabecalhoRelatorio, edtViasRelatorio, btnTesteRelatorio});
    pgcConfig->addTab(pagRelatorio, QStringLiteral("Impressão de relatórios"));

    // A change of device toggles two buttons, the old one off and the new one on; acting only on
    // the checked one runs the update once. The handler also fires while Carregar() selects the
    // stored device.
    connect(grpDispCupom, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            AtualizarCupom();
    });
    connect(grpDispRelatorio, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            AtualizarRelatorio();
    });
    connect(btnPastaArquivoCupom, &QToolButton::clicked, this, [this] { EscolherPasta(edtPastaArquivoCupom); });
    connect(btnPastaUniDanfe, &QToolButton::clicked, this, [this] { EscolherPasta(edtPastaUniDanfe); });
    connect(btnPastaArquivoRelatorio, &QToolButton::clicked, this,
            [this] { EscolherPasta(edtPastaArquivoRelatorio); });
    // The flag picks the printer: true for the coupon printer, false for the report printer.
    connect(btnTesteCupom, &QPushButton::clicked, this, [this] { Tratar([this] { ImprimirPaginaTeste(true); }); });
    connect(btnTesteRelatorio, &QPushButton::clicked, this,
            [this] { Tratar([this] { ImprimirPaginaTeste(false); }); });
}

// Copies the stored settings into the controls, leaving a list or group without a choice where the
// stored value has no match. It is meant to run once, from the constructor: a second call would
// append the terminals and printers again.
void TfrmDlgConfigInicialCaixa::Carregar()
{
    const auto config = data::LocalConfig();

    // The mode: 0 the picking list (when offered), 1 and 2 the first item, any other the second.
    m_modoAnterior = config->GetModoOperacaoCx();
    // With mode 0 stored and the picking list not offered, no button gets checked.
    // ModoSelecionado() then gives -1 and Validar() insists on a choice before OK can save.
    if (m_modoAnterior == core::moSemTransmissao) {
        if (rbModoRomaneio)
            rbModoRomaneio->setChecked(true);
    } else if (m_modoAnterior == core::moCFe || m_modoAnterior == 2) {
        // The first item has id 1, so a stored 2 left as shown is saved as 1, and btnOkClick()
        // counts that as a change of mode.
        rbModoCFe->setChecked(true);
    } else {
        rbModoNFCe->setChecked(true);
    }

    // The active card terminals.
    data::TConnection& conexao = data::Connection();
    data::TConsulta pos(conexao.GetDatabase(), conexao.GetLookupTransaction());
    pos.SetSQL({QStringLiteral("select id, (nome ||' - '|| serial) nome_pos from pos where inativo = 'F' ")});
    pos.Open();
    for (pos.First(); !pos.GetEof(); pos.Next())
        dlcbPosPadrao->addItem(pos.GetFieldValue(QStringLiteral("nome_pos")).toString(),
                               pos.GetFieldValue(QStringLiteral("id")).toInt());
    // A combo box selects its first entry by itself when an empty list is filled. Without this
    // reset a station with no default terminal would show one, and saving would make it the
    // default.
    dlcbPosPadrao->setCurrentIndex(-1);
    // A negative number means no default terminal. One that has since become inactive is not in
    // the list, so findData() gives -1 and nothing is chosen.
    if (const int posPadrao = config->GetPosPadrao(); posPadrao >= 0)
        dlcbPosPadrao->setCurrentIndex(dlcbPosPadrao->findData(posPadrao));

    // The scale.
    data::TBalancaConfig& balanca = config->Balanca();
    chkUsarBalanca->setChecked(config->GetUsarBalanca());
    // Cleared first, so a blank name or one that ModelosBalanca() lacks shows no model instead of
    // the first one. The comparison ignores case.
    cbModeloBalanca->setCurrentIndex(-1);
    const QString modelo = balanca.GetModelo().trimmed();
    for (int i = 0; i < ModelosBalanca().size(); ++i)
        if (ModelosBalanca()[i].compare(modelo, Qt::CaseInsensitive) == 0)
            cbModeloBalanca->setCurrentIndex(i);
    SelecionarTexto(cbPortaBalanca, balanca.GetPorta());
    SelecionarTexto(cbBaudRateBalanca, QString::number(balanca.GetBaudRate()));

    const QStringList impressoras = Impressoras();
    // The queues go in before the stored names are selected. In the opposite order
    // SelecionarTexto() would add a stored name and the same queue would then follow as a
    // duplicate.
    cbImpressoraCupom->addItems(impressoras);
    cbImpressoraRelatorio->addItems(impressoras);

    // The coupon printer.
    data::TImpressoraCupomCaixaConfig& cupom = config->ImpressoraCupomCaixa();
    // A model outside 0 to 3 shows as no choice: a stored 7 gives -1 here, and
    // AjustesImpressoras() then saves it as 0.
    cbModeloCupom->setCurrentIndex(cupom.GetModelo() >= 0 && cupom.GetModelo() < 4 ? cupom.GetModelo() : -1);
    SelecionarTexto(cbPortaCupom, cupom.GetPorta());
    SelecionarTexto(cbVelocidadeCupom, cupom.GetVelocidade());
    SelecionarTexto(cbImpressoraCupom, cupom.GetNomeImpPadrao());
    edtPastaArquivoCupom->setText(cupom.GetDiretorioImpressaoArquivo());
    edtPastaUniDanfe->setText(config->GetPastaUNIDANFE());
    edtCopiasDanfe->setValue(config->GetQtdeCopiasDANFE());
    // The default is true, so a station whose file lacks this key starts with the box ticked.
    chkPreVisualizarDanfe->setChecked(config->ReadBool(QStringLiteral("Miscelaneas.PreVisualizarDANFE"), true));
    chkEnviarEmailDanfe->setChecked(config->ReadBool(QStringLiteral("Miscelaneas.EnviarEmailDANFE"), true));
    edtLinhasCupom->setValue(cupom.GetQtdeLinhasAvancar());
    chkGuilhotinaCupom->setChecked(cupom.GetAtivarGuilhotina());
    chkCabecalhoCupom->setChecked(config->ReadBool(QStringLiteral("extrato.imprimir_cabecalho"), true));
    edtViasCupom->setValue(cupom.GetQtdeVias());
    const int tipoCupom = cupom.GetTipoComunicacao();
    // An unknown type has no button. button() then gives null, qobject_cast passes the null on,
    // and no device is checked.
    if (auto* rb = qobject_cast<QRadioButton*>(rbSerialCupom->group()->button(tipoCupom)))
        rb->setChecked(true);

    // The report printer.
    data::TImpressoraCaixaConfig& relatorio = config->ImpressoraCaixa();
    cbModeloRelatorio->setCurrentIndex(relatorio.GetModelo() >= 0 && relatorio.GetModelo() < 4 ? relatorio.GetModelo()
                                                                                               : -1);
    SelecionarTexto(cbPortaRelatorio, relatorio.GetPorta());
    SelecionarTexto(cbVelocidadeRelatorio, relatorio.GetVelocidade());
    SelecionarTexto(cbImpressoraRelatorio, relatorio.GetNomeImpPadrao());
    edtPastaArquivoRelatorio->setText(relatorio.GetDiretorioImpressaoArquivo());
    edtLinhasRelatorio->setValue(relatorio.GetQtdeLinhasAvancar());
    chkGuilhotinaRelatorio->setChecked(relatorio.GetAtivarGuilhotina());
    chkCabecalhoRelatorio->setChecked(config->ReadBool(QStringLiteral("relatorios.imprimir_cabecalho"), true));
    edtViasRelatorio->setValue(relatorio.GetQtdeVias());
    const int tipoRelatorio = relatorio.GetTipoComunicacao();
    if (auto* rb = qobject_cast<QRadioButton*>(rbSerialRelatorio->group()->button(tipoRelatorio)))
        rb->setChecked(true);

    // The file device is for the maker's support (user 0); a station already printing to a
    // file shows it all the same, so the operator sees what is configured.
    const bool suporte = data::CodigoUsuarioAtual() == 0;
    rbArquivoCupom->setVisible(suporte || tipoCupom == 2);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPastaArquivoCupom, edtPastaArquivoCupom,
                                                      btnPastaArquivoCupom})
        w->setVisible(suporte || tipoCupom == 2);
    rbArquivoRelatorio->setVisible(suporte || tipoRelatorio == 2);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPastaArquivoRelatorio, edtPastaArquivoRelatorio,
                                                      btnPastaArquivoRelatorio})
        w->setVisible(suporte || tipoRelatorio == 2);
    // Direct PDF only outside the NFC-e mode (or when the station already uses it).
    rbPdfCupom->setVisible(m_modoAnterior != core::moNFCe || tipoCupom == 4);

    // These direct calls are needed besides the toggle handlers: when the stored type matches no
    // button, no signal arrives and the dependent fields would stay enabled.
    AtualizarCupom();
    AtualizarRelatorio();
    pgcConfig->setCurrentIndex(0);
}

// Disabling a field only stops editing. AjustesImpressoras() still reads it, so its value is kept
// while another device is in use. Direct PDF keeps the model open but not the feed lines or the
// cutter.
void TfrmDlgConfigInicialCaixa::AtualizarCupom()
{
    const bool impressora = rbSerialCupom->isChecked() || rbSpoolerCupom->isChecked();
    const bool pdf = rbPdfCupom->isChecked();
    cbModeloCupom->setEnabled(impressora || pdf);
    edtLinhasCupom->setEnabled(impressora);
    chkGuilhotinaCupom->setEnabled(impressora);
}

// Has no PDF case, since this page lacks that device: with the file device the model, the feed
// lines and the cutter are all disabled.
void TfrmDlgConfigInicialCaixa::AtualizarRelatorio()
{
    const bool impressora = rbSerialRelatorio->isChecked() || rbSpoolerRelatorio->isChecked();
    cbModeloRelatorio->setEnabled(impressora);
    edtLinhasRelatorio->setEnabled(impressora);
    chkGuilhotinaRelatorio->setEnabled(impressora);
}

void TfrmDlgConfigInicialCaixa::EscolherPasta(QLineEdit* edit)
{
    QString pasta;
    // A registered kEscolhaPasta service takes the place of Qt's folder dialog and receives the
    // same title and starting folder.
    if (const auto escolha = core::ServicoOpcional(kEscolhaPasta); escolha && *escolha)
        pasta = (*escolha)(kTituloPasta, edit->text());
    else
        pasta = QFileDialog::getExistingDirectory(this, kTituloPasta, edit->text());
    // An empty result means the choice was cancelled, so the old folder stays. Converting the
    // separators changes nothing on Linux.
    if (!pasta.isEmpty())
        edit->setText(QDir::toNativeSeparators(pasta));
}

// Gives 0, 1 or 3, or -1 when no button is checked. Since 0 is a valid mode, callers must test for
// a negative number and not for zero.
int TfrmDlgConfigInicialCaixa::ModoSelecionado() const
{
    return grpModo->checkedId();
}

// Checks both printer pages whichever one is being tested, because the settings of both are saved
// together. The first problem found ends the check. The method is const yet can change a spin box:
// constness covers the pointer, not the widget behind it.
void TfrmDlgConfigInicialCaixa::ValidarImpressoras() const
{
    // Applies to any coupon device, not just UniDANFE, as the number is saved in every case.
    if (edtCopiasDanfe->value() < 1) {
        // The field is put right, as the message says; the operator confirms again.
        edtCopiasDanfe->setValue(1);
        throw core::EValidationError(kMsgCopiasDanfe);
    }
    // A folder is checked only for the device that uses it, so an old path that no longer exists
    // does not hold up a station set to serial or spooler.
    if (rbUniDanfeCupom->isChecked() && !PastaExiste(edtPastaUniDanfe->text()))
        throw core::EValidationError(kMsgPastaUniDanfe);
    if (rbArquivoCupom->isChecked() && !PastaExiste(edtPastaArquivoCupom->text()))
        throw core::EValidationError(kMsgPastaArquivo);
    // The report printer's file device would fail at its first report just the same.
    if (rbArquivoRelatorio->isChecked() && !PastaExiste(edtPastaArquivoRelatorio->text()))
        throw core::EValidationError(kMsgPastaArquivo);
}

// The mode is checked here and not in ValidarImpressoras(), which lets a printer be tested before
// a mode has been chosen.
void TfrmDlgConfigInicialCaixa::Validar() const
{
    if (ModoSelecionado() < 0)
        throw core::EValidationError(kMsgModoInvalido);
    ValidarImpressoras();
}

// Collects the printer settings used by both the full save and the test page. Values are read from
// the controls as they stand, disabled and hidden ones included, so the file receives the whole
// set each time.
TAjustesEstacao TfrmDlgConfigInicialCaixa::AjustesImpressoras() const
{
    TAjustesEstacao a;
    a.append({QStringLiteral("NFe.PastaUNIDANFE"), edtPastaUniDanfe->text()});
    a.append({QStringLiteral("Miscelaneas.QtdeCopias_DANFE"), QString::number(edtCopiasDanfe->value())});
    a.append({QStringLiteral("Miscelaneas.PreVisualizarDANFE"), Texto(chkPreVisualizarDanfe->isChecked())});
    a.append({QStringLiteral("Miscelaneas.EnviarEmailDANFE"), Texto(chkEnviarEmailDanfe->isChecked())});
    a.append({QStringLiteral("extrato.imprimir_cabecalho"), Texto(chkCabecalhoCupom->isChecked())});
    a.append({QStringLiteral("relatorios.imprimir_cabecalho"), Texto(chkCabecalhoRelatorio->isChecked())});
    // The line spacing of the extracts and reports is fixed.
    const QString espacamento = QString::number(kEspacamentoEntreLinhas);
    a.append({QStringLiteral("extrato.espacamento_entre_linhas"), espacamento});
    a.append({QStringLiteral("relatorios.espacamento_entre_linhas"), espacamento});

    // Both printers share the same nine keys, each set under its own section: the port of the
    // report printer becomes "ImpressoraCaixa.Porta".
    const auto impressora = [&a](const QString& secao, QComboBox* modelo, QComboBox* porta, QComboBox* nome,
                                 int tipo, QComboBox* velocidade, QSpinBox* linhas, QCheckBox* guilhotina,
                                 QSpinBox* vias, QLineEdit* pasta) {
        const auto par = [&](const char* chave, const QString& valor) {
            a.append({secao + u'.' + QString::fromLatin1(chave), valor});
        };
        // A model never chosen keeps the first one, as a new station's settings do.
        par("Modelo", QString::number(std::max(0, modelo->currentIndex())));
        par("Porta", porta->currentText());
        par("Nome_Imp_Padrao", nome->currentText());
        // checkedId() is -1 when no device is checked, and max() turns that into 0, the serial
        // printer.
        par("Tipo_Comunicacao", QString::number(std::max(0, tipo)));
        par("Velocidade", velocidade->currentText());
        par("QtdeLinhasAvancar", QString::number(linhas->value()));
        par("AtivarGuilhotina", Texto(guilhotina->isChecked()));
        par("QtdeVias", QString::number(vias->value()));
        par("DiretorioImpressaoArquivo", pasta->text());
    };
    impressora(QStringLiteral("ImpressoraCupomCaixa"), cbModeloCupom, cbPortaCupom, cbImpressoraCupom,
               rbSerialCupom->group()->checkedId(), cbVelocidadeCupom, edtLinhasCupom, chkGuilhotinaCupom,
               edtViasCupom, edtPastaArquivoCupom);
    impressora(QStringLiteral("ImpressoraCaixa"), cbModeloRelatorio, cbPortaRelatorio, cbImpressoraRelatorio,
               rbSerialRelatorio->group()->checkedId(), cbVelocidadeRelatorio, edtLinhasRelatorio,
               chkGuilhotinaRelatorio, edtViasRelatorio, edtPastaArquivoRelatorio);
    return a;
}

// Puts together everything that OK saves. Caixa.ConfigInicialCXRealizada and the mode are added
// only here, so printing a test page writes neither of them.
TAjustesEstacao TfrmDlgConfigInicialCaixa::AjustesCompletos() const
{
    TAjustesEstacao a;
    a.append({QStringLiteral("Dispositivos.UsarBalanca"), Texto(chkUsarBalanca->isChecked())});
    a.append({QStringLiteral("Balanca.Porta"), cbPortaBalanca->currentText()});
    bool numero = false;
    // toInt() reports through numero whether the text was a number. "9600" is written as 9600,
    // while a blank or non-numeric speed is written as 2400.
    const int baud = cbBaudRateBalanca->currentText().trimmed().toInt(&numero);
    a.append({QStringLiteral("Balanca.BaudRate"), QString::number(numero ? baud : 2400)});
    const int modelo = cbModeloBalanca->currentIndex();
    // With no model chosen the index is -1, which must not reach the list, so a blank name is
    // saved.
    a.append({QStringLiteral("Balanca.Modelo"), modelo >= 0 ? ModelosBalanca()[modelo] : QString()});
    // No terminal is saved as -1, which Carregar() recognises by its test for a number of at least
    // 0.
    const QVariant pos = dlcbPosPadrao->currentData();
    a.append({QStringLiteral("Dispositivos.pos_padrao"),
              QString::number(dlcbPosPadrao->currentIndex() >= 0 && pos.isValid() ? pos.toInt() : -1)});
    a.append(AjustesImpressoras());
    a.append({QStringLiteral("Caixa.ConfigInicialCXRealizada"), Texto(true)});
    a.append({QStringLiteral("Dispositivos.modo_operacao_cx"), QString::number(ModoSelecionado())});
    return a;
}

// Validation and writing come before anything that cannot be taken back. If either raises, the
// mode is not applied, done() is not reached and the dialog stays open with what was entered.
void TfrmDlgConfigInicialCaixa::btnOkClick()
{
    Validar();
    GravarAjustesEstacao(AjustesCompletos());
    const int modo = ModoSelecionado();
    // A change of mode takes effect at the next start; on first use there is no run yet to keep.
    if (m_primeiroUso)
        SetModoOperacao(modo);
    core::Logger()->Info(core::Format(QStringLiteral("Configuração da estação gravada (modo de operação %d)"), modo));
    // Compared with the mode read at loading. Going from 1 to 3 on a configured station gives the
    // restart message; on first use the plain one is right, because the new mode has just been
    // applied.
    const bool mudou = modo != m_modoAnterior;
    // done() hides the dialog and sets its result, but the code after it still runs. The object
    // lives until Executar() returns, so the members used for the message below remain valid.
    done(ui::mrOk);
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao,
                                      m_primeiroUso || !mudou ? kMsgSucesso : kMsgSucessoReiniciar, kTituloMensagem,
                                      core::TFormaMensagem::Operador);
}

// Builds the test page as a single tagged text, one list entry to a line. The company block is
// skipped when its record is not found, so the printer can be tested all the same.
QString TfrmDlgConfigInicialCaixa::TextoPaginaTeste()
{
    const QString traco = QStringLiteral("--------------------------------------------------------");
    QStringList l;
    l << QStringLiteral("<fb><c><ae>");
    data::TConnection& conexao = data::Connection();
    data::TEmpresas empresa(conexao.GetDatabase(), conexao.GetLookupTransaction());
    if (empresa.Localizar(core::Variant(data::EmpresaAtual()))) {
        using printing::EscaparTags;
        // The company's fields go through EscaparTags() because they are placed in text that
        // carries print tags. The %17.17s width lines the labels up at the colon: "Razão Social:"
        // has 13 characters and gets 4 blanks in front.
        l << core::Format(QStringLiteral("%17.17s %s"), QStringLiteral("Razão Social:"), EscaparTags(empresa.GetNome()));
        l << core::Format(QStringLiteral("%17.17s %s"), QStringLiteral("Nome Fantasia:"),
                          EscaparTags(empresa.GetAFantasia()));
        l << core::Format(QStringLiteral("%17.17s %s, %d"), QStringLiteral("Endereço:"),
                          EscaparTags(empresa.GetAEndereco()), empresa.GetNumero());
        l << core::Format(QStringLiteral("%17.17s %s"), QStringLiteral("Bairro:"), EscaparTags(empresa.GetABairro()));
        l << core::Format(QStringLiteral("%17.17s %s-%s"), QStringLiteral("Cidade:"),
                          EscaparTags(empresa.GetACidade()), EscaparTags(empresa.GetAUF()));
        l << QString();
        // The mask adds the punctuation to the 14 bare digits of the CNPJ, so 11222333000181
        // prints as 11.222.333/0001-81.
        l << core::Format(QStringLiteral("CNPJ: %s IE: %s IM: %s"),
                          EscaparTags(core::FormatMaskText(QStringLiteral("99.999.999/9999-99;0"), empresa.GetACGC())),
                          EscaparTags(empresa.GetACGF()), EscaparTags(empresa.GetIM()));
    }
    l << QStringLiteral("</n><ae>") + traco + QStringLiteral("<fa>");
    l << QStringLiteral("<ac><n>*** BEM-VINDO À PÁGINA DE TESTES ***");
    l << QStringLiteral("</n><fb><ae>") + traco;
    l << QStringLiteral("<ae><fa>Se voce consegue ler essas informações é sinal");
    l << QStringLiteral("<ae><fa>que instalou corretamente a impressora. ");
    l << traco;
    l << QString();
    l << QStringLiteral("<ac><n>") + kFabricante.toUpper() + QStringLiteral("</n>");
    l << QStringLiteral("<ac><n><fa>ESSE É O FIM DA PÁGINA DE TESTES DA IMPRESSORA");
    l << traco;
    l << QStringLiteral("<ac><qrcode>") + kSiteFabricante + QStringLiteral("</qrcode>");
    l << QString();
    l << QString();
    l << QStringLiteral("<gui>");
    return l.join(QStringLiteral("\n"));
}

// Saves the printer settings of both pages before printing, and they stay saved even if the dialog
// is then closed without OK. The mode, the scale and the card terminal are not written on this
// path.
void TfrmDlgConfigInicialCaixa::ImprimirPaginaTeste(bool cupom)
{
    ValidarImpressoras();
    GravarAjustesEstacao(AjustesImpressoras());
    // Fetched after the write, because the device configuration comes from the stored settings and
    // not from the controls.
    const auto config = data::LocalConfig();
    // Each branch is converted to IBundlePtr so that both sides of the conditional have the same
    // type.
    const core::IBundlePtr dispositivo = cupom ? core::IBundlePtr(config->ImpressoraCupomCaixa().GetConfiguracaoDispositivo())
                                               : core::IBundlePtr(config->ImpressoraCaixa().GetConfiguracaoDispositivo());
    const int vias = cupom ? edtViasCupom->value() : edtViasRelatorio->value();
    const QString texto = TextoPaginaTeste();
    // The text is built once, with one look at the company record, and sent once for each copy: 3
    // copies make three print calls.
    for (int i = 0; i < vias; ++i)
        printing::PrintTextOnPosPrinter(dispositivo, texto);
}

bool TfrmDlgConfigInicialCaixa::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, since only a key event may be treated as a
    // QKeyEvent.
    if (watched == dlcbPosPadrao && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        dlcbPosPadrao->setCurrentIndex(-1);
        // True ends the handling here, so the list never sees the Delete key. Everything else goes
        // on to the base class.
        return true;
    }
    return ui::TfrmDlgOkCancelHelpCaixa::eventFilter(watched, event);
}

void TfrmDlgConfigInicialCaixa::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    ui::TfrmDlgOkCancelHelpCaixa::FormKeyDown(key, shift);
}

// Runs a button's action and turns a std::exception into a log entry and an error box. Qt does not
// support exceptions leaving a slot, so a handler that can raise has to be wrapped in this.
void TfrmDlgConfigInicialCaixa::Tratar(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        const QString mensagem = core::ExceptionMessage(e);
        core::Logger()->Error(mensagem);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
    }
}

// Blocks until the dialog is closed. True means OK was accepted and the settings are on disk;
// false means it was closed some other way, though a test page may still have saved the printer
// settings.
bool TfrmDlgConfigInicialCaixa::Executar(bool primeiroUso, QWidget* parent)
{
    TfrmDlgConfigInicialCaixa dialogo(primeiroUso, parent);
    dialogo.setWindowModality(Qt::ApplicationModal);
    return dialogo.exec() == ui::mrOk;
}

bool ExecutarConfiguracaoEstacao(bool primeiroUso, QWidget* parent)
{
    return TfrmDlgConfigInicialCaixa::Executar(primeiroUso, parent);
}

} // namespace shell
