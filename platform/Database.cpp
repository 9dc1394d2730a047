/*
 * Opens, creates, drops and closes Firebird attachments and runs transactions on them through the
 * client's object interface. Text parameter lines become binary parameter blocks, one for the
 * attach and one that a transaction keeps and sends at each server start. A database holds plain
 * pointers to its registered transactions and links, and has them let their server handles go
 * before it detaches. A transaction in turn warns its own links before an end, so open cursors can
 * still be read. Under short server transactions a pending flag stands for the active state until
 * Handle starts the real one.
 */
#include "platform/Database.h"

#include <ibase.h>

#include <QDir>
#include <QRegularExpression>
#include <exception>
#include <optional>
#include <utility>

#include "platform/FbClient.h"
#include "platform/ContadoresSql.h"
#include "platform/LoteEscrita.h"
#include "platform/StatementCache.h"

namespace platform {

namespace {

constexpr auto kEmbeddedPrefix = "embedded:";
// Used only when a file is created; an attach takes the page size the file already has.
constexpr int kPageSize = 8192;
constexpr int kDialect = 3;

// Raises an error found by this layer's own checks. It does not return, so code after a guarded
// call can rely on the tested condition.
[[noreturn]] void Fail(const QString& message)
{
    throw EDatabaseError(message, 0, 0);
}

// An empty user, password or role means the item is left out of the parameter block; the character
// set is sent in each attach, so it needs a default.
struct ConnectionParams
{
    QString user;
    QString password;
    QString role;
    QString charset = QStringLiteral("ISO8859_1");
};

// Lines "name=value"; names as the components take them, with or without "isc_dpb_".
ConnectionParams ParseConnectionParams(const QStringList& lines)
{
    ConnectionParams p;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Only the first '=' splits the line, so a value may contain more of them: "password=a=b"
        // gives the value "a=b". When a name is repeated, the last line wins.
        const qsizetype eq = line.indexOf(u'=');
        QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // The prefix is 8 characters long: "isc_dpb_user_name" and "user_name" both end up as
        // "user_name".
        if (name.startsWith(u"isc_dpb_"))
            name = name.mid(8);
        if (name == u"user_name")
            p.user = value.trimmed();
        else if (name == u"password")
            p.password = value;
        else if (name == u"lc_ctype")
            p.charset = value.trimmed().toUpper();
        else if (name == u"sql_role_name")
            p.role = value.trimmed();
        else
            Fail(QStringLiteral("Unknown connection parameter '%1'").arg(name)); // never the value
    }
    return p;
}

// "embedded:path", or a path with no host: a bare path, or a Windows drive path.
bool SplitEmbedded(const QString& name, QString& path)
{
    if (name.startsWith(QLatin1String(kEmbeddedPrefix), Qt::CaseInsensitive)) {
        // The prefix matches in either case and is cut by its length: "Embedded:/data/x.fdb" gives
        // "/data/x.fdb".
        path = name.mid(static_cast<qsizetype>(strlen(kEmbeddedPrefix)));
        return true;
    }
    // A drive path has a colon too, so it must be told from "host:path". One letter, a colon and a
    // slash mean a drive: "C:/db/x.fdb" is local, while "srv:/db/x.fdb" is remote. A host with a
    // one-letter name followed by a slash is therefore read as a drive.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    if (!name.contains(u':') || drive.match(name).hasMatch()) {
        path = name;
        return true;
    }
    // `path` is left untouched here; Attach then uses the whole name, host included.
    return false;
}

// The size is passed along, so the value needs no terminator. The status is checked after each
// insert, so a failure is raised at the item that caused it.
void InsertText(Firebird::IXpbBuilder* xpb, fb::Status& st, unsigned char tag, const QByteArray& value)
{
    xpb->insertBytes(&st, tag, value.constData(), static_cast<unsigned>(value.size()));
    st.Check();
}

