#pragma once
// A demo station (the demo database as "pdv_dbcreate --demo" makes it, station 1 without
// fiscal transmission, product codes typed at the till, the till printer writing to a folder)
// brought up without any screen: the domain services registered by the program's own
// registration, the globals made as the start-up makes them, the supervisor logged in, and
// a sale session nobody watches. For the headless day and the restart tests, in the test
// process and in the child that is killed.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "salecore/Caixa.h"
#include "salecore/CaixaMovimentosVenda.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/FechamentoVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "salecore/ServicosDominio.h"
#include "salecore/SessaoVenda.h"
#include "salecore/VisaoCupom.h"
#include "tests/salecore/VisaoSemTela.h"

namespace semtela {

// The demo's supervisor (access code "011234"), its shop's cash account and its products.
inline constexpr int kSupervisor = 1;
inline constexpr int kContaCaixa = 1;
inline const QString kArroz = QStringLiteral("7896000000019");  // 24,90
inline const QString kFeijao = QStringLiteral("7896000000026"); // 8,49
inline const QString kCafe = QStringLiteral("7896000000033");   // 17,99
inline const QString kRefri = QStringLiteral("7896000000040");  // 9,99

// The settings of the demo station, its database at `banco` ("embedded:<path>" or
// "<server>:<path>"), its printer writing into `impressora`.
inline QByteArray Ajustes(const QString& prefixoServidor, const QString& banco, const QString& impressora)
{
    QByteArray ini = "[Data Location]\r\nservername=" + prefixoServidor.toUtf8() + "\r\nvendalux=" + banco.toUtf8() +
                     "\r\n";
    if (prefixoServidor != QLatin1String("embedded") && qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
        ini += "[Database]\r\nPassword=" + qgetenv("PDV_DB_PASSWORD") + "\r\n";
    ini += "ModoStandAlone=1\r\n[Estacao]\r\nID=1\r\n[Caixa]\r\nConfigInicialCXRealizada=1\r\n"
           "[Dispositivos]\r\nmodo_operacao_cx=0\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\n"
           "DiretorioImpressaoArquivo=" +
           impressora.toUtf8() + "\r\n[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" +
           impressora.toUtf8() + "\r\n";
    return ini;
}

// What a sale session shows, shown to nobody; the closings ended and failed are counted.
class VisaoRobo : public VisaoSemTela
{
public:
    void VendaConcluida() override
    {
        VisaoSemTela::VendaConcluida();
        ++concluidas;
    }
    void FechamentoFalhou(bool novaVenda) override
    {
        VisaoSemTela::FechamentoFalhou(novaVenda);
        ++falhas;
    }

    int concluidas = 0;
    int falhas = 0;
};

// The station's globals as the start-up makes them from the settings in the program folder
// (PDV_HOME); the supervisor logged in and the till module loaded. Freed in reverse order,
// the settings kept (the program frees them last).
class Estacao
{
public:
    Estacao()
    {
        data::CarregarLocalizacaoDados();
        data::CreateLocalConfig();
        data::CreateConnection();
        if (!data::OpenConnection())
            throw core::EOperacaoInvalida(QStringLiteral("sem conexão com o banco da estação"));
        data::CreateConsultaFactory();
        data::CreateEmpresas();
        data::CreateConfig();
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        if (!usuarios->Localizar(core::Variant(kSupervisor)))
            throw core::EOperacaoInvalida(QStringLiteral("supervisor da demonstração ausente"));
        salecore::CreateCaixa();
    }
    ~Estacao()
    {
        salecore::FreeCaixa();
        data::FreeUsuarios();
        data::FreeConfig();
        data::FreeEmpresas();
        data::FreeConsultaFactory();
        data::FreeConnection();
    }
    Estacao(const Estacao&) = delete;
    Estacao& operator=(const Estacao&) = delete;

    // The sale session as the screen would make it over this station's till, watched by `visao`.
    std::unique_ptr<salecore::TSessaoVenda> NovaSessao(VisaoRobo& visao)
    {
        auto sessao = std::make_unique<salecore::TSessaoVenda>(
            salecore::ConfiguracaoVendaEstacao(), salecore::TVisoesSessaoVenda{nullptr, nullptr, visao, visao, visao},
            std::make_shared<commerce::TProdutosHack>(), &m_movimentos);
        sessao->Fechamento().SetPausaFinal(0);
        return sessao;
    }

private:
    salecore::TCaixaMovimentosVenda m_movimentos;
};

} // namespace semtela
