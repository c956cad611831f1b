// Whether an X server is there at all, apart from whether it lets a client in. XOpenDisplay
// returns nothing either way, and libxcb, which connects for it, gives the same connection error
// for a socket that nothing listens on and for a server that refused the setup (a wrong cookie,
// a host that xhost does not list). Only the socket tells them apart.
#pragma once

namespace screen::x11 {

// Whether something accepts a connection where libxcb connects for the display name (DISPLAY
// when it is null or empty): the display's Unix sockets, abstract and then in /tmp/.X11-unix,
// or its TCP port, tried in libxcb's order. The connection is closed again at once, before a
// byte is sent; a name that libxcb cannot parse has no socket.
bool DisplayAcceptsConnections(const char* name);

}  // namespace screen::x11
