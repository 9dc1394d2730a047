// The station set-up dialog on real databases, driven by real key events: the mode item each
// stored mode opens on, the controls loaded from the station file (a scale model in any case,
// a port or printer outside the lists kept), the file and PDF devices' visibility and the
// enabling rules, the refusals that write nothing at all, the whole file written in one step,
// the restart message when the mode changes outside first use, first use through the facade,
// the test page on a file printer, and a picture of each page.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "Retrato.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "platform/IniFile.h"
#include "shell/DlgConfigInicialCaixa.h"
#include "shell/Dm1.h"
#include "shell/ServicosSistemaPDV.h"
#include "shell/SistemaPDV.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/zvButton.h"

namespace {

using controls_test::WhenModal;
using shell::TfrmDlgConfigInicialCaixa;
using testutil::S;

// The dialog's boxes: the operator box of an information or of an error.
enum class TCaixaConfiguracao { Informacao, Erro, Outro };

// Questions and messages not in the operator form become Outro before the type is looked at. An
// error put as a question therefore gives Outro, and a test expecting Erro fails.
TCaixaConfiguracao TipoDoAviso(const testutil::TMensagemOperador& m)
{
    if (m.pergunta || m.forma != core::TFormaMensagem::Operador)
        return TCaixaConfiguracao::Outro;
    return m.tipo == core::TTipoMensagem::Informacao ? TCaixaConfiguracao::Informacao
           : m.tipo == core::TTipoMensagem::Erro     ? TCaixaConfiguracao::Erro
                                                     : TCaixaConfiguracao::Outro;
}

// What a test keeps of each message shown: its kind, title and text, in the order in which they
// came.
struct TAviso
{
    TCaixaConfiguracao tipo;
    QString titulo;
    QString texto;
};

class DlgConfigInicialCaixaTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        // A folder that does exist, for the file printer and the folder choice. The refusal tests
        // use a path beside it that is never created.
        m_saida = m_dir.filePath(QStringLiteral("saida"));
        ASSERT_TRUE(QDir().mkpath(m_saida));
        CaixaSessaoFixture::SetUp();
        QFile ini(IniPath());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // The station file as the base fixture wrote it. Ajustes starts from this copy each time,
        // so settings from one case do not pile up in the next.
        m_ini = ini.readAll();
        // The company row supplies the name, address and tax numbers that the test page is checked
        // for. Terminal 9 is inactive (INATIVO 'T') and must stay out of the list, while 7 and 8
        // are offered.
        ExecCommittedAll({
            "update or insert into CADEMP (ACODEMP, ARAZAOSOCIAL, ANOMEFANTASIA, ACGC, ACGF, IM, AENDERECO, NNUMERO, "
            "ABAIRRO, ACIDADE, AUF) values ('01', 'MERCADO MODELO LTDA', 'MERCADINHO', '12345678000195', '1234567', "
            "'98765', 'RUA DAS FLORES', 120, 'CENTRO', 'CAMPINAS', 'SP') matching (ACODEMP)",
            "insert into POS (ID, NOME, SERIAL, INATIVO) values (7, 'STONE', 'S123', 'F')",
            "insert into POS (ID, NOME, SERIAL, INATIVO) values (8, 'CIELO', 'C456', 'F')",
            "insert into POS (ID, NOME, SERIAL, INATIVO) values (9, 'VELHO', 'V789', 'T')",
        });
        // The run's mode is global, so it is put to 0 here and again in TearDown. Tests rely on
        // that 0 to tell whether a save changed the running mode or just the file.
        shell::SetModoOperacao(0);
        m_operador->observar = [this](const testutil::TMensagemOperador& m) {
            m_avisos.push_back({TipoDoAviso(m), m.titulo, m.texto});
        };
        // A fixed list of two printers keeps the results independent of the machine's own queues,
        // and makes "Fila do escritorio" a name that is certain not to be listed.
        core::RegistrarServico(shell::kListaImpressoras, [] { return QStringList{"Termica", "Laser"}; });
    }

    void TearDown() override
    {
        // The services are global and some callbacks refer to a test's local variables, so they
        // are dropped here whether or not this test registered them.
        core::RemoverServico(shell::kListaImpressoras);
        core::RemoverServico(shell::kEscolhaPasta);
        core::RemoverServico(shell::kConfiguracaoEstacao);
        shell::FreeSistemaPDV();
        shell::SetModoOperacao(0);
        CaixaSessaoFixture::TearDown();
    }

    // The station's settings plus the given lines, read again.
    void Ajustes(const QByteArray& extra)
    {
        WriteIni(m_ini + extra);
        // The settings object is created again after the file is written, so the dialog sees the
        // new lines. m_antes then holds the exact bytes that a refused or cancelled dialog must
        // leave behind.
        data::CreateLocalConfig();
        m_antes = ReadIni();
    }

    void CodCliente(int codigo)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set COD_CLIENTE = %1").arg(codigo));
        // The configuration object is built anew after the update, so a dialog opened next works
        // with the new COD_CLIENTE.
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // Logs in as the maker's support user (code 0).
    void LoginSuporte()
    {
        ExecCommitted("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (0, 'SUPORTE', '01', 'U')");
        // The users object is replaced after the insert and then positioned on code 0. Loading
        // permissions on positioning is switched off before Localizar, because it would take
        // effect during that call.
        data::FreeUsuarios();
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        ASSERT_TRUE(usuarios->Localizar(core::Variant(0)));
    }

    // Reads the file from disk with a reader of its own, so the result shows what was really
    // written and not what the settings object remembers. The default "<ausente>" tells a missing
    // key from an empty value.
    QString Valor(const QString& secao, const QString& chave) const
    {
        platform::TIniFile ini(IniPath());
        return ini.ReadString(secao, chave, QStringLiteral("<ausente>"));
    }

    QStringList Textos() const
    {
        QStringList textos;
        for (const auto& aviso : m_avisos)
            textos << aviso.texto;
        return textos;
    }

    // Brings the control's page to the front, as the operator would first.
    static void Mostrar(QWidget* w)
    {
        // Climbs from the control to the nearest tab widget and selects the page that contains it.
        // It stops at that first tab widget, so an outer one would not be turned, and a control
        // outside any tab widget is left as it is.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (auto* paginas = qobject_cast<QTabWidget*>(p)) {
                for (int i = 0; i < paginas->count(); ++i)
                    if (paginas->widget(i)->isAncestorOf(w))
                        paginas->setCurrentIndex(i);
                return;
            }
        }
    }

    // Replaces the value by keys: select, Backspace, type. What the spin box then holds is still
    // subject to its own range and validation.
    static void Digitar(QSpinBox* spin, const QString& texto)
    {
        Mostrar(spin);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, texto);
    }

    // The Backspace is what makes an empty text work: no key follows it and the field is left
    // blank, as the case of the empty UniDANFE folder needs.
    static void Digitar(QLineEdit* edit, const QString& texto)
    {
        Mostrar(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, texto);
    }

    // Space on a radio or check box, as the operator presses it.
    static void Marcar(QAbstractButton* botao)
    {
        Mostrar(botao);
        // Space toggles a check box, so calling this on one that is already checked clears it. A
        // radio button already checked stays checked.
        QTest::keyClick(botao, Qt::Key_Space);
    }
    // Return is sent to the tab widget and not to the control last edited, so the save starts the
    // same way whatever has the focus.
    static void Confirmar(TfrmDlgConfigInicialCaixa* f) { QTest::keyClick(f->pgcConfig, Qt::Key_Return); }

    QString m_saida;
    QByteArray m_ini;
    QByteArray m_antes;
    std::vector<TAviso> m_avisos;
    // Kept last so that it is destroyed before m_avisos, which its callback fills.
    testutil::TMensagensTemporarias m_operador;
};

