// Hosts that are not polite: format queries while another thread holds the state lock or
// from sample callbacks while Stop runs, two filters starting at once, a dialog thread
// ended from outside, a filter released while it runs, the "Setting" dialog's OK after a
// filter went, and allocations that fail.
#include "FilterTestSupport.h"

#include <qedit.h>
#include <uuids.h>

#include <memory>
#include <vector>

#include "../dshow/FailingAllocation.h"
#include "filter/engine/CameraEngine.h"
#include "filter/dialogs/SharedCamera.h"
#include "platform/Clock.h"
#include "praxo/praxo_sim.h"
#include "resources/resource.h"
#include "support/SampleCallback.h"
#include "filter/dialogs/SettingDialog.h"

namespace {

const char* const kSizes = "2592X1944, 1920X1080, 1360X1024, 640X480, 320X240";

// The slot is shared by the whole process, not held per filter or pin. Null means that no dialog
// is hosted at the moment, which the tests use as the sign that it has ended.
HWND HostedDialog() { return HostedDialogSlot::Instance().Window(); }

// The index of the first diagnostic equal to `text`, or -1.
int FirstIndexOf(const std::vector<std::string>& texts, const std::string& text) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<int>(i);
    return -1;
}

// ---- the state lock -------------------------------------------------------------------

TEST(StateLockTest, StreamConfigAnswersWhileAnotherThreadHoldsTheStateLock) {
    // The four calls are ones a host may make while a state change is under way. They must not
    // wait for the state lock, or they could block against a Stop that is itself waiting for the
    // caller.
    struct Case {
        const char* name;
        bool setRes;  // on: GetNumberOfCapabilities takes its pending branch
        std::function<HRESULT(OutPushPin*)> call;
    };
    const Case kCases[] = {
        {"GetFormat", false,
         [](OutPushPin* pin) {
             AM_MEDIA_TYPE* type = nullptr;
             HRESULT hr = pin->GetFormat(&type);
             // DeleteMediaType accepts null, so the call needs no check of hr first, also when
             // GetFormat fails and leaves the pointer as it was.
             DeleteMediaType(type);
             return hr;
         }},
        {"GetAverageFrameSize", false,
         [](OutPushPin* pin) {
             LONG size = 0;
             return pin->GetAverageFrameSize(&size);
         }},
        {"GetNumberOfCapabilities, dialog pending", true,
         [](OutPushPin* pin) {
             int count = 0, size = 0;
             return pin->GetNumberOfCapabilities(&count, &size);
         }},
        {"GetStreamCaps", false,
         [](OutPushPin* pin) {
             AM_MEDIA_TYPE* type = nullptr;
             VIDEO_STREAM_CONFIG_CAPS caps = {};
             HRESULT hr = pin->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps));
             DeleteMediaType(type);
             return hr;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetWorld(OneCamera(kSizes, 1), c.setRes);
        FilterUnderTest f;
        CCritSec* stateLock = f.impl->pStateLock();
        // E_PENDING is a marker that the calls are not expected to return, so a call that did not
        // run can't look like a success.
        HRESULT hr = E_PENDING;
        stateLock->Lock();
        // The lock can be entered again by the thread that owns it, so the call has to run on
        // another thread to prove anything. On a time-out the last function gives up the lock to
        // let the stuck call finish. That is why the next line unlocks only if the call returned
        // in time.
        const bool returned = ReturnsWithin(10000, [&] { hr = c.call(f.Capture()); }, [&] { stateLock->Unlock(); });
        if (returned) stateLock->Unlock();
        EXPECT_TRUE(returned) << "waited for the state lock";
        EXPECT_EQ(hr, S_OK);
    }
}

// Asks the capture pin for its format from inside the sample callback, as capture hosts do.
class FormatAskingCallback : public support::SampleCallback {
public:
    explicit FormatAskingCallback(OutPushPin* pin) : m_Pin(pin) {}
    // The callback counts on the streaming thread while the test polls from its own, so the
    // counters are atomic.
    std::atomic<int> asked{0};
    std::atomic<int> answered{0};

