// A scripted host on which one file goes bad after its first read, as on a
// failing disk: that read delivers at most `firstReadLimit` bytes, every
// later one fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/test_support.h"

namespace kt {

class FailingReadHost : public ScriptedHost {
public:
    using ScriptedHost::ScriptedHost;
    std::string failingName;
    std::size_t firstReadLimit = SIZE_MAX;

    std::unique_ptr<host::File> openRead(std::string_view name) override {
        auto file = ScriptedHost::openRead(name);
        if (!file || name != failingName) return file;
        return std::make_unique<FailingFile>(std::move(file), firstReadLimit);
    }

private:
    struct FailingFile : host::File {
        FailingFile(std::unique_ptr<host::File> inner, std::size_t limit) : inner(std::move(inner)), limit(limit) {}
        std::unique_ptr<host::File> inner;
        std::size_t limit;
        int reads = 0;
        long read(void* buffer, std::size_t size) override {
            return reads++ == 0 ? inner->read(buffer, std::min(size, limit)) : -1;
        }
        long write(const void* buffer, std::size_t size) override { return inner->write(buffer, size); }
        bool seekToStart() override { return inner->seekToStart(); }
        long long length() override { return inner->length(); }
        bool close() override { return inner->close(); }
        bool sync() override { return inner->sync(); }
    };
};

}  // namespace kt
