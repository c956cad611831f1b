// A random source that plays back a fixed sequence over and over (zeros when it is empty) and
// counts what was taken, up to a budget of draws.
#pragma once

#include <cstddef>
#include <vector>

#include "fakes/Budget.h"
#include "rain/RainField.h"

namespace fakes {

class ScriptedRandom final : public rain::UniformRandom {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<float> values) : values(std::move(values)) {}

    std::vector<float> values;
    std::size_t taken = 0;
    // Draws past this many fail the test: a fade step that can never be drawn, for one.
    std::size_t drawBudget = 1'000'000;
    int seeded = 0;

    void SeedFromClock() override { ++seeded; }
    float Next() override {
        const std::size_t next = taken;
        Spend(taken, drawBudget, "random draws");
        return values.empty() ? 0.0f : values[next % values.size()];
    }
};

}  // namespace fakes
