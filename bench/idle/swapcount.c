/* Counts the frames a program presents: preloaded, it stands in front of SDL_GL_SwapWindow and
 * adds one to a counter in the file named by IDLE_SWAP_COUNTER, which the bench reads. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counter;

__attribute__((constructor)) static void Open(void) {
    const char* path = getenv("IDLE_SWAP_COUNTER");
    if (!path) return;
    const int fd = open(path, O_RDWR);
    if (fd < 0) return;
    void* mapped = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED) counter = mapped;
}

int SDL_GL_SwapWindow(void* window) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (counter) __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    return real ? real(window) : -1;
}
