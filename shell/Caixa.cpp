#include "shell/Caixa.h"
// WIP
