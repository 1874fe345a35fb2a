// The media source through Wine's source reader at 1920x1080 NV12: how many samples
// each distinct camera frame gives, the process's CPU time per delivered frame, and the
// time from the first read (which starts the source) to its sample. Prints figures;
// run by run.sh, not by ctest.
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "MfSupport.h"
#include "support/Com.h"
#include "support/Deliverable.h"

namespace {

using namespace mftest;

double Seconds(const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return double(v.QuadPart) / 1e7;
}

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return Seconds(kernel) + Seconds(user);
}

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// A reader over a new source at NV12 1920x1080; null when the source offers no such type.
ComPtr<IMFSourceReader> Nv12Reader() {
    ComPtr<IMFMediaSource> source;
    if (FAILED(CreateSource(&source))) return nullptr;
    ComPtr<IMFSourceReader> reader;
    if (FAILED(MFCreateSourceReaderFromMediaSource(source.Get(), nullptr, reader.ReleaseAndGetAddressOf()))) return nullptr;
    for (DWORD i = 0;; ++i) {
        ComPtr<IMFMediaType> type;
        if (reader->GetNativeMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), i, type.ReleaseAndGetAddressOf()) != S_OK)
            return nullptr;
        const Layout l = LayoutOf(type.Get());
        if (l.subtype == MFVideoFormat_NV12 && l.width == 1920 && l.height == 1080) {
            if (FAILED(reader->SetCurrentMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), nullptr, type.Get())))
                return nullptr;
            return reader;
        }
    }
}

ComPtr<IMFSample> Read(IMFSourceReader* reader) {
    for (int i = 0; i < 20; ++i) {
        DWORD stream = 0, flags = 0;
        LONGLONG time = 0;
        ComPtr<IMFSample> sample;
        if (FAILED(reader->ReadSample(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), 0, &stream, &flags, &time,
                                      sample.ReleaseAndGetAddressOf())) ||
            (flags & (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM)))
            return nullptr;
        if (sample) return sample;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    support::ComApartment com{COINIT_MULTITHREADED};
    Platform platform;
    if (!com.Ok() || !platform.Ok() || FAILED(support::RegisterDeliverable())) {
        std::fprintf(stderr, "mf_reader: no COM, no Media Foundation or no registration\n");
        return 1;
    }
    const bool vantorel = support::TestedDeliverable().vantorel;
    const Layout layout = ExpectedLayout(MFVideoFormat_NV12, 1920, 1080);

    // First sample after Start, a new source each time.
    std::vector<double> firsts;
    for (int run = 0; run < 5; ++run) {
        ComPtr<IMFSourceReader> reader = Nv12Reader();
        if (!reader) {
            std::fprintf(stderr, "mf_reader: no NV12 1920x1080 reader\n");
            return 1;
        }
        const double before = Now();
        if (!Read(reader.Get())) return 1;
        firsts.push_back((Now() - before) * 1000);
    }
    std::sort(firsts.begin(), firsts.end());

    // Steady streaming: a read always pending, as a host that keeps up does.
    ComPtr<IMFSourceReader> reader = Nv12Reader();
    if (!reader || !Read(reader.Get())) return 1;
    long samples = 0, unreadable = 0;
    std::set<int> distinct;
    const double cpuBefore = ProcessCpuSeconds();
    const double start = Now();
    while (Now() - start < seconds) {
        ComPtr<IMFSample> sample = Read(reader.Get());
        if (!sample) break;
        ++samples;
        const int counter = WholeFrameCounter(SampleBytes(sample.Get()), layout, vantorel);
        if (counter < 0) ++unreadable;
        else distinct.insert(counter);
    }
    const double elapsed = Now() - start;
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    // The counter reading is the benchmark's own work; measured alone and taken off.
    std::vector<BYTE> probe(layout.bytes, 16);
    const double probeStart = ProcessCpuSeconds();
    for (int i = 0; i < 20; ++i) WholeFrameCounter(probe, layout, vantorel);
    const double probeCpu = (ProcessCpuSeconds() - probeStart) / 20;

    std::printf("%s: NV12 1920x1080 through the source reader for %.1f s\n",
                vantorel ? "Vantorel.dll" : "NX7Filter.dll", elapsed);
    std::printf("  samples %ld (%.2f per second), distinct frames %zu, unreadable %ld\n", samples, samples / elapsed,
                distinct.size(), unreadable);
    std::printf("  samples per distinct frame %.2f\n", distinct.empty() ? 0.0 : double(samples - unreadable) / distinct.size());
    std::printf("  process CPU per delivered frame %.2f ms (%.2f ms with the benchmark's own frame reading)\n",
                samples ? (cpu / samples - probeCpu) * 1000 : 0.0, samples ? cpu / samples * 1000 : 0.0);
    std::printf("  first sample after Start: median %.1f ms, worst %.1f ms of %zu\n", firsts[firsts.size() / 2],
                firsts.back(), firsts.size());
    reader = nullptr;
    support::UnregisterDeliverable();
    return 0;
}
