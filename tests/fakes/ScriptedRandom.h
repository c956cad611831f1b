// A random source that plays back a fixed sequence, then zeros, and counts what was taken.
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
    float Next() override { return taken < values.size() ? values[taken++] : (++taken, 0.0f); }
};

}  // namespace fakes
