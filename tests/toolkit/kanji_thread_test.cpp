#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/core/qvKanji.h"

namespace {

// Eight threads converting at once each get their own text back: the lock
// keeps the converters and the settings of one call to that call.
TEST(KanjiThreads, ConcurrentRoundTrips)
{
    const std::string utf8 = "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA \xEF\xBD\xB6 ";
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([t, &utf8, &failures] {
            const int code = t % 6;
            for (int i = 0; i < 200; i++) {
                const std::string text = utf8 + std::to_string(t * 1000 + i);
                char there[256];
                char back[256];
                qvConvertKanjiCode(text.c_str(), there, sizeof there, 10, code);
                qvConvertKanjiCode(there, back, sizeof back, code == 3 ? 2 : code, 10);
                const std::string expected =
                    code == 2 ? text : utf8.substr(0, utf8.size() - 4) + "\xE3\x82\xAB " + std::to_string(t * 1000 + i);
                if (back != expected) failures[t]++;
                qvGetDetectedKanjiCode();
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < 8; t++) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace
