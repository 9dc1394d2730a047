#pragma once
// The company parameters: the TABPARAM row of one company (key ACODEMPRESA), held open for
// the whole run, with the typed getters every subsystem asks, the application settings of
// column app_config (loaded into core::ConfigAplicacao), the NFC-e settings and e-mail
// accounts (data/NFCeConfig.h), the NFC-e controller factory and the product-image services
// factory (data/ServiceFactories.h).
//
// The row. TConfig reads the row of one company, never another company's: by default the
// current company (data::EmpresaAtual(), taken again at each Recarregar, so the companies
// module must be open first), or a company given at construction.
// Boolean columns are one-character flags: a text whose first character is T, t, Y or y
// reads as true, anything else (Null included) as false. A Null column reads as 0 or the
// empty text; a Variant getter returns Null. A getter whose column the table lacks raises
// the platform's "Field '%s' not found"; any getter before the first Recarregar raises
// core::EOperacaoInvalida. When the company has no row every getter reads Null.
//
// Reading is from memory: the row is read by Recarregar; only GetControlarCredito,
// GetMetodoLeiTransp (when the row is not being edited) and the NFC-e controller factory
// re-read it before answering.
//
// Saving a change: Editar (the row goes into edit state; a company without a row gets a new
// one keyed by its code), the setters, then Salvar, which posts the row and writes the
// changed columns only (generic writer: keyed on the old ACODEMPRESA, the old values of the
// changed columns as conditions, UPDATED never written) in the module's transaction. The
// caller commits that transaction. Posting cuts the two QR-code consultation addresses
// (nfce_ws_cons_prod, nfce_ws_cons_hom) at their first "?".
//
// Secrets. TABPARAM keeps in clear the WMS and Ativmob API keys, the e-mail passwords, the
// NFC-e security code and the software house's CSRT. This module never logs the row, the
// application settings' text or their values; an error raised while the row is written has
// every secret value of the row (old and new) replaced by "****" in its message before it
// reaches the caller, so the caller may log it.
//
// Threads: an instance is used by one thread. The global one belongs to the thread that
// created it (the user-interface thread): data::Config() called on any other thread raises
// core::EOperacaoInvalida. A worker thread makes a TConfig of its own on its own connection.
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "core/Variant.h"
#include "data/BizObj.h"
#include "platform/IBQuery.h"

