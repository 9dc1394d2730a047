/*
 * Keeps settings as "name=value" text lines and reads or writes them as integers, floating point
 * numbers, booleans, strings and Base64-packed variants. Typed setters turn the value into text
 * and end in SetString; typed getters fetch the text and convert it, so the line list is the only
 * state, guarded by one recursive lock. Files, streams and a small XML form carry the same lines
 * in and out. A subset holds no lines of its own: it puts a prefix before each name and works on
 * its parent, so both see the same data. Bulk work goes through Snapshot, SetEntries and
 * RemovePrefixed, which for a TBundle run under a single lock.
 */
#include "core/Bundle.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <limits>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/VarSerialization.h"

namespace core {

namespace {

using Locker = QMutexLocker<QRecursiveMutex>;

[[noreturn]] void RaiseConvert(const QString& value, const char* what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(value, QLatin1String(what)));
}

// A number text as a double. The text reads as a long double, whose range is far wider:
// "9e600" would turn into infinity, so a value beyond the double's range is refused.
bool TryReadDouble(const QString& text, double& value)
{
    long double number = 0;
    // The format must stay the one SetFloat writes with, or saved numbers no longer read back. On
    // failure the caller's value is left untouched.
    if (!TryStrToFloat(text, number, FormatSettings::ptBR())
        || std::fabs(number) > static_cast<long double>(std::numeric_limits<double>::max()))
        return false;
    value = static_cast<double>(number);
    return true;
}

// The creation from a file: a missing file leaves the bundle empty, without an error.
void LoadIfFileExists(IBundle& bundle, const QString& fileName)
{
    const QFileInfo info(fileName);
    // A directory of that name counts as a missing file too.
    if (info.exists() && !info.isDir())
        bundle.LoadFromFile(fileName);
}

// ---- Base64 -------------------------------------------------------------------------

int Base64Digit(char16_t c)
{
    // The result is the 6-bit value of the character, or -1 for one outside the alphabet, which
    // DecodeBase64 takes as "skip".
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// RFC 4648 decoding that ignores every character outside the alphabet (line breaks,
// blanks, the "=" filling); a trailing partial group gives the bytes it completes.
QByteArray DecodeBase64(const QString& text)
{
    QByteArray out;
    // Four characters carry three bytes, so this is the upper limit; skipped characters only make
    // the result shorter.
    out.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        const int digit = Base64Digit(c.unicode());
        if (digit < 0)
            continue;
        // At most 6 bits wait from earlier rounds, so 24 bits of buffer are ample and the mask
        // just drops bytes already written. Example "TWE=": T (19) and W (22) give 1238, and 1238
        // >> 4 is 77, "M"; 4 bits stay. E (4) makes 10 bits, whose upper 8 are 97, "a". The "=" is
        // skipped and the last 2 bits are dropped.
        buffer = ((buffer << 6) | uint32_t(digit)) & 0xFFFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// ---- XML ----------------------------------------------------------------------------

bool IsNameStartChar(char32_t c)
{
    // The ":" is absent on purpose, as names carry no namespace prefix. The gaps between ranges
    // matter as well: U+00D7 and U+00F7, the multiplication and division signs, are not name
    // characters.
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c)
{
    return IsNameStartChar(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether the reader LoadFromXML uses reads the name back as written. Qt's reader keeps
// the character tables of the earlier XML 1.0 editions, narrower than the ranges above
// ("A" followed by U+0132 passes those and fails the reader), so the reader itself is asked.
bool ReaderReadsName(const QString& name)
{
    // The name is pasted into markup as it stands, so IsValidElementName checks the characters
    // first; a blank or ">" would change what is parsed.
    QXmlStreamReader reader(u'<' + name + QStringLiteral("/>"));
    reader.setNamespaceProcessing(false);
    bool same = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            same = reader.qualifiedName() == name;
    }
    return same && !reader.hasError();
}

// An XML 1.0 element name without a namespace prefix (no ":") that the reader reads
// back as written, so whatever is saved loads.
bool IsValidElementName(const QString& name)
{
    // Code points rather than UTF-16 units are tested, so that a surrogate pair is checked as one
    // character against the range above U+FFFF. U+FFFD lies inside an allowed range and therefore
    // needs its own refusal.
    const QList<uint> codes = name.toUcs4();
    if (codes.isEmpty() || name.contains(QChar::ReplacementCharacter))
        return false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes.at(i);
        // The first character has the stricter rule: "1a" is refused here, while "a1" goes on to
        // the reader test.
        if (i == 0 ? !IsNameStartChar(c) : !IsNameChar(c))
            return false;
    }
    return ReaderReadsName(name);
}

// Tells whether a value can stand in an XML 1.0 document at all. Escaping does not help with the
// characters refused here, since XML 1.0 forbids them even as references, so SaveToXML has to
// raise instead.
bool IsValidXmlText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half of the pair; otherwise the next round would take it for a
            // lone surrogate and refuse the text.
            ++i;
            continue;
        }
        if (c.isLowSurrogate())
            return false;
        if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return true;
}

// The element's text, its line breaks written as character references so the document
// stays on one line and the value comes back whole.
void WriteValueText(QXmlStreamWriter& writer, const QString& value)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A raw CR would come back as LF, because XML readers normalise line ends, and SaveToXML
        // removes raw CR LF pairs from its result. For "a", LF, "b" the output is a&#10;b.
        if (c == u'\r' || c == u'\n') {
            if (i > start)
                writer.writeCharacters(value.mid(start, i - start));
            writer.writeEntityReference(c == u'\r' ? QStringLiteral("#13") : QStringLiteral("#10"));
            start = i + 1;
        }
    }
    // Writes what follows the last break, or the whole value when it has none; an empty value
    // writes nothing.
    if (start < value.size())
        writer.writeCharacters(value.mid(start));
}

