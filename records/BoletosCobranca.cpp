/*
 * Collects receivable titles into one platform::TBoleto, m_boleto, and outputs that collection on
 * the printer, as PDF or HTML, or by e-mail. Slips enter through AdicionarTitulo, called directly
 * or through the sale and order loaders, which gather ids and pass them to AdicionarTitulos.
 * ImprimirBoletos then checks layout, printer and logo and hands over to Enviar, which reads
 * m_boleto without emptying it, so a second call outputs the same slips again. The beneficiary,
 * the bank and m_codBanco exist once for the whole collection and are rewritten by each slip
 * added.
 */
#include "records/BoletosCobranca.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>

#include "commerce/Clientes.h"
#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "core/VXExceptions.h"
#include "core/Validadores.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/NFCeConfig.h"
#include "platform/BoletoImpressora.h"
#include "core/ZvFunc.h"
#include "platform/DataSet.h"
#include "records/AgentesCobranca.h"
#include "records/ContasReceber.h"

namespace records {

using core::Variant;

namespace {

const QString kCaptionErro = QStringLiteral("Imprimir Boleto");

QString CpfCnpj(const QString& numero)
{
    // The length is judged on the digits alone, so a number stored with punctuation takes the same
    // path: "123.456.789-01" counts 11 and gets the CPF mask.
    const QString digitos = core::zvfunc::DigitsOnly(numero);
    if (digitos.size() == 11)
        return core::FormatMaskText(QStringLiteral("999.999.999-99;0; "), digitos);
    if (digitos.size() == 14)
        return core::FormatMaskText(QStringLiteral("99.999.999/9999-99;0; "), digitos);
    // Any other length, an empty number included, gives an empty text rather than a wrongly masked
    // one.
    return QString();
}

QDate Data(const platform::TField& campo)
{
    // A null column becomes an invalid QDate, which later code can tell from a real date.
    return campo.IsNull() ? QDate() : campo.AsDateTime().date();
}

QString NumeroEndereco(data::TAddrBizObj& registro)
{
    // FindField returns a pointer that is tested here, so a missing NNUMERO column and a null one
    // both end as an empty number. The company and the customers share this path.
    const platform::TField* campo = registro.FindField(QStringLiteral("NNUMERO"));
    return campo && !campo->IsNull() ? campo->AsString().trimmed() : QString();
}

} // namespace

TBoletosCobranca::TBoletosCobranca() : TDataSetBizObj(Tabela())
{
    Init();
}

TBoletosCobranca::TBoletosCobranca(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TBoletosCobranca::~TBoletosCobranca() = default;

data::TTableDef TBoletosCobranca::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("contasreceber"),
            .keyFields = {QStringLiteral("ID")}};
}

void TBoletosCobranca::Init()
{
    // The agents use this object's own database and transaction, so they are read in the same
    // transaction as the titles.
    m_agentes = std::make_unique<TAgentesCobranca>(GetDatabase(), GetTransaction());
    m_pastaSaida = core::ProgramFolder();
    m_pastaLogos = data::LocalConfig()->GetPastaLogosBancos();
    // Only the function is stored here; ImprimirBoletos calls it at each output, so the printer
    // list is the one of that moment.
    ImpressorasInstaladas = [] { return platform::TBoletoImpressora::ImpressorasInstaladas(); };

    const data::TEmailAccount& conta = data::Config().GetContaEmailBoleto();
    m_contaEmail.servidor = conta.GetServidorSmtp();
    m_contaEmail.porta = conta.GetPortaSmtp();
    m_contaEmail.usuario = conta.GetUsuario();
    m_contaEmail.senha = conta.GetSenha();
    // One stored encryption type becomes two flags: 1 sets ssl, 2 sets tls, any other value
    // neither. The two are never set together here.
    m_contaEmail.ssl = conta.GetTipoCriptografia() == 1;
    m_contaEmail.tls = conta.GetTipoCriptografia() == 2;
    m_contaEmail.tentativas = 3;
}

