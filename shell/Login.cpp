#include "shell/Login.h"
// WIP
