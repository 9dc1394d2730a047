/*
 * Carries out the sale screen's side actions: product search, consumer data, calculator, cheque
 * list, price table and manual note number. ExecutarAcao picks the routine; those that depend on
 * the till read its state through Situacao() and then work on the shared sale context m_ctx.
 * Dialogs and the outside program can be replaced by functions in m_servicos, and the real ones
 * run where a function is empty. Apart from the keys, LigarRegrasCheques puts an observer on the
 * cheque list, which fills in the issuer and the bank name when their source fields change. Lookup
 * queries are made on first use and kept for later calls.
 */
#include "sale/OutrasAcoesVenda.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include "core/ZvFunc.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "core/Validadores.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/ServiceFactories.h"
#include "payments/Creditos.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "sale/DlgAbreCheques.h"
#include "sale/DlgCadCliCheque.h"
#include "sale/DlgEditarDadosConsumidor.h"
#include "sale/DlgPesquisaProdutoCaixa.h"
#include "sale/DlgSelecionaTabelaPrecos.h"
#include "sale/FrameEndereco.h"
#include "ui/MessageBoxes.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace sale {

using namespace salecore;

namespace {

void Log(const QString& texto)
{
    core::Logger()->Info(texto);
}

// A field edit greyed out of the operator's reach.
void Travar(QWidget* w)
{
    w->setEnabled(false);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(Qt::lightGray));
    w->setPalette(p);
}

} // namespace

TOutrasAcoesVenda::TOutrasAcoesVenda(salecore::TContextoVenda& contexto, TServicosOutrasAcoes servicos)
    : m_ctx(contexto), m_servicos(std::move(servicos))
{
}

TOutrasAcoesVenda::~TOutrasAcoesVenda() = default;

TSituacaoOutrasAcoes TOutrasAcoesVenda::Situacao() const
{
    // Asked anew by each action that needs it, so its checks do not rest on a state kept from an
    // earlier key.
    return m_servicos.situacao ? m_servicos.situacao() : TSituacaoOutrasAcoes{};
}

void TOutrasAcoesVenda::Avisar(const QString& texto)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, texto, QStringLiteral("Aviso"));
}

bool TOutrasAcoesVenda::ExecutarAcao(TAcaoVenda acao)
{
    using A = TAcaoVenda;
    // True means that the action belongs here, even when its checks refused it or the operator
    // cancelled; it does not say that anything changed. False leaves the action to the caller.
    // Errors raised by the routines pass through.
    switch (acao) {
    case A::actProcuraProduto:
        ProcurarProduto();
        return true;
    case A::actEditarDadosCliente: {
        // These checks stand here and not in EditarDadosConsumidor, so another caller of that
        // method has to make its own.
        const TSituacaoOutrasAcoes s = Situacao();
        if (!s.caixaAberto || s.sessaoVencida || m_ctx.controlador.ModoConsulta() || !s.visivel)
            return true;
        // Cleared only after the checks, so a refused key leaves the typed line alone.
        m_ctx.controlador.LimparEntrada();
        EditarDadosConsumidor(0);
        return true;
    }
    case A::actCalculadora:
        Calculadora();
        return true;
    case A::actAbreCheques:
        AbrirCheques();
        return true;
    case A::actTabelaPrecos:
        TabelaPrecos();
        return true;
    case A::actLancarNotaManual:
        LancarNotaManual();
        return true;
    case A::actAbrirGaveta:
    case A::actMenuMFe:
        return true; // the controller's log lines are all these keys do
    default:
        return false;
    }
}

// ---- F3 -------------------------------------------------------------------------------------

