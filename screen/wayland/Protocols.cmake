# The client code of the Wayland protocols the layer speaks, generated at build time from the
# protocol files that Debian packages ship; none of it is kept in the tree.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
    message(FATAL_ERROR "wayland-protocols is not installed")
endif()
# The layer shell comes only inside a Rust crate's folder, whose name carries its version.
file(GLOB TAVREL_LAYER_SHELL_XML
     /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable/wlr-layer-shell-unstable-v1.xml)
if(NOT TAVREL_LAYER_SHELL_XML)
    message(FATAL_ERROR "wlr-layer-shell-unstable-v1.xml not found: install librust-wayland-protocols-dev")
endif()
list(GET TAVREL_LAYER_SHELL_XML -1 TAVREL_LAYER_SHELL_XML)

set(TAVREL_PROTOCOL_DIR ${CMAKE_CURRENT_BINARY_DIR}/protocols)
set(TAVREL_PROTOCOL_SOURCES)
foreach(protocol
        "xdg-shell=${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml"
        "viewporter=${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml"
        "fractional-scale-v1=${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml"
        "wlr-layer-shell-unstable-v1=${TAVREL_LAYER_SHELL_XML}")
    string(REPLACE "=" ";" parts ${protocol})
    list(GET parts 0 name)
    list(GET parts 1 xml)
    # Fractional scale is in wayland-protocols from 1.31 on.
    if(NOT EXISTS ${xml})
        message(FATAL_ERROR "${xml} not found: install wayland-protocols 1.31 or later")
    endif()
    set(header ${TAVREL_PROTOCOL_DIR}/${name}-client-protocol.h)
    # The server's side, for the compositor of the tests' own.
    set(serverHeader ${TAVREL_PROTOCOL_DIR}/${name}-server-protocol.h)
    set(code ${TAVREL_PROTOCOL_DIR}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header} ${serverHeader} ${code}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVREL_PROTOCOL_DIR}
                       COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
                       COMMAND ${WAYLAND_SCANNER} server-header ${xml} ${serverHeader}
                       COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
                       DEPENDS ${xml} VERBATIM)
    list(APPEND TAVREL_PROTOCOL_SOURCES ${header} ${serverHeader} ${code})
endforeach()
