#include "settings_quillon/SettingsPage.h"
