/* Preloaded into the Wine server of tests/app/run/private_folder_test.sh (host code, not Windows
 * code). Windows makes the folders an elevated run creates the administrators'; Wine makes every
 * folder a program creates the prefix user's, whatever access list the program gives it. This
 * gives each folder the server creates whose path holds $LUMORA_OWNED_BY_NOBODY to the host's user
 * nobody, which Wine then shows as changeable by administrators only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const uid_t kNobody = 65534;
static const gid_t kNoGroup = 65534;

static int Matches(const char *path)
{
    const char *fragment = getenv("LUMORA_OWNED_BY_NOBODY");
    return fragment && fragment[0] && strstr(path, fragment) != NULL;
}

int mkdir(const char *path, mode_t mode)
{
    int (*real)(const char *, mode_t) = (int (*)(const char *, mode_t))dlsym(RTLD_NEXT, "mkdir");
    int result = real(path, mode);
    if (result == 0 && Matches(path) && chown(path, kNobody, kNoGroup) != 0) return -1;
    return result;
}

int mkdirat(int folder, const char *path, mode_t mode)
{
    int (*real)(int, const char *, mode_t) = (int (*)(int, const char *, mode_t))dlsym(RTLD_NEXT, "mkdirat");
    int result = real(folder, path, mode);
    if (result == 0 && Matches(path) && fchownat(folder, path, kNobody, kNoGroup, 0) != 0) return -1;
    return result;
}
