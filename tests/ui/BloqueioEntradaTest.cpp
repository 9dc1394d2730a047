// The input block the card-payment service holds while its client works: keys and clicks to
// any window of the program are swallowed until it is released, those still queued then too,
// and nothing else is; a wait for the client keeps the screen alive under it and ends at Esc.
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/BloqueioEntrada.h"

namespace {

TEST(BloqueioEntradaTest, KeysAndClicksWaitUntilReleased)
{
    QLineEdit campo;
    campo.show();
    QTest::keyClicks(&campo, QStringLiteral("12"));
    EXPECT_EQ(campo.text(), QStringLiteral("12"));

    ui::TBloqueioEntrada::Definir(true);
    ui::TBloqueioEntrada::Definir(true); // set twice, released once
    EXPECT_TRUE(ui::TBloqueioEntrada::Bloqueada());
    QTest::keyClicks(&campo, QStringLiteral("34"));
    EXPECT_EQ(campo.text(), QStringLiteral("12"));
    // Not input: still delivered.
    campo.setText(QStringLiteral("12"));
    QSignalSpy mudou(&campo, &QLineEdit::textChanged);
    campo.setText(QStringLiteral("125"));
    EXPECT_EQ(mudou.count(), 1);

    ui::TBloqueioEntrada::Definir(false);
    EXPECT_FALSE(ui::TBloqueioEntrada::Bloqueada());
    QTest::keyClicks(&campo, QStringLiteral("6"));
    EXPECT_EQ(campo.text(), QStringLiteral("1256"));
}

} // namespace

namespace {

void PostarTecla(QObject* alvo, int tecla, const QString& texto = {}, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, tecla, mod, texto));
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, tecla, mod, texto));
}

// Typed while the program was held and still in the queue when it is released (the window
// system delivers what was typed while the screen's thread was busy): swallowed then, never
// played afterwards; what is typed after the release arrives.
TEST(BloqueioEntradaTest, KeysStillQueuedAtTheReleaseAreSwallowed)
{
    QLineEdit campo;
    campo.show();
    campo.setFocus();
    ui::TBloqueioEntrada::Definir(true);
    PostarTecla(&campo, Qt::Key_7, QStringLiteral("7"));
    PostarTecla(campo.windowHandle(), Qt::Key_8, QStringLiteral("8"));
    ui::TBloqueioEntrada::Definir(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(campo.text(), QString());

    PostarTecla(&campo, Qt::Key_9, QStringLiteral("9"));
    QCoreApplication::processEvents();
    EXPECT_EQ(campo.text(), QStringLiteral("9"));
}

// A wait keeps the screen's events going (timers, repaints) with the input held, and Esc ends
// it at once; the end of the wait lifts the block the wait set, flushing what was typed, but
// never a block that was there before it.
TEST(BloqueioEntradaTest, AWaitKeepsTheScreenAliveSwallowsKeysAndEndsAtEsc)
{
    QLineEdit campo;
    campo.show();
    campo.setFocus();
    int ticks = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++ticks; });
    relogio.start(1);
    bool tarde = false;
    QTimer::singleShot(0, [&] {
        PostarTecla(&campo, Qt::Key_F4, QString(), Qt::ControlModifier);
        PostarTecla(&campo, Qt::Key_5, QStringLiteral("5"));
        QTimer::singleShot(20, [&] { PostarTecla(campo.windowHandle(), Qt::Key_Escape); });
    });
    QTimer::singleShot(8000, [&] { tarde = true; });

    EXPECT_FALSE(ui::TBloqueioEntrada::Aguardar(10));
    EXPECT_TRUE(ui::TBloqueioEntrada::Bloqueada()) << "held for the wait";
    bool esc = false;
    for (int i = 0; i < 100 && !esc; ++i)
        esc = ui::TBloqueioEntrada::Aguardar(10000);
    EXPECT_TRUE(esc);
    EXPECT_FALSE(tarde) << "Esc ended the poll it came in";
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(ui::TBloqueioEntrada::Aguardar(10)) << "once pressed, until the wait is over";
    PostarTecla(&campo, Qt::Key_6, QStringLiteral("6"));
    ui::TBloqueioEntrada::TerminarEspera();
    EXPECT_FALSE(ui::TBloqueioEntrada::Bloqueada());
    QCoreApplication::processEvents();
    EXPECT_EQ(campo.text(), QString());

    // The next wait starts without the old Esc; under a block set before it, the block stays.
    ui::TBloqueioEntrada::Definir(true);
    EXPECT_FALSE(ui::TBloqueioEntrada::Aguardar(1));
    ui::TBloqueioEntrada::TerminarEspera();
    EXPECT_TRUE(ui::TBloqueioEntrada::Bloqueada());
    ui::TBloqueioEntrada::Definir(false);
    QTest::keyClicks(&campo, QStringLiteral("12"));
    EXPECT_EQ(campo.text(), QStringLiteral("12"));
}

} // namespace