// Names of the transaction parameter lines (without "isc_tpb_") and their tags.
struct TpbName
{
    const char* name;
    unsigned char tag;
};
// Holds only the items that stand alone. "lock_timeout", "lock_read" and "lock_write" carry a
// value and have their own branches in BuildParameterBlock, so adding them here would accept them
// without one.
constexpr TpbName kTpbTags[] = {
    {"consistency", isc_tpb_consistency},
    {"concurrency", isc_tpb_concurrency},
    {"shared", isc_tpb_shared},
    {"protected", isc_tpb_protected},
    {"exclusive", isc_tpb_exclusive},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
    {"verb_time", isc_tpb_verb_time},
    {"commit_time", isc_tpb_commit_time},
    {"ignore_limbo", isc_tpb_ignore_limbo},
    {"read_committed", isc_tpb_read_committed},
    {"autocommit", isc_tpb_autocommit},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"restart_requests", isc_tpb_restart_requests},
    {"no_auto_undo", isc_tpb_no_auto_undo},
};

} // namespace

// ---------------------------------------------------------------------------------------
// TIBDatabase

TIBDatabase::TIBDatabase() : m_statementCache(std::make_unique<TStatementCache>()) {}

TIBDatabase::~TIBDatabase()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; Close has let every handle go.
    }
    // A transaction may outlive its database. Without this, its destructor would call
    // UnregisterTransaction on an object that no longer exists.
    for (TIBTransaction* t : m_transactions)
        t->m_database = nullptr;
    // The list is copied and emptied first, so a link that unregisters itself while being told
    // does not change the list being walked.
    const QList<TDatabaseLink*> links = m_links;
    m_links.clear();
    for (TDatabaseLink* link : links)
        link->DatabaseDestroyed();
}

void TIBDatabase::SetDatabaseName(const QString& name)
{
    // Setting the same name again while connected is accepted; only a different one raises.
    if (Connected() && name != m_name)
        Fail(QStringLiteral("Cannot change the name of a connected database"));
    m_name = name;
}

bool TIBDatabase::IsEmbeddedLocation(const QString& name)
{
    QString path;
    return SplitEmbedded(name, path);
}

// Does nothing when already connected, so AfterConnect does not run a second time. The attachment
// is stored before AfterConnect, which lets the handler use the connection; if the handler throws,
// the object stays connected.
void TIBDatabase::Open()
{
    if (Connected())
        return;
    m_attachment = Attach(false);
    if (AfterConnect)
        AfterConnect();
}

void TIBDatabase::CreateDatabase()
{
    if (Connected())
        Fail(QStringLiteral("Cannot create a database while connected"));
    m_attachment = Attach(true);
    if (AfterConnect)
        AfterConnect();
}

bool TIBDatabase::Ping()
{
    if (!m_attachment || m_lost)
        return false;
    fb::Status st;
    m_attachment->ping(&st);
    // Any failed ping counts as a lost connection here, whereas Check marks it lost only for
    // errors that say so.
    m_lost = st.Failed();
    return !m_lost;
}

void TIBDatabase::Check(fb::Status& status)
{
    if (!status.Failed())
        return;
    // The error is copied out before init clears the status, so the caller's status object can be
    // used again after the throw.
    EDatabaseError error = fb::ErrorFromStatus(&status);
    status.init();
    if (error.IsConnectionLost())
        MarkLost();
    throw error;
}

void TIBDatabase::Reattach(int connectTimeoutSeconds)
{
    if (!Connected()) {
        Open();
        return;
    }
    // The new attachment is made first: if this throws, the old one and everything bound to it are
    // still in place.
    Firebird::IAttachment* const attachment = Attach(false, connectTimeoutSeconds);
    // Marking the old attachment as lost makes Close abort it on the client side instead of
    // waiting for the server's answers.
    MarkLost();
    try {
        Close();
    } catch (...) {
        // The old attachment is gone: what its objects could not end on the server ended with it.
    }
    // Close has set m_attachment to null, so the new one can be stored only after it.
    m_attachment = attachment;
    if (AfterConnect)
        AfterConnect();
}

