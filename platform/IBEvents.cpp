/*
 * Keeps event requests queued at the Firebird server and turns its reports into OnEventAlert
 * calls. RegisterEvents splits the names into blocks and queues a request for each; a report comes
 * in on a client-library thread, EventCallback posts it to the receiver's thread, and
 * Impl::Delivered compares the counts, queues the block again and calls the handler. A request
 * answers once, so a report has to be followed by a new Queue. Unregister ends the cycle, and the
 * generation number makes Delivered drop reports posted before it.
 */
#include "platform/IBEvents.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <mutex>

#include "platform/FbClient.h"

namespace platform {

namespace {

// The server takes at most 15 names in one request block.
constexpr qsizetype kNamesPerBlock = 15;
constexpr char kEpbVersion = 1;

// Request block: version, then for each name its length, the name and a 32-bit
// little-endian count.
QByteArray BuildRequest(const QList<QByteArray>& names)
{
    // For the name "AB" the block is 1, 2, 'A', 'B' and four zero bytes. The length fits its byte
    // because Register refuses names over 255 bytes.
    QByteArray block(1, kEpbVersion);
    for (const QByteArray& name : names) {
        block.append(static_cast<char>(name.size()));
        block.append(name);
        block.append(4, '\0');
    }
    return block;
}

// Returns exactly `names` counts, with zeros for what a short block lacks, so Delivered can index
// both of its lists alike.
QList<uint32_t> ReadCounts(const QByteArray& block, qsizetype names)
{
    QList<uint32_t> counts;
    qsizetype pos = 1;
    for (qsizetype i = 0; i < names && pos < block.size(); ++i) {
        const auto length = static_cast<unsigned char>(block.at(pos));
        pos += 1 + length;
        if (pos + 4 > block.size())
            break;
        // The highest byte comes last: 05 01 00 00 is read from the end and gives 1 * 256 + 5 =
        // 261.
        uint32_t count = 0;
        for (int b = 3; b >= 0; --b)
            count = (count << 8) | static_cast<unsigned char>(block.at(pos + b));
        counts.append(count);
        pos += 4;
    }
    while (counts.size() < names)
        counts.append(0);
    return counts;
}

} // namespace

// Receives the server's reports on a client-library thread and hands them to the owner's
// thread through its receiver object; after Detach it drops them.
class EventCallback final : public Firebird::IEventCallbackImpl<EventCallback, Firebird::CheckStatusWrapper>
{
public:
    using Deliver = std::function<void(const QByteArray&)>;

    EventCallback(QObject* receiver, Deliver deliver) : m_receiver(receiver), m_deliver(std::move(deliver)) {}

