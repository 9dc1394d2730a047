#pragma once
// The fuzz targets: one entry per parser of outside text. Each entry feeds the bytes to
// the parser, lets the parser's own errors (the core::Exception family) pass as a
// refusal, and checks the properties the parser promises; a broken property raises
// Violation. The libFuzzer wrapper turns a Violation or any other escaping exception
// into a crash; the replay test turns it into a failure.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace fuzz {

class Violation : public std::runtime_error
{
public:
    explicit Violation(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Raises Violation with the text when the condition does not hold.
void Check(bool condition, const QString& what);

using Entry = void (*)(const uint8_t* data, size_t size);

struct Target
{
    const char* name;
    Entry entry;
};

// Every target, by the name its executable, corpus and crash folders use.
const std::vector<Target>& Targets();
const Target* FindTarget(const QString& name);

void BundleText(const uint8_t* data, size_t size);
void BundleStream(const uint8_t* data, size_t size);
void BundleXml(const uint8_t* data, size_t size);
void VariantBytes(const uint8_t* data, size_t size);
void IniFile(const uint8_t* data, size_t size);
void NumberText(const uint8_t* data, size_t size);
void DateText(const uint8_t* data, size_t size);
void FormatEngine(const uint8_t* data, size_t size);
void XmlUtils(const uint8_t* data, size_t size);
void Json(const uint8_t* data, size_t size);
void JsonDocument(const uint8_t* data, size_t size);
void CriteriaJson(const uint8_t* data, size_t size);
void SqlParams(const uint8_t* data, size_t size);
void ReceiptTags(const uint8_t* data, size_t size);
void RecuperacaoVenda(const uint8_t* data, size_t size);
void RespostaSefaz(const uint8_t* data, size_t size);
void NFeXmlWriter(const uint8_t* data, size_t size);
void SoapReply(const uint8_t* data, size_t size);
void NotaXml(const uint8_t* data, size_t size);
void TefArquivo(const uint8_t* data, size_t size);

} // namespace fuzz
