/* The legacy camera library's C interface, as the filter uses it: C linkage, the
 * default (cdecl) calling convention, exports under their plain names. Every
 * per-camera function takes the camera's name (from DeviceName) as its last argument.
 * Frame calls answer 0 for a whole frame, -1 once the camera is gone, anything else
 * for "no frame yet"; -4 means the camera lacks the feature.
 * No call takes a record: arguments are ints, floats and pointers, so the interface is the
 * same in a 32-bit and a 64-bit process but for the pointers' width. The decoded image's
 * header is bytes at fixed offsets in both. */
#ifndef QUILLON_API_H
#define QUILLON_API_H

#ifdef __cplusplus
static_assert(sizeof(int) == 4 && sizeof(float) == 4, "the library's ints and floats are 32 bits in either bitness");
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(QUILLON_BUILDING_LIBRARY)
#define QUILLON_API __declspec(dllexport)
#elif defined(QUILLON_BUILDING_LIBRARY)
#define QUILLON_API __attribute__((visibility("default")))
#else
#define QUILLON_API
#endif

QUILLON_API int         InitDevice(const char* settingsFolder);
QUILLON_API int         DeviceCount(void);
QUILLON_API const char* DeviceName(int index);
QUILLON_API int         DeviceProduct(const char* name);
QUILLON_API int         ResumeDevice(const char* name);
QUILLON_API int         ResetDevice(const char* name);
QUILLON_API int         GetResolutionCount(const char* name);
QUILLON_API const char* GetResItemName(int index, const char* name);
QUILLON_API int         GetResWidth(int index, const char* name);
QUILLON_API int         GetResHeight(int index, const char* name);
QUILLON_API int         GetResolution(const char* name);
QUILLON_API int         SetResolution(int index, const char* name);
QUILLON_API int         SetPixelclock(int value, const char* name);
QUILLON_API int         GetPixelclock(const char* name);
QUILLON_API int         SetRawDepth(int bits, const char* name);
QUILLON_API int         RecvMemSize(const char* name);
QUILLON_API int         DataHeadLen(const char* name); /* bytes before the pixels of a decoded image */
QUILLON_API int         GetRawData(unsigned char* buffer, int size, const char* name);
QUILLON_API int         DecodeRaw2Image(unsigned char* raw, unsigned char* image, const char* name);
QUILLON_API int         ResizeImage(unsigned char* src, unsigned char* dst, int width, int height);
QUILLON_API int         SetExposure(float milliseconds, const char* name);
QUILLON_API float       GetExposure(const char* name);
QUILLON_API int         GetExposureRange(float* min, float* max, float* step, const char* name);
QUILLON_API int         SetAutoExposure(int on, const char* name);
QUILLON_API int         GetAutoExposure(unsigned char* on, const char* name);
QUILLON_API int SetAETarget(int value, const char* name);
QUILLON_API int GetAETarget(const char* name);
QUILLON_API int GetAETargetRange(int* min, int* max, int* third, const char* name);
QUILLON_API int SetAnaloggain(int value, const char* name);
QUILLON_API int GetAnaloggain(const char* name);
QUILLON_API int GetAnaloggainRange(int* min, int* max, int* third, const char* name);
QUILLON_API int SetGamma(int value, const char* name);
QUILLON_API int GetGamma(const char* name);
QUILLON_API int GetGammaRange(int* min, int* max, int* third, const char* name);
QUILLON_API int SetContrast(int value, const char* name);
QUILLON_API int GetContrast(const char* name);
QUILLON_API int GetContrastRange(int* min, int* max, int* third, const char* name);
QUILLON_API int SetSaturation(int value, const char* name);
QUILLON_API int GetSaturation(const char* name);
QUILLON_API int GetSaturationRange(int* min, int* max, int* third, const char* name);
QUILLON_API int SetBlacklevel(int value, const char* name);
QUILLON_API int GetBlacklevel(const char* name);
QUILLON_API int GetBlacklevelRange(int* min, int* max, int* third, const char* name);
QUILLON_API int SetMonochrome(int on, const char* name);
QUILLON_API int GetMonochrome(unsigned char* on, const char* name);
QUILLON_API int SetFlip(int value, const char* name);
QUILLON_API int GetFlip(const char* name);
QUILLON_API int SetChannelGain(int b, int g, int r, const char* name);
QUILLON_API int GetChannelGain(int* b, int* g, int* r, const char* name);
QUILLON_API int GetChannelGainRange(int* min, int* max, int* third, const char* name);
QUILLON_API int SetFlatfieldState(int on, const char* name);
QUILLON_API int GetFlatfieldState(unsigned char* on, const char* name);
QUILLON_API int CalcFlatfield(unsigned char* raw, int mode, const char* name);
QUILLON_API int CalcWhiteBalance(unsigned char* raw, int mode, const char* name);
QUILLON_API int GetWhiteBalanceState(int* state, const char* name);
QUILLON_API int SaveConfiguration(int value, const char* name);

#ifdef __cplusplus
}
#endif

#endif