    void addRef() override { ++m_refs; }
    int release() override
    {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    void eventCallbackFunction(unsigned length, const unsigned char* events) override
    {
        const QByteArray data(reinterpret_cast<const char*>(events), static_cast<qsizetype>(length));
        // Held until the report is posted, so once Detach returns no call can still be using the
        // receiver.
        std::lock_guard lock(m_mutex);
        if (!m_receiver || length == 0)
            return;
        QMetaObject::invokeMethod(
            m_receiver, [deliver = m_deliver, data] { deliver(data); }, Qt::QueuedConnection);
    }

    void Detach()
    {
        std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    ~EventCallback() = default;

    // Starts at 1 for the reference held by the block, which Unregister gives back; a reference
    // taken with addRef keeps the object alive beyond that.
    std::atomic<int> m_refs{1};
    std::mutex m_mutex;
    QObject* m_receiver;
    Deliver m_deliver;
};

struct TIBEvents::Impl : TDatabaseLink
{
    struct Block
    {
        QStringList names;
        QByteArray request;
        Firebird::IEvents* events = nullptr;
        EventCallback* callback = nullptr;
        bool first = true; // the first report only gives the counts as they are
    };

    explicit Impl(TIBEvents* owner) : owner(owner), receiver(std::make_unique<QObject>()) {}

    TIBEvents* owner;
    std::unique_ptr<QObject> receiver; // lives on the thread that made the owner
    std::vector<Block> blocks;
    // Raised by both Register and Unregister: a report posted under 1 is dropped once a new
    // registration has made it 3.
    int generation = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    void Queue(Block& block)
    {
        fb::Status st;
        Firebird::IEvents* events = owner->m_database->Attachment()->queEvents(
            &st, block.callback, static_cast<unsigned>(block.request.size()),
            reinterpret_cast<const unsigned char*>(block.request.constData()));
        st.Check();
        block.events = events;
    }

    void Register()
    {
        ++generation;
        const unsigned cs = owner->m_database->CharacterSetId();
        for (qsizetype start = 0; start < owner->m_events.size(); start += kNamesPerBlock) {
            Block block;
            block.names = owner->m_events.mid(start, kNamesPerBlock);
            QList<QByteArray> encoded;
            for (const QString& name : block.names) {
                const QByteArray bytes = fb::Encode(name, cs);
                if (bytes.isEmpty() || bytes.size() > 255)
                    throw EDatabaseError(QStringLiteral("Invalid event name '%1'").arg(name), 0, 0);
                encoded.append(bytes);
            }
            block.request = BuildRequest(encoded);
            blocks.push_back(std::move(block));
        }
        try {
            for (size_t i = 0; i < blocks.size(); ++i) {
                const int gen = generation;
                // The callback carries the block's index and generation instead of a pointer, as
                // the block may be gone when the report is handled.
                blocks[i].callback = new EventCallback(receiver.get(), [this, i, gen](const QByteArray& data) {
                    Delivered(i, gen, data);
                });
                Queue(blocks[i]);
            }
        } catch (...) {
            Unregister();
            throw;
        }
    }

    // Also runs with nothing registered. Each callback is detached before its request is
    // cancelled, so a report arriving meanwhile is dropped, and our reference goes last because
    // the request may use the callback until then.
    void Unregister()
    {
        ++generation;
        for (Block& block : blocks) {
            if (block.callback)
                block.callback->Detach();
            if (block.events) {
                fb::Status st;
                block.events->cancel(&st); // releases the interface when it succeeds
                if (st.Failed())
                    block.events->release();
                block.events = nullptr;
            }
            if (block.callback)
                block.callback->release();
        }
        blocks.clear();
    }

    void Delivered(size_t index, int gen, const QByteArray& data)
    {
        if (gen != generation || index >= blocks.size())
            return;
        Block& block = blocks[index];
        if (block.events) {
            block.events->release(); // a request that fired is spent
            block.events = nullptr;
        }
        QList<QPair<QString, int>> alerts;
        // Both lists are read before the request is overwritten. With 5 in the request and 8 in
        // the report the handler gets 3. On the first report the request still holds zeros, so the
        // counts found there only become the starting point.
        const QList<uint32_t> before = ReadCounts(block.request, block.names.size());
        const QList<uint32_t> after = ReadCounts(data, block.names.size());
        if (!block.first) {
            for (qsizetype i = 0; i < block.names.size(); ++i)
                if (after[i] > before[i])
                    alerts.append({block.names[i], static_cast<int>(after[i] - before[i])});
        }
        block.first = false;
        if (data.size() == block.request.size())
            block.request = data;

        // Queued before the handlers run, so posts made during them are reported against the new
        // counts.
        try {
            Queue(block);
        } catch (const EDatabaseError&) {
            // The connection is gone; the next statement on it reports that.
            Unregister();
        }

        // A handler may destroy the owner, and this object with it; the token is tested first so
        // that no member is read afterwards.
        const std::weak_ptr<bool> watch = alive;
        for (const auto& alert : alerts) {
            if (watch.expired() || !owner->OnEventAlert)
                break;
            const auto handler = owner->OnEventAlert; // the handler may replace itself
            handler(alert.first, alert.second);
        }
    }

    void DatabaseClosing() override { Unregister(); }

    void DatabaseDestroyed() override
    {
        Unregister();
        owner->m_database = nullptr;
    }
};

TIBEvents::TIBEvents(TIBDatabase* database) : m_impl(std::make_unique<Impl>(this))
{
    SetDatabase(database);
}

TIBEvents::~TIBEvents()
{
    m_impl->alive.reset();
    m_impl->Unregister();
    m_impl->Relink(m_database, nullptr);
}

void TIBEvents::SetDatabase(TIBDatabase* database)
{
    if (database == m_database)
        return;
    // The old requests are cancelled while m_database is still the database they were queued on;
    // the new one starts unregistered.
    m_impl->Unregister();
    m_impl->Relink(m_database, database);
    m_database = database;
}

void TIBEvents::SetEvents(const QStringList& names)
{
    const bool wasRegistered = Registered();
    if (wasRegistered)
        m_impl->Unregister();
    m_events = names;
    if (wasRegistered)
        RegisterEvents();
}

void TIBEvents::RegisterEvents()
{
    if (Registered())
        return;
    // Tested before the empty list, so a closed database raises even when there are no names.
    if (!m_database || !m_database->Connected())
        throw EDatabaseError(QStringLiteral("Database is not connected"), 0, 0);
    if (m_events.isEmpty())
        return;
    m_impl->Register();
}

void TIBEvents::UnRegisterEvents()
{
    m_impl->Unregister();
}

bool TIBEvents::Registered() const
{
    return !m_impl->blocks.empty();
}

} // namespace platform
