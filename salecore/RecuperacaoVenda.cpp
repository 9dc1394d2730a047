/*
 * Turns the state of a sale in progress into a JSON recovery file and back, so that an interrupted
 * sale can be continued. Writing goes from TDadosRecuperacaoVenda through MontarObjetoRecuperacao
 * to an atomic replacement of the file, either at once with SalvarVenda or on the worker thread of
 * TGravadorRecuperacao, which keeps just the newest pending content. Reading goes through
 * LerArquivoRecuperacao to InterpretarRecuperacao, and content that fails there is renamed aside.
 * RestaurarCheques and MontarParametrosPagamento then rebuild the cheque list and the payment
 * bundles. The JSON keys are the contract between writer and reader.
 */
#include "salecore/RecuperacaoVenda.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "commerce/DocFiscal.h"
#include "core/AppPaths.h"
#include "core/ArquivoPrivado.h"
#include "core/Cp1252.h"
#include "core/DadosPessoais.h"
#include "core/JsonValue.h"
#include "core/Logger.h"
#include "core/VarSerialization.h"
#include "data/Instalacao.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"

namespace salecore {

using core::JsonValue;
using core::Variant;
using records::TCodigoPagamento;

// These identifiers are part of the file format, so after renaming one, files saved with the old
// name are refused. There is no default case; a value outside the enumeration leaves the switch
// and is written as opNenhuma.
QString NomeOperacao(TOperacao operacao)
{
    switch (operacao) {
    case TOperacao::opFechandoCupom:
        return QStringLiteral("opFechandoCupom");
    case TOperacao::opCancelandoCupom:
        return QStringLiteral("opCancelandoCupom");
    case TOperacao::opNenhuma:
        break;
    }
    return QStringLiteral("opNenhuma");
}

// ToJson escapes only '"', '\\' and the control characters, so undoing those gives the
// text back.
QString TextoBruto(const JsonValue& v)
{
    // v must be of kind Text, as the callers check first: the loop drops the first and last
    // characters as quotes, so the number 123 would come back as 2.
    const QString json = v.ToJson();
    QString texto;
    texto.reserve(json.size());
    for (qsizetype i = 1; i + 1 < json.size(); ++i) {
        const QChar c = json[i];
        // A backslash needs a character after it that is not the closing quote; otherwise it is
        // copied as it stands. In the JSON "a\"b" the backslash is skipped and the default case
        // appends the quote, giving a"b.
        if (c != u'\\' || i + 2 >= json.size()) {
            texto += c;
            continue;
        }
        const QChar e = json[++i];
        switch (e.unicode()) {
        case u'b': texto += u'\b'; break;
        case u'f': texto += u'\f'; break;
        case u'n': texto += u'\n'; break;
        case u'r': texto += u'\r'; break;
        case u't': texto += u'\t'; break;
        case u'u':
            texto += QChar(static_cast<char16_t>(json.mid(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
            break;
        default: texto += e; break;
        }
    }
    return texto;
}

QString DecodificarArquivoRecuperacao(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the file an error instead of being held for
    // a next call. The decoding runs when the result is assigned to the QString, so hasError() has
    // to be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (!utf8.hasError())
        return texto;
    // One malformed sequence sends the whole file to Windows-1252, not just the part around it. An
    // ã stored there as the single byte E3 and followed by an ASCII letter is not valid UTF-8,
    // which is how such files are recognised.
    return core::FromCp1252(bytes);
}

namespace {

// Both names go through ProgramFile, so the two paths share a folder; the retiring step is a
// rename, which fails across file systems.
const QString kArquivo = QStringLiteral("venda_bck.dat");
const QString kArquivoRetirado = QStringLiteral("venda_bck_temp.dat");

core::EConvertError Invalido(const QString& detalhe)
{
    return core::EConvertError(QStringLiteral("Arquivo de recuperação da venda inválido: ") + detalhe);
}


// An enumeration stored by its identifier; `nome` gives the identifier of each ordinal.
template <typename E>
E LerEnumeracao(const JsonValue& raiz, const QString& chave, int quantos, QString (*nome)(E), E padrao)
{
    // An absent key gives the default, so a file without it still loads; a key that is present
    // with another kind or an unknown name raises.
    const JsonValue* v = raiz.Member(chave);
    if (!v)
        return padrao;
    if (v->kind() != JsonValue::Kind::Text)
        throw Invalido(QStringLiteral("\"%1\" não é um nome").arg(chave));
    E valor = padrao;
    if (!EnumeracaoPorNome(TextoBruto(*v), quantos, nome, valor))
        throw Invalido(QStringLiteral("\"%1\" tem um valor desconhecido").arg(chave));
    return valor;
}

const JsonValue& Membro(const JsonValue& objeto, const QString& chave)
{
    // The shared null outlives the call, so the reference returned for an absent key stays valid.
    // It also makes absent and null look the same to the readers below; code that must tell them
    // apart asks Member() directly.
    static const JsonValue nulo;
    const JsonValue* v = objeto.Member(chave);
    return v ? *v : nulo;
}

// Absent or null: empty; a text as written; anything else its JSON text.
QString TextoLivre(const JsonValue& o, const QString& chave)
{
    const JsonValue& v = Membro(o, chave);
    if (v.isNull())
        return QString();
    return v.kind() == JsonValue::Kind::Text ? TextoBruto(v) : v.ToJson();
}

int64_t Inteiro(const JsonValue& o, const QString& chave)
{
    return Membro(o, chave).AsInteiro();
}

int Int32(const JsonValue& o, const QString& chave)
{
    // Compared as 64 bits first: 3000000000 raises here, while the bare cast would wrap to
    // -1294967296.
    const int64_t v = Inteiro(o, chave);
    if (v < INT32_MIN || v > INT32_MAX)
        throw Invalido(QStringLiteral("\"%1\" fora do intervalo").arg(chave));
    return static_cast<int>(v);
}

double Numero(const JsonValue& o, const QString& chave)
{
    const double v = Membro(o, chave).AsNumero();
    if (!std::isfinite(v))
        throw Invalido(QStringLiteral("\"%1\" não é um número").arg(chave));
    return v;
}

bool Booleano(const JsonValue& o, const QString& chave)
{
    return Membro(o, chave).AsBooleano();
}

Variant Variante(const JsonValue& o, const QString& chave)
{
    // Variants travel as Base64 text made by VarianteParaTexto. An absent key and a JSON null both
    // give a Null variant, and another kind raises rather than being taken as the value itself.
    const JsonValue& v = Membro(o, chave);
    if (v.isNull())
        return Variant::null();
    if (v.kind() != JsonValue::Kind::Text)
        throw Invalido(QStringLiteral("\"%1\" não é uma variante serializada").arg(chave));
    try {
        return TextoParaVariante(TextoBruto(v));
    } catch (const core::Exception& e) {
        // Raised again with the key, since the decoding error alone would not tell which of the
        // many variants is damaged.
        throw Invalido(QStringLiteral("\"%1\": %2").arg(chave, QString::fromUtf8(e.what())));
    }
}

// A value of a row of the list read without moving its cursor (so the screen's list
// keeps its position and a pending edit stays pending); Null for a field it lacks.
Variant ValorCampo(const platform::TDataSet& ds, int linha, const QString& nome)
{
    const platform::TField* f = ds.FindField(nome);
    return f ? ds.RecordValue(linha, f->Index()) : Variant::null();
}

QString TextoCampo(const platform::TDataSet& ds, int linha, const QString& nome)
{
    return ValorCampo(ds, linha, nome).toString();
}

// Gives a cell as a double for the JSON: a Null or empty cell becomes 0 and a date becomes its day
// number. RestaurarCheques reverses this for Data, where 0 is written back as Null.
double NumeroCampo(const platform::TDataSet& ds, int linha, const QString& nome)
{
    const Variant v = ValorCampo(ds, linha, nome);
    if (v.isNull() || v.isEmpty())
        return 0;
    if (v.type() == core::VarType::Date)
        return v.toDateTime().value();
    return v.toDouble();
}

// Skips a field the list lacks and one that is not of kind Data, such as a calculated or lookup
// field, whose value is not stored. The same row can thus be restored into lists with different
// fields.
void GravarCampo(platform::TDataSet& ds, const QString& nome, const Variant& valor)
{
    platform::TField* f = ds.FindField(nome);
    if (f && f->FieldKind() == platform::TFieldKind::Data)
        f->SetValue(valor);
}

JsonValue ItemJson(const TItemRecuperacao& item)
{
    JsonValue o = JsonValue::Object();
    o.Set(QStringLiteral("id"), item.id);
    o.Set(QStringLiteral("Codigo"), item.codigo);
    o.Set(QStringLiteral("ValorUnit"), item.valorUnit);
    o.Set(QStringLiteral("Quant"), item.quant);
    o.Set(QStringLiteral("Desconto"), item.desconto);
    o.Set(QStringLiteral("Cancelado"), item.cancelado);
    o.Set(QStringLiteral("Isento"), item.isento);
    o.Set(QStringLiteral("DadosBundle"), item.dadosBundle);
    return o;
}

JsonValue ItensJson(const std::vector<TItemRecuperacao>& itens)
{
    JsonValue lista = JsonValue::Array();
    for (const TItemRecuperacao& item : itens)
        lista.Append(ItemJson(item));
    return lista;
}

JsonValue PagamentoJson(const commerce::TItemPgto& p, const TBuscaTransacaoTef& busca)
{
    JsonValue o = JsonValue::Object();
    o.Set(QStringLiteral("Codigo"), TCodigoPagamento::TextoDoNumero(p.Codigo()));
    o.Set(QStringLiteral("Descricao"), p.Descricao());
    o.Set(QStringLiteral("Valor"), static_cast<double>(p.Valor()));
    o.Set(QStringLiteral("QtdeParcelas"), p.QtdeParcelas());
    o.Set(QStringLiteral("TransacaoId"), p.TransacaoId());
    o.Set(QStringLiteral("PosId"), p.PosId());
    o.Set(QStringLiteral("IdPagamento"), p.IdPagamento());
    o.Set(QStringLiteral("DadosPgto"), p.DadosPgto());
    o.Set(QStringLiteral("CodAdmCartao"), p.CodAdmCartao());
    o.Set(QStringLiteral("CodBandeiraCartao"), p.CodBandeiraCartao());
    o.Set(QStringLiteral("ChaveRequisicaoVFPe"), p.ChaveRequisicaoVFPe());
    o.Set(QStringLiteral("TipoCartao"), p.TipoCartao());
    o.Set(QStringLiteral("PrazoPgtoCartao"), p.PrazoPgtoCartao());
    o.Set(QStringLiteral("PercTaxaADMCartao"), p.PercTaxaADMCartao());
    o.Set(QStringLiteral("TipoFinanciamento"), p.TipoFinanciamento());
    // A negative id means no TEF transaction, and the four keys below are then left out.
    // InterpretarRecuperacao does not read them, so their absence or empty text does not affect a
    // restore.
    if (p.TransacaoId() >= 0) {
        // A transaction the service no longer knows is written with empty fields: the
        // save must not fail for a record-only detail.
        tef::ITransacaoPtr t = busca ? busca(p.TransacaoId()) : nullptr;
        o.Set(QStringLiteral("NSU"), t ? t->GetNSU() : QString());
        o.Set(QStringLiteral("NumAut"), t ? t->GetNumeroAutorizacao() : QString());
        o.Set(QStringLiteral("RedeAdq"), t ? t->GetRede() : QString());
        o.Set(QStringLiteral("NomeCartao"), t ? t->GetNomeCartao() : QString());
    }
    o.Set(QStringLiteral("Efetuado"), p.Efetuado());
    return o;
}

JsonValue ChequesJson(platform::TDataSet* cheques)
{
    JsonValue lista = JsonValue::Array();
    // A null or closed list gives an empty array, so the key "cheques" is written even when there
    // are none.
    if (!cheques || !cheques->Active())
        return lista;
    const platform::TDataSet& ds = *cheques;
    const int total = ds.RecordCount();
    // Record numbers start at 1, so the loop includes total. The keys differ from the field names
    // in places, as with Conta_No for conta_no, and the reader looks for the keys.
    for (int n = 1; n <= total; ++n) {
        JsonValue o = JsonValue::Object();
        o.Set(QStringLiteral("Id"), static_cast<int64_t>(NumeroCampo(ds, n, QStringLiteral("Id"))));
        // Ids that may be Null go as serialized variants: NumeroCampo would turn a Null into 0,
        // which the restore could not tell from a stored 0.
        o.Set(QStringLiteral("Cliente_id"), VarianteParaTexto(ValorCampo(ds, n, QStringLiteral("Cliente_id"))));
        o.Set(QStringLiteral("Documento"), TextoCampo(ds, n, QStringLiteral("documento")));
        o.Set(QStringLiteral("Data"), NumeroCampo(ds, n, QStringLiteral("Data")));
        o.Set(QStringLiteral("Tipo"), TextoCampo(ds, n, QStringLiteral("tipo")));
        o.Set(QStringLiteral("Valor"), NumeroCampo(ds, n, QStringLiteral("Valor")));
        o.Set(QStringLiteral("Banco"), TextoCampo(ds, n, QStringLiteral("banco")));
        o.Set(QStringLiteral("Agencia"), TextoCampo(ds, n, QStringLiteral("agencia")));
        o.Set(QStringLiteral("Conta_No"), TextoCampo(ds, n, QStringLiteral("conta_no")));
        o.Set(QStringLiteral("Cheque_No"), TextoCampo(ds, n, QStringLiteral("cheque_no")));
        o.Set(QStringLiteral("CPF_CNPJ"), TextoCampo(ds, n, QStringLiteral("cpf_cnpj")));
        o.Set(QStringLiteral("Tipo_Doc"), TextoCampo(ds, n, QStringLiteral("tipo_doc")));
        o.Set(QStringLiteral("Emit_Id"), VarianteParaTexto(ValorCampo(ds, n, QStringLiteral("emit_id"))));
        o.Set(QStringLiteral("Categoria_Id"), VarianteParaTexto(ValorCampo(ds, n, QStringLiteral("Categoria_ID"))));
        o.Set(QStringLiteral("Situacao"), TextoCampo(ds, n, QStringLiteral("Situacao")));
        // The situation's code, without which a restored row would lose it.
        o.Set(QStringLiteral("Situacao1"), TextoCampo(ds, n, QStringLiteral("Situacao1")));
        o.Set(QStringLiteral("Observacoes"), TextoCampo(ds, n, QStringLiteral("observacoes")));
        lista.Append(std::move(o));
    }
    return lista;
}

// The serialized variants that hold the customer's personal data.
const QStringList kVariantesPessoais = {QStringLiteral("RazaoSocial"), QStringLiteral("Endereco"),
                                        QStringLiteral("Bairro"),      QStringLiteral("PontoReferencia"),
                                        QStringLiteral("Fone"),        QStringLiteral("CNPJ"),
                                        QStringLiteral("CGF"),         QStringLiteral("CEP"),
                                        QStringLiteral("Observacoes"), QStringLiteral("ObservacaoEntrega")};

// Masks the readable value inside a serialized variant and serializes it again. A Null stays as it
// is, and text that does not decode becomes "*", so undecoded content does not reach the log.
void MascararVariante(JsonValue& objeto, const QString& chave)
{
    const JsonValue* v = objeto.Member(chave);
    if (!v || v->kind() != JsonValue::Kind::Text)
        return;
    Variant valor;
    try {
        valor = TextoParaVariante(TextoBruto(*v));
    } catch (const core::Exception&) {
        objeto.Set(chave, QStringLiteral("*"));
        return;
    }
    if (!valor.isNull())
        objeto.Set(chave, VarianteParaTexto(Variant(core::MascararDadoPessoal(valor.toString()))));
}

void MascararTexto(JsonValue& objeto, const QString& chave)
{
    const JsonValue* v = objeto.Member(chave);
    if (v && v->kind() == JsonValue::Kind::Text)
        objeto.Set(chave, core::MascararDadoPessoal(TextoBruto(*v)));
}

// The card holder's name typed from a POS voucher, in the payment's "name=value" lines.
void MascararDadosPgto(JsonValue& pagamento)
{
    const JsonValue* v = pagamento.Member(QStringLiteral("DadosPgto"));
    if (!v || v->kind() != JsonValue::Kind::Text)
        return;
    QStringList linhas = TextoBruto(*v).split(u'\n');
    const QString nome = QStringLiteral("Cartao.NomeProprietario=");
    // Only the part after the equals sign is masked; left(nome.size()) keeps the key as it was
    // written, since the match ignores case. Other lines pass unchanged.
    for (QString& linha : linhas)
        if (linha.startsWith(nome, Qt::CaseInsensitive))
            linha = linha.left(nome.size()) + core::MascararDadoPessoal(linha.mid(nome.size()));
    pagamento.Set(QStringLiteral("DadosPgto"), linhas.join(u'\n'));
}

// Each object of the array through `mascarar`.
void MascararLista(JsonValue& objeto, const QString& chave, void (*mascarar)(JsonValue&))
{
    const JsonValue* lista = objeto.Member(chave);
    if (!lista || !lista->isArray())
        return;
    // Member() gives const access, so the elements are copied, masked and gathered in a new array
    // that replaces the old one. An element that is not an object keeps its place unchanged.
    JsonValue nova = JsonValue::Array();
    for (int i = 0; i < lista->Size(); ++i) {
        JsonValue elemento = lista->At(i);
        if (elemento.isObject())
            mascarar(elemento);
        nova.Append(std::move(elemento));
    }
    objeto.Set(chave, std::move(nova));
}

// The DEBUG line of a save; built only when that level is on.
void RegistrarGravacao(const JsonValue& objeto)
{
    const core::ILoggerPtr log = core::Logger();
    if (log->IsEnabledFor(core::LogLevel::Debug))
        log->Debug(QStringLiteral("SalvarVenda executado com sucesso. Conteúdo: ") + TextoRecuperacaoParaLog(objeto));
}

// The file renamed to `destino`, the move synced. A file an older version wrote keeps its
// wider rights through a rename: they are taken away, and the file is moved all the same when
// they cannot be (another user's file).
void MoverArquivo(const QString& acao, const QString& caminho, const QString& destino)
{
    // rename() replaces an existing destino in one step, so there is no moment with a half-written
    // copy. A caller that must keep an older file chooses a free name first, as
    // SepararArquivoRecuperacao does.
    if (::rename(QFile::encodeName(caminho).constData(), QFile::encodeName(destino).constData()) != 0)
        core::ErroArquivo(acao, caminho, errno);
    core::SincronizarPasta(destino);
    try {
        core::RestringirAoDono(destino);
    } catch (const core::EFileError& e) {
        core::Logger()->Warn(e.message());
    }
}

} // namespace

QString CaminhoArquivoRecuperacao()
{
    return core::ProgramFile(kArquivo);
}

QString CaminhoArquivoRecuperacaoRetirado()
{
    return core::ProgramFile(kArquivoRetirado);
}

// Serializes the variant and cuts the Base64 into lines of 76 characters joined by CR LF. 100
// characters give a line of 76 and one of 24, and up to 76 give no break. TextoParaVariante drops
// the breaks again.
QString VarianteParaTexto(const Variant& valor)
{
    const QByteArray base64 = core::TVarSerialization::SerializeToString(valor).toBase64();
    QString texto;
    texto.reserve(base64.size() + base64.size() / 76 * 2);
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0)
            texto += QStringLiteral("\r\n");
        texto += QString::fromLatin1(base64.mid(i, 76));
    }
    return texto;
}

Variant TextoParaVariante(const QString& texto)
{
    QByteArray base64;
    base64.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u'\r' || c == u'\n')
            continue;
        // Must come before the cast: U+0141 cut to eight bits is 0x41, the letter A, and would
        // pass as valid Base64.
        if (c.unicode() > 0x7F)
            throw core::EConvertError(QStringLiteral("Texto Base64 inválido"));
        base64.append(static_cast<char>(c.unicode()));
    }
    // Without this option Qt skips characters outside the alphabet and would decode damaged text
    // into other bytes.
    const auto r = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        throw core::EConvertError(QStringLiteral("Texto Base64 inválido"));
    return core::TVarSerialization::DeserializeFromString(r.decoded);
}

