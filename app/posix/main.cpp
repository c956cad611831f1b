// Tavrel's program: loads the rest of itself with the stop signals held back.
//
// The display and font libraries take milliseconds to load, and an idle tool may stop the
// screen saver that soon after starting it: a signal that came before the handlers were in
// place would kill the program instead of ending it with 0. So this part needs nothing but
// the C library, and holds the stop signals back while it loads the library with everything
// else; they wait until the handlers are in place.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>

#include "app/posix/Program.h"

int main(int argc, char** argv) {
    sigset_t stops;
    sigset_t before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &before);
    // Found through the program's run path: beside it once installed, in the build tree before.
    void* program = dlopen("libtavrel.so", RTLD_NOW);
    const auto run = program != nullptr
                         ? reinterpret_cast<decltype(&TavrelMain)>(dlsym(program, "TavrelMain"))
                         : nullptr;
    if (run == nullptr) {
        fprintf(stderr, "Tavrel is installed incompletely: %s; reinstall it.\n", dlerror());
        return 1;
    }
    return run(argc, argv, &before);
}
