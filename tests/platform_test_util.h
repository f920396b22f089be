// Temporary directories, drive tables and environment for the platform tests.
#pragma once
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/drives.h"

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/dk_platform_XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made) path_ = made;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes bytes to a host file.
inline void write_host_file(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

// Restores the working directory, the drive table and the environment
// variables it was told about.
class PlatformState {
  public:
    explicit PlatformState(std::vector<std::string> vars = {}) : vars_(std::move(vars)) {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf)) cwd_ = buf;
        for (const std::string& v : vars_) {
            const char* value = std::getenv(v.c_str());
            saved_.push_back({value != nullptr, value ? value : ""});
        }
    }
    ~PlatformState() {
        if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) {
        }
        for (size_t i = 0; i < vars_.size(); i++) {
            if (saved_[i].first)
                setenv(vars_[i].c_str(), saved_[i].second.c_str(), 1);
            else
                unsetenv(vars_[i].c_str());
        }
        set_drive_table({});
    }

  private:
    std::string cwd_;
    std::vector<std::string> vars_;
    std::vector<std::pair<bool, std::string>> saved_;
};
