/*
 * Stores a sale as a fiscal document: header, lines with their taxes, number and totals.
 * GravarDocumento writes the header first, because the lines need the id, model and state it
 * settles, then each line that was not cancelled. NumerarDocumento and CompletarDocumento work on
 * that stored document afterwards, the latter spreading the sale's discount and surcharge over the
 * lines. Products, NCM data and rates are kept in the object to spare repeated reads, while the
 * default sale type is shared by the whole process under a mutex. Static helpers give the IBS/CBS
 * rules to the later issue of a picking list as well.
 */
#include "salecore/DocumentoVenda.h"

#include <QDate>
#include <QStringList>
#include <cmath>
#include <mutex>

#include "commerce/BaseProdutos.h"
#include "commerce/DocFiscal.h"
#include "commerce/Entregadores.h"
#include "commerce/Mecanicos.h"
#include "commerce/NCM.h"
#include "commerce/Vendedores.h"
#include "core/Bundle.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "core/Rounding.h"
#include "core/Validadores.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/NFCeConfig.h"
#include "data/Sequencias.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "nfe/Notas.h"
#include "platform/DataSet.h"
#include "platform/LoteEscrita.h"
#include "nfe_xml/TabelasDfe.h"
#include "records/CodigoPagamento.h"
#include "records/Notas_Items.h"
#include "records/Pedidos.h"
#include "records/TiposNota.h"
#include "salecore/ANP.h"
#include "salecore/ContextoVenda.h"
#include "salecore/VerificacoesVenda.h"

namespace salecore {

using core::Variant;

namespace {

// The situation part of an item's CST (the origin digit goes before it).
QString Cst(nfe_xml::TCSTIcms cst)
{
    return nfe_xml::CSTIcmsParaTexto(cst);
}

core::ILoggerPtr Log()
{
    return core::Logger();
}

// Cut to the cent tolerating a ten-thousandth of it, as the item taxes are.
double TruncarCentavos(double valor)
{
    // The tolerance saves amounts whose binary form falls just under a cent: 1.15 is held as
    // 1.1499..., gives 114.9999... cents and would be cut to 1.14, but with 0.0001 added it stays
    // 1.15. A real fraction is still dropped: 1.159 becomes 1.15.
    return static_cast<double>(std::trunc(static_cast<long double>(valor) / 0.01L + 0.0001L) * 0.01L);
}

// Rounds where TruncarCentavos cuts: 1.159 gives 1.16 here and 1.15 there. IBS, CBS and the
// alternative ISS use this one; ICMS, FCP, PIS and COFINS are cut. Swapping them shifts taxes by a
// cent.
double ArredondarCentavos(double valor)
{
    return static_cast<double>(core::RoundABNT(valor, 2));
}

// Empty text is stored as Null.
Variant TextoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? Variant::null() : Variant(texto);
}

// A Null column counts as zero, so it adds nothing to a base or a rate.
double NumeroDoCampo(const platform::TField& campo)
{
    return campo.IsNull() ? 0.0 : campo.AsFloat();
}

// NOTAS.AOBSERVACAO's size.
constexpr int kTamanhoObservacao = 2000;

// The sale document type, kept for the run.
std::mutex g_tipoNotaMutex;
// The optional tells "not read yet" from "read and found Null"; a Null type is therefore kept too
// and not asked for again.
std::optional<Variant> g_tipoNotaVenda;
QDate g_hoje; // null: the system's date


} // namespace

// Holds references to the context and the document store, so both must outlive this object.
// `cheques` may be null, in which case no instalment text is written.
TDocumentoVenda::TDocumentoVenda(TContextoVenda& contexto, nfe::TNotas& documentos, const platform::TDataSet* cheques)
    : m_ctx(contexto), m_documentos(documentos), m_cheques(cheques)
{
}

TDocumentoVenda::~TDocumentoVenda() = default;

// The lock is held during the read, so threads arriving together cause a single read. If that read
// throws, nothing is kept and the next call tries again.
Variant TDocumentoVenda::TipoNotaVendaPadrao()
{
    std::lock_guard<std::mutex> trava(g_tipoNotaMutex);
    if (!g_tipoNotaVenda)
        g_tipoNotaVenda = records::TTiposNota::ObterTipoNotaVenda();
    return *g_tipoNotaVenda;
}

// Makes the next TipoNotaVendaPadrao read the type again; without it a changed default would go
// unnoticed until the process restarts.
void TDocumentoVenda::EsquecerTipoNotaVendaPadrao()
{
    std::lock_guard<std::mutex> trava(g_tipoNotaMutex);
    g_tipoNotaVenda.reset();
}

// Replaces the date EnviarClassesIbsCbs compares with; an invalid QDate brings back the system's
// date.
void TDocumentoVenda::DefinirHoje(const QDate& hoje)
{
    g_hoje = hoje;
}

// The result becomes part of the SQL text, where a parameter cannot stand for a column name, so
// only a known state code gets through: " CE " gives "perc_fcp_ce". Anything else gives an empty
// string, which callers take as "no FCP".
QString TDocumentoVenda::ColunaFcp(const QString& uf)
{
    const QString sigla = uf.trimmed().toLower();
    if (!commerce::TNCM::UFs().contains(sigla.toUpper()))
        return {};
    return QStringLiteral("perc_fcp_") + sigla;
}

// ---- IBS/CBS classes ---------------------------------------------------------------------------

std::pair<QString, QString> TDocumentoVenda::ClassesIbsCbsTipoNota()
{
    // Both texts stay empty when there is no default sale type or its row is not found; that is
    // not treated as an error.
    QString cst;
    QString classe;
    const Variant tipo = TipoNotaVendaPadrao();
    if (!tipo.isNull()) {
        data::IConsultaPtr q = data::Connection().GetLookupSession()->NewConsulta();
        q->SetSQL({QStringLiteral("select tn.cst_ibs_cbs, tn.class_trib_ibs_cbs"), QStringLiteral("from tipos_nota tn"),
                   QStringLiteral("where tn.id = :id")});
        q->ParamByName(QStringLiteral("id")).SetValue(tipo);
        q->Open();
        if (!q->IsEmpty()) {
            cst = q->GetFields()[0].AsString().trimmed();
            classe = q->GetFields()[1].AsString().trimmed();
        }
    }
    return {cst, classe};
}

// Always reads again and replaces what was held, whereas GravarDocumento calls it only when
// nothing is held yet.
void TDocumentoVenda::LerClassesIbsCbs()
{
    m_classesTipoNota = ClassesIbsCbsTipoNota();
}

// The outputs are cleared first, so an NCM that is not found returns two empty texts and not the
// previous line's classes. The query is built once and reused with a new code for each line.
void TDocumentoVenda::LerClassesNcm(const QString& ncm, QString& cst, QString& classe)
{
    cst.clear();
    classe.clear();
    if (!m_consultaClassesNcm) {
        m_consultaClassesNcm = data::Connection().GetLookupSession()->NewConsulta();
        m_consultaClassesNcm->SetSQL({QStringLiteral("select tn.cst_ibs_cbs, tn.class_trib_ibs_cbs"),
                                      QStringLiteral("from tabela_ncm tn"), QStringLiteral("where tn.codigo = :codigo")});
    }
    data::IConsulta* q = m_consultaClassesNcm.get();
    q->Close();
    q->ParamByName(QStringLiteral("codigo")).SetValue(Variant(ncm));
    q->Open();
    if (!q->IsEmpty()) {
        cst = q->GetFields()[0].AsString().trimmed();
        classe = q->GetFields()[1].AsString().trimmed();
    }
}

// Uses the model GravarCabecalho left in m_modelo, so the header must have been written before
// this is asked.
bool TDocumentoVenda::EnviarClassesIbsCbs() const
{
    return EnviarClassesIbsCbs(m_documentos.GetAmbiente(), m_modelo);
}

bool TDocumentoVenda::EnviarClassesIbsCbs(const Variant& ambiente, const QString& modelo)
{
    // The tax-reform tags go out from 2026 on, and in homologation already.
    const QDate hoje = g_hoje.isValid() ? g_hoje : QDate::currentDate();
    // With ambiente 1, 31 December 2025 gives false and 1 January 2026 gives true; with ambiente 2
    // both give true. The NFC-e model and the local setting, which defaults to on, must still
    // agree.
    const bool vigente = hoje.year() > 2025 || ambiente.toInt() == 2;
    return vigente && modelo == core::TModelosDocFiscal::NFCe() &&
           data::LocalConfig()->ReadBool(QStringLiteral("fiscal.enviar_tags_reforma_tributaria"), true);
}

// Only lines with CST "000" are calculated; for others the columns stay as they were, so the CST
// has to be set before the call. A line of 100.00 with ICMS 18.00, PIS 1.65 and COFINS 7.60 has a
// base of 72.75. At rates of 0.1 and 0.9 per cent that gives IBS 0.07 and CBS 0.65.
void TDocumentoVenda::CalcularValoresIbsCbs(records::TNotas_Items& it)
{
    // The base takes off the line's ICMS, PIS, COFINS and FCP, so it runs after them.
    if (it.GetCstIbsCbs() != QStringLiteral("000"))
        return;
    auto v = [&it](const char* coluna) { return NumeroDoCampo(it.FieldByName(QLatin1String(coluna))); };
    // Amounts in cents add up to cents: the binary remainder of the sum is not kept.
    const double base = core::RoundCents(v("VR_LIQ") + v("VR_FRETE") + v("VR_SEGURO") + v("VR_DESPESAS") + v("VR_II") -
                                         v("VR_PIS") - v("VR_COFINS") - v("VR_ICMS") - v("VR_ICMS_UF_DEST") -
                                         v("VR_FCP") - v("VR_FCP_UF_DEST") + v("VR_IS"));
    const double percIbsUf = data::Config().GetAliqBaseIbsUf();
    const double percCbs = data::Config().GetAliqBaseCbs();
    it.SetFieldValue(QStringLiteral("VR_BASE_IBS_CBS"), Variant(base));
    it.SetFieldValue(QStringLiteral("PERC_IBS_UF"), Variant(percIbsUf));
    it.SetFieldValue(QStringLiteral("VR_IBS_UF"), Variant(ArredondarCentavos(percIbsUf * base / 100.0)));
    // The municipal share is stored as explicit zeros, not left Null; the IBS amount is carried
    // wholly by the state columns.
    it.SetFieldValue(QStringLiteral("PERC_IBS_MUN"), Variant(0.0));
    it.SetFieldValue(QStringLiteral("VR_IBS_MUN"), Variant(0.0));
    it.SetFieldValue(QStringLiteral("PERC_CBS"), Variant(percCbs));
    it.SetFieldValue(QStringLiteral("VR_CBS"), Variant(ArredondarCentavos(percCbs * base / 100.0)));
}

// ---- the order -------------------------------------------------------------------------------

records::TBasePedidos* TDocumentoVenda::Pedido()
{
    // Returns null when the sale came from no order, which callers must test. An order that is
    // loaded but not found in the database is an error instead. Once located, the record is kept
    // and not compared with a later pedidoId, so the object stays tied to that order.
    if (!m_ctx.dados.PedidoCarregado())
        return nullptr;
    if (!m_pedido) {
        // Kept in a local until it is located, so a failed search leaves m_pedido empty and not
        // pointing at a record without data.
        auto pedido = std::make_unique<records::TBasePedidos>();
        if (!pedido->Localizar(m_ctx.dados.pedidoId))
            throw core::ERecNotFoundError(records::TBasePedidos::kMsgPedidoNaoEncontrado);
        m_pedido = std::move(pedido);
    }
    return m_pedido.get();
}

// ---- the texts of the header ----------------------------------------------------------------

