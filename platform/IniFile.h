#pragma once
// A Windows-style initialisation file ("[section]" lines and "key=value" lines) read and
// written in place. A read sees what any other writer left there a moment before, and a
// write reaches the disk before it returns. A write edits only the one line of its key;
// comments, blank lines, unknown sections and keys, their order, the case of their names
// and their line ends stay as they were. A written file is its owner's only (mode 0600,
// core/ArquivoPrivado.h), whatever rights it had before.
//
// The file is parsed once and kept; each read asks the file system for the file's identity
// (device, inode, size, modification and change times to the nanosecond) and reads the
// file again only when one of them moved. A file changed within the resolution of the file
// system's clock could keep all of them, so for a short while after a change the bytes are
// read again and compared (cheap next to parsing them).
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class TIniFile
{
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return m_fileName; }

    // A missing key (or a missing file) gives the default; a key present with an empty
    // value gives the empty text. Values are read trimmed, and a value wholly enclosed in
    // matching quotes loses them, as the platform's reader does.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal text, or hexadecimal after "0x"; a value that does not convert gives the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Read as an integer: any non-zero value is true.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Raise core::EFileError when the file cannot be written; the file is then unchanged.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value); // "1" or "0"

    // Remove every line of the key in the section (a missing key or file changes nothing),
    // or the section's header with all its lines. Raise core::EFileError as the writes do.
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The keys of a section as "name=value" lines (values as ReadString gives them), in
    // file order; the first line of a repeated name wins.
    QStringList ReadSectionValues(const QString& section) const;

private:
    struct Snapshot;
    // The file as it is now, read again when it changed (m_lock held).
    const Snapshot& Current(bool forWrite) const;

    QString m_fileName;
    QByteArray m_nativeName;
    // Guards the kept copy and serialises this object's read-modify-write cycles between
    // threads.
    mutable QMutex m_lock;
    mutable std::unique_ptr<Snapshot> m_snapshot;
};

} // namespace platform