PDV_DB_BACKENDS(DlgConfigInicialCaixaTest);

TEST_P(DlgConfigInicialCaixaTest, EachStoredModeOpensOnItsItem)
{
    // Several stored modes share an item: without the picking list customer (cod_cliente 0), 1 and
    // 2 both open on item 1, and 3 and 7 both on item 3. Mode 0 checks nothing there and gives -1,
    // but with cod_cliente 1 it checks rbModoRomaneio and gives 0, so 0 is a real choice and -1
    // means none.
    const struct
    {
        int codCliente;
        const char* modo; // Dispositivos.modo_operacao_cx, empty: not in the file
        const char* item; // the item checked, "" none
        int selecionado;
    } casos[] = {
        {0, "1", "rbModoCFe", 1},   {0, "2", "rbModoCFe", 1},          {0, "3", "rbModoNFCe", 3},
        {0, "7", "rbModoNFCe", 3},  {0, "0", "", -1},                  {1, "0", "rbModoRomaneio", 0},
        {1, "3", "rbModoNFCe", 3},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.modo) + " cod_cliente " + std::to_string(caso.codCliente));
        CodCliente(caso.codCliente);
        Ajustes(QByteArray("[Dispositivos]\r\nmodo_operacao_cx=") + caso.modo + "\r\n");
        // Built but never shown: the controls are already loaded when the constructor returns.
        TfrmDlgConfigInicialCaixa f(false);
        EXPECT_EQ(f.objectName(), QStringLiteral("frmDlgConfigInicialCaixa"));
        EXPECT_EQ(S(f.windowTitle()), "Configurações");
        EXPECT_EQ(f.pgcConfig->currentIndex(), 0);
        // The picking list item is not created at all for other customers, so the pointer is null
        // and must be tested before use.
        EXPECT_EQ(f.rbModoRomaneio != nullptr, caso.codCliente == 1);
        auto* marcado = f.grpModo->checkedButton();
        EXPECT_EQ(S(marcado ? marcado->objectName() : QString()), caso.item);
        EXPECT_EQ(f.ModoSelecionado(), caso.selecionado);
    }
}