// Lines "name=text" of the document element's children, in order.
QStringList ParseXmlLines(const QString& xml)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    QStringList lines;
    bool haveRoot = false;
    // Skips the declaration, comments and the like up to the document element. Its name is not
    // compared with anything, so a document saved by another bundle class loads too.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            haveRoot = true;
            break;
        }
    }
    if (haveRoot) {
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QString name = reader.qualifiedName().toString();
                // Leaves the reader on the child's end tag, so the next EndElement seen by this
                // loop belongs to the document element. Text of nested elements is joined into the
                // child's own text.
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                lines.append(name + u'=' + text);
            } else if (token == QXmlStreamReader::EndElement) {
                break;
            }
        }
        // Reads on to the end of the document so that broken markup after the document element is
        // also reported.
        while (!reader.atEnd())
            reader.readNext();
    }
    // Tested before the missing root, so that malformed input is reported with its line and
    // column.
    if (reader.hasError())
        throw EConvertError(QStringLiteral("XML inválido (linha %1, coluna %2): %3")
                                .arg(reader.lineNumber())
                                .arg(reader.columnNumber())
                                .arg(reader.errorString()));
    if (!haveRoot)
        throw EConvertError(QStringLiteral("XML inválido: o documento não tem elemento raiz"));
    return lines;
}

} // namespace

// ---- TBundle ------------------------------------------------------------------------

std::shared_ptr<TBundle> TBundle::Create()
{
    return std::make_shared<TBundle>();
}

std::shared_ptr<TBundle> TBundle::CreateFromFile(const QString& fileName)
{
    auto bundle = Create();
    LoadIfFileExists(*bundle, fileName);
    return bundle;
}

// The strict getters do not ask whether the name exists: whatever text the lookup gives must
// convert, or EConvertError is raised. Callers that can live without the value use the Def forms.
int TBundle::GetInteger(const QString& name)
{
    Locker locker(&m_lock);
    const QString value = m_lines.GetValueOf(name);
    int result = 0;
    if (!TryStrToInt(value, result))
        RaiseConvert(value, "integer");
    return result;
}

// The default covers two cases: no line with this name, and a line whose text is not an integer.
// The lock spans both lookups, so the line cannot vanish between them.
int TBundle::GetIntegerDef(const QString& name, int def)
{
    Locker locker(&m_lock);
    if (m_lines.IndexOfName(name) < 0)
        return def;
    int result = 0;
    return TryStrToInt(m_lines.GetValueOf(name), result) ? result : def;
}

