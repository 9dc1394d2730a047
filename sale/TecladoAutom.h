#pragma once
// The two-line, 40-column display of the POS keyboard. Every character written and every
// clear is reported through events, so the sale screen can mirror the display in two labels
// even when no keyboard is attached (inactive: nothing goes to the port).
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Format.h"

class QLabel;

namespace sale {

// Where the display's bytes go.
class IPortaTecladoAutom
{
public:
    virtual ~IPortaTecladoAutom() = default;
    virtual void EscreverByte(uint8_t valor) = 0;
};

// The PC keyboard controller's data port, through the operating system's I/O port device.
class TPortaControladorTeclado : public IPortaTecladoAutom
{
public:
    static constexpr uint16_t kPortaDados = 96;

    explicit TPortaControladorTeclado(QString dispositivo = QStringLiteral("/dev/port"));
    // EOperationError when the process may not write to the port.
    void EscreverByte(uint8_t valor) override;

private:
    QString m_dispositivo;
};

class TzvTecladoAutom
{
public:
    static constexpr int kColunas = 40;
    static constexpr uint8_t kComando = 160;
    static constexpr uint8_t kLimpar = 1;
    static constexpr uint8_t kInicioTexto = 8;
    static constexpr uint8_t kFimTexto = 9;
    static constexpr uint8_t kEnderecoLinha1 = 128;
    static constexpr uint8_t kEnderecoLinha2 = 192;

    // Sender, the row and column (from 1) of the character and the character itself, as
    // written: its accent reaches the screen's mirror, only the device gets it without.
    using TDisplayEvent = std::function<void(TzvTecladoAutom* sender, int row, int col, const QString& message)>;
    using TDisplayClearEvent = std::function<void(TzvTecladoAutom* sender)>;

    // Without a port the keyboard controller's data port is used once the component is active.
    explicit TzvTecladoAutom(std::unique_ptr<IPortaTecladoAutom> porta = nullptr);
    ~TzvTecladoAutom();

    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    void SetOnDisplay(TDisplayEvent handler) { m_onDisplay = std::move(handler); }
    void SetOnClear(TDisplayClearEvent handler) { m_onClear = std::move(handler); }

    int Linha() const { return m_linha; }
    int Coluna() const { return m_coluna; }

    void Limpar();
    // Row 1 or 2, column 1 to 40; anything else raises EArgumentoInvalido.
    void PosicionarCursor(int linha, int coluna);
    void Escrever(const QString& texto);
    template <typename... Args>
    void EscreverFormatado(const QString& formato, const Args&... args)
    {
        Escrever(core::Format(formato, args...));
    }
    void EscreverEm(int linha, int coluna, const QString& texto);
    template <typename... Args>
    void EscreverFormatadoEm(int linha, int coluna, const QString& formato, const Args&... args)
    {
        EscreverEm(linha, coluna, core::Format(formato, args...));
    }
    void Retroceder();
    void LimparLinha(int linha);

private:
    void Enviar(uint8_t valor);

    std::unique_ptr<IPortaTecladoAutom> m_porta;
    bool m_active = false;
    int m_linha = 1;
    int m_coluna = 1;
    TDisplayEvent m_onDisplay;
    TDisplayClearEvent m_onClear;
};

// The sale screen's memory of the display, shown in its two line labels: 180 blanks at
// creation and on every clear; a clear also empties the big message label.
class TEspelhoDisplay
{
public:
    static constexpr int kTamanho = 180;

    // The labels stay the screen's; any of them may be null.
    TEspelhoDisplay(QLabel* linha1, QLabel* linha2, QLabel* painel = nullptr);

    // Makes this mirror the handler of the keyboard's events.
    void Conectar(TzvTecladoAutom& teclado);

    void Exibir(int linha, int coluna, const QString& mensagem);
    void Limpar();
    const QString& Conteudo() const { return m_display; }

private:
    QLabel* m_linha1;
    QLabel* m_linha2;
    QLabel* m_painel;
    QString m_display;
};

} // namespace sale
