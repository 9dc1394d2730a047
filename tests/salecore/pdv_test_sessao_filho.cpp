// pdv_test_sessao_filho <vender-parcial | vender-fechar <stage> | retomar>: the demo station of
// the program folder (PDV_HOME) with no screen, a sale session over its open till.
//   vender-parcial        two rice and the beans (58,29), 30,00 in cash, and the process kills
//                         itself (SIGKILL) once the recovery file holds that payment;
//   vender-fechar <stage> the same items, 100,00 in cash, F9, and the process kills itself
//                         right after the commit of the closing's <stage>;
//   retomar               a new session resumes what the file kept (Retomar); a sale still
//                         open is paid in cash for what it lacks and closed with F9;
//   retomar-e-vender      the same, then the next customer's cola (9,99) in cash and F9.
// It prints, one line each and flushed: "mensagem <text>" for what the operator is told, and
// for retomar "retomada <items> <amount paid>" before finishing, "nota <id>" after, and
// "proxima <id>" for the next customer's sale.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "core/Servicos.h"
#include "core/VarConst.h"
#include "salecore/FechamentoVenda.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/salecore/EstacaoSemTela.h"

namespace {

void Linha(const QString& texto)
{
    std::fputs(texto.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Morrer()
{
    std::fflush(stdout);
    std::raise(SIGKILL);
    std::abort(); // not reached
}

void Exigir(const salecore::TResultadoVenda& r, const QString& passo)
{
    if (!r.feito)
        throw core::EOperacaoInvalida(passo + QStringLiteral(": ") + r.mensagem);
}

void VenderItens(salecore::TSessaoVenda& sessao)
{
    Exigir(sessao.VenderItem(QStringLiteral("2*") + semtela::kArroz), QStringLiteral("arroz"));
    Exigir(sessao.VenderItem(semtela::kFeijao), QStringLiteral("feijão"));
}

int Rodar(const QStringList& argumentos)
{
    const QString modo = argumentos.value(1);
    semtela::Estacao estacao;
    const int modoOperacao = data::LocalConfig()->GetModoOperacaoCx();
    semtela::VisaoRobo visao;
    std::unique_ptr<salecore::TSessaoVenda> sessao = estacao.NovaSessao(visao);
    if (modo == QLatin1String("vender-parcial")) {
        VenderItens(*sessao);
        Exigir(sessao->Pagar(salecore::TAcaoVenda::actDinheiro, 30), QStringLiteral("dinheiro"));
        sessao->AguardarGravacao();
        Morrer();
    }
    if (modo == QLatin1String("vender-fechar")) {
        const int parada = argumentos.value(2).toInt();
        VenderItens(*sessao);
        Exigir(sessao->Pagar(salecore::TAcaoVenda::actDinheiro, 100), QStringLiteral("dinheiro"));
        sessao->AguardarGravacao();
        core::RegistrarServico(salecore::kAposCommitFechamento, [parada](int estagio, bool depois) {
            if (estagio == parada && depois)
                Morrer();
        });
        sessao->FecharVenda(modoOperacao);
        Linha(QStringLiteral("o fechamento terminou sem chegar ao estágio %1").arg(parada));
        return 4;
    }
    if (modo == QLatin1String("retomar") || modo == QLatin1String("retomar-e-vender")) {
        sessao->Retomar(modoOperacao);
        commerce::TzvVenda& venda = sessao->Venda();
        if (venda.Estado() & commerce::TzvDocFiscal::EstadoAberto) {
            Linha(QStringLiteral("retomada %1 %2")
                      .arg(venda.Itens().Count())
                      .arg(static_cast<double>(venda.Pagamentos().GetTotal()), 0, 'f', 2));
            const double falta = static_cast<double>(core::RoundCents(venda.GetTotal() - venda.Pagamentos().GetTotal()));
            Exigir(sessao->Pagar(salecore::TAcaoVenda::actDinheiro, falta), QStringLiteral("o resto"));
            sessao->FecharVenda(modoOperacao);
        }
        Linha(QStringLiteral("nota %1").arg(sessao->Dados().notaId));
        if (modo == QLatin1String("retomar-e-vender")) {
            Exigir(sessao->VenderItem(semtela::kRefri), QStringLiteral("refrigerante"));
            Exigir(sessao->Pagar(salecore::TAcaoVenda::actDinheiro, 9.99), QStringLiteral("dinheiro da próxima"));
            sessao->FecharVenda(modoOperacao);
            Linha(QStringLiteral("proxima %1").arg(sessao->Dados().notaId));
        }
        return visao.falhas == 0 ? 0 : 5;
    }
    Linha(QStringLiteral("modo desconhecido: ") + modo);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    core::InitVarConst();
    salecore::RegistrarServicosDominio();
    testutil::RegistrarMensagensTeste();
    testutil::MensagensTeste().observar = [](const testutil::TMensagemOperador& m) {
        Linha(QStringLiteral("mensagem ") + QString(m.texto).replace(u'\n', u' '));
    };
    int resultado = 1;
    try {
        resultado = Rodar(app.arguments());
    } catch (const std::exception& erro) {
        Linha(QStringLiteral("erro ") + core::ExceptionMessage(erro));
    }
    return resultado;
}
