// Fuzz target of the setup-file reader: any bytes are read as a setup file
// into a table of every value type. Lines of any length, quotes, escapes,
// comments and values that are no numbers must end in a value or a
// refusal, never in a crash, a hang or an overflow.
#include <cstdint>
#include <iterator>

#include "base/qvBase.h"
#include "tests/fuzz/fuzzInput.h"

namespace {

struct Values {
    int flag = 0;
    char *text = nullptr;
    int count = 0;
    short small = 0;
    long large = 0;
    float single = 0;
    double dual = 0;
    char letter = 0;
    char buffer[192] = "";
    long pair = 0;
} values;

qvOptionRec table[] = {
    {"-b", nullptr, "flag", "flag", QV_TYPE_BOOLEAN, &values.flag, "False"},
    {"-s", nullptr, "text", "text", QV_TYPE_STRING, &values.text, ""},
    {"-i", nullptr, "count", "count", QV_TYPE_INT, &values.count, "1"},
    {"-h", nullptr, "small", "small", QV_TYPE_SHORT, &values.small, "2"},
    {"-l", nullptr, "large", "large", QV_TYPE_LONG, &values.large, "3"},
    {"-f", nullptr, "single", "single", QV_TYPE_FLOAT, &values.single, "4.0"},
    {"-d", nullptr, "dual", "dual", QV_TYPE_DOUBLE, &values.dual, "5.0"},
    {"-c", nullptr, "letter", "letter", QV_TYPE_CHAR, &values.letter, "c"},
    {"-a", nullptr, "buffer", "buffer", QV_TYPE_STRING_A, values.buffer, ""},
    {"-p", nullptr, "pair", "pair", QV_TYPE_LONG2, &values.pair, "6"},
};

// The options object over the table, made once.
qvOptions tableOptions()
{
    static const qvOptions options = [] {
        const char *argv[] = {"setup_fuzz"};
        return _qvGetOptions(1, argv, static_cast<int>(std::size(table)), table, 0, nullptr);
    }();
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzzInputPath(data, size);
    if (path != nullptr) qvReadSetup(path, tableOptions());
    return 0;
}
