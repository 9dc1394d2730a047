#pragma once
// Ordered name=value text lines under every parameter bundle: names compared trimmed and
// without regard to case, values read trimmed, lines stored exactly as written.
#include <QString>
#include <QStringList>

class QIODevice;

namespace core {

class TzvStringList
{
public:
    TzvStringList() = default;

    // Plain list access (the run-time list's operations).
    qsizetype Count() const { return m_lines.size(); }
    const QString& Get(qsizetype index) const;     // EListError "List index out of bounds (%d)"
    void Put(qsizetype index, const QString& line); // same
    qsizetype Add(const QString& line);
    void Insert(qsizetype index, const QString& line);
    void Delete(qsizetype index);
    void Clear() { m_lines.clear(); }
    const QStringList& Lines() const { return m_lines; }
    void SetLines(const QStringList& lines) { m_lines = lines; }

    QChar NameValueSeparator() const { return u'='; }
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    bool SpacedSeparator() const { return m_spaced; }
    void SetSpacedSeparator(bool spaced) { m_spaced = spaced; }

    QString ExtractName(const QString& line) const;
    QString GetNameAt(qsizetype index) const;
    QString GetValueOf(const QString& name) const;
    void SetValueOf(const QString& name, const QString& value);
    qsizetype IndexOfName(const QString& name) const;
    void SetDelimitedText(const QString& text);

    // Every line followed by CR LF.
    QString Text() const;
    // Split at CR, LF or CR LF, each line kept unchanged.
    void SetText(const QString& text);
    // Single-byte Windows-1252 text. The file variants raise EFileError before anything
    // changes when the file cannot be opened.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    void LoadFromStream(QIODevice& stream);
    void SaveToStream(QIODevice& stream) const;

    // Trimming as the run-time library does it: blanks and control characters at both ends.
    static QString TrimText(const QString& text);

private:
    QStringList m_lines;
    QChar m_delimiter = u',';
    bool m_spaced = false;
};

} // namespace core
