/* Counts a process's calls to malloc (operator new among them) and prints the count to standard
 * error as it ends: "mallocs=<program> <count>". Preloaded into a run of bench/scene/run, two runs
 * of different FRAMES give the allocations a frame from their difference:
 *   cc -shared -fPIC -O2 -o /tmp/count-mallocs.so bench/scene/count-mallocs.c
 *   LD_PRELOAD=/tmp/count-mallocs.so N=50000 SIZE=4 FRAMES=10 bench/scene/run */
#define _GNU_SOURCE
#include <errno.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>

extern void* __libc_malloc(size_t size);
static atomic_ullong g_count;

void* malloc(size_t size) {
    atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
    return __libc_malloc(size);
}

__attribute__((destructor)) static void Report(void) {
    fprintf(stderr, "mallocs=%s %llu\n", program_invocation_short_name, (unsigned long long)atomic_load(&g_count));
}
