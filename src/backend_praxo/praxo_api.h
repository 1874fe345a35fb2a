/* The camera library's C interface, as the filter uses it.
 * Every function returns 1 for success and anything else for failure.
 * Records are passed by pointer; fields marked reserved are never read by us. */
#ifndef PRAXO_API_H
#define PRAXO_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* PRAXO_HANDLE;

#if defined(_WIN32) && defined(PRAXO_BUILDING_LIBRARY)
#define PRAXO_API __declspec(dllexport)
#elif defined(PRAXO_BUILDING_LIBRARY)
#define PRAXO_API __attribute__((visibility("default")))
#else
#define PRAXO_API
#endif

/* Capability ids (integer values). */
enum {
    PRAXO_CAPA_RESOLUTION = 0,
    PRAXO_CAPA_FRAME_SPEED = 1,
    PRAXO_CAPA_SAMPLE_DEPTH = 2,
    PRAXO_CAPA_AUTO_EXPOSURE = 3,
    PRAXO_CAPA_HFLIP = 4,
    PRAXO_CAPA_VFLIP = 5,
    PRAXO_CAPA_WHITE_BALANCE = 6,
    PRAXO_CAPA_FLAT_FIELD = 15,
    PRAXO_CAPA_MONOCHROME = 20
};

/* Property ids (double values). */
enum {
    PRAXO_PROP_GAIN = 0,
    PRAXO_PROP_EXPOSURE = 1, /* milliseconds */
    PRAXO_PROP_AE_TARGET = 2,
    PRAXO_PROP_BLACK_LEVEL = 3,
    PRAXO_PROP_SHARPNESS = 5,
    PRAXO_PROP_GAMMA = 8,
    PRAXO_PROP_CONTRAST = 9,
    PRAXO_PROP_CHANNEL_GAIN = 12, /* channels 1..3 = red, green, blue */
    PRAXO_PROP_SATURATION = 13
};

/* Info ids. */
enum {
    PRAXO_INFO_PRODUCT = 3,
    PRAXO_INFO_NAME = 9,
    PRAXO_INFO_WIDTH = 10,  /* argument: resolution index */
    PRAXO_INFO_HEIGHT = 11  /* argument: resolution index */
};

enum { PRAXO_FORMAT_RGB24 = 18 };

/* Records take the platform's natural layout: pointers are 4 bytes in a 32-bit process
 * and 8 in a 64-bit one, aligned to their size. Sizes and offsets of both are checked
 * below; every field not named there keeps its offset in both. */

/* 32-bit: settingsFolder at 4, 8 bytes. 64-bit: settingsFolder at 8, 16 bytes. */
typedef struct PRAXO_INIT {
    uint32_t cameraCount;       /* out */
    const char* settingsFolder; /* in */
} PRAXO_INIT;

/* 32-bit: handle at 4, 8 bytes. 64-bit: handle at 8, 16 bytes. */
typedef struct PRAXO_OPEN {
    uint32_t index;      /* in: 0 */
    PRAXO_HANDLE handle; /* out; null = failed */
} PRAXO_OPEN;

/* 32-bit: text at 8, argument at 12, 16 bytes. 64-bit: text at 8, argument at 16, 24 bytes. */
typedef struct PRAXO_INFO {
    int32_t id;
    int32_t value;    /* out */
    const char* text; /* out */
    int32_t argument; /* resolution index for ids 10, 11 */
} PRAXO_INFO;

/* Both: reserved at 12, 20 bytes. */
typedef struct PRAXO_CAPA_ATTR {
    int32_t id;
    int32_t minimum; /* out */
    int32_t maximum; /* out */
    uint8_t reserved[8];
} PRAXO_CAPA_ATTR;

/* Both: minimum at 8, maximum 16, defaultValue 24, step 32, 40 bytes. */
typedef struct PRAXO_PROP_ATTR {
    int32_t id;
    int32_t channel;
    double minimum;      /* out */
    double maximum;      /* out */
    double defaultValue; /* out */
    double step;         /* out */
} PRAXO_PROP_ATTR;

/* 32-bit: valueIndex at 8, text 16, bufferSize 20, 24 bytes.
 * 64-bit: valueIndex at 8, text 16, bufferSize 24, 32 bytes. */
typedef struct PRAXO_VALUE_TEXT {
    int32_t id;
    int32_t padding;
    double valueIndex;
    char* text;         /* caller's buffer */
    int32_t bufferSize; /* 64 */
} PRAXO_VALUE_TEXT;

/* Both: headerLength at 8, width 12, height 14, requestedFormat 24, allocation 36.
 * 32-bit: buffer at 44, 48 bytes. 64-bit: buffer at 48 (after 4 bytes of padding), 56 bytes. */
typedef struct PRAXO_FRAME {
    uint8_t reserved0[8];
    uint16_t headerLength; /* out: bytes before the pixels in buffer */
    uint8_t reserved10[2];
    uint16_t width;  /* out */
    uint16_t height; /* out */
    uint8_t reserved16[8];
    uint8_t requestedFormat; /* in: 18 */
    uint8_t reserved25[11];
    uint32_t allocation; /* in: 1 */
    uint8_t reserved40[4];
    uint8_t* buffer; /* out */
} PRAXO_FRAME;

#if defined(__cplusplus)
#define PRAXO_AT(record, field) __builtin_offsetof(record, field)
/* What both bitnesses share. */
static_assert(PRAXO_AT(PRAXO_INFO, value) == 4, "info record");
static_assert(PRAXO_AT(PRAXO_CAPA_ATTR, minimum) == 4 && PRAXO_AT(PRAXO_CAPA_ATTR, maximum) == 8 &&
                  PRAXO_AT(PRAXO_CAPA_ATTR, reserved) == 12 && sizeof(PRAXO_CAPA_ATTR) == 20,
              "capability attribute record");
