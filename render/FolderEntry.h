#pragma once

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace ortalvin {

// A name as the folder it is in, opened, and its own name there.
class FolderEntry {
  public:
    FolderEntry(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~FolderEntry();
    FolderEntry(FolderEntry&& other) noexcept;
    FolderEntry& operator=(FolderEntry&&) = delete;
    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;

    int folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // What has the name now, links not followed; false when nothing has.
    bool lookAt(struct stat& status) const;

  private:
    int folder_;
    std::string name_;
};

// OUTPUT's entry, each symbolic link on the way followed as the kernel
// follows one under its rule for shared folders, whatever the system's
// setting: a link in a sticky folder that everybody may write, owned neither
// by the user nor by the folder's owner, is refused, as another user may
// have planted it there to lead the user's writing astray. Throws
// "cannot write OUTPUT: REASON" for a name that leads nowhere it may go.
FolderEntry folderEntryOf(const std::filesystem::path& output);

} // namespace ortalvin
