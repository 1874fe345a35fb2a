#include "filter/com/OutPushPin.h"

#include <algorithm>
#include <optional>

#include <evcode.h>
#include <uuids.h>

#include "dshow/ComBoundary.h"
#include "filter/com/CaptureFilter.h"
#include "filter/com/PinParts.h"
#include "filter/dialogs/SettingDialog.h"
#include "filter/engine/CameraEngine.h"
#include "filter/sharpen/SharpenSwitch.h"
#include "platform/Clock.h"
#include "platform/ModuleValues.h"

using namespace pin_parts;

namespace {

// The same caption in both deliverables, not the registered friendly name.
constexpr const char* kMessageCaption = "Vantorel Camera (Strata)";

}  // namespace

HRESULT OutPushPin::OnThreadCreate() {
    return ComBoundary([&]() -> HRESULT {
        TraceQualifiedOnly("OutPushPin::OnThreadCreate");
        if (!m_Camera || m_Camera->Init(0) != 1) {
            MessageBoxA(nullptr, "Camera init failed!", kMessageCaption, MB_OK);
            return E_FAIL;
        }
        const int played = m_Camera->Play();
        // The first pin to claim the slot starts the one dialog of the process.
        // Only that pin fills the shared dialog record the dialog starts from.
        if (platform::InteractiveSwitch()) {
            const bool wait = ActiveProfile().waitForDialogStart;
            m_HostedDialog.Start(this, wait, [this, wait] {
                if (wait) m_Camera->GetConfig(&SettingDialog::Record());
            });
        }
        if (played != 1) {
            MessageBoxA(nullptr, "Camera play failed!", kMessageCaption, MB_OK);
            return E_FAIL;
        }
        // Makes the engine re-apply the saved parameter team and refresh its kept record.
        CameraConfig discarded;
        m_Camera->GetConfig(&discarded);
        // The filter's streams share one sharpening of each frame and one worker pool.
        if (ActiveProfile().sharpenFrames && !m_SharpenJoined) {
            m_pOwner->Sharpener().Join();
            m_SharpenJoined = true;
        }
        m_Clock.Start(platform::TickCount());
        m_Feed.Start(*m_Camera);
        return S_OK;
    });
}

HRESULT OutPushPin::Active() {
    m_Feed.Resume();
    return CSourceStream::Active();
}

HRESULT OutPushPin::Inactive() {
    m_Feed.Cancel(m_Camera);
    return CSourceStream::Inactive();
}

HRESULT OutPushPin::DeliverBeginFlush() {
    m_Feed.Cancel(m_Camera);
    return CSourceStream::DeliverBeginFlush();
}

HRESULT OutPushPin::DeliverEndFlush() {
    const HRESULT hr = CSourceStream::DeliverEndFlush();
    m_Feed.Resume();
    return hr;
}

HRESULT OutPushPin::FillBuffer(IMediaSample* pSample) {
    Trace(nullptr, "\nFillBuffer\n");
    if (!pSample) return E_POINTER;
    const StreamClock::Step step = m_Clock.Advance(platform::TickCount());
    if (step.pause) platform::SleepMs(StreamClock::kPauseMs);

    if (m_Category == PIN_CATEGORY_CAPTURE) {
        REFERENCE_TIME start = 0, end = 0;
        m_Clock.Stamp(step.elapsed, &start, &end);
        pSample->SetTime(&start, &end);
    } else {
        pSample->SetTime(nullptr, nullptr);
    }
    pSample->SetSyncPoint(TRUE);

    BYTE* buffer = nullptr;
    if (FAILED(pSample->GetPointer(&buffer))) buffer = nullptr;
    const long capacity = std::max<long>(pSample->GetSize(), 0);
    const uint64_t frame = buffer ? m_Feed.Fill(*m_Camera, buffer, static_cast<int>(capacity), SampleInterval()) : 0;
    BITMAPINFOHEADER header = {};
    m_Camera->GetImageInfo(&header);
    const long copied = buffer ? std::min<long>(capacity, static_cast<long>(header.biSizeImage)) : 0;

    // The switch as read now decides for a frame no pin has handed on yet, and for one this
    // pin hands on again.
    if (ActiveProfile().sharpenFrames && copied > 0 && header.biWidth > 0 && header.biHeight > 0 &&
        static_cast<long long>(header.biWidth) * header.biHeight * 3 <= copied) {
        m_pOwner->Sharpener().Apply(frame, buffer, header.biWidth, header.biHeight, g_SharpenFrames != 0,
                                    g_SharpenStrength, m_Feed.Repeated());
    }

    pSample->SetActualDataLength(copied);
    return S_OK;
}

