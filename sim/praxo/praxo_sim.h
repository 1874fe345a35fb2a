/* Test controls of the camera-library simulator. Exported by the simulator only;
 * the filter never calls them, tests and benchmarks do. */
#ifndef PRAXO_SIM_H
#define PRAXO_SIM_H

#include "backend_praxo/praxo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The statuses the simulator answers with (README.md says which call gives which). */
enum {
    PRAXOSIM_OK = 1,
    PRAXOSIM_BAD_HANDLE = -1,    /* not initialised, unknown or closed handle */
    PRAXOSIM_UNSUPPORTED = -2,   /* the camera lacks the id */
    PRAXOSIM_BAD_ARGUMENT = -3,  /* null record, index or value out of range */
    PRAXOSIM_WRONG_STATE = -4,   /* not capturing, no buffer, busy */
    PRAXOSIM_ABORTED = -5,       /* a wait ended by PRAXO_Buf_AbortWait */
    PRAXOSIM_CAMERA_GONE = -6,   /* after PraxoSim_RemoveCamera */
    PRAXOSIM_FILE_ERROR = -7     /* profile missing, unreadable or not writable */
};

/* Forgets every camera, handle, fault and log entry and reads the description again:
 * from `description` when not null (the text format of sim/praxo/README.md), else from
 * the file named by PRAXO_SIM_CONFIG, else the built-in default. Must not be called
 * while a capture runs. Returns 1, or 0 when the description cannot be parsed. */
PRAXO_API int PraxoSim_Reset(const char* description);

/* Makes `function` (an exported name such as "PRAXO_Prop_SetValue") return `status`
 * instead of working, for `count` calls (-1 = until cleared) after `skip` calls that
 * succeed normally. A null function clears every fault. */
PRAXO_API void PraxoSim_SetFault(const char* function, int status, int skip, int count);

/* The attached camera vanishes: every device call fails and waits fail at once. */
PRAXO_API void PraxoSim_RemoveCamera(void);

/* Every removed camera is attached again. A handle opened before the removal stays
 * dead (-6) until it is closed; the camera opens anew after PRAXO_Api_Init. */
PRAXO_API void PraxoSim_AttachCamera(void);

/* The names of the library's exports, one a line each ending in '\n' (not the test
 * controls). Copies at most size-1 characters; returns the length of the whole list. */
PRAXO_API int PraxoSim_GetExportNames(char* buffer, int size);

/* Frames are produced as fast as they are waited for (no pacing), for benchmarks. */
PRAXO_API void PraxoSim_SetUnpaced(int unpaced);

/* The call log: one line per library call received, "NAME" or "NAME arg1 arg2 ...",
 * as documented in sim/praxo/README.md. Copies at most size-1 characters; returns the
 * length of the whole log. */
PRAXO_API int PraxoSim_GetCallLog(char* buffer, int size);
PRAXO_API void PraxoSim_ClearCallLog(void);

/* The frame counter encoded in a delivered frame's pixels at (x, y), or -1 when the
 * pixels there carry no valid counter. */
PRAXO_API int PraxoSim_FrameCounterAt(const unsigned char* pixels, int width, int height, int x, int y);

/* Current value of a capability or property as the simulator holds it (for checks
 * that a setting arrived): capability ids as in praxo_api.h; for properties pass
 * 1000 + id, channel in `channel`. */
PRAXO_API double PraxoSim_ReadSetting(int id, int channel);

#ifdef __cplusplus
}
#endif

#endif