void TOutrasAcoesVenda::ProcurarProduto()
{
    ControladorVenda& ctl = m_ctx.controlador;
    // The search opens in states other than payment as long as an item may be typed, but its
    // result is used only in vsAdicionandoItem, which is tested after the dialog.
    const TSituacaoOutrasAcoes s = Situacao();
    if (ctl.State() == TfrmVendaState::vsEmPagamento || !s.permiteDigitarItem || !s.visivel)
        return;
    core::IBundlePtr resultado;
    const bool escolhido = m_servicos.pesquisarProduto ? m_servicos.pesquisarProduto(resultado)
                                                       : TfrmDlgPesquisaProdutoCaixa::Execute(resultado, 0);
    if (!escolhido || !resultado)
        return;
    // The state is read again because the dialog ran in between and the sale may have moved on;
    // the choice is then dropped with a log line.
    if (ctl.State() != TfrmVendaState::vsAdicionandoItem) {
        Log(core::Format(QStringLiteral("Ignorando produto escolhido. State = %s"), NomeState(ctl.State())));
        return;
    }
    // A typed quantity ("3*") stays in front of the chosen code.
    if (!ctl.Entrada().contains(u'*'))
        ctl.LimparEntrada();
    const QString ident = resultado->GetStringDef(QStringLiteral("ident"), QString());
    Log(core::Format(QStringLiteral("Produto escolhido = %s"), ident));
    // Typed as the operator would, through the command line's filter; no Enter.
    ctl.SetOcupado(false);
    // With "3*" already typed and an ident of 789, the entry becomes 3*789, provided the filter
    // takes each character. An empty ident types nothing.
    for (const QChar c : ident)
        ctl.CaracterDigitado(c);
}

// ---- F10 ------------------------------------------------------------------------------------

