#pragma once
// Database events: a list of event names registered on a database. Each time the server
// reports that an event was posted (by a committed transaction of any connection),
// OnEventAlert runs with the event's name and the number of posts since the last report,
// on the thread that made this object, from its Qt event loop.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/Database.h"

namespace platform {

class TIBEvents
{
public:
    explicit TIBEvents(TIBDatabase* database = nullptr);
    ~TIBEvents(); // unregisters

    void SetDatabase(TIBDatabase* database); // unregisters from the previous one
    TIBDatabase* Database() const { return m_database; }

    // Names as posted ("ENTREGA_CANCELADA_EVENT"); changing them while registered
    // registers the new list.
    void SetEvents(const QStringList& names);
    const QStringList& Events() const { return m_events; }

    void RegisterEvents();   // raises EDatabaseError; the database must be connected
    void UnRegisterEvents();
    bool Registered() const;

    std::function<void(const QString& eventName, int count)> OnEventAlert;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TIBDatabase* m_database = nullptr;
    QStringList m_events;
};

} // namespace platform
