#pragma once

#include "surface/FileKind.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace ortalvin {

// The one place the tool meets the system's files, so that another system
// needs only another implementation of this header (OutputFilePosix.cpp is
// the one for Linux). Every failure throws std::runtime_error
// "cannot write OUTPUT: REASON". What the tool promises of OUTPUT, and what
// it cannot, is told in its man page (data/ortalvin-render.1.in).

// Where standard input, output or error is closed, a file that refuses its
// use takes its number, so that no file the tool opens passes for one of
// them: called first.
void keepStandardDescriptorsApart();

// Throws when the output names the figure, by any path or link, or is the
// tool's own standard output and that is the figure.
void refuseTheFigure(const std::filesystem::path& output,
                     const std::optional<FileIdentity>& figure);

// One file the tool writes; any number may be open at once. "-", and any
// name for the tool's own standard output, is descriptor 1, written in
// place; so is an existing character device or FIFO. A regular file, or a
// new one, is replaced whole or not at all: the bytes go to a temporary file
// in its folder, which takes the name only on commit(), never from the
// figure. An existing file in a folder where the user may not replace it is
// written in place.
class OutputFile {
  public:
    OutputFile(const std::filesystem::path& output, const std::optional<FileIdentity>& figure);
    // Without commit(), the temporary file is removed and the output left as
    // it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    void commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ortalvin
