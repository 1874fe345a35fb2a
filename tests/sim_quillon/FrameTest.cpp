// Frames: pacing, removal, buffer sizes, the decoded layout, the picture, the resize,
// the decode hold and frames fetched while other threads change settings.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "QuillonSimSupport.h"

namespace {

using FrameTest = QuillonTest;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Mean of one channel over a picture rectangle (top-left origin) of an RGB24 frame.
double Mean(const std::vector<unsigned char>& rgb, int width, int height, int x0, int y0, int x1, int y1, int channel) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        if (y % 16 == 0) continue; // mark rows
        // Rows are stored bottom first, so picture row y lies at height - 1 - y: row 0 of 480 is
        // stored row 479. n advances together with x, so skipped rows do not count in the mean.
        for (int x = x0; x < x1; ++x, ++n) sum += rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3 + channel];
    }
    // An empty rectangle, or one made of mark rows alone, gives 0.
    return n ? sum / n : 0;
}

TEST_F(FrameTest, FramesComeAtTheCameraRate) {
    // Lower bounds only: they hold however slowly the machine runs.
    const std::string s = Name(0);
    std::vector<unsigned char> raw(static_cast<size_t>(RecvMemSize(s.c_str())));
    const int size = static_cast<int>(raw.size());
    // Counted from before the first frame: the three after it come a period apart.
    Clock::time_point start = Clock::now();
    ASSERT_EQ(0, GetRawData(raw.data(), size, s.c_str()));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, GetRawData(raw.data(), size, s.c_str()));
    // Four frames have three gaps between them, and the first frame may come at once: 3 * 33.3 -
    // 2, about 98 ms.
    EXPECT_GE(MillisecondsSince(start), 3 * 1000.0 / 30 - 2);

    // The pixel clock sets the rate of a camera with clock rates: 20 fps at 3.
    ASSERT_EQ(1, SetPixelclock(3, s.c_str()));
    start = Clock::now();
    // This frame may still be due under the old rate, so it is left out of the bound. The two
    // after it are 50 ms apart, which gives 98 ms.
    ASSERT_EQ(0, GetRawData(raw.data(), size, s.c_str()));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(0, GetRawData(raw.data(), size, s.c_str()));
    EXPECT_GE(MillisecondsSince(start), 2 * 1000.0 / 20 - 2);

    // Set explicitly, the frame rate takes over from the one chosen by the pixel clock: two
    // periods of 125 ms less 2 make 248 ms.
    QuillonSim_SetFrameRate(8);
    start = Clock::now();
    ASSERT_EQ(0, GetRawData(raw.data(), size, s.c_str()));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(0, GetRawData(raw.data(), size, s.c_str()));
    EXPECT_GE(MillisecondsSince(start), 2 * 1000.0 / 8 - 2);
    // The count runs through the rate changes: 4 + 3 + 3 frames.
    EXPECT_EQ(10, QuillonSim_RawFramesDelivered());
}