bool TOutrasAcoesVenda::EditarDadosConsumidor(int modo)
{
    // Copies the sale's consumer data into the dialog and copies it back only on OK. On any other
    // answer it returns false before the first write to the sale.
    TDadosVenda& d = m_ctx.dados;
    TfrmDlgEditarDadosConsumidor dlg(nullptr, modo != 0);
    dlg.setWindowModality(Qt::ApplicationModal);

    TDadosConsumidor c;
    c.Cep = d.cepConsumidor;
    // A blank state, or one of spaces only, is offered as the company's own, and so is the city
    // below. OK copies the dialog's fields back, so these defaults can become the sale's data.
    c.UF = d.ufConsumidor.trimmed().isEmpty() ? data::Empresas().GetAUF() : d.ufConsumidor;
    // The dialog uses 0 for no customer where the sale uses null; the copy back after OK turns 0
    // into null again.
    c.ClienteId = core::VarIsNullOrEmpty(d.clienteId) ? 0 : d.clienteId.toInt();
    c.Nome = d.nomeConsumidor;
    c.Logradouro = d.enderecoConsumidor;
    c.Bairro = d.bairroConsumidor;
    c.Cidade = d.cidadeConsumidor.trimmed().isEmpty() ? data::Empresas().GetACidade() : d.cidadeConsumidor;
    c.CodMunicipio = d.codMunicipioConsumidor;
    c.CpfCnpj = d.cpfCnpjConsumidor;
    c.Numero = d.numeroConsumidor;
    c.PontoReferencia = d.pontoReferencia;
    c.InformarCpfNoCupom = d.informarCpfNoCupom;
    dlg.Preencher(c);
    dlg.chkInformarCPFCupom->setChecked(d.informarCpfNoCupom);

    // An order's customer came with the order: what it filled may not be changed here.
    bool pedidoComCliente = false;
    if ((m_ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto) && d.PedidoCarregado()) {
        if (!m_qryClientePedido) {
            m_qryClientePedido = data::Connection().GetLookupSession()->NewConsulta();
            m_qryClientePedido->SetSQL({QStringLiteral("select cliente_id from pedidos where id = :id")});
        }
        data::IConsulta& q = *m_qryClientePedido;
        q.Close();
        q.ParamByName(QStringLiteral("id")).SetValue(core::Variant(d.pedidoId.toInt()));
        q.Open();
        // An order that is not found, or whose cliente_id is null, leaves the fields open. The
        // value is read before Close, while the row is still there.
        pedidoComCliente = !q.IsEmpty() && !core::VarIsNullOrEmpty(q.GetFieldValue(QStringLiteral("cliente_id")));
        q.Close();
    }
    // Locks only what already holds text, so whatever the order left blank can still be typed. It
    // runs twice, and each run judges by what the dialog shows at that moment.
    const auto travar = [&dlg, &d] {
        TfmeEndereco& e = *dlg.fmeEndereco1;
        dlg.btnOk->SetDefault(false);
        const auto seTemTexto = [](QWidget* w, const QString& texto) {
            if (!texto.trimmed().isEmpty())
                Travar(w);
        };
        seTemTexto(e.lkEditUF, e.UF());
        seTemTexto(dlg.edtNomeCliente, dlg.Nome());
        seTemTexto(e.edtEndereco, e.Logradouro());
        seTemTexto(e.edtBairro, e.Bairro());
        seTemTexto(e.dlcbCidade, e.Cidade());
        seTemTexto(e.edtCod_Municipio, e.CodMunicipio());
        // The digits decide, not the raw text: a document of punctuation alone counts as none.
        // With one present the field and its search are locked, OK becomes the default button and
        // the focus goes to the check box; without one the focus goes to the document field.
        const bool temCpf = !core::zvfunc::DigitsOnly(d.cpfCnpjConsumidor).isEmpty();
        if (temCpf) {
            Travar(dlg.edtCNPJ);
            dlg.spdFindCliente->setEnabled(false);
            dlg.btnOk->SetDefault(true);
            dlg.chkInformarCPFCupom->setFocus(Qt::OtherFocusReason);
        } else {
            dlg.edtCNPJ->setFocus(Qt::OtherFocusReason);
        }
        // A house number of 0 counts as not given and stays open, unless there is a CPF or CNPJ,
        // which locks the field as well.
        if (d.numeroConsumidor >= 1 || temCpf)
            Travar(e.edtNumero);
        if (!d.cepConsumidor.trimmed().isEmpty()) {
            Travar(e.edtCEP);
            e.spdFindCEP->setEnabled(false);
        }
    };
    if (pedidoComCliente) {
        // The timer below has the dialog as its context, so the second run is dropped if the
        // dialog is destroyed first; the lambda holds a reference to it.
        travar();
        // Again once shown: showing the dialog looks the number up and may open the fields.
        QTimer::singleShot(0, &dlg, travar);
    }

    const bool ok = m_servicos.executarDadosConsumidor ? m_servicos.executarDadosConsumidor(dlg)
                                                       : dlg.exec() == ui::mrOk;
    if (!ok)
        return false;

    const int cliente = dlg.ClienteId();
    d.clienteId = cliente == 0 ? core::Variant::null() : core::Variant(cliente);
    if (cliente != 0) {
        double credito = 0;
        // An unavailable credit service is only logged: the credit is then 0 and the customer is
        // still accepted. Other exceptions are not caught here.
        try {
            credito = payments::NovosCreditos()->GetSaldoPorCodigo(cliente);
        } catch (const data::EServicoIndisponivel& e) {
            core::Logger()->Warn(e.message());
        }
        d.creditoDisponivel = core::RoundCents(credito);
    }
    const TfmeEndereco& e = *dlg.fmeEndereco1;
    d.nomeConsumidor = dlg.Nome();
    d.enderecoConsumidor = e.Logradouro();
    d.numeroConsumidor = e.Numero();
    d.bairroConsumidor = e.Bairro();
    d.cidadeConsumidor = e.Cidade();
    d.codMunicipioConsumidor = e.CodMunicipio();
    d.ufConsumidor = e.UF();
    // Kept as digits only, so 111.222.333-44 is stored as 11122233344.
    d.cpfCnpjConsumidor = core::zvfunc::DigitsOnly(dlg.CpfCnpj());
    d.cepConsumidor = e.Cep();
    d.pontoReferencia = e.PontoReferencia();
    d.informarCpfNoCupom = dlg.InformarCpfNoCupom();
    // Called after the last field is written, so the listener finds the new data complete.
    if (m_servicos.clienteAlterado)
        m_servicos.clienteAlterado();
    return true;
}

// ---- Shift+F10 ------------------------------------------------------------------------------

void TOutrasAcoesVenda::Calculadora()
{
    const QString comando = data::LocalConfig()->ReadString(kChaveCalculadora, kCalculadoraPadrao).trimmed();
    // Program and arguments apart: the command line is never handed to a shell.
    QStringList partes = QProcess::splitCommand(comando);
    // A command that is blank after trimming splits into no parts, and takeFirst must not be
    // called on an empty list.
    if (partes.isEmpty())
        throw core::EOperationError(core::Format(kMsgCalculadoraNaoConfigurada, kChaveCalculadora));
    // What remains in partes is the arguments. Quotes keep a path with spaces together: "/opt/my
    // calc/run" -x gives one program and one argument.
    const QString programa = partes.takeFirst();
    // startDetached does not wait for the program to end, so the sale goes on while the calculator
    // is open.
    const bool iniciou = m_servicos.iniciarPrograma ? m_servicos.iniciarPrograma(programa, partes)
                                                    : QProcess::startDetached(programa, partes);
    if (!iniciou)
        throw core::EOperationError(core::Format(kMsgCalculadoraNaoIniciada, comando, kChaveCalculadora));
}