QString TDocumentoVenda::LinhasComerciais()
{
    Log()->Debug(QStringLiteral("Obtendo informações sobre as linhas comerciais..."));
    QStringList linhas;
    // Eight is also the most the steps below can add: two from the order, one for the courier, one
    // for the seller and four from the configuration. A new source placed before the configured
    // lines would push the last of those out.
    auto adicionar = [&linhas](const QString& linha) {
        if (linhas.size() < 8)
            linhas << linha.trimmed();
    };
    records::TBasePedidos* pedido = Pedido();
    if (pedido) {
        const Variant obs = pedido->GetObservacao();
        if (!obs.isNull())
            adicionar(obs.toString());
        QString sigla;
        pedido->GetSiglaTipo(sigla);
        // The order's number is padded to ten digits after its type's prefix: 123 becomes
        // "0000000123".
        adicionar(core::Format(QStringLiteral("%s%.10d"), sigla, pedido->GetNumero()));
    }
    if (m_ctx.dados.delivery) {
        commerce::TEntregadores entregadores;
        // A courier who is not found still gets a line, with the name blank; a seller who is not
        // found gets none.
        const QString nome = entregadores.Localizar(m_ctx.dados.codEntregador) ? entregadores.GetNome() : QString();
        adicionar(core::Format(QStringLiteral("ENTREGADOR: %s"), nome));
    }
    QString linhaVendedor;
    if (!m_ctx.dados.vendedorId.isNull() && !m_ctx.dados.vendedorId.isEmpty()) {
        commerce::TVendedores vendedores;
        if (vendedores.Localizar(m_ctx.dados.vendedorId))
            linhaVendedor = QStringLiteral("VEND: ") + vendedores.GetNome();
    }
    // The price table is added only to an existing seller line and only for this one customer
    // setting. Without an order the text ends in an empty "TP=".
    if (!linhaVendedor.isEmpty() && data::Config().GetCodCliente() == data::ciTabelaPrecoDoVendedor)
        linhaVendedor += core::Format(QStringLiteral(" TP=%s"), pedido ? pedido->GetCodTabelaPreco() : QString());
    if (!linhaVendedor.isEmpty())
        adicionar(linhaVendedor);
    for (int i = 0; i < 4; ++i) {
        const QString linha = data::Config().GetLinhaCom(i);
        if (!linha.trimmed().isEmpty())
            adicionar(linha);
    }
    Log()->Debug(QStringLiteral("Informações sobre as linhas comerciais obtidas com sucesso"));
    return linhas.join(QStringLiteral("\r\n"));
}

QString TDocumentoVenda::DescricaoParcelamento()
{
    // Any line of type 1 or 2 suppresses the instalment text for the whole document. After that an
    // order with a customer and a non-empty cheque list are both required; otherwise the result is
    // empty.
    const commerce::TDFItems& itens = m_ctx.venda.Itens();
    for (int i = 0; i < itens.Count(); ++i) {
        const uint8_t tipo = itens.GetItem(i)->GetTipoProduto();
        if (tipo == 1 || tipo == 2)
            return {};
    }
    Log()->Debug(QStringLiteral("Obtendo descricao do parcelamento"));
    records::TBasePedidos* pedido = Pedido();
    if (!pedido || pedido->GetClienteID().isNull()) {
        Log()->Debug(QStringLiteral("Pedido não existente ou sem cliente informado"));
        return {};
    }
    if (!m_cheques || m_cheques->IsEmpty())
        return {};
    Log()->Debug(QStringLiteral("Clonando o dataset cheques"));
    // Read by record number, so the screen's list keeps its position.
    const platform::TDataSet& cheques = *m_cheques;
    // The column positions are looked up once, because RecordValue takes a position and the loop
    // reads three columns per cheque.
    const int colDocumento = cheques.FieldByName(QStringLiteral("documento")).Index();
    const int colData = cheques.FieldByName(QStringLiteral("Data")).Index();
    const int colValor = cheques.FieldByName(QStringLiteral("Valor")).Index();
    Log()->Debug(QStringLiteral("Cheques clonados, iniciando a string do parcelamento"));
    // Fixed columns of 20, 10 and 12 characters, 44 with the two spaces. The precision cuts longer
    // texts, so a long document number cannot push the due date and amount out of line.
    const QString formato = QStringLiteral("%-20.20s %-10.10s %12.12s");
    QStringList linhas;
    linhas << QString() << QStringLiteral("Fatura / Duplicata")
           << core::Format(formato, QStringLiteral("No Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor"));
    const bool valeCredito =
        records::TCodigoPagamento::DeTexto(pedido->GetFormaPgto()) == records::TCodigoPagamento::kValeCredito;
    // Record numbers run from 1 to RecordCount, unlike the sale's items, which are indexed from 0.
    for (int rec = 1; rec <= cheques.RecordCount(); ++rec) {
        if (valeCredito) {
            Log()->Debug(QStringLiteral("Forma de pagamento nao gera credito \"VALE CREDITO\""));
            continue;
        }
        const Variant data = cheques.RecordValue(rec, colData);
        // A cheque without a due date keeps its row, with the date column blank.
        const QString vencimento = data.isNull() || data.isEmpty() ? QString() : core::DateToStr(data.toDateTime());
        const QString valor = core::Format(QStringLiteral("%.2n"), cheques.RecordValue(rec, colValor).toDouble());
        const QString documento = cheques.RecordValue(rec, colDocumento).toString();
        Log()->Debug(core::Format(QStringLiteral("Incluindo parcela na string: ") + formato, documento, vencimento, valor));
        linhas << core::Format(formato, documento, vencimento, valor);
    }
    // The empty last element makes the text end in a line break, since GravarCabecalho joins the
    // commercial lines directly to it.
    linhas << QString();
    const QString texto = linhas.join(QStringLiteral("\r\n"));
    if (texto.trimmed().isEmpty())
        return {};
    Log()->Debug(QStringLiteral("Parcelamento obtido com sucesso"));
    return texto;
}

// ---- stage 1 ---------------------------------------------------------------------------------

void TDocumentoVenda::GravarDocumento()
{
    m_documentos.EsquecerTributos();
    // Read before any line is written, because GravarItem dereferences m_classesTipoNota without
    // testing it.
    if (!m_classesTipoNota)
        LerClassesIbsCbs();
    // The header goes first: it settles dados.notaId, m_modelo and m_uf, which the lines are built
    // from.
    GravarCabecalho();
    GravarItens();
}

