#pragma once
// The pages' side of IConfigure: the COM shells wrap the pin's interface in one of
// these, tests wrap an engine or a plain record. Results are HRESULTs (0 = S_OK).
class CameraConfig;

class ConfigureLink {
public:
    virtual ~ConfigureLink() = default;
    virtual long GetConfig(CameraConfig* config) = 0;
    virtual long SetConfig(CameraConfig* config) = 0;
};