// Checks the name, the parameter lines and the character set before it acquires anything, then
// builds the parameter block and attaches or creates. The block builder and the provider are let
// go on both the normal and the failing path. The caller must store the returned attachment.
Firebird::IAttachment* TIBDatabase::Attach(bool create, int connectTimeoutSeconds)
{
    if (m_name.trimmed().isEmpty())
        Fail(QStringLiteral("Database name is missing"));
    const ConnectionParams p = ParseConnectionParams(m_params);
    unsigned charsetId = 0;
    if (!fb::CharsetId(p.charset, charsetId))
        Fail(QStringLiteral("Character set '%1' is not supported").arg(p.charset));

    QString path;
    const bool embedded = SplitEmbedded(m_name, path);
    if (!embedded)
        path = m_name;
    const QByteArray location = path.toUtf8();

    fb::Status st;
    Firebird::IXpbBuilder* dpb = fb::Util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    st.Check();
    Firebird::IProvider* provider = nullptr;
    try {
        // Declares the text as UTF-8, matching the toUtf8 conversions of the location and the
        // values. Without it the client would read them in the system's character set.
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        st.Check();
        if (!p.user.isEmpty())
            InsertText(dpb, st, isc_dpb_user_name, p.user.toUtf8());
        if (!p.password.isEmpty())
            InsertText(dpb, st, isc_dpb_password, p.password.toUtf8());
        if (!p.role.isEmpty())
            InsertText(dpb, st, isc_dpb_sql_role_name, p.role.toUtf8());
        InsertText(dpb, st, isc_dpb_lc_ctype, p.charset.toUtf8());
        dpb->insertInt(&st, isc_dpb_sql_dialect, kDialect);
        st.Check();
        if (connectTimeoutSeconds > 0) {
            dpb->insertInt(&st, isc_dpb_connect_timeout, connectTimeoutSeconds);
            st.Check();
        }
        if (embedded) {
            // The file is opened in this process; no server is asked even if one runs.
            InsertText(dpb, st, isc_dpb_config, QByteArrayLiteral("Providers=Engine12"));
        }
        // These two items describe a new file: its page size and its default character set, the
        // latter the same as this connection's.
        if (create) {
            dpb->insertInt(&st, isc_dpb_page_size, kPageSize);
            st.Check();
            InsertText(dpb, st, isc_dpb_set_db_charset, p.charset.toUtf8());
        }

        const unsigned length = dpb->getBufferLength(&st);
        const unsigned char* buffer = dpb->getBuffer(&st);
        st.Check();
        provider = fb::Master()->getDispatcher();
        Firebird::IAttachment* attachment =
            create ? provider->createDatabase(&st, location.constData(), length, buffer)
                   : provider->attachDatabase(&st, location.constData(), length, buffer);
        st.Check();
        provider->release();
        dpb->dispose();
        // Recorded only once the attach has succeeded, so a failed Reattach leaves the character
        // set of the attachment still in use.
        m_charsetId = charsetId;
        return attachment;
    } catch (...) {
        // The provider is still null when building the parameter block failed.
        if (provider)
            provider->release();
        dpb->dispose();
        throw;
    }
}

bool TIBDatabase::CancelOperation()
{
    Firebird::IAttachment* attachment = m_attachment;
    if (!attachment)
        return false;
    // The status is local and does not go through Check: a refusal is only returned as false, and
    // the Lost mark stays as it was.
    fb::Status st;
    attachment->cancelOperation(&st, fb_cancel_raise);
    return !st.Failed();
}

