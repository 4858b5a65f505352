/* first-content: starts a program and reports how long it took from exec to
 * the first picture with content on the X server.
 *
 *   first-content [--colors N] [--timeout SECONDS] -- program args...
 *
 * Prints "<pid> <milliseconds>" once any top-level window shows at least N
 * distinct colours (default 16: a cleared or single-colour window does not
 * count), then exits and leaves the program running. Exit status 1 when the
 * program ends or the timeout passes first. Used by tools/measure. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;  // a window may vanish between the query and the read
}

/* Distinct colours in a window's picture, counted up to `enough`. */
static int Colours(Display* d, Window w, int enough) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 8 || a.height < 8) return 0;
  XImage* img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long seen[64];
  int n = 0;
  for (int y = 0; y < a.height && n < enough; y += 3)
    for (int x = 0; x < a.width && n < enough; x += 3) {
      unsigned long p = XGetPixel(img, x, y);
      int known = 0;
      for (int i = 0; i < n; ++i)
        if (seen[i] == p) {
          known = 1;
          break;
        }
      if (!known && n < 64) seen[n++] = p;
    }
  XDestroyImage(img);
  return n;
}

/* The most colours any viewable window (top level or one level below, for
 * window managers that reparent) shows. */
static int MostColours(Display* d, int enough) {
  Window root = DefaultRootWindow(d), parent, *kids = NULL;
  unsigned int count = 0;
  int best = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &count)) return 0;
  for (unsigned int i = 0; i < count && best < enough; ++i) {
    int c = Colours(d, kids[i], enough);
    if (c > best) best = c;
    Window r2, p2, *grand = NULL;
    unsigned int gn = 0;
    if (best < enough && XQueryTree(d, kids[i], &r2, &p2, &grand, &gn))
      for (unsigned int k = 0; k < gn && best < enough; ++k) {
        c = Colours(d, grand[k], enough);
        if (c > best) best = c;
      }
    if (grand) XFree(grand);
  }
  if (kids) XFree(kids);
  return best;
}

int main(int argc, char** argv) {
  int colours = 16;
  double timeout = 20;
  int i = 1;
  for (; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (i + 1 < argc && strcmp(argv[i], "--colors") == 0) {
      colours = atoi(argv[++i]);
    } else if (i + 1 < argc && strcmp(argv[i], "--timeout") == 0) {
      timeout = atof(argv[++i]);
    } else {
      fprintf(stderr, "usage: first-content [--colors N] [--timeout SECONDS] -- program args...\n");
      return 2;
    }
  }
  if (i >= argc || colours < 2 || colours > 64) {
    fprintf(stderr, "usage: first-content [--colors N (2..64)] [--timeout SECONDS] -- program args...\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "first-content: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const double start = Now();
  pid_t pid = fork();
  if (pid < 0) {
    perror("first-content: fork");
    return 2;
  }
  if (pid == 0) {
    /* Our caller reads our output to its end: the program must not hold it open. */
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
    execvp(argv[i], argv + i);
    fprintf(stderr, "first-content: cannot run %s: %s\n", argv[i], strerror(errno));
    _exit(127);
  }
  for (;;) {
    if (MostColours(d, colours) >= colours) {
      printf("%d %.1f\n", (int)pid, (Now() - start) * 1000.0);
      fflush(stdout);
      return 0;
    }
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fprintf(stderr, "first-content: %s ended before showing anything\n", argv[i]);
      return 1;
    }
    if (Now() - start > timeout) {
      fprintf(stderr, "first-content: nothing shown within %.0f s\n", timeout);
      kill(pid, SIGTERM);
      return 1;
    }
    struct timespec pause = {0, 1000000};  // 1 ms between looks
    nanosleep(&pause, NULL);
  }
}
