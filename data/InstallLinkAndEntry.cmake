# Runs inside cmake_install.cmake, where CMAKE_INSTALL_PREFIX is the prefix actually used and
# DESTDIR, if set, is the staging folder in front of it.

function(tavrel_full_path out folder)
    if(IS_ABSOLUTE "${folder}")
        set(${out} "${folder}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
    endif()
endfunction()

tavrel_full_path(hack_dir "${TAVREL_HACK_DIR}")
tavrel_full_path(bin_dir "${TAVREL_BIN_DIR}")
tavrel_full_path(applications_dir "${TAVREL_APPLICATIONS_DIR}")
set(TAVREL_PROGRAM "${hack_dir}/tavrel")
set(bin_entry "${bin_dir}/tavrel")
cmake_path(NORMAL_PATH TAVREL_PROGRAM)
cmake_path(NORMAL_PATH bin_entry)

# A relative link keeps working when the whole tree is moved, as a package or a DESTDIR
# staging folder is. Where the program itself was installed into bin/, a link there would take
# its place and point at itself.
if(NOT bin_entry STREQUAL TAVREL_PROGRAM)
    file(RELATIVE_PATH link_target "${bin_dir}" "${TAVREL_PROGRAM}")
    set(link "$ENV{DESTDIR}${bin_dir}/tavrel")
    message(STATUS "Installing: ${link} -> ${link_target}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${bin_dir}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${link_target}" "${link}" SYMBOLIC)
    # The manifest lists paths without DESTDIR, as file(INSTALL) records them.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bin_dir}/tavrel")
endif()

# file(INSTALL) adds DESTDIR and records the file itself.
configure_file("${TAVREL_DESKTOP_TEMPLATE}" "${TAVREL_STAGING}/tavrel.desktop" @ONLY)
file(INSTALL DESTINATION "${applications_dir}" TYPE FILE FILES "${TAVREL_STAGING}/tavrel.desktop")