TEST_P(DlgConfigInicialCaixaTest, ControlsAreLoadedFromTheStationFileAndKeptWhenSaved)
{
    // The values are chosen to differ from what a fresh dialog would show: a lower-case scale
    // model, a port and a queue outside the lists, and checks turned off.
    // relatorios.imprimir_cabecalho and PreVisualizarDANFE are left out of these lines, so that
    // their defaults show.
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=3\r\npos_padrao=8\r\nUsarBalanca=1\r\n"
            "[Balanca]\r\nModelo=uranopop\r\nPorta=/dev/ttyUSB0\r\nBaudRate=9600\r\n"
            "[ImpressoraCupomCaixa]\r\nModelo=2\r\nTipo_Comunicacao=1\r\nNome_Imp_Padrao=Laser\r\nPorta=COM3\r\n"
            "Velocidade=19200\r\nQtdeLinhasAvancar=4\r\nAtivarGuilhotina=0\r\nQtdeVias=2\r\n"
            "[ImpressoraCaixa]\r\nModelo=1\r\nTipo_Comunicacao=1\r\nNome_Imp_Padrao=Fila do escritorio\r\n"
            "[extrato]\r\nimprimir_cabecalho=0\r\n[Miscelaneas]\r\nQtdeCopias_DANFE=3\r\nEnviarEmailDANFE=0\r\n");
    // This first dialog is just looked at. The save further down goes through a second one, which
    // loads the same file for itself.
    TfrmDlgConfigInicialCaixa f(false);
    QStringList terminais;
    for (int i = 0; i < f.dlcbPosPadrao->count(); ++i)
        terminais << f.dlcbPosPadrao->itemText(i);
    // Sorted because the order in which the terminals are offered is not part of what is tested.
    terminais.sort();
    EXPECT_EQ(S(terminais.join(u'|')), "CIELO - C456|STONE - S123") << "inactive terminals are not offered";
    EXPECT_EQ(S(f.dlcbPosPadrao->currentText()), "CIELO - C456");
    EXPECT_TRUE(f.chkUsarBalanca->isChecked());
    EXPECT_EQ(S(f.cbModeloBalanca->currentText()), "Urano POP");
    EXPECT_EQ(S(f.cbPortaBalanca->currentText()), "/dev/ttyUSB0");
    EXPECT_EQ(S(f.cbBaudRateBalanca->currentText()), "9600");
    EXPECT_EQ(S(f.cbModeloCupom->currentText()), "Bematech");
    EXPECT_TRUE(f.rbSpoolerCupom->isChecked());
    EXPECT_EQ(S(f.cbImpressoraCupom->currentText()), "Laser");
    EXPECT_EQ(f.edtLinhasCupom->value(), 4);
    EXPECT_FALSE(f.chkGuilhotinaCupom->isChecked());
    EXPECT_FALSE(f.chkCabecalhoCupom->isChecked());
    EXPECT_TRUE(f.chkCabecalhoRelatorio->isChecked()) << "the header checks default to on";
    EXPECT_EQ(f.edtCopiasDanfe->value(), 3);
    EXPECT_TRUE(f.chkPreVisualizarDanfe->isChecked()) << "default on";
    EXPECT_FALSE(f.chkEnviarEmailDanfe->isChecked());
    EXPECT_EQ(S(f.cbImpressoraRelatorio->currentText()), "Fila do escritorio") << "a queue not listed today is kept";
    EXPECT_EQ(S(f.cbModeloRelatorio->currentText()), "Elgin");

    // Saved as it came, plus the values the dialog always writes.
    WhenModal<TfrmDlgConfigInicialCaixa> operador([&](TfrmDlgConfigInicialCaixa* d) { Confirmar(d); });
    EXPECT_TRUE(shell::ExecutarConfiguracaoEstacao(false));
    EXPECT_TRUE(operador.ran);
    EXPECT_EQ(J(Textos()), J({TfrmDlgConfigInicialCaixa::kMsgSucesso})) << "the same mode needs no restart";
    // Most rows repeat the loaded values. The scale model changes from uranopop to URANOPOP, and
    // the line spacing of 18, the report header, the DANFE preview and the mark that the set-up
    // was done are written although the lines above did not hold them.
    const struct
    {
        const char* secao;
        const char* chave;
        const char* valor;
    } esperados[] = {
        {"Dispositivos", "modo_operacao_cx", "3"},
        {"Dispositivos", "pos_padrao", "8"},
        {"Dispositivos", "UsarBalanca", "1"},
        {"Balanca", "Modelo", "URANOPOP"},
        {"Balanca", "Porta", "/dev/ttyUSB0"},
        {"Balanca", "BaudRate", "9600"},
        {"ImpressoraCupomCaixa", "Modelo", "2"},
        {"ImpressoraCupomCaixa", "Tipo_Comunicacao", "1"},
        {"ImpressoraCupomCaixa", "Nome_Imp_Padrao", "Laser"},
        {"ImpressoraCupomCaixa", "Porta", "COM3"},
        {"ImpressoraCupomCaixa", "Velocidade", "19200"},
        {"ImpressoraCupomCaixa", "QtdeLinhasAvancar", "4"},
        {"ImpressoraCupomCaixa", "AtivarGuilhotina", "0"},
        {"ImpressoraCupomCaixa", "QtdeVias", "2"},
        {"ImpressoraCaixa", "Modelo", "1"},
        {"ImpressoraCaixa", "Nome_Imp_Padrao", "Fila do escritorio"},
        {"extrato", "imprimir_cabecalho", "0"},
        {"relatorios", "imprimir_cabecalho", "1"},
        {"extrato", "espacamento_entre_linhas", "18"},
        {"relatorios", "espacamento_entre_linhas", "18"},
        {"Miscelaneas", "QtdeCopias_DANFE", "3"},
        {"Miscelaneas", "PreVisualizarDANFE", "1"},
        {"Miscelaneas", "EnviarEmailDANFE", "0"},
        {"Caixa", "ConfigInicialCXRealizada", "1"},
    };
    for (const auto& e : esperados)
        EXPECT_EQ(S(Valor(QString::fromLatin1(e.secao), QString::fromLatin1(e.chave))), e.valor)
            << e.secao << "." << e.chave;
    EXPECT_TRUE(data::LocalConfig()->GetConfigInicialCXRealizada()) << "the settings object sees the new file";
    // The save goes through a working copy with this suffix, which must be gone once the save has
    // succeeded.
    EXPECT_FALSE(QFile::exists(IniPath() + QStringLiteral(".gravando")));
    EXPECT_EQ(shell::ModoOperacao(), 0) << "outside first use the run keeps its mode";
}

