#include "shell/Dm1.h"
// WIP
