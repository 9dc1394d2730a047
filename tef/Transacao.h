#pragma once
// The client's answer kept as a transaction: the answer file plus the program's confirmation
// status and whether its voucher was printed; and the service's list of them.
#include <vector>

#include "tef/ArquivoTef.h"
#include "tef/TefService.h"

namespace tef {

// A voucher line is numbered with three digits (029-001 .. 029-999): a count beyond this
// cannot name its lines.
inline constexpr int kMaxLinhasComprovante = 999;
// Instalments are taken with two digits, as the payment wizard takes them.
inline constexpr int kMaxParcelas = 99;

class TTransacao : public TCustomArquivoTef, public ITransacao
{
public:
    TTransacao() = default;
    // An answer by its file text ("000-000 = CRT\r\n...").
    static std::shared_ptr<TTransacao> DeTexto(const QString& texto);

    TStatusTransacaoTef GetStatus() const override { return m_status; }
    void SetStatus(TStatusTransacaoTef status) override { m_status = status; }
    bool GetComprovanteImpresso() const override { return m_impresso; }
    void SetComprovanteImpresso(bool impresso) override { m_impresso = impresso; }
    // Its voucher was handed to the printer and the printer has not answered yet: found so
    // after a restart, nobody knows whether the voucher came out.
    bool GetComprovanteEmImpressao() const { return m_emImpressao; }
    void SetComprovanteEmImpressao(bool emImpressao) { m_emImpressao = emImpressao; }

    QString GetCampo(const QString& chave) const override { return Valor(chave); }
    bool ContemCampo(const QString& chave) const override { return Contem(chave); }
    QString GetTexto() const override { return Texto(); }

    QString GetHeader() const override;
    QString GetIdentificacao() const override;
    QString GetDocumento() const override;
    QString GetCodigoRetorno() const override;
    QString GetMensagemOperador() const override;
    QString GetMensagemCliente() const override;
    int GetOperacao() const override;
    QString GetRede() const override;
    QString GetTipoTransacao() const override;
    QString GetNSU() const override;
    QString GetNumeroAutorizacao() const override;
    QString GetNSUTransacaoCancelada() const override;
    QString GetCampo027() const override;
    int GetTipoCartao() const override;
    int GetTipoFinanciamento() const override;
    core::DateTime GetDataTransacao() const override;
    core::DateTime GetHoraTransacao() const override;
    core::DateTime GetData024() const override;
    QString GetNomeCartao() const override;
    int GetQtdeParcelas() const override;
    double GetValor() const override;
    double GetValorDesconto() const override;
    QString GetCodFormaPgto() const override;
    QString GetDescFormaPgto() const override;
    int GetTipoConfirmacao() const override;
    int GetViasComprovante() const override;
    bool TemComprovante() const override;
    QString GetTextoComprovante() const override;
    QString GetTextoVia1Reduzida() const override;
    QString GetTextoVia1() const override;
    QString GetTextoVia2() const override;
    // A count beyond its ceiling raises ETefError kTefInconsistencia.
    void ObterVias(QString& via1, QString& via2) const override;
    QString GetTextoCancelamento() const override;

    // The first count of the answer that cannot be right, as "028-000 = 200000": a voucher
    // line count beyond kMaxLinhasComprovante or instalments beyond kMaxParcelas (also a
    // number too long to be read). Empty when every count can be taken.
    QString ContagemInvalida() const;

    // Adds "status_conf" and "comprovante_impresso" to the file's text, and
    // "comprovante_em_impressao" while the voucher is in the printer.
    void ToJSON(QJsonObject& json) const override;
    void FromJSON(const QJsonObject& json) override;

private:
    QString TextoLinhas(const QString& qtde, const QString& linha) const;

    TStatusTransacaoTef m_status = stcPendente;
    bool m_impresso = false;
    bool m_emImpressao = false;
};
using TTransacaoPtr = std::shared_ptr<TTransacao>;

class TTransacoes final : public ITransacoes
{
public:
    int Count() const override { return static_cast<int>(m_itens.size()); }
    ITransacaoPtr Item(int index) const override;
    ITransacaoPtr ItemPorId(int id) const override { return Item(id); }
    ITransacaoPtr Ultima() const override;

    TTransacaoPtr Transacao(int index) const;
    void Adicionar(TTransacaoPtr transacao) { m_itens.push_back(std::move(transacao)); }
    void Limpar() { m_itens.clear(); }
    const std::vector<TTransacaoPtr>& Itens() const { return m_itens; }

private:
    std::vector<TTransacaoPtr> m_itens;
};

// 011-000 among a comma-separated list, as a whole element.
bool TipoTransacaoEntre(const QString& tipo, const QString& lista);

} // namespace tef
