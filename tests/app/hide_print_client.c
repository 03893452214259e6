/* SPDX-License-Identifier: MIT */
/* Loaded first (LD_PRELOAD), this makes the print client library (libcups.so.2) one the
 * program cannot load, as on a machine without it: every other dlopen goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

void* dlopen(const char* name, int flags) {
    static void* (*next)(const char*, int);
    if (name != NULL && strstr(name, "libcups.so") != NULL) return NULL;
    if (next == NULL) next = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    return next(name, flags);
}