double TBundle::GetFloat(const QString& name)
{
    Locker locker(&m_lock);
    const QString value = m_lines.GetValueOf(name);
    double result = 0;
    if (!TryReadDouble(value, result))
        RaiseConvert(value, "floating point");
    return result;
}

double TBundle::GetFloatDef(const QString& name, double def)
{
    // As with integers, text that does not convert gives the default, and so does a number beyond
    // the double's range.
    Locker locker(&m_lock);
    if (m_lines.IndexOfName(name) < 0)
        return def;
    double result = 0;
    return TryReadDouble(m_lines.GetValueOf(name), result) ? result : def;
}

bool TBundle::GetBoolean(const QString& name)
{
    Locker locker(&m_lock);
    const QString value = m_lines.GetValueOf(name);
    bool result = false;
    if (!TryStrToBool(value, result))
        RaiseConvert(value, "boolean");
    return result;
}

bool TBundle::GetBooleanDef(const QString& name, bool def)
{
    Locker locker(&m_lock);
    if (m_lines.IndexOfName(name) < 0)
        return def;
    bool result = false;
    return TryStrToBool(m_lines.GetValueOf(name), result) ? result : def;
}

QString TBundle::GetString(const QString& name)
{
    Locker locker(&m_lock);
    return m_lines.GetValueOf(name);
}

QString TBundle::GetStringDef(const QString& name, const QString& def)
{
    Locker locker(&m_lock);
    // Only a missing name gives the default here; a line that exists with an empty value gives
    // that empty value.
    if (m_lines.IndexOfName(name) < 0)
        return def;
    return m_lines.GetValueOf(name);
}

Variant TBundle::GetVariant(const QString& name)
{
    // The text is copied out under the lock and decoded after it is released, so a large variant
    // does not hold up other threads. A missing name and an empty value both give null.
    QString value;
    {
        Locker locker(&m_lock);
        if (m_lines.IndexOfName(name) < 0)
            return Variant::null();
        value = m_lines.GetValueOf(name);
    }
    if (value.isEmpty())
        return Variant::null();
    return TVarSerialization::DeserializeFromString(DecodeBase64(value));
}

int TBundle::GetIntegerDef2(const QString& name, int def)
{
    return GetIntegerDef(name, def);
}

double TBundle::GetFloatDef2(const QString& name, double def)
{
    return GetFloatDef(name, def);
}

QString TBundle::GetStringDef2(const QString& name, const QString& def)
{
    return GetStringDef(name, def);
}

void TBundle::SetInteger(const QString& name, int value)
{
    SetString(name, IntToStr(value));
}

void TBundle::SetFloat(const QString& name, double value)
{
    // Uses the same format settings as TryReadDouble, so the text reads back through GetFloat.
    SetString(name, FloatToStr(value, FormatSettings::ptBR()));
}

void TBundle::SetBoolean(const QString& name, bool value)
{
    SetString(name, BoolToStr(value));
}

void TBundle::SetString(const QString& name, const QString& value)
{
    Locker locker(&m_lock);
    m_lines.SetValueOf(name, value);
}

void TBundle::SetVariant(const QString& name, const Variant& value)
{
    // One line of Base64 without breaks, so that the value survives a file round trip.
    const QByteArray bytes = TVarSerialization::SerializeToString(value);
    // The "=" filling at the end does no harm, since lines are split at their first "=" only.
    SetString(name, QString::fromLatin1(bytes.toBase64()));
}

void TBundle::Remove(const QString& name)
{
    Locker locker(&m_lock);
    // Deletes the one line the lookup finds; an unknown name changes nothing.
    const qsizetype index = m_lines.IndexOfName(name);
    if (index >= 0)
        m_lines.Delete(index);
}

void TBundle::Clear()
{
    Locker locker(&m_lock);
    m_lines.Clear();
}

void TBundle::LoadFromFile(const QString& fileName)
{
    Locker locker(&m_lock);
    m_lines.LoadFromFile(fileName);
}

void TBundle::SaveToFile(const QString& fileName)
{
    Locker locker(&m_lock);
    m_lines.SaveToFile(fileName);
}

