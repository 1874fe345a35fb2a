// Shared pieces of the legacy simulator's tests: a fresh simulator per test, the call
// log, and a raw frame fetched and decoded.
#ifndef TESTS_SIM_QUILLON_SUPPORT_H
#define TESTS_SIM_QUILLON_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quillon/quillon_sim.h"

// Two small colour cameras and a grey one, so frame tests stay fast.
extern const char* const kSmallCameras;

// Every test starts from its own description with no faults, no hold and pacing on.
class QuillonTest : public ::testing::Test {
protected:
    void SetUp() override { Describe(kSmallCameras); }
    void TearDown() override;

    void Describe(const char* description);
    std::string Name(int index = 0) const;
    std::vector<std::string> Log() const;
    std::vector<std::string> CallsTo(const std::string& function) const;
};

// The decoded image's header fields, little-endian as the library writes them.
struct ImageHeader {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int offset = 0;
};
ImageHeader ReadImageHeader(const std::vector<unsigned char>& image);

// A raw frame of camera `name` fetched and decoded into buffers sized as the legacy
// backend sizes them (RecvMemSize and three times that).
struct Decoded {
    int grab = -99;
    int decode = -99;
    std::vector<unsigned char> raw;
    std::vector<unsigned char> image;
    ImageHeader header;
    // The picture as RGB24 rows bottom first (grey expanded to g, g, g).
    std::vector<unsigned char> Rgb() const;
    // Counter of the mark at picture (x, y).
    int CounterAt(int x, int y) const;
};
Decoded GrabAndDecode(const std::string& name);

#endif
