// SPDX-License-Identifier: GPL-3.0-or-later
// What the first write into memory new to the process costs on this machine, beside writing the
// same memory again: one picture of the main window's size (1024 x 580, 32 bits), one byte per
// 4 KiB page, as private memory (the heap's large blocks) and as a shared memory file (the X
// server's backing store segments).
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double writePages(volatile char* memory, size_t bytes)
{
    const double start = nowMs();
    for (size_t at = 0; at < bytes; at += 4096)
        memory[at] = 1;
    return nowMs() - start;
}

int main(void)
{
    const size_t bytes = 1024 * 580 * 4;
    const size_t pages = bytes / 4096;
    printf("| round | new private memory ms | per page µs | new shared memory ms | written again ms | new / again |\n");
    printf("|---:|---:|---:|---:|---:|---:|\n");
    for (int round = 1; round <= 5; ++round) {
        char* private = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        const int fd = memfd_create("pagefaults", 0);
        if (private == MAP_FAILED || fd < 0 || ftruncate(fd, (off_t)bytes) != 0)
            return 1;
        char* shared = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared == MAP_FAILED)
            return 1;
        const double fresh = writePages(private, bytes);
        const double again = writePages(private, bytes);
        const double freshShared = writePages(shared, bytes);
        printf("| %d | %.2f | %.1f | %.2f | %.3f | %.0f |\n", round, fresh, fresh * 1000 / pages, freshShared, again,
               fresh / again);
        munmap(private, bytes);
        munmap(shared, bytes);
        close(fd);
    }
    return 0;
}