TEST_P(DlgConfigInicialCaixaTest, KeysChangeTheSettingsAndANewModeAsksForARestart)
{
    // Starts with terminal 7 chosen so that the Delete key has something to clear, and with mode 3
    // so that choosing CF-e is a change of mode.
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=3\r\npos_padrao=7\r\n");
    WhenModal<TfrmDlgConfigInicialCaixa> operador([&](TfrmDlgConfigInicialCaixa* f) {
        Marcar(f->rbModoCFe);
        Mostrar(f->dlcbPosPadrao);
        QTest::keyClick(f->dlcbPosPadrao, Qt::Key_Delete);
        Marcar(f->chkUsarBalanca);
        Mostrar(f->cbModeloBalanca);
        // Going to the first item before pressing Down makes the result the second item, whatever
        // the file had selected.
        f->cbModeloBalanca->setCurrentIndex(0);
        QTest::keyClick(f->cbModeloBalanca, Qt::Key_Down); // Toledo 2180
        Marcar(f->rbSerialCupom);
        Digitar(f->edtViasCupom, QStringLiteral("3"));
        Digitar(f->edtLinhasCupom, QStringLiteral("7"));
        // The report header is on by default, so this Space turns it off and the file must hold 0.
        Marcar(f->chkCabecalhoRelatorio);
        Confirmar(f);
    });
    EXPECT_TRUE(shell::ExecutarConfiguracaoEstacao(false));
    EXPECT_TRUE(operador.ran);
    // Checked apart from ran, so a handler that started but got stuck on a control is told from
    // one that finished.
    EXPECT_FALSE(operador.timedOut);
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaConfiguracao::Informacao);
    EXPECT_EQ(S(m_avisos[0].titulo), "Configuração");
    EXPECT_EQ(S(m_avisos[0].texto), S(TfrmDlgConfigInicialCaixa::kMsgSucessoReiniciar));
    EXPECT_EQ(S(Valor("Dispositivos", "modo_operacao_cx")), "1");
    EXPECT_EQ(S(Valor("Dispositivos", "pos_padrao")), "-1") << "Delete cleared the terminal";
    EXPECT_EQ(S(Valor("Dispositivos", "UsarBalanca")), "1");
    EXPECT_EQ(S(Valor("Balanca", "Modelo")), "TOLEDO2180");
    EXPECT_EQ(S(Valor("ImpressoraCupomCaixa", "Tipo_Comunicacao")), "0");
    EXPECT_EQ(S(Valor("ImpressoraCupomCaixa", "QtdeVias")), "3");
    EXPECT_EQ(S(Valor("ImpressoraCupomCaixa", "QtdeLinhasAvancar")), "7");
    EXPECT_EQ(S(Valor("relatorios", "imprimir_cabecalho")), "0");
    EXPECT_EQ(shell::ModoOperacao(), 0) << "the new mode waits for the next start";
}

// The station file holds the database password as the installer wrote it: under the usual
// umask, a file readable by all becomes its owner's only when the dialog saves it, the password
// line kept as it was and nothing else of the kind added.
TEST_P(DlgConfigInicialCaixaTest, TheSavedFileIsItsOwnersOnlyAndKeepsThePasswordAsWritten)
{
    // The umask belongs to the whole process, so it is fixed here and put back at the end. With
    // 022, a file created with the usual 0666 comes out as 0644, the starting point checked below.
    const mode_t umaskAntes = ::umask(022);
    const auto modo = [this] {
        struct stat st{};
        // If the file cannot be read, 0777 is returned, which matches neither 0644 nor 0600, so a
        // missing file fails the check.
        return ::stat(QFile::encodeName(IniPath()).constData(), &st) == 0 ? (st.st_mode & 0777) : mode_t(0777);
    };
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=3\r\n[Database]\r\nAdminPassword=s3nh4-d0-s3rv1d0r\r\n");
    EXPECT_EQ(modo(), 0644u);
    WhenModal<TfrmDlgConfigInicialCaixa> operador([&](TfrmDlgConfigInicialCaixa* f) {
        Digitar(f->edtViasCupom, QStringLiteral("2"));
        Confirmar(f);
    });
    EXPECT_TRUE(shell::ExecutarConfiguracaoEstacao(false));
    EXPECT_TRUE(operador.ran);
    EXPECT_EQ(S(Valor("ImpressoraCupomCaixa", "QtdeVias")), "2");
    EXPECT_EQ(modo(), 0600u);
    const QByteArray depois = ReadIni();
    EXPECT_TRUE(depois.contains("[Database]\r\nAdminPassword=s3nh4-d0-s3rv1d0r\r\n")) << depois.toStdString();
    // Gathers each line that mentions a password in any letter case. Comparing the lists from
    // before and after the save catches a line that was changed, lost or added.
    const auto senhas = [](const QByteArray& ini) {
        QList<QByteArray> linhas;
        for (const QByteArray& linha : ini.split('\n'))
            if (linha.toLower().contains("password"))
                linhas << linha;
        return linhas;
    };
    EXPECT_EQ(senhas(depois), senhas(m_antes)) << depois.toStdString();
    // The pattern also matches names that go on after .ini, hidden ones included, so a working
    // copy left behind with the password in it would show up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("vx_config.ini*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("vx_config.ini")});
    ::umask(umaskAntes);
}