// ---- F12 ------------------------------------------------------------------------------------

void TOutrasAcoesVenda::AbrirCheques()
{
    const TSituacaoOutrasAcoes s = Situacao();
    if (s.sessaoVencida || m_ctx.controlador.ModoConsulta() || !s.visivel || !s.caixaAberto)
        return;
    // A missing sale is told to the operator, while the refusals above are silent.
    if (!(m_ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto)) {
        m_ctx.controlador.MostrarMensagemTeclado(kMsgVendaNaoAberta);
        return;
    }
    if (!m_servicos.cheques)
        return;
    platform::TDataSet& cheques = *m_servicos.cheques;
    // The editor's changes are kept in the list's change log until the answer: OK merges
    // them, Cancel (or a failure) undoes them.
    const bool cacheAnterior = cheques.CachedUpdates();
    cheques.SetCachedUpdates(true);
    bool ok = false;
    // The destructor covers every way out, exceptions included, and ok turns true only after
    // ApplyUpdates has succeeded. Its order matters: changes are undone while the list still
    // caches them, and only then is the earlier caching mode put back.
    struct Desfazer
    {
        platform::TDataSet& lista;
        bool& ok;
        bool cacheAnterior;
        ~Desfazer()
        {
            if (!ok)
                lista.CancelUpdates();
            lista.SetCachedUpdates(cacheAnterior);
        }
    } desfazer{cheques, ok, cacheAnterior};
    const bool confirmado =
        m_servicos.editarCheques ? m_servicos.editarCheques(cheques) : TfrmDlgAbreCheques::Executar(&cheques);
    if (confirmado) {
        // Posted first so that a row still being edited is among the changes applied.
        cheques.Post();
        auto anterior = cheques.OnUpdateRecord;
        // Marks each change as applied without writing it anywhere, so ApplyUpdates only merges
        // the log into the list. The list's earlier handler is put back on success and on failure.
        cheques.OnUpdateRecord = [](platform::TUpdateKind, platform::TUpdateAction& acao) {
            acao = platform::TUpdateAction::Applied;
        };
        try {
            cheques.ApplyUpdates();
        } catch (...) {
            cheques.OnUpdateRecord = anterior;
            throw;
        }
        cheques.OnUpdateRecord = anterior;
        ok = true;
    }
    // The guard would undo the changes only when the method ends, too late for SalvarVenda, which
    // has to save the list as it was before the editor opened.
    if (!confirmado) {
        cheques.CancelUpdates();
        // The recovery file follows the list back.
        m_ctx.gravacao.SalvarVenda();
    }
}

// ---- Ctrl+T ---------------------------------------------------------------------------------

