#pragma once
// The NCM register (TABELA_NCM): per code, the PIS and COFINS situations and rates of sales
// and purchases, the CEST, IPI, MVA and poverty-fund rates (in general and per state) and the
// IBS/CBS classification, whose description comes along read-only.
// Keys reach the statements as bound parameters cast to a wide text: a key longer than the
// column finds nothing instead of failing.
#include <QString>
#include <QStringList>

#include "commerce/CodDescBizObj.h"
#include "core/Variant.h"

namespace commerce {

class TNCM : public data::TDataSetBizObj
{
public:
    TNCM();
    TNCM(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TNCM() override;

    bool Localizar(const core::Variant& key) override;
    // Column names, optionally with the alias "n."; the flags are not used.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    QString GetCodigoCstPis();
    QString GetCodigoCstCofins();
    QString GetCest();

    // The display format of a field: kFormatoPercentual for the per-state FCP rates, empty
    // for the others.
    static QString FormatoExibicao(const QString& campo);

    // The state abbreviations of the per-state FCP columns (PERC_FCP_ followed by one).
    static const QStringList& UFs();
    // Sales CSTs under which PIS or COFINS is charged at rate zero, and those that call for
    // a revenue-nature code. Exact members, compared with the trimmed CST.
    static bool CstAliquotaZero(const QString& cst);
    static bool CstExigeNaturezaReceita(const QString& cst);

    static inline const QString kFormatoPercentual = QStringLiteral("##0.00##");
    static inline const QString kMsgCodigoVazio =
        QStringLiteral("O código do NCM não foi informado. Verifique e tente novamente");
    static inline const QString kMsgCodigoInvalido = QStringLiteral(
        "Código do NCM inválido.\r\nFormatos válidos: 99, 99999999 ou 99999999-9 para importados");
    static inline const QString kMsgAliquotaPis =
        QStringLiteral("A alíquota informada para o PIS de saída, é inválida, deve ser 0(zero).");
    static inline const QString kMsgAliquotaCofins =
        QStringLiteral("A alíquota informada para o COFINS de saída, é inválida, deve ser 0(zero).");
    static inline const QString kMsgCstPisSaida = QStringLiteral("CST do PIS de saída inválida");
    static inline const QString kMsgCstPisEntrada = QStringLiteral("CST do PIS de entrada inválida");
    static inline const QString kMsgCstCofinsSaida = QStringLiteral("CST do COFINS de saída inválida");
    static inline const QString kMsgCstCofinsEntrada = QStringLiteral("CST do COFINS de entrada inválida");
    static inline const QString kMsgNaturezaPis = QStringLiteral(
        "Para o CST do PIS de saída informado, é necessário informar o Código da Natureza da Receita do PIS.");
    static inline const QString kMsgNaturezaCofins = QStringLiteral(
        "Para o CST do COFINS de saída informado, é necessário informar o Código da Natureza da Receita do COFINS.");

private:
    static data::TTableDef Tabela();
    void Init();
    void AposAbrir();
    void NovoRegistro();
    void AntesDeGravar();

    int m_openObserver = 0;
};

} // namespace commerce