// Every refusal keeps the dialog open and leaves the station file byte for byte as it was.
TEST_P(DlgConfigInicialCaixaTest, RefusalsWriteNothingAndKeepTheDialogOpen)
{
    const QString semPasta = m_dir.filePath(QStringLiteral("nao-existe"));
    // Each case gives the lines added to the file, the keys that make the settings invalid and the
    // message expected. Where the file alone is enough, as with mode 0, the keys do nothing.
    const struct
    {
        const char* nome;
        QByteArray ajustes;
        std::function<void(TfrmDlgConfigInicialCaixa*)> digitar;
        QString mensagem;
    } casos[] = {
        {"no mode", "[Dispositivos]\r\nmodo_operacao_cx=0\r\n", [](TfrmDlgConfigInicialCaixa*) {},
         TfrmDlgConfigInicialCaixa::kMsgModoInvalido},
        {"DANFE copies", "",
         [](TfrmDlgConfigInicialCaixa* f) {
             Digitar(f->edtCopiasDanfe, QStringLiteral("0"));
         },
         TfrmDlgConfigInicialCaixa::kMsgCopiasDanfe},
        {"UniDANFE folder", "",
         [&](TfrmDlgConfigInicialCaixa* f) {
             // The UniDANFE device is chosen first, as its folder is what this case needs checked.
             // A path that does not exist and an empty one must give the same message.
             Marcar(f->rbUniDanfeCupom);
             Digitar(f->edtPastaUniDanfe, semPasta);
         },
         TfrmDlgConfigInicialCaixa::kMsgPastaUniDanfe},
        {"UniDANFE folder empty", "",
         [&](TfrmDlgConfigInicialCaixa* f) {
             Marcar(f->rbUniDanfeCupom);
             Digitar(f->edtPastaUniDanfe, QString());
         },
         TfrmDlgConfigInicialCaixa::kMsgPastaUniDanfe},
        {"coupon file folder", "[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=2\r\n",
         [&](TfrmDlgConfigInicialCaixa* f) { Digitar(f->edtPastaArquivoCupom, semPasta); },
         TfrmDlgConfigInicialCaixa::kMsgPastaArquivo},
        {"report file folder", "[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\n",
         [&](TfrmDlgConfigInicialCaixa* f) { Digitar(f->edtPastaArquivoRelatorio, semPasta); },
         TfrmDlgConfigInicialCaixa::kMsgPastaArquivo},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Writes the file afresh for each case and takes a new m_antes, so every comparison is
        // with that case's own starting bytes.
        Ajustes(caso.ajustes);
        m_avisos.clear();
        bool abertoAposRecusa = false;
        // Starts below the accepted minimum, so the check after the dialog fails if the handler
        // never got as far as reading the value.
        int copiasAposRecusa = -1;
        WhenModal<TfrmDlgConfigInicialCaixa> operador([&](TfrmDlgConfigInicialCaixa* f) {
            // A change on another page is in the same refused save.
            Marcar(f->chkUsarBalanca);
            caso.digitar(f);
            Confirmar(f);
            // Both values are read while the dialog should still be open, after the refused save
            // and before Esc ends it.
            abertoAposRecusa = f->isVisible();
            copiasAposRecusa = f->edtCopiasDanfe->value();
            QTest::keyClick(f->pgcConfig, Qt::Key_Escape);
        });
        EXPECT_FALSE(shell::ExecutarConfiguracaoEstacao(false));
        EXPECT_TRUE(operador.ran);
        EXPECT_TRUE(abertoAposRecusa);
        EXPECT_EQ(J(Textos()), J({caso.mensagem}));
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaConfiguracao::Erro);
        EXPECT_EQ(ReadIni(), m_antes) << "nothing written";
        EXPECT_GE(copiasAposRecusa, 1) << "the DANFE copies are put right to at least 1";
        // The refusal must also reach the log as an error with the same text, not just the
        // operator's screen.
        EXPECT_TRUE(m_log->Contem(core::LogLevel::Error, caso.mensagem));
    }
}