// Lets go in a fixed order: the handler, cursors, statements, the statement cache, transactions,
// then the attachment. A failing step does not stop the later ones; its error is kept and raised
// once the object is disconnected.
void TIBDatabase::Close()
{
    if (!Connected())
        return;
    // A server may keep the connection of an attachment it ended and never answer on it again: a
    // lost attachment is cut on this side first, so that ending its objects fails at once.
    if (m_lost) {
        fb::Status st;
        m_attachment->cancelOperation(&st, fb_cancel_abort);
    }
    std::optional<EDatabaseError> dbError;
    std::exception_ptr otherError;
    // Keeps only the first error, of whichever kind. If BeforeDisconnect throws and a rollback
    // then fails too, the caller sees the handler's exception.
    auto keep = [&](auto&& action) {
        try {
            action();
        } catch (const EDatabaseError& e) {
            if (!dbError && !otherError)
                dbError = e;
        } catch (...) {
            if (!dbError && !otherError)
                otherError = std::current_exception();
        }
    };

    if (BeforeDisconnect)
        keep([&] { BeforeDisconnect(); });
    // Open cursors read their remaining rows while their statements still live.
    for (TIBTransaction* t : QList<TIBTransaction*>(m_transactions))
        keep([&] { t->FinishLinks(); });
    // Walks a copy, because a link may unregister itself while it closes.
    const QList<TDatabaseLink*> links = m_links;
    for (TDatabaseLink* link : links)
        keep([&] { link->DatabaseClosing(); });
    m_statementCache->Clear();
    const QList<TIBTransaction*> transactions = m_transactions;
    for (TIBTransaction* t : transactions)
        keep([&] { t->DatabaseClosing(); });

    fb::Status st;
    m_attachment->detach(&st);
    if (st.Failed()) {
        keep([&] { st.Check(); });
        // A failed detach keeps the interface; the handle goes with it.
        m_attachment->release();
    }
    m_attachment = nullptr;
    // Cleared with the handle, so that the next Open does not begin with an attachment already
    // marked as lost.
    m_lost = false;

    // The database is closed whatever happened on the way; a connection that was already
    // lost has nothing more to report.
    if (otherError)
        std::rethrow_exception(otherError);
    if (dbError && !dbError->IsConnectionLost())
        throw *dbError;
}

// Unlike Close, this does not collect errors: the first object that fails to let go raises at once
// and the file is not dropped.
void TIBDatabase::DropDatabase()
{
    if (!Connected())
        Fail(QStringLiteral("Database is not connected"));
    const QList<TDatabaseLink*> links = m_links;
    for (TDatabaseLink* link : links)
        link->DatabaseClosing();
    m_statementCache->Clear();
    const QList<TIBTransaction*> transactions = m_transactions;
    for (TIBTransaction* t : transactions)
        t->DatabaseClosing();
    fb::Status st;
    m_attachment->dropDatabase(&st); // releases the interface when it succeeds
    st.Check();
    // Reached only after a successful drop. When the server refuses, the check above raises and
    // the object stays connected, with its statements and transactions already let go.
    m_attachment = nullptr;
}

// Null and repeated registrations are ignored, so a transaction is told once when the database
// closes.
void TIBDatabase::RegisterTransaction(TIBTransaction* t)
{
    if (t && !m_transactions.contains(t))
        m_transactions.append(t);
}

void TIBDatabase::UnregisterTransaction(TIBTransaction* t)
{
    m_transactions.removeAll(t);
}

void TIBDatabase::RegisterLink(TDatabaseLink* link)
{
    if (link && !m_links.contains(link))
        m_links.append(link);
}

void TIBDatabase::UnregisterLink(TDatabaseLink* link)
{
    m_links.removeAll(link);
}

// Either side may be null, which makes this serve for a first registration and for a final removal
// as well.
void TDatabaseLink::Relink(TIBDatabase* from, TIBDatabase* to)
{
    if (from)
        from->UnregisterLink(this);
    if (to)
        to->RegisterLink(this);
}

// ---------------------------------------------------------------------------------------
// TIBTransaction

TIBTransaction::TIBTransaction(TIBDatabase* database)
{
    // Goes through the setter so that the new transaction is registered. With a null database the
    // setter returns at once and nothing is registered.
    SetDefaultDatabase(database);
}

