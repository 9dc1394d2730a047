#pragma once
// The address frame of the sale's dialogs: CEP with its search, state and city lists,
// municipality code, street, number, district, country and reference point. The frame
// holds the address itself (one record, always in edit); its owner hears of a changed CEP
// and of a CEP picked in the search.
#include <QFrame>
#include <QString>
#include <functional>

#include "core/Bundle.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace ui {
class TzvEdit;
}

namespace commerce {
class TCEPS;
}

namespace sale {

// Reports an error raised by a handler the way the program's last-resort handler does:
// an ERROR log line and the operator message box.
void RelatarErroConsumidor(const std::exception& e);

class TfmeEndereco : public QFrame
{
    Q_OBJECT
public:
    explicit TfmeEndereco(QWidget* parent = nullptr);
    ~TfmeEndereco() override;

    QLabel* lblCEP;
    ui::TzvEdit* edtCEP;
    QToolButton* spdFindCEP;
    QLabel* lblUF;
    QComboBox* lkEditUF;
    QLabel* lblCidade;
    QComboBox* dlcbCidade;
    QLabel* lblCodMunicipio;
    ui::TzvEdit* edtCod_Municipio;
    QLabel* lblEndereco;
    ui::TzvEdit* edtEndereco;
    QLabel* lblNumero;
    ui::TzvEdit* edtNumero;
    QLabel* lblBairro;
    ui::TzvEdit* edtBairro;
    QLabel* lblPais;
    QComboBox* cboPais;
    QLabel* lblPontoReferencia;
    ui::TzvEdit* edtPontoReferencia;

    // Called after a CEP search ended with OK: (owner, result bag of TfrmDlgPesquisaCEP).
    std::function<void(QObject*, const core::IBundlePtr&)> OnCepSelecionado;
    // Called when the CEP value changed (the operator left the field with another value,
    // or SetCep set another one).
    std::function<void()> OnCepAlterado;

    QString Cep() const;
    void SetCep(const QString& value);
    QString UF() const;
    // Selects the state and reopens its cities; an unknown state leaves none selected.
    void SetUF(const QString& value);
    QString Cidade() const;
    // The city by name among the state's cities; the municipality code follows the city
    // selected in the list (a name the list lacks stays as typed text).
    void SetCidade(const QString& value);
    QString CodMunicipio() const;
    void SetCodMunicipio(const QString& value);
    QString Logradouro() const;
    void SetLogradouro(const QString& value);
    int Numero() const; // 0 when blank
    void SetNumero(int value);
    QString Bairro() const;
    void SetBairro(const QString& value);
    QString CodPais() const;
    QString PontoReferencia() const;
    void SetPontoReferencia(const QString& value);

    // Empties every field of the record (the state list stays where it is).
    void Limpar();
    // Read-only look (silver, out of the tab order, disabled) or the editable one.
    void SetSomenteLeitura(bool value);
    // Hides the country, the reference point and their labels.
    void EsconderPaisEReferencia();
    // No text field takes more characters than the same-named column of the table where the
    // owner stores the address (AENDERECO, ABAIRRO, ACIDADE, ACEP, COD_MUNICIPIO,
    // APONTO_REFERENCIA) holds.
    void LimitarPelasColunas(const QString& tabela);
    // ui::VerificarCampoParaBanco over the text fields shown, in the tab order.
    void VerificarTextos();

    // The CEP button: the search and, on OK, OnCepSelecionado.
    void spdFindCEPClick();

    // The postal-code register's Localizar for the CEP; a lookup on the web service runs off
    // the screen's thread behind a status window (the operator may stop it with the button
    // or Esc: platform::EAbort). Its failure raises with the fields as they were.
    static bool LocalizarCep(commerce::TCEPS& ceps, const QString& cep);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AbrirCidades();
    void dlcbCidadeChange();
    void dlcbCidadeExit();
    void edtCod_MunicipioExit();
    void edtCEPExit();

    QString m_cepAnterior;
    bool m_ocupado = false; // an exit handler is reporting: focus moves are its own
};

} // namespace sale
