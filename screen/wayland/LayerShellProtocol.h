// The layer shell's generated client header, which names a parameter "namespace", a keyword of
// C++.
#pragma once

#include <wayland-client.h>

// Clang warns of any macro named like a keyword, which this one is on purpose.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#ifdef __clang__
#pragma clang diagnostic pop
#endif
