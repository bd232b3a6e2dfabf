#include "platform/sys.hpp"

#include <cstdlib>

#ifdef _WIN32
// windows.h (through wide.hpp) before the headers that need it.
// clang-format off
#include "platform/win/wide.hpp"

#include <io.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace vask {

std::optional<uint32_t> current_user_id()
{
#ifdef _WIN32
    return std::nullopt;
#else
    return static_cast<uint32_t>(getuid());
#endif
}

std::optional<std::filesystem::path> executable_path()
{
#ifdef _WIN32
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::nullopt;
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        if (buf.size() > 32768) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
#else
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
#endif
}

std::optional<std::filesystem::path> user_config_home()
{
#ifdef _WIN32
    // Wide variables, so non-ASCII user names survive.
    auto wide = [](const wchar_t* name) -> std::optional<std::filesystem::path> {
        const wchar_t* v = _wgetenv(name);
        if (!v) return std::nullopt;
        return std::filesystem::path(v);
    };
    if (auto p = wide(L"APPDATA")) return p;
    if (auto p = wide(L"XDG_CONFIG_HOME")) return p;
    if (auto p = wide(L"HOME")) return *p / ".config";
#else
    if (const char* v = std::getenv("APPDATA")) return std::filesystem::path(v);
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) return std::filesystem::path(v);
    if (const char* v = std::getenv("HOME")) return std::filesystem::path(v) / ".config";
#endif
    return std::nullopt;
}

std::vector<std::string> process_arguments(int argc, char** argv)
{
#ifdef _WIN32
    // argv is in the ANSI code page, which cannot hold every file name.
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> args;
        args.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) args.push_back(win::utf8_from_wide(wide[i]));
        LocalFree(wide);
        return args;
    }
#endif
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

std::optional<std::string> environment_variable(const char* name)
{
#ifdef _WIN32
    const wchar_t* v = _wgetenv(win::wide_from_utf8(name).c_str());
    if (!v) return std::nullopt;
    return win::utf8_from_wide(v);
#else
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
#endif
}

#ifdef _WIN32
namespace {

// A standard handle that already leads somewhere: a file, a pipe or a console
// the process was given.
bool std_handle_in_use(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Points a C stream, and the Win32 handle the log writes to, at the console.
void reopen_on_console(std::FILE* stream, DWORD which)
{
    if (!std::freopen("CONOUT$", "w", stream)) return;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    const intptr_t os = _get_osfhandle(_fileno(stream));
    if (os != -1) SetStdHandle(which, reinterpret_cast<HANDLE>(os));
}

}  // namespace
#endif

void attach_parent_console()
{
#ifdef _WIN32
    // A windowed program has no console; output the parent redirected (to a
    // file or pipe) must stay there, so only the unconnected streams move.
    const bool out_used = std_handle_in_use(STD_OUTPUT_HANDLE);
    const bool err_used = std_handle_in_use(STD_ERROR_HANDLE);
    if (out_used && err_used) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out_used) reopen_on_console(stdout, STD_OUTPUT_HANDLE);
    if (!err_used) reopen_on_console(stderr, STD_ERROR_HANDLE);
#endif
}

std::optional<ChildResult> run_child(const std::vector<std::string>& argv)
{
    if (argv.empty()) return std::nullopt;
#ifdef _WIN32
    (void)argv;
    return std::nullopt;  // not used on Windows: the folder dialog is native there
#else
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    // A second pipe closes on exec; a byte arriving on it means exec failed.
    int status_pipe[2];
    if (pipe(status_pipe) != 0) {
        close(out[0]);
        close(out[1]);
        return std::nullopt;
    }
    fcntl(status_pipe[1], F_SETFD, FD_CLOEXEC);
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]), close(out[1]), close(status_pipe[0]), close(status_pipe[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        close(status_pipe[0]);
        execvp(args[0], args.data());
        char failed = 1;
        ssize_t ignored = write(status_pipe[1], &failed, 1);
        (void)ignored;
        _exit(127);
    }
    close(out[1]);
    close(status_pipe[1]);
    ChildResult result;
    char buf[4096];
    for (;;) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0) {
            result.stdout_text.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    char failed = 0;
    ssize_t exec_failed = read(status_pipe[0], &failed, 1);
    close(status_pipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (exec_failed > 0) return std::nullopt;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
#endif
}

}  // namespace vask
