// pdv_test_dbcreate <file> <folder>...: creates a new database file with the embedded
// engine from the scripts of each folder in turn (the program's schema, then the tests'
// own tables), as the template the database tests copy.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <firebird/Interface.h>
#include <ibase.h>

#include "platform/SqlScript.h"

namespace {

// The copies live only as long as a test: commits need not wait for the disk, which is
// most of a database test's time on a busy machine. A test touches a few hundred pages, so
// a small page cache spares every opening of a copy the default cache's 16 MB of fresh
// memory (the embedded engine opens the file anew in each test and each child program).
void TestSettings(const QString& file)
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    Firebird::IXpbBuilder* dpb = nullptr;
    Firebird::IProvider* provider = master->getDispatcher();
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "VENDALUX");
        dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
        dpb->insertInt(&status, isc_dpb_force_write, 0);
        dpb->insertInt(&status, isc_dpb_set_page_buffers, 256);
        const QByteArray path = file.toLocal8Bit();
        Firebird::IAttachment* attachment = provider->attachDatabase(
            &status, path.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        attachment->detach(&status);
    } catch (const Firebird::FbException& e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        if (dpb)
            dpb->dispose();
        provider->release();
        throw std::runtime_error(text);
    }
    dpb->dispose();
    provider->release();
    status.dispose();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        err << "usage: pdv_test_dbcreate <file> <folder>...\n";
        return 2;
    }
    const QString file = args.first();
    // Made beside the template and renamed over it, so a test copying the template while
    // the build remakes it copies the old file or the new one, never half of one.
    const QString draft = file + QStringLiteral(".new");
    QFile::remove(draft);
    try {
        platform::CreateDatabaseFromSchema(QStringLiteral("embedded:") + draft, args.mid(1),
                                           {QStringLiteral("user_name=VENDALUX"), QStringLiteral("lc_ctype=ISO8859_1")});
        TestSettings(draft);
    } catch (const std::exception& e) {
        QFile::remove(draft);
        err << "pdv_test_dbcreate: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    if (std::rename(QFile::encodeName(draft).constData(), QFile::encodeName(file).constData()) != 0) {
        err << "pdv_test_dbcreate: cannot rename " << draft << " to " << file << "\n";
        return 1;
    }
    return 0;
}
