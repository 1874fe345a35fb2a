#include "camtool/WindowThread.h"

#include "camtool/ComSupport.h"

#include <exception>
#include <thread>

namespace camtool {
namespace {

class OleApartment {
public:
    OleApartment() { Check(OleInitialize(nullptr), "OleInitialize"); }
    ~OleApartment() { OleUninitialize(); }
    OleApartment(const OleApartment&) = delete;
    OleApartment& operator=(const OleApartment&) = delete;
};

} // namespace

void RunOnWindowThread(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            OleApartment ole;
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace camtool
