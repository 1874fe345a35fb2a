#include "settings_quillon/PinDialog.h"
