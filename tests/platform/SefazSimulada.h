#pragma once
// The SEFAZ the loopback peer plays for the services the NFC-e controller uses: it checks
// each request as SEFAZ does (edit characters, namespaces, schema, signature, access key,
// QR code, duplicates) and keeps what it authorised, cancelled and voided, so that a later
// query or event sees it. Not thread-safe: the peer calls it under its own lock.
#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace testutil {

class SefazSimulada
{
public:
    struct NotaAutorizada
    {
        QString chave, cStat, nProt, digVal;
        QByteArray nfe, protNFe;
        bool cancelada = false;
    };

    // The return document of the service for that SOAP envelope; none for a service it
    // does not play.
    std::optional<QByteArray> Responder(const QString& servico, const QByteArray& envelope);

    void DefinirCsc(int idToken, const QString& csc) { m_cscs[idToken] = csc; }
    void DecidirAutorizacao(const QString& cStat, const QString& xMotivo) { m_decisao = {cStat, xMotivo}; }
    void RecusarLote(const QString& cStat, const QString& xMotivo) { m_recusaLote = {cStat, xMotivo}; }
    std::vector<NotaAutorizada> Notas() const;

private:
    struct Nota : NotaAutorizada
    {
        QString nRec;
        QByteArray eventoCancelamento, retEventoCancelamento; // kept for the situation query
        std::set<std::pair<QString, int>> eventos;            // tpEvento, nSeqEvento
    };
    struct Faixa
    {
        QString cnpj, modelo;
        int serie = 0, inicio = 0, fim = 0;
    };
    struct Lote
    {
        QString tpAmb, cUF;
        QByteArray protocolos;
    };

    QByteArray Autorizar(const QByteArray& mensagem);
    QByteArray ConsultarRecibo(const QByteArray& mensagem);
    QByteArray ConsultarSituacao(const QByteArray& mensagem);
    QByteArray RegistrarEventos(const QByteArray& mensagem);
    QByteArray Inutilizar(const QByteArray& mensagem);
    // The cStat of a note, and on success (an authorisation or a denial) the note kept.
    QByteArray ExaminarNota(const QByteArray& nfe, const QString& tpAmb, const QString& nRec);
    QByteArray ExaminarEvento(const QByteArray& evento, const QString& tpAmb);
    QString NovoProtocolo();

    std::map<int, QString> m_cscs;
    std::pair<QString, QString> m_decisao;
    std::pair<QString, QString> m_recusaLote;
    std::vector<Nota> m_notas;
    std::vector<Faixa> m_inutilizadas;
    std::map<QString, Lote> m_recibos;
    qint64 m_protocolo = 135260000000000;
    qint64 m_recibo = 351000000000000;
};

} // namespace testutil
