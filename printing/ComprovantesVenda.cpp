/*
 * Builds the text of the receipts around a sale: the instalment split, the on-account voucher, two
 * cancellations and the delivery. The split takes an id from its document and queries the database
 * for the rest, while the others print what their document carries. Each GerarTexto appends tagged
 * lines to a local builder in print order, and most return an empty text when there is nothing to
 * print. At the end, registration functions put makers for three of the receipts under service
 * keys, so that a receipt can be created from its document through the key. Those functions have
 * to run before the keys are used.
 */
#include "printing/ComprovantesVenda.h"

#include <QDate>
#include <QStringList>

#include "core/CodeTables.h"
#include "core/DateUtils.h"
#include "core/Exceptions.h"
#include "core/Rounding.h"
#include "core/ZvFunc.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "platform/DataSet.h"
#include "printing/ExtratosVenda.h"

namespace printing {

using core::JsonValue;

namespace {

const QString kDataHora = QStringLiteral("dd/mm/yyyy hh:nn:ss");
const QString kData = QStringLiteral("dd/mm/yyyy");
// The rule of the two cancellation receipts, which wrap it in tags of their own; the split and the
// voucher use the 56-column rule.
const QString kHifens55 = QString(55, u'-');
// Appended without a line break, so these tags open the first printed line, whichever header
// follows.
const QString kPrefixo = QStringLiteral("<fb><c><ae>");

// Titles cancelled after the sale are no instalments the customer owes. A sale keyed at the
// till has no order: its own value stands for the order's.
const QStringList kSqlVenda = {
    QStringLiteral("select"),
    QStringLiteral(" n.documento num_venda, n.numero_serie_ecf num_serie_mfe,"),
    QStringLiteral(" lpad(n.acodusuario, 3, '0') cod_usuario, u.anomeusuario nome_usuario,"),
    QStringLiteral(" lpad(n.acodcliente, 5, '0') cod_cliente, n.anomecliente nome_cliente,"),
    QStringLiteral(" coalesce(p.valorpedido, n.valor_contabil) valorpedido,"),
    QStringLiteral(" cr.documento num_doc_cr, cr.data_vencto dt_vencto_cr, cr.valor_nominal vr_parcela, n.pedido_id"),
    QStringLiteral("from notas n"),
    QStringLiteral(" left join pedidos p on (n.pedido_id = p.id)"),
    QStringLiteral(" inner join contasreceber cr on (n.id = cr.venda_id and coalesce(cr.status, 'A') <> 'C')"),
    QStringLiteral(" inner join usuarios u on (n.acodusuario = u.acodusuario)"),
    QStringLiteral("where"),
    QStringLiteral(" n.id = :nota_id"),
    QStringLiteral("order by cr.data_vencto"),
};

// An order row names no user: the one who entered it is on its first history row.
const QStringList kSqlPedido = {
    QStringLiteral("select"),
    QStringLiteral(" case p.tipo when 'V' then 'DAV' when 'P' then 'PV' when 'S' then 'OS' end"),
    QStringLiteral("  || lpad(p.numero, 10, 0) num_venda,"),
    QStringLiteral(" '' num_serie_mfe, lpad(h.usuario_id, 3, 0) cod_usuario, u.anomeusuario nome_usuario,"),
    QStringLiteral(" lpad(p.cliente_id, 5, 0) cod_cliente, p.nomecliente nome_cliente, p.valorpedido,"),
    QStringLiteral(" cr.documento num_doc_cr, cr.data_vencto dt_vencto_cr, cr.valor_nominal vr_parcela, p.id pedido_id"),
    QStringLiteral("from pedidos p"),
    QStringLiteral(" inner join contasreceber cr on (p.id = cr.pedido_id and coalesce(cr.status, 'A') <> 'C')"),
    QStringLiteral(" left join pedidos_hist h on (h.id = (select min(h2.id) from pedidos_hist h2 where h2.pedido_id = p.id))"),
    QStringLiteral(" left join usuarios u on (h.usuario_id = u.acodusuario)"),
    QStringLiteral("where"),
    QStringLiteral(" p.id = :pedido_id"),
    QStringLiteral("order by cr.data_vencto"),
};

// The order's goods and services, or without an order the sale's own lines (their net
// values); a product code belongs to its company.
QStringList SqlTotais(bool daVenda)
{
    // An order line has no net value in this query, so it is worked out from quantity, unit price
    // and percentage discount: 3 x 10.00 with 10 percent off is 30.00 - 3.00 = 27.00. A sale line
    // has its net value stored in vr_liq.
    const QString valor = daVenda ? QStringLiteral("ni.vr_liq")
                                  : QStringLiteral("((ip.qtde * ip.valorunit) - ((ip.qtde * ip.valorunit) * (ip.desconto / 100)))");
    // Makes one summed column: lines whose product type is in the list count with their value, the
    // others with 0. The types must arrive quoted and comma-separated, since they go straight into
    // the "in" list.
    const auto soma = [&valor](const QString& tipos, const char* nome) {
        return QStringLiteral(" sum(case when p.tipoproduto in (%1) then %2 else 0 end) %3")
            .arg(tipos, valor, QLatin1String(nome));
    };
    const auto q = [](const QString& s) { return QStringLiteral("'") + s + QStringLiteral("'"); };
    // Both variants return the same two column names, so the caller reads them alike. A sum
    // without grouping gives one row even when no line matches. Products of a type in neither list
    // count in neither column, so the two need not add up to the sale's value.
    QStringList sql = {
        QStringLiteral("select"),
        soma(q(core::TTiposProduto::MercadoriaRevenda()), "vr_produtos") + QStringLiteral(","),
        soma(q(core::TTiposProduto::ServicoComICMS()) + QStringLiteral(",") + q(core::TTiposProduto::ServicoSemICMS()),
             "vr_servicos"),
    };
    // The source also decides the parameter: :nota_id here, :pedido_id in the order variant. The
    // caller must bind the one that matches daVenda.
    if (daVenda)
        return sql + QStringList{
            QStringLiteral("from notas_items ni"),
            QStringLiteral(" inner join produtos p on (ni.acodproduto = p.acodproduto and p.acodempresa = ni.acodempresa)"),
            QStringLiteral("where"),
            QStringLiteral(" ni.nota_id = :nota_id"),
        };
    return sql + QStringList{
        QStringLiteral("from pedidos ped"),
        QStringLiteral(" inner join itemspedido ip on (ped.id = ip.pedido_id)"),
        QStringLiteral(" inner join produtos p on (ip.produto_id = p.acodproduto and p.acodempresa = ped.acodempresa)"),
        QStringLiteral("where"),
        QStringLiteral(" ped.id = :pedido_id"),
    };
}

// Makes sure a transaction is active before the query is created. The query comes back with its
// SQL set but not opened: the caller binds the parameters first, then opens it. The transaction is
// not ended here.
data::IConsultaPtr NovaConsulta(const QStringList& sql)
{
    data::IniciarSeInativa(data::Connection().GetDefaultTransaction());
    data::IConsultaPtr q = data::ConsultaFactory()->NewConsulta();
    q->SetSQL(sql);
    return q;
}

// The CNPJ pattern with "_" where a digit is missing.
QString CnpjSublinhado(const QString& cnpj)
{
    // Fills on the right up to fourteen characters: eight digits get six underscores, and an empty
    // CNPJ becomes fourteen of them. A longer text goes to the mask unchanged.
    return MascaraCNPJ(cnpj.size() < 14 ? cnpj.leftJustified(14, u'_') : cnpj);
}

// No width in the pattern, because LinhaParcela right-aligns the text in its own column.
QString Valor(double valor)
{
    return core::Format(QStringLiteral("%.2n"), valor);
}

} // namespace

// ---- what the five share ------------------------------------------------------------------

QString TComprovanteVenda::DataDe(const JsonValue& objeto, const QString& path, const QString& pattern)
{
    // A date that is absent or cannot be read gives an empty text, so the receipt prints a blank
    // instead of failing.
    const JsonValue* v = objeto.Find(path);
    if (!v)
        return QString();
    // A number is a count of days with the time as its fraction, so 45000.5 is midday. A count
    // outside the valid range gives an empty text.
    if (v->kind() == JsonValue::Kind::Number || v->kind() == JsonValue::Kind::Integer) {
        const double dias = v->AsNumero();
        return core::DateTime::isValidDays(dias) ? core::FormatDateTime(pattern, core::DateTime(dias)) : QString();
    }
    // Null, boolean, list and object values cannot be dates; from here on the value is a text.
    if (v->kind() != JsonValue::Kind::Text)
        return QString();
    const QString texto = v->AsTexto();
    core::DateTime data;
    // A full timestamp is tried first and turned into local time. Both a false result and a
    // conversion error lead on to the plain date below, so the exception is dropped on purpose.
    try {
        if (core::IsoTimestampToLocal(texto, data))
            return core::FormatDateTime(pattern, data);
    } catch (const core::EConvertError&) {
    }
    // A bare date has no time zone to convert: "2024-03-15" stays that day and prints as
    // 15/03/2024 with kData. Converting it as a timestamp could move it to the day before.
    const QDate dia = QDate::fromString(texto, Qt::ISODate);
    return dia.isValid() ? core::FormatDateTime(pattern, core::DateTime::fromQDate(dia)) : QString();
}

// Prints the first 32 characters after the prefix and up to 56 more on a second line, so a name of
// 40 characters splits into 32 and 8, and what lies past 88 is dropped. The 18 spaces match the
// width of the "CLIENTE         : " label, which puts the second line under the customer's code. A
// blank remainder adds no line.
void TComprovanteVenda::LinhasNome(core::IStringBuilder& sb, const QString& prefixo, const QString& nome)
{
    Linha(sb, prefixo + nome.left(32));
    const QString resto = nome.mid(32, 56);
    if (!resto.trimmed().isEmpty())
        Linha(sb, QStringLiteral("<fb>") + QString(18, u' ') + resto);
}

// Takes texts, not values, so the headings and the rows share one pattern and stay aligned. The
// columns are 20, 10 and 12 wide; a dd/mm/yyyy date fills the middle one exactly, and a document
// number over 20 characters is cut.
void TComprovanteVenda::LinhaParcela(core::IStringBuilder& sb, const QString& documento, const QString& vencimento,
                                     const QString& valor)
{
    LinhaF(sb, QStringLiteral("<fb>%-20.20s %-10.10s %12.12s"), documento, vencimento, valor);
}

// ---- instalment split ---------------------------------------------------------------------

QString TComprovanteDesdobramentoFatura::GerarTexto()
{
    const int64_t notaId = Inteiro(QStringLiteral("nota_id"));
    const int64_t pedidoId = Inteiro(QStringLiteral("pedido_id"));
    // A call with neither id is an error of the caller and throws, unlike the case of no
    // instalments below, which returns an empty text.
    if (notaId <= 0 && pedidoId <= 0)
        throw core::EValidationError(kMsgIdCupomOuPedido);
    // When both ids are present the sale wins and pedido_id from the document is not used.
    const bool venda = notaId > 0;

    // The SQL and the parameter name hang on the same flag; changing one without the other would
    // bind a name the query does not have.
    data::IConsultaPtr q = NovaConsulta(venda ? kSqlVenda : kSqlPedido);
    q->ParamByName(venda ? QStringLiteral("nota_id") : QStringLiteral("pedido_id"))
        .SetValue(core::Variant(static_cast<int64_t>(venda ? notaId : pedidoId)));
    q->Open();
    // Both queries join the receivables with an inner join and leave out cancelled ones, so an
    // unknown id and a sale or order without open titles alike end here, with no receipt.
    if (q->IsEmpty())
        return QString();
    // Reads from the query's current row. The sale's own columns repeat on every row, so the
    // header lines below can use the first one.
    const auto texto = [&q](const char* coluna) { return Campo(q->FieldByName(QString::fromLatin1(coluna)).AsString()); };

    double vrProdutos = 0;
    double vrServicos = 0;
    {
        // The id of the order comes from the row, not from the document: a sale made from an order
        // takes its totals from the order's items, and one without an order from its own lines. In
        // the order query this column is the order's id and is not null, so the branch without an
        // order is reached just for a sale, where notaId is positive.
        const core::Variant pedido = q->FieldByName(QStringLiteral("PEDIDO_ID")).Value();
        const bool semPedido = pedido.isNull();
        data::IConsultaPtr t = NovaConsulta(SqlTotais(semPedido));
        if (semPedido)
            t->ParamByName(QStringLiteral("nota_id")).SetValue(core::Variant(static_cast<int64_t>(notaId)));
        else
            t->ParamByName(QStringLiteral("pedido_id")).SetValue(pedido);
        // The totals are read into plain variables and this second query closed before any text is
        // built; the instalment query stays open for the header and the loop.
        t->Open();
        vrProdutos = t->FieldByName(QStringLiteral("VR_PRODUTOS")).AsFloat();
        vrServicos = t->FieldByName(QStringLiteral("VR_SERVICOS")).AsFloat();
        t->Close();
    }

    core::TStringBuilder sb;
    sb.Append(kPrefixo);
    CabecalhoCurto(sb);
    Linha(sb, kRegua56FonteB);
    Linha(sb, QStringLiteral("<fa><ae><n>COMPROVANTE DE PAGAMENTO</n>"));
    Linha(sb, kRegua56FonteB);
    LinhaF(sb, QStringLiteral("<fb>%-32.32s "), Agora());
    Linha(sb, kRegua56FonteB);
    if (venda) {
        LinhaF(sb, QStringLiteral("<fb>No. CUPOM FISCAL: %s"), texto("NUM_VENDA"));
        LinhaF(sb, QStringLiteral("<fb>No. SERIE MFE   : %s"), texto("NUM_SERIE_MFE"));
    } else {
        // The query puts the kind of order in front of the number padded to ten digits: type V
        // with number 123 prints DAV0000000123.
        LinhaF(sb, QStringLiteral("<fb>No. PEDIDO      : %s"), texto("NUM_VENDA"));
    }
    LinhaF(sb, QStringLiteral("<fb>PDV             : %.3d"), Inteiro(QStringLiteral("caixa.numero")));
    LinhaF(sb, QStringLiteral("<fb>OPERADOR        : %s-%s"), texto("COD_USUARIO"), texto("NOME_USUARIO"));
    // The code, padded to five digits by the query, belongs to the prefix: 18 columns of label, 6
    // of code and dash and 32 of name make the 56 of the rule.
    LinhasNome(sb, QStringLiteral("<fb>CLIENTE         : ") + texto("COD_CLIENTE") + QStringLiteral("-"),
               texto("NOME_CLIENTE"));
    Linha(sb, kRegua56FonteB);
    // For a sale this is the order's value when there is one, otherwise the sale's own; the query
    // has already chosen.
    LinhaF(sb, QStringLiteral("<fb>VALOR TOTAL     : %.2f"), q->FieldByName(QStringLiteral("VALORPEDIDO")).AsFloat());
    LinhaF(sb, QStringLiteral("<fb>VALOR PRODUTOS  : %.2f"), vrProdutos);
    LinhaF(sb, QStringLiteral("<fb>VALOR SERVICOS  : %.2f"), vrServicos);
    Linha(sb, kRegua56FonteB);
    Linha(sb, QStringLiteral("<fa><ae><n>DESDOBRAMENTO DAS PARCELAS</n>"));
    Linha(sb, kRegua56FonteB);
    LinhaParcela(sb, QStringLiteral("No Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor"));
    // Starts again at the first row, which also served the header, and follows the query's order
    // by due date. A title without a due date keeps its row with that column blank.
    for (q->First(); !q->GetEof(); q->Next()) {
        const platform::TField& vencto = q->FieldByName(QStringLiteral("DT_VENCTO_CR"));
        LinhaParcela(sb, texto("NUM_DOC_CR"), vencto.IsNull() ? QString() : core::FormatDateTime(kData, vencto.AsDateTime()),
                     Valor(q->FieldByName(QStringLiteral("VR_PARCELA")).AsFloat()));
    }
    Linha(sb, kRegua56FonteB);
    Rodape(sb);
    return sb.ToString();
}

// ---- on-account voucher -------------------------------------------------------------------

QString TComprovanteFiado::GerarTexto()
{
    // Without a document number there is no voucher, and the empty text tells the caller so.
    const QString documento = Texto(QStringLiteral("Documento"));
    if (documento.trimmed().isEmpty())
        return QString();
    core::TStringBuilder sb;
    sb.Append(kPrefixo);
    CabecalhoCurto(sb);
    Linha(sb, QStringLiteral("<fa><ac><n>COMPROVANTE DE PAGAMENTO</n>"));
    Linha(sb, kRegua56FonteB);
    LinhaF(sb, QStringLiteral("<fb>No. Venda       : %s"), documento);
    LinhaF(sb, QStringLiteral("<fb>Data/Hora       : %s"), Agora());
    // The serial number is optional; its line is left out when blank, so no label stands without a
    // value.
    const QString serie = Texto(QStringLiteral("NumSerieMfe"));
    if (!serie.trimmed().isEmpty())
        LinhaF(sb, QStringLiteral("<fb>No. Serie MFE   : %s"), serie);
    LinhaF(sb, QStringLiteral("<fb>PDV             : %.3d"), Inteiro(QStringLiteral("NumCaixa")));
    LinhaF(sb, QStringLiteral("<fb>Sessao          : %d"), Inteiro(QStringLiteral("NumSessao")));
    LinhaF(sb, QStringLiteral("<fb>Operador        : %.3d-%s"), Inteiro(QStringLiteral("CodUsuario")),
           Texto(QStringLiteral("NomeUsuario")));
    // The document carries the bare code, so it is padded here, 42 becoming 00042-. The label is
    // 18 columns wide, as LinhasNome expects for its second line.
    LinhasNome(sb, core::Format(QStringLiteral("<fb>Cliente         : %.5d-"), Inteiro(QStringLiteral("CodCliente"))),
               Texto(QStringLiteral("NomeCliente")));
    Linha(sb, kRegua56FonteB);
    Linha(sb, QStringLiteral("<fa><ac><n>DESDOBRAMENTO DAS PARCELAS</n>"));
    Linha(sb, kRegua56FonteB);
    LinhaParcela(sb, QStringLiteral("No Documento"), QStringLiteral("Vencimento"), QStringLiteral("Valor"));
    const JsonValue& parcelas = Dados().Lista(QStringLiteral("parcelas"));
    // The total is the sum of the instalments listed, not a figure from the document, so it agrees
    // with the rows above it; an empty list prints 0.
    double total = 0;
    for (int i = 0; i < parcelas.Size(); ++i) {
        const JsonValue& p = parcelas.At(i);
        const double valor = p.Numero(QStringLiteral("Valor"));
        // The due date may be a day count or an ISO text; DataDe takes both and leaves the column
        // blank for anything else.
        LinhaParcela(sb, TextoDe(p, QStringLiteral("Documento")), DataDe(p, QStringLiteral("DataVencto"), kData),
                     Valor(valor));
        total += valor;
    }
    // Binary sums brought back to the cent before they print.
    LinhaF(sb, QStringLiteral("<fb>Valor Total: %.2f"), core::RoundCents(total));
    Linha(sb, kRegua56FonteB);
    Rodape(sb);
    return sb.ToString();
}

// ---- NFC-e cancellation -------------------------------------------------------------------

QString TComprovanteCancelamentoCupom::GerarTexto()
{
    // Sets font and alignment again on each rule, because the lines between them switch both.
    const QString reguaB = QStringLiteral("<fb><ae>") + kHifens55;
    core::TStringBuilder sb;
    sb.Append(kPrefixo);
    LinhaF(sb, QStringLiteral("<ac>%s"), Texto(QStringLiteral("empresa.nome")));
    // An incomplete CNPJ still prints in its usual shape, with underscores for the missing digits.
    LinhaF(sb, QStringLiteral("CNPJ: %s IE: %s IM: %s"), CnpjSublinhado(Texto(QStringLiteral("empresa.cnpj"))),
           Texto(QStringLiteral("empresa.ie")), Texto(QStringLiteral("empresa.im")));
    LinhaF(sb, QStringLiteral("<ac>%s, %d %s %s %s"), Texto(QStringLiteral("empresa.endereco")),
           Inteiro(QStringLiteral("empresa.numero")), Texto(QStringLiteral("empresa.bairro")),
           Texto(QStringLiteral("empresa.cidade")), Texto(QStringLiteral("empresa.uf")));
    LinhasVazias(sb, 1);
    Linha(sb, QStringLiteral("<ae>") + kHifens55 + QStringLiteral("<fa>"));
    Linha(sb, QStringLiteral("<ac><n>COMPROVANTE DE CANCELAMENTO NFC-e</n>"));
    LinhasVazias(sb, 1);
    const QString chave = Texto(QStringLiteral("ChaveAcesso"));
    Linha(sb, QStringLiteral("<ac>CHAVE DE ACESSO DO DOCUMENTO CANCELADO"));
    // The readable key is cut or padded to 44 characters, the length of an NFC-e access key, while
    // the barcode below takes the text as the document has it.
    Linha(sb, QStringLiteral("<fb><ac>") + chave.left(44).leftJustified(44));
    Linha(sb, QStringLiteral("<code128>") + chave + QStringLiteral("</code128>"));
    LinhasVazias(sb, 1);
    LinhaF(sb, QStringLiteral("<fa><ac><n>PROTOCOLO: </n>%s"), Texto(QStringLiteral("NumProtocoloCanc")));
    // The cancellation time goes through DataDe and prints in the receipt's pattern; the time of
    // the cancelled sale further down is a text printed as it comes.
    LinhaF(sb, QStringLiteral("<fa><ac><n>DATA/HORA: </n>%s"), DataDe(Dados(), QStringLiteral("DataHoraCanc"), kDataHora));
    Linha(sb, reguaB);
    Linha(sb, QStringLiteral("<fa><ac><n>DADOS DO CLIENTE</n>"));
    Linha(sb, reguaB + QStringLiteral("<fa>"));
    // The flag decides, not the presence of a name or number: when it is false, customer data in
    // the document is not printed.
    if (Dados().Booleano(QStringLiteral("cliente.identificado"))) {
        const QString documento = Texto(QStringLiteral("cliente.cpf_cnpj")).trimmed();
        // The length tells the kind: 14 characters is a CNPJ, 11 a CPF. Any other length prints no
        // document line, and the name follows all the same.
        if (documento.size() == 14)
            LinhaF(sb, QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CNPJ %s"), MascaraCNPJ(documento));
        else if (documento.size() == 11)
            LinhaF(sb, QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CPF  %s"), MascaraCPF(documento));
        LinhaF(sb, QStringLiteral("%s "), Texto(QStringLiteral("cliente.nome")));
        // The address line depends on the street alone; without it the district, city and state
        // are not printed either.
        if (!Texto(QStringLiteral("cliente.endereco")).trimmed().isEmpty())
            LinhaF(sb, QStringLiteral("<fb><c><ac></n>%s %s %s %s %s"), Texto(QStringLiteral("cliente.endereco")),
                   Texto(QStringLiteral("cliente.numero")), Texto(QStringLiteral("cliente.bairro")),
                   Texto(QStringLiteral("cliente.cidade")), Texto(QStringLiteral("cliente.uf")));
    } else {
        Linha(sb, QStringLiteral("<fb><c><ac></n>CONSUMIDOR NAO IDENTIFICADO</n>"));
    }
    Linha(sb, reguaB);
    Linha(sb, QStringLiteral("<fa><ac><n>DADOS DO CUPOM CANCELADO</n>"));
    Linha(sb, reguaB);
    LinhaF(sb, QStringLiteral("<fb><c><ae>NFC-e No.     : %s  Serie: %s"), Texto(QStringLiteral("documento")),
           Texto(QStringLiteral("serie")));
    LinhaF(sb, QStringLiteral("<fb><c><ae>Data/Hora     : %s"), Texto(QStringLiteral("data_hora")));
    LinhaF(sb, QStringLiteral("<fb><c><ae>Valor Venda R$: %-12.2n"), Numero(QStringLiteral("vr_total")));
    // This receipt feeds its own four lines whatever the setting says.
    LinhasVazias(sb, 4);
    // Rodape is not called here, so the cut tag is written directly, and only when the setting is
    // on; it is off by default. It comes after the blank lines so that the cut falls below the
    // text.
    if (Configuracao()->GetBooleanDef(QStringLiteral("impressao_comprovante.ativar_guilhotina"), false))
        Linha(sb, QStringLiteral("<gui>"));
    return sb.ToString();
}

// ---- picking-list cancellation ------------------------------------------------------------

QString TComprovanteCancelamentoRomaneio::GerarTexto()
{
    // Same rule as the on-account voucher: a blank document number means nothing to print.
    const QString documento = Texto(QStringLiteral("Documento"));
    if (documento.trimmed().isEmpty())
        return QString();
    const QString regua = QStringLiteral("<fb><ae>") + kHifens55 + QStringLiteral("<fa>");
    // Formatted with %17.17s, this single space becomes 17, and with the space in the pattern the
    // company's lines start at column 19.
    const QString um = QStringLiteral(" ");
    core::TStringBuilder sb;
    sb.Append(kPrefixo);
    // The company block prints unless the setting turns it off. Without it the receipt opens at
    // the first rule, still behind the tags of kPrefixo.
    if (Configuracao()->GetBooleanDef(QStringLiteral("impressao_comprovante.imprimir_cabecalho"), true)) {
        LinhaF(sb, QStringLiteral("%17.17s %s"), um, Texto(QStringLiteral("empresa.fantasia")));
        LinhaF(sb, QStringLiteral("%17.17s %s"), um, Texto(QStringLiteral("empresa.nome")));
        LinhaF(sb, QStringLiteral("%17.17s %s, %d"), um, Texto(QStringLiteral("empresa.endereco")),
               Inteiro(QStringLiteral("empresa.numero")));
        LinhaF(sb, QStringLiteral("%17.17s %s"), um, Texto(QStringLiteral("empresa.bairro")));
        LinhaF(sb, QStringLiteral("%17.17s %s-%s"), um, Texto(QStringLiteral("empresa.cidade")),
               Texto(QStringLiteral("empresa.uf")));
        LinhasVazias(sb, 1);
        LinhaF(sb, QStringLiteral("CNPJ: %s IE: %s IM: %s"), CnpjSublinhado(Texto(QStringLiteral("empresa.cnpj"))),
               Texto(QStringLiteral("empresa.ie")), Texto(QStringLiteral("empresa.im")));
    }
    Linha(sb, regua);
    Linha(sb, QStringLiteral("<ac><n>COMPROVANTE DE CANCELAMENTO</n>"));
    Linha(sb, regua);
    LinhasVazias(sb, 1);
    LinhaF(sb, QStringLiteral("<fa><ae><n>No. Doc.  : </n>%s"), documento);
    LinhaF(sb, QStringLiteral("<fa><ae><n>Data/Hora : </n>%s"), Agora());
    LinhaF(sb, QStringLiteral("<fa><ae><n>PDV       : </n>%.3d"), Inteiro(QStringLiteral("NumCaixa")));
    LinhaF(sb, QStringLiteral("<fb><ae><n>Sessao    : </n>%d"), Inteiro(QStringLiteral("NumSessao")));
    LinhaF(sb, QStringLiteral("<fa><ae><n>Operador  : </n>%.3d-%s"), Inteiro(QStringLiteral("CodUsuario")),
           Texto(QStringLiteral("NomeUsuario")));
    // A code of zero or less means no customer, and the line is left out.
    if (Inteiro(QStringLiteral("CodCliente")) > 0)
        LinhaF(sb, QStringLiteral("<fa><ae><n>Cliente   : </n>%.5d-%s"), Inteiro(QStringLiteral("CodCliente")),
               Texto(QStringLiteral("NomeCliente")));
    LinhaF(sb, QStringLiteral("<fa><ae><n>Valor     : </n>%.2f"), Numero(QStringLiteral("Valor")));
    Linha(sb, regua);
    Rodape(sb);
    return sb.ToString();
}

// ---- delivery -----------------------------------------------------------------------------

QString TComprovanteEntrega::GerarTexto()
{
    const double valor = Numero(QStringLiteral("venda.valor"));
    // The tolerance treats amounts up to 0.001 as zero, so the remains of binary arithmetic do not
    // bring out a receipt, while 0.01 does. Negative amounts return an empty text too.
    if (core::CompareValue(valor, 0, 0.001) <= 0)
        return QString();
    core::TStringBuilder sb;
    CabecalhoLongo(sb);
    Linha(sb, kRegua55);
    // 43 columns of date, a space, "ENT: " and six digits make the 55 of the rule.
    LinhaF(sb, QStringLiteral("<ae>%-43.43s ENT: %.6d"), Agora(), Inteiro(QStringLiteral("numero")));
    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<ac><n>COMPROVANTE DE ENTREGA</n>"));
    Linha(sb, kRegua55);

    Linha(sb, QStringLiteral("<n>IDENTIFICACAO DO DESTINATARIO</n>"));
    LinhaF(sb, QStringLiteral("CPF/CNPJ  : %s"), Texto(QStringLiteral("cliente.cpf_cnpj")));
    // The test is for null, not for zero: a customer without a code prints the name alone, while a
    // code of 0 would print as 00000.
    if (Dados().Nulo(QStringLiteral("cliente.codigo")))
        LinhaF(sb, QStringLiteral("Cliente   : %s"), Texto(QStringLiteral("cliente.nome")));
    else
        LinhaF(sb, QStringLiteral("Cliente   : %.5d-%s"), Inteiro(QStringLiteral("cliente.codigo")),
               Texto(QStringLiteral("cliente.nome")));
    // The street number is a text: "S/N" prints as written.
    LinhaF(sb, QStringLiteral("Endereco  : %s, %s"), Texto(QStringLiteral("cliente.endereco.logradouro")),
           Texto(QStringLiteral("cliente.endereco.numero")));
    LinhaF(sb, QStringLiteral("Bairro    : %s"), Texto(QStringLiteral("cliente.endereco.bairro")));
    // An address without a state is taken to be in the company's own, so the city is still
    // followed by one when the company has it.
    const QString uf = Texto(QStringLiteral("cliente.endereco.uf"));
    LinhaF(sb, QStringLiteral("Cidade    : %s%s"), Texto(QStringLiteral("cliente.endereco.cidade")),
           QStringLiteral("-") + (uf.isEmpty() ? Texto(QStringLiteral("empresa.uf")) : uf));
    LinhaF(sb, QStringLiteral("Telefone  : %s"), Texto(QStringLiteral("cliente.fone")));

    Linha(sb, kRegua55);
    Linha(sb, QStringLiteral("<n>DADOS DA ENTREGA</n>"));
    // The sale and the order number are independent: either line, both or neither may print.
    const QString venda = Texto(QStringLiteral("venda.numero"));
    if (!venda.trimmed().isEmpty())
        LinhaF(sb, QStringLiteral("No. Doc.  : %s"), venda);
    const QString pedido = Texto(QStringLiteral("pedido.numero"));
    if (!pedido.trimmed().isEmpty())
        LinhaF(sb, QStringLiteral("No. Pedido: %s"), pedido);
    const double troco = Numero(QStringLiteral("venda.troco"));
    LinhaF(sb, QStringLiteral("Vr Compra : %12.2f"), valor);
    LinhaF(sb, QStringLiteral("Vr Prazo  : %12.2f"), Numero(QStringLiteral("venda.vr_prazo")));
    LinhaF(sb, QStringLiteral("Vr Troco  : %12.2f"), troco);
    // The change the deliverer carries is added to the purchase: 47.50 with 2.50 of change makes
    // 50.00 to collect. The amount on credit is shown above but does not enter this total.
    LinhaF(sb, QStringLiteral("Vr Total  : %12.2f"), core::RoundCents(valor + troco));
    Linha(sb, kRegua55);

    const QString observacoes = Texto(QStringLiteral("entrega.observacoes"));
    if (!observacoes.trimmed().isEmpty()) {
        QStringList linhas;
        // The label is part of the justified text, so it counts towards the 52 columns of the
        // first line. Blank lines from the wrapping are skipped.
        core::zvfunc::JustifyText(QStringLiteral("Observ.  : ") + observacoes, linhas, 52, true);
        for (const QString& l : linhas)
            if (!l.trimmed().isEmpty())
                Linha(sb, l);
        // Inside the condition, so that without notes two rules do not follow each other.
        Linha(sb, kRegua55);
    }

    LinhasVazias(sb, 2);
    Linha(sb, QStringLiteral("<ac>RECONHECO E PAGAREI A DIVIDA"));
    Linha(sb, QStringLiteral("<ac>AQUI REPRESENTADA"));
    LinhasVazias(sb, 2);
    Linha(sb, QStringLiteral("<ac>") + QString(37, u'_'));
    // Under the signature line stand the deliverer's code and name, not the customer's.
    LinhaF(sb, QStringLiteral("<ac>%.3d-%s"), Inteiro(QStringLiteral("entrega.entregador.cod")),
           Texto(QStringLiteral("entrega.entregador.nome")));
    Linha(sb, kRegua55);
    LinhaF(sb, QStringLiteral("PDV: %.3d Sessao: %d"), Inteiro(QStringLiteral("caixa.numero")),
           Inteiro(QStringLiteral("caixa.sessao")));
    LinhaF(sb, QStringLiteral("Operador(a): %s"), Texto(QStringLiteral("caixa.operador.nome")));
    // No seal of its own: the date and time alone.
    Linha(sb, Agora());
    Rodape(sb);
    return sb.ToString();
}

// ---- the makers ---------------------------------------------------------------------------

namespace {

// T must be constructible from the document pointer and convert to IComprovantePtr, or this does
// not compile. The maker holds no state: each call creates a new receipt and moves the pointer it
// was given into it.
template <typename T>
void RegistrarCriador(core::TChaveServico<TCriadorComprovante> chave)
{
    core::RegistrarServico(chave, TCriadorComprovante([](TDadosComprovantePtr dados) -> IComprovantePtr {
                               return std::make_shared<T>(std::move(dados));
                           }));
}

} // namespace

// Ties the key to its class. The key and the type argument must name the same receipt, since the
// compiler accepts any of these keys with any of the classes.
void RegistrarCriadorComprovanteCancelamentoCupom()
{
    RegistrarCriador<TComprovanteCancelamentoCupom>(kCriadorComprovanteCancelamentoCupom);
}

// Registered apart from the others, so a program can offer this receipt without the rest.
void RegistrarCriadorComprovanteCancelamentoRomaneio()
{
    RegistrarCriador<TComprovanteCancelamentoRomaneio>(kCriadorComprovanteCancelamentoRomaneio);
}

// The voucher's maker runs no check on the document; a missing number shows up later, as the empty
// text of GerarTexto.
void RegistrarCriadorComprovanteFiado()
{
    RegistrarCriador<TComprovanteFiado>(kCriadorComprovanteFiado);
}

} // namespace printing
