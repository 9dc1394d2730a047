// The input block the card-payment service holds while its client works: keys and clicks to
// any window of the program are swallowed until it is released, and nothing else is.
#include <QLineEdit>
#include <QSignalSpy>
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