bool TBoletosCobranca::Localizar(const Variant& key)
{
    int id = 0;
    // The query still runs, with a condition that the key column should never meet, so the rows of
    // an earlier search do not stay open as if they were the answer.
    if (!data::ChaveInteira(key, id))
        return OpenWhere(QStringLiteral("id is null"));
    return OpenWhere(QStringLiteral("id = :id and tipo_doc = 'B'"), {{QStringLiteral("id"), Variant(id)}});
}

bool TBoletosCobranca::AbrirTodos(const QString& orderBy, int)
{
    // The order becomes part of the statement's text, where column names cannot be bound as
    // parameters, so it has to be checked before the query is built.
    data::VerificarOrdem(orderBy);
    return OpenWhere(QStringLiteral("tipo_doc = 'B'"), {}, orderBy.trimmed());
}

bool TBoletosCobranca::Existe(const Variant& key)
{
    int id = 0;
    if (!data::ChaveInteira(key, id))
        return false;
    // The kind is not part of this condition: a title of any kind answers true, while Localizar
    // finds only kind "B".
    return ExistsWhere(QStringLiteral("id = :id"), {{QStringLiteral("id"), Variant(id)}});
}

void TBoletosCobranca::AdicionarTitulo(int tituloId)
{
    // The title is read through an object of its own, so adding slips does not move the row that
    // Localizar or AbrirTodos opened on this one.
    TContasReceber titulos(GetDatabase(), GetTransaction());
    if (!titulos.Localizar(tituloId))
        throw core::ERecNotFoundError(QStringLiteral("Boleto não encontrado."));
    // Leaving before the agent and customer are looked up lets a sale with mixed kinds of titles
    // pass, even if its other titles have no agent.
    if (titulos.GetTipoDoc().trimmed() != QLatin1String("B"))
        return;

    // Built aside and added at the end, so a failure leaves the list as it was.
    platform::TBoleto boleto = m_boleto;
    platform::TTituloBoleto titulo;

    // m_agentes is shared by all calls and must stay on this agent's row to the end of the method,
    // since every agente getter below reads the current row.
    if (!m_agentes->Localizar(titulos.GetAgenteCobrancaID()))
        throw core::EArgumentoInvalido(QStringLiteral(
            "Agente de cobrança não cadastrado ou não foi informado corretamente nas configurações do sistema"));
    TAgentesCobranca& agente = *m_agentes;

    boleto.banco = TAgentesCobranca::TipoBanco(agente.GetACodBanco());

    data::TEmpresas& empresa = data::Empresas();
    platform::TCedenteBoleto& cedente = boleto.cedente;
    cedente.nome = empresa.GetNome();
    cedente.cnpjCpf = CpfCnpj(empresa.GetACGC());
    cedente.pessoaJuridica = true;
    // The account and its check digit are joined without a separator: "12345" and "6" give
    // "123456". The fields below keep them apart.
    cedente.codigoCedente = agente.GetConta() + agente.GetDigConta();
    cedente.agencia = agente.GetAgencia();
    cedente.agenciaDigito = agente.GetDigAgencia();
    cedente.conta = agente.GetConta();
    cedente.contaDigito = agente.GetDigConta();
    cedente.convenio = agente.GetConvenio();
    cedente.logradouro = empresa.GetAEndereco();
    cedente.numero = NumeroEndereco(empresa);
    cedente.bairro = empresa.GetABairro();
    cedente.cidade = empresa.GetACidade();
    cedente.uf = empresa.GetAUF();
    cedente.cep = empresa.GetACep();
    cedente.telefone = empresa.GetAFone();

    // The dates are taken from the row's fields, not from getters, so that Data can see whether
    // the column is null.
    platform::TDataSet& linha = titulos.GetDataSet();
    titulo.vencimento = Data(linha.FieldByName(QStringLiteral("DATA_VENCTO")));
    titulo.dataDocumento = Data(linha.FieldByName(QStringLiteral("DATA_EMISSAO")));
    titulo.numeroDocumento = titulos.GetDocumento();
    titulo.especieDoc = agente.GetEspecie();
    titulo.dataProcessamento = QDateTime::currentDateTime();
    titulo.carteira = agente.GetCarteira();
    titulo.aceite = platform::TAceiteBoleto::Nao;

    const int largura = agente.GetQtdeDigNossoNumero();
    if (largura < 1)
        throw core::EValidationError(
            QStringLiteral("A quantidade de dígitos do nosso número não foi informado ou é inválido."));
    // QString::number writes no leading zeros, so the size compared below is that of the bare
    // number: 1234 counts 4.
    const QString nossoNumero = QString::number(titulos.GetNossoNumero());
    // Cut, the number would be another title's slip.
    if (nossoNumero.size() > largura)
        throw core::EValidationError(
            QStringLiteral("O nosso número %1 tem mais dígitos do que os %2 definidos para o agente de cobrança %3.")
                .arg(nossoNumero)
                .arg(largura)
                .arg(agente.GetCodigo()));
    // Blanks fill the right side up to the agent's width: 1234 with width 8 becomes the four
    // digits followed by four blanks.
    titulo.nossoNumero = nossoNumero.leftJustified(largura, u' ');

    int diasAtraso = 0;
    double juros = 0, multa = 0, valorAtualizado = 0;
    // The call fills all four values, but only juros and multa are used here; the amount due is
    // worked out below with the deductions.
    TContasReceber::CalcularJurosMulta(linha, diasAtraso, juros, multa, valorAtualizado);
    // Nominal 100.00 plus interest 1.00 and fine 2.00, less discount 5.00, no abatement and 20.00
    // already paid, gives 78.00. Rounding comes once, after the sum, so the parts do not each add
    // a rounding error.
    titulo.valorDocumento = core::RoundCents(titulos.GetValorNominal() + juros + multa - titulos.GetDesconto() -
                                     titulos.GetVrAbatimento() - titulos.GetValorPago());

    commerce::TClientes clientes(GetDatabase(), GetTransaction());
    if (!clientes.Localizar(titulos.GetClienteID()))
        throw core::ERecNotFoundError(QStringLiteral("Sacado não informado ou é inválido."));
    platform::TSacadoBoleto& sacado = titulo.sacado;
    const QString tipoPessoa = clientes.GetATipo().trimmed();
    sacado.nome = clientes.GetNome();
    // Only "J" takes the company number; every other kind, a blank one included, takes the
    // personal number, although sacado.pessoa below sets "F" apart from the rest.
    sacado.cnpjCpf = CpfCnpj(tipoPessoa == QLatin1String("J") ? clientes.GetACGC() : clientes.GetACPF());
    sacado.logradouro = clientes.GetAEndereco();
    sacado.numero = NumeroEndereco(clientes);
    sacado.bairro = clientes.GetABairro();
    sacado.cidade = clientes.GetACidade();
    sacado.uf = clientes.GetAUF();
    sacado.cep = clientes.GetACep();
    sacado.pessoa = tipoPessoa == QLatin1String("J")   ? platform::TTipoPessoaBoleto::Juridica
                    : tipoPessoa == QLatin1String("F") ? platform::TTipoPessoaBoleto::Fisica
                                                       : platform::TTipoPessoaBoleto::Outra;
    const QString email = clientes.GetAEmail().trimmed();
    // An invalid address is dropped without an error, because printing and files do not need it.
    // Enviar refuses the empty text when the slips go by e-mail.
    sacado.email = core::TValidador::ValidarEmail(email) ? email : QString();
    sacado.telefone = clientes.GetAFone();

    data::TConfig& config = data::Config();
    titulo.localPagamento = agente.GetLocalPagamento();
    // A monthly percentage becomes an amount per day, on the nominal value and a month of 30 days:
    // 1000.00 at 3 gives 30.00 a month and 1.00 a day.
    titulo.valorMoraJuros = core::RoundCents(titulos.GetValorNominal() * config.GetJurosMora() * 0.01 / 30);
    titulo.dataMoraJuros = titulo.vencimento;
    titulo.protestoDiasUteis = agente.GetTipoDiasProtesto() != 0;
    // Both the days and the agent's switch are needed; otherwise the protest date and days keep
    // the defaults of a new title. addDays counts calendar days, so a due date of 10 March with 5
    // days gives 15 March.
    if (agente.GetDiasProtesto() > 0 && agente.GetImprimirMsgProtestoAuto()) {
        titulo.dataProtesto = titulo.vencimento.addDays(agente.GetDiasProtesto());
        titulo.diasProtesto = agente.GetDiasProtesto();
    }
    titulo.percentualMulta = config.GetPercMulta();

    // The protest text comes first, then the three instructions in order; blank ones are skipped
    // so that they leave no empty lines on the slip.
    for (const QString& linhaMensagem : {agente.GetMsgProtesto(), agente.GetMsgInstrucao1(),
                                         agente.GetMsgInstrucao2(), agente.GetMsgInstrucao3()}) {
        if (!linhaMensagem.trimmed().isEmpty())
            titulo.mensagem << linhaMensagem.trimmed();
    }
    const Variant vendaId = titulos.GetVendaID();
    // A title that came from no sale has no invoice to refer to, and a null document number adds
    // no line either.
    if (!vendaId.isNull()) {
        const Variant documento =
            data::ValorEscalar(GetDatabase(), GetTransaction(), QStringLiteral("select documento from notas where id = :id"),
                               {{QStringLiteral("id"), vendaId}});
        if (!documento.isNull())
            titulo.mensagem << QStringLiteral("Ref. NF No.: %1 ").arg(documento.toString());
    }
    titulo.instrucao1 = agente.GetCodInstrCob1();
    titulo.instrucao2 = agente.GetCodInstrCob2();

    // The steps that can refuse the title lie above; from here the finished copy replaces the
    // collection.
    boleto.titulos.push_back(std::move(titulo));
    m_boleto = std::move(boleto);
    // Trimmed because ImprimirBoletos makes the logo's file name from it, where padding would miss
    // the file.
    m_codBanco = agente.GetACodBanco().trimmed();
}

