#include "records/Pedidos_Cheques.h"
