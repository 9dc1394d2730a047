/*
 * Keeps an ordered list of text lines and reads them as plain lines, as name and value pairs, or
 * as items split from delimited text. Names and values are not stored apart: each lookup scans the
 * lines and splits them at the separator. Files and streams pass through the same decoding and
 * line splitting on the way in, and through Text and Windows-1252 encoding on the way out.
 */
#include "core/ZvStringList.h"

#include <QFile>
#include <QIODevice>

#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

namespace core {

namespace {

// The text up to its first NUL character, as the run-time library's character walks
// see it.
qsizetype TextEnd(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text.size() : nul;
}

bool IsControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 31;
}

// Bytes read from a file or stream: single-byte Windows-1252 text, or UTF-8 when the
// bytes start with the UTF-8 byte-order mark (the run-time library recognises it).
QString DecodeBytes(const QByteArray& bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    // The three bytes of the mark are skipped so that they do not become part of the first line.
    if (bytes.startsWith(utf8Bom))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return FromCp1252(bytes);
}

} // namespace

const QString& TzvStringList::Get(qsizetype index) const
{
    if (index < 0 || index >= m_lines.size())
        ListIndexError(index);
    return m_lines.at(index);
}

void TzvStringList::Put(qsizetype index, const QString& line)
{
    if (index < 0 || index >= m_lines.size())
        ListIndexError(index);
    m_lines[index] = line;
}

qsizetype TzvStringList::Add(const QString& line)
{
    m_lines.append(line);
    return m_lines.size() - 1;
}

void TzvStringList::Insert(qsizetype index, const QString& line)
{
    // Unlike the other index checks, this one accepts an index equal to the size, which appends.
    if (index < 0 || index > m_lines.size())
        ListIndexError(index);
    m_lines.insert(index, line);
}

void TzvStringList::Delete(qsizetype index)
{
    if (index < 0 || index >= m_lines.size())
        ListIndexError(index);
    m_lines.removeAt(index);
}

QString TzvStringList::TrimText(const QString& text)
{
    return Trim(text);
}

QString TzvStringList::ExtractName(const QString& line) const
{
    // Only the first separator counts. A line without one has an empty name, so searching for an
    // empty name finds the first such line.
    const qsizetype pos = line.indexOf(NameValueSeparator());
    if (pos < 0)
        return QString();
    return TrimText(line.left(pos));
}

QString TzvStringList::GetNameAt(qsizetype index) const
{
    return ExtractName(Get(index));
}

qsizetype TzvStringList::IndexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // Case is ignored and the first match wins. The stored name is trimmed but the one asked
        // for is not, so a name passed with outer blanks matches nothing.
        if (ExtractName(m_lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TzvStringList::GetValueOf(const QString& name) const
{
    const qsizetype index = IndexOfName(name);
    if (index < 0)
        return QString();
    const QString& line = m_lines.at(index);
    const qsizetype pos = line.indexOf(NameValueSeparator());
    if (pos < 0)
        return QString();
    // Later separators belong to the value: with "=", the line "a=b=c" gives "b=c". An empty value
    // and a missing name both return an empty string.
    return TrimText(line.mid(pos + 1));
}

void TzvStringList::SetValueOf(const QString& name, const QString& value)
{
    const QString sep(NameValueSeparator());
    // The blanks around the separator affect only the stored line, since reading trims both sides.
    const QString line = m_spaced ? name + u' ' + sep + u' ' + value : name + sep + value;
    const qsizetype index = IndexOfName(name);
    // The whole line is replaced, so the name takes the caller's spelling. Later duplicates stay
    // untouched, and an empty value keeps the line.
    if (index >= 0)
        m_lines[index] = line;
    else
        m_lines.append(line);
}

void TzvStringList::SetDelimitedText(const QString& text)
{
    const QChar quote(u'"');
    const qsizetype end = TextEnd(text);
    QStringList items;
    qsizetype p = 0;

    // Only control characters are skipped between items; blanks are content, so with a comma as
    // delimiter "a, b" gives "a" and " b".
    while (p < end && IsControl(text.at(p)))
        ++p;
    while (p < end) {
        QString item;
        if (text.at(p) == quote) {
            // Quoted item: up to the closing quote, a doubled quote standing for one; an
            // unclosed quote takes the rest of the text.
            ++p;
            while (p < end) {
                const QChar c = text.at(p);
                if (c == quote) {
                    if (p + 1 < end && text.at(p + 1) == quote) {
                        item.append(quote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item.append(c);
                ++p;
            }
        } else {
            const qsizetype start = p;
            // A control character ends an unquoted item just as the delimiter does, so a line
            // break between two words yields two items. The item can be empty only when it stands
            // at a delimiter, which is consumed below, so the loop still advances.
            while (p < end && text.at(p) != m_delimiter && text.at(p).unicode() >= 32)
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);

        while (p < end && IsControl(text.at(p)))
            ++p;
        if (p < end && text.at(p) == m_delimiter) {
            // A delimiter at the very end stands for one more, empty item: with ";" as delimiter,
            // "a;" gives "a" and "".
            if (p + 1 == end)
                items.append(QString());
            ++p;
            while (p < end && IsControl(text.at(p)))
                ++p;
        }
    }
    // Replaces the former lines; nothing is appended to them.
    m_lines = items;
}

QString TzvStringList::Text() const
{
    QString result;
    // Two extra characters per line for its CR LF, which the last line gets as well.
    qsizetype size = 0;
    for (const QString& line : m_lines)
        size += line.size() + 2;
    result.reserve(size);
    for (const QString& line : m_lines) {
        result.append(line);
        result.append(QStringLiteral("\r\n"));
    }
    return result;
}

void TzvStringList::SetText(const QString& text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype p = 0;
    while (p < size) {
        const QChar c = text.at(p);
        // CR, LF and CR LF each end one line. A stored line that itself contains a break is
        // therefore split when Text is read back here.
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, p - start));
            if (c == u'\r' && p + 1 < size && text.at(p + 1) == u'\n')
                ++p;
            ++p;
            start = p;
        } else {
            ++p;
        }
    }
    // Adds a last line that has no break. Text ending in a break adds nothing, so "a" with or
    // without a final CR LF gives one line, and the output of Text does not grow by an empty line.
    if (start < size)
        lines.append(text.mid(start));
    m_lines = lines;
}

void TzvStringList::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Não foi possível abrir o arquivo %1").arg(fileName));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so the error state is checked before the
    // bytes are used. The list changes only after this point; a failed load leaves it as it was.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Não foi possível ler o arquivo %1").arg(fileName));
    SetText(DecodeBytes(bytes));
}

void TzvStringList::SaveToFile(const QString& fileName) const
{
    QFile file(fileName);
    // Truncates at once: if writing fails later, the previous content is already gone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("Não foi possível criar o arquivo %1").arg(fileName));
    // No mark is written, so a list loaded from UTF-8 is saved as Windows-1252.
    const QByteArray bytes = ToCp1252(Text());
    // QFile buffers its writes, so a full byte count alone does not show that the data went out;
    // flush brings such errors to light.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EFileError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName));
}

void TzvStringList::LoadFromStream(QIODevice& stream)
{
    // Reads from the stream's current position to its end, so a byte-order mark is recognised only
    // there.
    const QByteArray bytes = stream.readAll();
    SetText(DecodeBytes(bytes));
}

void TzvStringList::SaveToStream(QIODevice& stream) const
{
    const QByteArray bytes = ToCp1252(Text());
    if (stream.write(bytes) != bytes.size())
        throw EStreamError(QStringLiteral("Não foi possível gravar no fluxo de dados"));
}

} // namespace core
