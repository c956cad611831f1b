// What a window keeps between two runs of its events: input and close requests reach the form in
// the order they came, a close request once unless the form cancelled it, and a burst past what
// is kept is dropped rather than grown.
#include "screen/core/PendingInput.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using screen::core::PendingInput;

class Recorder final : public screen::WindowEvents {
public:
    std::string seen;
    bool cancel = false;

    void KeyDown(std::int32_t keyCode, std::int32_t shift) override {
        seen += "key " + std::to_string(keyCode) + "/" + std::to_string(shift) + ";";
    }
    void Unload(std::int32_t& cancelled) override {
        seen += "unload;";
        cancelled = cancel ? 1 : 0;
    }
};

TEST(PendingInput, InputAndCloseRequestsArriveInTheirOrder) {
    PendingInput pending;
    Recorder events;
    pending.Key(32, 1);
    pending.Close();
    pending.Key(0, 4);
    pending.Deliver(events);
    EXPECT_EQ(events.seen, "key 32/1;unload;key 0/4;");
    events.seen.clear();
    pending.Deliver(events);
    EXPECT_EQ(events.seen, "") << "what was delivered is kept";
}

TEST(PendingInput, ACancelledCloseLetsTheNextOneThroughAndAnAcceptedOneIsTheLast) {
    PendingInput pending;
    Recorder events;
    events.cancel = true;
    pending.Close();
    pending.Deliver(events);
    events.cancel = false;
    pending.Close();
    pending.Close();
    pending.Deliver(events);
    pending.Close();
    pending.Key(27, 0);
    pending.Deliver(events);
    EXPECT_EQ(events.seen, "unload;unload;key 27/0;");
}

TEST(PendingInput, ABurstKeepsItsFirstInputs) {
    PendingInput pending;
    Recorder events;
    for (std::size_t i = 0; i < PendingInput::kMax + 5; ++i) {
        pending.Key(static_cast<std::int32_t>(i), 0);
    }
    pending.Deliver(events);
    std::string first;
    for (std::size_t i = 0; i < PendingInput::kMax; ++i) {
        first += "key " + std::to_string(i) + "/0;";
    }
    EXPECT_EQ(events.seen, first);
}

}  // namespace
