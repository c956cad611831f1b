# The Debian package, built by CPack's DEB generator: cpack --config CPackConfig.cmake in the
# build folder, or scripts/package, which also installs what that needs.
#
# It holds what cmake --install puts under /usr, with the program stripped, plus what Debian
# asks of every package: the man page compressed, a copyright file and a changelog under
# /usr/share/doc/tavrel. cmake --install leaves those three out, so the package gets them as
# an install component of its own (see data/CMakeLists.txt), and the plain man page, which
# would stand beside the compressed one, as another that the package leaves out.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TAVREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "glyph-rain screen saver for X11")
# Debian's lines stay within 80 characters; an empty line starts a paragraph. No double
# quotes: CPack writes the text into CPackConfig.cmake as it is.
set(CPACK_PACKAGE_DESCRIPTION [[
Green glyphs of the Symbol font fall down a black screen in columns, each
column's trail fading at a speed of its own, until a key is pressed.

Tavrel runs full-screen on its own, from an idle tool such as xss-lock or
xautolock, or under the xscreensaver daemon once 'tavrel --root' is in the
programs of ~/.xscreensaver; the daemon's settings dialog then shows sliders
for the fade steps and for the glyph columns and rows.

Tavrel does not lock the session.]])
# Without DESTDIR staging the DEB generator installs into its own folder under this prefix;
# with it, everything would land under the default /usr/local.
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tavrel_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries come from what the program links; the font is opened at run time, so
# dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-urw-base35)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)

include(CPack)
