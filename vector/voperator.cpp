/*
 * Turns operator strings into enum values for the dispatchers and prints the two diagnostics they
 * share. Both parsers end in unknownOperator, which does not return, so a caller that gets a value
 * back always has a recognised operator.
 */
#include "vector/voperator.h"

#include <cstring>

#include "base/qvBase.h"

namespace qv {

void unknownOperator(const char *name, const char *text)
{
    qvFatalError(name, "unknouwn operation: %s\n", text != nullptr ? text : "(null)");
}

void warnDivideByZero(const char *name)
{
    qvWarning("warning: %s: divide by zero\n", name);
}

ParsedOperator parseArith(const char *op, const char *name)
{
    int reverse = 0;
    if (op != nullptr && op[0] == '!') {
        reverse = 1;
        op++;
    }
    if (op != nullptr) {
        switch (op[0]) {
        case '+': return {Arith::plus, reverse};
        case '-': return {Arith::minus, reverse};
        case '*': return {Arith::times, reverse};
        case '/': return {Arith::divide, reverse};
        case '^': return {Arith::power, reverse};
        default: break;
        }
    }
    // A leading "!" is already skipped here, so "!%" is reported as "%".
    unknownOperator(name, op);
}

Comparison parseComparison(const char *op, const char *name)
{
    if (op != nullptr) {
        const auto startsWith = [op](const char *prefix) { return strncmp(op, prefix, strlen(prefix)) == 0; };
        // These are prefix tests, so each two-character form must come before its one-character
        // prefix: with "<" first, "<=" would parse as lt.
        if (startsWith("<=")) return Comparison::le;
        if (startsWith("<")) return Comparison::lt;
        if (startsWith(">=")) return Comparison::ge;
        if (startsWith(">")) return Comparison::gt;
        if (startsWith("==")) return Comparison::eq;
        if (startsWith("!=")) return Comparison::ne;
    }
    unknownOperator(name, op);
}

} // namespace qv