void TOutrasAcoesVenda::TabelaPrecos()
{
    // There are two kinds of refusal: a closed till, an expired session or a hidden screen end
    // silently, while a block or an open sale raises an error. A till blocked in both ways reports
    // the general block, which is tested first.
    const TSituacaoOutrasAcoes s = Situacao();
    if (!s.caixaAberto || s.sessaoVencida || !s.visivel)
        return;
    if (s.bloqueado)
        throw core::EOperacaoInvalida(kMsgCaixaBloqueadoTabelaPrecos);
    if (s.bloqueadoPorUsuario)
        throw core::EOperacaoInvalida(core::Format(kMsgCaixaBloqueadoUsuarioTabelaPrecos, s.nomeUsuarioBloqueio));
    if (m_ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto)
        throw core::EOperationError(kMsgTabelaPrecosVendaEmAndamento);

    // The prompt given to this object comes before the shared one from SenhaSupervisorVenda();
    // with neither, the change is refused instead of going ahead without a password.
    TSolicitarSenhaSupervisor supervisor = m_servicos.solicitarSenhaSupervisor;
    if (!supervisor)
        supervisor = SenhaSupervisorVenda();
    if (!supervisor)
        throw core::EOperacaoInvalida(kMsgSupervisorIndisponivel);
    QString nome;
    // A failed password does more than refuse: the sale and the screen go back to ttpVarejoAP,
    // whatever table was in use.
    if (!supervisor(nome)) {
        m_ctx.dados.tipoTabelaPrecos = TTipoTabelaPrecos::ttpVarejoAP;
        m_ctx.tela.MostrarTabelaPrecos(TTipoTabelaPrecos::ttpVarejoAP);
        return;
    }
    // The selection works on a copy, so cancelling or an unsupported number leaves the table in
    // use as it was.
    quint8 tabela = static_cast<quint8>(m_ctx.dados.tipoTabelaPrecos);
    const bool confirmado = m_servicos.selecionarTabela ? m_servicos.selecionarTabela(tabela)
                                                        : TfrmDlgSelecionaTabelaPrecos::Execute(tabela);
    if (!confirmado)
        return;
    // Tested before the cast, which would accept any number. The value is unsigned, so only the
    // upper limit needs a test.
    if (tabela > static_cast<quint8>(TTipoTabelaPrecos::ttpAtacadoAP))
        throw core::EOperationError(kMsgTabelaPrecosNaoImplementada);
    m_ctx.dados.tipoTabelaPrecos = static_cast<TTipoTabelaPrecos>(tabela);
    m_ctx.tela.MostrarTabelaPrecos(m_ctx.dados.tipoTabelaPrecos);
}

// ---- Ctrl+N ---------------------------------------------------------------------------------

void TOutrasAcoesVenda::LancarNotaManual()
{
    QString valor;
    bool ok = false;
    if (m_servicos.inputBox) {
        ok = m_servicos.inputBox(kTituloNotaManual, kPromptNotaManual, valor);
    } else {
        ok = ui::InputBox(kTituloNotaManual, kPromptNotaManual, valor);
    }
    if (!ok)
        return;
    // Text that is not a whole number, an empty box included, counts as 0 and does not stop the
    // entry; only cancelling the box does.
    bool numero = false;
    int n = valor.trimmed().toInt(&numero);
    if (!numero)
        n = 0;
    // Stored as text padded with zeros to six digits: 42 becomes 000042 and the fallback 0 becomes
    // 000000. A longer number is not cut.
    m_ctx.dados.numeroNotaManual = core::Variant(core::Format(QStringLiteral("%.6d"), n));
    m_ctx.dados.notaManual = true;
}

// ---- the cheque list's field rules ----------------------------------------------------------

void TOutrasAcoesVenda::LigarRegrasCheques(platform::TDataSet& lista)
{
    // The observer keeps this object and the list by address, so both must live as long as the
    // list can send events. Events without a field are ignored.
    platform::TDataSet* ds = &lista;
    lista.AddObserver([this, ds](platform::TDataEvent evento, platform::TField* campo) {
        if (evento == platform::TDataEvent::RecordChanged && campo)
            DSChequesDataChange(*ds, *campo);
    });
}

// Runs the rule of the changed field. The rules write to the same list, so their writes come back
// here; without the flag, clearing cpf_cnpj in CpfCnpjAlterado would start that rule again from
// inside itself.
void TOutrasAcoesVenda::DSChequesDataChange(platform::TDataSet& lista, platform::TField& campo)
{
    // The rules' own writes and a rebuilt sale's rows (which hold what the rules gave) are
    // not checked again.
    if (m_regrasEmCurso || m_ctx.dados.recuperando)
        return;
    // Compared in lower case, so the spelling of the field name in the list does not matter.
    const QString nome = campo.FieldName().toLower();
    if (nome != QStringLiteral("cpf_cnpj") && nome != QStringLiteral("banco"))
        return;
    m_regrasEmCurso = true;
    // Clears the flag even when a query or dialog throws; otherwise the rules would stay switched
    // off for later changes.
    struct Fim
    {
        bool& b;
        ~Fim() { b = false; }
    } fim{m_regrasEmCurso};
    if (nome == QStringLiteral("cpf_cnpj"))
        CpfCnpjAlterado(lista);
    else
        BancoAlterado(lista);
}

