/* Starts a program and prints the milliseconds from its exec to the first
 * window mapped on the screen (a MapNotify on the root, popups left out),
 * then ends it with SIGTERM and waits for it.
 * Usage: quorvel_map_time [--limit SECONDS] program [args...]
 * Exit status 1 when the program ended or the limit passed before a map. */

#include <xcb/xcb.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void End(pid_t pid)
{
    kill(pid, SIGTERM);
    while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {
    }
}

int main(int argc, char** argv)
{
    int first = 1;
    double limit = 30.0;
    if (argc > 2 && strcmp(argv[1], "--limit") == 0) {
        limit = atof(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: %s [--limit SECONDS] program [args...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "map_time: cannot open the display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t set = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask);
    /* The round trip makes sure the selection is in force before the start. */
    xcb_generic_error_t* error = xcb_request_check(c, set);
    if (error) {
        fprintf(stderr, "map_time: cannot watch the root window\n");
        return 2;
    }

    const double start = Now();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }
    struct pollfd p = {.fd = xcb_get_file_descriptor(c), .events = POLLIN};
    for (;;) {
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c)) != NULL) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && !((xcb_map_notify_event_t*)e)->override_redirect) {
                const double ms = Now() - start;
                free(e);
                printf("%.2f\n", ms);
                fflush(stdout);
                End(pid);
                return 0;
            }
            free(e);
        }
        if (xcb_connection_has_error(c)) break;
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            fprintf(stderr, "map_time: %s ended before it mapped a window\n", argv[first]);
            return 1;
        }
        const double left = limit * 1e3 - (Now() - start);
        if (left <= 0) break;
        poll(&p, 1, left < 50 ? (int)left + 1 : 50);
    }
    fprintf(stderr, "map_time: no window of %s within %.0f s\n", argv[first], limit);
    End(pid);
    return 1;
}
