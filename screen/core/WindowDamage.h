// Which parts of the window a new frame must reach. The X server copies every pixel it is sent,
// and a full 4K frame costs it milliseconds, while a sparse rain changes a tenth of it. What
// may differ between the frame the window shows and the next is what either of them drew, so
// those chunks are sent, gathered into rectangles: runs of bands down each chunk column, with
// neighbouring columns of the same run joined.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/core/FrameComposer.h"
#include "screen/platform.h"

namespace screen::core {

class WindowDamage {
public:
    // What the window shows is unknown (an exposure left anything in it): the next frame goes
    // whole.
    void Forget() noexcept { known_ = false; }

    // Takes the frame that composed last wrote, into an image of width x height, as the one the
    // window shows from now on. Returns true with the parts of the window it changes in parts
    // (none when it changes nothing), or false with parts empty when it must go whole: what the
    // window showed was unknown, or one put of everything costs the server less than the parts
    // would.
    bool Parts(const FrameComposer& composed, std::int32_t width, std::int32_t height,
               std::vector<Rect>& parts);

private:
    std::vector<std::uint64_t> shown_;  // the bands drawn of the frame the window shows
    std::vector<std::int32_t> runStart_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool known_ = false;
};

}  // namespace screen::core