QString MontarJsonRecuperacao(const TDadosRecuperacaoVenda& d, int codigoInstalacao,
                              const TBuscaTransacaoTef& buscaTransacao)
{
    return MontarObjetoRecuperacao(d, codigoInstalacao, buscaTransacao, true).ToJson();
}

QString TextoRecuperacaoParaLog(const JsonValue& objeto)
{
    // The masking works on a copy because the caller's object is the content of the recovery file,
    // where the real values are needed.
    JsonValue copia = objeto;
    for (const QString& chave : kVariantesPessoais)
        MascararVariante(copia, chave);
    MascararLista(copia, QStringLiteral("cheques"), [](JsonValue& cheque) {
        MascararTexto(cheque, QStringLiteral("CPF_CNPJ"));
        MascararTexto(cheque, QStringLiteral("Conta_No"));
    });
    MascararLista(copia, QStringLiteral("pgtos"), &MascararDadosPgto);
    return copia.ToJson();
}

// Copies the items into plain structs, so the list can be handed to the writer thread while the
// sale goes on changing. The order of Itens() is kept, and cancelled items are included with their
// flag.
std::vector<TItemRecuperacao> ItensRecuperacao(const commerce::TzvVenda& venda)
{
    std::vector<TItemRecuperacao> itens;
    const commerce::TDFItems& lista = venda.Itens();
    itens.reserve(static_cast<size_t>(lista.Count()));
    for (int i = 0; i < lista.Count(); ++i) {
        const commerce::TDFItem& item = *lista.GetItem(i);
        TItemRecuperacao r;
        r.id = item.Numero();
        r.codigo = item.GetCodigo();
        r.valorUnit = static_cast<double>(item.GetValorUnit());
        r.quant = static_cast<double>(item.GetQuant());
        r.desconto = static_cast<double>(item.GetValorDesconto());
        r.cancelado = item.GetCancelado();
        r.isento = item.GetIsento();
        r.dadosBundle = item.GetDadosItem();
        itens.push_back(std::move(r));
    }
    return itens;
}

