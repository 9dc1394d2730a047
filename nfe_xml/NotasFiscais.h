#pragma once
// The notes of one NF-e component. Each note owns its model and the writer bound to it and
// keeps the XML of its last writing; the list belongs to its component and reads the
// component's configuration, so a note always reflects the configuration of the moment.
//
// A list is made only from a component (its constructor takes one), so an owner of another
// type cannot be given.
#include <QString>
#include <memory>
#include <vector>

#include "nfe_xml/ConfiguracoesNFe.h"
#include "nfe_xml/NFe.h"
#include "nfe_xml/NFeXmlWriter.h"

namespace nfe_xml {

class TNFeComponente;
class TNotasFiscais;

class NotaFiscal
{
public:
    // A new model with the note's defaults and those of the component's configuration.
    explicit NotaFiscal(TNotasFiscais& colecao);
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe& NFe() { return m_nfe; }
    const TNFe& NFe() const { return m_nfe; }
    TNFeXmlWriter& Writer() { return m_writer; }
    TNotasFiscais& Colecao() { return m_colecao; }
    const TConfiguracoesNFe& Configuracoes() const { return m_configuracoes; }

    // Writes the model with the configuration as it is now and returns XMLOriginal. Bad
    // content never stops it: it becomes lines of Alertas.
    const QString& MontarXml();

    // The last XML: Unicode text opening with the UTF-8 declaration, made UTF-8 bytes once,
    // where it leaves the program (toUtf8).
    const QString& XMLOriginal() const { return m_xmlOriginal; }
    // A text already declaring UTF-8 is kept as is; any other loses its first processing
    // instruction and gets the UTF-8 declaration right before its root.
    void SetXMLOriginal(const QString& xml);
    // XMLOriginal when it carries a signature, else empty.
    const QString& XMLAssinado() const { return m_xmlAssinado; }
    // The last writing's alerts, each line ended by CR LF.
    const QString& Alertas() const { return m_alertas; }

private:
    TNotasFiscais& m_colecao;
    const TConfiguracoesNFe& m_configuracoes;
    // The writer holds the model, so the model is built first and freed last.
    TNFe m_nfe;
    TNFeXmlWriter m_writer;
    QString m_xmlOriginal;
    QString m_xmlAssinado;
    QString m_alertas;
};

class TNotasFiscais
{
public:
    explicit TNotasFiscais(TNFeComponente& dfeNFe);
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;
    ~TNotasFiscais();

    TNFeComponente& DfeNFe() { return m_dfeNFe; }
    const TConfiguracoesNFe& Configuracoes() const { return m_configuracoes; }

    int Count() const { return static_cast<int>(m_notas.size()); }
    // Appended at the end; it keeps its address until the list is freed.
    NotaFiscal& NovaNota();
    // The note at a 0-based position; any other position raises EListError.
    NotaFiscal& GetNota(int indice);
    // Writes every note, first to last.
    void MontarXmlDasNotas();

    static QString GetNamePath() { return QStringLiteral("NotaFiscal"); }

private:
    TNFeComponente& m_dfeNFe;
    const TConfiguracoesNFe& m_configuracoes;
    std::vector<std::unique_ptr<NotaFiscal>> m_notas;
};

} // namespace nfe_xml
