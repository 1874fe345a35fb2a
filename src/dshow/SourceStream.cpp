#include "dshow/SourceStream.h"

#include <evcode.h>

#include "platform/Clock.h"

CSourceStream::CSourceStream(LPCTSTR objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, filter->pStateLock(), phr, pinName), m_pFilter(filter) {
    HRESULT hr = filter->AddPin(this);
    if (FAILED(hr) && phr) *phr = hr;
}

CSourceStream::~CSourceStream() {
    // The filter is normally stopped long before this; a thread left running here can
    // only be told to exit, its derived hooks are already gone.
    StopThread();
    m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    CMediaType offered;
    if (GetMediaType(0, &offered) != S_OK) return E_FAIL;
    return offered == *pmt ? S_OK : E_FAIL;
}

HRESULT CSourceStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected()) return S_OK;
    if (ThreadExists()) return S_FALSE;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;

    m_bDelivering = false;
    if (!m_Thread.Start([this] { ThreadProc(); })) {
        CBaseOutputPin::Inactive();
        return E_FAIL;
    }
    hr = CallWorker(CMD_INIT);
    if (FAILED(hr)) {
        // The thread ran OnThreadDestroy and ended after answering.
        m_Thread.Join();
        CBaseOutputPin::Inactive();
        return hr;
    }
    return CallWorker(CMD_PAUSE);
}

HRESULT CSourceStream::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pFilter->pStateLock());
    HRESULT hr = CBaseOutputPin::Run(tStart);
    if (FAILED(hr) || !ThreadExists() || m_bDelivering) return hr;
    // The thread is idle here (paused after start, or its loop ended), so it answers at once.
    m_bDelivering = true;
    return CallWorker(CMD_RUN);
}

HRESULT CSourceStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected()) return S_OK;
    // Decommit first: a GetBuffer waiting for a free sample fails and the loop sees
    // the exit command.
    HRESULT hr = CBaseOutputPin::Inactive();
    StopThread();
    return hr;
}

void CSourceStream::StopThread() {
    if (!m_Thread.Joinable()) return;
    CallWorker(CMD_EXIT);
    m_Thread.Join();
    m_bDelivering = false;
}

HRESULT CSourceStream::CallWorker(Command command) {
    platform::AutoLock lock(m_CallLock);
    m_Command = command;
    m_Request.Set();
    m_Replied.Wait();
    return m_ReplyValue;
}

CSourceStream::Command CSourceStream::GetRequest() {
    m_Request.Wait();
    m_Request.Reset();
    return m_Command;
}

bool CSourceStream::CheckRequest(Command* pCommand) {
    if (!m_Request.Wait(0)) return false;
    if (pCommand) *pCommand = m_Command;
    return true;
}

void CSourceStream::Reply(HRESULT hr) {
    m_ReplyValue = hr;
    m_Replied.Set();
}

void CSourceStream::ThreadProc() {
    Command command;
    while ((command = GetRequest()) != CMD_INIT) Reply(E_UNEXPECTED);

    HRESULT hr = OnThreadCreate();
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(hr);
        return;
    }
    Reply(S_OK);

    for (;;) {
        command = GetRequest();
        if (command == CMD_EXIT) {
            Reply(S_OK);
            break;
        }
        if (command == CMD_RUN) {
            Reply(S_OK);
            DoBufferProcessingLoop();
            m_bDelivering = false;
        } else if (command == CMD_PAUSE || command == CMD_STOP) {
            Reply(S_OK);
        } else {
            Reply(E_UNEXPECTED);
        }
    }
    OnThreadDestroy();
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    for (;;) {
        Command command;
        if (CheckRequest(&command)) {
            if (command != CMD_RUN && command != CMD_PAUSE) return S_OK;  // the command loop answers
            GetRequest();
            Reply(S_OK);
            continue;
        }
        ComPtr<IMediaSample> sample;
        HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
        if (FAILED(hr)) {
            // Decommitted on the way to Stop: wait for the command rather than spin hard.
            platform::SleepMs(1);
            continue;
        }
        hr = FillBuffer(sample.Get());
        if (hr == S_OK) {
            if (!PassOn(sample.Get())) continue;
            // Downstream refusing a sample ends delivery until the next command.
            if (Deliver(sample.Get()) != S_OK) return S_OK;
            continue;
        }
        sample.Reset();
        DeliverEndOfStream();
        if (hr == S_FALSE) return S_OK;
        m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }
}