// Builds the object the recovery file holds; the sale, the cheques and the TEF data are read
// during this call, on the caller's thread. With comItens false "items" is left out, for
// TGravadorRecuperacao to add from the vector passed to Gravar. A null d.venda gives zero totals
// and no items or payments, and the remaining fields are still written.
core::JsonValue MontarObjetoRecuperacao(const TDadosRecuperacaoVenda& d, int codigoInstalacao,
                                        const TBuscaTransacaoTef& buscaTransacao, bool comItens)
{
    TBuscaTransacaoTef busca = buscaTransacao;
    // With no lookup given, the global TEF service is asked, and a till without one gets nullptr,
    // which PagamentoJson turns into empty fields.
    if (!busca)
        busca = [](int id) -> tef::ITransacaoPtr {
            if (!tef::ExisteTefService())
                return nullptr;
            const tef::ITransacoesPtr lista = tef::TefService()->GetTransacoes();
            return lista ? lista->ItemPorId(id) : nullptr;
        };

    JsonValue o = JsonValue::Object();
    o.Set(QStringLiteral("TipoTabelaPrecos"), core::TipoTabelaPrecosToString(d.tipoTabelaPrecos));
    o.Set(QStringLiteral("Operacao"), NomeOperacao(d.operacao));
    o.Set(QStringLiteral("ModoEmissaoNormal"), d.modoEmissaoNormal);
    o.Set(QStringLiteral("CodigoDoPagamento"), d.codigoDoPagamento);
    // The reader takes this key under the same condition, so both must be given the same
    // installation code for the value to survive.
    if (codigoInstalacao == data::ciContabil)
        o.Set(QStringLiteral("CodigoDoPagamentoCartao"), d.codigoDoPagamentoCartao);
    o.Set(QStringLiteral("NumCoo"), d.numCoo);
    o.Set(QStringLiteral("Modelo"), d.modelo);
    o.Set(QStringLiteral("ModoOperacao"), d.modoOperacao);
    o.Set(QStringLiteral("ProdutoConsultado"), d.produtoConsultado);
    o.Set(QStringLiteral("QtdeParcelas"), d.qtdeParcelas);
    o.Set(QStringLiteral("IdBandeira"), d.idBandeira);
    o.Set(QStringLiteral("CodBandeira"), d.codBandeira);
    o.Set(QStringLiteral("NomeBandeira"), d.nomeBandeira);
    o.Set(QStringLiteral("UsuarioResponsavel"), d.usuarioResponsavel);
    o.Set(QStringLiteral("Descricao"), d.descricao);
    o.Set(QStringLiteral("CodigoProduto"), d.codigoProduto);
    o.Set(QStringLiteral("ClienteId"), VarianteParaTexto(d.clienteId));
    o.Set(QStringLiteral("RazaoSocial"), VarianteParaTexto(d.nomeConsumidor));
    o.Set(QStringLiteral("Endereco"), VarianteParaTexto(d.enderecoConsumidor));
    o.Set(QStringLiteral("Bairro"), VarianteParaTexto(d.bairroConsumidor));
    o.Set(QStringLiteral("Cidade"), VarianteParaTexto(d.cidadeConsumidor));
    o.Set(QStringLiteral("Cod_Municipio"), VarianteParaTexto(d.codMunicipioConsumidor));
    o.Set(QStringLiteral("UF"), VarianteParaTexto(d.ufConsumidor));
    o.Set(QStringLiteral("PontoReferencia"), VarianteParaTexto(d.pontoReferencia));
    o.Set(QStringLiteral("Fone"), VarianteParaTexto(d.foneConsumidor));
    o.Set(QStringLiteral("CNPJ"), VarianteParaTexto(d.cpfCnpjConsumidor));
    o.Set(QStringLiteral("CGF"), VarianteParaTexto(d.cgfConsumidor));
    o.Set(QStringLiteral("CEP"), VarianteParaTexto(d.cepConsumidor));
    o.Set(QStringLiteral("Observacoes"), VarianteParaTexto(d.observacoes));
    o.Set(QStringLiteral("TipoPedido"), VarianteParaTexto(d.tipoPedido));
    o.Set(QStringLiteral("NumeroEndereco"), d.numeroConsumidor);
    o.Set(QStringLiteral("VendedorId"), VarianteParaTexto(d.vendedorId));
    o.Set(QStringLiteral("CodEntregador"), VarianteParaTexto(d.codEntregador));
    o.Set(QStringLiteral("Corretor_ID"), VarianteParaTexto(d.corretorId));
    o.Set(QStringLiteral("TipoFrete"), d.tipoFrete);
    o.Set(QStringLiteral("ValorFrete"), d.valorFrete);
    o.Set(QStringLiteral("Transportadora_ID"), VarianteParaTexto(d.transportadoraId));
    o.Set(QStringLiteral("EnderecoEntrega_ID"), VarianteParaTexto(d.enderecoEntregaId));
    o.Set(QStringLiteral("VrTrocoPara"), d.vrTrocoPara);
    o.Set(QStringLiteral("VrCreditoDisponivel"), d.creditoDisponivel);
    o.Set(QStringLiteral("ObservacaoEntrega"), VarianteParaTexto(d.observacaoEntrega));
    o.Set(QStringLiteral("Delivery"), d.delivery);
    o.Set(QStringLiteral("Nota_ID"), d.notaId);
    o.Set(QStringLiteral("Pedido_ID"), VarianteParaTexto(d.pedidoId));
    o.Set(QStringLiteral("SumVrParcelado"), d.sumVrParcelado);
    o.Set(QStringLiteral("NumNotaManual"), VarianteParaTexto(d.numeroNotaManual));
    o.Set(QStringLiteral("LancandoNotaManual"), d.notaManual);
    o.Set(QStringLiteral("ChaveAcesso"), d.chaveAcesso);
    o.Set(QStringLiteral("VrDelivery"), d.vrDelivery);
    o.Set(QStringLiteral("EntregaId"), VarianteParaTexto(d.entregaId));
    o.Set(QStringLiteral("Vr_Desconto_Total"), d.venda ? static_cast<double>(d.venda->GetValorDesconto()) : 0.0);
    o.Set(QStringLiteral("Perc_Acrescimo_Total"), d.venda ? static_cast<double>(d.venda->GetPercAcrescimo()) : 0.0);

    JsonValue pgtos = JsonValue::Array();
    if (d.venda) {
        const commerce::TItemsPgto& pagamentos = d.venda->Pagamentos();
        for (int i = 0; i < pagamentos.Count(); ++i)
            pgtos.Append(PagamentoJson(*pagamentos.GetItem(i), busca));
    }
    if (comItens)
        o.Set(QStringLiteral("items"), d.venda ? ItensJson(ItensRecuperacao(*d.venda)) : JsonValue::Array());
    o.Set(QStringLiteral("pgtos"), std::move(pgtos));
    o.Set(QStringLiteral("cheques"), ChequesJson(d.cheques));
    o.Set(QStringLiteral("PrevState"), NomeState(d.stateAnterior));
    o.Set(QStringLiteral("State"), NomeState(d.state));
    o.Set(QStringLiteral("WaitState"), NomeWaitState(d.waitState));
    o.Set(QStringLiteral("EstagioOperacao"), d.estagio);
    o.Set(QStringLiteral("EstagioOperacaoCancelamento"), d.flagsCancelamento);
    return o;
}

