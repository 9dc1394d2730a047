#pragma once
// The fiscal receipt of a picking list issued later, in place: the stored picking list
// (TModelosDocFiscal::Romaneio) becomes an NFC-e (TModelosDocFiscal::NFCe) with the NFC-e
// series, a new number and status "E", keeping its id, and is issued through the fiscal
// store; then its stock leaves sector 1 and its stock and till movements are relabelled with
// the new number. Issued from the close key when no sale is open and the station's last
// document is a picking list.
//
// Only the NFC-e operation mode issues: in any other mode the receipt is refused and nothing
// is written (there would be no receipt to print nor a reason to take the stock). The picking
// list leaves the till's queue of picking lists awaiting their coupon only once the issue is
// committed, so a failed issue leaves it for the robot or a later try.
#include <QString>
#include <memory>

#include "salecore/ContextoVenda.h"

namespace data {
class IConsulta;
}
namespace nfe {
class TNotas;
}

namespace salecore {

inline const QString kPerguntaEmitirCupomUltimo = QStringLiteral("Tem certeza que deseja emitir o cupom fiscal?");
inline const QString kTituloEmitirCupomUltimo = QStringLiteral("Emissão do cupom fiscal");
inline const QString kMsgUltimoDocumentoNaoLocalizado =
    QStringLiteral("Operação inválida! Não foi possível localizar o último documento emitido.");
inline const QString kMsgDocumentoUltimoNaoLocalizado = QStringLiteral("Erro: Documento não localizado. Id: %d");
inline const QString kMsgDocumentoUltimoCancelado = QStringLiteral("Erro: O documento encontrasse cancelado. Id: %d");
inline const QString kMsgCupomJaEmitidoUltimo = QStringLiteral("Erro: Operação inválida. O cupom já foi emitido");
inline const QString kMsgDocumentoNaoAutorizadoUltimo =
    QStringLiteral("Erro: Operação inválida. O documento não foi autorizado");
inline const QString kMsgDocumentoJaEmitidoUltimo =
    QStringLiteral("Erro: O documento já foi emitido. Use a opção de re-impressão de cupom fiscal disponível no menu "
                   "do sistema");
inline const QString kMsgCupomUltimoSoNFCe = QStringLiteral(
    "Erro: Operação inválida. O cupom fiscal do romaneio só pode ser emitido no modo de operação NFC-e");
inline const QString kMsgErroEstoqueCupomUltimo =
    QStringLiteral("Atenção! Ocorreu um erro atualizando o estoque. Por favor, contate o administrador do sistema");
inline const QString kTituloErroEstoqueCupomUltimo = QStringLiteral("Vendalux - Caixa");
inline const QString kPerguntaImprimirCupomUltimo = QStringLiteral("Deseja imprimir?");
inline const QString kTituloImprimirCupomUltimo = QStringLiteral("Impressão de venda");
inline const QString kMsgErroImpressaoCupomUltimo = QStringLiteral("Ocorreu um erro tentando imprimir o cupom: ");
inline const QString kTituloErroImpressaoCupomUltimo = QStringLiteral("Caixa");

// The till facts the receipt reads.
struct TSituacaoCupomUltimo
{
    int numeroCaixa = 0;
    int modoOperacao = 0; // 3 NFC-e
    bool permiteEmissaoRomaneio = false;
};

// The screen's side of the receipt.
class ITelaCupomUltimoDocumento
{
public:
    virtual ~ITelaCupomUltimoDocumento() = default;
    virtual TSituacaoCupomUltimo SituacaoCupomUltimo() = 0;
    // lblAvisos, painted at once.
    virtual void MostrarAvisoFechamento(const QString& texto) = 0;
    virtual void CursorOcupado(bool ocupado) = 0;
    virtual void PrepararTela() = 0;
    virtual void IniciarTimer2() = 0;
    // The till facade's queue of picking lists awaiting their coupon.
    virtual void RemoverRomaneioPendente(int notaId) = 0;
};

class TCupomUltimoDocumento
{
public:
    TCupomUltimoDocumento(TContextoVenda& contexto, ITelaCupomUltimoDocumento& tela);
    ~TCupomUltimoDocumento();
    TCupomUltimoDocumento(const TCupomUltimoDocumento&) = delete;
    TCupomUltimoDocumento& operator=(const TCupomUltimoDocumento&) = delete;

    // The close key with no sale open and no operation under way: with picking lists allowed,
    // the emission mode on and the station's last document a picking list, asks and issues its
    // receipt; otherwise the refusal "Não há venda em andamento".
    void TeclaFecharSemVenda();

    // Issues the receipt of the picking list `notaId`. The refusals (not found, cancelled,
    // already a receipt, not regular, already issued through another document, another
    // operation mode) and a failed issue reach the caller with nothing written; a failure
    // after the issue (stock, movement texts) is logged and shown, and the issue stands; a
    // print failure is shown. The screen is prepared for the next sale in every case.
    void EmitirCupomPeloUltimoDocumento(int notaId);

    // The checks on the located document `documentos`.
    void ValidarEmissaoPeloUltimoDocumento(nfe::TNotas& documentos);

private:
    void Emitir(nfe::TNotas& documentos, int notaId);
    void AtualizarDocumento(nfe::TNotas& documentos);
    // Stock and movement texts; false when something failed (logged).
    bool AtualizarMovimentos(nfe::TNotas& documentos, int notaId);
    void Imprimir(int notaId, int modoOperacao);

    TContextoVenda& m_ctx;
    ITelaCupomUltimoDocumento& m_tela;
    std::shared_ptr<data::IConsulta> m_consultaEmitidos;
};

} // namespace salecore