// Hosts that write files trust the capture type's frame rate with the capture pin's time
// stamps: that pin never hands on more than its type says. Renderers show the preview
// pin's samples as they come, at the camera's pace unless the host chose a rate.
REFERENCE_TIME OutPushPin::SampleInterval() {
    if (m_Category != PIN_CATEGORY_CAPTURE) return m_HostInterval;
    platform::AutoLock type(m_TypeLock);
    const VIDEOINFOHEADER* current = VideoHeader(m_mt);
    return current ? current->AvgTimePerFrame : 0;
}

HRESULT OutPushPin::OnThreadDestroy() {
    return ComBoundary([&]() -> HRESULT {
        Trace("OutPushPin::OnThreadDestroy", "OnThreadDestroy");
        if (m_Camera) {
            m_Camera->Stop();
            m_Camera->UnInit();
        }
        // The last of the filter's streams to end joins the pool's workers.
        if (m_SharpenJoined) {
            m_pOwner->Sharpener().Leave();
            m_SharpenJoined = false;
        }
        if (EndOwnDialog()) SettingDialog::SetPending(true);
        return S_OK;
    });
}

// The dialog belongs to the filter whose pin started it: the first of its pins to stop
// ends it, while another filter of the process stopping leaves it to its own streams.
bool OutPushPin::EndOwnDialog() {
    bool ended = false;
    for (int i = 0; i < m_pOwner->OwnPinCount(); ++i)
        if (m_pOwner->OwnPin(i)->m_HostedDialog.EndIfHeld()) ended = true;
    return ended;
}

STDMETHODIMP OutPushPin::Notify(IBaseFilter*, Quality q) {
    m_Clock.ReportLateness(q.Late);
    return S_OK;
}

// ---- IAMStreamControl -----------------------------------------------------------------

namespace {

std::optional<int64_t> ClockNow(CBaseFilter* filter) {
    REFERENCE_TIME now = 0;
    if (!filter->ClockTime(&now)) return std::nullopt;
    return now;
}

}  // namespace

STDMETHODIMP OutPushPin::StartAt(const REFERENCE_TIME* ptStart, DWORD dwCookie) {
    Trace("OutPushPin::StartAt", "StartAt");
    m_StreamControl.StartAt(ptStart, dwCookie);
    return S_OK;
}

STDMETHODIMP OutPushPin::StopAt(const REFERENCE_TIME* ptStop, BOOL bSendExtra, DWORD dwCookie) {
    Trace("OutPushPin::StopAt", "StopAt");
    m_StreamControl.StopAt(ptStop, bSendExtra != FALSE, dwCookie);
    return S_OK;
}

STDMETHODIMP OutPushPin::GetInfo(AM_STREAM_INFO* pInfo) {
    Trace("OutPushPin::GetInfo", "GetInfo");
    if (!pInfo) return E_POINTER;
    const StreamControl::Info info = m_StreamControl.GetInfo(ClockNow(m_pFilter));
    pInfo->tStart = info.start;
    pInfo->tStop = info.stop;
    pInfo->dwStartCookie = info.startCookie;
    pInfo->dwStopCookie = info.stopCookie;
    pInfo->dwFlags = info.flags;
    return S_OK;
}

bool OutPushPin::PassOn(IMediaSample*) {
    // Judged at the clock time the frame was taken, not by the sample's own stamps, which
    // count frame lengths from the stream's start.
    const StreamControl::Verdict verdict = m_StreamControl.Judge(ClockNow(m_pFilter));
    for (int i = 0; i < verdict.eventCount; ++i) {
        const StreamControl::Event& event = verdict.events[i];
        const long code =
            event.kind == StreamControl::EventKind::Started ? EC_STREAM_CONTROL_STARTED : EC_STREAM_CONTROL_STOPPED;
        m_pFilter->NotifyEvent(code, reinterpret_cast<LONG_PTR>(static_cast<IPin*>(this)), event.cookie);
    }
    return verdict.pass;
}