void TBoletosCobranca::AdicionarTitulos(const QList<int>& ids)
{
    // AdicionarTitulo only undoes its own title. Without this copy, a failure on the third id
    // would leave the first two slips in the collection, and a second try would add them twice.
    const platform::TBoleto antes = m_boleto;
    const QString bancoAntes = m_codBanco;
    try {
        for (const int id : ids)
            AdicionarTitulo(id);
    } catch (...) {
        m_boleto = antes;
        m_codBanco = bancoAntes;
        // The original exception goes on to the caller, with its type and message intact.
        throw;
    }
}

namespace {

// The ids are copied out before any slip is built, so the loop over this dataset is finished when
// AdicionarTitulo starts its own queries. It leaves the dataset at its end.
QList<int> Ids(TContasReceber& titulos)
{
    QList<int> ids;
    for (titulos.First(); !titulos.GetEof(); titulos.Next())
        ids << titulos.GetID();
    return ids;
}

} // namespace

void TBoletosCobranca::AdicionarTitulosDaVenda(int vendaId)
{
    TContasReceber titulos(GetDatabase(), GetTransaction());
    // Titles of every kind count as found: a sale whose titles are all of other kinds raises
    // nothing and adds no slip.
    if (!titulos.LocalizarPorVenda(vendaId, QStringLiteral("id")))
        throw core::EArgumentoInvalido(QStringLiteral("Documento fiscal não localizado ou é inválido"));
    AdicionarTitulos(Ids(titulos));
}