// Nothing may be thrown or read any more: queued writes are dropped, links free their cursors
// without reading, and a failed rollback is not reported.
TIBTransaction::~TIBTransaction()
{
    if (m_adiadas)
        m_adiadas->Descartar();
    LoseLinks();
    if (m_transaction) {
        fb::Status st;
        m_transaction->rollback(&st);
        // A successful rollback releases the interface itself; after a failed one it is still held
        // and must be released here.
        if (st.Failed())
            m_transaction->release();
        m_transaction = nullptr;
    }
    if (m_database)
        m_database->UnregisterTransaction(this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database)
{
    if (database == m_database)
        return;
    // A start that is still pending counts as active, so the database cannot change between
    // StartTransaction and the first statement.
    if (InTransaction())
        Fail(QStringLiteral("Cannot change the database of an active transaction"));
    if (m_database)
        m_database->UnregisterTransaction(this);
    m_database = database;
    if (m_database)
        m_database->RegisterTransaction(this);
}

void TIBTransaction::CheckActive(const char* operation) const
{
    if (!InTransaction())
        Fail(QStringLiteral("Transaction is not active (%1)").arg(QLatin1String(operation)));
}

// Turns the parameter lines into the binary block that startTransaction takes. Blank lines are
// skipped; an unknown name or a bad value raises, and the builder is disposed of in either case.
QByteArray TIBTransaction::BuildParameterBlock() const
{
    fb::Status st;
    Firebird::IXpbBuilder* tpb = fb::Util()->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
    st.Check();
    QByteArray block;
    try {
        bool somenteLeitura = false;
        bool semDesfazer = false;
        for (const QString& raw : m_params) {
            const QString line = raw.trimmed();
            if (line.isEmpty())
                continue;
            QString tag = line.toLower();
            if (tag.startsWith(u"isc_tpb_"))
                tag = tag.mid(8);
            // The whole line is compared, so "read" marks the transaction as read-only but
            // "read_committed" does not.
            somenteLeitura = somenteLeitura || tag == u"read";
            semDesfazer = semDesfazer || tag == u"no_auto_undo";
            const qsizetype eq = line.indexOf(u'=');
            QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
            const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
            if (name.startsWith(u"isc_tpb_"))
                name = name.mid(8);
            bool known = false;
            // Only lines without '=' are looked up in the table. "lock_timeout" alone is therefore
            // unknown, and so is "wait=1".
            if (eq < 0) {
                for (const TpbName& t : kTpbTags) {
                    if (name == QLatin1String(t.name)) {
                        tpb->insertTag(&st, t.tag);
                        known = true;
                        break;
                    }
                }
            } else if (name == u"lock_timeout") {
                bool ok = false;
                const int seconds = value.toInt(&ok);
                // "lock_timeout=10" inserts the integer 10; "lock_timeout=abc" and
                // "lock_timeout=-1" both raise.
                if (!ok || seconds < 0)
                    Fail(QStringLiteral("Invalid transaction parameter '%1'").arg(line));
                tpb->insertInt(&st, isc_tpb_lock_timeout, seconds);
                known = true;
            } else if (name == u"lock_read" || name == u"lock_write") {
                // The table name keeps its case as written; only the parameter's name was put in
                // lower case.
                const QByteArray table = value.toUtf8();
                tpb->insertBytes(&st, name == u"lock_read" ? isc_tpb_lock_read : isc_tpb_lock_write,
                                 table.constData(), static_cast<unsigned>(table.size()));
                known = true;
            }
            if (!known)
                Fail(QStringLiteral("Unknown transaction parameter '%1'").arg(line));
            // Covers whichever insert ran above, since those branches do not check the status
            // themselves.
            st.Check();
        }
        // A rollback must never leave a change visible. The engine (3.0) undoes a rolled-back
        // transaction's changes from its undo log and then records it as committed; under
        // concurrent updates of the same row (two stations drawing one document counter) the
        // undo now and then fails to restore the row, and the value given back stays there as
        // committed, so the next draw counts from it and a number is skipped. Without the undo
        // log the rollback records the transaction as dead and every reader ignores its
        // versions. A failed statement is still undone by its own savepoint.
        if (!somenteLeitura && !semDesfazer) {
            // The lines "read_committed" and "nowait" thus give a block of three items, while
            // "read" and "read_committed" give two. With no lines at all, the block holds just
            // this item.
            tpb->insertTag(&st, isc_tpb_no_auto_undo);
            st.Check();
        }
        const unsigned length = tpb->getBufferLength(&st);
        const unsigned char* buffer = tpb->getBuffer(&st);
        st.Check();
        // A deep copy is needed because the buffer belongs to the builder, which is disposed of
        // just below.
        block = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(length));
    } catch (...) {
        tpb->dispose();
        throw;
    }
    tpb->dispose();
    return block;
}

