#pragma once
// An IConfigure stand-in for the settings pages' tests: hands out one record and keeps
// every record it is given.
#include <vector>

#include "filter/engine/CameraConfig.h"
#include "filter/engine/ConfigureLink.h"

namespace support {

struct ConfigureRecord {
    int gets = 0;
    std::vector<CameraConfig> sets;
    CameraConfig handedOut;
};

class RecordingLink final : public ConfigureLink {
public:
    explicit RecordingLink(ConfigureRecord& record) : m_Record(record) {}
    long GetConfig(CameraConfig* config) override {
        ++m_Record.gets;
        *config = m_Record.handedOut;
        return 0;
    }
    long SetConfig(CameraConfig* config) override {
        m_Record.sets.push_back(*config);
        return 0;
    }

private:
    ConfigureRecord& m_Record;
};

}  // namespace support
