#pragma once
// The fiscal document of a sale: the closing's first stage turns the sale held in memory into
// the NOTAS header with its commercial lines and instalment text, one NOTAS_ITEMS row per item
// that was not cancelled with the item's taxes, and, once the payments are written, completes
// it (taxes recomputed by the fiscal note store, totals apportioned, the station row bound).
// Everything goes through the store the closing holds, on the default transaction; nothing
// here commits.
//
// What the screen keeps outside the context comes from the data layer: the till number is the
// station setting Estacao.ID (as the till's module takes it), the user is the global users
// module's current one, the company parameters are data::Config().
#include <QDate>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "core/Variant.h"

namespace nfe {
class TNotas;
}
namespace platform {
class TDataSet;
}
namespace records {
class TBasePedidos;
class TNotas_Items;
}
namespace commerce {
class TBaseProdutos;
}
namespace records {
class TNotas_Items;
}
namespace data {
class IConsulta;
}

namespace salecore {

struct TContextoVenda;

class TDocumentoVenda
{
public:
    // contexto: the sale (document `contexto.venda`, data `contexto.dados`); documentos: the
    // store the closing holds, on the default transaction; cheques: the sale's cheque list
    // (the screen's), which the instalment text lists; none: no cheques.
    TDocumentoVenda(TContextoVenda& contexto, nfe::TNotas& documentos, const platform::TDataSet* cheques = nullptr);
    ~TDocumentoVenda();
    TDocumentoVenda(const TDocumentoVenda&) = delete;
    TDocumentoVenda& operator=(const TDocumentoVenda&) = delete;

    // The sale document type's IBS/CBS classes, read before the stages.
    void LerClassesIbsCbs();
    // The header (without its number: NumerarDocumento), its commercial lines and instalment
    // text, and the items with their taxes. The document id is `dados.notaId` (drawn from
    // notas_idgen here when it is below 1).
    void GravarDocumento();
    // After the payments: the header saved again, the taxes recomputed by the store, the
    // totals apportioned when the header is not totalled yet, the station row bound.
    void CompletarDocumento();
    // The number from the series' counter, written into the header. The counter row is the
    // one row every station of the series changes, and it stays locked until the stage
    // commits: the closing draws it once the document is complete, right before the till
    // movements that name it.
    void NumerarDocumento();
    // The alternate emission mode's document: a non-sale NFC-e awaiting its issue (other
    // outputs' type, purpose "3", no freight), items numbered as in the sale, the ICMS/ISS
    // situation built from the product's origin, services accepted, no order links and no
    // IBS/CBS classes.
    void SetAlternativo(bool alternativo) { m_alternativo = alternativo; }
    // The MODELO written (core::TModelosDocFiscal's NFCe, Romaneio...).
    const QString& Modelo() const { return m_modelo; }

    // The commercial lines (at most 8, joined by line breaks) and the instalment text, as
    // the header takes them.
    QString LinhasComerciais();
    QString DescricaoParcelamento();

    // The sale document type: the smallest id of tipos_nota whose atipo is core::TTiposDocFiscal::Venda(), read once
    // per run (Null when there is none). Esquecer drops the value kept (a new database).
    static core::Variant TipoNotaVendaPadrao();
    static void EsquecerTipoNotaVendaPadrao();
    // The poverty-fund column of the state ("perc_fcp_sp"); empty when the text is not one of
    // the 27 state codes.
    static QString ColunaFcp(const QString& uf);
    // The date the tax-reform rule compares its year with; a null date: the system's.
    static void DefinirHoje(const QDate& hoje);
    // The sale document type's IBS/CBS classes (CST, classification); empty without one.
    static std::pair<QString, QString> ClassesIbsCbsTipoNota();
    // The tax-reform classes go on the lines of a document of that environment and model.
    static bool EnviarClassesIbsCbs(const core::Variant& ambiente, const QString& modelo);
    // The IBS/CBS base, rates and values of a line in edit whose CST_IBS_CBS is "000", from
    // the line's own columns and the company's base rates; other lines are left alone.
    static void CalcularValoresIbsCbs(records::TNotas_Items& item);

private:
    void GravarCabecalho();
    void GravarItens();
    // classesIbsCbs: the document's lines carry the tax-reform classes (decided once per document).
    void GravarItem(int indice, int numeroItem, int id, bool classesIbsCbs);
    bool EnviarClassesIbsCbs() const;
    // The alternate mode's ICMS/ISS columns of the item by its legend.
    void TributarAlternativo(records::TNotas_Items& it, commerce::TBaseProdutos& produto, const QString& legenda,
                             double percFcp, bool temFcp);
    void LerClassesNcm(const QString& ncm, QString& cst, QString& classe);
    // The loaded order, opened on first use; null when the sale has none.
    records::TBasePedidos* Pedido();

    TContextoVenda& m_ctx;
    nfe::TNotas& m_documentos;
    const platform::TDataSet* m_cheques;
    bool m_alternativo = false;
    QString m_modelo;
    QString m_uf;
    // The sale document type's classes, read once.
    std::optional<std::pair<QString, QString>> m_classesTipoNota;
    std::unique_ptr<records::TBasePedidos> m_pedido;
    std::unique_ptr<commerce::TBaseProdutos> m_produtos;
    // The lookups, made once on the lookup session; the NCM's tax data for one FCP column.
    std::shared_ptr<data::IConsulta> m_consultaClassesNcm;
    std::shared_ptr<data::IConsulta> m_consultaNcm;
    QString m_colunaFcpConsulta;
    // The NCM's tax data by the product's NCM code, read once per code for m_colunaFcpConsulta.
    struct TDadosNcm
    {
        bool encontrado = false;
        QString cstPis, cstCofins;
        double percPis = 0, percCofins = 0, percFcp = 0;
    };
    QHash<QString, TDadosNcm> m_dadosNcm;
    // The ICMS rate of each legend and position, read once per document.
    QHash<QString, double> m_percentuaisIcms;
};

} // namespace salecore
