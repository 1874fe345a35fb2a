/* Templates and controls of the pages both deliverables share. Plain defines only: the
 * .rc templates include this file through windres. */
#ifndef FILTER_PAGE_IDS_H
#define FILTER_PAGE_IDS_H

#define IDD_SETTINGS_PAGE 102 /* the settings property page itself, empty */
#define IDD_FORMAT_PAGE 104

/* Format page (104). */
#define IDC_FORMAT_RESOLUTION 1042
#define IDC_FORMAT_1360 1045 /* hidden and disabled, never touched */
#define IDC_FORMAT_680 1046
#define IDC_FORMAT_340 1047

#endif
