// Reads raw rgb24 video (rows top first, as ffmpeg writes -pix_fmt rgb24) and prints
// the frame counter that each frame's marks carry, one line per frame, then a summary
// line the test scripts judge:
//   samples=N distinct=D torn=T unmarked=U backwards=B
// A frame whose marks disagree is torn (printed -2), one without any mark unmarked
// (-1). The marks are looked for from both ends of the picture, since one simulator
// counts its rows from the bottom and the other from the top.
// usage: frame_counters WIDTH HEIGHT [FILE]   (standard input without FILE)
#include "common/CounterMark.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr int kNoMark = -1;
constexpr int kTorn = -2;

int MarkAt(const unsigned char* row, int x) {
    bool bits[simcommon::kMarkPixels];
    for (int i = 0; i < simcommon::kMarkPixels; ++i) {
        const unsigned char* p = row + 3 * (x + i);
        bits[i] = p[0] + p[1] + p[2] >= 3 * 128;
    }
    return simcommon::MarkCounter(bits);
}

int FrameCounter(const std::vector<unsigned char>& frame, int width, int height) {
    int found = kNoMark;
    auto look = [&](int x, int y) {
        const int counter = MarkAt(frame.data() + static_cast<size_t>(y) * width * 3, x);
        if (counter < 0) return;
        if (found == kNoMark) found = counter;
        else if (found != counter) found = kTorn;
    };
    simcommon::ForEachMark(width, height, look);
    simcommon::ForEachMark(width, height, [&](int x, int y) { look(x, height - 1 - y); });
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: frame_counters WIDTH HEIGHT [FILE]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "frame_counters: bad frame size %sx%s\n", argv[1], argv[2]);
        return 2;
    }
    FILE* in = argc == 4 ? std::fopen(argv[3], "rb") : stdin;
    if (!in) {
        std::perror(argv[3]);
        return 2;
    }
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 3);
    std::set<int> distinct;
    long samples = 0, torn = 0, unmarked = 0, backwards = 0;
    int last = 0;
    while (std::fread(frame.data(), 1, frame.size(), in) == frame.size()) {
        const int counter = FrameCounter(frame, width, height);
        std::printf("%d\n", counter);
        ++samples;
        if (counter == kTorn) ++torn;
        else if (counter == kNoMark) ++unmarked;
        else {
            if (counter < last) ++backwards;
            last = counter;
            distinct.insert(counter);
        }
    }
    const bool partial = std::ferror(in) || !std::feof(in);
    if (in != stdin) std::fclose(in);
    std::printf("samples=%ld distinct=%zu torn=%ld unmarked=%ld backwards=%ld\n", samples, distinct.size(), torn,
                unmarked, backwards);
    return partial ? 1 : 0;
}
