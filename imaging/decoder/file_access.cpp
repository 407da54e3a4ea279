/*
 * Builds a Landlock ruleset that handles every file right the running kernel knows, then grants
 * reading beneath a list of paths: the picture, the library and its folder, the loader's cache and
 * usual library folders, the folders named in /etc/ld.so.conf and its includes, and
 * LD_LIBRARY_PATH. confineFileReads asks for the Landlock version, rightsKnownTo turns it into the
 * handled mask, readablePaths gathers the paths and allowReading adds one rule for each. The
 * calling thread then restricts itself, which needs no_new_privs set first.
 */
#include "imaging/decoder/file_access.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vextora::decoder {

namespace {

// Each version of Landlock knows more rights. A domain handles every right the
// kernel knows, so that whatever no rule grants is refused.
constexpr uint64_t kRightsOfVersion1 = (uint64_t { 1 } << 13) - 1; // execute ... make symbolic link
constexpr uint64_t kRefer = uint64_t { 1 } << 13;                 // version 2
constexpr uint64_t kTruncate = uint64_t { 1 } << 14;              // version 3
constexpr uint64_t kIoctlDevice = uint64_t { 1 } << 15;           // version 5

constexpr uint64_t kReadFile = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr uint64_t kReadDirectory = LANDLOCK_ACCESS_FS_READ_DIR;

// Example: version 3 gives bits 0 to 14, 0x7fff; version 4 adds nothing here; version 5 and later
// give 0xffff.
uint64_t rightsKnownTo(long version)
{
    uint64_t rights = kRightsOfVersion1;
    if (version >= 2)
        rights |= kRefer;
    if (version >= 3)
        rights |= kTruncate;
    if (version >= 5)
        rights |= kIoctlDevice;
    return rights;
}

// "/usr/lib/x.so" gives "/usr/lib", "/x" gives "/", and a name without a slash gives an empty
// string, which allowReading skips.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folders of the loader's configuration, whose libraries its cache names.
void addConfiguredFolders(const std::string& file, int depth, std::vector<std::string>& folders)
{
    // Text after '#' is dropped. Include patterns are globbed, relative ones against this file's
    // folder, and recursion stops after four levels, which also ends include cycles. An unreadable
    // file yields nothing.
    std::ifstream configuration(file);
    std::string line;
    while (std::getline(configuration, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "include" && depth < 4) {
            for (std::string pattern; words >> pattern;) {
                if (pattern[0] != '/')
                    pattern = folderOf(file) + "/" + pattern;
                glob_t found {};
                if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
                    for (size_t i = 0; i < found.gl_pathc; ++i)
                        addConfiguredFolders(found.gl_pathv[i], depth + 1, folders);
                globfree(&found);
            }
        } else if (word[0] == '/') {
            // Cut at the first ':', '=' or ',', so "/opt/lib=libc6" keeps "/opt/lib".
            folders.push_back(word.substr(0, word.find_first_of(":=,")));
        }
    }
}

std::vector<std::string> readablePaths(const std::string& pictureName, const std::string& libraryPath)
{
    // The library's own folder lets the libraries beside it load, and the cpu folder is where the
    // processor count is read.
    std::vector<std::string> paths = { pictureName, libraryPath, folderOf(libraryPath), "/etc/ld.so.cache",
        "/lib", "/lib64", "/usr/lib", "/usr/lib64", "/sys/devices/system/cpu" };
    addConfiguredFolders("/etc/ld.so.conf", 0, paths);
    if (const char* searched = std::getenv("LD_LIBRARY_PATH")) {
        std::istringstream folders(searched);
        // Empty entries such as the one in "a::b" are kept here and skipped by allowReading.
        for (std::string folder; std::getline(folders, folder, ':');)
            paths.push_back(folder);
    }
    return paths;
}

// A path that can't be opened gets no rule: whatever needs it then fails as
// it would have without the domain.
void allowReading(int ruleset, const std::string& path, uint64_t handled)
{
    if (path.empty())
        return;
    // O_PATH needs no read permission on the path itself; the rule only uses the descriptor to
    // name the file or folder.
    int beneath = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (beneath < 0)
        return;
    struct stat status {};
    uint64_t rights = kReadFile;
    // A folder also gets listing. Rights the domain doesn't handle are masked off, since the
    // kernel rejects a rule granting one.
    if (fstat(beneath, &status) == 0 && S_ISDIR(status.st_mode))
        rights |= kReadDirectory;
    landlock_path_beneath_attr rule {};
    rule.allowed_access = rights & handled;
    rule.parent_fd = beneath;
    syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(beneath);
}

} // namespace

bool confineFileReads(const std::string& pictureName, const std::string& libraryPath)
{
    long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    // Below 1 means the kernel has no Landlock, and the decoder goes on unconfined.
    if (version < 1)
        return true;
    landlock_ruleset_attr attributes {};
    attributes.handled_access_fs = rightsKnownTo(version);
    int ruleset = int(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0)
        return false;
    for (const std::string& path : readablePaths(pictureName, libraryPath))
        allowReading(ruleset, path, attributes.handled_access_fs);
    // Only the rules added before this count, and the domain outlives the ruleset descriptor
    // closed next.
    bool confined = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return confined;
}

} // namespace vextora::decoder
