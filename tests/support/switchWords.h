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

// A lone t and f are the words' short forms (files and programs written
// with "T" keep their meaning).
inline const std::vector<std::string> onWords = inThreeCases({"true", "t", "yes", "on", "1"});
inline const std::vector<std::string> offWords = inThreeCases({"false", "f", "no", "off", "0"});
// Words whose meaning is not plain: other first letters, what a first letter
// once decided, and near misses.
inline const std::vector<std::string> unclearWords = inThreeCases(
    {"y", "n", "tr", "tx", "fa", "tru", "yess", "of", "2", "10", "maybe", "truefalse", "-1", "o n"});

} // namespace qvtest

#endif
