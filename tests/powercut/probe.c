// powercut_probe: makes the file calls its arguments name, one after the other, so the
// interposer's tests can compare a trace with the calls that made it.
//   create P DATA | append P DATA | pwrite P OFFSET DATA | writev P A B | truncate P N
//   fsync P | fdatasync P | rename A B | unlink P | mkdir P | rmdir P | syncfs P
//   tmpfile FOLDER NAME DATA (O_TMPFILE, then linkat) | copy FROM TO (copy_file_range)
// Paths are taken as given (relative ones from the working folder). Exit code 0 when
// every call succeeded, else 1 with the failing call on standard error.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static int fail(const char* what)
{
    fprintf(stderr, "%s: %s\n", what, strerror(errno));
    return 1;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc;) {
        const char* c = argv[i];
        if (!strcmp(c, "create") || !strcmp(c, "append")) {
            int fd = open(argv[i + 1], O_WRONLY | O_CREAT | (c[0] == 'c' ? O_TRUNC : O_APPEND), 0644);
            if (fd < 0 || write(fd, argv[i + 2], strlen(argv[i + 2])) < 0)
                return fail(c);
            close(fd);
            i += 3;
        } else if (!strcmp(c, "pwrite")) {
            int fd = open(argv[i + 1], O_RDWR | O_CREAT, 0644);
            if (fd < 0 || pwrite(fd, argv[i + 3], strlen(argv[i + 3]), atol(argv[i + 2])) < 0)
                return fail(c);
            close(fd);
            i += 4;
        } else if (!strcmp(c, "writev")) {
            int fd = open(argv[i + 1], O_WRONLY | O_CREAT | O_APPEND, 0644);
            struct iovec v[2] = {{argv[i + 2], strlen(argv[i + 2])}, {argv[i + 3], strlen(argv[i + 3])}};
            if (fd < 0 || writev(fd, v, 2) < 0)
                return fail(c);
            close(fd);
            i += 4;
        } else if (!strcmp(c, "truncate")) {
            int fd = open(argv[i + 1], O_RDWR);
            if (fd < 0 || ftruncate(fd, atol(argv[i + 2])) != 0)
                return fail(c);
            close(fd);
            i += 3;
        } else if (!strcmp(c, "fsync") || !strcmp(c, "fdatasync") || !strcmp(c, "syncfs")) {
            int fd = open(argv[i + 1], O_RDONLY);
            int r = fd < 0 ? -1 : c[0] == 's' ? syncfs(fd) : c[1] == 's' ? fsync(fd) : fdatasync(fd);
            if (r != 0)
                return fail(c);
            close(fd);
            i += 2;
        } else if (!strcmp(c, "rename")) {
            if (rename(argv[i + 1], argv[i + 2]) != 0)
                return fail(c);
            i += 3;
        } else if (!strcmp(c, "unlink")) {
            if (unlink(argv[i + 1]) != 0)
                return fail(c);
            i += 2;
        } else if (!strcmp(c, "mkdir")) {
            if (mkdir(argv[i + 1], 0755) != 0)
                return fail(c);
            i += 2;
        } else if (!strcmp(c, "rmdir")) {
            if (rmdir(argv[i + 1]) != 0)
                return fail(c);
            i += 2;
        } else if (!strcmp(c, "tmpfile")) {
            int fd = open(argv[i + 1], O_TMPFILE | O_WRONLY, 0644);
            char target[4096], proc[64];
            snprintf(target, sizeof target, "%s/%s", argv[i + 1], argv[i + 2]);
            snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
            if (fd < 0 || write(fd, argv[i + 3], strlen(argv[i + 3])) < 0 ||
                linkat(AT_FDCWD, proc, AT_FDCWD, target, AT_SYMLINK_FOLLOW) != 0)
                return fail(c);
            close(fd);
            i += 4;
        } else if (!strcmp(c, "copy")) {
            int in = open(argv[i + 1], O_RDONLY), out = open(argv[i + 2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            struct stat st;
            if (in < 0 || out < 0 || fstat(in, &st) != 0 ||
                copy_file_range(in, NULL, out, NULL, (size_t)st.st_size, 0) != st.st_size)
                return fail(c);
            close(in);
            close(out);
            i += 3;
        } else {
            fprintf(stderr, "unknown call %s\n", c);
            return 2;
        }
    }
    return 0;
}