void TDocumentoVenda::GravarCabecalho()
{
    TDadosVenda& dados = m_ctx.dados;
    data::TConnection& conexao = data::Connection();
    // An id is drawn only when the sale has none; one already present in the sale's data is used
    // again.
    if (dados.notaId < 1)
        dados.notaId = data::ProximoValorGerador(conexao.GetDatabase(), conexao.GetDefaultTransaction(),
                                                 QStringLiteral("notas_idgen"))
                           .toInt64();
    data::TConfig& config = data::Config();
    const int serie = config.GetNFCeConfig().GetSerie();
    const int ambiente = config.GetNFCeConfig().GetAmbiente();

    nfe::TNotas& n = m_documentos;
    n.Insert();
    n.SetID(static_cast<int>(dados.notaId));
    n.SetDestacarTribIbpt(true);
    n.SetTipo(QStringLiteral("S"));
    n.SetEspecie(QStringLiteral("C"));
    // The species "C" set above stands for an NFC-e. The mode without transmission replaces it
    // with "R", takes series "G" and goes to sector 1001 when picking lists are allowed, otherwise
    // to sector 1. TCupomUltimoDocumento later changes these same fields when it turns such a
    // document into an NFC-e.
    if (dados.modoOperacao == core::moNFCe) {
        n.SetSerie(core::Format(QStringLiteral("%.3d"), serie));
        n.SetModelo(core::TModelosDocFiscal::NFCe());
        n.SetSetorID(Variant(1));
        n.SetAmbiente(Variant(ambiente));
    } else if (dados.modoOperacao == core::moSemTransmissao) {
        n.SetSerie(QStringLiteral("G"));
        n.SetEspecie(QStringLiteral("R"));
        n.SetModelo(core::TModelosDocFiscal::Romaneio());
        n.SetSetorID(Variant(config.GetPermiteEmissaoRomaneio() ? 1001 : 1));
    }
    // Kept for EnviarClassesIbsCbs, which decides from it whether the lines get their classes.
    m_modelo = n.GetModelo();
    dados.modelo = m_modelo;
    n.SetCFOP(QStringLiteral("5102"));

    n.SetAEndereco(TextoOuNulo(dados.enderecoConsumidor));
    n.SetABairro(TextoOuNulo(dados.bairroConsumidor));
    n.SetACidade(TextoOuNulo(dados.cidadeConsumidor));
    n.SetCodMunicipio(TextoOuNulo(dados.codMunicipioConsumidor.trimmed()));
    n.SetNNumero(dados.numeroConsumidor);
    n.SetAFone(TextoOuNulo(dados.foneConsumidor));
    // Without a consumer state the company's own is used. The choice is kept in m_uf, because it
    // later picks the FCP column and fills the state of consumption for ANP products.
    m_uf = dados.ufConsumidor.trimmed();
    if (m_uf.isEmpty())
        m_uf = data::Empresas().GetAUF();
    n.SetAUF(TextoOuNulo(m_uf));
    n.SetACGC(TextoOuNulo(dados.cpfCnpjConsumidor));
    n.SetACGF(TextoOuNulo(dados.cgfConsumidor));
    n.SetTransportadorID(dados.transportadoraId);
    n.SetEndEntregaId(dados.enderecoEntregaId);
    n.SetACodVendedor(dados.vendedorId);
    n.SetACodCorretor(dados.corretorId);
    const std::optional<int> usuario = data::CodigoUsuarioAtual();
    n.SetACodUsuario(usuario ? Variant(*usuario) : Variant::null());
    n.SetSEstacao(Variant(data::LocalConfig()->GetEstacaoID()));
    n.SetDVendaAsDateTime(dados.dataHoraVenda);
    n.SetDEntSaid(Variant(dados.dataHoraVenda));

    records::TBasePedidos* pedido = Pedido();
    if (pedido) {
        // The order's customer replaces the one in the sale's data, and this must happen before
        // SetACodCliente reads it below.
        dados.clienteId = pedido->GetClienteID();
        n.SetPedidoID(Variant(pedido->GetID()));
    } else {
        n.SetPedidoID(Variant::null());
    }
    n.SetACodCliente(dados.clienteId);
    n.SetANomeCliente(dados.nomeConsumidor);

    // An alternative document waits for sending even in the mode without transmission; only an
    // ordinary sale in that mode is stored as pending.
    const bool aEnviar = dados.modoOperacao != core::moSemTransmissao || m_alternativo;
    n.SetAStatus(aEnviar ? core::TStatusDocFiscal::AguardandoEnvio() : core::TStatusDocFiscal::Pendente());
    n.SetFrete(QStringLiteral("9"));
    // The sale's surcharge is stored in the freight column, and CompletarDocumento later spreads
    // it over the lines as freight. An alternative document carries none here.
    n.SetValorFrete(m_alternativo ? 0.0 : static_cast<double>(m_ctx.venda.GetValorAcrescimo()));
    // A company without the other-outputs type stores none rather than a type 0 that does not exist.
    n.SetTipoNotaID(!m_alternativo              ? TipoNotaVendaPadrao()
                    : config.GetTnOutras() > 0 ? Variant(config.GetTnOutras())
                                               : Variant::null());
    n.SetTipoFatura(QStringLiteral("1"));
    n.SetCanCancel(true);
    n.SetIsVenda(!m_alternativo);

    // The totals start at zero and not Null, so the saved header holds numbers before any
    // totalling has run.
    n.SetBaseICMSNormal(0);
    n.SetVrICMSNormal(0);
    n.SetBaseCALC2(0);
    n.SetVrICMS2(0);
    n.SetBaseCALC3(0);
    n.SetVrICMS3(0);
    n.SetBaseICMSSubst(0);
    n.SetBaseISS(0);
    n.SetVrISS(0);
    n.SetBaseIPI(0);
    n.SetValorIPI(0);
    n.SetBaseIsentas(0);
    n.SetOutrasDespesas(0);
    n.SetNTotal(0);
    n.SetNTotDescIt(0);
    n.SetVrServicos(0);
    n.SetValorContabil(0);
    n.SetNValorDesc(0);
    n.SetEmitida(true);

    if (pedido) {
        // An order brings its own presence and intermediary data; a sale without one gets the
        // fixed values below.
        n.SetIndPres(pedido->GetIndPres());
        n.SetIndIntermed(pedido->GetIndIntermed());
        n.SetACodIntermed(pedido->GetACodIntermed());
    } else {
        n.SetIndPres(QStringLiteral("1"));
        n.SetIndIntermed(Variant(QStringLiteral("0")));
        n.SetACodIntermed(Variant::null());
    }
    n.SetFinNfe(QStringLiteral("1"));
    // TeclaFecharSemVenda accepts only "1", so an alternative document cannot be turned into a
    // receipt from the close key.
    n.SetFinCupom(m_alternativo ? QStringLiteral("3") : QStringLiteral("1"));

    // dados.observacoes keeps only the commercial lines, while the stored column has the
    // instalments before them. When the text is too long the cut therefore takes the commercial
    // lines first: of 2100 characters the last 100 are lost.
    dados.observacoes = LinhasComerciais();
    QString observacao = DescricaoParcelamento() + dados.observacoes;
    // A long cheque list must not fail the sale on the column's size: the cheques are
    // stored in their own rows, the text only repeats them.
    if (observacao.size() > kTamanhoObservacao) {
        Log()->Warn(core::Format(QStringLiteral("Observação do documento com %d caracteres cortada em %d"),
                                 static_cast<int>(observacao.size()), kTamanhoObservacao));
        observacao.truncate(kTamanhoObservacao);
    }
    n.SetAObservacao(TextoOuNulo(observacao));
    if (dados.notaManual)
        n.SetFieldValue(QStringLiteral("NUM_NF_MANUAL"), dados.numeroNotaManual);
    n.Save();
}