    // The request is counted before the two calls and the answer after both have succeeded. A call
    // that blocks or fails therefore leaves answered behind asked.
    STDMETHODIMP SampleCB(double, IMediaSample*) override {
        ++asked;
        AM_MEDIA_TYPE* type = nullptr;
        LONG size = 0;
        if (m_Pin->GetFormat(&type) == S_OK && m_Pin->GetAverageFrameSize(&size) == S_OK) ++answered;
        DeleteMediaType(type);
        return S_OK;
    }

private:
    OutPushPin* m_Pin;
};

// Stop has to wait for the streaming thread, and that thread may be inside the callback. If
// GetFormat or GetAverageFrameSize wanted a lock that Stop holds, each side would wait for the
// other.
TEST(StateLockTest, StopEndsWhileSampleCallbacksAskForTheFormat) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest f;
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(f.filter.Get(), L"camera"), S_OK);
    ComPtr<IBaseFilter> grabber = CreateSystemFilter(CLSID_SampleGrabber);
    ComPtr<IBaseFilter> renderer = CreateSystemFilter(CLSID_NullRenderer);
    ASSERT_TRUE(grabber && renderer);
    ComPtr<ISampleGrabber> grab;
    ASSERT_EQ(grabber->QueryInterface(IID_ISampleGrabber, grab.ReleaseAndGetVoidAddress()), S_OK);
    FormatAskingCallback callback(f.Capture());
    // The 0 selects SampleCB; with 1 the grabber would call BufferCB and the test's callback would
    // not run.
    ASSERT_EQ(grab->SetCallback(&callback, 0), S_OK);
    ASSERT_EQ(graph->AddFilter(grabber.Get(), L"grab"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.Get(), L"null"), S_OK);
    ASSERT_EQ(graph->ConnectDirect(f.Capture(), FirstPin(grabber.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(FirstPin(grabber.Get(), PINDIR_OUTPUT).Get(),
                                   FirstPin(renderer.Get(), PINDIR_INPUT).Get(), nullptr),
              S_OK);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()), S_OK);
    // Run may answer S_FALSE while the graph is still changing state, so success is tested instead
    // of S_OK.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // This waits up to 250 * 20 ms = 5 s for five callbacks, so that Stop meets a stream that is
    // really delivering.
    for (int i = 0; i < 250 && callback.asked < 5; ++i) platform::SleepMs(20);
    EXPECT_GE(callback.asked.load(), 5);
    {
        Watchdog dog(30000, "IMediaControl::Stop while sample callbacks ask for the format");
        EXPECT_EQ(control->Stop(), S_OK);
    }
    // The counters are compared after Stop has returned, when no callback is halfway between them.
    // Requests made during the stop must have been answered too.
    EXPECT_EQ(callback.answered.load(), callback.asked.load());
    graph->RemoveFilter(f.filter.Get());
}

// ---- the pin-hosted dialog ------------------------------------------------------------

TEST(HostedDialogTest, TwoFiltersStartingAtOnceShareOneDialogAndBothGoOn) {
    // Both filters stay alive over the ten rounds, and a round has to leave the dialog slot empty
    // for the next one. The repetition gives the race between the two starts several chances to
    // show.
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest a, b;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // A new capture per round starts the message count at zero, so the check below sees the
        // dialog threads of this round alone.
        DebugCapture debug;
        HRESULT results[2] = {E_PENDING, E_PENDING};
        OutPushPin* pins[2] = {a.Capture(), b.Capture()};
        std::atomic<int> ready{0};
        {
            Watchdog dog(30000, "a pin waits for ever for its dialog thread");
            std::thread starters[2];
            for (int i = 0; i < 2; ++i) {
                starters[i] = std::thread([&, i] {
                    // The counter works as a gate: a thread that comes early spins until the other
                    // has arrived, so the two starts overlap as closely as possible.
                    ++ready;
                    while (ready < 2) std::this_thread::yield();
                    results[i] = pins[i]->OnThreadCreate();
                });
            }
            for (std::thread& t : starters) t.join();
        }
        EXPECT_EQ(results[0], S_OK);
        EXPECT_EQ(results[1], S_OK);
        // One message for two successful starts: one pin created the dialog thread and the other
        // found the dialog in the slot.
        EXPECT_EQ(debug.Count("OutPushPin::Test_Thread"), 1);
        EXPECT_NE(HostedDialog(), nullptr);
        EXPECT_EQ(a.Capture()->OnThreadDestroy(), S_OK);
        EXPECT_EQ(b.Capture()->OnThreadDestroy(), S_OK);
        EXPECT_EQ(HostedDialog(), nullptr);
    }
}