void TIBTransaction::StartServerTransaction() const
{
    if (!m_database || !m_database->Connected())
        Fail(QStringLiteral("Database is not connected"));
    fb::Status st;
    ContadoresSql().Inicio();
    // A block with no items asks for the server's defaults.
    Firebird::ITransaction* t = m_database->Attachment()->startTransaction(
        &st, static_cast<unsigned>(m_parameterBlock.size()),
        reinterpret_cast<const unsigned char*>(m_parameterBlock.constData()));
    CheckOn(st);
    // Set only after the check: when the start fails, a pending flag stays set and the next Handle
    // call tries again.
    m_transaction = t;
    m_serverStartPending = false;
}

void TIBTransaction::StartTransaction()
{
    if (InTransaction())
        Fail(QStringLiteral("Transaction is already active"));
    if (!m_database)
        Fail(QStringLiteral("Transaction has no database"));
    if (!m_database->Connected())
        Fail(QStringLiteral("Database is not connected"));
    // Built here even when the server start is put off, so a wrong parameter line raises now and
    // not at some later statement. Later server starts reuse this block, so changes to Params
    // count from the next StartTransaction.
    m_parameterBlock = BuildParameterBlock();
    if (m_short)
        m_serverStartPending = true;
    else
        StartServerTransaction();
}

Firebird::ITransaction* TIBTransaction::Handle() const
{
    // The pending flag keeps a call outside an active transaction from starting one; such a call
    // gets null.
    if (!m_transaction && m_serverStartPending)
        StartServerTransaction();
    return m_transaction;
}

void TIBTransaction::RegisterLink(TTransactionLink* link)
{
    if (link && !m_links.contains(link))
        m_links.append(link);
}

void TIBTransaction::UnregisterLink(TTransactionLink* link)
{
    m_links.removeAll(link);
}

