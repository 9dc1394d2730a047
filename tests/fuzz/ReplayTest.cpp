// Every stored crash input and seed of the fuzz targets, run through the same entry the
// fuzzer calls: a mended fault stays mended.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "core/Exceptions.h"
#include "fuzz/FuzzTargets.h"

namespace {

// Subfolders of PDV_FUZZ_DIR; inside each, the inputs lie in a folder named after their target.
const QStringList kFolders = {QStringLiteral("corpus-crashes"), QStringLiteral("seeds")};

// Gives an empty string when the entry returns normally, otherwise a description of what it threw.
// A real crash is not turned into text: it ends the test process.
QString Replay(const fuzz::Target& target, const QByteArray& bytes)
{
    // Handlers are tried in order, so the general std::exception stays last and takes only what
    // the two before it do not match.
    try {
        target.entry(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    } catch (const fuzz::Violation& v) {
        return QStringLiteral("property broken: ") + QString::fromStdString(v.what());
    } catch (const core::Exception& e) {
        return QStringLiteral("unexpected ") + QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("unexpected exception: ") + QString::fromUtf8(e.what());
    }
    return QString();
}

TEST(FuzzReplayTest, EveryStoredInputPasses)
{
    int inputs = 0;
    for (const fuzz::Target& target : fuzz::Targets()) {
        for (const QString& folder : kFolders) {
            // Lists only files directly in the target's folder; a missing folder simply yields
            // none.
            QDirIterator it(QStringLiteral(PDV_FUZZ_DIR "/") + folder + u'/' + QLatin1String(target.name), QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
                const QString failure = Replay(target, file.readAll());
                // EXPECT, not ASSERT, so one failing input does not hide the ones after it.
                EXPECT_TRUE(failure.isEmpty()) << path.toStdString() << ": " << failure.toStdString();
                ++inputs;
            }
        }
    }
    // Without this, a wrong PDV_FUZZ_DIR would pass with nothing replayed.
    EXPECT_GT(inputs, 0);
}

TEST(FuzzReplayTest, EveryFolderNamesATargetAndEveryTargetHasSeeds)
{
    for (const QString& folder : kFolders) {
        const QDir dir(QStringLiteral(PDV_FUZZ_DIR "/") + folder);
        // The replay walks from target names to folders, so inputs under a misspelt name would be
        // skipped silently.
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_NE(fuzz::FindTarget(name), nullptr) << (folder + u'/' + name).toStdString();
    }
    // Only seeds are required; a target may have no stored crashes.
    for (const fuzz::Target& target : fuzz::Targets()) {
        const QDir seeds(QStringLiteral(PDV_FUZZ_DIR "/seeds/") + QLatin1String(target.name));
        EXPECT_FALSE(seeds.entryList(QDir::Files).isEmpty()) << target.name;
    }
}

} // namespace
