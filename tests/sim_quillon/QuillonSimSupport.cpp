/*
 * Puts the simulator into a known state around each test and turns its C interface into strings,
 * vectors and structs. GrabAndDecode sizes the buffers, fetches a frame, decodes it and reads its
 * header. Rgb and CounterAt work from that header, so they need a grab and a decode that
 * succeeded.
 */
#include "QuillonSimSupport.h"

#include <sstream>

const char* const kSmallCameras =
    "cameras = 3\n"
    "[camera]\n"
    "name = PVM500.S1\n"
    "resolutions = 640X480, 320X240\n"
    "[camera]\n"
    "model = Fleetscan\n"
    "resolutions = 320X240\n"
    "[camera]\n"
    "model = Monoline\n"
    "resolutions = 320X256\n";

void QuillonTest::Describe(const char* description) {
    QuillonSim_SetFault(nullptr, 0, 0, 0);
    // A fatal assertion leaves only this function: from SetUp it keeps the test body from running,
    // but a body that calls Describe itself goes on.
    ASSERT_EQ(1, QuillonSim_Reset(description));
}

void QuillonTest::TearDown() {
    // Runs after a failed test too, so its hold or fault does not reach the next one.
    QuillonSim_HoldDecode(0);
    QuillonSim_SetFault(nullptr, 0, 0, 0);
}

std::string QuillonTest::Name(int index) const {
    const char* name = DeviceName(index);
    return name ? name : "";
}

std::vector<std::string> QuillonTest::Log() const {
    const int length = QuillonSim_GetCallLog(nullptr, 0);
    // The first call only asks for the length; the extra byte takes the terminator and is cut off
    // again below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    QuillonSim_GetCallLog(&text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> QuillonTest::CallsTo(const std::string& function) const {
    std::vector<std::string> found;
    for (const std::string& line : Log()) {
        // The space keeps longer names out: "GetExposure" must not match a "GetExposureRange ..."
        // line.
        if (line == function || line.rfind(function + " ", 0) == 0) found.push_back(line);
    }
    return found;
}

ImageHeader ReadImageHeader(const std::vector<unsigned char>& image) {
    ImageHeader h;
    // The last byte read is number 13; anything shorter gives a header of zeros.
    if (image.size() < 14) return h;
    // Low byte first: 0x80, 0x02 is 128 + 2 * 256 = 640.
    h.width = image[4] | (image[5] << 8);
    h.height = image[6] | (image[7] << 8);
    h.bytesPerPixel = image[9] == 1 ? 1 : 3;
    h.offset = image[12] | (image[13] << 8);
    return h;
}

Decoded GrabAndDecode(const std::string& name) {
    Decoded d;
    const int size = RecvMemSize(name.c_str());
    // Both results stay at -99, which tells a test that neither call was made.
    if (size <= 0) return d;
    d.raw.assign(static_cast<size_t>(size), 0);
    d.image.assign(static_cast<size_t>(size) * 3, 0);
    d.grab = GetRawData(d.raw.data(), size, name.c_str());
    if (d.grab != 0) return d;
    d.decode = DecodeRaw2Image(d.raw.data(), d.image.data(), name.c_str());
    d.header = ReadImageHeader(d.image);
    return d;
}

std::vector<unsigned char> Decoded::Rgb() const {
    const size_t pixels = static_cast<size_t>(header.width) * header.height;
    std::vector<unsigned char> rgb(pixels * 3);
    const unsigned char* in = image.data() + header.offset;
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = header.bytesPerPixel == 3 ? in[i * 3 + c] : in[i];
    }
    return rgb;
}

int Decoded::CounterAt(int x, int y) const {
    std::vector<unsigned char> rgb = Rgb();
    return QuillonSim_FrameCounterAt(rgb.data(), header.width, header.height, x, y);
}
