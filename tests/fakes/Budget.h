// How far a test lets its fakes go before it counts as stuck: a rule that should end a loop
// and does not then fails the test that ran it instead of hanging until the CTest timeout.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

namespace fakes {

// Thrown when a fake runs past its budget, after the test has been marked failed. It is no
// std::exception, so the form's one recovery cannot mistake it for an error and start over.
struct BudgetSpent {
    const char* what;
};

// Counts one more use of what, out of limit; past the limit the running test fails.
inline void Spend(std::size_t& used, std::size_t limit, const char* what) {
    if (used >= limit) {
        ADD_FAILURE() << "The test ran past its budget of " << limit << " " << what
                      << ": a loop that should have ended did not.";
        throw BudgetSpent{what};
    }
    ++used;
}

}  // namespace fakes