// Parses and checks the whole content before anything is given back, so a damaged file yields an
// exception and no half-filled sale. The checks are looser than for the cancellation file: many
// keys may be absent and take a default. codigoInstalacao decides whether the card payment code is
// read.
TVendaRecuperada InterpretarRecuperacao(const QByteArray& bytes, int codigoInstalacao)
{
    JsonValue raiz;
    try {
        raiz = JsonValue::Parse(DecodificarArquivoRecuperacao(bytes));
    } catch (const core::EConvertError& e) {
        throw Invalido(QString::fromUtf8(e.what()));
    }
    if (!raiz.isObject())
        throw Invalido(QStringLiteral("o conteúdo não é um objeto JSON"));

    TVendaRecuperada r;
    TDadosRecuperacaoVenda& d = r.dados;
    const QString tabela = TextoLivre(raiz, QStringLiteral("TipoTabelaPrecos"));
    if (!tabela.isEmpty() && !core::TryStringToTipoTabelaPrecos(tabela, d.tipoTabelaPrecos))
        throw Invalido(QStringLiteral("\"TipoTabelaPrecos\" tem um valor desconhecido"));
    d.operacao = LerEnumeracao<TOperacao>(raiz, QStringLiteral("Operacao"), 3, &NomeOperacao, TOperacao::opNenhuma);
    // Remembers whether the key was there, since the default true alone would not tell the caller
    // that the mode was saved as normal.
    r.modoEmissaoInformado = raiz.Member(QStringLiteral("ModoEmissaoNormal")) != nullptr;
    d.modoEmissaoNormal = r.modoEmissaoInformado ? Booleano(raiz, QStringLiteral("ModoEmissaoNormal")) : true;
    d.codigoDoPagamento = TextoLivre(raiz, QStringLiteral("CodigoDoPagamento"));
    if (codigoInstalacao == data::ciContabil)
        d.codigoDoPagamentoCartao = TextoLivre(raiz, QStringLiteral("CodigoDoPagamentoCartao"));
    d.numCoo = TextoLivre(raiz, QStringLiteral("NumCoo"));
    d.modelo = TextoLivre(raiz, QStringLiteral("Modelo"));
    d.modoOperacao = Int32(raiz, QStringLiteral("ModoOperacao"));
    d.produtoConsultado = TextoLivre(raiz, QStringLiteral("ProdutoConsultado"));
    d.qtdeParcelas = Int32(raiz, QStringLiteral("QtdeParcelas"));
    d.idBandeira = Int32(raiz, QStringLiteral("IdBandeira"));
    d.codBandeira = TextoLivre(raiz, QStringLiteral("CodBandeira"));
    d.nomeBandeira = TextoLivre(raiz, QStringLiteral("NomeBandeira"));
    d.usuarioResponsavel = Int32(raiz, QStringLiteral("UsuarioResponsavel"));
    d.descricao = TextoLivre(raiz, QStringLiteral("Descricao"));
    d.codigoProduto = TextoLivre(raiz, QStringLiteral("CodigoProduto"));
    d.clienteId = Variante(raiz, QStringLiteral("ClienteId"));
    d.nomeConsumidor = Variante(raiz, QStringLiteral("RazaoSocial"));
    d.enderecoConsumidor = Variante(raiz, QStringLiteral("Endereco"));
    d.pontoReferencia = Variante(raiz, QStringLiteral("PontoReferencia"));
    d.bairroConsumidor = Variante(raiz, QStringLiteral("Bairro"));
    d.cidadeConsumidor = Variante(raiz, QStringLiteral("Cidade"));
    d.codMunicipioConsumidor = Variante(raiz, QStringLiteral("Cod_Municipio"));
    d.ufConsumidor = Variante(raiz, QStringLiteral("UF"));
    d.foneConsumidor = Variante(raiz, QStringLiteral("Fone"));
    d.cpfCnpjConsumidor = Variante(raiz, QStringLiteral("CNPJ"));
    d.cgfConsumidor = Variante(raiz, QStringLiteral("CGF"));
    d.cepConsumidor = Variante(raiz, QStringLiteral("CEP"));
    d.observacoes = Variante(raiz, QStringLiteral("Observacoes"));
    d.tipoPedido = Variante(raiz, QStringLiteral("TipoPedido"));
    d.numeroConsumidor = Int32(raiz, QStringLiteral("NumeroEndereco"));
    d.vendedorId = Variante(raiz, QStringLiteral("VendedorId"));
    d.codEntregador = Variante(raiz, QStringLiteral("CodEntregador"));
    d.corretorId = Variante(raiz, QStringLiteral("Corretor_ID"));
    d.tipoFrete = TextoLivre(raiz, QStringLiteral("TipoFrete"));
    d.valorFrete = Numero(raiz, QStringLiteral("ValorFrete"));
    d.transportadoraId = Variante(raiz, QStringLiteral("Transportadora_ID"));
    d.enderecoEntregaId = Variante(raiz, QStringLiteral("EnderecoEntrega_ID"));
    d.vrTrocoPara = Numero(raiz, QStringLiteral("VrTrocoPara"));
    d.creditoDisponivel = Numero(raiz, QStringLiteral("VrCreditoDisponivel"));
    d.observacaoEntrega = Variante(raiz, QStringLiteral("ObservacaoEntrega"));
    d.delivery = Booleano(raiz, QStringLiteral("Delivery"));
    d.sumVrParcelado = Numero(raiz, QStringLiteral("SumVrParcelado"));
    d.pedidoId = Variante(raiz, QStringLiteral("Pedido_ID"));
    d.numeroNotaManual = Variante(raiz, QStringLiteral("NumNotaManual"));
    d.notaManual = Booleano(raiz, QStringLiteral("LancandoNotaManual"));
    d.chaveAcesso = TextoLivre(raiz, QStringLiteral("ChaveAcesso"));
    d.vrDelivery = Numero(raiz, QStringLiteral("VrDelivery"));
    d.entregaId = Variante(raiz, QStringLiteral("EntregaId"));
    // Asked with Member() because an absent key has to become -1, not whatever a null converts to.
    d.notaId = raiz.Member(QStringLiteral("Nota_ID")) ? Inteiro(raiz, QStringLiteral("Nota_ID")) : -1;

    // Never both: a sale with a subtotal discount gets no surcharge back.
    const double desconto = Numero(raiz, QStringLiteral("Vr_Desconto_Total"));
    const double acrescimo = Numero(raiz, QStringLiteral("Perc_Acrescimo_Total"));
    // Values within 0.0001 of zero count as none. A discount of 5 with a surcharge of 2 sets only
    // vrDescontoTotal; a discount of 0.00005 with that surcharge sets only percAcrescimoTotal;
    // with both near zero neither is set.
    if (std::fabs(desconto) > 0.0001)
        r.vrDescontoTotal = desconto;
    else if (std::fabs(acrescimo) > 0.0001)
        r.percAcrescimoTotal = acrescimo;

    // Absent and null lists pass as they are, while a value of another kind raises. The reference
    // points into raiz or to the shared null of Membro, and both last until the function ends.
    const auto lista = [&raiz](const QString& chave) -> const JsonValue& {
        const JsonValue& v = Membro(raiz, chave);
        if (!v.isNull() && !v.isArray())
            throw Invalido(QStringLiteral("\"%1\" não é uma lista").arg(chave));
        return v;
    };
    const auto objeto = [](const JsonValue& v, const QString& chave) -> const JsonValue& {
        if (!v.isObject())
            throw Invalido(QStringLiteral("um elemento de \"%1\" não é um objeto").arg(chave));
        return v;
    };

    const JsonValue& itens = lista(QStringLiteral("items"));
    for (int i = 0; i < itens.Size(); ++i) {
        const JsonValue& o = objeto(itens.At(i), QStringLiteral("items"));
        TItemRecuperacao item;
        item.id = Inteiro(o, QStringLiteral("id"));
        item.codigo = TextoLivre(o, QStringLiteral("Codigo"));
        item.valorUnit = Numero(o, QStringLiteral("ValorUnit"));
        item.quant = Numero(o, QStringLiteral("Quant"));
        item.desconto = Numero(o, QStringLiteral("Desconto"));
        item.cancelado = Booleano(o, QStringLiteral("Cancelado"));
        item.isento = Booleano(o, QStringLiteral("Isento"));
        item.dadosBundle = TextoLivre(o, QStringLiteral("DadosBundle"));
        r.itens.push_back(std::move(item));
    }

    const JsonValue& pgtos = lista(QStringLiteral("pgtos"));
    for (int i = 0; i < pgtos.Size(); ++i) {
        const JsonValue& o = objeto(pgtos.At(i), QStringLiteral("pgtos"));
        TPgtoRecuperacao p;
        p.codigo = TextoLivre(o, QStringLiteral("Codigo"));
        bool numerico = false;
        const int codigo = p.codigo.toInt(&numerico);
        // toInt() gives 0 on failure, so numerico tells a bad text from a real 0. The code is then
        // rewritten from its number: "1" and "01" both parse to 1 and so end as the same text.
        if (!numerico || !TCodigoPagamento::DeNumero(codigo))
            throw Invalido(QStringLiteral("código de forma de pagamento \"%1\" inválido").arg(p.codigo));
        p.codigo = TCodigoPagamento::TextoDoNumero(codigo);
        p.descricao = TextoLivre(o, QStringLiteral("Descricao"));
        p.valor = Numero(o, QStringLiteral("Valor"));
        p.qtdeParcelas = Int32(o, QStringLiteral("QtdeParcelas"));
        // An absent id must become -1, because PagamentoJson treats 0 as a real transaction.
        p.transacaoId = o.Member(QStringLiteral("TransacaoId")) ? Int32(o, QStringLiteral("TransacaoId")) : -1;
        p.posId = o.Member(QStringLiteral("PosId")) ? Int32(o, QStringLiteral("PosId")) : -1;
        p.idPagamento = TextoLivre(o, QStringLiteral("IdPagamento"));
        p.dadosPgto = TextoLivre(o, QStringLiteral("DadosPgto"));
        p.codAdmCartao = Int32(o, QStringLiteral("CodAdmCartao"));
        p.codBandeiraCartao = Int32(o, QStringLiteral("CodBandeiraCartao"));
        p.chaveRequisicaoVFPe = TextoLivre(o, QStringLiteral("ChaveRequisicaoVFPe"));
        p.tipoCartao = TextoLivre(o, QStringLiteral("TipoCartao"));
        p.prazoPgtoCartao = Int32(o, QStringLiteral("PrazoPgtoCartao"));
        p.percTaxaADMCartao = Numero(o, QStringLiteral("PercTaxaADMCartao"));
        p.tipoFinanciamento = Int32(o, QStringLiteral("TipoFinanciamento"));
        p.efetuado = Booleano(o, QStringLiteral("Efetuado"));
        r.pgtos.push_back(std::move(p));
    }

    const JsonValue& cheques = lista(QStringLiteral("cheques"));
    for (int i = 0; i < cheques.Size(); ++i) {
        const JsonValue& o = objeto(cheques.At(i), QStringLiteral("cheques"));
        TChequeRecuperacao c;
        c.id = Inteiro(o, QStringLiteral("Id"));
        c.clienteId = Variante(o, QStringLiteral("Cliente_id"));
        c.documento = TextoLivre(o, QStringLiteral("Documento"));
        c.data = Numero(o, QStringLiteral("Data"));
        // 0 is how an empty date was saved, so it skips the check. Any other number is checked
        // here, before RestaurarCheques builds a DateTime from it.
        if (c.data != 0 && !core::DateTime::isValidDays(c.data))
            throw Invalido(QStringLiteral("data de cheque inválida"));
        c.tipo = TextoLivre(o, QStringLiteral("Tipo"));
        c.valor = Numero(o, QStringLiteral("Valor"));
        c.banco = TextoLivre(o, QStringLiteral("Banco"));
        c.agencia = TextoLivre(o, QStringLiteral("Agencia"));
        c.contaNo = TextoLivre(o, QStringLiteral("Conta_No"));
        c.chequeNo = TextoLivre(o, QStringLiteral("Cheque_No"));
        c.cpfCnpj = TextoLivre(o, QStringLiteral("CPF_CNPJ"));
        c.tipoDoc = TextoLivre(o, QStringLiteral("Tipo_Doc"));
        c.emitId = Variante(o, QStringLiteral("Emit_Id"));
        c.categoriaId = Variante(o, QStringLiteral("Categoria_Id"));
        c.situacao = TextoLivre(o, QStringLiteral("Situacao"));
        c.situacao1 = TextoLivre(o, QStringLiteral("Situacao1"));
        c.observacoes = TextoLivre(o, QStringLiteral("Observacoes"));
        r.cheques.push_back(std::move(c));
    }

    d.stateAnterior = LerEnumeracao<TfrmVendaState>(raiz, QStringLiteral("PrevState"), 13, &NomeState,
                                                    TfrmVendaState::vsNone);
    d.state = LerEnumeracao<TfrmVendaState>(raiz, QStringLiteral("State"), 13, &NomeState, TfrmVendaState::vsNone);
    d.waitState = LerEnumeracao<TWaitState>(raiz, QStringLiteral("WaitState"), 7, &NomeWaitState, TWaitState::wsNone);
    d.estagio = Int32(raiz, QStringLiteral("EstagioOperacao"));
    d.flagsCancelamento = Int32(raiz, QStringLiteral("EstagioOperacaoCancelamento"));
    return r;
}

