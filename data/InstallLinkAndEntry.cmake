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
# A relative prefix is taken from the folder the installation runs in, as file(INSTALL) takes it.
foreach(folder hack_dir bin_dir applications_dir)
    cmake_path(ABSOLUTE_PATH ${folder} NORMALIZE)
endforeach()
set(TAVREL_PROGRAM "${hack_dir}/tavrel")
cmake_path(NORMAL_PATH TAVREL_PROGRAM)

# A relative link keeps working when the whole tree is moved, as a package or a DESTDIR
# staging folder is. Where bin/ is the program's own folder, by name or through a link such as
# Debian's /bin -> usr/bin, a link there would take the program's place and point at itself.
file(MAKE_DIRECTORY "$ENV{DESTDIR}${bin_dir}")
file(REAL_PATH "$ENV{DESTDIR}${bin_dir}" real_bin_dir)
file(REAL_PATH "$ENV{DESTDIR}${hack_dir}" real_hack_dir)
if(NOT real_bin_dir STREQUAL real_hack_dir)
    file(RELATIVE_PATH link_target "${bin_dir}" "${TAVREL_PROGRAM}")
    set(link "$ENV{DESTDIR}${bin_dir}/tavrel")
    message(STATUS "Installing: ${link} -> ${link_target}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${link_target}" "${link}" SYMBOLIC)
    # The manifest lists paths without DESTDIR, as file(INSTALL) records them.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bin_dir}/tavrel")
endif()

# file(INSTALL) adds DESTDIR and records the file itself.
configure_file("${TAVREL_DESKTOP_TEMPLATE}" "${TAVREL_STAGING}/tavrel.desktop" @ONLY)
file(INSTALL DESTINATION "${applications_dir}" TYPE FILE FILES "${TAVREL_STAGING}/tavrel.desktop")
