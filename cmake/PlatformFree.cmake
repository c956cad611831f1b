# The parts that must know no platform are built with stand-ins for the headers of the window
# systems and font libraries searched first: including one of them fails the build and says why.
# Leaving their include folders out is not enough, since the headers of X11, xcb, fontconfig and
# Wayland lie in /usr/include itself, which every target searches.
set(TAVREL_PLATFORM_FREE_DIR ${CMAKE_BINARY_DIR}/platform-free)
set(platform_headers windows.h Windows.h ft2build.h SDL.h)
foreach(folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    file(GLOB_RECURSE found RELATIVE ${folder}
         ${folder}/X11/*.h ${folder}/xcb/*.h ${folder}/fontconfig/*.h ${folder}/SDL2/*.h
         ${folder}/xkbcommon/*.h ${folder}/wayland-*.h)
    list(APPEND platform_headers ${found})
endforeach()
list(REMOVE_DUPLICATES platform_headers)
foreach(header IN LISTS platform_headers)
    if(NOT EXISTS ${TAVREL_PLATFORM_FREE_DIR}/${header})
        file(WRITE ${TAVREL_PLATFORM_FREE_DIR}/${header}
             "#error \"${header} is a platform header: it belongs in a platform folder\"\n")
    endif()
endforeach()

function(tavrel_platform_free target)
    target_include_directories(${target} BEFORE PRIVATE ${TAVREL_PLATFORM_FREE_DIR})
endfunction()
