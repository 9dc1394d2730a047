/*
 * Maps a target's name to its entry function and gives the entries their way to report a broken
 * property. FindTarget walks the table that Targets builds on first use, so a new entry is found
 * by name only once it has a row there. Check throws, which ends the entry at the first broken
 * property.
 */
#include "fuzz/FuzzTargets.h"

namespace fuzz {

void Check(bool condition, const QString& what)
{
    if (!condition)
        throw Violation(what);
}

const std::vector<Target>& Targets()
{
    static const std::vector<Target> targets = {
        {"bundle_text", &BundleText},   {"bundle_stream", &BundleStream}, {"bundle_xml", &BundleXml},
        {"variant_bytes", &VariantBytes}, {"ini_file", &IniFile},         {"number_text", &NumberText},
        {"date_text", &DateText},       {"format", &FormatEngine},        {"xml_utils", &XmlUtils},
        {"json", &Json},                {"criteria_json", &CriteriaJson}, {"sql_params", &SqlParams},
        {"receipt_tags", &ReceiptTags}, {"json_document", &JsonDocument},
        {"sale_recovery", &RecuperacaoVenda},
        {"nfe_xml_writer", &NFeXmlWriter},
        {"sefaz_resposta", &RespostaSefaz},
        {"soap_reply", &SoapReply},
        {"note_xml", &NotaXml},
        {"tef_files", &TefArquivo},
    };
    return targets;
}

const Target* FindTarget(const QString& name)
{
    for (const Target& target : Targets())
        if (name == QLatin1String(target.name))
            return &target;
    return nullptr;
}

} // namespace fuzz
