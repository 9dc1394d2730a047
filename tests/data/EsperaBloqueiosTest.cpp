// Which transactions run a statement again after an update conflict, and for how long.
#include <gtest/gtest.h>

#include "data/EsperaBloqueios.h"
#include "platform/Database.h"

namespace {

TEST(EsperaBloqueiosTest, OnlyAWaitingReadCommittedTransactionWaitsForTheOthersCommit)
{
    struct Caso
    {
        QStringList linhas;
        bool espera;
        int segundos;
    };
    const Caso casos[] = {
        {{"read_committed", "no_rec_version", "wait", "lock_timeout=10"}, true, 10},
        {{"read_committed", "rec_version"}, true, 0}, // waits by default, without limit
        {{" READ_COMMITTED ", "isc_tpb_wait", "isc_tpb_lock_timeout = 3"}, true, 3},
        {{"read_committed", "rec_version", "nowait"}, false, 0},
        {{"concurrency", "wait"}, false, 0}, // a snapshot meets the conflict again
        {{"read_committed", "consistency"}, false, 0},
        {{"wait"}, false, 0},
        {{}, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas.join(u',').toStdString());
        platform::TIBTransaction t;
        t.SetParams(c.linhas);
        EXPECT_EQ(data::EsperaBloqueios(t), c.espera);
        EXPECT_EQ(data::TempoLimiteBloqueio(t), c.segundos);
    }
}

} // namespace
