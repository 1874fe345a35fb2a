#pragma once
// An output pin that pushes samples from a streaming thread of its own.
//
// Active (the filter leaves Stopped) commits the allocator and starts the thread, which
// runs OnThreadCreate; its failure fails Active, so the filter refuses the state change.
// The thread then waits for Run, and loops GetDeliveryBuffer / FillBuffer / Deliver until
// it is told to stop. Inactive decommits the allocator first (a GetBuffer that waits for
// a free sample returns), then tells the thread to exit and joins it; OnThreadDestroy
// runs on the thread as it ends. Pausing a running filter does not stop the loop: the
// downstream renderer holds the samples, and waiting on the thread there could deadlock.
#include "dshow/Filter.h"
#include "dshow/Pin.h"
#include "platform/Event.h"
#include "platform/Lock.h"
#include "platform/Thread.h"

#include <atomic>

class CSourceStream : public CBaseOutputPin {
public:
    // Registers the pin with its filter (AddPin); the destructor removes it.
    CSourceStream(LPCTSTR objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName);
    ~CSourceStream() override;

    // One type only: accepts exactly GetMediaType(0). Multi-format pins override.
    HRESULT CheckMediaType(const CMediaType* pmt) override;

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Run(REFERENCE_TIME tStart) override;

    bool ThreadExists() const { return m_Thread.Joinable(); }

protected:
    // S_OK: deliver the sample; S_FALSE: end of stream (EndOfStream downstream, the loop
    // ends); an error: EndOfStream and EC_ERRORABORT, the loop ends.
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
    // On the streaming thread, before any sample; a failure refuses the state change.
    virtual HRESULT OnThreadCreate() { return S_OK; }
    // On the streaming thread as it ends (also after OnThreadCreate failed).
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    // On the streaming thread, when delivery starts.
    virtual HRESULT OnThreadStartPlay() { return S_OK; }
    // On the streaming thread, for each sample FillBuffer filled: false holds it back (it
    // goes back to the allocator undelivered) and the loop goes on with the next.
    virtual bool PassOn(IMediaSample* /*pSample*/) { return true; }

    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
    // Streaming-thread side of the command channel.
    Command GetRequest();
    bool CheckRequest(Command* pCommand);
    void Reply(HRESULT hr);

    // The delivery loop; returns when a command other than Run/Pause arrives or the
    // stream ends.
    virtual HRESULT DoBufferProcessingLoop();

    CSource* m_pFilter;

private:
    // Caller side: sends a command and waits for the thread's answer.
    HRESULT CallWorker(Command command);
    void ThreadProc();
    void StopThread();

    platform::Lock m_CallLock;  // one command at a time
    platform::Event m_Request{platform::Event::ManualReset};
    platform::Event m_Replied{platform::Event::AutoReset};
    Command m_Command = CMD_INIT;
    HRESULT m_ReplyValue = S_OK;
    std::atomic<bool> m_bDelivering{false};  // the thread is in its delivery loop
    platform::Thread m_Thread;
};
