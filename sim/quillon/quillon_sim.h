/* Test controls of the legacy camera-library simulator. Exported by the simulator
 * only; the filter never calls them, tests and benchmarks do. */
#ifndef QUILLON_SIM_H
#define QUILLON_SIM_H

#include "backend_quillon/quillon_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every camera, fault and log entry and reads the description again: from
 * `description` when not null (the text format of sim/quillon/README.md), else from
 * the file named by QUILLON_SIM_CONFIG, else the built-in default. Must not be called
 * while a frame call waits. Returns 1, or 0 when the description cannot be parsed. */
QUILLON_API int QuillonSim_Reset(const char* description);

/* Makes `function` (an exported name such as "GetRawData") return `result` instead of
 * working, for `count` calls (-1 = until cleared) after `skip` calls that work
 * normally. A null function clears every fault. */
QUILLON_API void QuillonSim_SetFault(const char* function, int result, int skip, int count);

/* Camera `index` vanishes: its frame calls answer -1 from now on (a waiting
 * GetRawData returns -1 at once), DeviceCount no longer counts it. */
QUILLON_API void QuillonSim_RemoveCamera(int index);

/* Camera `index` of the description is attached again after a removal, under the same
 * name: its calls answer again and DeviceCount counts it. */
QUILLON_API void QuillonSim_AttachCamera(int index);

/* The names of the library's exports, one a line each ending in '\n' (not the test
 * controls). Copies at most size-1 characters; returns the length of the whole list. */
QUILLON_API int QuillonSim_GetExportNames(char* buffer, int size);

/* Frames are due as fast as they are asked for (no pacing), for benchmarks. */
QUILLON_API void QuillonSim_SetUnpaced(int unpaced);

/* Overrides the frame rate of every camera (frames per second, > 0); 0 restores the
 * described rates. */
QUILLON_API void QuillonSim_SetFrameRate(double framesPerSecond);

/* The call log: one line per library call received, "NAME" or "NAME arg1 arg2 ...",
 * as documented in sim/quillon/README.md (the name argument is not logged). Copies at
 * most size-1 characters; returns the length of the whole log. */
QUILLON_API int QuillonSim_GetCallLog(char* buffer, int size);
QUILLON_API void QuillonSim_ClearCallLog(void);

/* While on, DecodeRaw2Image logs its call and then waits, before decoding, until the
 * hold is switched off or the camera is removed; for tests of what arrives meanwhile. */
QUILLON_API void QuillonSim_HoldDecode(int hold);
/* DecodeRaw2Image calls received so far (held ones included). */
QUILLON_API int QuillonSim_DecodeCalls(void);

/* Raw frames handed out by GetRawData so far, over all cameras. */
QUILLON_API int QuillonSim_RawFramesDelivered(void);

/* The frame counter encoded in a converted RGB24 frame (rows bottom first, as a
 * DirectShow frame has them) at pixel (x, y) counted from the top-left of the picture,
 * or -1 when the pixels there carry no valid counter. */
QUILLON_API int QuillonSim_FrameCounterAt(const unsigned char* pixels, int width, int height, int x, int y);

/* The frame counter a raw frame carries (as GetRawData wrote it), or -1. */
QUILLON_API int QuillonSim_RawFrameCounter(const unsigned char* raw, int size);

/* The simulator's current value of a setting, by the exported setter's name without
 * "Set" ("Exposure" in milliseconds, "AETarget", "Analoggain", "Gamma", "Contrast",
 * "Saturation", "Blacklevel", "Pixelclock", "AutoExposure", "Monochrome", "Flip",
 * "FlatfieldState", "Resolution", "ChannelGainR", "ChannelGainG", "ChannelGainB",
 * "RawDepth"), for camera 0; NaN for an unknown name. */
QUILLON_API double QuillonSim_ReadSetting(const char* setting);

#ifdef __cplusplus
}
#endif

#endif
