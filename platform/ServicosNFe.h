#pragma once
// The SEFAZ endpoints, read from "DfeNFeServicos.ini" (shipped beside the program; a
// station folder named by PDV_HOME holds its own copy, as it holds the station's settings).
//
// Format: section [Autorizadores.NFCe] / [Autorizadores.NFe] maps a state code (or one of
// the codes of the virtual and national authorisers) to the authoriser that serves it,
// key "*" for the states not listed. Section [<authoriser>.<model>.<environment>]
// (e.g. [SVRS.NFCe.2]) and, for the national environment, [AN.<environment>] map a
// service name of the WSDL (e.g. "NFeStatusServico4") to its URL.
#include <QString>

namespace platform {

enum class TModeloDfe { NFCe, NFe };

class TServicosNFe
{
public:
    static inline const QString kNomeArquivo = QStringLiteral("DfeNFeServicos.ini");

    // The file in that folder; empty: the program folder (core::ProgramFolder).
    explicit TServicosNFe(QString pasta = {});

    const QString& Arquivo() const { return m_arquivo; }

    // The authoriser of a SEFAZ state code for the model. Raises EBibliotecaNFe when the
    // file is missing or no authoriser serves the code.
    QString Autorizador(TModeloDfe modelo, const QString& ufSefaz) const;
    // The URL of a service of that authoriser, model and environment (1 production,
    // 2 homologation). Raises EBibliotecaNFe naming the authoriser and the service when
    // the file, the section or the key is missing.
    QString Url(const QString& autorizador, TModeloDfe modelo, int ambiente, const QString& servico) const;
    // The same for the national environment.
    QString UrlNacional(int ambiente, const QString& servico) const;

private:
    void ExigirArquivo(const QString& quem, const QString& servico) const;
    QString Ler(const QString& secao, const QString& chave, const QString& quem, const QString& servico) const;
    QString m_arquivo;
};

QString NomeModelo(TModeloDfe modelo);

} // namespace platform