static_assert(PRAXO_AT(PRAXO_PROP_ATTR, minimum) == 8 && PRAXO_AT(PRAXO_PROP_ATTR, maximum) == 16 &&
                  PRAXO_AT(PRAXO_PROP_ATTR, defaultValue) == 24 && PRAXO_AT(PRAXO_PROP_ATTR, step) == 32 &&
                  sizeof(PRAXO_PROP_ATTR) == 40,
              "property attribute record");
static_assert(PRAXO_AT(PRAXO_VALUE_TEXT, valueIndex) == 8 && PRAXO_AT(PRAXO_VALUE_TEXT, text) == 16, "value text record");
static_assert(PRAXO_AT(PRAXO_FRAME, headerLength) == 8 && PRAXO_AT(PRAXO_FRAME, width) == 12 &&
                  PRAXO_AT(PRAXO_FRAME, height) == 14 && PRAXO_AT(PRAXO_FRAME, requestedFormat) == 24 &&
                  PRAXO_AT(PRAXO_FRAME, allocation) == 36,
              "frame record");
#if UINTPTR_MAX == 0xffffffffu
static_assert(PRAXO_AT(PRAXO_INIT, settingsFolder) == 4 && sizeof(PRAXO_INIT) == 8, "init record");
static_assert(PRAXO_AT(PRAXO_OPEN, handle) == 4 && sizeof(PRAXO_OPEN) == 8, "open record");
static_assert(PRAXO_AT(PRAXO_INFO, text) == 8 && PRAXO_AT(PRAXO_INFO, argument) == 12 && sizeof(PRAXO_INFO) == 16,
              "info record");
static_assert(PRAXO_AT(PRAXO_VALUE_TEXT, bufferSize) == 20 && sizeof(PRAXO_VALUE_TEXT) == 24, "value text record");
static_assert(PRAXO_AT(PRAXO_FRAME, buffer) == 44 && sizeof(PRAXO_FRAME) == 48, "frame record");
#elif UINTPTR_MAX == 0xffffffffffffffffu
static_assert(PRAXO_AT(PRAXO_INIT, settingsFolder) == 8 && sizeof(PRAXO_INIT) == 16, "init record");
static_assert(PRAXO_AT(PRAXO_OPEN, handle) == 8 && sizeof(PRAXO_OPEN) == 16, "open record");
static_assert(PRAXO_AT(PRAXO_INFO, text) == 8 && PRAXO_AT(PRAXO_INFO, argument) == 16 && sizeof(PRAXO_INFO) == 24,
              "info record");
static_assert(PRAXO_AT(PRAXO_VALUE_TEXT, bufferSize) == 24 && sizeof(PRAXO_VALUE_TEXT) == 32, "value text record");
static_assert(PRAXO_AT(PRAXO_FRAME, buffer) == 48 && sizeof(PRAXO_FRAME) == 56, "frame record");
#else
#error "records are laid out for 4- or 8-byte pointers only"
#endif
#undef PRAXO_AT
#endif

PRAXO_API int PRAXO_Api_Init(PRAXO_INIT* init);
PRAXO_API int PRAXO_Api_Uninit(void);
PRAXO_API int PRAXO_Dev_Open(PRAXO_OPEN* open);
PRAXO_API int PRAXO_Dev_Close(PRAXO_HANDLE h);
PRAXO_API int PRAXO_Dev_GetInfo(PRAXO_HANDLE h, PRAXO_INFO* info);
PRAXO_API int PRAXO_Dev_GetInfoEx(uint32_t cameraIndex, PRAXO_INFO* info);
PRAXO_API int PRAXO_Capa_GetAttr(PRAXO_HANDLE h, PRAXO_CAPA_ATTR* attr);
PRAXO_API int PRAXO_Capa_GetValue(PRAXO_HANDLE h, int32_t id, int32_t* value);
PRAXO_API int PRAXO_Capa_SetValue(PRAXO_HANDLE h, int32_t id, int32_t value);
PRAXO_API int PRAXO_Capa_GetValueText(PRAXO_HANDLE h, PRAXO_VALUE_TEXT* text);
PRAXO_API int PRAXO_Prop_GetAttr(PRAXO_HANDLE h, PRAXO_PROP_ATTR* attr);
PRAXO_API int PRAXO_Prop_GetValue(PRAXO_HANDLE h, int32_t id, double* value, int32_t channel);
PRAXO_API int PRAXO_Prop_SetValue(PRAXO_HANDLE h, int32_t id, double value, int32_t channel);
PRAXO_API int PRAXO_Buf_Alloc(PRAXO_HANDLE h, PRAXO_FRAME* frame);
PRAXO_API int PRAXO_Buf_Release(PRAXO_HANDLE h);
PRAXO_API int PRAXO_Cap_Start(PRAXO_HANDLE h, int32_t mode);
PRAXO_API int PRAXO_Cap_Stop(PRAXO_HANDLE h);
PRAXO_API int PRAXO_Buf_WaitForFrame(PRAXO_HANDLE h, PRAXO_FRAME* frame);
PRAXO_API int PRAXO_Buf_AbortWait(PRAXO_HANDLE h);
PRAXO_API int PRAXO_File_SaveProfiles(PRAXO_HANDLE h, const char* teamName);
PRAXO_API int PRAXO_File_LoadProfiles(PRAXO_HANDLE h, const char* teamName);

#ifdef __cplusplus
}
#endif

#endif