void TBundle::LoadFromStream(QIODevice& stream)
{
    Locker locker(&m_lock);
    m_lines.LoadFromStream(stream);
}

void TBundle::SaveToStream(QIODevice& stream)
{
    Locker locker(&m_lock);
    m_lines.SaveToStream(stream);
}

// Adds to the bundle rather than replacing it: "A=1;B=2" sets A and B and leaves other names
// alone. Blank text does nothing, and pieces without "=" or without a name are dropped by
// NamedLinesOf.
void TBundle::SetText(const QString& text)
{
    if (TzvStringList::TrimText(text).isEmpty())
        return;
    TzvStringList items;
    items.SetDelimiter(u';');
    items.SetDelimitedText(text);
    SetEntries(NamedLinesOf(items.Lines()));
}

QString TBundle::GetText()
{
    Locker locker(&m_lock);
    return m_lines.Text();
}

int TBundle::Count()
{
    Locker locker(&m_lock);
    return static_cast<int>(m_lines.Count());
}

bool TBundle::Contains(const QString& name)
{
    Locker locker(&m_lock);
    return m_lines.IndexOfName(name) >= 0;
}

QString TBundle::GetName(int index)
{
    Locker locker(&m_lock);
    return m_lines.GetNameAt(index);
}

void TBundle::Assign(const IBundlePtr& source)
{
    if (!source)
        return;
    // The source is read under its own lock only, then this bundle changes under its
    // lock only: two bundles copying from each other never wait for each other.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    source->SaveToStream(buffer);
    // Writing left the position at the end of the buffer; without going back, the load would find
    // no data.
    buffer.seek(0);
    LoadFromStream(buffer);
}

void TBundle::Merge(const IBundlePtr& source)
{
    if (!source)
        return;
    // Every named line of the source is set with its whole value (a value holding ";"
    // stays whole); nothing of this bundle is removed.
    TzvStringList lines;
    // The source's text is fetched before SetEntries takes this bundle's lock, so the two locks
    // are not held together.
    lines.SetText(source->GetText());
    SetEntries(NamedLinesOf(lines.Lines()));
}

// Copies through a stream while holding the lock. SaveToStream takes the same lock again, which
// works only because the mutex is recursive. The copy is created as a plain TBundle and shares no
// lines with this one.
IBundlePtr TBundle::Clone()
{
    Locker locker(&m_lock);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    SaveToStream(buffer);
    buffer.seek(0);
    auto copy = TBundle::Create();
    copy->LoadFromStream(buffer);
    return copy;
}