// Finds the issuer in steps: an empty number clears it, a customer on file fills it, and an
// unknown number must pass the check before the operator is asked for a name and phone to
// register. Each step returns once it has settled the case.
void TOutrasAcoesVenda::CpfCnpjAlterado(platform::TDataSet& lista)
{
    // emit_id and nome_emit are optional and skipped when the list lacks them; cpf_cnpj is
    // required.
    platform::TField* emitId = lista.FindField(QStringLiteral("emit_id"));
    platform::TField* nomeEmit = lista.FindField(QStringLiteral("nome_emit"));
    platform::TField& cpfCnpj = lista.FieldByName(QStringLiteral("cpf_cnpj"));
    const auto preencher = [&](const core::Variant& id, const QString& nome) {
        if (emitId)
            emitId->SetValue(id);
        if (nomeEmit)
            nomeEmit->SetValue(nome.isEmpty() ? core::Variant::null() : core::Variant(nome));
    };
    if (cpfCnpj.AsString().trimmed().isEmpty()) {
        preencher(core::Variant::null(), QString());
        return;
    }
    const QString digitos = core::zvfunc::DigitsOnly(cpfCnpj.AsString());
    int codigo = 0;
    QString nome;
    // Only a complete number, 11 digits for a CPF or 14 for a CNPJ, is looked up. A customer found
    // is taken without the validity check below.
    if ((digitos.size() == 11 || digitos.size() == 14) && LocalizarCliente(digitos, codigo, nome)) {
        preencher(core::Variant(codigo), nome);
        return;
    }
    // The length chooses the rule: 11 digits or fewer are judged as a CPF, more as a CNPJ. So 13
    // digits get the CNPJ warning on length alone.
    if (digitos.size() <= 11) {
        if (!core::TCPF::IsValid(digitos, true)) {
            Avisar(kMsgCpfInvalido);
            return;
        }
    } else if (digitos.size() != 14 || !core::TCNPJ::IsValid(digitos, true)) {
        Avisar(kMsgCnpjInvalido);
        return;
    }
    QString nomeCliente;
    QString fone;
    const bool ok = m_servicos.cadastroClienteCheque ? m_servicos.cadastroClienteCheque(nomeCliente, fone)
                                                     : TfrmDlgCadCliCheque::Executar(nomeCliente, fone);
    // Without a name there is no issuer to register, so the number goes too and the cheque does
    // not keep a document that belongs to nobody.
    if (!ok) {
        cpfCnpj.Clear();
        preencher(core::Variant::null(), QString());
        return;
    }
    // The same upper-case name goes to the customer record and to the cheque, so the two agree.
    const QString nomeMaiusculo = nomeCliente.toUpper();
    codigo = CadastrarClienteCheque(nomeMaiusculo, fone, digitos);
    preencher(core::Variant(codigo), nomeMaiusculo);
}

// Looks for the number among the current company's customers and writes codigo and nome only when
// it returns true. It expects bare digits: 11 are searched as a CPF, any other length as a CNPJ.
bool TOutrasAcoesVenda::LocalizarCliente(const QString& digitos, int& codigo, QString& nome)
{
    const bool cpf = digitos.size() == 11;
    // A reference to the member, so the query created below is kept for the next call. CPF and
    // CNPJ are in different columns and need a query each.
    std::shared_ptr<data::IConsulta>& q = cpf ? m_qryClienteCpf : m_qryClienteCnpj;
    if (!q) {
        q = data::Connection().GetLookupSession()->NewConsulta();
        q->SetSQL({QStringLiteral("select acodcliente, anome from cliente"),
                   cpf ? QStringLiteral("where acodempresa = :acodempresa and acpf = :numero")
                       : QStringLiteral("where acodempresa = :acodempresa and acgc = :numero")});
    }
    q->Close();
    q->ParamByName(QStringLiteral("acodempresa")).SetValue(core::Variant(data::EmpresaAtual()));
    q->ParamByName(QStringLiteral("numero")).SetValue(core::Variant(digitos));
    q->Open();
    const bool achou = !q->IsEmpty();
    // Should several customers share the number, the first row returned is taken; the SQL sets no
    // order.
    if (achou) {
        codigo = q->GetFieldValue(QStringLiteral("acodcliente")).toInt();
        nome = q->GetFieldValue(QStringLiteral("anome")).toString();
    }
    q->Close();
    return achou;
}

