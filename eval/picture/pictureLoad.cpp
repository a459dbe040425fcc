// Which road an input takes: a parameter file by its first bytes, anything
// else as audio.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "eval/picture/pictureAnalysis.h"

namespace velmorinpicture {

namespace {

bool isParameterFile(const std::string &path)
{
    char magic[4] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(magic, sizeof magic) && std::memcmp(magic, "VLMN", sizeof magic) == 0;
}

} // namespace

bool loadAnalysis(const std::string &path, int columns, Analysis &a, std::string &error)
{
    // A FIFO or a device could block or never end: only regular files are read.
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (!std::filesystem::exists(status)) {
        error = "no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return false;
    }
    a.name = std::filesystem::path(path).filename().string();
    return isParameterFile(path) ? readParameterFile(path, a, error) : analyseWave(path, columns, a, error);
}

} // namespace velmorinpicture