// A device list or a second graph stops its own filter while ours streams: the dialog
// our pin started stays, and the "Setting" dialog is not re-armed under our stream.
TEST(HostedDialogTest, AnotherFilterStoppingLeavesTheDialogOfTheFilterThatStartedIt) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest a, b;
    ASSERT_EQ(a.Capture()->OnThreadCreate(), S_OK);
    HWND dialog = HostedDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(b.Capture()->OnThreadCreate(), S_OK);
    ASSERT_EQ(b.Preview()->OnThreadCreate(), S_OK);
    SettingDialog::SetPending(false);
    EXPECT_EQ(b.Capture()->OnThreadDestroy(), S_OK);
    EXPECT_EQ(b.Preview()->OnThreadDestroy(), S_OK);
    EXPECT_EQ(HostedDialog(), dialog);
    EXPECT_FALSE(SettingDialog::Pending());
    // Its own filter's first pin to stop ends it, also when that is not the pin that
    // started it.
    EXPECT_EQ(a.Preview()->OnThreadDestroy(), S_OK);
    EXPECT_EQ(HostedDialog(), nullptr);
    EXPECT_TRUE(SettingDialog::Pending());
    EXPECT_EQ(a.Capture()->OnThreadDestroy(), S_OK);
}

TEST(HostedDialogTest, ALoopEndedByQuitFreesTheHandleForTheNextStart) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest f;
    ASSERT_EQ(f.Capture()->OnThreadCreate(), S_OK);
    HWND dialog = HostedDialog();
    ASSERT_NE(dialog, nullptr);
    // WM_QUIT goes to the thread that owns the window, so the message loop ends without a pin
    // having asked for it. The slot must be emptied by the ending thread itself, as no
    // OnThreadDestroy has run yet.
    ASSERT_TRUE(PostThreadMessageA(GetWindowThreadProcessId(dialog, nullptr), WM_QUIT, 0, 0));
    bool freed = false;
    // The quit is handled on the other thread at some later time, so the slot is polled for up to
    // 500 * 20 ms = 10 s.
    for (int i = 0; i < 500 && !freed; ++i) {
        freed = HostedDialog() == nullptr;
        if (!freed) platform::SleepMs(20);
    }
    EXPECT_TRUE(freed) << "the handle still names the ended dialog";
    EXPECT_FALSE(IsWindow(dialog));

    // The capture starts after the first dialog thread, so a count of 1 proves that the second
    // start made a new one instead of relying on the old handle.
    DebugCapture debug;
    ASSERT_EQ(f.Preview()->OnThreadCreate(), S_OK);
    EXPECT_EQ(debug.Count("OutPushPin::Test_Thread"), 1);
    EXPECT_NE(HostedDialog(), nullptr);
    EXPECT_EQ(f.Capture()->OnThreadDestroy(), S_OK);
    EXPECT_EQ(f.Preview()->OnThreadDestroy(), S_OK);
    EXPECT_EQ(HostedDialog(), nullptr);
}

// ---- a filter released while it runs ----------------------------------------------------

