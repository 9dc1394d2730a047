/*
 * Keeps the courier, address, remark and delivery flag of an open sale in step with what the
 * delivery dialog returns. DadosDaEntrega passes copies to the dialog callback and writes them
 * back through SetEntregador, which checks the courier; ExigirEntregador runs the same path and
 * then insists on a registered courier. The two change-for functions convert between the label's
 * text and a number.
 */
#include "sale/AcoesEntrega.h"

#include <cmath>

#include "commerce/Entregadores.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "salecore/ContextoVenda.h"
#include "sale/DlgDadosDaEntrega.h"

namespace sale {

using namespace salecore;

using core::Variant;

namespace {

bool Existe(const Variant& codigo)
{
    if (core::VarIsBlank(codigo))
        return false;
    commerce::TEntregadores entregadores;
    return entregadores.Existe(codigo);
}

} // namespace

TDialogoEntrega DialogoEntregaPadrao(QWidget* parent)
{
    // The lambda holds only the raw pointer, so the parent must outlive the callback.
    return [parent](Variant& cod, Variant& endereco, double troco, Variant& obs) {
        return TfrmDlgDadosDaEntrega::Execute(cod, endereco, troco, obs, parent);
    };
}

void SetEntregador(TDadosVenda& dados, const Variant& codigo, const TLinhaCupom& linhaCupom)
{
    // Tested before Existe, which answers false for a blank code and would turn clearing into an
    // error.
    if (codigo.isNull() || codigo.isEmpty()) {
        dados.codEntregador = Variant::null();
        return;
    }
    if (!Existe(codigo))
        throw core::EValidationError(kMsgEntregadorNaoCadastrado);
    dados.codEntregador = Variant(codigo.toInt());
    QString nome;
    QString apelido;
    // The courier is already stored here, so a missing name or an empty callback only drops the
    // coupon line.
    if (commerce::TEntregadores::ObterNome(codigo.toInt(), nome, apelido) && linhaCupom)
        linhaCupom(core::Format(QStringLiteral("Entregador: %.3d-%s-%s"), codigo.toInt(), nome, apelido));
}

bool DadosDaEntrega(TDadosVenda& dados, const TDialogoEntrega& dialogo, const TLinhaCupom& linhaCupom)
{
    core::Logger()->Debug(QStringLiteral("Comando solicitado (Alt+E): Dados da entrega."));
    Variant cod = dados.codEntregador;
    Variant endereco = dados.enderecoEntregaId;
    Variant obs(dados.observacaoEntrega);
    if (!dialogo(cod, endereco, dados.vrTrocoPara, obs))
        return false;
    // Runs first because it may throw: an unregistered courier then leaves the flag, address and
    // remark unchanged.
    SetEntregador(dados, cod, linhaCupom);
    dados.delivery = true;
    dados.enderecoEntregaId = endereco;
    dados.observacaoEntrega = obs.toString();
    return true;
}

bool DadosDaEntregaHabilitado(bool caixaAberto, bool telaVisivel, bool ocupado)
{
    return caixaAberto && telaVisivel && !ocupado;
}

bool ExigirEntregador(TDadosVenda& dados, const TDialogoEntrega& dialogo, const TLinhaCupom& linhaCupom)
{
    // The result is ignored: after a cancel, a registered courier already in the sale still
    // passes.
    DadosDaEntrega(dados, dialogo, linhaCupom);
    if (!Existe(dados.codEntregador))
        throw core::EOperacaoInvalida(kMsgExigirEntregador);
    return true;
}

double GetTrocoPara(const QString& textoLabel)
{
    const QChar separador = core::FormatSettings::ptBR().decimalSeparator;
    QString texto;
    // Drops thousand separators and signs too: "1.234,50" becomes "1234,50"; text that does not
    // parse gives 0.
    for (const QChar c : textoLabel)
        if (c.isDigit() || c == separador)
            texto += c;
    return static_cast<double>(core::StrToFloatDef(texto, 0));
}

QString TextoTrocoPara(double valor)
{
    // For example, 10.00499999 becomes 10.005 before the two-decimal formatting.
    const double arredondado = std::round(valor * 10000.0) / 10000.0;
    return core::FloatToStrFixed(arredondado, 2, true);
}

} // namespace sale
