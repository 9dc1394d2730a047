#include "core/SystemUtils.h"
#include "core/VersaoPrograma.h"
#include "shell/Programa.h"

// The version the station compares with its database's.
PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

int main(int argc, char** argv)
{
    return shell::ExecutarPrograma(argc, argv);
}