void TDocumentoVenda::GravarItens()
{
    if (!m_produtos)
        m_produtos = std::make_unique<commerce::TBaseProdutos>();
    const commerce::TDFItems& itens = m_ctx.venda.Itens();
    const QStringList codigos = CodigosEmVigor(itens);
    // Must equal the number of lines the loop below writes, since it sizes the block of ids. If
    // CodigosEmVigor and the GetCancelado test disagreed, lines would get ids outside the reserved
    // block.
    const int gravar = static_cast<int>(codigos.size());
    // With every line cancelled there is nothing to store, and no id is reserved.
    if (gravar == 0)
        return;
    // The lines' products read a block of codes at a time instead of one statement per line.
    const commerce::TPreparacaoCodigos<commerce::TBaseProdutos> preparados(*m_produtos, codigos);
    // The lines' ids drawn together: one statement instead of one per line.
    data::TConnection& conexao = data::Connection();
    const int64_t ultimoId = data::ReservarValoresGerador(conexao.GetDatabase(), conexao.GetDefaultTransaction(),
                                                          QStringLiteral("gen_notas_items_id"), gravar);
    // The day and the setting, read once: a clock reading per line costs a time-zone check.
    const bool classesIbsCbs = !m_alternativo && EnviarClassesIbsCbs();
    // The lines go to the server in a few blocks instead of one statement each.
    platform::TLoteEscrita lote(conexao.GetDefaultTransaction());
    int numero = 0;
    for (int i = 0; i < itens.Count(); ++i) {
        if (itens.GetItem(i)->GetCancelado())
            continue;
        // ReservarValoresGerador returns the last id of the block, so the first is counted back
        // from it: with 110 returned for three lines, they get 108, 109 and 110. `numero` still
        // holds the count of lines already written, hence its increment afterwards.
        const int id = static_cast<int>(ultimoId - gravar + 1 + numero);
        ++numero;
        // Ordinary documents are numbered without gaps: if the second of three lines is cancelled,
        // the third is stored as item 2. An alternative document keeps each line's own Numero()
        // from the sale.
        GravarItem(i, m_alternativo ? itens.GetItem(i)->Numero() : numero, id, classesIbsCbs);
    }
    // Sends what the batch still holds, so the lines are on the server before CompletarDocumento
    // reads the document again.
    lote.Enviar();
}

