/* String table of the Vantorel deliverable; included by Vantorel.rc and compiled
 * into the native build by StringTables.cpp. */
#define DELIVERABLE_STRING_1 "Camera Set"
#define DELIVERABLE_STRING_2 "Format"
#define DELIVERABLE_STRING_3 "Vantorel Camera (Strata)"
#define DELIVERABLE_STRING_4 "0"
#define DELIVERABLE_STRING_5 "\\PlugIn Configue\\"
#define DELIVERABLE_STRING_6 "DshowConfig.ini"
#define DELIVERABLE_STRING_7 "1"
