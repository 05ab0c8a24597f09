#pragma once
// One dimensioning rule of a sizing method: a method code with its two parameters.
#include <cstdint>

namespace duvo {

struct DataSetDimensionMethodItem {
    std::int16_t Method = 0;
    float Value1 = 0.0f;
    float Value2 = 0.0f;

    bool operator==(const DataSetDimensionMethodItem&) const = default;
};

}  // namespace duvo
