// Bundles: text set through SetText, files read as a stream, XML, and the stored
// variant bytes behind GetVariant.
#include <QBuffer>
#include <cmath>

#include "core/Bundle.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/VarSerialization.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"

namespace fuzz {

namespace {

using core::TBundle;

QStringList LinesOf(TBundle& bundle)
{
    return bundle.GetStrings().Lines();
}

// Every typed getter on every line's name: a refusal is the module's EConvertError,
// the defaults agree with the plain getters, and what converts prints back.
void ExerciseGetters(TBundle& bundle)
{
    const int count = bundle.Count();
    for (int i = 0; i < count && i < 64; ++i) {
        const QString name = bundle.GetName(i);
        if (name.isEmpty())
            continue;
        int integer = 0;
        bool integerOk = true;
        try {
            integer = bundle.GetInteger(name);
        } catch (const core::EConvertError&) {
            integerOk = false;
        }
        Check(bundle.GetIntegerDef(name, 12345) == (integerOk ? integer : 12345), "GetIntegerDef against GetInteger");
        if (integerOk) {
            int back = 0;
            Check(core::TryStrToInt(core::IntToStr(integer), back) && back == integer, "integer prints back");
        }
        bool floatOk = true;
        double number = 0;
        try {
            number = bundle.GetFloat(name);
        } catch (const core::EConvertError&) {
            floatOk = false;
        }
        if (floatOk)
            Check(std::isfinite(number), QStringLiteral("GetFloat gives a non-finite number for ") + name);
        Check(floatOk ? bundle.GetFloatDef(name, 0.5) == number : bundle.GetFloatDef(name, 0.5) == 0.5,
              "GetFloatDef against GetFloat");
        bool flag = false;
        bool flagOk = true;
        try {
            flag = bundle.GetBoolean(name);
        } catch (const core::EConvertError&) {
            flagOk = false;
        }
        Check(bundle.GetBooleanDef(name, true) == (flagOk ? flag : true), "GetBooleanDef against GetBoolean");
        Check(bundle.GetBooleanDef(name, false) == (flagOk ? flag : false), "GetBooleanDef against GetBoolean");
        // A stored variant either reads or is refused with the module's error; one that
        // reads shows as text unless it is an array.
        try {
            const core::Variant v = bundle.GetVariant(name);
            if (!v.isArray())
                (void)v.toString();
        } catch (const core::Exception&) {
        }
    }
}

QByteArray Saved(TBundle& bundle)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    bundle.SaveToStream(buffer);
    return buffer.data();
}

std::shared_ptr<TBundle> Loaded(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    auto bundle = TBundle::Create();
    bundle->LoadFromStream(buffer);
    return bundle;
}

// Names and trimmed values as the bundle sees them, one per named line.
QStringList EntriesOf(TBundle& bundle)
{
    QStringList entries;
    for (const QString& line : LinesOf(bundle)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            entries.append(core::TzvStringList::TrimText(line.left(eq)) + u'=' +
                           core::TzvStringList::TrimText(line.mid(eq + 1)));
    }
    return entries;
}

} // namespace

void BundleText(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QString text = input.RestText();
    auto bundle = TBundle::Create();
    bundle->SetText(text);
    const QStringList once = LinesOf(*bundle);
    // Setting the same text again changes nothing: every item lands on its own line.
    bundle->SetText(text);
    Check(LinesOf(*bundle) == once, "SetText twice differs from once");
    ExerciseGetters(*bundle);
}

void BundleStream(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto bundle = Loaded(bytes);
    ExerciseGetters(*bundle);
    // Saving and loading again keeps every line (files are Windows-1252: a character a
    // UTF-8 file with a byte-order mark held outside it is saved as "?"); a second save
    // is byte for byte the first.
    const QByteArray saved = Saved(*bundle);
    auto again = Loaded(saved);
    QStringList expected;
    for (const QString& line : LinesOf(*bundle))
        expected.append(core::FromCp1252(core::ToCp1252(line)));
    Check(LinesOf(*again) == expected, "lines change through save and load");
    Check(Saved(*again) == saved, "second save differs");
}

void BundleXml(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    auto bundle = TBundle::Create();
    if (mode & 1) {
        // Entries from the input, "name" 0x01 "value" 0x02 ...
        while (!input.AtEnd()) {
            const QString name = input.TextUntil('\x01');
            const QString value = input.TextUntil('\x02');
            bundle->SetString(name, value);
        }
    } else {
        try {
            bundle->LoadFromXML(input.RestText());
        } catch (const core::EConvertError&) {
            Check(LinesOf(*bundle).isEmpty(), "a refused document changed the bundle");
            return;
        }
    }
    QString xml;
    try {
        bundle->SaveToXML(xml);
    } catch (const core::EConvertError&) {
        return; // a name or value XML cannot carry, refused before anything is written
    }
    // Whatever is saved loads, with the same entries.
    auto back = TBundle::Create();
    try {
        back->LoadFromXML(xml);
    } catch (const core::EConvertError& e) {
        Check(false, QStringLiteral("saved XML does not load: ") + e.message() + QStringLiteral(" in ") + xml);
    }
    Check(EntriesOf(*back) == EntriesOf(*bundle), QStringLiteral("entries differ after XML round trip: ") + xml);
}

void VariantBytes(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    core::Variant value;
    try {
        value = core::TVarSerialization::DeserializeFromString(bytes);
    } catch (const core::Exception&) {
        return;
    }
    if (!value.isArray())
        (void)value.toString(); // a value that reads shows as text, dates included
    if (value.isNull())
        return;
    // What reads writes again, and the written form is a fixed point.
    const QByteArray written = core::TVarSerialization::SerializeToString(value);
    const core::Variant back = core::TVarSerialization::DeserializeFromString(written);
    Check(core::TVarSerialization::SerializeToString(back) == written, "variant bytes are not a fixed point");
}

} // namespace fuzz