void TBoletosCobranca::AdicionarTitulosDoPedido(int pedidoId)
{
    TContasReceber titulos(GetDatabase(), GetTransaction());
    if (!titulos.LocalizarPorPedido(pedidoId))
        throw core::EArgumentoInvalido(QStringLiteral("Pedido não localizado ou é inválido"));
    AdicionarTitulos(Ids(titulos));
}

TResultadoBoletos TBoletosCobranca::ImprimirBoletos(int modo)
{
    const std::shared_ptr<data::TLocalConfig> estacao = data::LocalConfig();
    const QString arquivoLayout = estacao->GetArquivoBoletoFastReport();
    // isFile also turns down a path that names a folder.
    if (arquivoLayout.trimmed().isEmpty() || !QFileInfo(arquivoLayout).isFile())
        throw core::EValidationError(QStringLiteral("Arquivo (%1) para impressão do boleto não localizado\n"
                                                    "Verifique e tente novamente")
                                         .arg(arquivoLayout));
    // The printer is required in every mode, so even PDF, HTML and e-mail raise here on a station
    // without a valid slip printer.
    const QString impressora = estacao->ImpressoraBloquetos().GetNomeImpPadrao();
    if (impressora.trimmed().isEmpty() || !ImpressorasInstaladas().contains(impressora))
        throw core::vx::EVXPrintError(
            QStringLiteral("Atenção! A impressora p/ impressão de boletos não está definida ou é inválida"));

    TResultadoBoletos resultado;
    // Stays empty when the logo is missing and the operator goes on, which tells the output to
    // work without a logo folder.
    QString pastaLogos;
    // Bank code "001" looks for "001.bmp". Only the bank of the last slip added is checked.
    const QString logo = QDir(m_pastaLogos).filePath(m_codBanco + QStringLiteral(".bmp"));
    if (QFileInfo(logo).isFile()) {
        pastaLogos = m_pastaLogos;
    } else if (!core::MensagensOperador().Perguntar(
                   QStringLiteral("Atenção! O logotipo (%1) correspondente ao banco (%2) não foi "
                                  "localizado, deseja continuar mesmo assim?")
                       .arg(logo, m_codBanco),
                   QStringLiteral("Imprimir boleto"))) {
        resultado.situacao = TResultadoBoletos::TSituacao::Cancelado;
        resultado.mensagem = QStringLiteral("Impressão dos boletos cancelada: logotipo (%1) do banco (%2) não "
                                            "localizado")
                                 .arg(logo, m_codBanco);
        return resultado;
    }

    try {
        Enviar(arquivoLayout, impressora, pastaLogos, resultado, modo);
    } catch (const std::exception& e) {
        const QString mensagem = QString::fromUtf8(e.what());
        resultado.situacao = TResultadoBoletos::TSituacao::Falhou;
        resultado.mensagem = mensagem;
        // Enviar writes into this result by reference, so the file is cleared to keep a failed
        // output from naming one.
        resultado.arquivo.clear();
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro,
                                          QStringLiteral("Erro ao imprimir os boletos: %1").arg(mensagem), kCaptionErro);
    }
    return resultado;
}