void TIBTransaction::NotifyEnding(bool retained)
{
    std::exception_ptr first;
    const QList<TTransactionLink*> links = m_links;
    for (TTransactionLink* link : links) {
        // Telling one link may have made another unregister, perhaps because it was destroyed. The
        // pointer in the copy would then be stale, so the live list is asked before each call.
        if (!m_links.contains(link))
            continue;
        try {
            link->TransactionEnding(retained);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

// The end happens whatever the links say; a failed read is still reported.
void TIBTransaction::RollbackAfterLinks(bool retained)
{
    std::exception_ptr readError;
    try {
        NotifyEnding(retained);
    } catch (...) {
        readError = std::current_exception();
    }
    // If the rollback itself fails, its error is raised from here and the read error is dropped.
    End(false);
    if (readError)
        std::rethrow_exception(readError);
}

void TIBTransaction::LoseLinks()
{
    // The list is emptied before the calls, so a link that unregisters in response finds nothing
    // to remove and the walk is not disturbed.
    const QList<TTransactionLink*> links = std::exchange(m_links, {});
    for (TTransactionLink* link : links)
        link->TransactionLost();
}

void TIBTransaction::CheckOn(fb::Status& status) const
{
    // Going through the database lets a lost connection be marked as such; with no database the
    // error is simply raised.
    if (m_database)
        m_database->Check(status);
    else
        status.Check();
}

// Needs a running server transaction: callers test m_transaction first, since a short transaction
// may have none yet.
void TIBTransaction::End(bool commit)
{
    fb::Status st;
    if (commit) {
        ContadoresSql().Commit();
        m_transaction->commit(&st);
    } else {
        ContadoresSql().Rollback();
        m_transaction->rollback(&st);
    }
    CheckOn(st); // a failed end leaves the transaction active, for a rollback
    m_transaction = nullptr; // a successful end releases the interface
}

// The end of a unit of work under short server transactions: the server transaction (if a
// statement started one) ends, the transaction stays active.
void TIBTransaction::EndShort(bool commit)
{
    if (m_transaction) {
        if (commit) {
            // A link that fails to read its rows raises here, before the commit, so the server
            // transaction stays open with its changes.
            NotifyEnding(true);
            End(true);
        } else {
            // Set before the rollback because that call may raise a read error after the server
            // transaction has ended. Without the flag the transaction would then no longer count
            // as active.
            m_serverStartPending = true;
            RollbackAfterLinks(true);
        }
    }
    // Also reached when no statement had started a server transaction; the next Handle call starts
    // one.
    m_serverStartPending = true;
}

void TIBTransaction::EnviarEscritasAdiadas()
{
    if (m_adiadas)
        m_adiadas->Enviar();
}

TEscritasAdiadas& TIBTransaction::EscritasAdiadas()
{
    if (!m_adiadas)
        m_adiadas = std::make_unique<TEscritasAdiadas>(*this);
    return *m_adiadas;
}

void TIBTransaction::Commit()
{
    CheckActive("Commit");
    // Must come before the test of m_transaction: under short server transactions, sending the
    // queued writes may be what starts the server transaction.
    EnviarEscritasAdiadas();
    if (m_transaction) {
        NotifyEnding(false);
        End(true);
    }
    // For a short transaction that ran no statement, clearing this flag is the whole commit.
    m_serverStartPending = false;
}

void TIBTransaction::Rollback()
{
    CheckActive("Rollback");
    if (m_adiadas)
        m_adiadas->Descartar();
    // Cleared before the links are told, so a read error raised after the rollback still leaves
    // the transaction inactive.
    m_serverStartPending = false;
    if (m_transaction)
        RollbackAfterLinks(false);
}

void TIBTransaction::CommitRetaining()
{
    CheckActive("CommitRetaining");
    EnviarEscritasAdiadas();
    if (m_short) {
        EndShort(true);
        return;
    }
    // Here the server transaction goes on under the same handle, so the links are not told of an
    // end.
    fb::Status st;
    ContadoresSql().Commit();
    Handle()->commitRetaining(&st);
    CheckOn(st);
}

void TIBTransaction::RollbackRetaining()
{
    CheckActive("RollbackRetaining");
    if (m_adiadas)
        m_adiadas->Descartar();
    if (m_short) {
        EndShort(false);
        return;
    }
    fb::Status st;
    ContadoresSql().Rollback();
    Handle()->rollbackRetaining(&st);
    CheckOn(st);
}

// Forgets queued writes, links and a pending start before touching the server, so these are gone
// even if the rollback fails.
void TIBTransaction::DatabaseClosing()
{
    if (m_adiadas)
        m_adiadas->Descartar();
    LoseLinks(); // the database's Close had them read their rows; a drop does not
    m_serverStartPending = false;
    if (!m_transaction)
        return;
    fb::Status st;
    m_transaction->rollback(&st);
    if (st.Failed()) {
        m_transaction->release();
        // The handle is cleared before the check raises; otherwise the destructor would roll back
        // an interface that has already been released.
        m_transaction = nullptr;
        st.Check();
    }
    m_transaction = nullptr;
}

} // namespace platform