int TOutrasAcoesVenda::CadastrarClienteCheque(const QString& nome, const QString& fone, const QString& digitos)
{
    // A cheque customer of the current company with its own code; a CNPJ goes to its own
    // column (acpf holds 11 characters).
    const bool cpf = digitos.size() <= 11;
    data::TConnection& conexao = data::Connection();
    // Drawn before the insert, because the code is both written to the row and returned to the
    // cheque. A code whose insert fails is not given back here.
    const int codigo = conexao.NextGeneratorValue(QStringLiteral("CLIENTES_IDGEN"), 1);
    // A short transaction of its own that never waits: the sale's work is not committed with it.
    const data::IConnectionSessionPtr sessao = conexao.NewSession(data::kDefaultTransactionParams);
    sessao->StartTransaction();
    data::IConsultaPtr q = sessao->NewConsulta();
    // The column list and the value list switch on the same cpf flag, as does the parameter name
    // below; the three must change together.
    q->SetSQL({QStringLiteral("insert into cliente"),
               cpf ? QStringLiteral("(acodcliente, acodempresa, anome, aapelido, afone, aCPF, atipo, tipo_cadastro, ind_ie)")
                   : QStringLiteral("(acodcliente, acodempresa, anome, aapelido, afone, aCGC, atipo, tipo_cadastro, ind_ie)"),
               QStringLiteral("values"),
               cpf ? QStringLiteral("(:acodcliente, :acodempresa, :anome, :aapelido, :afone, :aCPF, :atipo, :tipo_cadastro, :ind_ie)")
                   : QStringLiteral("(:acodcliente, :acodempresa, :anome, :aapelido, :afone, :aCGC, :atipo, :tipo_cadastro, :ind_ie)")});
    q->ParamByName(QStringLiteral("acodcliente")).SetValue(core::Variant(codigo));
    q->ParamByName(QStringLiteral("acodempresa")).SetValue(core::Variant(data::EmpresaAtual()));
    q->ParamByName(QStringLiteral("anome")).SetValue(core::Variant(nome));
    // Only the short name is cut: a name of 40 characters goes whole into anome and its first 30
    // into aapelido.
    q->ParamByName(QStringLiteral("aapelido")).SetValue(core::Variant(nome.left(30)));
    q->ParamByName(QStringLiteral("afone")).SetValue(core::Variant(fone));
    q->ParamByName(cpf ? QStringLiteral("aCPF") : QStringLiteral("aCGC")).SetValue(core::Variant(digitos));
    q->ParamByName(QStringLiteral("atipo")).SetValue(core::Variant(QString(cpf ? QStringLiteral("F") : QStringLiteral("J"))));
    q->ParamByName(QStringLiteral("tipo_cadastro")).SetValue(core::Variant(QStringLiteral("Q")));
    q->ParamByName(QStringLiteral("ind_ie")).SetValue(core::Variant(QStringLiteral("1")));
    // The query is released before Commit or Rollback, so it does not outlive the transaction it
    // ran in. The error is passed on after the rollback, and the caller then writes no issuer into
    // the cheque.
    try {
        q->Execute();
        q.reset();
        sessao->Commit();
    } catch (...) {
        q.reset();
        sessao->Rollback();
        throw;
    }
    return codigo;
}

// Fills the bank's name from its code. An unknown code clears the name, so the one found for an
// earlier code does not stay beside it; a list without nome_banco is left alone.
void TOutrasAcoesVenda::BancoAlterado(platform::TDataSet& lista)
{
    platform::TField* nomeBanco = lista.FindField(QStringLiteral("nome_banco"));
    if (!nomeBanco)
        return;
    if (!m_qryBanco) {
        m_qryBanco = data::Connection().GetLookupSession()->NewConsulta();
        m_qryBanco->SetSQL({QStringLiteral("select adescricao from bancos where acodbanco = :acodbanco")});
    }
    data::IConsulta& q = *m_qryBanco;
    q.Close();
    // Passed as the field's own text, so a code held as 001 is searched with its zeros.
    q.ParamByName(QStringLiteral("acodbanco")).SetValue(core::Variant(lista.FieldByName(QStringLiteral("banco")).AsString()));
    q.Open();
    if (q.IsEmpty())
        nomeBanco->Clear();
    else
        nomeBanco->SetValue(q.GetFieldValue(QStringLiteral("adescricao")));
    q.Close();
}

} // namespace sale
