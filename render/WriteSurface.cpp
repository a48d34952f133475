#include "render/WriteSurface.h"

#include "render/PngWriter.h"
#include "surface/BmpWriter.h"
#include "surface/FileKind.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ortalvin {

namespace {

// A write the system refused, with its reason.
struct WriteFailed {
    int reason;
};

// Writes through the file's descriptor rather than Qt's buffer, so that a
// failure keeps the system's own reason, such as a full disk.
void writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
#if defined(_WIN32)
        const auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const auto written = ::_write(descriptor, bytes.data(), piece);
#else
        const auto written = ::write(descriptor, bytes.data(), bytes.size());
#endif
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw WriteFailed{errno};
        }
        // A write that takes nothing would be tried for ever.
        if (written == 0) {
            throw WriteFailed{ENOSPC};
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// Both formats go out a row at a time, so a large surface is never held twice.
void putSurface(int descriptor, const Bitmap& surface, OutputFormat format) {
    const ByteSink sink = [descriptor](std::span<const std::uint8_t> bytes) {
        writeAll(descriptor, bytes);
    };
    if (format == OutputFormat::Png) {
        writePng(surface, sink);
    } else {
        writeBmp(surface, sink);
    }
}

std::runtime_error cannotWrite(const std::filesystem::path& output, const std::string& reason) {
    return std::runtime_error("cannot write " + output.string() + ": " + reason);
}

std::string systemReason(int reason) {
    return std::generic_category().message(reason);
}

// Puts the surface into a file Qt has opened, with the system's reason for a
// failed write.
template <typename File>
void putInto(File& file, const Bitmap& surface, const std::filesystem::path& output,
             OutputFormat format) {
    if (!file.open(QIODevice::WriteOnly)) {
        throw cannotWrite(output, file.errorString().toStdString());
    }
    try {
        putSurface(file.handle(), surface, format);
    } catch (const WriteFailed& failed) {
        throw cannotWrite(output, systemReason(failed.reason));
    }
}

// A device or FIFO takes the bytes as they come, such as /dev/stdout.
void writeInPlace(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format) {
    QFile file(QString::fromStdString(output.string()));
    putInto(file, surface, output, format);
}

// A file is replaced whole or not at all: the picture goes to a temporary
// file that takes the name only once it is complete.
void replaceWhole(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format) {
    QSaveFile file(QString::fromStdString(output.string()));
    putInto(file, surface, output, format);
    if (!file.commit()) {
        throw cannotWrite(output, file.errorString().toStdString());
    }
}

} // namespace

void writeSurface(const Bitmap& surface, const std::filesystem::path& output, OutputFormat format) {
    switch (fileKindOf(output)) {
    case FileKind::CharacterDevice:
    case FileKind::Fifo:
        writeInPlace(surface, output, format);
        return;
    case FileKind::Directory:
    case FileKind::Other:
        throw cannotWrite(output, "it is neither a regular file nor a character device or FIFO");
    case FileKind::Missing:
    case FileKind::Unreachable:
    case FileKind::Regular:
        replaceWhole(surface, output, format);
        return;
    }
}

} // namespace ortalvin