void GravarArquivoAtomico(const QString& caminho, const QByteArray& conteudo)
{
    core::GravarArquivoPrivado(caminho, conteudo);
}

// Writes on the caller's thread, and a failure reaches the caller directly. The log line comes
// after the write, since it reports success.
void SalvarVenda(const TDadosRecuperacaoVenda& dados, int codigoInstalacao, const QString& caminho,
                 const TBuscaTransacaoTef& buscaTransacao)
{
    const JsonValue objeto = MontarObjetoRecuperacao(dados, codigoInstalacao, buscaTransacao, true);
    GravarArquivoAtomico(caminho, objeto.ToJson().toUtf8());
    RegistrarGravacao(objeto);
}

// State shared by the callers and the worker thread. lock guards pendente, gravando, fim and erro;
// one condition variable serves both directions, waking the worker for new work and Aguardar when
// a write ends. pendente is a single slot and not a queue.
struct TGravadorRecuperacao::TEstado
{
    std::mutex lock;
    std::condition_variable mudou;
    struct TConteudo
    {
        QString caminho;
        JsonValue objeto;
        // Set when the caller left the items out of objeto; the worker converts them to JSON.
        std::optional<std::vector<TItemRecuperacao>> itens;
    };
    std::optional<TConteudo> pendente;
    bool gravando = false;
    bool fim = false;
    QString erro;
    std::thread trabalhador;