// Builds one line in a fixed order: product and amounts, ICMS or ISS, ANP data, PIS and COFINS,
// and last IBS/CBS, whose base depends on the earlier taxes. It relies on the header being stored
// and on GravarItens having created m_produtos. An exception leaves the line unsaved and passes to
// the caller.
void TDocumentoVenda::GravarItem(int indice, int numeroItem, int id, bool classesIbsCbs)
{
    commerce::TDFItem& item = *m_ctx.venda.Itens().GetItem(indice);
    commerce::TBaseProdutos& produto = *m_produtos;
    // Also positions m_produtos on the product's row; the costs, NCM, rate and ANP code below are
    // read from that row.
    if (!produto.LocalizarPorCodigo(item.GetCodigo()))
        throw core::ERecNotFoundError(
            core::Format(QStringLiteral("%s não cadastrado(a) (%s)"), QStringLiteral("Produto"), item.GetCodigo()));

    core::IBundlePtr dadosItem = core::TBundle::Create();
    dadosItem->SetText(item.GetDadosItem());
    if (!m_alternativo) {
        // The stored item number is written back into the sale's own item, which ties the two
        // together. An alternative document leaves the sale's item untouched.
        dadosItem->SetInteger(QStringLiteral("IdOriginal"), numeroItem);
        item.SetDadosItem(dadosItem->GetText());
    }

    records::TNotas_Items& it = m_documentos.Items();
    it.Insert();
    it.SetID(id);
    it.SetNotaID(static_cast<int>(m_ctx.dados.notaId));
    it.SetItemID(numeroItem);
    // The link to the order is written only when the item carries its order line. A text that is
    // not a whole number is stored as Null: "12" gives 12, "12a" gives Null.
    if (!m_alternativo && m_ctx.dados.PedidoCarregado() && dadosItem->Contains(QStringLiteral("Item_pedido_id"))) {
        it.SetNumPedCpr(Variant(m_ctx.dados.pedidoId.toString()));
        bool ok = false;
        const int itemPedido = dadosItem->GetString(QStringLiteral("Item_pedido_id")).trimmed().toInt(&ok);
        it.SetNumItPedCpr(ok ? Variant(itemPedido) : Variant::null());
    }

    const double preco = static_cast<double>(item.GetValorUnit());
    const double quantidade = static_cast<double>(item.GetQuant());
    it.SetACodProduto(item.GetDisplayText());
    it.SetNPreco(preco);
    it.SetNQtde(quantidade);
    // The total the sale summed and was paid for, by the company's rounding method.
    const double subtotal = core::RoundCents(static_cast<double>(item.GetValorTotal()));
    it.SetNSubTotal(subtotal);
    it.SetNPercDesc(static_cast<double>(item.GetDesconto()));
    it.SetNValorDesc(static_cast<double>(item.GetValorDesconto()));
    // The discount comes off the total already rounded to cents. This net amount goes into VrLiq,
    // from which the tax bases below are taken.
    const double liquido = subtotal - it.GetNValorDesc();
    it.SetNValorLiquido(liquido);
    it.SetAStatus(core::TStatusDocFiscal::Regular());
    it.SetNFatorRed(1);
    it.SetNPrecoCompra(produto.GetPrecoCompra());
    it.SetNPrecoCusto(produto.GetPrecoCusto());
    it.SetNPrecoContabil(produto.GetPrecoContabil());
    it.SetDescrServico(item.GetDescricao());
    it.SetNPercFrete(0);
    it.SetVrFrete(0);
    it.SetNPercSeguro(0);
    it.SetVrSeguro(0);
    it.SetNPercDespesas(0);
    it.SetVrDespesas(0);
    it.SetNPercISS(0);
    const QString ncm = produto.GetClassFiscal().trimmed();
    it.SetCodNcm(ncm);
    const QString legenda = produto.GetLegendaAliquota().trimmed();
    const int posicao = produto.GetPosicaoAliquota();
    // The rate depends on both the legend and the position, so both form the key, as in "T|3".
    // Lines sharing the pair cause a single GetPercentualAliquota call.
    const QString chaveAliquota = legenda + u'|' + QString::number(posicao);
    auto aliquota = m_percentuaisIcms.constFind(chaveAliquota);
    if (aliquota == m_percentuaisIcms.cend())
        aliquota = m_percentuaisIcms.insert(chaveAliquota, data::GetPercentualAliquota(legenda, posicao));
    const double percIcms = aliquota.value();
    it.SetNPercICMS(percIcms);
    it.SetNPercIPI(0);
    it.SetTributacao(legenda);
    // A first value taken from the legend's first character. The tax branches further down replace
    // it for the legends they know; for an unknown one it is what stays.
    QString cst;
    if (!legenda.isEmpty())
        core::TCST::GetCSTDaTributacao(legenda.at(0), cst);
    it.SetCst(cst);
    it.SetVrBaseIcms(0);
    it.SetVrIcms(0);
    it.SetVrBaseIss(0);
    it.SetVrLiq(liquido);
    // Only a default: legend "F" and then an ANP code replace it below.
    it.SetCfop(QStringLiteral("5102"));
    it.SetMecanicoID(Variant::null());

    if (classesIbsCbs) {
        QString cstIbs = m_classesTipoNota->first;
        QString classeIbs = m_classesTipoNota->second;
        QString cstNcm;
        QString classeNcm;
        LerClassesNcm(ncm, cstNcm, classeNcm);
        // The NCM's pair takes precedence over the sale type's. CST and class are replaced
        // together, even if the NCM's class is empty, so that a class is never combined with a CST
        // from another source.
        if (!cstNcm.isEmpty()) {
            cstIbs = cstNcm;
            classeIbs = classeNcm;
        }
        it.SetCstIbsCbs(cstIbs);
        it.SetClassTribIbsCbs(classeIbs);
    }

    if (dadosItem->Contains(QStringLiteral("Mecanico_ID"))) {
        const QString texto = dadosItem->GetString(QStringLiteral("Mecanico_ID"));
        // A mechanic who is not found does not stop the sale: the line keeps the Null set above
        // and a text that was given is logged. A blank text is passed over silently.
        bool ok = false;
        const int mecanicoId = texto.trimmed().toInt(&ok);
        commerce::TMecanicos mecanicos;
        if (ok && mecanicos.Localizar(Variant(mecanicoId)))
            it.SetMecanicoID(mecanicos.GetCodigo());
        else if (!texto.trimmed().isEmpty())
            Log()->Debug((m_alternativo ? QString() : core::Format(QStringLiteral("[E=%d] "), m_ctx.dados.estagio)) +
                         core::Format(QStringLiteral("Mecanico %s informado na venda, mas não foi localizado no banco "
                                                     "de dados"),
                                      texto));
    }

    // The NCM's tax data; the poverty-fund column is the document state's, checked against
    // the 27 state codes before it reaches the statement.
    const QString colunaFcp = ColunaFcp(m_uf);
    if (colunaFcp.isEmpty())
        Log()->Warn(core::Format(QStringLiteral("UF do documento inválida para o FCP: \"%s\". O FCP não será calculado"),
                                 m_uf));
    // The state's column is part of the SQL text, so another state needs a new query. The kept NCM
    // data is dropped with the old one, because its FCP rates came from the other column.
    if (!m_consultaNcm || m_colunaFcpConsulta != colunaFcp) {
        m_consultaNcm = data::Connection().GetLookupSession()->NewConsulta();
        // Without a valid state a typed Null takes the column's place, so perc_fcp still exists in
        // the result and reads as 0.
        m_consultaNcm->SetSQL(
            {QStringLiteral("select n.codigo_cst_pis, n.codigo_cst_cofins, n.perc_pis, n.perc_cofins, %1 perc_fcp")
                 .arg(colunaFcp.isEmpty() ? QStringLiteral("cast(null as numeric(9,4))") : QStringLiteral("n.") + colunaFcp),
             QStringLiteral("from tabela_ncm n"), QStringLiteral("where n.codigo = :codigo")});
        m_colunaFcpConsulta = colunaFcp;
        m_dadosNcm.clear();
    }
    // By the NCM code of the product row found above: the products of a sale share few codes.
    const platform::TField& campoNcm = produto.FieldByName(QStringLiteral("class_fiscal"));
    const QString codigoNcm = campoNcm.IsNull() ? QString() : campoNcm.AsString();
    auto dadosNcm = m_dadosNcm.constFind(codigoNcm);
    // NCM codes that were not found are kept as well, with `encontrado` false, so a repeated
    // unknown code is not queried again. A product without a code shares the empty key and never
    // reaches the query.
    if (dadosNcm == m_dadosNcm.cend()) {
        TDadosNcm lidos;
        if (!campoNcm.IsNull()) {
            data::IConsulta* ncmQ = m_consultaNcm.get();
            ncmQ->Close();
            ncmQ->ParamByName(QStringLiteral("codigo")).SetValue(Variant(codigoNcm));
            ncmQ->Open();
            lidos.encontrado = !ncmQ->IsEmpty();
            if (lidos.encontrado) {
                lidos.cstPis = ncmQ->FieldByName(QStringLiteral("codigo_cst_pis")).AsString().trimmed();
                lidos.cstCofins = ncmQ->FieldByName(QStringLiteral("codigo_cst_cofins")).AsString().trimmed();
                lidos.percPis = NumeroDoCampo(ncmQ->FieldByName(QStringLiteral("perc_pis")));
                lidos.percCofins = NumeroDoCampo(ncmQ->FieldByName(QStringLiteral("perc_cofins")));
                lidos.percFcp = NumeroDoCampo(ncmQ->FieldByName(QStringLiteral("perc_fcp")));
            }
            ncmQ->Close();
        }
        dadosNcm = m_dadosNcm.insert(codigoNcm, lidos);
    }
    // Refers to the entry inside m_dadosNcm, so nothing may be inserted into or cleared from that
    // map while the rest of this method runs.
    const TDadosNcm& ncmItem = dadosNcm.value();
    const bool temNcm = ncmItem.encontrado;

    const bool temFcp = temNcm && !colunaFcp.isEmpty();
    if (m_alternativo) {
        TributarAlternativo(it, produto, legenda, temFcp ? ncmItem.percFcp : 0.0, temFcp);
    } else if (legenda == QStringLiteral("T")) {
        it.SetCst(QStringLiteral("000"));
        it.SetVrBaseIcms(it.GetVrLiq());
        // Cut, not rounded: 18 per cent of 33.33 is 5.9994 and is stored as 5.99.
        it.SetVrIcms(TruncarCentavos(it.GetNPercICMS() * it.GetVrBaseIcms() / 100.0));
        if (temNcm && !colunaFcp.isEmpty()) {
            const double percFcp = ncmItem.percFcp;
            it.SetPercFcp(percFcp);
            it.SetVrFcp(TruncarCentavos(percFcp * it.GetVrBaseIcms() / 100.0));
        }
    } else if (legenda == QStringLiteral("S")) {
        // Only ordinary documents refuse ISS products; TributarAlternativo accepts the same legend
        // and calculates the tax.
        throw core::EValidationError(
            QStringLiteral("O documento fiscal não dá suporte a produtos com tributação pelo ISS"));
    } else if (legenda == QStringLiteral("F")) {
        // Legends "F", "I" and "N" charge no ICMS here: the net amount goes into the column for
        // other, exempt or untaxed bases, and VrBaseIcms stays at zero.
        it.SetCst(QStringLiteral("060"));
        it.SetCfop(data::Config().GetCfopVendaConsSt());
        it.SetVrBaseOutrasIcms(it.GetVrLiq());
    } else if (legenda == QStringLiteral("I")) {
        it.SetCst(QStringLiteral("040"));
        it.SetVrBaseIsentasIcms(it.GetVrLiq());
    } else if (legenda == QStringLiteral("N")) {
        it.SetCst(QStringLiteral("041"));
        it.SetVrBaseNaoTribIcms(it.GetVrLiq());
    }

    const Variant anp = produto.GetCodANP();
    if (!anp.isNull() && !anp.toString().trimmed().isEmpty()) {
        const QString codigo = anp.toString().trimmed();
        // Runs after the tax branches on purpose: a product with an ANP code ends with this CFOP
        // even when legend "F" has just set the configured one.
        it.SetCfop(QStringLiteral("5656"));
        it.SetCodAnp(Variant(codigo));
    }
    if (!m_alternativo && !anp.isNull() && !anp.toString().trimmed().isEmpty()) {
        const QString codigo = anp.toString().trimmed();
        // An ordinary document needs the ANP code registered with a description, and either one
        // missing stops the sale. An alternative document stores just the code set above.
        TANP anps;
        if (!anps.Localizar(Variant(codigo)))
            throw core::ERecNotFoundError(
                core::Format(QStringLiteral("Código ANP vinculado ao produto não cadastrado! Código: %s"), codigo));
        const QString descricao = anps.Descricao();
        if (descricao.trimmed().isEmpty())
            throw core::ERecNotFoundError(core::Format(QStringLiteral("Descrição do ANP é requerida. Código: %s"), codigo));
        it.SetDescAnp(Variant(descricao));
        it.SetUfConsumo(TextoOuNulo(m_uf));
    }

    it.SetAUnidade(item.GetUnidade());

    // If the NCM is not found, the PIS and COFINS columns are not filled in here.
    if (temNcm) {
        const QString& cstPis = ncmItem.cstPis;
        const QString& cstCofins = ncmItem.cstCofins;
        // CSTs whose base is zero, which makes the tax zero while the rate is still stored. The
        // test searches this text, and an empty CST would be found in any text, hence the isEmpty
        // check before each search; a product with an empty CST keeps the full base.
        const QString semBase = QStringLiteral("07,08,09");
        it.SetCstPis(cstPis);
        it.SetVrBasePis(!cstPis.isEmpty() && semBase.contains(cstPis) ? 0.0 : it.GetVrLiq());
        it.SetPercPis(ncmItem.percPis);
        it.SetVrPis(TruncarCentavos(it.GetPercPis() * it.GetVrBasePis() / 100.0));
        it.SetCstCofins(cstCofins);
        it.SetVrBaseCofins(!cstCofins.isEmpty() && semBase.contains(cstCofins) ? 0.0 : it.GetVrLiq());
        it.SetPercCofins(ncmItem.percCofins);
        it.SetVrCofins(TruncarCentavos(it.GetPercCofins() * it.GetVrBaseCofins() / 100.0));
    }

    // IBS/CBS last, so the base takes off the item's ICMS, PIS, COFINS and FCP just computed.
    CalcularValoresIbsCbs(it);
    // The line goes in once, with what the completion's recomputation and apportionment will
    // find in it, instead of being rewritten by each.
    if (it.GetACodProduto() == produto.GetCodProduto())
        m_documentos.CalcularImpostosLinha(campoNcm.IsNull() ? Variant::null() : Variant(codigoNcm),
                                           produto.GetSituacaoTributaria());
    else
        m_documentos.CalcularImpostosLinha();
    // Cleared only while the document still awaits its totals, the same condition under which
    // CompletarDocumento runs RatearDesconto. A recovered or already totalled document does not
    // have its share reset here.
    if (!m_ctx.dados.recuperando && !m_documentos.GetTotalizado())
        it.SetVrRateioDesc(0);
    it.Save();
}

