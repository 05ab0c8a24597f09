#pragma once
// One row of an insulation serie's size table. Circular tables keep only the first
// and third value when they are stored; rect tables keep all three.
#include <cstdint>

namespace duvo {

struct DataSetInsulationMaxSize {
    std::int16_t Value1 = 0;
    std::int16_t Value2 = 0;
    std::int16_t Value3 = 0;

    bool operator==(const DataSetInsulationMaxSize&) const = default;
};

}  // namespace duvo
