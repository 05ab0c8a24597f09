#pragma once
// Rows of a size module's size tables, copied by value.
#include <cstdint>
#include <string>

namespace duvo {

// A pipe or conduit size: inside, outside and nominal diameter.
struct ProjectSettingPipeSize {
    float ID = 0.0f;
    float OD = 0.0f;
    float DN = 0.0f;
    float Thickness = 0.0f;
};

// A duct or cable-tray size; a tray size has no stored thickness.
struct ProjectSettingDuctSize {
    float Size = 0.0f;
    float Thickness = 0.0f;
};

// The current a cable cross-section carries at one environment temperature
// (`temperature` holds an EnvironmentTemperature value).
struct ProjectSettingCableSpec {
    std::wstring area;
    std::int32_t current = 0;
    std::int32_t temperature = 0;
};

}  // namespace duvo