// The NFC-e controller belongs to the fiscal library above this one: only its handle here.
namespace nfe {
class INFeControlador;
using INFeControladorPtr = std::shared_ptr<INFeControlador>;
} // namespace nfe

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace data {

class TEmailAccount;
class TNFCeConfig;

class TConfig : public TBizObj
{
public:
    // On the global connection's database and default transaction, for the company whose
    // code is given (CADEMP.ACODEMP), or, with an empty code, for the current company.
    // Nothing is read until Recarregar.
    explicit TConfig(const QString& codEmpresa = QString());
    // On the given database and transaction (a session's; the caller keeps them alive).
    TConfig(const QString& codEmpresa, platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TConfig() override;

    // The company whose row was read last (empty before the first Recarregar).
    const QString& GetCodEmpresa() const { return m_codEmpresa; }
    // True when the instance follows the current company.
    bool SegueEmpresaAtual() const { return m_codFixo.isEmpty(); }

    // (Re)reads the company's row, dropping a pending edit. Following the current company,
    // data::EmpresaAtual() names the row: it raises core::EOperacaoInvalida while the
    // companies module is not open, and with no company at all no row is read. Then:
    //  - when the table has app_config: replaces the application settings (core::ConfigAplicacao)
    //    with the name=value pairs of its text, separated by ";" (blanks around names and values
    //    ignored, items without a name skipped). Keys the text no longer holds are removed;
    //    a blank or Null text leaves the settings empty.
    //  - when the table has api_key_wms: replaces the process-wide product-image services
    //    factory with one built from end_point_wms and api_key_wms, or releases it when this
    //    build has no image services (data/ServiceFactories.h).
    void Recarregar();
    bool Carregado() const;
    // True when the company has its row.
    bool TemRegistro() const;

    // ---- saving -----------------------------------------------------------------------------

    void Editar();
    bool Editando() const;
    // Posts the row and writes it (see above); raises the database's error (with secrets
    // masked) and keeps the change pending for another Salvar or a Cancelar.
    void Salvar();
    // Drops the edit and any change not yet written.
    void Cancelar();
    // The row's data set, for callers that drive it themselves (edit, post, apply): its
    // before-post and update-record handlers are the module's.
    platform::TIBQuery& GetDataSet() { return Tab_Param; }

    // ---- generic column reads (the rules above) ------------------------------------------

    core::Variant GetValor(const QString& coluna) const;
    QString GetTexto(const QString& coluna) const;
    int GetInteiro(const QString& coluna) const;
    double GetReal(const QString& coluna) const;
    bool GetFlag(const QString& coluna) const;

    // ---- sales, prices, products and stock ------------------------------------------------

    double GetMaiorDescGlobal() const;            // NMaiorDescGlobal
    double GetMaiorDescUnit() const;              // NMaiorDescUnit
    bool GetVenderSemEstoque() const;             // lvendersemestoque
    bool GetReferenciaOuCodigo() const;           // LREFERENCIAOUCODIGO
    int GetQtdeDigCodProduto() const;             // QtdeDigCodProduto
    bool GetDigitoVerificador() const;            // LDIGITO_VERIFICADOR
    bool GetPodeCadProdSemNcm() const;            // pode_cad_prod_sem_ncm
    bool GetAuditarAltPrecosProduto() const;      // Auditar_Alt_Precos_Produto
    int GetCbInternoIniCod() const;               // cb_interno_ini_cod; -1 reads as 2
    int GetCbInternoTamCod() const;               // cb_interno_tam_cod; -1 reads as 4
    int GetTabelaPrecoCupom() const;              // tabela_preco_cupom
    QString GetMetodoArred() const;               // metodo_arred
    bool GetPermiteFzPreVendas() const;           // permite_fz_pre_vendas
    bool GetPermiteFzDav() const;                 // permite_fz_dav
    bool GetPermiteEmissaoRomaneio() const;       // permite_emissao_romaneio
    bool GetExibirPrecosAB() const;               // exibir_precos_ab
    bool GetExibirPrecosAtacado() const;          // exibir_precos_atacado
    bool GetDestacarEstoqueNaPesquisa() const;    // always true
    core::Variant GetCategoriaIdVendas() const;   // categoria_id_vendas
    bool GetExigirVendedorCxStandAlone() const;   // exigir_vendedor_cx_stand_alone
    bool GetInfEndEntgCupom() const;              // inf_end_entg_cupom
    bool GetImprimirComprovanteEntrega() const;   // imprimir_comprovante_entrega
    // emi_cf_dir_se_todos_it_estf, or installation code 6.
    bool GetEmiCfDirSeTodosItEstf() const;
    bool GetPermFecharCxComCfePend() const;       // perm_fechar_cx_com_cfe_pend
    // robo_emi_cf_cx_ativo; the station setting robo.ativo (default true) instead when the
    // station setting Miscelaneas.UsarConfigRoboEmiCFCxLocal (default false) is on.
    bool GetRoboEmiCfCxAtivo() const;
    bool GetRegistrarSaidaTroco() const;          // always false
    // ALinhaCom1..ALinhaCom8 for index 0..7; another index gives "".
    QString GetLinhaCom(int index) const;
    void SetTemaSistema(int value);               // tema_sistema

    // ---- receivables, credit, payments ---------------------------------------------------

    double GetJurosMora() const;                  // NJurosMora
    double GetPercMulta() const;                  // NPercMulta
    int GetDiasAtrasoContas() const;              // dias_atraso_contas
    bool GetBloquearContaAutoNDiasAtraso() const; // BloquearContaAutoNDiasAtraso
    // controlar_credito; re-reads the row first unless it is being edited.
    bool GetControlarCredito();
    core::Variant GetBxContaId() const;           // Bx_Conta_ID
    bool GetGerarCrAdmCartao() const;             // gerar_cr_adm_cartao
    bool GetTefHabilitado() const;                // tef_habilitado
    bool GetPermAdiantRecTitulos() const;         // perm_adiant_rec_titulos
    double GetDescMaxRecbtoTitulos() const;       // desc_max_recbto_titulos
    int GetAgenteCobrancaEmissaoBoleto() const;   // agente_cobranca_emissao_boleto
    // ASituacao1..ASituacao5 for index 1..5; another index gives "".
    QString GetSituacao(int index) const;

    // ---- commissions ---------------------------------------------------------------------

    // registrar_comissoes or GERAR_COMISS_SOB_CLASSE_PROD.
    bool GetRegistrarComissoes() const;
    bool GetGerarComissSobClasseProd() const;     // GERAR_COMISS_SOB_CLASSE_PROD
    double GetComissaoPrazo() const;              // NCOMISSPZO
    double GetComissaoVista() const;              // NCOMISSVST
    bool GetUsarFaturaComissoes() const;          // usar_fatura_comissoes

    // ---- fiscal documents and taxes ------------------------------------------------------

    int GetTnOutras() const;                      // TN_OUTRAS
    int GetAmbiente() const;                      // ambiente
    int GetModoEmissaoNFe() const;                // modo_emissao_nfe; 5 and 6 are contingency
    QString GetUF() const;                        // uf
    // layout_nfe; anything but 5 raises core::EValidationError
    // "Versao de Layout da NF-e não suportada.".
    int GetLayoutNFe() const;
    bool GetGravarXmlWs() const;                  // gravar_xml_ws
    QString GetPastaXmlWs() const;                // pasta_xml_ws
    int GetIntervaloEntreConsultasWS() const;     // IntervaloEntreConsultasWS
    int GetNumMaxTentativasWS() const;            // NumMaxTentativasWS
    double GetAliqCredSN() const;                 // aliq_cred_sn
    double GetFat12Meses() const;                 // fat_12_meses
    double GetLimIsencaoSN() const;               // lim_isencao_sn
    // metodo_lei_transp; re-reads the row first unless it is being edited.
    QString GetMetodoLeiTransp();
    bool GetExigirCpfCnpjNoCf() const;            // exigir_cpf_cnpj_no_cf
    double GetLimiteMinCpfCnpjNoCf() const;       // limite_min_cpf_cnpj_no_cf
    bool GetColocarReferInfAdProd() const;        // colocar_refer_inf_ad_prod
    QString GetCfopVendaConsSt() const;           // cfop_venda_cons_st
    core::Variant GetTabelaIbptId() const;        // tabela_ibpt_id
    void SetTabelaIbptId(const core::Variant& value);
    QString GetVersaoLayoutMfeCfe() const;        // versao_layout_mfe_cfe
    QString GetAssinaturaAC() const;              // assinatura_ac
    double GetAliqBaseIbsUf() const;              // aliq_base_ibs_uf
    double GetAliqBaseIbsMun() const;             // aliq_base_ibs_mun
    double GetAliqBaseCbs() const;                // aliq_base_cbs

    // ---- technical responsible for the fiscal documents -----------------------------------

    QString GetCnpjSoftwareHouse() const;         // cnpj_software_house
    QString GetContatoSoftwareHouse() const;      // contato_software_house
    QString GetEmailSoftwareHouse() const;        // email_software_house
    QString GetFoneSoftwareHouse() const;         // fone_software_house
    QString GetIdCsrtSoftwareHouse() const;       // id_csrt_software_house
    QString GetHashCsrtSoftwareHouse() const;     // hash_csrt_software_house (secret)

    // ---- integrations, reports and installation -----------------------------------------

    QString GetEndPointWms() const;               // end_point_wms
    QString GetApiKeyWms() const;                 // api_key_wms (secret)
    bool GetTemIntegracaoWms() const;             // tem_integracao_wms
    bool GetTemConferenciaMercadoriasWms() const; // tem_conferencia_mercadorias_wms
    bool GetUsaConferenciaMercadoriasWms() const; // both of the above
    bool GetUsaFotosServidorWms() const;          // usa_fotos_servidor_wms
    int GetCodIdentServidorFotos() const;         // cod_ident_servidor_fotos
    QString GetEndPointAtivmob() const;           // end_point_ativmob
    QString GetApiKeyAtivmob() const;             // api_key_ativmob (secret)
    bool GetTemIntegracaoAtivmob() const;         // tem_integracao_ativmob
    bool GetTabEnter() const;                     // LTab_Enter
    bool GetImprimirEmailNosRelatorios() const;   // Imprimir_Email_Nos_Relatorios
    bool GetImprimirCnpjNosRelatorios() const;    // imprimir_cnpj_nos_relatorios
    bool GetImprimirRazSclNosRelatorios() const;  // imprimir_raz_scl_nos_relatorios
    // modelo_service_orcamento; the station setting Miscelaneas.ModeloServiceOrcamento
    // instead when Miscelaneas.UsarModeloServiceOrcamentoLocal (default false) is on.
    void SetModeloServiceOrcamento(int value);
    // modelo_service_os; the station setting Miscelaneas.ModeloServiceOS instead when
    // Miscelaneas.UsarModeloServiceOSLocal (default false) is on.
    void SetModeloServiceOS(int value);
    int GetCodCliente() const;                    // cod_cliente: the installation code
    // This station's sector: "select setor_id from estacoes where id = :id" with the
    // station number, through the global query factory; Null when there is none.
    core::Variant GetSetorEstacao() const;

    // ---- e-mail accounts, NFC-e settings and controller -----------------------------

    TEmailAccount& GetContaEmailGeral() const;    // index 0
    TEmailAccount& GetContaEmailNFe() const;      // index 1
    TEmailAccount& GetContaEmailBoleto() const;   // index 2
    TNFCeConfig& GetNFCeConfig() const;

    // A new NFC-e controller configured from this row and the station settings:
    //  1. re-reads the row (unless it is being edited);
    //  2. with gravar_xml_ws on, pasta_xml_ws_nfce, trimmed, must name an existing folder,
    //     else core::EValidationError "A pasta de armazenamento dos XMLs de comunicação da
    //     NFC-e com a SEFAZ é inválida. Verifique nas configurações e tente novamente";
    //  3. creates it (NovoControladorNFCe) with nfce_ambiente, NFe.pasta_schemas, the
    //     state (AUF) of the global companies module's current company (empty when that
    //     module is not open: the controller refuses it), nfce_uf_sefaz, NFe.num_serie_cert, the certificate store flag,
    //     nfce_id_token, nfce_csc, nfce_ws_cons_prod (environment 1) or nfce_ws_cons_hom,
    //     and nfce_ws_cons_qrcode_chave; raises EServicoIndisponivel while this build has no
    //     NFC-e controller, and whatever the controller's constructor raises;
    //  4. sets its file saving to gravar_xml_ws and its folder to pasta_xml_ws_nfce.
    // Each call gives a new controller; the caller holds the only reference.
    nfe::INFeControladorPtr CriarControladorNFCe();
    // Re-reads the row, then CriarControladorNFCe.
    nfe::INFeControladorPtr GetControladorNFCe();

    // ---- secrets -------------------------------------------------------------------------

    // The columns whose values are secrets (lower case).
    static const QStringList& ColunasSecretas();
    // The text with every secret value of the row (as read and as being edited) replaced by
    // "****"; for messages about this row that are to be logged or shown.
    QString OcultarSegredos(const QString& text) const;

private:
    void Init();
    platform::TField& Campo(const QString& coluna) const;
    void RelerSeNaoEditando();
    void AplicarConfigAplicacao();
    void AtualizarServicosImagens();
    void Tab_ParamBeforePost();
    void Tab_ParamUpdateRecord(platform::TUpdateKind kind, platform::TUpdateAction& action);
    // Keeps cod_cliente as the row holds it now, for readers on other threads.
    void PublicarCodCliente();
    friend TConfig& CreateConfig(const QString& codEmpresa);

    QString m_codFixo;    // empty: the current company
    QString m_codEmpresa; // the company of the row read last
    // Mutable: the const getters read the data set's current row.
    mutable platform::TIBQuery Tab_Param;
    std::unique_ptr<TEmailAccount> m_contas[3];
    std::unique_ptr<TNFCeConfig> m_nfceConfig;
    // cod_cliente as last read or saved (kCodClienteDesconhecido before that); shared with
    // the station settings' question, which any thread may ask.
    std::shared_ptr<std::atomic<int>> m_codClientePublicado;
};

// ---- the process-wide company parameters -------------------------------------------------

// Start-up (after the connection and the companies module, CreateEmpresas): creates the
// global instance, following the current company (or for the company given), and reads its
// row (Recarregar); the station settings' installation code question
// (TLocalConfig::GetImprimirCupomCaixa) is connected to it when the station settings exist.
// That question is answered from cod_cliente as the instance last read the row (Recarregar,
// the re-reads) or saved it (Salvar), so a worker thread may ask it too.
// Replaces an earlier instance. Raises what Recarregar raises (and then keeps no instance).
// The instance belongs to the calling thread (see Threads above).
TConfig& CreateConfig(const QString& codEmpresa = QString());
// Shut-down: stops the background tasks first (core::ShutdownBackgroundTaskRunner), then
// frees the global instance and disconnects the installation code question.
void FreeConfig();
// Raises core::EOperacaoInvalida when CreateConfig has not run, or when called on another
// thread than the one that created the instance.
TConfig& Config();
// Any thread.
bool ConfigCreated();

// ---- cheque situations and title kinds ----------------------------------------------------

// O "Ok", E "Em Carteira", V "Em Advogado", P "Em Protesto", C "Custodiado",
// 1 "Devolvido 1 Vez", 2 "Devolvido 2 Vezes", D "Em Compensacao" (exact comparison); a code
// found in "34567" gives the global parameters' GetSituacao of its position; otherwise "".
QString DescricaoSituacaoCheque(const QString& codigo);
// The 13 entries: "OK", "CARTEIRA", "ADVOGADO", "PROTESTO", "CUSTODIADO", "DEV 1 VEZ",
// "DEV 2 VEZES", "COMPENSACAO", then the names of the user-defined situations 3 to 7.
QStringList ListarSituacoesCheque();
// C "Cheque", D "Duplicata", T "Cartão", B "Boleto", P "Depósito", E "Carteira",
// V "Convênio", L "Vale", O "Outro", F "A Faturar", 0 "Fatura", 1 "DARF", 2 "DAE",
// 3 "DAS", 4 "DAM", H "Contra-Cheque", N "Carnê", X "Pix"; anything else "*ERRO*".
QString DescricaoTipoTitulo(const QString& codigo);

} // namespace data
