#pragma once
// What the NF-e tests and the benchmarks that issue against the loopback SEFAZ share: the
// shop certificate's serial and password, the company's CSC and the state's consultation
// addresses (homologation, São Paulo).
#include <QByteArray>
#include <QString>

namespace controlador_teste {

inline const QString kSerial = QStringLiteral("C0FFEE");
inline const QByteArray kSenha = QByteArrayLiteral("senha-do-pfx-7781");
inline const QString kCsc = QStringLiteral("CSC-SEGREDO-0123456789");
inline const QString kUrlConsulta = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
inline const QString kUrlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");

} // namespace controlador_teste
