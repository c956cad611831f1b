# Runs inside cmake_install.cmake before anything is installed. Folders that the installation
# creates would otherwise take the installer's umask: under root's 027 or 077 the daemon,
# running as a user, could not reach its programs or their descriptions. Folders that are there
# already keep their modes.

foreach(folder IN LISTS TAVREL_FOLDERS)
    if(NOT IS_ABSOLUTE "${folder}")
        set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    set(missing "")
    set(path "$ENV{DESTDIR}${folder}")
    cmake_path(NORMAL_PATH path)
    string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
    while(NOT EXISTS "${path}")
        list(PREPEND missing "${path}")
        get_filename_component(parent "${path}" DIRECTORY)
        if(parent STREQUAL "" OR parent STREQUAL path)
            break()  # the top of a relative DESTDIR
        endif()
        set(path "${parent}")
    endwhile()
    foreach(path IN LISTS missing)
        file(MAKE_DIRECTORY "${path}")
        file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
endforeach()
