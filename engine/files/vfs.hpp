// The game file system: every game file is read through a `Vfs`, whether the
// game comes from an installed folder or from the pack appended to the
// executable. Names are game path keys (case-insensitive, either separator).
// Files are read whole. A `Vfs` is a shared handle: copies refer to the same
// opened data, which never changes after opening, and may be read from several
// threads at once. Nothing here logs; callers log and skip failed reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "base/files.hpp"

namespace vask {

// The key of a game path: backslashes become '/', leading '/' are removed and
// ASCII A-Z are lower-cased (every other byte is kept). Keys compare bytewise.
std::string normalize_game_path(std::string_view path);

// key -> file path, ordered by key bytes.
using GameFolderIndex = std::map<std::string, std::filesystem::path>;

// Where a pack entry's bytes lie: absolute offset in the executable, size.
struct PackSpan {
    uint64_t offset = 0;
    uint64_t size = 0;
    friend bool operator==(const PackSpan&, const PackSpan&) = default;
};
using PackIndex = std::map<std::string, PackSpan>;

class Vfs {
public:
    enum class Kind : uint8_t { Folder, Pack };

    Kind kind() const;
    // "folder {}" or "{} files packed into {}".
    const std::string& description() const;
    // Folder kind: the folder as opened, and its index (empty for a pack).
    const std::filesystem::path& root() const;
    const GameFolderIndex& folder_files() const;
    // Pack kind: the entries (empty for a folder).
    const PackIndex& pack_entries() const;

    struct Impl;
    explicit Vfs(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    const Impl& impl() const { return *impl_; }

private:
    std::shared_ptr<const Impl> impl_;
};

// Adds every file below `dir` to `files`, keyed relative to `root`. Links are
// followed, but a folder that is one of its own ancestors is not walked again.
IoResult<Ok> walk_game_folder(const std::filesystem::path& root, const std::filesystem::path& dir,
                              GameFolderIndex& files);

// Indexes the whole folder at once; files added later are not seen.
IoResult<Vfs> open_game_folder(const std::filesystem::path& root);

// The pack appended to `exe`: none when the file carries no pack; an error of
// kind InvalidData (or the read error) when the pack is damaged. The file stays
// open for every later read.
IoResult<std::optional<Vfs>> open_pack(const std::filesystem::path& exe);

// open_game_folder with the error as text, for the launcher and the harness.
Expected<Vfs, std::string> open_game_data(const std::filesystem::path& folder);

// open_pack on the running executable, whose path the platform determines
// (`exe` holds it, or the text of the failure to find it). A damaged pack
// gives "embedded data is damaged: {}".
Expected<std::optional<Vfs>, std::string> open_embedded_data(const Expected<std::filesystem::path, std::string>& exe);

// The whole file. A missing key fails with kind NotFound and the text
// "game file not found: {}" holding `path` exactly as passed.
IoResult<std::vector<uint8_t>> vfs_read(const Vfs& vfs, std::string_view path);

// Whether the key is indexed; touches no file.
bool vfs_exists(const Vfs& vfs, std::string_view path);

// Every key that begins with the normalised prefix, in key order. The prefix is
// a plain text prefix, not a folder name ("scenes/a" also matches "scenes/ab/x").
std::vector<std::string> vfs_list(const Vfs& vfs, std::string_view prefix);

}  // namespace vask
