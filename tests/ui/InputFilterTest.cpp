/*
 * Feeds characters to the input filters and checks the buffer text and the signals that result.
 * Feed() passes keys one by one to ProcessKey, which edits the buffer, submits or cancels, while a
 * Recorder collects what the buffer and the filter emit. The Recorder has to be connected before
 * the keys whose signals it should see.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "ui/InputFilter.h"

namespace {

using namespace ui;

// The ASCII control codes that ProcessKey receives for the editing keys.
const QChar kBackspace(8);
const QChar kEnter(13);
const QChar kEsc(27);

// What a filter's buffer and events went through.
struct Recorder
{
    // The lambdas capture this with no context object, so the filter must emit nothing once the
    // recorder is gone.
    explicit Recorder(TInputFilter& filter)
    {
        QObject::connect(filter.Buffer(), &TInputBuffer::OnChange,
                         [this](TInputBuffer*, const QString& text) { changes << text; });
        QObject::connect(&filter, &TInputFilter::OnSubmit, [this](TInputFilter*, const QString& text) {
            submits << text;
        });
        QObject::connect(&filter, &TInputFilter::OnCancel, [this](TInputFilter*) { ++cancels; });
    }
    QStringList changes;
    QStringList submits;
    int cancels = 0;
};

void Feed(TInputFilter& filter, const QString& keys)
{
    for (const QChar c : keys)
        filter.ProcessKey(c);
}

TEST(InputFilter, OptionNumberZeroToNinetyNine)
{
    TInputIntegerNumberFilter filter(0, 99);
    Recorder rec(filter);
    Feed(filter, QStringLiteral("999"));
    EXPECT_EQ(filter.Buffer()->GetText(), QStringLiteral("99"));
    EXPECT_EQ(rec.changes, QStringList({QStringLiteral("9"), QStringLiteral("99")})); // the third 9 was refused

    filter.ProcessKey(kEnter);
    // Enter submits the text and empties the buffer, which shows up as one more change with an
    // empty string.
    EXPECT_EQ(rec.submits, QStringList{QStringLiteral("99")});
    EXPECT_TRUE(filter.Buffer()->GetText().isEmpty());
    EXPECT_EQ(rec.changes.last(), QString());

    Feed(filter, QStringLiteral("4"));
    filter.ProcessKey(kEsc);
    EXPECT_TRUE(filter.Buffer()->GetText().isEmpty());
    EXPECT_EQ(rec.cancels, 1);
    // Still the one from Enter: Esc clears and cancels without submitting.
    EXPECT_EQ(rec.submits.size(), 1);
}

TEST(InputFilter, IntegerFilterKeys)
{
    // Limits apply to the text each key would produce. With 10 to 99, "1" is below the minimum and
    // refused, then "5" alone is refused too, so "15" leaves nothing. The 19-digit number is one
    // past the largest signed 64-bit value, so only its last digit is refused.
    struct Case
    {
        int64_t minimum;
        int64_t maximum;
        QString keys;
        const char* expected;
    } cases[] = {
        {0, 99, QStringLiteral("1a2"), "12"},                       // letters ignored
        {0, 99, QStringLiteral("-5"), "5"},                         // a lone minus is no number
        {0, 99, QStringLiteral("12") + kBackspace + u'3', "13"},
        {0, 99, QString(kBackspace), ""},                           // backspace on nothing
        {0, 0, QStringLiteral("123456789012"), "123456789012"},    // both 0: no limits
        {0, 0, QStringLiteral("9223372036854775808"), "922337203685477580"}, // past 64 bits
        {10, 99, QStringLiteral("15"), ""},                         // every prefix must be in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        TInputIntegerNumberFilter filter(c.minimum, c.maximum);
        Feed(filter, c.keys);
        EXPECT_EQ(filter.Buffer()->GetText(), QString::fromUtf8(c.expected));
        EXPECT_EQ(filter.Minimum(), c.minimum);
        EXPECT_EQ(filter.Maximum(), c.maximum);
    }
}

TEST(InputFilter, BaseFilterOnlyEditsSubmitsAndCancels)
{
    TInputFilter filter;
    Recorder rec(filter);
    // The base filter takes no characters from ProcessKey, so the text has to be put in the buffer
    // directly.
    filter.Buffer()->Append(u'a');
    filter.Buffer()->Append(u'b');
    Feed(filter, QStringLiteral("xyz"));
    EXPECT_EQ(filter.Buffer()->GetText(), QStringLiteral("ab"));
    filter.ProcessKey(kBackspace);
    EXPECT_EQ(filter.Buffer()->GetText(), QStringLiteral("a"));
    filter.ProcessKey(kEnter);
    EXPECT_EQ(rec.submits, QStringList{QStringLiteral("a")});
    // Enter on an empty buffer still submits, with an empty string.
    filter.ProcessKey(kEnter);
    EXPECT_EQ(rec.submits, QStringList({QStringLiteral("a"), QString()}));
}

TEST(InputFilter, MaskCharHidesTheTextFromOnChange)
{
    TInputIntegerNumberFilter filter(0, 9999);
    Recorder rec(filter);
    filter.Buffer()->SetMaskChar(u'*');
    Feed(filter, QStringLiteral("123"));
    EXPECT_EQ(rec.changes.last(), QStringLiteral("***"));
    filter.ProcessKey(kEnter);
    EXPECT_EQ(rec.submits, QStringList{QStringLiteral("123")}); // the submit gets the real text
}

TEST(InputFilter, NullFilterIgnoresEverything)
{
    TNullInputFilter filter;
    // Appended before the recorder connects, so this change is not counted.
    filter.Buffer()->Append(u'1');
    Recorder rec(filter);
    Feed(filter, QStringLiteral("5") + kBackspace + kEnter + kEsc);
    EXPECT_EQ(filter.Buffer()->GetText(), QStringLiteral("1"));
    EXPECT_TRUE(rec.changes.isEmpty());
    EXPECT_TRUE(rec.submits.isEmpty());
    EXPECT_EQ(rec.cancels, 0);
}

TEST(InputFilter, BufferIsOwnedByTheFilter)
{
    auto* filter = new TInputIntegerNumberFilter(0, 99);
    // QPointer turns null when its object is destroyed, which shows that deleting the filter
    // deletes the buffer.
    QPointer<TInputBuffer> buffer = filter->Buffer();
    delete filter;
    EXPECT_TRUE(buffer.isNull());
}

} // namespace