TEST_P(DlgConfigInicialCaixaTest, WithoutThePickingListItemAStationInMode0MustChooseAMode)
{
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=0\r\n");
    WhenModal<TfrmDlgConfigInicialCaixa> operador([&](TfrmDlgConfigInicialCaixa* f) {
        // The first Return is refused because no mode is checked. The second comes from the same
        // dialog once NFC-e is marked, so one run shows both the refusal and the recovery.
        Confirmar(f);
        EXPECT_TRUE(f->isVisible());
        Marcar(f->rbModoNFCe);
        Confirmar(f);
    });
    EXPECT_TRUE(shell::ExecutarConfiguracaoEstacao(false));
    // The order matters: the refusal first, then the success. The success is the one that asks for
    // a restart, since the stored mode went from 0 to 3.
    EXPECT_EQ(J(Textos()), J({TfrmDlgConfigInicialCaixa::kMsgModoInvalido,
                              TfrmDlgConfigInicialCaixa::kMsgSucessoReiniciar}));
    EXPECT_EQ(S(Valor("Dispositivos", "modo_operacao_cx")), "3");
}

TEST_P(DlgConfigInicialCaixaTest, ASaveThatCannotBeWrittenLeavesTheFileAsItWas)
{
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=3\r\n");
    // The working copy's name is taken by a folder that holds a file: the copy cannot be made.
    const QString bloqueio = IniPath() + QStringLiteral(".gravando");
    ASSERT_TRUE(QDir().mkpath(bloqueio));
    // The file inside keeps the folder from being removed as an empty one, so the name stays
    // taken.
    QFile dentro(bloqueio + QStringLiteral("/x"));
    ASSERT_TRUE(dentro.open(QIODevice::WriteOnly));
    dentro.close();
    try {
        // Two settings in different sections, so a save that got halfway would show in the
        // comparison of bytes.
        shell::GravarAjustesEstacao({{QStringLiteral("Dispositivos.modo_operacao_cx"), QStringLiteral("1")},
                                     {QStringLiteral("Balanca.Porta"), QStringLiteral("COM4")}});
        ADD_FAILURE() << "no error";
    } catch (const core::EFileError& e) {
        EXPECT_EQ(S(e.message()), S(QStringLiteral("Não foi possível gravar as configurações em '%1'.").arg(IniPath())));
    }
    EXPECT_EQ(ReadIni(), m_antes);
    // Frees the name so that the same call can succeed; the rest of the test depends on it.
    QDir(bloqueio).removeRecursively();

    // Once possible, every setting lands together and the other lines stay as they were.
    shell::GravarAjustesEstacao({{QStringLiteral("Dispositivos.modo_operacao_cx"), QStringLiteral("1")},
                                 {QStringLiteral("Balanca.Porta"), QStringLiteral("COM4")},
                                 {QStringLiteral("extrato.espacamento_entre_linhas"), QStringLiteral("18")}});
    // Read without creating the settings object again here: saving must itself bring it up to
    // date.
    EXPECT_EQ(data::LocalConfig()->GetModoOperacaoCx(), 1);
    EXPECT_EQ(S(data::LocalConfig()->Balanca().GetPorta()), "COM4");
    EXPECT_EQ(S(Valor("extrato", "espacamento_entre_linhas")), "18");
    // The station number was not among the saved settings, so finding it unchanged shows that the
    // other lines were carried over.
    EXPECT_EQ(data::LocalConfig()->GetEstacaoID(), kEstacao);
    EXPECT_FALSE(QFile::exists(bloqueio));
}

TEST_P(DlgConfigInicialCaixaTest, FileAndPdfDevicesAreShownAsTheRulesSay)
{
    // The first row is the plain case with no special device. Mode 1 then brings the PDF device, a
    // stored type 2 brings the file device of that printer alone, and a stored type 4 brings PDF
    // in mode 3. The support user sees both file devices even when the file asks for neither.
    const struct
    {
        bool suporte;
        const char* ajustes;
        bool arquivoCupom, arquivoRelatorio, pdf;
    } casos[] = {
        {false, "[Dispositivos]\r\nmodo_operacao_cx=3\r\n", false, false, false},
        {false, "[Dispositivos]\r\nmodo_operacao_cx=1\r\n", false, false, true},
        {false, "[Dispositivos]\r\nmodo_operacao_cx=3\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\n", false, true, false},
        {false, "[Dispositivos]\r\nmodo_operacao_cx=3\r\n[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=4\r\n", false, false,
         true},
        {true, "[Dispositivos]\r\nmodo_operacao_cx=3\r\n", true, true, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ajustes);
        // The support row has to stay last: the login remains in force for the rest of the test,
        // and a second call would insert user 0 again.
        if (caso.suporte)
            LoginSuporte();
        Ajustes(caso.ajustes);
        TfrmDlgConfigInicialCaixa f(false);
        // Shown: not hidden by the dialog (the pages themselves are not on screen).
        EXPECT_NE(f.rbArquivoCupom->isHidden(), caso.arquivoCupom);
        // The two values must be opposites: with arquivoCupom true the control may not be hidden.
        // The folder edit and its button follow the radio button, so the three are checked
        // together.
        EXPECT_NE(f.edtPastaArquivoCupom->isHidden(), caso.arquivoCupom);
        EXPECT_NE(f.btnPastaArquivoCupom->isHidden(), caso.arquivoCupom);
        EXPECT_NE(f.rbArquivoRelatorio->isHidden(), caso.arquivoRelatorio);
        EXPECT_NE(f.edtPastaArquivoRelatorio->isHidden(), caso.arquivoRelatorio);
        EXPECT_NE(f.rbPdfCupom->isHidden(), caso.pdf);
    }
}

