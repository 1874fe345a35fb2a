/* Identifiers of the dialog templates and their controls; shared by the .rc files and the
 * code that creates the dialogs. */
#ifndef VANTOREL_RESOURCE_H
#define VANTOREL_RESOURCE_H

/* The hidden window that receives device-change broadcasts. */
#define IDD_DEVICE_WATCH 107
#define IDC_DEVICE_WATCH_FIRST 1071
#define IDC_DEVICE_WATCH_SECOND 1072

/* "Setting": camera and resolution chosen before the graph is built. */
#define IDD_SETTING 109
#define IDC_SETTING_CAMERA 1001
#define IDC_SETTING_RESOLUTION 1002
#define IDC_SETTING_CAMERA_LABEL 1003
#define IDC_SETTING_RESOLUTION_LABEL 1004

/* "Camera setting": the dialog the output pin hosts on a thread of its own. Its controls
 * and the settings panel (103) are numbered by src/settings_praxo/SettingsIds.h, the
 * shared pages (102, 104) by src/filter/dialogs/PageIds.h, which it includes; the templates
 * include it, and there this template is IDD_PIN_SETTINGS. */
#define IDD_CAMERA_SETTING 110

/* Labels and frames that nothing addresses. */
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif
