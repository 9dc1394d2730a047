#pragma once
// The checks run before a closing starts (the receipt printer ready, the seller required)
// and the seller of the sale. They write nothing to the database.
#include <QString>
#include <functional>

#include "core/Bundle.h"
#include "core/Variant.h"

namespace salecore {

struct TDadosVenda;

inline const QString kMsgPastaUniDanfe = QStringLiteral("A pasta do aplicativo UniDANFE não está definida ou é inválida");
inline const QString kMsgProgramaUniDanfe = QStringLiteral("Aplicativo para impressão do DANFE não encontrado");
inline const QString kMsgErroImpressora = QStringLiteral("Erro de comunicação com a impressora. Verifique os cabos");
inline const QString kMsgVendedorNaoInformado =
    QStringLiteral("O vendedor não foi informado ou é inválido. Verifique e tente novamente");
inline const QString kMsgVendedorNaoCadastrado = QStringLiteral("Vendedor não cadastrado");
inline const QString kMsgBairroConsumidor =
    QStringLiteral("Erro: O bairro no endereço do cliente não foi informado corretamente.\r\nVerifique e tente novamente");
inline const QString kMsgMunicipioConsumidor = QStringLiteral(
    "Erro: O município no endereço do cliente não foi informado corretamente.\r\nVerifique e tente novamente");
inline const QString kMsgUFConsumidor =
    QStringLiteral("Erro: A UF no endereço do cliente não foi informado corretamente.\r\nVerifique e tente novamente");

// Printing through the external DANFE program.
inline constexpr int kComunicacaoUniDanfe = 3;

// The coupon printer as the check sees it.
struct TImpressoraFechamento
{
    int tipoComunicacao = 0;
    QString pastaUniDanfe = QStringLiteral("c:\\unidanfe\\");
    QString programaUniDanfe = QStringLiteral("unidanfe.exe");
    core::IBundlePtr dispositivo; // the printer's settings for the test
};

// From the station settings: ImpressoraCupomCaixa.Tipo_Comunicacao, NFe.PastaUNIDANFE and
// NFe.ProgramaUNIDANFE (default "unidanfe.exe").
TImpressoraFechamento ImpressoraFechamentoDaEstacao();

// The receipt printer check of the sale screen. With the DANFE program the folder and the
// program are checked before every closing; any other printer is opened as a test until the
// first success in the run, so a printer that answered once is not opened again.
class TVerificacaoImpressora
{
public:
    // Raises core::EValidationError with the messages above.
    void VerificarImpressora(const TImpressoraFechamento& impressora);
    bool Testada() const { return m_testada; }
    // Opens and resets the printer; true, or the error (printing::CheckPosPrinter by default).
    std::function<bool(const core::IBundlePtr&)> testarImpressora;

private:
    bool m_testada = false;
};

// Without an order and with TABPARAM exigir_vendedor_cx_stand_alone on: runs the seller choice,
// then requires an existing seller (core::EOperacaoInvalida kMsgVendedorNaoInformado). True
// when the requirement applied and was met; false when not required.
bool ExigirVendedor(const TDadosVenda& dados, const std::function<void()>& escolherVendedor);
// With the company's inf_end_entg_cupom on, a consumer address needs its district, city and
// state (EValidationError otherwise).
void VerificarEnderecoConsumidor(const TDadosVenda& dados);

// The sale's seller: Null clears it (the label keeps its text); otherwise the code must exist
// (core::EValidationError kMsgVendedorNaoCadastrado) and the label shows the seller's name
// (empty when it has none).
void SetVendedor(TDadosVenda& dados, const core::Variant& vendedor,
                 const std::function<void(const QString& nome)>& mostrarNome);

} // namespace salecore