TEST_F(FrameTest, UnpacedReleasesAWaitingCall) {
    const std::string s = Name(0);
    std::vector<unsigned char> raw(static_cast<size_t>(RecvMemSize(s.c_str())));
    QuillonSim_SetFrameRate(0.01); // a frame every 100 s
    // Takes the frame that may be ready at once, so the call in the thread below faces a full
    // period of 100 s.
    ASSERT_EQ(0, GetRawData(raw.data(), static_cast<int>(raw.size()), s.c_str()));
    // The library calls in these tests return 0, 2, 5 or -1, so -99 means that the call has not
    // come back.
    std::atomic<int> result{-99};
    std::thread waiter([&] { result = GetRawData(raw.data(), static_cast<int>(raw.size()), s.c_str()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(-99, result.load());
    // Must come before the join, which would otherwise last until the next paced frame. The
    // released call succeeds with a frame and does not report an error.
    QuillonSim_SetUnpaced(1);
    waiter.join();
    EXPECT_EQ(0, result.load());
}

TEST_F(FrameTest, RemovalEndsAWaitingCall) {
    const std::string s = Name(0);
    std::vector<unsigned char> raw(static_cast<size_t>(RecvMemSize(s.c_str())));
    const int size = static_cast<int>(raw.size());
    QuillonSim_SetFrameRate(0.01);
    ASSERT_EQ(0, GetRawData(raw.data(), size, s.c_str()));
    std::atomic<int> result{-99};
    std::thread waiter([&] { result = GetRawData(raw.data(), size, s.c_str()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(-99, result.load());
    // The waiting call holds no lock that settings need.
    EXPECT_EQ(1, SetGamma(120, s.c_str()));
    EXPECT_EQ(120, GetGamma(s.c_str()));
    QuillonSim_RemoveCamera(0);
    // Joined before the calls below, because they use the same raw buffer as the waiting thread.
    waiter.join();
    EXPECT_EQ(-1, result.load());
    EXPECT_EQ(-1, GetRawData(raw.data(), size, s.c_str()));
    EXPECT_EQ(-1, DecodeRaw2Image(raw.data(), raw.data(), s.c_str()));
    // Three cameras were described and one was removed. The others stay listed.
    EXPECT_EQ(2, DeviceCount());
}

TEST_F(FrameTest, ShortBufferIsRefusedAndLeftAlone) {
    QuillonSim_SetUnpaced(1);
    const std::string s = Name(0);
    const int size = RecvMemSize(s.c_str());
    // One byte per pixel plus 16 more, 307216 bytes in all, whereas the decoded picture takes
    // three bytes per pixel.
    ASSERT_EQ(16 + 640 * 480, size);
    std::vector<unsigned char> raw(static_cast<size_t>(size), 0xAB);
    // A single missing byte is enough for the refusal. The fill value shows that nothing was
    // written, not even the part that would have fitted, and a refused frame does not count as
    // delivered.
    EXPECT_EQ(2, GetRawData(raw.data(), size - 1, s.c_str()));
    EXPECT_EQ(std::vector<unsigned char>(static_cast<size_t>(size), 0xAB), raw);
    EXPECT_EQ(0, QuillonSim_RawFramesDelivered());

    // A change to a larger resolution while a call waits for its frame makes the
    // waiting call's buffer short.
    Describe("[camera]\nname = R.1\nresolutions = 320X240, 640X480\nframe_rate = 4\n");
    // Holds 76816 bytes, exactly a frame at resolution index 0. Index 1 needs 307216.
    std::vector<unsigned char> small(16 + 320 * 240);
    ASSERT_EQ(0, GetRawData(small.data(), static_cast<int>(small.size()), "R.1"));
    std::atomic<int> result{-99};
    std::thread waiter([&] { result = GetRawData(small.data(), static_cast<int>(small.size()), "R.1"); });
    // At 4 fps the next frame is due about 250 ms after the first, so the change of resolution
    // falls inside the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(1, SetResolution(1, "R.1"));
    waiter.join();
    // The size is therefore checked when the frame is due and not just on entry, since the buffer
    // was long enough when the call began. The count stays at the one frame fetched before.
    EXPECT_EQ(2, result.load());
    EXPECT_EQ(1, QuillonSim_RawFramesDelivered());
}

TEST_F(FrameTest, DecodedLayoutIsUprightRgb24) {
    QuillonSim_SetUnpaced(1);
    const std::string s = Name(0);
    // Counters start at 1, so after these two the frame examined below carries 3, which cannot be
    // confused with a default of 0 or 1.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(0, GrabAndDecode(s).decode);
    Decoded d = GrabAndDecode(s);
    ASSERT_EQ(0, d.decode);
    EXPECT_EQ(640, d.header.width);
    EXPECT_EQ(480, d.header.height);
    // Byte 9 of the image holds the bytes per pixel: 3 here, and 1 for the grey camera.
    EXPECT_EQ(3, d.image[9]);
    EXPECT_EQ(32, d.header.offset);
    // The image buffer is three times the raw size, 921648 bytes. Header and pixels need 32 +
    // 921600 = 921632, so 16 bytes are left over.
    EXPECT_LE(static_cast<size_t>(d.header.offset) + 640 * 480 * 3, d.image.size());
    EXPECT_EQ(3, QuillonSim_RawFrameCounter(d.raw.data(), static_cast<int>(d.raw.size())));

    // Marks everywhere, read with the picture's top-left as origin.
    for (int y = 0; y < 480; y += 16) {
        // A mark is 44 pixels wide and starts at multiples of 256, so a row of 640 holds them at
        // 0, 256 and 512, the last one ending before pixel 556.
        for (int x = 0; x + 44 <= 640; x += 256) ASSERT_EQ(3, d.CounterAt(x, y)) << x << "," << y;
    }
    EXPECT_EQ(-1, d.CounterAt(1, 0));
    // The bright block sits top-left of the upright picture; colour is warm.
    const std::vector<unsigned char> rgb = d.Rgb();
    // Compares the block with a rectangle at the same columns near the bottom edge, so a picture
    // stored upside down would fail.
    EXPECT_GT(Mean(rgb, 640, 480, 60, 8, 100, 70, 1), Mean(rgb, 640, 480, 60, 410, 100, 470, 1) + 50);
    EXPECT_GT(Mean(rgb, 640, 480, 300, 200, 400, 300, 2), Mean(rgb, 640, 480, 300, 200, 400, 300, 0) + 20);

    // The image of a frame that was never delivered keeps its bytes.
    std::vector<unsigned char> before = d.image;
    std::vector<unsigned char> zeros(d.raw.size(), 0);
    EXPECT_EQ(5, DecodeRaw2Image(zeros.data(), d.image.data(), s.c_str()));
    EXPECT_EQ(before, d.image);
}

TEST_F(FrameTest, GreyCameraDecodesOneBytePerPixel) {
    QuillonSim_SetUnpaced(1);
    const std::string s = Name(2);
    // Pins the grey camera to index 2. The resize test relies on that index as well to cover one
    // byte per pixel.
    ASSERT_EQ("Monoline.5D01", s);
    Decoded d = GrabAndDecode(s);
    ASSERT_EQ(0, d.decode);
    EXPECT_EQ(1, d.image[9]);
    EXPECT_EQ(320, d.header.width);
    EXPECT_EQ(256, d.header.height);
    EXPECT_EQ(1, d.CounterAt(0, 0));
    // The last mark in the picture: 240 is the highest multiple of 16 below 256, and 256 + 44 =
    // 300 still fits into a width of 320.
    EXPECT_EQ(1, d.CounterAt(256, 240));
}

TEST_F(FrameTest, OnlyFramesOfTheCameraDecode) {
    QuillonSim_SetUnpaced(1);
    const std::string first = Name(0), second = Name(1);
    Decoded other = GrabAndDecode(second);
    ASSERT_EQ(0, other.decode);
    // Larger than the 921632 bytes of a decoded 640x480 colour picture, so a frame accepted by
    // mistake would show as changed bytes and not as an overrun.
    std::vector<unsigned char> image(16 + 3 * 640 * 480 * 3, 0x5A);
    const std::vector<unsigned char> untouched = image;
    EXPECT_EQ(5, DecodeRaw2Image(other.raw.data(), image.data(), first.c_str()));
    EXPECT_EQ(untouched, image);
    // A frame of an earlier description is foreign too, even to a camera of that name.
    Decoded old = GrabAndDecode(first);
    ASSERT_EQ(0, old.decode);
    // The same description again brings back a camera of the same name, so the name alone must not
    // be enough to accept the old frame.
    Describe(kSmallCameras);
    EXPECT_EQ(5, DecodeRaw2Image(old.raw.data(), image.data(), first.c_str()));
    EXPECT_EQ(untouched, image);
    EXPECT_EQ(-1, QuillonSim_RawFrameCounter(untouched.data(), 100));
    EXPECT_EQ(-1, QuillonSim_RawFrameCounter(old.raw.data(), 100)); // shorter than the frame
}

TEST_F(FrameTest, SettingsShowInThePicture) {
    QuillonSim_SetUnpaced(1);
    const std::string s = Name(0);
    const char* n = s.c_str();
    const std::vector<unsigned char> plain = GrabAndDecode(s).Rgb();
    // A rectangle in the middle, away from the bright block. Some checks below demand exact
    // equality between different frames, so its mean must not depend on the frame counter.
    auto mid = [](const std::vector<unsigned char>& rgb, int c) { return Mean(rgb, 640, 480, 300, 200, 400, 300, c); };

    ASSERT_EQ(1, SetMonochrome(1, n));
    std::vector<unsigned char> rgb = GrabAndDecode(s).Rgb();
    EXPECT_EQ(mid(rgb, 0), mid(rgb, 2));
    EXPECT_EQ(mid(rgb, 1), mid(rgb, 2));
    ASSERT_EQ(1, SetMonochrome(0, n));

    // Setting the first gain to 0 must empty channel 0 and leave channel 1 exactly as it was,
    // which also shows that 64 is the neutral gain.
    ASSERT_EQ(1, SetChannelGain(0, 64, 64, n));
    rgb = GrabAndDecode(s).Rgb();
    EXPECT_EQ(0.0, mid(rgb, 0));
    EXPECT_EQ(mid(plain, 1), mid(rgb, 1));
    ASSERT_EQ(1, SetChannelGain(64, 64, 64, n));

    ASSERT_EQ(1, SetExposure(10, n));
    rgb = GrabAndDecode(s).Rgb();
    EXPECT_LT(mid(rgb, 1), mid(plain, 1) - 30);
    // Auto exposure brightens to its target whatever the exposure.
    ASSERT_EQ(1, SetAutoExposure(1, n));
    ASSERT_EQ(1, SetAETarget(200, n));
    rgb = GrabAndDecode(s).Rgb();
    EXPECT_GT(mid(rgb, 1), mid(plain, 1) + 20);
    // Auto exposure goes off again and the exposure back to 40, so the flip checks below compare
    // pictures taken with a fixed exposure.
    ASSERT_EQ(1, SetAutoExposure(0, n));
    ASSERT_EQ(1, SetExposure(40, n));

    // A horizontal flip moves the bright block to the top right, a vertical one to the
    // bottom left; the marks stay readable.
    ASSERT_EQ(1, SetFlip(1, n));
    Decoded d = GrabAndDecode(s);
    rgb = d.Rgb();
    // The rectangle is the mirror image of the first one: columns 60 to 100 of 640 become 540 to
    // 580.
    EXPECT_GT(Mean(rgb, 640, 480, 540, 8, 580, 70, 1), Mean(rgb, 640, 480, 60, 8, 100, 70, 1) + 50);
    EXPECT_GT(d.CounterAt(0, 0), 0);
    // The value replaces the previous flip and does not add to it. The block must be found bottom
    // left, not bottom right as with both flips.
    ASSERT_EQ(1, SetFlip(2, n));
    rgb = GrabAndDecode(s).Rgb();
    EXPECT_GT(Mean(rgb, 640, 480, 60, 410, 100, 470, 1), Mean(rgb, 640, 480, 60, 8, 100, 70, 1) + 50);
}

TEST_F(FrameTest, MovingBarDiffersBetweenFrames) {
    QuillonSim_SetUnpaced(1);
    const std::string s = Name(0);
    Decoded a = GrabAndDecode(s), b = GrabAndDecode(s);
    ASSERT_EQ(0, b.decode);
    // Away from the marks the two frames differ only where the bar was and is.
    int differing = 0;
    const std::vector<unsigned char> ra = a.Rgb(), rb = b.Rgb();
    for (int x = 0; x < 640; ++x) {
        // Picture row 100, stored as row 379 because rows lie bottom first. 100 is not a multiple
        // of 16, so the different counters in the marks do not disturb the comparison.
        const size_t at = (static_cast<size_t>(479 - 100) * 640 + x) * 3;
        differing += ra[at + 1] != rb[at + 1];
    }
    // The 16 columns that the bar has left and the 16 that it has newly reached.
    EXPECT_EQ(2 * 16, differing);
}

TEST_F(FrameTest, ResizeKeepsTheLayoutAndTheCounter) {
    QuillonSim_SetUnpaced(1);
    for (int camera : {0, 2}) {
        SCOPED_TRACE(camera);
        Decoded d = GrabAndDecode(Name(camera));
        ASSERT_EQ(0, d.decode);
        const int bpp = d.header.bytesPerPixel;
        const int counter = d.CounterAt(0, 0);
        ASSERT_GT(counter, 0);
        // 17978112 is 3264 * 1836 * 3, the pixels of the enlarged colour picture, after the
        // 32-byte header. The grey camera needs a third of that.
        std::vector<unsigned char> big(32 + 17978112u, 0);
        ASSERT_EQ(0, ResizeImage(d.image.data(), big.data(), 3264, 1836));
        // Put together by hand, so that the helpers for grabbed frames can also read the resized
        // image. They need its bytes and its header fields.
        Decoded r;
        r.image = big;
        r.header = ReadImageHeader(big);
        EXPECT_EQ(3264, r.header.width);
        EXPECT_EQ(1836, r.header.height);
        EXPECT_EQ(bpp, r.header.bytesPerPixel);
        EXPECT_EQ(bpp, big[9]);
        EXPECT_EQ(32, r.header.offset);
        EXPECT_EQ(counter, r.CounterAt(0, 0));
        // The marks keep their 16 by 256 grid at the new size and are not stretched with the
        // picture: 3072 is 12 * 256 and 1824 is 114 * 16, the last mark row above 1836.
        EXPECT_EQ(counter, r.CounterAt(3072, 1824));
        // Upright still: the bright block top-left.
        const std::vector<unsigned char> rgb = r.Rgb();
        EXPECT_GT(Mean(rgb, 3264, 1836, 300, 40, 400, 200, 1), Mean(rgb, 3264, 1836, 300, 1600, 400, 1800, 1) + 50);
        // Nothing beyond its size is written.
        std::vector<unsigned char> small(32 + 100 * 50 * bpp + 64, 0xEE);
        ASSERT_EQ(0, ResizeImage(d.image.data(), small.data(), 100, 50));
        for (size_t i = 32 + 100 * 50 * bpp; i < small.size(); ++i) ASSERT_EQ(0xEE, small[i]) << i;
    }
    std::vector<unsigned char> zeros(1000, 0), out(1000, 0);
    EXPECT_EQ(5, ResizeImage(zeros.data(), out.data(), 10, 10));
    // The source is just as invalid as in the call before, yet the result is 2 and not 5, so the
    // target size is checked before the image.
    EXPECT_EQ(2, ResizeImage(zeros.data(), out.data(), 0, 10));
}

TEST_F(FrameTest, HeldDecodeWaitsUntilReleasedOrRemoved) {
    QuillonSim_SetUnpaced(1);
    const std::string s = Name(0);
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove);
        // Resets the call and frame counts, which the end of each round compares with fixed
        // numbers, and brings the camera back in its initial state.
        Describe(kSmallCameras);
        QuillonSim_SetUnpaced(1);
        std::vector<unsigned char> raw(static_cast<size_t>(RecvMemSize(s.c_str())));
        std::vector<unsigned char> image(raw.size() * 3);
        ASSERT_EQ(0, GetRawData(raw.data(), static_cast<int>(raw.size()), s.c_str()));
        // Set after the raw frame is there and before the thread starts, so the decode is certain
        // to meet the hold.
        QuillonSim_HoldDecode(1);
        std::atomic<int> result{-99};
        std::thread decoder([&] { result = DecodeRaw2Image(raw.data(), image.data(), s.c_str()); });
        while (QuillonSim_DecodeCalls() < 1) std::this_thread::yield();
        // The call is counted and logged when it begins, not when it returns. That lets the loop
        // above end, and the entry be found, while the decode is still held.
        EXPECT_EQ((std::vector<std::string>{"DecodeRaw2Image"}), CallsTo("DecodeRaw2Image"));
        // Frames still come while a decode is held.
        EXPECT_EQ(0, GetRawData(raw.data(), static_cast<int>(raw.size()), s.c_str()));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(-99, result.load());
        if (remove) {
            QuillonSim_RemoveCamera(0);
        } else {
            QuillonSim_HoldDecode(0);
        }
        decoder.join();
        // Releasing the hold lets the decode finish normally, while removing the camera ends it
        // with an error although the hold is still set. Either way it counts as one decode call.
        EXPECT_EQ(remove ? -1 : 0, result.load());
        EXPECT_EQ(1, QuillonSim_DecodeCalls());
        EXPECT_EQ(2, QuillonSim_RawFramesDelivered());
    }
}

TEST_F(FrameTest, WholeFramesWhileOtherThreadsChangeSettings) {
    // A period of 2 ms keeps the test short, yet spreads 60 frames over more than 100 ms, so the
    // settings thread gets many rounds in between.
    Describe("[camera]\nname = T.1\nresolutions = 640X480, 320X240\nframe_rate = 500\n");
    const char* n = "T.1";
    std::atomic<bool> done{false};
    std::thread settings([&] {
        for (int i = 0; !done; ++i) {
            // Runs through the flip values 0 to 3, while gamma goes from 50 to 149 and the first
            // channel gain from 0 to 99.
            SetFlip(i & 3, n);
            SetGamma(50 + i % 100, n);
            SetChannelGain(i % 100, 64, 64, n);
            SetMonochrome(i & 1, n);
            GetExposure(n);
            QuillonSim_ReadSetting("Gamma");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Buffers sized for the larger resolution, as a backend that allows a change does.
    std::vector<unsigned char> raw(16 + 640 * 480), image(raw.size() * 3);
    int torn = 0, lastCounter = 0;
    for (int i = 0; i < 60; ++i) {
        // The resolution changes here, between two fetches, and not in the settings thread: frames
        // 0 to 9 come at 640X480, 10 to 19 at 320X240, and so on.
        if (i % 10 == 0) SetResolution((i / 10) % 2, n);
        ASSERT_EQ(0, GetRawData(raw.data(), static_cast<int>(raw.size()), n));
        ASSERT_EQ(0, DecodeRaw2Image(raw.data(), image.data(), n));
        Decoded d;
        d.image = image;
        d.header = ReadImageHeader(image);
        const int counter = d.CounterAt(0, 0);
        // The counter has to grow but may skip values. The second mark lies in the last mark row,
        // 464 or 224 depending on the height, so a picture put together from two frames shows two
        // different counters. Column 256 fits the narrower picture too.
        if (counter <= lastCounter || d.CounterAt(256, d.header.height - 16) != counter) ++torn;
        lastCounter = counter;
    }
    done = true;
    settings.join();
    EXPECT_EQ(0, torn);
}

} // namespace
