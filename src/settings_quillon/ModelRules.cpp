#include "settings_quillon/ModelRules.h"
