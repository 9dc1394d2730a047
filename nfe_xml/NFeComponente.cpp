/*
 * Supplies the NF-e namespace and the model name, read from the configuration at each call.
 */
#include "nfe_xml/NFeComponente.h"

namespace nfe_xml {

QString TNFeComponente::GetNameSpaceURI() { return QStringLiteral("http://www.portalfiscal.inf.br/nfe"); }

QString TNFeComponente::GetNomeModeloDFe() const { return ModeloDFParaNome(m_configuracoes.Geral().ModeloDF()); }

} // namespace nfe_xml