    // Worker loop: takes the pending content, writes it with the lock released, then publishes the
    // result. It ends only when fim is set and nothing is pending, so the last content handed in
    // is still processed.
    void Trabalhar()
    {
        std::unique_lock<std::mutex> guarda(lock);
        for (;;) {
            mudou.wait(guarda, [this] { return fim || pendente; });
            if (!pendente)
                return;
            TConteudo conteudo = std::move(*pendente);
            pendente.reset();
            // Set under the same lock that empties pendente; otherwise Aguardar could find neither
            // and return before the write.
            gravando = true;
            guarda.unlock();
            QString falha;
            try {
                if (conteudo.itens)
                    conteudo.objeto.Set(QStringLiteral("items"), ItensJson(*conteudo.itens));
                GravarArquivoAtomico(conteudo.caminho, conteudo.objeto.ToJson().toUtf8());
                RegistrarGravacao(conteudo.objeto);
            } catch (const std::exception& e) {
                // An exception leaving the thread function would end the program, so the failure
                // is logged and its text kept for the next Gravar or Aguardar.
                falha = core::ExceptionMessage(e);
                core::Logger()->Error(falha);
            }
            guarda.lock();
            gravando = false;
            // A later success does not clear an earlier failure, while a later failure replaces
            // its text.
            if (!falha.isEmpty())
                erro = falha;
            mudou.notify_all();
        }
    }