TEST(ReleaseTest, ARunningFilterEndsItsStreamingBeforeItsPinsGo) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    DebugCapture debug;
    auto f = std::make_unique<FilterUnderTest>();
    ComPtr<IBaseFilter> renderer = CreateSystemFilter(CLSID_NullRenderer);
    ASSERT_TRUE(renderer);
    ComPtr<IPin> input = FirstPin(renderer.Get(), PINDIR_INPUT);
    ASSERT_EQ(f->Capture()->Connect(input.Get(), nullptr), S_OK);
    // The renderer is set running first, so that it is ready to take samples when the camera's
    // streaming thread starts.
    ASSERT_EQ(renderer->Run(0), S_OK);
    ASSERT_EQ(f->filter->Run(0), S_OK);
    platform::SleepMs(300);
    EXPECT_EQ(debug.Count("OutPushPin::OnThreadCreate"), 1);

    // The host lets go without stopping us: the renderer drops its end of the connection
    // (which held the filter) and runs on, then the last reference goes.
    ASSERT_EQ(renderer->Stop(), S_OK);
    ASSERT_EQ(input->Disconnect(), S_OK);
    ASSERT_EQ(renderer->Run(0), S_OK);
    {
        Watchdog dog(30000, "releasing a running filter");
        f.reset();
    }
    const std::vector<std::string> texts = debug.Texts();
    // The order of the messages stands for the order of teardown: streaming thread, then pins,
    // then camera. A missing message gives -1, which fails the ASSERT for the thread end and the
    // comparisons for the other two.
    const int threadEnd = FirstIndexOf(texts, "OutPushPin::OnThreadDestroy");
    const int pinGone = FirstIndexOf(texts, "OutPushPin::~OutPushPin");
    const int cameraGone = FirstIndexOf(texts, "CCamera::~CCamera");
    ASSERT_GE(threadEnd, 0) << "the streaming thread never ran its end";
    EXPECT_LT(threadEnd, pinGone);
    EXPECT_LT(pinGone, cameraGone);
    EXPECT_EQ(HostedDialog(), nullptr);
    renderer->Stop();
}

// ---- the "Setting" dialog's camera ----------------------------------------------------

TEST(SharedCameraTest, SettingOkReachesTheSurvivingCameraAfterAnotherFilterWent) {
    struct Case {
        const char* name;
        bool releaseWhileShown;  // else before the dialog is asked for
    };
    const Case kCases[] = {
        {"second filter released first", false},
        {"second filter released on another thread while the dialog is up", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetWorld(OneCamera(kSizes, 3), true);
        const std::size_t named = SharedCamera::NamedCount();
        FilterUnderTest first;
        auto second = std::make_unique<FilterUnderTest>();
        // Each filter adds two names: four for the pair here, and two once the second has gone.
        // Comparing with the count taken beforehand keeps names from elsewhere out of the sum.
        EXPECT_EQ(SharedCamera::NamedCount(), named + 4);
        if (!c.releaseWhileShown) second.reset();
        DebugCapture debug;
        WindowAnswerer answerer("Setting", [&](HWND dialog) {
            // The join makes sure that the second filter is completely gone before OK is pressed.
            // It also means that its release must be able to finish while the dialog is still
            // open.
            if (c.releaseWhileShown) std::thread([&] { second.reset(); }).join();
            SendDlgItemMessageA(dialog, IDC_SETTING_RESOLUTION, CB_SETCURSEL, 1, 0);
            Press(dialog, IDOK);
        });
        CMediaType type;
        EXPECT_EQ(first.Capture()->GetMediaType(0, &type), S_OK);
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(SharedCamera::NamedCount(), named + 2);
        // One from the dialog's OK through the shared camera, one from the pin's own SetConfig.
        EXPECT_EQ(debug.Count("CCamera::SetConfig"), 2);
        EXPECT_EQ(CurrentCameraDevice().GetResolution(), 1);
        EXPECT_EQ(Header(type).bmiHeader.biWidth, 1920);
        CameraConfig saved;
        ASSERT_EQ(saved.LoadFile(nullptr), 1);
        EXPECT_EQ(saved.m_Format.m_Resolution, 1);
    }
}

// ---- allocations that fail ------------------------------------------------------------

TEST(OutOfMemoryTest, FilterCreationAnswersOutOfMemoryAtEveryAllocation) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    const std::size_t named = SharedCamera::NamedCount();
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 5000) << "the allocations never ran out";
        SCOPED_TRACE(n);
        HRESULT hr = E_PENDING;
        CUnknown* object = nullptr;
        bool refused = false;
        {
            // The guard covers the creation alone. Its result is read inside the block and the
            // guard ends before the checks, because the test framework allocates memory too.
            FailingAllocation fail(n);
            object = CaptureFilter::CreateInstance(nullptr, &hr);
            refused = fail.Refused();
        }
        ComPtr<IBaseFilter> filter;
        if (object) {
            // A CUnknown object starts with a reference count of zero. This query takes the first
            // reference, so releasing filter later deletes the object.
            ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()), S_OK);
        }
        if (!refused) {
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(static_cast<CaptureFilter*>(object)->OwnPinCount(), 2);
            break;
        }
        if (object) {
            EXPECT_EQ(hr, S_OK);
            // A refused allocation need not make the creation fail, so an object with fewer than
            // two pins is allowed here. Without an object the answer has to be E_OUTOFMEMORY.
            EXPECT_LE(static_cast<CaptureFilter*>(object)->OwnPinCount(), 2);
        } else {
            EXPECT_EQ(hr, E_OUTOFMEMORY);
        }
        // The filter must go before the count is compared, since a living one adds names. After
        // that a half-built filter must have left none behind.
        filter.Reset();
        EXPECT_EQ(SharedCamera::NamedCount(), named);
    }
}

