// An unrecognised operator string is a programming error: the message goes to
// the process's standard error stream and the process ends with status 1 at
// once, without the library's exit callbacks.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/operator_test_util.h"

namespace {

// A regular expression that matches exactly text.
std::string exactly(const std::string &text)
{
    std::string pattern = "^";
    for (char c : text) {
        if (std::string("\\.[](){}*+?^$|").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

void callbackThatMustNotRun(void *)
{
    fputs("exit callback ran\n", stderr);
}

struct DeathCase {
    std::function<void()> call;
    std::string message;
};

// The vectors stay reachable from here, so that the leak checker at the
// child's exit does not count them.
std::vector<void *> keep;

template <class T>
qvVectorRecord<T> *kept(qvVectorRecord<T> *x)
{
    keep.push_back(x);
    return x;
}

template <class T>
qvVectorRecord<T> *three()
{
    return kept(makeFrom<T>({{1, 2, 3}}));
}

template <class T>
qvVectorRecord<T> *empty()
{
    return kept(Api<T>::valloc(0));
}

const std::vector<DeathCase> deathCases = {
    {[] { dvoper(three<double>(), "", three<double>()); }, "dvoper: unknouwn operation: \n"},
    {[] { dvoper(three<double>(), "!!", three<double>()); }, "dvoper: unknouwn operation: !\n"},
    {[] { dvoper(empty<double>(), "%", three<double>()); }, "dvoper: unknouwn operation: %\n"},
    {[] { dvoper(three<double>(), nullptr, three<double>()); }, "dvoper: unknouwn operation: (null)\n"},
    {[] { fvoper(three<float>(), "%", three<float>()); }, "fvoper: unknouwn operation: %\n"},
    {[] { lvoper(three<long>(), "=", three<long>()); }, "lvoper: unknouwn operation: =\n"},
    {[] { svoper(empty<short>(), "!x", three<short>()); }, "svoper: unknouwn operation: x\n"},
    {[] { dvscoper(three<double>(), "?", 1.0); }, "dvscoper: unknouwn operation: ?\n"},
    {[] { fvlinoper(three<float>(), "=", 1, 1); }, "fvlinoper: unknouwn operation: =\n"},
    {[] { dvcplxoper(three<double>(), "!?", 1, 1); }, "dvcplxoper: unknouwn operation: ?\n"},
    {[] { lvcplxoper(three<long>(), "%", 1, 1); }, "lvcplxoper: unknouwn operation: %\n"},
    // Comparisons test the string also for an empty vector, and know no "!".
    {[] { dvsceval(empty<double>(), "?", 0); }, "xdvsceval: unknouwn operation: ?\n"},
    {[] { lvsceval(three<long>(), "=", 0); }, "xlvsceval: unknouwn operation: =\n"},
    {[] { fvsceval(three<float>(), "!", 0); }, "xfvsceval: unknouwn operation: !\n"},
};

TEST(OperatorDeathTest, UnknownOperatorEndsTheProcess)
{
    for (size_t row = 0; row < deathCases.size(); row++) {
        const DeathCase &c = deathCases[row];
        EXPECT_EXIT(
            {
                qvAddExitCallback(callbackThatMustNotRun, nullptr);
                c.call();
            },
            testing::ExitedWithCode(1), exactly(c.message))
            << "row " << row;
    }
}

} // namespace