void TBundle::SaveToXML(QString& xml)
{
    Locker locker(&m_lock);
    const Entries entries = Snapshot();
    // Checks all entries before writing, and xml is assigned only at the end, so a refusal leaves
    // the caller's string as it was. A line without a separator arrives with an empty name and is
    // refused as well.
    for (const Entry& entry : entries) {
        if (!IsValidElementName(entry.name))
            throw EConvertError(
                QStringLiteral("Não é possível gravar o parâmetro \"%1\" em XML: o nome não é um nome de "
                               "elemento XML válido")
                    .arg(entry.name));
        if (!IsValidXmlText(entry.value))
            throw EConvertError(
                QStringLiteral("Não é possível gravar o parâmetro \"%1\" em XML: o valor contém caracteres "
                               "não permitidos em XML")
                    .arg(entry.name));
    }
    QString body;
    QXmlStreamWriter writer(&body);
    writer.setAutoFormatting(false);
    writer.writeStartElement(ClassName());
    for (const Entry& entry : entries) {
        writer.writeStartElement(entry.name);
        WriteValueText(writer, entry.value);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    QString result = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + body;
    // Touches only breaks between markup; those inside values are already character references.
    result.remove(QStringLiteral("\r\n"));
    xml = result;
}

void TBundle::LoadFromXML(const QString& xml)
{
    // Parsed before the lock is taken and before any change, so a bad document raises and the
    // bundle keeps its lines.
    const QStringList lines = ParseXmlLines(xml);
    Locker locker(&m_lock);
    m_lines.SetLines(lines);
}

// Copies the lines out under one lock, giving callers a consistent picture to work on. Repeated
// names are kept, and a line without a separator becomes an empty entry, so entry positions match
// line positions. Names and values are both trimmed.
TBundle::Entries TBundle::Snapshot()
{
    Locker locker(&m_lock);
    Entries entries;
    entries.reserve(m_lines.Count());
    const QChar sep = m_lines.NameValueSeparator();
    for (const QString& line : m_lines.Lines()) {
        const qsizetype pos = line.indexOf(sep);
        if (pos < 0)
            entries.append({QString(), QString()});
        else
            entries.append({TzvStringList::TrimText(line.left(pos)), TzvStringList::TrimText(line.mid(pos + 1))});
    }
    return entries;
}

// Sets the whole batch under one lock, so another thread using this bundle does not see it half
// applied. Entries without a name are skipped.
void TBundle::SetEntries(const Entries& entries)
{
    Locker locker(&m_lock);
    for (const Entry& entry : entries) {
        if (!entry.name.isEmpty())
            m_lines.SetValueOf(entry.name, entry.value);
    }
}

void TBundle::RemovePrefixed(const QString& prefix)
{
    Locker locker(&m_lock);
    // Runs backwards because deleting a line moves the later ones down; going forwards would skip
    // the line after each deletion.
    for (qsizetype i = m_lines.Count() - 1; i >= 0; --i) {
        if (m_lines.GetNameAt(i).startsWith(prefix, Qt::CaseInsensitive))
            m_lines.Delete(i);
    }
}

// Splits at the first "=", so "a=b=c" gives the name "a" and the value "b=c". The name is trimmed
// but the value keeps its blanks, unlike in Snapshot. Lines without "=" or with a blank name are
// left out.
TBundle::Entries TBundle::NamedLinesOf(const QStringList& lines)
{
    Entries entries;
    for (const QString& line : lines) {
        const qsizetype pos = line.indexOf(u'=');
        if (pos < 0)
            continue;
        const QString name = TzvStringList::TrimText(line.left(pos));
        if (name.isEmpty())
            continue;
        entries.append({name, line.mid(pos + 1)});
    }
    return entries;
}

// ---- TConfiguration -----------------------------------------------------------------

IConfigurationPtr TConfiguration::Subset(const QString& prefix)
{
    // Needs an object owned by a shared_ptr, as Create gives; shared_from_this throws
    // std::bad_weak_ptr otherwise. The subset holds this reference, so it keeps the parent alive.
    auto self = std::dynamic_pointer_cast<IConfiguration>(shared_from_this());
    return TSubsetConfiguration::Create(self, prefix);
}

std::shared_ptr<TConfiguration> TConfiguration::Create()
{
    return std::make_shared<TConfiguration>();
}

std::shared_ptr<TConfiguration> TConfiguration::CreateFromFile(const QString& fileName)
{
    auto configuration = Create();
    LoadIfFileExists(*configuration, fileName);
    return configuration;
}

// ---- TSubsetConfiguration -----------------------------------------------------------

TSubsetConfiguration::TSubsetConfiguration(IConfigurationPtr parent, const QString& prefix)
    : m_parent(std::move(parent)), m_prefix(prefix)
{
    // Refused here because the other methods use the parent without checking it.
    if (!m_parent)
        throw EArgumentoInvalido(QStringLiteral("Configuração de origem não informada para o subconjunto \"%1\"")
                                     .arg(prefix));
    // Stays null when the parent is another kind of IConfiguration; the bulk methods then go line
    // by line through the interface. The raw pointer is valid as long as m_parent holds the
    // object.
    m_parentBundle = dynamic_cast<TBundle*>(m_parent.get());
}

std::shared_ptr<TSubsetConfiguration> TSubsetConfiguration::Create(IConfigurationPtr parent, const QString& prefix)
{
    return std::make_shared<TSubsetConfiguration>(std::move(parent), prefix);
}

// Turns a name of the view into the parent's key. With prefix "A" and a "." as separator, "x"
// becomes "A.x". An empty name means the key "A" itself, which can be read and written this way
// but is not listed by Snapshot nor removed by Clear, since both look for the prefix with its
// separator.
QString TSubsetConfiguration::FullKey(const QString& name) const
{
    if (name.isEmpty())
        return m_prefix;
    return m_prefix + m_separator + name;
}

// Like the other single-value methods, this only translates the name. Conversion, defaults and
// errors are the parent's, and nothing is cached, so changes made directly in the parent show at
// once. Error texts of the parent therefore concern the value it holds.
int TSubsetConfiguration::GetInteger(const QString& name)
{
    return m_parent->GetInteger(FullKey(name));
}

int TSubsetConfiguration::GetIntegerDef(const QString& name, int def)
{
    return m_parent->GetIntegerDef(FullKey(name), def);
}

double TSubsetConfiguration::GetFloat(const QString& name)
{
    return m_parent->GetFloat(FullKey(name));
}

double TSubsetConfiguration::GetFloatDef(const QString& name, double def)
{
    return m_parent->GetFloatDef(FullKey(name), def);
}

bool TSubsetConfiguration::GetBoolean(const QString& name)
{
    return m_parent->GetBoolean(FullKey(name));
}

bool TSubsetConfiguration::GetBooleanDef(const QString& name, bool def)
{
    return m_parent->GetBooleanDef(FullKey(name), def);
}

QString TSubsetConfiguration::GetString(const QString& name)
{
    return m_parent->GetString(FullKey(name));
}

QString TSubsetConfiguration::GetStringDef(const QString& name, const QString& def)
{
    return m_parent->GetStringDef(FullKey(name), def);
}

Variant TSubsetConfiguration::GetVariant(const QString& name)
{
    return m_parent->GetVariant(FullKey(name));
}

int TSubsetConfiguration::GetIntegerDef2(const QString& name, int def)
{
    return m_parent->GetIntegerDef2(FullKey(name), def);
}

double TSubsetConfiguration::GetFloatDef2(const QString& name, double def)
{
    return m_parent->GetFloatDef2(FullKey(name), def);
}

QString TSubsetConfiguration::GetStringDef2(const QString& name, const QString& def)
{
    return m_parent->GetStringDef2(FullKey(name), def);
}

void TSubsetConfiguration::SetInteger(const QString& name, int value)
{
    m_parent->SetInteger(FullKey(name), value);
}

void TSubsetConfiguration::SetFloat(const QString& name, double value)
{
    m_parent->SetFloat(FullKey(name), value);
}

void TSubsetConfiguration::SetBoolean(const QString& name, bool value)
{
    m_parent->SetBoolean(FullKey(name), value);
}

void TSubsetConfiguration::SetString(const QString& name, const QString& value)
{
    m_parent->SetString(FullKey(name), value);
}

void TSubsetConfiguration::SetVariant(const QString& name, const Variant& value)
{
    m_parent->SetVariant(FullKey(name), value);
}

void TSubsetConfiguration::Remove(const QString& name)
{
    m_parent->Remove(FullKey(name));
}

// Removes just the parent's lines below this prefix; the rest of the parent stays.
void TSubsetConfiguration::Clear()
{
    RemovePrefixed(QString());
}

void TSubsetConfiguration::LoadFromFile(const QString& fileName)
{
    TzvStringList lines;
    lines.LoadFromFile(fileName); // raises before anything changes
    // The lines are laid over the existing ones: names absent from the file keep their values,
    // whereas LoadFromXML empties the view first.
    SetEntries(NamedLinesOf(lines.Lines()));
}

void TSubsetConfiguration::SaveToFile(const QString& fileName)
{
    // Saves the detached copy, so the names in the file lack the prefix and the file can be loaded
    // under a different one.
    Copy()->SaveToFile(fileName);
}

void TSubsetConfiguration::LoadFromStream(QIODevice& stream)
{
    TzvStringList lines;
    lines.LoadFromStream(stream);
    SetEntries(NamedLinesOf(lines.Lines()));
}

void TSubsetConfiguration::SaveToStream(QIODevice& stream)
{
    Copy()->SaveToStream(stream);
}

QString TSubsetConfiguration::GetText()
{
    return Copy()->GetText();
}

// Counts through Snapshot so that the number agrees with the positions GetName uses. Each call
// walks the parent's lines afresh, which makes a loop over Count and GetName costly on a large
// parent.
int TSubsetConfiguration::Count()
{
    return static_cast<int>(Snapshot().size());
}

bool TSubsetConfiguration::Contains(const QString& name)
{
    return m_parent->Contains(FullKey(name));
}

QString TSubsetConfiguration::GetName(int index)
{
    const Entries entries = Snapshot();
    // An index out of range gives an empty name instead of an error, which also covers lines
    // removed since the caller asked for Count.
    if (index < 0 || index >= entries.size())
        return QString();
    return entries.at(index).name;
}

void TSubsetConfiguration::LoadFromXML(const QString& xml)
{
    const QStringList lines = ParseXmlLines(xml); // raises before anything changes
    RemovePrefixed(QString());
    SetEntries(NamedLinesOf(lines));
}

TBundle::Entries TSubsetConfiguration::Snapshot()
{
    // The parent's lines in one atomic read.
    Entries parent;
    if (m_parentBundle) {
        parent = m_parentBundle->Snapshot();
    } else {
        // Without a TBundle there is no common lock for the loop, so the count may be outdated by
        // the time a name is read.
        const int count = m_parent->Count();
        for (int i = 0; i < count; ++i) {
            QString name;
            try {
                name = m_parent->GetName(i);
            } catch (const EListError&) {
                break; // lines removed meanwhile by another thread
            }
            parent.append({name, m_parent->GetString(name)});
        }
    }

    const QString head = m_prefix + m_separator;
    Entries entries;
    for (const Entry& line : parent) {
        if (!line.name.startsWith(head, Qt::CaseInsensitive))
            continue;
        const QString shortName = line.name.mid(head.size());
        // The value the view's GetString gives for that name: the first parent line
        // whose name is the full key, ignoring case.
        const QString key = FullKey(shortName);
        QString value;
        // With prefix "A", separator "." and the parent lines A.x=1 and a.X=2, the result is x=1
        // and X=1: both lines are listed, both with the value of the first match.
        for (const Entry& candidate : parent) {
            if (candidate.name.compare(key, Qt::CaseInsensitive) == 0) {
                value = candidate.value;
                break;
            }
        }
        entries.append({shortName, value});
    }
    return entries;
}

void TSubsetConfiguration::SetEntries(const Entries& entries)
{
    // Full keys are built first, so that a TBundle parent receives them as one batch under its
    // lock; other parents get one SetString per entry.
    Entries full;
    full.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (!entry.name.isEmpty())
            full.append({FullKey(entry.name), entry.value});
    }
    if (m_parentBundle) {
        m_parentBundle->SetEntries(full);
    } else {
        for (const Entry& entry : full)
            m_parent->SetString(entry.name, entry.value);
    }
}

void TSubsetConfiguration::RemovePrefixed(const QString& prefix)
{
    // The separator is part of the match, so the prefix "A" does not catch a line named "AB.x".
    const QString full = m_prefix + m_separator + prefix;
    if (m_parentBundle) {
        m_parentBundle->RemovePrefixed(full);
        return;
    }
    // Names are gathered before anything is removed, since removal would shift the indexes still
    // to be read. A name on two lines is gathered twice and so is removed twice.
    QStringList names;
    const int count = m_parent->Count();
    for (int i = 0; i < count; ++i) {
        try {
            const QString name = m_parent->GetName(i);
            if (name.startsWith(full, Qt::CaseInsensitive))
                names.append(name);
        } catch (const EListError&) {
            break;
        }
    }
    for (const QString& name : names)
        m_parent->Remove(name);
}

// Builds an independent configuration with the short names, on which saving and GetText can work
// without holding the parent's lock. Repeated names have equal values in Snapshot, so the order of
// the SetString calls does not matter.
std::shared_ptr<TConfiguration> TSubsetConfiguration::Copy()
{
    auto copy = TConfiguration::Create();
    for (const Entry& entry : Snapshot())
        copy->SetString(entry.name, entry.value);
    return copy;
}

} // namespace core
