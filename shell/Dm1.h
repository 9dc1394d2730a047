#pragma once
// The main data module: its creation runs the whole start-up of the station (connection,
// attachment row, clock check, the process-wide business objects, the station binding,
// first use, the operation-mode checks, the inventory task, the sale screen); its
// destruction undoes it. It also holds the values the rest of the program reads.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "core/DateTime.h"
#include "core/MensagensOperador.h"
#include "core/Servicos.h"
#include "core/Variant.h"

namespace data {
class TClientDataSet;
}
namespace commerce {
class TProdutos;
class TVendedores;
class TClientes;
} // namespace commerce
namespace records {
class TFormasPgto;
class TContas;
class TContasReceber;
class TPrazos;
} // namespace records

namespace shell {

class Tdm1;

// The values the start-up sets, read by every later step.
int MonAttachmentId();
void SetMonAttachmentId(int id);
// 3 NFC-e, 0 off-line (emulator); starts at 0.
int ModoOperacao();
void SetModoOperacao(int modo);
core::Variant TipoNotaVendaPadrao();
void SetTipoNotaVendaPadrao(const core::Variant& id);
bool InicializacaoConcluida();
void SetInicializacaoConcluida(bool concluida);

// The caption of every operator message dialog.
inline const QString kTituloAplicacao = QStringLiteral("Vendalux 11.1 - PDV");
// The program's identifier written into its station row (ESTACOES.HASH).
inline const QString kIdentificadorPrograma = QStringLiteral("5D0B7C3E-9A41-4F2B-8E6D-1C7A93F04B25");

// ---- what the start-up asks and tells the operator ----------------------------------------

// The standard box with the error icon and an OK button, through the operator-message sink.
void MostrarCaixaErro(const QString& mensagem, const QString& titulo = QStringLiteral("Erro"));

// The station's clock, compared with the server's at start-up; without one registered, the
// system clock.
using TRelogioEstacao = std::function<core::DateTime()>;
inline constexpr core::TChaveServico<TRelogioEstacao> kRelogioEstacao{"relógio da estação"};
core::DateTime AgoraEstacao();

// The message of the station clock check.
inline const QString kMsgRelogio = QStringLiteral(
    "A data/hora da estação não coincide com a do servidor. Impossível continuar.\r\n"
    "Corrija a data/hora do sistema e tente novamente");

// The data-encryption object of the start-up; it holds nothing the till reads.
class TCriptor
{
};

// ---- the main data module ---------------------------------------------------------------

class Tdm1
{
public:
    // Runs the start-up (dm1Create) with the program's command-line arguments (without the
    // program name). A failure ends it at once: the last-resort handler reports it and
    // InicializacaoConcluida stays false; the module still exists for its destruction.
    explicit Tdm1(QStringList argumentos = {});
    // Runs DataModuleDestroy.
    ~Tdm1();
    Tdm1(const Tdm1&) = delete;
    Tdm1& operator=(const Tdm1&) = delete;

    void dm1Create();
    void DataModuleDestroy();
    // The last-resort exception handler: ERROR log line and the operator message dialog.
    static void ApplicationEvents1Exception(const std::exception& e);

    // The lookup lists of the cheque dialogs.
    data::TClientDataSet& cdsSituacao() const { return *m_cdsSituacao; }
    data::TClientDataSet& cdsTiposDoc() const { return *m_cdsTiposDoc; }

    // The business objects of the start-up; null before they are made and after shut-down.
    records::TFormasPgto* FormasPgto() const { return m_formasPgto.get(); }
    records::TContas* Contas() const { return m_contas.get(); }
    commerce::TProdutos* Produtos() const { return m_produtos.get(); }
    commerce::TVendedores* Vendedores() const { return m_vendedores.get(); }
    commerce::TClientes* Clientes() const { return m_clientes.get(); }
    records::TContasReceber* ContasReceber() const { return m_contasReceber.get(); }
    records::TPrazos* Prazos() const { return m_prazos.get(); }
    TCriptor* Criptor() const { return m_criptor.get(); }

    const QStringList& Argumentos() const { return m_argumentos; }

private:
    void CriarConexao();
    void RegistrarAnexo();
    void VerificarRelogio();
    void ValidarModoOperacao();
    void ValidarModoOperacaoBloco();
    void ConcluirInicializacao();
    void CarregarSituacoes();
    void CarregarTiposDoc();
    void EstamparDesanexo();

    QStringList m_argumentos;
    std::unique_ptr<data::TClientDataSet> m_cdsSituacao;
    std::unique_ptr<data::TClientDataSet> m_cdsTiposDoc;
    std::unique_ptr<records::TFormasPgto> m_formasPgto;
    std::unique_ptr<records::TContas> m_contas;
    std::unique_ptr<commerce::TProdutos> m_produtos;
    std::unique_ptr<commerce::TVendedores> m_vendedores;
    std::unique_ptr<commerce::TClientes> m_clientes;
    std::unique_ptr<records::TContasReceber> m_contasReceber;
    std::unique_ptr<records::TPrazos> m_prazos;
    std::unique_ptr<TCriptor> m_criptor;
    bool m_conexaoCriada = false;
    bool m_anexoRegistrado = false;
};

// The module of this run (null when none).
Tdm1* dm1();

} // namespace shell
