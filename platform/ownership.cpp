#include "platform/ownership.h"

#include <sys/stat.h>
#include <unistd.h>

bool file_is_trusted(FileHandle handle) {
    struct stat st;
    if (handle.fd < 0 || fstat(handle.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != geteuid() && st.st_uid != 0) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
