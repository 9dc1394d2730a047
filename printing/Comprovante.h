#pragma once
// The till's non-fiscal receipts ("comprovantes"). The operation a receipt documents fills a
// receipt data document (core::JsonValue, read by dotted paths) after its work is
// committed; one builder per receipt turns it into receipt tag text; the printing entry
// (printing/ImpressorComprovante.h) prints the text. Builders read nothing but the document
// and their settings.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/Bundle.h"
#include "core/DateTime.h"
#include "core/Servicos.h"
#include "core/Format.h"
#include "core/JsonValue.h"
#include "core/StringBuilder.h"

namespace printing {

using TDadosComprovante = core::JsonValue;
using TDadosComprovantePtr = std::shared_ptr<const core::JsonValue>;

class IComprovante
{
public:
    virtual ~IComprovante() = default;
    // The whole receipt: lines ended by CR LF, tags inline. Prints nothing.
    virtual QString GerarTexto() = 0;
};
using IComprovantePtr = std::shared_ptr<IComprovante>;

// The clock of the stamp and seal lines: the system clock unless one is registered (tests).
using TRelogioComprovantes = std::function<core::DateTime()>;
inline constexpr core::TChaveServico<TRelogioComprovantes> kRelogioComprovantes{"relógio dos comprovantes"};

// The receipts' rule lines.
inline const QString kRegua55 = QStringLiteral("<ae>") + QString(55, u'-');
inline const QString kRegua48 = QStringLiteral("<ae>") + QString(48, u'-');
inline const QString kRegua56FonteB = QStringLiteral("<fb><ae>") + QString(56, u'-');

// The digits fill the "9" positions from the left; positions left without a digit show a
// space. CNPJ "99.999.999/9999-99", CPF "999.999.999-99".
QString MascaraCNPJ(const QString& digitos);
QString MascaraCPF(const QString& digitos);
// The value of the identification line "CPF/CNPJ: %s": 11 characters the CPF pattern, 14
// the CNPJ pattern, any other length "Nao Informado".
QString TextoCpfCnpj(const QString& documento);
// The company block of a receipt's data document ("empresa.nome", "empresa.fantasia",
// "empresa.endereco", "empresa.numero", "empresa.bairro", "empresa.cidade", "empresa.uf",
// "empresa.cnpj", "empresa.ie" and, when asked, "empresa.im") from the current company.
void EscreverEmpresaComprovante(TDadosComprovante& doc, bool comInscricaoMunicipal);

class TCustomComprovante : public IComprovante
{
public:
    // The receipt settings: the defaults (no cut, 5 feed lines), then every entry of the
    // given bundle, or without one of the station's till-printer bundle, over them.
    explicit TCustomComprovante(TDadosComprovantePtr dados, const core::IBundlePtr& configuracao = nullptr);

    const core::IConfigurationPtr& Configuracao() const { return m_configuracao; }

    // Laying out a line of any receipt text (the extracts too): a data text given through
    // Campo keeps any "<" from opening a tag and its control bytes (ControleDeImpressora) from
    // reaching the printer, as "?"; Linha escapes the "<" once the line is laid out, so widths
    // count it once.
    static QString Campo(const QString& texto);
    // The text at the path of a document object through Campo; absent or JSON null: empty.
    static QString TextoDe(const core::JsonValue& objeto, const QString& path);
    static void Linha(core::IStringBuilder& sb, const QString& texto);
    template <typename... Args>
    static void LinhaF(core::IStringBuilder& sb, const QString& format, const Args&... args)
    {
        Linha(sb, core::Format(format, args...));
    }
    static void LinhasVazias(core::IStringBuilder& sb, int quantidade);

protected:
    const core::JsonValue& Dados() const { return *m_dados; }

    // A text of the document for the receipt, through Campo.
    QString Texto(const QString& path) const;
    int64_t Inteiro(const QString& path) const { return m_dados->Inteiro(path); }
    double Numero(const QString& path) const { return m_dados->Numero(path); }
    // An ISO date path in the pattern ("dd/mm/yyyy"); absent or malformed: empty.
    QString DataIso(const QString& path, const QString& pattern) const;
    // A date-number path (days since 30/12/1899) in the pattern; absent or not a number:
    // empty, not the zero date.
    QString DataNumero(const QString& path, const QString& pattern) const;
    // Now, as "dd/mm/yyyy hh:nn:ss".
    static QString Agora();

    // The shared blocks.
    void CabecalhoLongo(core::IStringBuilder& sb) const;
    // Only when "impressao_comprovante.imprimir_cabecalho" (default true); the prefix
    // "<fb><c><ae>" is the caller's.
    void CabecalhoCurto(core::IStringBuilder& sb) const;
    // "<ae>%-43.43s CGO: %.6d" with now and "cgo".
    void LinhaCarimbo(core::IStringBuilder& sb) const;
    // The variant with the operation's own number: "<ae>%-W.Ws CGO: %.6d <sigla>: %.6d" with
    // now, "cgo" and the number at the path (W 31 for the 55-column receipts, 24 for 48).
    void LinhaCarimbo(core::IStringBuilder& sb, const QString& sigla, const QString& pathNumero, int largura) const;
    // Heads, one line per element of "pagamentos", the bold total.
    void ListaPagamentos(core::IStringBuilder& sb) const;
    // The sum of the "valor" of "pagamentos", to the cent.
    double TotalPagamentos() const;
    // What the payments exceed the amount due by, to the cent; 0 unless they exceed it by
    // more than the amount tolerance.
    static double Troco(double devido, double pago);
    // "%-39.39s %15.15s" with the label and Troco(devido, payments' total).
    void LinhaTroco(core::IStringBuilder& sb, const QString& rotulo, double devido) const;
    // Empty lines before each of the operator's and the supervisor's line.
    static void Assinaturas(core::IStringBuilder& sb, int linhasAntes);
    // Now, four spaces and "md5".
    void LinhaSelo(core::IStringBuilder& sb) const;
    // The feed lines and the cut line the settings ask for.
    void Rodape(core::IStringBuilder& sb) const;

private:
    TDadosComprovantePtr m_dados;
    core::IConfigurationPtr m_configuracao;
};

} // namespace printing
