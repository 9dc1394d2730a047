#pragma once
// The weighing scale of the station, behind IBalanca so the sale screen can be driven
// without a device. TBalanca talks to the scale over a serial line (8 data bits, no
// parity, 1 stop bit, no flow control, at the configured baud rate) and asks for the
// weight on demand; the weight comes back in kilograms with three decimals.
//
// One request/answer framing per family of models (<X> is the byte 0xXX):
//
//  * STX, five digits: TOLEDO, DIGITRON, FILIZOLA, URANO, LUCASTEC, MAGNA, URANOPOP, LIDER.
//    Request <05> (ENQ). Answer <02> ddddd <03>: the weight in grams ("01234" = 1,234 kg).
//    In place of the digits "IIIII" means the weight is not stable, "SSSSS" above the
//    capacity, "NNNNN" below zero.
//  * STX, six digits: TOLEDO2180 (platform scales up to 999,999 kg). As above with six
//    characters: <02> dddddd <03>, "IIIIII", "SSSSSS", "NNNNNN".
//  * Scanner-scale: MAGELLAN. Request "S11" <0D>. Answer "S11" ddddd <0D> (grams), or
//    "S141" <0D> not stable, "S142" <0D> below zero, "S143" <0D> above the capacity.
//
// Bytes before the start of an answer (line noise, a late answer to an earlier request)
// are skipped. The read blocks the calling thread, never longer than the time-out given.
#include <QString>
#include <memory>

#include "core/Exceptions.h"

class QSerialPort;

namespace platform {

// Every failure of the scale, with a message the operator can act on.
class EBalancaError : public core::Exception
{
public:
    using Exception::Exception;
};

enum class TModeloBalanca {
    Nenhum,
    Toledo,
    Toledo2180,
    Digitron,
    Filizola,
    Urano,
    Lucastec,
    Magna,
    Magellan,
    UranoPop,
    Lider,
};

// "TOLEDO", "TOLEDO2180", "DIGITRON", "FILIZOLA", "URANO", "LUCASTEC", "MAGNA", "MAGELLAN",
// "URANOPOP", "LIDER" in any case; any other text (blank or padded ones too) is Nenhum.
TModeloBalanca ModeloBalancaPorNome(const QString& nome);
// The stored name of a model; Nenhum gives the empty text.
QString NomeModeloBalanca(TModeloBalanca modelo);

class IBalanca
{
public:
    virtual ~IBalanca() = default;

    // Port, baud rate and model take effect at the next Ativar; changing them while active
    // raises EBalancaError (the open line would silently keep the old ones).
    virtual void SetPorta(const QString& porta) = 0;
    virtual QString GetPorta() const = 0;
    virtual void SetBaudRate(int baud) = 0;
    virtual int GetBaudRate() const = 0;
    virtual void SetModelo(TModeloBalanca modelo) = 0;
    virtual TModeloBalanca GetModelo() const = 0;

    // Takes the line. Raises EBalancaError without a model, on a port that does not open
    // or does not take the settings; the scale then stays inactive.
    virtual void Ativar() = 0;
    // Releases the line; an inactive scale is left as it is.
    virtual void Desativar() = 0;
    virtual bool Ativa() const = 0;

    // Asks for the weight and waits at most tempoLimiteMs for the answer. Raises
    // EBalancaError when inactive, on no answer, an unreadable answer, an unstable,
    // negative or excessive weight.
    virtual double LerPeso(int tempoLimiteMs) = 0;
};

class TBalanca : public IBalanca
{
public:
    TBalanca();
    ~TBalanca() override;
    TBalanca(const TBalanca&) = delete;
    TBalanca& operator=(const TBalanca&) = delete;

    void SetPorta(const QString& porta) override;
    QString GetPorta() const override { return m_porta; }
    void SetBaudRate(int baud) override;
    int GetBaudRate() const override { return m_baud; }
    void SetModelo(TModeloBalanca modelo) override;
    TModeloBalanca GetModelo() const override { return m_modelo; }

    void Ativar() override;
    void Desativar() override;
    bool Ativa() const override;
    double LerPeso(int tempoLimiteMs) override;

private:
    void ExigirInativa(const char* oque) const;

    QString m_porta;
    int m_baud = 2400;
    TModeloBalanca m_modelo = TModeloBalanca::Nenhum;
    std::unique_ptr<QSerialPort> m_linha;
};

} // namespace platform
