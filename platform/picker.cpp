#include "platform/picker.hpp"

#include "platform/log.hpp"
#include "platform/sys.hpp"

#ifdef _WIN32
// windows.h (through wide.hpp) before the shell headers.
// clang-format off
#include "platform/win/wide.hpp"

#include <objbase.h>
#include <shobjidl.h>
// clang-format on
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
// Releases a COM interface when it goes out of scope.
template <class T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

// The shell's folder dialog (IFileOpenDialog picking folders), owned by the
// active window so the game waits behind it.
std::optional<std::filesystem::path> pick_folder_with_shell(const std::string& title,
                                                            const std::optional<std::filesystem::path>& start)
{
    // S_FALSE: COM was already set up on this thread; RPC_E_CHANGED_MODE: it
    // runs in another mode, usable, but not ours to close.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    struct ComScope {
        bool owned;
        ~ComScope()
        {
            if (owned) CoUninitialize();
        }
    } scope{SUCCEEDED(init)};

    std::optional<std::filesystem::path> result;
    ComRef<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(&dialog.p));
    if (FAILED(hr)) {
        log_warn("vask::picker", "could not open the folder dialog (error {:#x})", static_cast<uint32_t>(hr));
        return result;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(win::wide_from_utf8(title).c_str());
    if (start && !start->empty()) {
        // The shell parses absolute names only.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(*start, ec);
        ComRef<IShellItem> folder;
        if (!ec && SUCCEEDED(SHCreateItemFromParsingName(absolute.c_str(), nullptr, IID_IShellItem,
                                                         reinterpret_cast<void**>(&folder.p))))
            dialog->SetFolder(folder.p);
    }
    hr = dialog->Show(GetActiveWindow());
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return result;
    if (FAILED(hr)) {
        log_warn("vask::picker", "the folder dialog failed (error {:#x})", static_cast<uint32_t>(hr));
        return result;
    }
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(&item.p))) return result;
    PWSTR name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && name) {
        result = std::filesystem::path(name);  // wide all the way: no code-page narrowing
        CoTaskMemFree(name);
    }
    return result;
}
#endif

class SystemFolderPicker : public FolderPicker {
public:
    std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                     const std::optional<std::filesystem::path>& start) override
    {
#ifdef _WIN32
        return pick_folder_with_shell(title, start);
#else
        // zenity without a display ends as if cancelled, so the launcher would seem to ignore the button.
        auto set = [](const char* name) {
            const auto v = environment_variable(name);
            return v && !v->empty();
        };
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
            log_warn("vask::picker",
                     "no display for the folder dialog (DISPLAY and WAYLAND_DISPLAY are unset): give the game "
                     "folder with --data <folder>");
            return std::nullopt;
        }
        auto r = run_child(zenity_folder_args(title, start));
        if (!r) {
            log_warn("vask::picker",
                     "could not run zenity to choose a folder: give the game folder with --data <folder>");
            return std::nullopt;
        }
        if (r->exit_code == 1) return std::nullopt;  // cancelled
        if (r->exit_code != 0) {
            log_warn("vask::picker", "the folder dialog (zenity) failed with exit code {}", r->exit_code);
            return std::nullopt;
        }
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
