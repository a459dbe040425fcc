/*
 * Decides whether an output would land in the file an input is read from. Each path is reduced to
 * an identity, which is device and inode for an existing regular file, or resolved folder and name
 * for one not found, and the two identities are compared.
 */
#include <sys/stat.h>

#include <filesystem>

#include "base/qvAtomicFile.h"
#include "base/qvFileIdentity.h"

namespace qv {

namespace {

std::optional<FileIdentity> existingIdentity(const struct stat &existing)
{
    // Devices, pipes and folders get no identity, so writesInput answers false for them.
    if (!S_ISREG(existing.st_mode)) return std::nullopt;
    return FileIdentity{existing.st_dev, existing.st_ino, ""};
}

} // namespace

std::optional<FileIdentity> fileIdentity(const char *path, FILE *standardStream)
{
    if (writesStandardStream(path, standardStream)) {
        struct stat existing {};
        const int descriptor = fileno(standardStream);
        if (descriptor < 0 || fstat(descriptor, &existing) != 0) return std::nullopt;
        return existingIdentity(existing);
    }
    std::string file;
    if (namesStandardStream(path) || linkedFile(path, file) != 0) return std::nullopt;
    struct stat existing {};
    if (stat(file.c_str(), &existing) == 0) return existingIdentity(existing);
    std::error_code error;
    const std::filesystem::path name(file);
    // A bare name has an empty parent, which stands for the current folder, so "x" and "./x" come
    // out equal.
    const std::filesystem::path folder =
        std::filesystem::canonical(name.has_parent_path() ? name.parent_path() : std::filesystem::path("."), error);
    if (error) return std::nullopt;
    return FileIdentity{0, 0, (folder / name.filename()).string()};
}

bool writesInput(const char *output, FILE *standardStream, const char *input)
{
    const std::optional<FileIdentity> written = fileIdentity(output, standardStream);
    return written && fileIdentity(input, nullptr) == written;
}

} // namespace qv
