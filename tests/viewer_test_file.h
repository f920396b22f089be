// A file in a temporary directory of its own, opened as a ViewFile, for the
// viewer's tests. The directory goes when the record dies.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "viewer/view_cache.h"

struct ViewTestFile {
    std::string dir;
    std::string path;
    ViewFile file;

    // Writes content and opens it; size, when larger, makes the file sparse up to it.
    explicit ViewTestFile(const std::string& content, int64_t size = -1) {
        char tmpl[] = "/tmp/dk_viewer_XXXXXX";
        EXPECT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/file";
        {
            std::ofstream out(path, std::ios::binary);
            out.write(content.data(), std::streamsize(content.size()));
        }
        if (size > int64_t(content.size())) std::filesystem::resize_file(path, uint64_t(size));
        EXPECT_EQ(view_open(file, path.c_str()), 0);
    }
    ~ViewTestFile() {
        view_close(file);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ViewTestFile(const ViewTestFile&) = delete;
    ViewTestFile& operator=(const ViewTestFile&) = delete;
};
