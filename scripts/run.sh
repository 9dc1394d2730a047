#!/usr/bin/env bash
# Builds the till and starts it on a demo station: the Debian packages, the build, and on
# the first run the embedded demo database and the station's settings ("vx_config.ini") in
# the program folder (PDV_HOME when set, else the executable's folder build/bin). The till
# starts with "-emulador": no NFC-e checks and no fiscal transmission. Without a display it
# runs on Qt's offscreen platform (QT_QPA_PLATFORM may name another one).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pdv pdv_dbcreate

pasta="${PDV_HOME:-$PWD/build/bin}"
mkdir -p "$pasta"
pasta="$(cd "$pasta" && pwd)"
# The NF-e schema package and the SEFAZ endpoint file, which the build places in build/bin, in a
# station folder of its own too.
if [ ! -d "$pasta/schemas/nfe" ]; then
  mkdir -p "$pasta/schemas"
  cp -r resources/schemas/nfe "$pasta/schemas/nfe"
fi
[ -f "$pasta/DfeNFeServicos.ini" ] || cp resources/nfe/DfeNFeServicos.ini "$pasta/DfeNFeServicos.ini"
banco="$pasta/pdv-demo.fdb"
config="$pasta/vx_config.ini"

if [ ! -f "$banco" ]; then
  echo "Criando o banco de demonstração em $banco"
  build/db/pdv_dbcreate "embedded:$banco" --demo
fi

if [ ! -f "$config" ]; then
  echo "Criando as configurações da estação em $config"
  # Station 1 of the demo, already set up, in NFC-e mode (run with -emulador), product codes
  # typed at the till; the till's receipt printer and the coupon printer write to files in
  # the program folder. Owner-only, as the program keeps the file (it may hold the database password).
  (umask 077 && printf '%s\r\n' \
    '[Data Location]' 'servername=embedded' "vendalux=$banco" 'ModoStandAlone=1' \
    '[Estacao]' 'ID=1' \
    '[Caixa]' 'ConfigInicialCXRealizada=1' \
    '[Dispositivos]' 'modo_operacao_cx=3' \
    '[ImpressoraCaixa]' 'Tipo_Comunicacao=2' "DiretorioImpressaoArquivo=$pasta" \
    '[ImpressoraCupomCaixa]' 'Tipo_Comunicacao=2' "DiretorioImpressaoArquivo=$pasta" \
    >"$config")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
export PDV_HOME="$pasta"
exec build/bin/pdv -emulador
