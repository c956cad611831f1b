/* Starts a program and sends it a signal an exact time after the start, then says how it ended:
 * "exit N", "killed by signal N" or "hung" (still running 10 s after the signal, and then killed).
 * Usage: signal_early SIGNAL MICROSECONDS PROGRAM [ARGUMENT...]. A script's own process start takes
 * milliseconds of its own, too many to aim at the program's first ones. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long Microseconds(const struct timespec* time) {
    return (long long)time->tv_sec * 1000000 + time->tv_nsec / 1000;
}

static void Add(struct timespec* time, long long microseconds) {
    long long nanoseconds = time->tv_nsec + (microseconds % 1000000) * 1000;
    time->tv_sec += (time_t)(microseconds / 1000000 + nanoseconds / 1000000000);
    time->tv_nsec = (long)(nanoseconds % 1000000000);
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s SIGNAL MICROSECONDS PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const int number = atoi(argv[1]);
    const long long delay = atoll(argv[2]);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[3], NULL, NULL, argv + 3, environ);
    if (failed != 0) {
        fprintf(stderr, "signal_early: cannot start %s: error %d\n", argv[3], failed);
        return 1;
    }
    struct timespec due = start;
    Add(&due, delay);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL) == EINTR) {
    }
    struct timespec sent;
    kill(child, number);
    clock_gettime(CLOCK_MONOTONIC, &sent);
    const long long at = Microseconds(&sent) - Microseconds(&start);

    struct timespec limit = sent;
    Add(&limit, 10000000);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (done < 0 || Microseconds(&now) > Microseconds(&limit)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            printf("hung, signal sent after %lld us\n", at);
            return 0;
        }
        const struct timespec pause = {0, 2000000};
        nanosleep(&pause, NULL);
    }
    if (WIFEXITED(status)) {
        printf("exit %d, signal sent after %lld us\n", WEXITSTATUS(status), at);
    } else {
        printf("killed by signal %d, signal sent after %lld us\n", WTERMSIG(status), at);
    }
    return 0;
}