TEST_P(DlgConfigInicialCaixaTest, TheDeviceChosenEnablesItsControls)
{
    // Support login and mode 1 together make the file and PDF devices visible, so each radio
    // button in the lists below can really be pressed.
    LoginSuporte();
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=1\r\n");
    TfrmDlgConfigInicialCaixa f(false);
    ASSERT_TRUE(controls_test::ShowActive(f));
    f.pgcConfig->setCurrentIndex(3);
    // The model and the printer's own controls are enabled by different rules. PDF keeps the model
    // but not the line feed and cutter, a file or UniDANFE disables both, and serial and spooler
    // enable both.
    const struct
    {
        QRadioButton* radio;
        bool modelo, linhas;
    } cupom[] = {
        {f.rbArquivoCupom, false, false}, {f.rbSerialCupom, true, true},   {f.rbUniDanfeCupom, false, false},
        {f.rbSpoolerCupom, true, true},   {f.rbPdfCupom, true, false},
    };
    for (const auto& c : cupom) {
        SCOPED_TRACE(S(c.radio->objectName()));
        Marcar(c.radio);
        ASSERT_TRUE(c.radio->isChecked());
        EXPECT_EQ(f.cbModeloCupom->isEnabled(), c.modelo);
        EXPECT_EQ(f.edtLinhasCupom->isEnabled(), c.linhas);
        EXPECT_EQ(f.chkGuilhotinaCupom->isEnabled(), c.linhas);
    }
    f.pgcConfig->setCurrentIndex(4);
    // The file device comes twice so that the controls are seen going off, on, off and on again. A
    // rule that worked in one direction alone would be caught.
    for (QRadioButton* radio : {f.rbArquivoRelatorio, f.rbSerialRelatorio, f.rbArquivoRelatorio, f.rbSpoolerRelatorio}) {
        SCOPED_TRACE(S(radio->objectName()));
        Marcar(radio);
        const bool impressora = radio != f.rbArquivoRelatorio;
        EXPECT_EQ(f.cbModeloRelatorio->isEnabled(), impressora);
        EXPECT_EQ(f.edtLinhasRelatorio->isEnabled(), impressora);
        EXPECT_EQ(f.chkGuilhotinaRelatorio->isEnabled(), impressora);
    }

    // "..." puts the chosen folder in its edit; giving up leaves it.
    QStringList inicios;
    QString resposta = m_saida;
    // The callback holds references to resposta and inicios, so changing resposta later changes
    // the next answer, and each starting folder passed in is recorded.
    core::RegistrarServico(shell::kEscolhaPasta, [&](const QString& titulo, const QString& inicio) {
        EXPECT_EQ(S(titulo), "Selecione a pasta");
        inicios << inicio;
        return resposta;
    });
    f.edtPastaArquivoRelatorio->setText(QStringLiteral("/antes"));
    QTest::keyClick(f.btnPastaArquivoRelatorio, Qt::Key_Space);
    EXPECT_EQ(S(f.edtPastaArquivoRelatorio->text()), S(m_saida));
    // An empty answer stands for giving up, so the edit must keep the folder from the first
    // choice.
    resposta.clear();
    QTest::keyClick(f.btnPastaArquivoRelatorio, Qt::Key_Space);
    EXPECT_EQ(S(f.edtPastaArquivoRelatorio->text()), S(m_saida));
    // The dialog hands over the edit's current text as the starting folder: first /antes, then the
    // folder chosen the first time.
    EXPECT_EQ(S(inicios.join(u'|')), S(QStringLiteral("/antes|") + m_saida));
}