    // Takes the failure to report, if any (under the lock).
    void RelatarErro(std::unique_lock<std::mutex>& guarda)
    {
        if (erro.isEmpty())
            return;
        // Taking the text out clears erro, so a failure is reported once and not at each later
        // call.
        const QString texto = std::exchange(erro, QString());
        guarda.unlock();
        throw core::EFileError(texto);
    }
};

TGravadorRecuperacao::TGravadorRecuperacao()
    : d(std::make_unique<TEstado>())
{
    // The thread starts in the body, when d already exists, because Trabalhar uses it at once.
    d->trabalhador = std::thread([this] { d->Trabalhar(); });
}

TGravadorRecuperacao::~TGravadorRecuperacao()
{
    {
        // fim is set under the lock so the worker cannot miss it between testing its condition and
        // going to sleep. A failure in the last write appears only in the log.
        std::lock_guard<std::mutex> guarda(d->lock);
        d->fim = true;
    }
    d->mudou.notify_all();
    // The thread writes what is pending before it ends.
    d->trabalhador.join();
}

void TGravadorRecuperacao::Gravar(const QString& caminho, core::JsonValue conteudo,
                                  std::optional<std::vector<TItemRecuperacao>> itens)
{
    std::unique_lock<std::mutex> guarda(d->lock);
    // Replaces content the worker has not yet taken: if B and then C are handed in while A is
    // being written, B is dropped and C is written next. The content must therefore be a complete
    // snapshot, not a change against the previous one.
    d->pendente.emplace(TEstado::TConteudo{caminho, std::move(conteudo), std::move(itens)});
    d->mudou.notify_all();
    // Raises the failure of an earlier save; the content just handed over is already queued and
    // will still be attempted.
    d->RelatarErro(guarda);
}

void TGravadorRecuperacao::Aguardar()
{
    std::unique_lock<std::mutex> guarda(d->lock);
    // Waits for both the slot and the write under way. Calling this before the file is read,
    // retired or replaced elsewhere prevents a late write from bringing back old content.
    d->mudou.wait(guarda, [this] { return !d->pendente && !d->gravando; });
    d->RelatarErro(guarda);
}

// Moves a file that cannot be used out of the way and keeps its content. The name gets the local
// time to the second; another file in that same second gets -2, then -3, because the rename would
// overwrite an existing one.
QString SepararArquivoRecuperacao(const QString& caminho)
{
    const QString base =
        caminho + QStringLiteral(".invalido-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString destino = base;
    for (int n = 2; QFileInfo::exists(destino); ++n)
        destino = base + u'-' + QString::number(n);
    MoverArquivo(QStringLiteral("separar"), caminho, destino);
    return destino;
}

// Has three outcomes: a missing file returns the untouched default result, a good one fills venda
// and gives Lido, and a bad or unreadable one is renamed aside and gives Separado. venda is
// assigned only after a complete parse, so a file that fails to parse leaves it as it was. core
// exceptions become text in erro instead of reaching the caller.
TResultadoRecuperacao LerArquivoRecuperacao(const QString& caminho, int codigoInstalacao, TVendaRecuperada& venda)
{
    TResultadoRecuperacao resultado;
    QFile arquivo(caminho);
    if (!arquivo.exists())
        return resultado;
    try {
        if (!arquivo.open(QIODevice::ReadOnly))
            throw core::EFileError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2")
                                       .arg(caminho, arquivo.errorString()));
        const QByteArray bytes = arquivo.readAll();
        arquivo.close();
        venda = InterpretarRecuperacao(bytes, codigoInstalacao);
        resultado.situacao = TResultadoRecuperacao::Situacao::Lido;
        return resultado;
    } catch (const core::Exception& e) {
        resultado.erro = QString::fromUtf8(e.what());
    }
    arquivo.close();
    resultado.situacao = TResultadoRecuperacao::Situacao::Separado;
    core::Logger()->Error(QStringLiteral("Inicialização: [Recuperação] ") + resultado.erro);
    try {
        resultado.caminhoSeparado = SepararArquivoRecuperacao(caminho);
        core::Logger()->Warn(QStringLiteral("Arquivo de recuperação separado em ") + resultado.caminhoSeparado);
    } catch (const core::Exception& e) {
        // The situation stays Separado even when the move fails; caminhoSeparado is then left
        // unset and erro carries both messages, one after the other.
        resultado.erro += QStringLiteral("\n") + QString::fromUtf8(e.what());
        core::Logger()->Error(QString::fromUtf8(e.what()));
    }
    return resultado;
}

// Retires the file rather than destroying it: the content stays under caminhoRetirado until the
// next retirement overwrites it. A missing file gives false, and a failed rename raises.
bool ApagarArquivoDeRecuperacao(const QString& caminho, const QString& caminhoRetirado)
{
    if (!QFileInfo::exists(caminho)) {
        core::Logger()->Warn(QStringLiteral("ApagarArquivoDeRecuperacao: arquivo não encontrado"));
        return false;
    }
    auto log = core::Logger();
    log->Debug(QStringLiteral("Criando backup do arquivo de recuperação"));
    // One rename is both the copy over the older retired file and the removal.
    MoverArquivo(QStringLiteral("retirar"), caminho, caminhoRetirado);
    log->Debug(QStringLiteral("Backup do arquivo de recuperação criado com sucesso"));
    log->Debug(QStringLiteral("Apagando arquivo de recuperação..."));
    log->Debug(QStringLiteral("Arquivo apagado com sucesso"));
    return true;
}

