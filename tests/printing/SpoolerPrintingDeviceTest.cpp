/*
 * Prints through a private CUPS server and compares what reaches the queue with what was written.
 * One server is started for the whole suite and shared by the tests that leave it as it was; tests
 * that close the queue or stop the server start their own. The remaining cases check which error
 * the device raises for an unknown name, a queue that refuses jobs and a server that disappears
 * during a job.
 */
#include <gtest/gtest.h>
#include <memory>

#include "core/Exceptions.h"
#include "printing/SpoolerPrintingDevice.h"
#include "tests/platform/CupsPeer.h"

using namespace printing;

namespace {

class SpoolerPrintingDeviceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A missing tool is noted here and the server is not started; SetUp then skips each test.
        // A server that is present but fails to start makes the tests fail instead.
        s_missing = testcups::CupsPeer::FerramentaAusente();
        if (!s_missing.isEmpty())
            return;
        s_peer = StartPeer(&s_error);
    }
    static void TearDownTestSuite() { s_peer.reset(); }

    void SetUp() override
    {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << "sem " << s_missing.toStdString();
        ASSERT_TRUE(s_peer) << "cupsd privado não subiu: " << s_error.toStdString();
    }

    // Returns null when the server does not start, with the reason left in error, so callers must
    // check the pointer before using it.
    static std::unique_ptr<testcups::CupsPeer> StartPeer(QString* error)
    {
        auto peer = std::make_unique<testcups::CupsPeer>();
        if (!peer->Iniciar(error))
            peer.reset();
        return peer;
    }

    static inline std::unique_ptr<testcups::CupsPeer> s_peer;
    static inline QString s_missing;
    static inline QString s_error;
};

QByteArray Receipt()
{
    // The explicit length of 17 keeps the zero bytes, which would otherwise end the string early.
    // The literal is split because a hex escape takes in every hex digit after it: "\x1ba" would
    // be read as one escape.
    QByteArray bytes("\x1b@\x1b" "a\x01" "CUPOM\r\n\x00\xff\x1dV\x00", 17);
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(i % 256));
    return bytes;
}

} // namespace

TEST_F(SpoolerPrintingDeviceTest, TheQueueGetsTheExactBytesWhateverTheNamesLetterCase)
{
    const QString queue = QString::fromLatin1(testcups::CupsPeer::kFila);
    for (const QString& name : {queue, queue.toLower(), QStringLiteral("Boletos")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray receipt = Receipt();
        TSpoolerPrintingDevice device(name);
        device.Open();
        // The receipt goes out in two pieces, 17 bytes and then 5000, followed by an empty write.
        // The job must hold exactly the 5017 bytes, so the pieces join without gaps and the empty
        // write adds nothing.
        device.Write(receipt.left(17));
        device.Write(receipt.mid(17));
        device.Write(QByteArray());
        device.Close();
        ASSERT_GT(device.JobId(), 0);
        const QByteArray received = s_peer->Trabalho(device.JobId());
        ASSERT_FALSE(received.isNull()) << s_peer->Log().toStdString();
        EXPECT_EQ(received.size(), receipt.size());
        EXPECT_TRUE(received == receipt);
    }
}

TEST_F(SpoolerPrintingDeviceTest, AnEmptyOrUnknownNameIsAnInvalidPrinter)
{
    // "BOLETO" is a mere prefix and "BOLETOS " has a trailing space: letter case may differ, but
    // the rest of the name must match in full.
    for (const char* name : {"", "NAOEXISTE", "BOLETO", "BOLETOS "}) {
        SCOPED_TRACE(name);
        TSpoolerPrintingDevice device(QString::fromUtf8(name));
        try {
            device.Open();
            ADD_FAILURE() << "opened";
        } catch (const EPrinter& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Impressora inválida"));
        }
        EXPECT_FALSE(device.Active());
    }
}

// The queue is there but takes no job (closed by the administrator): the job cannot be
// created, which is a printer not found, and the device stays closed.
TEST_F(SpoolerPrintingDeviceTest, AQueueThatRefusesJobsIsAPrinterNotFound)
{
    QString error;
    // Uses its own server, because refusing jobs on the shared one would break the other tests.
    auto peer = StartPeer(&error);
    ASSERT_TRUE(peer) << error.toStdString();
    const QString queue = QString::fromLatin1(testcups::CupsPeer::kFila);
    ASSERT_TRUE(peer->RecusarTrabalhos(queue, &error)) << error.toStdString();
    TSpoolerPrintingDevice device(queue.toLower());
    try {
        device.Open();
        ADD_FAILURE() << "opened";
    } catch (const EPrinter& e) {
        ADD_FAILURE() << "taken for an unknown queue: " << e.what();
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impressora não encontrada"));
    }
    EXPECT_FALSE(device.Active());
    EXPECT_EQ(device.JobId(), 0);
}

// A spooler that goes away in the middle of a receipt: the device must say so, on the
// write or at the latest on closing, rather than report a receipt that never printed.
TEST_F(SpoolerPrintingDeviceTest, ASpoolerThatGoesAwayMidJobIsAnError)
{
    for (const bool writeAfterStop : {true, false}) {
        SCOPED_TRACE(writeAfterStop ? "write after the stop" : "close after the stop");
        QString error;
        auto peer = StartPeer(&error);
        ASSERT_TRUE(peer) << error.toStdString();
        TSpoolerPrintingDevice device(QString::fromLatin1(testcups::CupsPeer::kFila));
        device.Open();
        device.Write("antes");
        peer->Parar();
        bool raised = false;
        if (writeAfterStop) {
            try {
                // Sends up to 4 MiB in 64 KiB pieces, since the first writes after the stop may
                // still be taken into buffers. If none of them raises, Close has to.
                for (int i = 0; i < 64; ++i)
                    device.Write(QByteArray(64 * 1024, 'x'));
            } catch (const core::Exception&) {
                raised = true;
            }
        }
        // Close runs in both passes. When no write follows the stop, it is the one call left that
        // can report the loss; an error raised here must name the queue.
        try {
            device.Close();
        } catch (const core::Exception& e) {
            raised = true;
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(testcups::CupsPeer::kFila))) << e.message().toStdString();
        }
        EXPECT_TRUE(raised);
        peer.reset();
    }
}
