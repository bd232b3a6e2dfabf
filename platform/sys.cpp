#include "platform/sys.hpp"

#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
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

void attach_parent_console()
{
#ifdef _WIN32
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* f = nullptr;
        freopen_s(&f, "CONOUT$", "w", stdout);
        freopen_s(&f, "CONOUT$", "w", stderr);
    }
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
