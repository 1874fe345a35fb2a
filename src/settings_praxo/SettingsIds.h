/* Dialog templates and control identifiers of the camera-settings dialogs; the shared
 * pages' own (the empty page 102, the format page 104) come with them. Plain defines
 * only: the .rc templates include this file through windres. */
#ifndef SETTINGS_PRAXO_SETTINGS_IDS_H
#define SETTINGS_PRAXO_SETTINGS_IDS_H

#include "filter/dialogs/PageIds.h"

#define IDD_SETTINGS_PANEL 103 /* the panel inside the settings page, which holds the controls */
#define IDD_PIN_SETTINGS 110   /* "Camera setting", the pin's own dialog */

/* Settings panel (103); the pin's dialog (110) uses the same number for the same role
 * unless an IDC_PIN_ name below says otherwise. */
#define IDC_EXPOSURE_US 1002
#define IDC_TEAM_A 1005
#define IDC_AE_ENABLE 1006
#define IDC_TARGET 1007
#define IDC_GAIN 1008
#define IDC_EXPOSURE 1009
#define IDC_WB_ONE_PUSH 1010
#define IDC_TEAM_B 1011
#define IDC_SATURATION 1012
#define IDC_CONTRAST 1013
#define IDC_GAMMA 1014
#define IDC_BLUE_GAIN 1015
#define IDC_GREEN_GAIN 1016
#define IDC_RED_GAIN 1017
#define IDC_SPEED_FIRST 1018
#define IDC_SPEED_SECOND 1019
#define IDC_TEAM_C 1020
#define IDC_TEAM_D 1021
#define IDC_HFLIP 1022
#define IDC_VFLIP 1023
#define IDC_BLACK_LEVEL 1025
#define IDC_TEAM_SAVE 1026
#define IDC_TEAM_LOAD 1027
#define IDC_FLAT_FIELD 1029
#define IDC_FLAT_FIELD_CALC 1030
#define IDC_SHARPNESS 1031
#define IDC_TARGET_VALUE 1035
#define IDC_GAIN_VALUE 1036
#define IDC_MONOCHROME 1037
#define IDC_RED_VALUE 1038
#define IDC_GREEN_VALUE 1039
#define IDC_BLUE_VALUE 1040
#define IDC_GAMMA_VALUE 1041
#define IDC_CONTRAST_VALUE 1042
#define IDC_SATURATION_VALUE 1043
#define IDC_BLACK_LEVEL_VALUE 1044
#define IDC_EXPOSURE_SET 1045
#define IDC_EXPOSURE_MIN 1046
#define IDC_EXPOSURE_SEC 1047
#define IDC_EXPOSURE_MS 1048
#define IDC_WB_STATUS 1049 /* only the pin's dialog has it (hidden) */
#define IDC_FLAT_FIELD_RESULT 1050
#define IDC_COLOR_GROUP 1058
#define IDC_RED_CAPTION 1059
#define IDC_GREEN_CAPTION 1060
#define IDC_BLUE_CAPTION 1061
#define IDC_DEFAULT 1063
#define IDC_WB_AUTO 1067
#define IDC_GAIN_HIGH 1068 /* "HightGain" */
#define IDC_GAIN_LOW 1069  /* "LowGain" */
#define IDC_GAIN_HDR 1070  /* "HDR" */
#define IDC_GAIN_CAPTION 1074
#define IDC_TIME_CAPTION 1075
#define IDC_TARGET_CAPTION 1076
#define IDC_UNIT_MIN 1077
#define IDC_UNIT_SEC 1078
#define IDC_UNIT_MS 1079
#define IDC_UNIT_US 1080
#define IDC_GAMMA_CAPTION 1082
#define IDC_CONTRAST_CAPTION 1083
#define IDC_BLACK_LEVEL_CAPTION 1084
#define IDC_SATURATION_CAPTION 1085
#define IDC_SHARPNESS_CAPTION 1086
#define IDC_SHARPNESS_VALUE 1087
#define IDC_NOT_SET_RESOLUTION 1088

/* The pin's dialog (110) where it differs. */
#define IDC_PIN_RESTART 1000
#define IDC_PIN_TEAM_D 1020 /* its C and D radios swap numbers */
#define IDC_PIN_TEAM_C 1021
#define IDC_PIN_MONO 1024   /* hidden, no handler */
#define IDC_PIN_NOT_SET_RESOLUTION 1037
#define IDC_PIN_BLACK_LEVEL_CAPTION 1053
#define IDC_PIN_SATURATION_CAPTION 1062
#define IDC_PIN_STRENGTH 1065 /* hidden, no effect on the camera */
#define IDC_PIN_SHARPNESS_VALUE 1066

#endif