// Works out ICMS or ISS for an alternative document. Unlike the ordinary branches, which store
// fixed codes starting with "0", it takes the origin digit from the product.
void TDocumentoVenda::TributarAlternativo(records::TNotas_Items& it, commerce::TBaseProdutos& produto,
                                          const QString& legenda, double percFcp, bool temFcp)
{
    const QString situacao = produto.GetSituacaoTributaria();
    const QString origem = situacao.left(1);
    if (legenda == QStringLiteral("T")) {
        // The product's own situation matters only when it is a reduction: with legend "T", "120"
        // stays "120", while "160" becomes "100". The legend decides everything else.
        const QString reducao = Cst(nfe_xml::TCSTIcms::cst20);
        it.SetCst(origem + (situacao.mid(1, 2) == reducao ? reducao : Cst(nfe_xml::TCSTIcms::cst00)));
        it.SetVrBaseIcms(it.GetVrLiq());
        it.SetVrIcms(TruncarCentavos(it.GetNPercICMS() * it.GetVrBaseIcms() / 100.0));
        if (temFcp) {
            it.SetPercFcp(percFcp);
            it.SetVrFcp(TruncarCentavos(percFcp * it.GetVrBaseIcms() / 100.0));
        }
    } else if (legenda == QStringLiteral("S")) {
        it.SetCst(origem + Cst(nfe_xml::TCSTIcms::cst41));
        it.SetVrBaseIss(it.GetVrLiq());
        // The product holds a percentage; the line's column is the factor the document's
        // totalling applies, so both give the same ISS.
        it.SetNPercISS(produto.GetAliquotaISS() / 100.0);
        // A product rate of 5 becomes the factor 0.05, so a line of 80.00 yields 4.00; no further
        // division by 100 belongs here.
        it.SetVrIss(ArredondarCentavos(it.GetVrBaseIss() * it.GetNPercISS()));
    } else if (legenda == QStringLiteral("F")) {
        it.SetCst(origem + Cst(nfe_xml::TCSTIcms::cst60));
        it.SetCfop(data::Config().GetCfopVendaConsSt());
        it.SetVrBaseOutrasIcms(it.GetVrLiq());
    } else if (legenda == QStringLiteral("I")) {
        it.SetCst(origem + Cst(nfe_xml::TCSTIcms::cst40));
        it.SetVrBaseIsentasIcms(it.GetVrLiq());
    } else if (legenda == QStringLiteral("N")) {
        it.SetCst(origem + Cst(nfe_xml::TCSTIcms::cst41));
        it.SetVrBaseNaoTribIcms(it.GetVrLiq());
    }
}

