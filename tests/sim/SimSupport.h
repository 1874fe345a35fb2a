// Shared fixture of the simulator tests: a described camera, opened, with helpers
// to capture frames.
#ifndef TESTS_SIM_SIMSUPPORT_H
#define TESTS_SIM_SIMSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "praxo/praxo_sim.h"

// A small camera with every feature, so frame tests stay fast.
extern const char* const kSmallCamera;

struct Frame {
    int status = 0;
    int width = 0;
    int height = 0;
    int headerLength = 0;
    std::vector<unsigned char> pixels; // copied after the wait returned

    // The counter of every mark, or -1 when any mark is missing or they disagree.
    int UniformCounter() const;
    unsigned char At(int x, int y, int channel) const { return pixels[(static_cast<size_t>(y) * width + x) * 3 + channel]; }
};

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { Describe(kSmallCamera); }
    void TearDown() override { Close(); }

    void Close();
    // Resets the simulator to `description`, initialises and opens camera 0.
    void Describe(const char* description);
    void StartCapture();
    Frame Wait();
    std::string Log() const;

    PRAXO_INIT m_Init{};
    PRAXO_HANDLE m_Handle = nullptr;
    PRAXO_FRAME m_Frame{};
    bool m_Capturing = false;
};

#endif
