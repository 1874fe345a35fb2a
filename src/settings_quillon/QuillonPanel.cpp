#include "settings_quillon/QuillonPanel.h"
