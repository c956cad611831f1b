// Writes that fail part way through, for the tests of what a failed save leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace ini::testing {

// While it lives, a write that would carry a file past the given size fails once the bytes below
// it are written, as on a full disk: through the process's file size limit.
class WritesFailPast {
public:
    explicit WritesFailPast(std::size_t bytes) {
        // Past the limit the system sends SIGXFSZ, which would end the test; ignored, the write
        // fails with EFBIG instead.
        formerHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &former_), 0);
        struct rlimit small = former_;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~WritesFailPast() {
        ::setrlimit(RLIMIT_FSIZE, &former_);
        std::signal(SIGXFSZ, formerHandler_);
    }
    WritesFailPast(const WritesFailPast&) = delete;
    WritesFailPast& operator=(const WritesFailPast&) = delete;

private:
    struct rlimit former_ {};
    void (*formerHandler_)(int) = SIG_DFL;
};

}  // namespace ini::testing
