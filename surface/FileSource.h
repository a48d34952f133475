#pragma once

#include "surface/ByteSource.h"
#include "surface/FileKind.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace ortalvin {

// A regular file read a piece at a time, so that a large one is never held
// whole.
class FileSource final : public ByteSource {
  public:
    // Throws NoSuchFile for a name that names nothing, cannotOpenFile for one
    // that names no regular file or cannot be opened for reading.
    explicit FileSource(const std::filesystem::path& path);

    std::uint64_t size() const override { return size_; }
    // The file as opened, whatever its name stands for by now.
    FileIdentity identity() const { return identity_; }
    std::span<const std::uint8_t> window(std::uint64_t offset, std::size_t minimum) override;
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

  private:
    std::uint64_t readFromFile(std::uint64_t offset, std::span<std::uint8_t> out);

    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // C's streams rather than iostreams: the page's module would carry
    // iostreams' locale machinery for this one reader, over half its size.
    std::unique_ptr<std::FILE, Close> file_;
    FileIdentity identity_;
    std::uint64_t size_ = 0;
    std::uint64_t filePosition_ = 0;
    std::vector<std::uint8_t> buffer_;
};

} // namespace ortalvin
