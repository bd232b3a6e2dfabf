#include "platform/picker.hpp"

#include "platform/log.hpp"
#include "platform/sys.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <shlobj.h>
#include <windows.h>
#endif

namespace vask {

std::vector<std::string> zenity_folder_args(const std::string& title, const std::optional<std::filesystem::path>& start)
{
    std::vector<std::string> args = {"zenity", "--file-selection", "--directory", "--title=" + title};
    // A trailing separator makes zenity open the folder itself, not its parent.
    if (start && !start->empty()) args.push_back("--filename=" + (*start / "").string());
    return args;
}

namespace {

#ifdef _WIN32
int CALLBACK browse_callback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    if (msg == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}
#endif

class SystemFolderPicker : public FolderPicker {
public:
    std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                     const std::optional<std::filesystem::path>& start) override
    {
#ifdef _WIN32
        std::wstring wtitle(title.begin(), title.end());
        std::wstring wstart = start ? start->wstring() : std::wstring();
        BROWSEINFOW bi{};
        bi.lpszTitle = wtitle.c_str();
        bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        bi.lpfn = browse_callback;
        bi.lParam = wstart.empty() ? 0 : reinterpret_cast<LPARAM>(wstart.c_str());
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
        std::optional<std::filesystem::path> result;
        if (pidl) {
            wchar_t buf[MAX_PATH];
            if (SHGetPathFromIDListW(pidl, buf)) result = std::filesystem::path(buf);
            CoTaskMemFree(pidl);
        }
        CoUninitialize();
        return result;
#else
        auto r = run_child(zenity_folder_args(title, start));
        if (!r) {
            log_warn("vask::picker", "could not run zenity to choose a folder");
            return std::nullopt;
        }
        if (r->exit_code != 0) return std::nullopt;  // cancelled
        std::string path = r->stdout_text;
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (path.empty()) return std::nullopt;
        return std::filesystem::path(path);
#endif
    }
};

}  // namespace

std::shared_ptr<FolderPicker> make_system_folder_picker()
{
    return std::make_shared<SystemFolderPicker>();
}

}  // namespace vask