TEST_P(DlgConfigInicialCaixaTest, TheTestPageGoesToThePrinterOncePerCopy)
{
    // The file says one copy and the operator types two, so two pages in the output prove that the
    // number came from the dialog.
    Ajustes("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nQtdeVias=1\r\nDiretorioImpressaoArquivo=" +
            m_saida.toUtf8() + "/\r\n[Dispositivos]\r\nmodo_operacao_cx=3\r\n");
    WhenModal<TfrmDlgConfigInicialCaixa> operador([&](TfrmDlgConfigInicialCaixa* f) {
        f->pgcConfig->setCurrentIndex(4);
        Digitar(f->edtViasRelatorio, QStringLiteral("2"));
        QTest::keyClick(f->btnTesteRelatorio, Qt::Key_Space);
        // The dialog is left by Esc after printing, so what is found in the file afterwards was
        // written by the test page and not by a confirmed save.
        QTest::keyClick(f->pgcConfig, Qt::Key_Escape);
    });
    EXPECT_FALSE(shell::ExecutarConfiguracaoEstacao(false));
    EXPECT_TRUE(m_avisos.empty()) << J(Textos());
    // The file printer names its output after the settings section, here ImpressoraCaixa, inside
    // the folder given above.
    QFile impresso(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    const QByteArray bytes = impresso.readAll();
    EXPECT_EQ(bytes.count("*** BEM-VINDO"), 2);
    EXPECT_EQ(bytes.count("MERCADO MODELO LTDA"), 2);
    // The CNPJ is stored as the bare digits 12345678000195 and printed with its punctuation, while
    // the two registration numbers are printed as stored.
    EXPECT_TRUE(bytes.contains("CNPJ: 12.345.678/0001-95 IE: 1234567 IM: 98765"));
    EXPECT_TRUE(bytes.contains("RUA DAS FLORES, 120"));
    EXPECT_TRUE(bytes.contains("CAMPINAS-SP"));
    EXPECT_TRUE(bytes.contains("BRIVANTEC"));
    // The printer settings were written before the page; the rest of a cancelled dialog was not.
    EXPECT_EQ(S(Valor("ImpressoraCaixa", "QtdeVias")), "2");
    // The mark of a finished set-up is written on confirming, so its absence shows that the
    // cancelled dialog did not save the rest.
    EXPECT_EQ(S(Valor("Caixa", "ConfigInicialCXRealizada")), "<ausente>");

    // A test page refused by its checks prints and writes nothing.
    QFile::remove(impresso.fileName());
    Ajustes("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" +
            m_dir.filePath(QStringLiteral("nao-existe")).toUtf8() + "\r\n");
    TfrmDlgConfigInicialCaixa f(false);
    // Called directly and not by the button, so the refusal reaches the test as an exception. The
    // argument false selects the report printer, the one whose folder was set to a missing path.
    EXPECT_THROW(f.ImprimirPaginaTeste(false), core::EValidationError);
    EXPECT_EQ(ReadIni(), m_antes);
    // The first output was removed before this attempt, so a file found here could only come from
    // the refused page.
    EXPECT_FALSE(QFile::exists(impresso.fileName()));
}

TEST_P(DlgConfigInicialCaixaTest, FirstUseThroughTheFacadeSetsTheRunsModeOrEndsTheStart)
{
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=3\r\n");
    // Registered as the start-up would find it, so the facade opens the real dialog through the
    // service and passes on whether this is the first use.
    core::RegistrarServico(shell::kConfiguracaoEstacao,
                           [](bool primeiroUso) { return shell::ExecutarConfiguracaoEstacao(primeiroUso); });
    shell::CreateSistemaPDV();

    // Cancelled: the start-up is told to stop, nothing is written.
    WhenModal<TfrmDlgConfigInicialCaixa> desistiu([&](TfrmDlgConfigInicialCaixa* f) {
        QTest::keyClick(f->pgcConfig, Qt::Key_Escape);
    });
    // False is what tells the start-up to end. The set-up is not marked as done, so the next call
    // can open the dialog again.
    EXPECT_FALSE(shell::ConfiguracaoInicial());
    EXPECT_TRUE(desistiu.ran);
    EXPECT_EQ(ReadIni(), m_antes);

    // Confirmed with another mode: the run takes it at once, and no restart is asked for.
    WhenModal<TfrmDlgConfigInicialCaixa> confirmou([&](TfrmDlgConfigInicialCaixa* f) {
        Marcar(f->rbModoCFe);
        Confirmar(f);
    });
    EXPECT_TRUE(shell::ConfiguracaoInicial());
    EXPECT_TRUE(confirmou.ran);
    // The stored mode was 3 and CF-e gives 1. Unlike a save outside first use, this one changes
    // the running mode as well as the file.
    EXPECT_EQ(shell::ModoOperacao(), 1);
    // This is the full list for both runs, so it also shows that the cancelled dialog gave no
    // message.
    EXPECT_EQ(J(Textos()), J({TfrmDlgConfigInicialCaixa::kMsgSucesso}));
    EXPECT_TRUE(data::LocalConfig()->GetConfigInicialCXRealizada());
    EXPECT_EQ(data::LocalConfig()->GetModoOperacaoCx(), 1);
}

TEST_P(DlgConfigInicialCaixaTest, EachPageIsRenderedToAPicture)
{
    // Both back ends would write the same file at once.
    if (!GetParam().server.isEmpty())
        GTEST_SKIP() << "one picture is enough";
    // Support login, cod_cliente 1 and mode 1 are combined so that the pictures include the file
    // and PDF devices and the picking list item.
    LoginSuporte();
    CodCliente(1);
    Ajustes("[Dispositivos]\r\nmodo_operacao_cx=1\r\npos_padrao=7\r\nUsarBalanca=1\r\n");
    TfrmDlgConfigInicialCaixa f(true);
    ASSERT_TRUE(controls_test::ShowActive(f));
    for (int pagina = 0; pagina < f.pgcConfig->count(); ++pagina) {
        f.pgcConfig->setCurrentIndex(pagina);
        // Pages count from 0 but the names from 1, so the first picture is
        // frmDlgConfigInicialCaixa-1.
        shelltest::Retratar(f, QStringLiteral("%1-%2").arg(f.objectName()).arg(pagina + 1));
    }
}

} // namespace