// Rebuilds the list from the parsed rows, one Append and Post each. Rows already in it are
// discarded, and the cursor ends on the first row.
void RestaurarCheques(platform::TDataSet& cheques, const std::vector<TChequeRecuperacao>& linhas)
{
    // Closing an in-memory list drops its rows and its change log together.
    cheques.Close();
    cheques.Open();
    for (const TChequeRecuperacao& c : linhas) {
        cheques.Append();
        GravarCampo(cheques, QStringLiteral("Id"), Variant(c.id));
        GravarCampo(cheques, QStringLiteral("Cliente_id"), c.clienteId);
        GravarCampo(cheques, QStringLiteral("documento"), Variant(c.documento));
        // 0 is the saved form of an empty date; turning it into a DateTime would give a real day.
        GravarCampo(cheques, QStringLiteral("Data"), c.data == 0 ? Variant::null() : Variant(core::DateTime(c.data)));
        GravarCampo(cheques, QStringLiteral("tipo"), Variant(c.tipo));
        GravarCampo(cheques, QStringLiteral("Valor"), Variant(c.valor));
        GravarCampo(cheques, QStringLiteral("banco"), Variant(c.banco));
        GravarCampo(cheques, QStringLiteral("agencia"), Variant(c.agencia));
        GravarCampo(cheques, QStringLiteral("conta_no"), Variant(c.contaNo));
        GravarCampo(cheques, QStringLiteral("cheque_no"), Variant(c.chequeNo));
        GravarCampo(cheques, QStringLiteral("cpf_cnpj"), Variant(c.cpfCnpj));
        GravarCampo(cheques, QStringLiteral("tipo_doc"), Variant(c.tipoDoc));
        GravarCampo(cheques, QStringLiteral("emit_id"), c.emitId);
        GravarCampo(cheques, QStringLiteral("Categoria_ID"), c.categoriaId);
        // A row without the code leaves the field as Append set it, instead of overwriting it with
        // an empty text.
        if (!c.situacao1.isEmpty())
            GravarCampo(cheques, QStringLiteral("Situacao1"), Variant(c.situacao1));
        GravarCampo(cheques, QStringLiteral("Situacao"), Variant(c.situacao));
        GravarCampo(cheques, QStringLiteral("observacoes"), Variant(c.observacoes));
        cheques.Post();
    }
    // A list that caches its changes would otherwise keep the restored rows as pending insertions.
    if (cheques.CachedUpdates())
        cheques.ApplyUpdates();
    cheques.First();
}

// Packs one recovered payment into a bundle with the same key names as in the file. With
// comTransacaoTef the saved transaction id goes along and no PosId is set; without it TransacaoId
// is forced to -1 and PosId is passed. Efetuado is not included, so a caller that needs it takes
// it from p.
core::IBundlePtr MontarParametrosPagamento(const TPgtoRecuperacao& p, bool comTransacaoTef)
{
    auto b = core::TBundle::Create();
    // toInt() is enough here for a payment from InterpretarRecuperacao, which has already checked
    // that codigo is a known number; a text that does not parse would give 0.
    b->SetInteger(QStringLiteral("Codigo"), p.codigo.toInt());
    b->SetString(QStringLiteral("Descricao"), p.descricao);
    b->SetFloat(QStringLiteral("Valor"), p.valor);
    b->SetInteger(QStringLiteral("QtdeParcelas"), p.qtdeParcelas);
    b->SetString(QStringLiteral("IdPagamento"), p.idPagamento);
    b->SetString(QStringLiteral("DadosPgto"), p.dadosPgto);
    b->SetInteger(QStringLiteral("CodAdmCartao"), p.codAdmCartao);
    b->SetInteger(QStringLiteral("CodBandeiraCartao"), p.codBandeiraCartao);
    b->SetString(QStringLiteral("ChaveRequisicaoVFPe"), p.chaveRequisicaoVFPe);
    b->SetString(QStringLiteral("TipoCartao"), p.tipoCartao);
    b->SetInteger(QStringLiteral("PrazoPgtoCartao"), p.prazoPgtoCartao);
    b->SetFloat(QStringLiteral("PercTaxaADMCartao"), p.percTaxaADMCartao);
    b->SetInteger(QStringLiteral("TipoFinanciamento"), p.tipoFinanciamento);
    if (comTransacaoTef) {
        b->SetInteger(QStringLiteral("TransacaoId"), p.transacaoId);
    } else {
        b->SetInteger(QStringLiteral("TransacaoId"), -1);
        b->SetInteger(QStringLiteral("PosId"), p.posId);
    }
    return b;
}

// Field names have to agree with those in ChequesJson and RestaurarCheques. nome_emit and
// Nome_Banco are not saved, so RestaurarCheques does not fill them; tipo_doc and Situacao are used
// there but not defined here, and in a list without them they read as Null and are skipped on
// writing.
void DefinirCamposCheques(platform::TDataSet& cheques)
{
    using platform::FieldType;
    cheques.AddField(QStringLiteral("Id"), FieldType::Integer);
    cheques.AddField(QStringLiteral("Cliente_id"), FieldType::Integer);
    cheques.AddField(QStringLiteral("documento"), FieldType::VarChar, 25);
    cheques.AddField(QStringLiteral("Data"), FieldType::Date);
    cheques.AddField(QStringLiteral("tipo"), FieldType::VarChar, 1);
    cheques.AddField(QStringLiteral("Valor"), FieldType::Double);
    cheques.AddField(QStringLiteral("banco"), FieldType::VarChar, 4);
    cheques.AddField(QStringLiteral("agencia"), FieldType::VarChar, 8);
    cheques.AddField(QStringLiteral("conta_no"), FieldType::VarChar, 10);
    cheques.AddField(QStringLiteral("cheque_no"), FieldType::VarChar, 10);
    cheques.AddField(QStringLiteral("cpf_cnpj"), FieldType::VarChar, 14);
    cheques.AddField(QStringLiteral("emit_id"), FieldType::Integer);
    cheques.AddField(QStringLiteral("nome_emit"), FieldType::VarChar, 50);
    cheques.AddField(QStringLiteral("Categoria_ID"), FieldType::Integer);
    cheques.AddField(QStringLiteral("Situacao1"), FieldType::VarChar, 1);
    cheques.AddField(QStringLiteral("Nome_Banco"), FieldType::VarChar, 80);
    cheques.AddField(QStringLiteral("observacoes"), FieldType::VarChar, 80);
}

// No vale list is part of the recovery object, so rows kept here are not restored from the file.
void DefinirCamposVales(platform::TDataSet& vales)
{
    using platform::FieldType;
    vales.AddField(QStringLiteral("Id"), FieldType::Integer);
    vales.AddField(QStringLiteral("Saldo"), FieldType::Double);
    vales.AddField(QStringLiteral("SaldoNovo"), FieldType::Double);
}

} // namespace salecore
