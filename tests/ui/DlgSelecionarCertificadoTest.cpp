// The certificate picker by real keys: the arrows move, Enter chooses, Esc cancels; and the
// NF-e library's picker reaching it once the screens registered their services.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"
#include "tests/ui/ControlsTestUtil.h"
#include "tests/ui/RenderToPng.h"
#include "ui/DlgSelecionarCertificado.h"
#include "ui/MensagensOperadorTela.h"

namespace {

using namespace ui;
using platform::TResumoCertificado;

// Three certificates whose holders are already in alphabetical order, so that row numbers and
// serials can be matched easily. The third was valid for just 30 days and serves as the expired
// one.
QList<TResumoCertificado> Lista()
{
    // Noon in UTC keeps the day at the 10th when the date is shown in local time, for zones less
    // than twelve hours away.
    const QDateTime de = QDateTime(QDate(2025, 1, 10), QTime(12, 0), Qt::UTC);
    return {
        {QStringLiteral("/c/a.pfx"), QStringLiteral("A1"), QStringLiteral("ALFA LTDA:11222333000181"), de, de.addYears(5)},
        {QStringLiteral("/c/b.pfx"), QStringLiteral("B2"), QStringLiteral("BETA LTDA:11222333000181"), de, de.addYears(5)},
        {QStringLiteral("/c/c.pfx"), QStringLiteral("C3"), QStringLiteral("GAMA LTDA:11222333000181"), de,
         de.addDays(30)},
    };
}

TEST(DlgSelecionarCertificadoTest, TeclasEscolhemOuCancelam)
{
    struct Caso
    {
        const char* nome;
        QList<Qt::Key> teclas;
        bool aceito;
        const char* serial;
    };
    // "para no último" presses Down three times on three rows: the selection stops at the last
    // instead of wrapping round to A1. Return and the keypad's Enter are both used, and a
    // cancelled dialog has to report no serial even though a row was selected.
    const Caso casos[] = {
        {"Enter no primeiro", {Qt::Key_Return}, true, "A1"},
        {"seta e Enter", {Qt::Key_Down, Qt::Key_Enter}, true, "B2"},
        {"para no último", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, true, "C3"},
        {"desce e sobe", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, true, "A1"},
        {"Esc cancela", {Qt::Key_Down, Qt::Key_Escape}, false, ""},
    };
    for (const auto& c : casos) {
        TDlgSelecionarCertificado dlg(Lista(), platform::kRepositorioMaquina);
        ASSERT_TRUE(controls_test::ShowActive(dlg)) << c.nome;
        ASSERT_EQ(QApplication::focusWidget(), dlg.grade) << c.nome;
        // The focus is looked up for each key. The key that closes the dialog has to be the last
        // of a case, because nothing after it would reach the grid.
        for (Qt::Key k : c.teclas)
            QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.aceito) << c.nome;
        EXPECT_TRUE(dlg.isHidden()) << c.nome;
        EXPECT_EQ(dlg.SerialEscolhido(), QString::fromLatin1(c.serial)) << c.nome;
    }
}

TEST(DlgSelecionarCertificadoTest, MostraTitularSerieEValidade)
{
    TDlgSelecionarCertificado dlg(Lista(), platform::kRepositorioMaquina);
    ASSERT_TRUE(controls_test::ShowActive(dlg));
    ASSERT_EQ(dlg.grade->rowCount(), 3);
    EXPECT_EQ(dlg.grade->item(1, 0)->text(), QStringLiteral("BETA LTDA:11222333000181"));
    EXPECT_EQ(dlg.grade->item(1, 1)->text(), QStringLiteral("B2"));
    // Column 2 holds the period from start to end, with "(vencido)" added when the end has passed;
    // here the expired third row has it and the second does not.
    EXPECT_TRUE(dlg.grade->item(1, 2)->text().startsWith(QStringLiteral("10/01/2025 a ")));
    EXPECT_TRUE(dlg.grade->item(2, 2)->text().endsWith(QStringLiteral("(vencido)")));
    EXPECT_FALSE(dlg.grade->item(1, 2)->text().contains(QStringLiteral("vencido")));
    EXPECT_TRUE(dlg.lblAviso->text().contains(QStringLiteral("máquina")));
    EXPECT_FALSE(RenderWidgetToPng(&dlg, QStringLiteral("DlgSelecionarCertificado")).isEmpty());
    QTest::keyClick(dlg.grade, Qt::Key_Escape);
}

TEST(DlgSelecionarCertificadoTest, RepositorioVazioSoCancela)
{
    TDlgSelecionarCertificado dlg({}, platform::kRepositorioUsuario);
    ASSERT_TRUE(controls_test::ShowActive(dlg));
    EXPECT_TRUE(dlg.lblAviso->text().startsWith(QStringLiteral("Nenhum certificado no repositório")));
    // With no row to choose, Enter must neither accept nor close the dialog; Esc is left as the
    // way out.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(RenderWidgetToPng(&dlg, QStringLiteral("DlgSelecionarCertificadoVazio")).isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.SerialEscolhido().isEmpty());
}

// The library's call opens the dialog over the real store: two certificates by holder.
TEST(DlgSelecionarCertificadoTest, PeloSeletorDaBiblioteca)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Points the user's store at the temporary folder, so the certificates found are the two
    // written below. It has to be set before the picker is called and is removed at the end.
    qputenv("PDV_CERTIFICADOS_USUARIO", pasta.path().toUtf8());
    testutil::PkiTeste pki;
    const QByteArray senha = "senha";
    int n = 0;
    for (const auto& titular : {QStringLiteral("ZETA"), QStringLiteral("ALFA")}) {
        // ZETA gets serial 0x101 and ALFA 0x102, and the serial is reported in hexadecimal, as
        // "101". ZETA is created first but listed second, which shows that the order is by holder
        // and not by file or serial.
        const auto c = pki.Cliente(titular, QStringLiteral("11222333000181"), 0x100 + ++n);
        ASSERT_FALSE(testutil::GravarCertificadoTeste(QDir(pasta.path()), QStringLiteral("c%1.pfx").arg(n),
                                                      pki.Pkcs12(c, QString::fromUtf8(senha)), senha)
                         .isEmpty());
    }
    // Keeps the service registered before, so that it can be put back at the end and later tests
    // find what they had.
    const auto antes = core::RemoverServico(platform::kSeletorCertificado);
    RegistrarServicosUi();
    // Down then Enter once the dialog is up: the second by holder, ZETA (serial 101).
    QTimer teclas;
    teclas.setInterval(5);
    // The picker call below does not return until its dialog closes, so the keys have to come from
    // a timer that fires inside the dialog's event loop.
    QObject::connect(&teclas, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<TDlgSelecionarCertificado*>(QApplication::activeModalWidget())) {
            // Stopped before the keys are sent, so that no further tick can send them a second
            // time.
            teclas.stop();
            QTest::keyClick(dlg->grade, Qt::Key_Down);
            QTest::keyClick(dlg->grade, Qt::Key_Return);
        }
    });
    teclas.start();
    QString serial;
    bool escolhido = false;
    platform::SelecionarCertificado(serial, platform::kRepositorioUsuario, escolhido);
    EXPECT_TRUE(escolhido);
    EXPECT_EQ(serial, QStringLiteral("101"));
    core::RegistrarServico(platform::kSeletorCertificado, antes);
    qunsetenv("PDV_CERTIFICADOS_USUARIO");
}

} // namespace
