# Warnings are set per target so that third-party code is never built with them.
function(tavrel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
