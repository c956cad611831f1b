// What the program does, in a library of its own: see main.cpp.
#pragma once

#include <csignal>

// Runs Tavrel with the command line, and returns its exit status. Stop signals arrive held
// back; they are let through with signalMask once their handlers are in place.
extern "C" __attribute__((visibility("default"))) int TavrelMain(int argc, char** argv,
                                                                 const sigset_t* signalMask);
