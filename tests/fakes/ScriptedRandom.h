// A random source that plays back a fixed sequence over and over (zeros when it is empty) and
// counts what was taken.
#pragma once

#include <cstddef>
#include <vector>

#include "rain/RainField.h"

namespace fakes {

class ScriptedRandom final : public rain::UniformRandom {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<float> values) : values(std::move(values)) {}

    std::vector<float> values;
    std::size_t taken = 0;
    int seeded = 0;

    void SeedFromClock() override { ++seeded; }
    float Next() override {
        const std::size_t next = taken++;
        return values.empty() ? 0.0f : values[next % values.size()];
    }
};

}  // namespace fakes
