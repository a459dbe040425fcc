#ifndef QV_TESTS_SWITCH_WORDS_H
#define QV_TESTS_SWITCH_WORDS_H

// The texts a switch is given in the tests of every reader of switches:
// each word in lower case, capitalised and upper case.
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvtest {

inline std::vector<std::string> inThreeCases(std::initializer_list<const char *> words)
{
    std::vector<std::string> spellings;
    for (const std::string word : words) {
        std::string capital = word, upper = word;
        for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        capital[0] = upper[0];
        spellings.insert(spellings.end(), {word, capital, upper});
    }
    return spellings;
}

inline const std::vector<std::string> onWords = inThreeCases({"true", "yes", "on", "1"});
inline const std::vector<std::string> offWords = inThreeCases({"false", "no", "off", "0"});
// Words whose meaning is not plain: what the first letter once decided, and
// near misses.
inline const std::vector<std::string> unclearWords = inThreeCases(
    {"t", "f", "y", "n", "tru", "yess", "of", "2", "10", "maybe", "truefalse", "-1", "o n"});

} // namespace qvtest

#endif
