#pragma once
// A request to the payment client: one class for every kind, handed out as the interface of
// the kind the service built. It starts with the trailer "999-999 = 0".
#include "tef/ArquivoTef.h"
#include "tef/TefService.h"

namespace tef {

class TSolicitacao final : public TCustomArquivoTef,
                           public ISolicitacaoCartao,
                           public ISolicitacaoAdministrativa,
                           public ISolicitacaoCancelamento,
                           public ISolicitacaoConfirmacao,
                           public ISolicitacaoNaoConfirmacao,
                           public ISolicitacaoCheque
{
public:
    TSolicitacao();
    // A copy of any request by its text.
    static std::shared_ptr<TSolicitacao> CopiaDe(const ISolicitacao& outra);

    void SetCampo(const QString& chave, const QString& valor) override { Definir(chave, valor); }
    QString GetCampo(const QString& chave) const override { return Valor(chave); }
    QString GetHeader() const override { return Header(); }
    QString GetIdentificacao() const override { return Identificacao(); }
    QString GetTexto() const override { return Texto(); }
};
using TSolicitacaoPtr = std::shared_ptr<TSolicitacao>;

} // namespace tef
