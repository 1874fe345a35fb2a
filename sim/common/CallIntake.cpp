/*
 * Records simulated calls in a bounded log and decides whether a test's fault answers them.
 * Receive logs first, so a faulted call is recorded too; one lock guards log and faults.
 */
#include "common/CallIntake.h"

#include <algorithm>
#include <cstring>

namespace simcommon {

std::optional<int> CallIntake::Receive(const char* name, const std::string& args) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string line = args.empty() ? std::string(name) : std::string(name) + " " + args;
    // m_Chars counts each line plus its newline, so CopyLog can reserve its text exactly.
    m_Chars += line.size() + 1;
    m_Log.push_back(std::move(line));
    while (m_Log.size() > kLogLineLimit) {
        m_Chars -= m_Log.front().size() + 1;
        m_Log.pop_front();
    }
    auto it = m_Faults.find(name);
    if (it == m_Faults.end()) return std::nullopt;
    Fault& f = it->second;
    // With skip 2 and count 1, two calls pass, the third gets the answer and later ones pass; a
    // count of -1 is never decremented.
    if (f.skip > 0) {
        --f.skip;
        return std::nullopt;
    }
    if (f.count == 0) return std::nullopt;
    if (f.count > 0) --f.count;
    return f.answer;
}

void CallIntake::SetFault(const char* name, const Fault& fault) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!name) {
        m_Faults.clear();
    } else {
        m_Faults[name] = fault;
    }
}

int CallIntake::CopyLog(char* buffer, int size) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string all;
    all.reserve(m_Chars);
    for (const std::string& line : m_Log) all.append(line).push_back('\n');
    if (buffer && size > 0) {
        size_t n = std::min(all.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, all.data(), n);
        buffer[n] = '\0';
    }
    // The full length, even when cut, so a null buffer can ask for the size.
    return static_cast<int>(all.size());
}

void CallIntake::Clear(bool faultsToo) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.clear();
    m_Chars = 0;
    if (faultsToo) m_Faults.clear();
}

} // namespace simcommon
