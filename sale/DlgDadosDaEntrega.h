#pragma once
// The delivery data of a sale (Alt+E): the courier, the delivery address (found among the
// stored ones or stored anew when the dialog ends with OK) and the remark; the change-for
// amount is shown only.
#include <QString>
#include <functional>
#include <memory>

#include "core/Variant.h"
#include "ui/DlgGeneric.h"

class QLabel;
class QToolButton;

namespace commerce {
class TEntregadores;
}

namespace ui {
class TzvEdit;
}

namespace sale {

class TfmeEndereco;

class TfrmDlgDadosDaEntrega : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    explicit TfrmDlgDadosDaEntrega(QWidget* parent = nullptr);
    ~TfrmDlgDadosDaEntrega() override;

    ui::TzvEdit* edtCodEntregador;
    QToolButton* spdFindEntregador;
    ui::TzvEdit* edtNome;
    ui::TzvEdit* edtApelido;
    TfmeEndereco* fmeEndereco1;
    ui::TzvEdit* edtObservacoes;
    ui::TzvEdit* edtVrTrocoPara;

    // Modal. On OK the courier, the address id (GravarEndereco) and the remark are returned;
    // an error storing the address reaches the caller after the dialog closed.
    static bool Execute(core::Variant& codEntregador, core::Variant& enderecoId, double vrTrocoPara,
                        core::Variant& observacao, QWidget* parent = nullptr);

    // Fills the dialog as Execute does before showing it.
    void Preencher(const core::Variant& codEntregador, const core::Variant& enderecoId, double vrTrocoPara,
                   const core::Variant& observacao);
    // Loads the stored address (its fields then leave the tab order); below 1 or not found:
    // every field in the tab order.
    void SetEnderecoId(const core::Variant& id);
    core::Variant EnderecoId() const { return m_enderecoId; }
    // Raises the first failing check's message (core::EValidationError); after the courier and
    // the address checks, a typed text the database cannot store (the focus goes to it).
    void Validar();
    // The id of a stored address equal to the typed one (the reference point aside), or a
    // new one stored with it; in a transaction of its own, committed.
    int GravarEndereco();

    static inline const QString kMsgEntregadorInvalido =
        QStringLiteral("Informe um entregador válido e tente novamente");
    static inline const QString kMsgLogradouroInvalido =
        QStringLiteral("Informe um logradouro válido e tente novamente");
    static inline const QString kMsgCidadeInvalida = QStringLiteral("Informe uma cidade válida e tente novamente");
    static inline const QString kMsgBairroInvalido = QStringLiteral("Informe um bairro válido e tente novamente");
    static inline const QString kMsgNumeroInvalido = QStringLiteral("Informe um número válido e tente novamente");
    static inline const QString kMsgEntregadorNaoCadastrado =
        QStringLiteral("Entregador não cadastrado! Verifique e tente novamente.");

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtCodEntregadorExit();
    void spdFindEntregadorClick();
    void CepAlterado();
    void btnOkClick();
    void PorNaOrdemDeTab(bool todos);
    void Protegido(const std::function<void()>& handler);

    std::unique_ptr<commerce::TEntregadores> m_entregadores;
    core::Variant m_enderecoId = core::Variant::null();
    bool m_ocupado = false;
};

} // namespace sale
