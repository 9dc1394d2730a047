/*
 * Runs TFormPosSaver on real widgets and compares their geometry with values in an INI file inside
 * a temporary folder. SetUp redirects the user settings first, so the saver, Store() and Stored()
 * meet in the same file. The saver restores when the form is shown and saves when it closes, under
 * a key built from the form's object name unless one is set. That is why the tests seed values,
 * name the form and attach the saver before calling show().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "ui/FormPosSaver.h"

namespace {

using namespace ui;

// The user's settings live in a fresh folder for every test.
class FormPosSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so nothing is written without
        // a valid folder.
        ASSERT_TRUE(dir.isValid());
        // setPath affects only QSettings objects created later, so it has to come before any saver
        // or Stored().
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }

    // QSettings cannot be copied; the return by value works because C++17 builds the object
    // directly in the caller.
    QSettings Stored()
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("pdv"),
                         QCoreApplication::applicationName());
    }

    void Store(const QString& form, std::initializer_list<std::pair<const char*, int>> values)
    {
        QSettings s = Stored();
        for (const auto& [key, value] : values)
            s.setValue(form + u'/' + QString::fromUtf8(key), value);
    }

    QTemporaryDir dir;
};

TEST_F(FormPosSaverTest, SavedOnCloseRestoredOnShow)
{
    {
        QWidget form;
        form.setObjectName(QStringLiteral("frmAjuda"));
        auto* saver = new TFormPosSaver(&form);
        EXPECT_TRUE(saver->RestoreSize());
        EXPECT_TRUE(saver->RestorePosition());
        EXPECT_EQ(saver->RegKey(), QStringLiteral("Forms/frmAjuda"));
        form.setGeometry(10, 20, 200, 150);
        form.show(); // nothing stored yet: stays
        EXPECT_EQ(form.geometry(), QRect(10, 20, 200, 150));
        form.setGeometry(100, 120, 300, 200);
        form.close();
    }
    QSettings s = Stored();
    EXPECT_TRUE(s.fileName().startsWith(dir.path())); // the user's own file
    // Four different numbers expose a swap: setGeometry takes left 100, then top 120.
    EXPECT_EQ(s.value(QStringLiteral("Forms/frmAjuda/Top")).toInt(), 120);
    EXPECT_EQ(s.value(QStringLiteral("Forms/frmAjuda/Left")).toInt(), 100);
    EXPECT_EQ(s.value(QStringLiteral("Forms/frmAjuda/Width")).toInt(), 300);
    EXPECT_EQ(s.value(QStringLiteral("Forms/frmAjuda/Height")).toInt(), 200);

    // A second form with the same object name shares the key, so it takes over the first one's
    // geometry.
    QWidget again;
    again.setObjectName(QStringLiteral("frmAjuda"));
    new TFormPosSaver(&again);
    again.setGeometry(0, 0, 50, 50);
    again.show();
    EXPECT_EQ(again.geometry(), QRect(100, 120, 300, 200));
}

TEST_F(FormPosSaverTest, HelpFormRestoresPositionOnly)
{
    Store(QStringLiteral("Forms/frmAjuda"), {{"Top", 40}, {"Left", 30}, {"Width", 500}, {"Height", 400}});
    QWidget form;
    form.setObjectName(QStringLiteral("frmAjuda"));
    auto* saver = new TFormPosSaver(&form);
    saver->SetRestoreSize(false);
    form.setGeometry(0, 0, 200, 100);
    form.show();
    // Left 30 and Top 40 are applied, while the stored 500 by 400 is ignored and the size stays
    // 200 by 100.
    EXPECT_EQ(form.geometry(), QRect(30, 40, 200, 100));
}

TEST_F(FormPosSaverTest, MissingValuesAreSkipped)
{
    Store(QStringLiteral("Forms/frmPartial"), {{"Left", 70}, {"Height", 90}});
    QWidget form;
    form.setObjectName(QStringLiteral("frmPartial"));
    new TFormPosSaver(&form);
    form.setGeometry(5, 15, 220, 110);
    form.show();
    // Left 70 replaces 5 and Height 90 replaces 110; Top 15 and Width 220 have no stored value and
    // stay.
    EXPECT_EQ(form.geometry(), QRect(70, 15, 220, 90));
}

TEST_F(FormPosSaverTest, ClampedToTheAvailableScreen)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    enum Where { BottomRight, TopLeft, Everything };
    struct Case
    {
        int left, top, width, height;
        Where where;
    } cases[] = {
        {avail.right() + 500, avail.bottom() + 500, 200, 100, BottomRight},
        {-3000, -3000, 200, 100, TopLeft},
        {0, 0, avail.width() + 400, avail.height() + 400, Everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Store(QStringLiteral("Forms/frmFar"),
              {{"Left", c.left}, {"Top", c.top}, {"Width", c.width}, {"Height", c.height}});
        QWidget form;
        form.setObjectName(QStringLiteral("frmFar"));
        new TFormPosSaver(&form);
        form.show();
        // The whole window, frame included, lies on the screen.
        const QRect frame = form.frameGeometry();
        // What the window frame adds around the client area; zero where the platform draws none.
        const QSize margins = frame.size() - form.size();
        switch (c.where) {
        case BottomRight:
            EXPECT_EQ(form.size(), QSize(200, 100));
            EXPECT_EQ(frame.bottomRight(), avail.bottomRight());
            break;
        case TopLeft:
            EXPECT_EQ(form.size(), QSize(200, 100));
            EXPECT_EQ(frame.topLeft(), avail.topLeft());
            break;
        case Everything:
            // An oversized form shrinks until its frame fills the available area, so the client
            // size is that area less the margins.
            EXPECT_EQ(frame, avail);
            EXPECT_EQ(form.size(), avail.size() - margins);
            break;
        }
    }
}

TEST_F(FormPosSaverTest, FinishedDialogSavesAndExplicitKeyIsUsed)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmDialog"));
    auto* saver = new TFormPosSaver(&dialog);
    saver->SetRegKey(QStringLiteral("Forms/Other"));
    dialog.setGeometry(60, 70, 240, 130);
    // The zero timer fires only once exec() runs its event loop, so the dialog is accepted after
    // it is shown.
    QTimer::singleShot(0, &dialog, &QDialog::accept);
    dialog.exec();
    QSettings s = Stored();
    EXPECT_EQ(s.value(QStringLiteral("Forms/Other/Left")).toInt(), 60);
    EXPECT_FALSE(s.contains(QStringLiteral("Forms/frmDialog/Left")));
}

} // namespace