TEST(OutOfMemoryTest, PinMethodsAnswerOutOfMemoryAtEveryAllocation) {
    struct Case {
        const char* name;
        std::function<HRESULT(OutPushPin*)> call;
        HRESULT alsoAllowed = S_OK;  // an answer the method gives for any failure
    };
    const Case kCases[] = {
        {"GetMediaType", [](OutPushPin* pin) {
             CMediaType type;
             return pin->GetMediaType(0, &type);
         }},
        {"CheckMediaType", [](OutPushPin* pin) {
             CMediaType type = VideoType(640, 480);
             return pin->CheckMediaType(&type);
         }},
        {"GetFormat", [](OutPushPin* pin) {
             AM_MEDIA_TYPE* type = nullptr;
             HRESULT hr = pin->GetFormat(&type);
             DeleteMediaType(type);
             return hr;
         }},
        // The camera's switch goes through SetConfig: a refused allocation there is a
        // request not done.
        {"SetFormat", [](OutPushPin* pin) {
             CMediaType type = VideoType(320, 240);
             return pin->SetFormat(&type);
         },
         E_FAIL},
        {"GetConfig", [](OutPushPin* pin) {
             CameraConfig record;
             return pin->GetConfig(&record);
         }},
        {"SetConfig", [](OutPushPin* pin) {
             CameraConfig record;
             pin->GetConfig(&record);
             return pin->SetConfig(&record);
         },
         E_FAIL},
        // A streaming period whose start ran out of memory anywhere in the engine, the
        // device or the dialog thread.
        {"OnThreadCreate", [](OutPushPin* pin) {
             HRESULT hr = pin->OnThreadCreate();
             pin->OnThreadDestroy();
             return hr;
         }},
    };
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int n = 0;; ++n) {
            ASSERT_LT(n, 5000) << "the allocations never ran out";
            SCOPED_TRACE(n);
            HRESULT hr = E_PENDING;
            bool refused = false;
            {
                FailingAllocation fail(n);
                hr = c.call(f.Capture());
                refused = fail.Refused();
            }
            if (!refused) {
                EXPECT_EQ(hr, S_OK);
                break;
            }
            EXPECT_TRUE(hr == S_OK || hr == E_OUTOFMEMORY || hr == c.alsoAllowed) << std::hex << hr;
            EXPECT_EQ(HostedDialog(), nullptr);
        }
    }
    // None of the refused starts may leave the camera unable to deliver: the next
    // streaming period gets new frames.
    OutPushPin* pin = f.Capture();
    ASSERT_EQ(pin->OnThreadCreate(), S_OK);
    int counter = -1;
    std::vector<unsigned char> frame(640 * 480 * 3);
    for (int i = 0; i < 100 && counter < 1; ++i) {
        platform::SleepMs(20);
        f.impl->Camera()->CopyFrame(frame.data(), static_cast<int>(frame.size()));
        counter = PraxoSim_FrameCounterAt(frame.data(), 640, 480, 0, 0);
    }
    pin->OnThreadDestroy();
    EXPECT_GE(counter, 1) << "no frame arrived after the refused starts";
}

}  // namespace