void TBoletosCobranca::Enviar(const QString& arquivoLayout, const QString& impressora, const QString& pastaLogos,
                              TResultadoBoletos& resultado, int modo)
{
    const std::shared_ptr<data::TLocalConfig> estacao = data::LocalConfig();
    // Every mode passes its output object through here, so a new setting added in this place
    // reaches all of them. The captures are references and hold only during this call.
    const auto preparar = [&](platform::TBoletoImpressora& saida) {
        saida.arquivoLayout = arquivoLayout;
        saida.pastaLogos = pastaLogos;
        saida.nomeImpressora = impressora;
        saida.softwareHouse = estacao->GetSoftwareHouseBoletos();
        saida.preVisualizar = estacao->ImpressoraBloquetos().GetPreVisualizar();
        saida.pastaSaida = m_pastaSaida;
    };
    // Set before the output starts, so it also tells the folder of an output that then failed. A
    // cancelled one does not get here and leaves the earlier value.
    m_pastaLogosUsada = pastaLogos;

    switch (modo) {
    case ModoImprimir: {
        platform::TBoletoImpressora saida(m_boleto);
        preparar(saida);
        saida.Imprimir();
        break;
    }
    case ModoPDF: {
        platform::TBoletoImpressora saida(m_boleto);
        preparar(saida);
        // Only the PDF and HTML modes fill arquivo; after printing or e-mail it stays empty.
        resultado.arquivo = saida.GerarPDF();
        break;
    }
    case ModoHTML: {
        platform::TBoletoImpressora saida(m_boleto);
        preparar(saida);
        resultado.arquivo = saida.GerarHTML();
        break;
    }
    case ModoEmail: {
        // One message per payer, in the order of their first slip.
        std::vector<platform::TBoleto> porSacado;
        // Maps a payer to a position in porSacado. Positions stay valid when push_back moves the
        // vector's elements, which pointers would not.
        std::map<QString, size_t> indice;
        for (const platform::TTituloBoleto& titulo : m_boleto.titulos) {
            // The separator keeps the two parts distinct, so "12" with "3A" does not equal "1"
            // with "23A". The name is needed because CpfCnpj may have left the number empty.
            const QString chave = titulo.sacado.cnpjCpf + u'\x1f' + titulo.sacado.nome;
            auto it = indice.find(chave);
            if (it == indice.end()) {
                // All payers are checked in this loop, before the first message goes out, so a
                // missing address stops the whole run with nothing sent. A failure while sending,
                // further down, leaves the earlier messages sent.
                if (titulo.sacado.email.isEmpty())
                    throw core::EValidationError(
                        QStringLiteral("O sacado %1 não tem um e-mail válido para receber o boleto").arg(titulo.sacado.nome));
                // The copy brings the bank and beneficiary along; only its titles are replaced by
                // this payer's.
                platform::TBoleto boleto = m_boleto;
                boleto.titulos.clear();
                porSacado.push_back(std::move(boleto));
                it = indice.emplace(chave, porSacado.size() - 1).first;
            }
            // Titles of payers A, B, A give two groups: A at position 0 with two slips, B at 1
            // with one.
            porSacado[it->second].titulos.push_back(titulo);
        }
        platform::TEmailSmtp email(m_contaEmail);
        for (const platform::TBoleto& boleto : porSacado) {
            platform::TBoletoImpressora saida(boleto);
            preparar(saida);
            platform::TMensagemEmail mensagem;
            // front() is valid because every group receives a title in the same pass that creates
            // it.
            mensagem.para = QStringList{boleto.titulos.front().sacado.email};
            mensagem.assunto = QStringLiteral("Boleto");
            mensagem.html = true;
            int imagem = 0;
            // HTML calls back with each image and puts the returned text in the page.
            // "cid:img1@boleto" there must match the contentId "img1@boleto" of the attachment, or
            // the mail program cannot join them. The count restarts with each message.
            mensagem.corpo = saida.HTML([&](const QByteArray& png, const QString& nome) {
                const QString id = QStringLiteral("img%1@boleto").arg(++imagem);
                mensagem.anexos.append(platform::TAnexoEmail{.nome = nome.isEmpty() ? id : nome,
                                                             .tipo = QStringLiteral("image/png"),
                                                             .conteudo = png,
                                                             .contentId = id});
                return QStringLiteral("cid:") + id;
            });
            email.Enviar(mensagem);
        }
        break;
    }
    default:
        // Raised inside the try of ImprimirBoletos, so an unknown mode reaches its caller as a
        // Falhou result, not as an exception.
        throw core::EArgumentoInvalido(QStringLiteral("Modo de impressão dos boletos inválido: %1").arg(modo));
    }
}

} // namespace records
