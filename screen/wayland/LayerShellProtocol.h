// The layer shell's generated client header, which names a parameter "namespace", a keyword of
// C++.
#pragma once

#include <wayland-client.h>

#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
