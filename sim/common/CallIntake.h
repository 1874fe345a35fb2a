// The first stop of every simulated library call: one log line per call, and the
// faults a test has set on the exports.
#ifndef SIM_COMMON_CALLINTAKE_H
#define SIM_COMMON_CALLINTAKE_H

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace simcommon {

// A fault on one export: after `skip` calls that pass, `count` calls answer `answer`.
struct Fault {
    int answer = 0;
    int skip = 0;
    int count = 0; // -1 = until cleared
};

// Thread-safe under a lock of its own, so a call can be logged while another one
// holds the library's state.
class CallIntake {
public:
    static constexpr size_t kLogLineLimit = 100000; // oldest lines go first beyond this

    // Logs "name args" (just "name" without args) and answers what a fault set on
    // `name` imposes on this call, if anything.
    std::optional<int> Receive(const char* name, const std::string& args);

    // A null name clears every fault.
    void SetFault(const char* name, const Fault& fault);

    // Copies the log, one line each ending in '\n', cut to `size` - 1 characters and
    // terminated; answers the length of the whole log.
    int CopyLog(char* buffer, int size);

    void Clear(bool faultsToo);

private:
    std::mutex m_Mutex;
    std::deque<std::string> m_Log;
    size_t m_Chars = 0;
    std::map<std::string, Fault> m_Faults;
};

} // namespace simcommon

#endif
