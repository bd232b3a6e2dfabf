// The native folder picker, called synchronously: the caller waits until the
// user closes it.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vask {

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The chosen folder, or none when the user cancelled (or no dialog could be shown).
    virtual std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                             const std::optional<std::filesystem::path>& start) = 0;
};

// Linux: `zenity --file-selection --directory`; Windows: the shell's folder dialog.
std::shared_ptr<FolderPicker> make_system_folder_picker();

// Answers from a list (none once it runs out) and records every call.
class ScriptedFolderPicker : public FolderPicker {
public:
    struct Call {
        std::string title{};
        std::optional<std::filesystem::path> start{};
    };
    std::deque<std::optional<std::filesystem::path>> answers{};
    std::vector<Call> calls{};

    std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                     const std::optional<std::filesystem::path>& start) override
    {
        calls.push_back({title, start});
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Resource holding the picker the game uses.
struct FolderDialog {
    std::shared_ptr<FolderPicker> picker{};
};

// The zenity command line for a title and start folder (exposed for tests).
std::vector<std::string> zenity_folder_args(const std::string& title,
                                            const std::optional<std::filesystem::path>& start);

}  // namespace vask
