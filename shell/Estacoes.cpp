#include "shell/Estacoes.h"
// WIP