// ---- stage 1, after the payments ---------------------------------------------------------------

void TDocumentoVenda::NumerarDocumento()
{
    // Drawn in every mode, inside the unit of work: a rollback gives the number back.
    const int numero = data::TSequencias::Create()->ProximoNumeroNFCe(data::Config().GetNFCeConfig().GetSerie(), 1);
    nfe::TNotas& n = m_documentos;
    n.Edit();
    // Padded to nine digits, as in the later issue of a picking list. That one draws its number
    // through NumeroNFCeProprio on a separate transaction, where a rollback does not return it.
    n.SetDocumento(core::Format(QStringLiteral("%.9d"), numero));
    n.Save();
}

// Finishes the stored document once its lines exist. Taxes are calculated first, then the discount
// and surcharge are written to the header and spread, and finally the station is pointed at the
// document.
void TDocumentoVenda::CompletarDocumento()
{
    TDadosVenda& dados = m_ctx.dados;
    nfe::TNotas& n = m_documentos;
    n.Save();
    n.CalcularImpostos();
    // Keeps the discount and surcharge from being spread twice: a document already marked as
    // totalled, or a sale being recovered, skips the whole block.
    if (!n.GetTotalizado() && !dados.recuperando) {
        Log()->Debug(core::Format(QStringLiteral("[E=%d] Totalizando o cupom..."), dados.estagio));
        const double desconto = static_cast<double>(m_ctx.venda.GetValorDesconto());
        const double acrescimo = static_cast<double>(m_ctx.venda.GetValorAcrescimo());
        Log()->Debug(core::Format(QStringLiteral("[E=%d] Totalizando o cupom fiscal... Vr Desc = %.2m, Vr Acres = %.2m"),
                                  dados.estagio, desconto, acrescimo));
        // Read again by its id (whatever the store was opened on), with its lines.
        if (!n.Localizar(Variant(static_cast<int>(dados.notaId))))
            throw core::ERecNotFoundError(
                core::Format(QStringLiteral("Documento não localizado: Nota Id: %d"), static_cast<int>(dados.notaId)));
        // The amounts are set after the re-read above, so they go onto the freshly loaded row, and
        // are saved before the spreading, which works from the header's discount and freight. The
        // flag is saved together with them.
        n.Edit();
        n.SetNValorDesc(desconto);
        n.SetValorFrete(acrescimo);
        n.SetTotalizado(true);
        n.Save();
        Log()->Debug(core::Format(QStringLiteral("[E=%d] Rateando desconto subtotal nos itens = %.2n"), dados.estagio,
                                  n.GetNValorDesc()));
        n.RatearDesconto();
        Log()->Debug(core::Format(QStringLiteral("[E=%d] Rateando acrescimo nos itens = %.2n"), dados.estagio,
                                  n.GetValorFrete()));
        n.RatearFrete();
        // Comes after both apportionments, so the summary takes in the shares they left on the
        // lines.
        n.Sumarizar();
        Log()->Debug(core::Format(QStringLiteral("[E=%d] Cupom fiscal totalizado com sucesso"), dados.estagio));
    }
    data::TConnection& conexao = data::Connection();
    // Runs even when the totalling was skipped. It shares the default transaction, so a rollback
    // of the sale also restores the station's previous document.
    data::ExecutarComando(conexao.GetDatabase(), conexao.GetDefaultTransaction(),
                          QStringLiteral("update estacoes set nota_id = :nota_id where id = :id"),
                          {{QStringLiteral("nota_id"), Variant(static_cast<int>(dados.notaId))},
                           {QStringLiteral("id"), Variant(data::LocalConfig()->GetEstacaoID())}});
}

} // namespace salecore
